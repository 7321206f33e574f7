/*
 * Shared steps of the two send commands, each run through the ErrorTrap under a statement number
 * the caller supplies, with the step's boolean result telling the next step whether to proceed. A
 * table's send uses them in order: MakeRoomForTable asks and drops, CreateTargetTable plans and
 * creates, WindowCopyEvents drives progress and row reports during the copy, CarryStructure runs
 * the structure after the rows, and ListTableIfPresent updates the target list. ReopenConnection
 * recovers a side after a stopped copy, and ShowCopyNotice ends the command. Callers share one
 * statementText string with these steps so that each failure is reported with its own statement.
 */
#include "catalogue/SendCommandSteps.h"

#include "app/shell/Dialogs.h"
#include "app/shell/WindowHelpers.h"
#include "transfer/FirebirdTablePlan.h"
#include "catalogue/Form2.h"
#include "transfer/MySqlTablePlan.h"
#include "catalogue/TableList.h"

#include <QListWidget>
#include <QProgressBar>

#include <vector>

namespace bramblecast {

bool MakeRoomForTable(ErrorTrap& trap, Dialogs& dialogs, QListWidget& targetList, Connection& target,
                      QuoteName quoteName, const QString& table)
{
    // Both start unset, so when the table is not listed or the question step fails, neither the No
    // test nor the drop fires and the result is true.
    QuestionAnswer answer{};
    bool asked = false;
    if (trap.Test(134, [&] { return IsInListExactly(targetList, table); })) {
        trap.Step(136, [&] {
            answer = dialogs.AskYesNo(QStringLiteral("Would you like to overwrite %1?").arg(table),
                                      QStringLiteral("Overwrite?"));
            asked = true;
        });
    }
    if (trap.Test(140, [&] { return asked && answer == QuestionAnswer::No; }))
        return false;
    if (asked && answer == QuestionAnswer::Yes) {
        // The list entry is removed only after DROP TABLE succeeds; a refused drop keeps the entry
        // and the function still returns true.
        if (trap.Step(144, [&] { target.Execute("DROP TABLE " + quoteName(table.toStdString())); }))
            trap.Step(146, [&] { RemoveFromList(targetList, table); });
    }
    return true;
}

template <class Plan>
std::optional<Plan> CreateTargetTable(ErrorTrap& trap, const SourceTable& source, Connection& target,
                                      const std::string& name, std::string& statementText, int createNumber,
                                      const std::function<std::string(const Plan&)>& createText)
{
    std::optional<Plan> plan;
    // statementText is filled inside step 150, before the create, so a failing CREATE TABLE at
    // createNumber is reported with its own text.
    trap.Step(150, [&] {
        const RecordSet& rows = source.Rows();
        std::vector<Field> fields;
        for (int column = 0; column < rows.FieldCount(); ++column)
            fields.push_back(rows.Fields(column));
        plan.emplace(name, fields, source.Widenings());
        statementText = createText ? createText(*plan) : plan->CreateTableText();
    });
    // A failed step 150 leaves plan empty and skips the create; a failed CREATE empties it, so no
    // rows go into a table this run did not make.
    if (plan && !trap.Step(createNumber, [&] { target.Execute(statementText); }))
        plan.reset();
    return plan;
}

// Explicit instantiations for both plan types, since the template body lives in this file rather
// than in the header.
template std::optional<FirebirdTablePlan> CreateTargetTable<FirebirdTablePlan>(ErrorTrap&, const SourceTable&,
                                                                               Connection&, const std::string&,
                                                                               std::string&, int,
                                                                               const std::function<std::string(
                                                                                   const FirebirdTablePlan&)>&);
template std::optional<MySqlTablePlan> CreateTargetTable<MySqlTablePlan>(ErrorTrap&, const SourceTable&,
                                                                         Connection&, const std::string&,
                                                                         std::string&, int,
                                                                         const std::function<std::string(
                                                                             const MySqlTablePlan&)>&);

void CarryStructure(ErrorTrap& trap, Connection& target, const CarriedStructure& carried, std::string& statementText,
                    TableCopyReport& report, int number)
{
    // Parts the target could not hold come first in the report, followed by refusals in statement
    // order.
    report.notCarried.insert(report.notCarried.end(), carried.notCarried.begin(), carried.notCarried.end());
    for (const StructureStatement& statement : carried.statements) {
        // Set before the step so that a refusal is reported with this statement's text.
        statementText = statement.text;
        if (!trap.Step(number, [&] { target.Execute(statement.text); }))
            report.notCarried.push_back(statement.carries + ": refused by the target, as reported");
    }
}

bool ReopenConnection(ErrorTrap& trap, Connection& connection, const std::string& connectionString, int number)
{
    // Closed unconditionally, so a failed reopen leaves the connection closed.
    connection.Close();
    return trap.Step(number, [&] { connection.Open(connectionString); });
}

void ShowCopyNotice(ErrorTrap& trap, Dialogs& dialogs, const std::vector<TableCopyReport>& reports, int number)
{
    trap.Step(number, [&] {
        const std::string notice = CopyNotice(reports);
        if (!notice.empty())
            dialogs.ShowMessage(QString::fromStdString(notice));
    });
}

void ListTableIfPresent(ErrorTrap& trap, QListWidget& targetList, Connection& target, const QString& table,
                        bool created, int number)
{
    // A table this run created is listed without asking the target; otherwise a lookup failing
    // with DataAccessError leaves exists false and the list unchanged.
    bool exists = created;
    if (!exists) {
        try {
            exists = target.IsOpen() && TableExists(target, table.toStdString());
        } catch (const DataAccessError&) {
        }
    }
    if (exists)
        trap.Step(number, [&] {
            if (!IsInListExactly(targetList, table))
                AddTableName(targetList, table);
        });
}

CopyEvents WindowCopyEvents(Form2& window, ErrorTrap& trap, const QString& table, std::string& statementText,
                            int insertStatementNumber)
{
    CopyEvents events;
    // table is captured by copy; window is captured by reference and must outlive these events.
    // The row text appears only when a yield is due.
    events.rowStarted = [&window, table](std::int64_t row, std::int64_t total) {
        if (window.Commands().YieldDue())
            window.ProgressBar1->ShowRows(table, row, total);
        window.YieldPaced();
        // Row indexes count from zero: row 0 of 4 gives 25, row 3 gives 100; a total of 0 gives
        // 100.
        const double done = total > 0 ? static_cast<double>(row + 1) / static_cast<double>(total) * 100.0 : 100.0;
        window.ProgressBar1->setValue(static_cast<int>(std::min(done, 100.0)));
    };
    events.rowRefused = [&trap, &statementText, insertStatementNumber](const std::string& insertText,
                                                                        const DataAccessError& failure) {
        statementText = insertText;
        // Throwing the failure inside the step reports it under insertStatementNumber, with
        // statementText holding the refused row's INSERT.
        trap.Step(insertStatementNumber, [&] { throw failure; });
    };
    return events;
}

}  // namespace bramblecast
