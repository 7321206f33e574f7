#pragma once

// Pieces the two send commands of the main window share: which list entry a copied
// table would overwrite, the question and drop before a table is replaced, the target
// table made from the source's columns, keeping the target list truthful, and the
// copy's events. The statement numbers a step reports under are the caller's.

#include "transfer/CarriedStructure.h"
#include "transfer/CopyNotice.h"
#include "app/shell/ErrorReport.h"
#include "transfer/SourceTable.h"
#include "transfer/TableCopy.h"

#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QListWidget;
class QProgressBar;

namespace bramblecast {

class Dialogs;
class Form2;

// How the target engine quotes a table name: QuoteFirebirdName or QuoteMySqlName.
using QuoteName = std::string (*)(std::string_view);

// Before a table is copied, steps 134 to 146, numbered alike in both commands: when
// the target list shows the table spelt exactly so (an entry that differs only in
// letter case is another table, left alone), the user is asked whether to overwrite
// it [134, 136]. No passes the table over [140]: the result is false. Yes drops the
// target's table [144] and, once it is gone, takes its entry out of the list [146].
bool MakeRoomForTable(ErrorTrap& trap, Dialogs& dialogs, QListWidget& targetList, Connection& target,
                      QuoteName quoteName, const QString& table);

// The plan of the target table from the source table's fields and the survey of its
// values, with its CREATE TABLE text in `statementText` for the report [150], and that
// text run on the target [createNumber]. The plan comes back only when the table was
// created: rows go only into a table this run made. Plan is FirebirdTablePlan or
// MySqlTablePlan. `createText`, when given, writes the CREATE TABLE text from the plan
// instead of the plan itself, for a table whose structure needs its columns declared
// otherwise.
template <class Plan>
std::optional<Plan> CreateTargetTable(ErrorTrap& trap, const SourceTable& source, Connection& target,
                                      const std::string& name, std::string& statementText, int createNumber,
                                      const std::function<std::string(const Plan&)>& createText = {});

// After the rows: each statement that carries the source's structure is run on the
// target [number] with its own text in `statementText`, so that a refused one is
// reported with it and the rest go on. What was refused joins what the target could
// not hold in the report's list of parts not carried.
void CarryStructure(ErrorTrap& trap, Connection& target, const CarriedStructure& carried, std::string& statementText,
                    TableCopyReport& report, int number);

// Runs one table's copy and keeps what it did in `report`, for the notice that ends
// the command. A copy that one side stopped is rethrown, to be reported once like any
// failed step, with `stoppedSide` telling which side failed.
template <class Copy>
void RunCopy(TableCopyReport& report, std::optional<CopySide>& stoppedSide, Copy&& copy)
{
    try {
        report.totals = copy();
    } catch (const CopyStopped& stop) {
        report.totals = stop.Totals();
        report.cutShort = true;
        stoppedSide = stop.Side();
        throw;
    }
}

// After a copy stopped by a failed connection, that connection is closed and opened
// anew for the next table [number]. False when it does not open: the command then
// ends.
bool ReopenConnection(ErrorTrap& trap, Connection& connection, const std::string& connectionString, int number);

// The notice that ends the command when anything arrived otherwise than as a plain
// copy [number]; nothing for plain copies.
void ShowCopyNotice(ErrorTrap& trap, Dialogs& dialogs, const std::vector<TableCopyReport>& reports, int number);

// The last step of a table [number]: its name joins the target list when the table is
// there, made by this run or found on the target after a refused CREATE TABLE, unless
// an entry is spelt exactly like it. When the target cannot say, the list stays.
void ListTableIfPresent(ErrorTrap& trap, QListWidget& targetList, Connection& target, const QString& table,
                        bool created, int number);

// Events of one table's copy, as the main window handles them: yield to the window
// and move the progress bar before each row, its text naming `table` and the rows
// done at each yield; report a refused row through the trap at
// `insertStatementNumber` with the row's own INSERT text after "sql: ".
CopyEvents WindowCopyEvents(Form2& window, ErrorTrap& trap, const QString& table, std::string& statementText,
                            int insertStatementNumber);

}  // namespace bramblecast
