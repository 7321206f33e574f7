/*
 * Shows each kind of box through Qt: MakeBox builds a plain-text, selectable message box sized to
 * its longest line, the public statics add icon, title and buttons, and the Dialogs methods run
 * them modally over the active window.
 */
#include "app/shell/QtDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>

#include <algorithm>

namespace bramblecast {

namespace {

constexpr int kWidestTextPixels = 560;

// This may be null when no window of the program is active; the box then opens without a parent.
QWidget* BoxParent() { return QApplication::activeWindow(); }

std::unique_ptr<QMessageBox> MakeBox(QMessageBox::Icon icon, const QString& title, const QString& text,
                                     QMessageBox::StandardButtons buttons, QWidget* parent)
{
    auto box = std::make_unique<QMessageBox>(icon, title, DisplayText(text), buttons, parent);
    // Error descriptions and statements may hold "<" and "&"; they are never markup.
    box->setTextFormat(Qt::PlainText);
    box->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Qt's box wraps early; the location line reads best whole, so the text gets
    // the width of its longest line, up to a limit beyond which lines wrap.
    if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        const QFontMetrics metrics(label->font());
        int widest = 0;
        for (const QString& line : box->text().split(QLatin1Char('\n')))
            widest = std::max(widest, metrics.horizontalAdvance(line));
        // Lines of 300 and 700 pixels give min(704, 560) = 560, so the longer line wraps; a lone
        // 300-pixel line gets 304.
        label->setMinimumWidth(std::min(widest + 4, kWidestTextPixels));
    }
    return box;
}

}  // namespace

std::unique_ptr<QMessageBox> QtDialogs::MessageBox(const QString& text, QWidget* parent)
{
    return MakeBox(QMessageBox::NoIcon, kApplicationTitle, text, QMessageBox::Ok, parent);
}

std::unique_ptr<QMessageBox> QtDialogs::ErrorBox(const QString& text, QWidget* parent)
{
    return MakeBox(QMessageBox::Warning, kErrorBoxTitle, text, QMessageBox::Ok, parent);
}

std::unique_ptr<QMessageBox> QtDialogs::QuestionBox(const QString& text, const QString& title, QWidget* parent)
{
    auto box = MakeBox(QMessageBox::NoIcon, title, text, QMessageBox::Yes | QMessageBox::No, parent);
    // Yes is the default button, so Enter answers Yes.
    box->setDefaultButton(QMessageBox::Yes);
    return box;
}

void QtDialogs::ShowMessage(const QString& text) { MessageBox(text, BoxParent())->exec(); }

void QtDialogs::ShowError(const QString& text) { ErrorBox(text, BoxParent())->exec(); }

QuestionAnswer QtDialogs::AskYesNo(const QString& text, const QString& title)
{
    // Closing the box with Escape or its close button answers No.
    return QuestionBox(text, title, BoxParent())->exec() == QMessageBox::Yes ? QuestionAnswer::Yes
                                                                              : QuestionAnswer::No;
}

QString QtDialogs::InputBox(const QString& prompt, const QString& defaultText)
{
    bool accepted = false;
    QString answer = QInputDialog::getText(BoxParent(), kApplicationTitle, DisplayText(prompt), QLineEdit::Normal,
                                           defaultText, &accepted);
    // Cancel yields the null text even when the field held words, as the Dialogs contract
    // requires.
    return accepted ? answer : QString();
}

QString QtDialogs::ChooseFileToOpen(const CommonDialog& dialog)
{
    // The dialog starts in Qt's default folder; a cancel returns the empty text, which ShowOpen
    // treats as no choice.
    return QFileDialog::getOpenFileName(BoxParent(), dialog.DialogTitle, QString(), QtFileFilter(dialog.Filter));
}

}  // namespace bramblecast
