/*
 * Builds the text of the "Application Error" box and lets ErrorTrap report a failed statement: the
 * trap turns the caught exception into a description, counts it, and shows the report with the
 * handler's location, the statement number and, once asked, the current SQL text.
 */
#include "app/shell/ErrorReport.h"

#include "app/shell/CommandGate.h"

#include <exception>

namespace bramblecast {

namespace {

const QString kProjectName = QStringLiteral("Quorrel");
const QString kBuildDate = QStringLiteral("11/7/2013");

bool LocationHasNoDate(QStringView window, QStringView handler)
{
    // These two handlers get the project name followed directly by the window, without the build
    // date.
    return (window == u"Form1" && handler == u"PushButton7_Click") ||
           (window == u"Form2" && handler == u"PushButton12_Click");
}

}  // namespace

QString HandlerLocation(QStringView window, QStringView handler)
{
    QString text = QStringLiteral("in ") + kProjectName;
    if (!LocationHasNoDate(window, handler))
        text += kBuildDate;
    // The location ends with a space so that "at line" follows it directly in the report.
    text += QLatin1Char('.') + window.toString() + QLatin1Char('.') + handler.toString() + QLatin1Char(' ');
    return text;
}

QString ErrorReportText(const QString& description, const QString& location, int statementNumber)
{
    return description + QStringLiteral("\r\n") + location + QStringLiteral("at line ") +
           QString::number(statementNumber) + QStringLiteral("\r\r") +
           QStringLiteral("Please email screenshot of this message to ") + kSupportAddress;
}

QString ErrorReportText(const QString& description, const QString& location, int statementNumber,
                        const QString& statementText)
{
    return ErrorReportText(description, location, statementNumber) + QStringLiteral("\r\rsql: ") +
           ShortenedStatementText(statementText);
}

QString ShortenedStatementText(const QString& statementText)
{
    if (statementText.size() <= kLongestStatementShown)
        return statementText;
    // With the limit of 4000, a 10000-character statement keeps characters 0 to 2999 and
    // everything from 9000 on; the head loses one unit when the next unit is a low surrogate, so a
    // pair is never split.
    qsizetype headLength = kLongestStatementShown * 3 / 4;
    qsizetype tailStart = statementText.size() - kLongestStatementShown / 4;
    // Never cut a character that takes two UTF-16 units in half.
    if (statementText.at(headLength).isLowSurrogate())
        --headLength;
    // A tail that starts on a low surrogate starts one unit later, dropping that orphaned half.
    if (statementText.at(tailStart).isLowSurrogate())
        ++tailStart;
    return statementText.left(headLength) +
           QStringLiteral(" ... [statement of %1 characters, shortened] ... ").arg(statementText.size()) +
           statementText.mid(tailStart);
}

ErrorTrap::ErrorTrap(Dialogs& dialogs, QString location) : dialogs_(dialogs), location_(std::move(location)) {}

void ErrorTrap::ReportCurrentFailure(int number)
{
    QString description;
    try {
        // Rethrowing the exception in flight lets the catch clauses below sort it; this only works
        // when called inside a catch block.
        throw;
    } catch (const CommandCancelled&) {
        // Cancellation passes through the trap's catch-all, so the command unwinds to
        // CommandGate::Run.
        throw;
    } catch (const std::exception& error) {
        description = QString::fromUtf8(error.what());
    } catch (...) {
        description = QStringLiteral("Unknown failure");
    }
    ShowReport(number, description);
}

void ErrorTrap::Report(int number, const std::exception& failure)
{
    ShowReport(number, QString::fromUtf8(failure.what()));
}

void ErrorTrap::ShowReport(int number, const QString& description)
{
    ++failures_;
    dialogs_.ShowError(quotesStatement_ ? ErrorReportText(description, location_, number,
                                                          QString::fromStdString(statementText_))
                                        : ErrorReportText(description, location_, number));
}

}  // namespace bramblecast
