#include "catalogue/Form2.h"

#include "connections/access/DataAccess.h"
#include "app/shell/ErrorReport.h"
#include "catalogue/ListItemAt.h"
#include "transfer/CarriedStructure.h"
#include "transfer/MySqlTablePlan.h"
#include "connections/access/SqlText.h"
#include "transfer/TableCopy.h"
#include "catalogue/SendCommandSteps.h"

#include <QProgressBar>

#include <optional>
#include <vector>

namespace bramblecast {

// "Send Table/s To MySQL": every selected Firebird/InterBase table, from the bottom of
// the list up, is created in the MySQL database and filled with its rows.
void Form2::PushButton4_Click()
{
    ErrorTrap trap(dialogs_, HandlerLocation(u"Form2", u"PushButton4_Click"));
    std::string statementText;
    trap.ReportStatementText(statementText);

    Connection mysql;
    Connection firebird;
    std::vector<TableCopyReport> reports;

    if (trap.Test(108, [&] { return List2->currentRow() == -1; })) {
        dialogs_.ShowMessage(QStringLiteral("Please select a table to send."));
        return;
    }
    trap.Step(110, [&] { SetMousePointer(kPointerHourglass); });
    trap.Step(112, [&] { firebird.CursorLocation = adUseClient; });
    trap.Step(114, [&] { firebird.CommandTimeout = 5000; });
    trap.Step(116, [&] { firebird.ConnectionTimeout = 5000; });
    trap.Step(118, [&] { firebird.Open(FirebirdConnectionString(currentLogin_())); });
    trap.Step(120, [&] { mysql.CursorLocation = adUseServer; });
    trap.Step(122, [&] { mysql.CommandTimeout = 5000; });
    trap.Step(124, [&] { mysql.ConnectionTimeout = 5000; });
    trap.Step(126, [&] { mysql.Open(MySQLConnectionString(currentLogin_())); });

    int count = 0;
    trap.Step(128, [&] { count = List2->count(); });
    for (int index = count - 1; index >= 0; --index) {
        trap.Step(128, [&] { Yield(); });
        if (trap.Test(130, [&] { return !ListItemAt(*List2, index).isSelected(); }))
            continue;
        QString table;
        trap.Step(132, [&] { table = ListItemAt(*List2, index).text(); });

        // Steps 134 to 146: the overwrite question, and the drop on Yes.
        if (!MakeRoomForTable(trap, dialogs_, *List1, mysql, QuoteMySqlName, table))
            continue;

        const std::string name = table.toStdString();
        // The source table is surveyed and read inside one snapshot of the Firebird database.
        std::optional<SourceTable> source;
        // The source's keys, NOT NULL, defaults, counter and comments are read in the
        // same snapshot as its rows [400].
        std::optional<FirebirdTableStructure> structure;
        const auto readStructure = [&] { trap.Step(400, [&] { structure = ReadFirebirdTableStructure(firebird, name); }); };
        if (!trap.Step(148, [&] { source.emplace(firebird, name, readStructure); }))
            continue;

        // Step 150 builds the CREATE TABLE text that step 210 runs.
        const std::optional<MySqlTablePlan> plan = CreateTargetTable<MySqlTablePlan>(
            trap, *source, mysql, name, statementText, 210, [&](const MySqlTablePlan& made) {
                return structure ? MySqlCreateTableText(made, *structure) : made.CreateTableText();
            });

        // Rows go only into a table this run created; a refused CREATE TABLE has been
        // reported with its text and the table's rows are not sent.
        std::optional<CopySide> stopped;
        if (plan) {
            CopyEvents events = WindowCopyEvents(*this, trap, table, statementText, 260);
            TableCopyReport& report = reports.emplace_back();
            report.table = name;
            report.widened = WidenedColumns(*plan);
            trap.Step(262, [&] {
                RunCopy(report, stopped, [&] { return CopyRowsToMySql(source->Rows(), mysql, *plan, events); });
            });

            // Keys and indexes go on once over the loaded rows [404, 402].
            CarriedStructure carried;
            if (structure && !stopped && trap.Step(404, [&] { carried = MySqlStructureFor(*structure, *plan); }))
                CarryStructure(trap, mysql, carried, statementText, report, 402);
        }
        trap.Step(266, [&] { ProgressBar1->Restart(); });
        trap.Step(268, [&] { source.reset(); });
        ListTableIfPresent(trap, *List1, mysql, table, plan.has_value(), 270);

        // A side that failed as a whole is opened anew for the next table; when it
        // does not open, the command ends.
        if (stopped == CopySide::Source
            && !ReopenConnection(trap, firebird, FirebirdConnectionString(currentLogin_()), 272))
            break;
        if (stopped == CopySide::Target
            && !ReopenConnection(trap, mysql, MySQLConnectionString(currentLogin_()), 274))
            break;
    }

    trap.Step(280, [&] { SetMousePointer(kPointerDefault); });
    trap.Step(282, [&] { mysql.Close(); });
    trap.Step(284, [&] { firebird.Close(); });
    ShowCopyNotice(trap, dialogs_, reports, 286);
}

}  // namespace bramblecast
