#pragma once

// Every box the windows show goes through Dialogs: the program shows Qt's boxes
// (QtDialogs), the tests a scripted double that records each box and answers from a
// script. Texts are handed over exactly as the commands build them, with their bare
// "\r" line breaks; a Qt box needs "\n", so the text is converted only for display.

#include <QString>

namespace bramblecast {

// The title of every box that has no title of its own.
inline const QString kApplicationTitle = QStringLiteral("Bramblecast");
inline const QString kErrorBoxTitle = QStringLiteral("Application Error");

// The answer of a Yes/No question, with the values callers compare against.
enum class QuestionAnswer : short { Yes = 6, No = 7 };

class CommonDialog;

class Dialogs {
public:
    virtual ~Dialogs() = default;

    // A plain box: the text, an OK button, no icon, the application's title.
    virtual void ShowMessage(const QString& text) = 0;
    // The error report: title "Application Error", warning icon, OK only.
    virtual void ShowError(const QString& text) = 0;
    // A question with Yes and No, no icon, the given title.
    virtual QuestionAnswer AskYesNo(const QString& text, const QString& title) = 0;
    // A one-line input box with the application's title. Cancel gives the empty text,
    // so a cancelled box and a cleared field read the same to the caller.
    virtual QString InputBox(const QString& prompt, const QString& defaultText) = 0;
    // The open-file dialog described by `dialog`: the chosen path, or the empty text
    // when the user cancelled.
    virtual QString ChooseFileToOpen(const CommonDialog& dialog) = 0;
};

// The open-file dialog as the commands drive it: set the properties, then ShowOpen.
class CommonDialog {
public:
    // Values of Flags. The explorer style and long file names are how every Qt file
    // dialog works; the read-only tick box has no Qt counterpart and is not shown.
    static constexpr long kReadOnly = 0x1;
    static constexpr long kExplorer = 0x80000;
    static constexpr long kLongNames = 0x200000;

    explicit CommonDialog(Dialogs& dialogs) : dialogs_(dialogs) {}

    QString FileName;
    long Flags = 0;
    QString DialogTitle;
    // "description|patterns|description|patterns|", patterns separated by ";".
    QString Filter;

    // Shows the dialog modally. A chosen file replaces FileName; a cancel leaves it.
    void ShowOpen();

private:
    Dialogs& dialogs_;
};

// "Databases (*.fdb;*.gdb)|*.fdb;*.gdb|" as Qt writes filters:
// "Databases (*.fdb *.gdb)", entries joined by ";;".
QString QtFileFilter(const QString& commonDialogFilter);

// The text as a Qt box shows it: "\r\n" and a bare "\r" each become one line break.
QString DisplayText(const QString& text);

}  // namespace bramblecast
