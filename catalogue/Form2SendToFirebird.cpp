#include "catalogue/Form2.h"

#include "connections/access/DataAccess.h"
#include "app/shell/ErrorReport.h"
#include "transfer/CarriedStructure.h"
#include "transfer/FirebirdTablePlan.h"
#include "catalogue/ListItemAt.h"
#include "connections/access/SqlText.h"
#include "transfer/TableCopy.h"
#include "catalogue/SendCommandSteps.h"

#include <QProgressBar>

#include <algorithm>
#include <optional>
#include <vector>

namespace bramblecast {

namespace {

// What the copied table is to get of the source's structure, read against the Firebird
// database as the rows left it: the names its indexes may take, and the identity's
// next value, which is the source's own and at least one more than the highest copied.
CarriedStructure FirebirdStructureAfterCopy(Connection& firebird, const MySqlTableStructure& source,
                                            const FirebirdTablePlan& plan)
{
    CarriedStructure carried = FirebirdStructureFor(source, plan, FirebirdNamesInUse(firebird));
    const std::string identity = FirebirdIdentityColumn(plan, source);
    if (identity.empty())
        return carried;
    std::int64_t next = source.autoIncrementNext.value_or(1);
    const auto highest = QueryRows(firebird, "SELECT MAX(" + QuoteFirebirdName(identity) + ") FROM " +
                                                 QuoteFirebirdName(plan.TableName()));
    if (!highest.empty() && !highest[0][0].IsNull())
        next = std::max<std::int64_t>(next, std::stoll(highest[0][0].ToText()) + 1);
    carried.statements.push_back(FirebirdCounterStatement(plan.TableName(), identity, next));
    return carried;
}

}  // namespace

// "Send Table/s To Firebird": every selected MySQL table, from the bottom of the list
// up, is created in the Firebird/InterBase database and filled with its rows.
void Form2::PushButton3_Click()
{
    ErrorTrap trap(dialogs_, HandlerLocation(u"Form2", u"PushButton3_Click"));
    std::string statementText;
    trap.ReportStatementText(statementText);

    Connection mysql;
    Connection firebird;
    std::vector<TableCopyReport> reports;

    if (trap.Test(106, [&] { return List1->currentRow() == -1; })) {
        dialogs_.ShowMessage(QStringLiteral("Please select a table"));
        return;
    }
    trap.Step(108, [&] { SetMousePointer(kPointerHourglass); });
    trap.Step(110, [&] { firebird.CursorLocation = adUseServer; });
    trap.Step(112, [&] { firebird.CommandTimeout = 5000; });
    trap.Step(114, [&] { firebird.ConnectionTimeout = 5000; });
    trap.Step(116, [&] { firebird.Open(FirebirdConnectionString(currentLogin_())); });
    trap.Step(118, [&] { mysql.CursorLocation = adUseClient; });
    trap.Step(120, [&] { mysql.CommandTimeout = 5000; });
    trap.Step(122, [&] { mysql.ConnectionTimeout = 5000; });
    trap.Step(124, [&] { mysql.Open(MySQLConnectionString(currentLogin_())); });

    int count = 0;
    trap.Step(126, [&] { count = List1->count(); });
    for (int index = count - 1; index >= 0; --index) {
        trap.Step(128, [&] { Yield(); });
        if (trap.Test(130, [&] { return !ListItemAt(*List1, index).isSelected(); }))
            continue;
        QString table;
        trap.Step(132, [&] { table = ListItemAt(*List1, index).text(); });

        // Steps 134 to 146: the overwrite question, and the drop on Yes.
        if (!MakeRoomForTable(trap, dialogs_, *List2, firebird, QuoteFirebirdName, table))
            continue;

        const std::string name = table.toStdString();
        // The source table is surveyed and read inside one snapshot of the MySQL database.
        std::optional<SourceTable> source;
        // The source's keys, NOT NULL, defaults, counter and comments are read in the
        // same snapshot as its rows [400].
        std::optional<MySqlTableStructure> structure;
        const auto readStructure = [&] { trap.Step(400, [&] { structure = ReadMySqlTableStructure(mysql, name); }); };
        if (!trap.Step(148, [&] { source.emplace(mysql, name, readStructure); }))
            continue;

        // Step 150 builds the CREATE TABLE text that step 224 runs.
        const std::optional<FirebirdTablePlan> plan = CreateTargetTable<FirebirdTablePlan>(
            trap, *source, firebird, name, statementText, 224, [&](const FirebirdTablePlan& made) {
                return structure ? FirebirdCreateTableText(made, *structure) : made.CreateTableText();
            });

        // Rows go only into a table this run created; a refused CREATE TABLE has been
        // reported with its text and the table's rows are not sent.
        std::optional<CopySide> stopped;
        if (plan) {
            CopyEvents events = WindowCopyEvents(*this, trap, table, statementText, 302);
            TableCopyReport& report = reports.emplace_back();
            report.table = name;
            report.widened = WidenedColumns(*plan);
            trap.Step(304, [&] {
                RunCopy(report, stopped, [&] { return CopyRowsToFirebird(source->Rows(), firebird, *plan, events); });
            });
            report.zeroDatesMadeNull = source->Rows().IsOpen() ? source->Rows().ZeroDatesReadAsNull() : 0;

            // Keys and indexes go on once over the loaded rows [404, 402].
            CarriedStructure carried;
            if (structure && !stopped
                && trap.Step(404, [&] { carried = FirebirdStructureAfterCopy(firebird, *structure, *plan); }))
                CarryStructure(trap, firebird, carried, statementText, report, 402);
        }
        trap.Step(308, [&] { ProgressBar1->Restart(); });
        trap.Step(310, [&] { source.reset(); });
        ListTableIfPresent(trap, *List2, firebird, table, plan.has_value(), 312);

        // A side that failed as a whole is opened anew for the next table; when it
        // does not open, the command ends.
        if (stopped == CopySide::Source
            && !ReopenConnection(trap, mysql, MySQLConnectionString(currentLogin_()), 314))
            break;
        if (stopped == CopySide::Target
            && !ReopenConnection(trap, firebird, FirebirdConnectionString(currentLogin_()), 316))
            break;
    }

    trap.Step(322, [&] { mysql.Close(); });
    trap.Step(324, [&] { firebird.Close(); });
    trap.Step(326, [&] { SetMousePointer(kPointerDefault); });
    ShowCopyNotice(trap, dialogs_, reports, 328);
}

}  // namespace bramblecast
