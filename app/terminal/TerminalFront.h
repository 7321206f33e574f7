#pragma once

// The table commands as a terminal meets them: every error box is one line on stderr,
// the questions are answered from the command line, the closing notice goes to stdout
// and the progress of a table's rows is one line on stderr, redrawn in place, when
// stderr is a terminal.

#include "app/shell/Dialogs.h"
#include "catalogue/CommandFront.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>

namespace bramblecast {

// The box text as one line: its lines joined by blanks, without the request for a
// screenshot, which a terminal cannot make; `table`, when there is one, first.
QString FailureLine(const QString& table, const QString& boxText);

class TerminalFront : public CommandFront, private Dialogs {
public:
    // `progress`: whether `err` is a terminal that shows the line redrawn in place.
    // `quiet`: only the failures are written.
    TerminalFront(LoginDetails login, std::FILE* out, std::FILE* err, bool progress, bool quiet);

    // How the question whether to overwrite a table is answered; without an answer
    // the table is a failure and is not sent.
    void AnswerOverwrite(std::optional<QuestionAnswer> answer) { overwrite_ = answer; }
    // What the rename's input box is answered with.
    void AnswerNewName(const QString& name) { newName_ = name; }
    // Whether a plain box tells a refusal (delete, rename) rather than the closing
    // notice of a send.
    void MessagesAreRefusals(bool refusals) { messagesAreRefusals_ = refusals; }
    // The table the lines written next are about, for commands that name none.
    void SetTable(const QString& table) { table_ = table; }

    // The lines written on stderr for failures and refusals.
    int Failures() const { return failures_; }

    Dialogs& Boxes() override { return *this; }
    LoginDetails Login() override { return login_; }
    void SetPointer(int) override {}
    void Yield() override {}
    void WorkingOn(const QString& table) override;
    void RowStarted(const QString& table, std::int64_t row, std::int64_t total) override;
    void TableEnded() override;
    // Ctrl-C (or a TERM signal) since the last call: the send stops after the group of
    // rows being written, as Esc stops it in the window.
    bool StopRequested() override;

    // From now on the first Ctrl-C or TERM signal asks the command to stop; a second
    // one ends the program at once.
    static void CatchInterrupts();

    // Writes one failure line on stderr.
    void Fail(const QString& line);

private:
    void ShowMessage(const QString& text) override;
    void ShowError(const QString& text) override;
    QuestionAnswer AskYesNo(const QString& text, const QString& title) override;
    QString InputBox(const QString& prompt, const QString& defaultText) override;
    QString ChooseFileToOpen(const CommonDialog& dialog) override { return {}; }

    void DrawProgress();
    // Takes the progress line away so that another line starts at the left.
    void ClearProgress();

    LoginDetails login_;
    std::FILE* out_;
    std::FILE* err_;
    bool progress_;
    bool quiet_;
    std::optional<QuestionAnswer> overwrite_;
    QString newName_;
    bool messagesAreRefusals_ = false;
    QString table_;
    int failures_ = 0;

    // The progress line of the table being copied.
    bool drawn_ = false;
    std::int64_t done_ = 0;
    std::int64_t reached_ = 0;
    std::int64_t total_ = 0;
    std::chrono::steady_clock::time_point lastDrawn_{};
};

}  // namespace bramblecast
