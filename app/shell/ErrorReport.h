#pragma once

// The one error report of the command handlers. A handler makes an ErrorTrap at entry
// and runs each numbered statement through it:
//
//     ErrorTrap trap(dialogs_, HandlerLocation(u"Form2", u"PushButton10_Click"));
//     int count = 0;
//     trap.Step(100, [&] { count = List1->count(); });
//     for (int i = 0; i < count; ++i)
//         trap.Step(102, [&] { List1->item(i)->setSelected(true); });
//
// A statement that fails shows the "Application Error" box naming the failure, the
// handler and the statement's number, and the handler goes on with the next statement.

#include "app/shell/Dialogs.h"

#include <QString>
#include <QStringView>

#include <exception>
#include <string>
#include <utility>

namespace bramblecast {

inline const QString kSupportAddress = QStringLiteral("support@keltwick.example");

// "in Quorrel11/7/2013.Form2.PushButton3_Click ": the handler's location text, with
// the build date left out for the two handlers whose text never carried it.
QString HandlerLocation(QStringView window, QStringView handler);

// The box text: description, "\r\n", location, "at line ", number, "\r\r", the
// request to send a screenshot to the support address.
QString ErrorReportText(const QString& description, const QString& location, int statementNumber);
// The same with "\r\rsql: " and the statement text after the request, for the
// commands that build SQL. A statement text too long for a box is shortened.
QString ErrorReportText(const QString& description, const QString& location, int statementNumber,
                        const QString& statementText);

// A statement of more than kLongestStatementShown characters as the box shows it:
// its beginning and its end, with its full length stated between them. A box with
// megabytes of text would freeze the window.
inline constexpr qsizetype kLongestStatementShown = 4000;
QString ShortenedStatementText(const QString& statementText);

class ErrorTrap {
public:
    ErrorTrap(Dialogs& dialogs, QString location);
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

    // Runs one numbered statement. A failure is reported and the handler goes on;
    // the result says whether the statement completed.
    template <class Statement>
    bool Step(int number, Statement&& statement)
    {
        try {
            std::forward<Statement>(statement)();
            return true;
        } catch (...) {
            ReportCurrentFailure(number);
            return false;
        }
    }

    // A numbered conditional test. A failure is reported and counts as passed, so
    // the statement the test guards runs next.
    template <class Condition>
    bool Test(int number, Condition&& condition)
    {
        try {
            return static_cast<bool>(std::forward<Condition>(condition)());
        } catch (...) {
            ReportCurrentFailure(number);
            return true;
        }
    }

    // Reports that statement `number` failed with `failure`, as a failed Step
    // reports it, for a failure the statement has already caught and handled, such
    // as a row the target refused while the copy goes on.
    void Report(int number, const std::exception& failure);

    // From now on every report ends with "sql: " and the statement text as it stands
    // at the moment of the failure: the SQL the command is working on, which it sets
    // here each time it builds a statement (empty before the first one).
    void QuoteStatementText() { quotesStatement_ = true; }
    void SetStatementText(std::string text) { statementText_ = std::move(text); }
    const std::string& StatementText() const { return statementText_; }

    int Failures() const { return failures_; }

private:
    // Called inside a catch block. A cancelled command is let through.
    void ReportCurrentFailure(int number);
    void ShowReport(int number, const QString& description);

    Dialogs& dialogs_;
    QString location_;
    bool quotesStatement_ = false;
    // Carried as UTF-8.
    std::string statementText_;
    int failures_ = 0;
};

}  // namespace bramblecast
