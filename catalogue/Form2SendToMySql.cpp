#include "Form2.h"

#include "DataAccess.h"
#include "ErrorReport.h"
#include "ListItemAt.h"
#include "MySqlTablePlan.h"
#include "SqlNames.h"
#include "TableCopy.h"
#include "TransferSteps.h"

#include <QProgressBar>

#include <optional>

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
    RecordSet rows;

    if (trap.Test(108, [&] { return List2->currentRow() == -1; })) {
        dialogs_.ShowMessage(QStringLiteral("Please select a table to send."));
        return;
    }
    trap.Step(110, [&] { SetMousePointer(11); });
    trap.Step(112, [&] { firebird.CursorLocation = adUseClient; });
    trap.Step(114, [&] { firebird.CommandTimeout = 5000; });
    trap.Step(116, [&] { firebird.ConnectionTimeout = 5000; });
    trap.Step(118, [&] { firebird.Open(FireBirdConnectionString(currentLogin_())); });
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
        if (!trap.Step(148, [&] { rows.Open("SELECT * FROM " + QuoteFirebirdName(name), firebird); }))
            continue;

        // Step 150 builds the CREATE TABLE text that step 210 runs.
        const std::optional<MySqlTablePlan> plan =
            CreateTargetTable<MySqlTablePlan>(trap, rows, mysql, name, statementText, 210);

        // Rows go only into a table this run created; a refused CREATE TABLE has been
        // reported with its text and the table's rows are not sent.
        if (plan) {
            CopyEvents events = WindowCopyEvents(*this, trap, statementText, 260);
            trap.Step(262, [&] { CopyRowsToMySql(rows, mysql, *plan, events); });
        }
        trap.Step(266, [&] { ProgressBar1->setValue(0); });
        trap.Step(268, [&] { rows.Close(); });
        ListTableIfPresent(trap, *List1, mysql, table, plan.has_value(), 270);
    }

    trap.Step(280, [&] { SetMousePointer(0); });
    trap.Step(282, [&] { mysql.Close(); });
    trap.Step(284, [&] { firebird.Close(); });
}

}  // namespace bramblecast
