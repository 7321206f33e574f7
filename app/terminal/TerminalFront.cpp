/*
 * Stands in for the window's dialogs when a verb runs from the terminal: messages go to out or, as
 * failures, to err; questions are answered from answers set ahead; the copy's progress is one line
 * on err, rewritten in place. The caller reports each table with WorkingOn, each row with
 * RowStarted and the table's end with TableEnded. A caught interrupt sets a flag that
 * StopRequested consumes.
 */
#include "app/terminal/TerminalFront.h"

#include "app/shell/ErrorReport.h"
#include "catalogue/CopyProgressBar.h"

#include <QRegularExpression>
#include <QStringList>

#include <csignal>

namespace bramblecast {

namespace {

// The progress line is redrawn at most this often: a terminal that takes a line per
// row would slow the copy down.
constexpr std::chrono::milliseconds kRedrawEvery(100);

void Write(std::FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
    std::fflush(stream);
}

// A volatile sig_atomic_t is the type a signal handler may write.
volatile std::sig_atomic_t interrupted = 0;

// The first signal is taken as a request to stop; the next one does what it always does.
extern "C" void OnInterrupt(int signal)
{
    interrupted = 1;
    // With the default back, a second interrupt ends the program at once.
    std::signal(signal, SIG_DFL);
}

}  // namespace

void TerminalFront::CatchInterrupts()
{
    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnInterrupt);
}

bool TerminalFront::StopRequested()
{
    if (!interrupted)
        return false;
    // Clearing the flag makes one interrupt answer one stop request.
    interrupted = 0;
    return true;
}

QString FailureLine(const QString& table, const QString& boxText)
{
    // ("orders", "Cannot write\r\nkey too long\n") gives "orders: Cannot write key too long"; a
    // line that is only the support request is left out.
    static const QRegularExpression lineBreaks(QStringLiteral("[\r\n]+"));
    const QString supportRequest = QStringLiteral("Please email screenshot of this message to ") + kSupportAddress;
    QStringList parts;
    if (!table.isEmpty())
        parts << table + u':';
    for (const QString& line : boxText.split(lineBreaks, Qt::SkipEmptyParts))
        if (line.trimmed() != supportRequest)
            parts << line.trimmed();
    return parts.join(u' ');
}

TerminalFront::TerminalFront(LoginDetails login, std::FILE* out, std::FILE* err, bool progress, bool quiet)
    : login_(std::move(login)), out_(out), err_(err), progress_(progress && !quiet), quiet_(quiet)
{
}

void TerminalFront::Fail(const QString& line)
{
    ++failures_;
    // The progress line is erased, the failure written, and the line redrawn below it, so a
    // failure never breaks into the bar.
    ClearProgress();
    Write(err_, line + u'\n');
    if (drawn_)
        DrawProgress();
}

void TerminalFront::ShowMessage(const QString& text)
{
    // In this mode every message counts as a failure, quiet or not.
    if (messagesAreRefusals_) {
        Fail(FailureLine(table_, text));
        return;
    }
    if (quiet_)
        return;
    QString notice = text;
    // Carriage returns become newlines, and a final newline is added when missing.
    notice.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    Write(out_, notice.endsWith(u'\n') ? notice : notice + u'\n');
}

void TerminalFront::ShowError(const QString& text) { Fail(FailureLine(table_, text)); }

QuestionAnswer TerminalFront::AskYesNo(const QString& text, const QString& title)
{
    // Asked only once the user has interrupted: the answer is already given.
    if (title == kStopQuestionTitle) {
        ClearProgress();
        if (!quiet_)
            Write(err_, QStringLiteral("%1: stopping after the rows being written (interrupt again to end at once)\n")
                            .arg(table_));
        if (drawn_)
            DrawProgress();
        return QuestionAnswer::Yes;
    }
    // Without a preset answer, an existing table is counted as a failure and left.
    if (overwrite_)
        return *overwrite_;
    Fail(QStringLiteral("%1: not sent: the target database has a table of this name already; --overwrite "
                        "replaces it, --skip-existing leaves it")
             .arg(table_));
    return QuestionAnswer::No;
}

// Gives newName_ whatever the prompt; the default text is not used.
QString TerminalFront::InputBox(const QString& prompt, const QString& defaultText) { return newName_; }

void TerminalFront::WorkingOn(const QString& table)
{
    table_ = table;
    drawn_ = false;
    done_ = 0;
    reached_ = 0;
    total_ = 0;
}

void TerminalFront::RowStarted(const QString& table, std::int64_t row, std::int64_t total)
{
    // done_ counts the rows before this one and reached_ this one too: row 0 gives done_ 0 and
    // reached_ 1.
    done_ = row;
    reached_ = row + 1;
    total_ = total;
    if (!progress_)
        return;
    const auto now = std::chrono::steady_clock::now();
    // A table's first row draws at once, as drawn_ is false; later rows draw only 100 ms after the
    // last draw.
    if (drawn_ && now - lastDrawn_ < kRedrawEvery)
        return;
    lastDrawn_ = now;
    drawn_ = true;
    DrawProgress();
}

void TerminalFront::TableEnded()
{
    // The table's line stays, with the rows it went through.
    if (drawn_) {
        // The final line shows every row reached, 500 after row 499 of 500.
        done_ = reached_;
        DrawProgress();
        Write(err_, QStringLiteral("\n"));
    }
    drawn_ = false;
}

void TerminalFront::DrawProgress()
{
    // The carriage return goes back to the line's start, and the erase sequence clears what a
    // longer earlier line left.
    Write(err_, u'\r' + CopyProgressText(table_, done_, total_) + QStringLiteral("\x1b[K"));
}

void TerminalFront::ClearProgress()
{
    if (drawn_)
        Write(err_, QStringLiteral("\r\x1b[K"));
}

}  // namespace bramblecast
