/*
 * Keeps one pointer code per window and turns it into cursors. SetMousePointer maps the code to
 * the window's cursor and passes it on to the controls registered with FollowWindowPointer.
 * SetMoveRule routes a control's mouse moves through eventFilter, which picks a new code from the
 * control's rule and the current code. LoadCustomPointer supplies the cursor that code 99 shows.
 */
#include "app/shell/WindowPointer.h"

#include "app/shell/CursorFile.h"
#include "app/shell/WindowHelpers.h"

#include <QEvent>
#include <QWidget>

namespace bramblecast {

namespace {
const char* const kMoveRuleProperty = "bramblecastMoveRule";
}

// The pointer object is a child of its window, so Qt deletes it together with the window.
WindowPointer::WindowPointer(QWidget& window) : QObject(&window), window_(window) {}

void WindowPointer::SetMousePointer(int code)
{
    code_ = code;
    // code_ keeps the requested code even when the cursor falls back to the arrow, such as 99 with
    // no hand loaded or any unknown code.
    if (code == kPointerHourglass)
        window_.setCursor(Qt::WaitCursor);
    else if (code == kPointerCustom && custom_)
        window_.setCursor(*custom_);
    else
        window_.setCursor(Qt::ArrowCursor);
    for (auto& [control, ownCursor] : followers_) {
        if (control)
            control->setCursor(code == kPointerDefault ? ownCursor : window_.cursor());
    }
}

void WindowPointer::FollowWindowPointer(QWidget& control)
{
    followers_.emplace_back(&control, control.cursor());
    if (code_ != kPointerDefault)
        control.setCursor(window_.cursor());
}

bool WindowPointer::LoadCustomPointer(const QString& cursorFilePath)
{
    custom_ = ReadCursorFile(cursorFilePath);
    // The cursor is applied again so that a hand loaded while code 99 is active shows at once, and
    // a failed load switches the cursor back to the arrow.
    if (code_ == kPointerCustom)
        SetMousePointer(code_);
    return custom_.has_value();
}

void WindowPointer::LoadHandPointer(const QString& programFolder)
{
    const QString handFile = programFolder + QStringLiteral("/HAND-M.CUR");
    if (FileExists(handFile))
        LoadCustomPointer(handFile);
}

void WindowPointer::SetMoveRule(QWidget& control, MoveRule rule)
{
    control.setMouseTracking(true);
    control.setAttribute(Qt::WA_NoMousePropagation);
    // The rule is kept as a dynamic property, so one filter serves every control.
    control.setProperty(kMoveRuleProperty, static_cast<int>(rule));
    control.installEventFilter(this);
}

bool WindowPointer::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseMove) {
        // An object without the property reads 0, which is NoChange.
        const auto rule = static_cast<MoveRule>(watched->property(kMoveRuleProperty).toInt());
        const bool busy = code_ == kPointerHourglass;
        int wanted = code_;
        if (rule == MoveRule::HandUnlessBusy && !busy)
            wanted = kPointerCustom;
        else if ((rule == MoveRule::ArrowUnlessBusy && !busy) || rule == MoveRule::ArrowAlways)
            wanted = kPointerDefault;
        // While busy, a HandUnlessBusy or ArrowUnlessBusy control keeps 11. ArrowAlways turns 11
        // into 0.
        if (wanted != code_)
            SetMousePointer(wanted);
    }
    // The event is never consumed here; the control still receives its mouse move.
    return QObject::eventFilter(watched, event);
}

}  // namespace bramblecast
