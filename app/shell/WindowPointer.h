#pragma once

#include <QCursor>
#include <QObject>
#include <QPointer>

#include <optional>
#include <utility>
#include <vector>

class QWidget;

namespace bramblecast {

// The window's pointer codes.
enum MousePointerCode : int {
    kPointerDefault = 0,    // the ordinary arrow
    kPointerHourglass = 11, // a command is working
    kPointerCustom = 99,    // the hand loaded from HAND-M.CUR; the arrow when none is loaded
};

// The pointer of a whole window: one code for the window and every control in it,
// and the rules by which moving the mouse over a control changes it.
class WindowPointer : public QObject {
    Q_OBJECT
public:
    enum class MoveRule {
        NoChange,          // e.g. labels: the pointer stays as it is
        HandUnlessBusy,    // buttons: the hand, unless the hourglass shows
        ArrowUnlessBusy,   // the window surface, frames, lists, most fields
        ArrowAlways,       // replaces even the hourglass
    };

    explicit WindowPointer(QWidget& window);

    int MousePointer() const { return code_; }
    void SetMousePointer(int code);

    // Loads the hand used for code 99; false (and no hand) when the file is missing
    // or unreadable.
    bool LoadCustomPointer(const QString& cursorFilePath);
    // Loads HAND-M.CUR from the program's folder when the file is there; a hand loaded
    // before stays when it is not.
    void LoadHandPointer(const QString& programFolder);
    bool HasCustomPointer() const { return custom_.has_value(); }

    // Mouse moves over `control` follow `rule`. A control with a rule handles its own
    // moves: they never reach the frame or window beneath it.
    void SetMoveRule(QWidget& control, MoveRule rule);

    // A control with a pointer of its own, such as a text field's I-beam, keeps it
    // while the code is 0; the hourglass and the hand show over it as over the rest of
    // the window.
    void FollowWindowPointer(QWidget& control);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& window_;
    int code_ = kPointerDefault;
    std::optional<QCursor> custom_;
    std::vector<std::pair<QPointer<QWidget>, QCursor>> followers_;
};

}  // namespace bramblecast
