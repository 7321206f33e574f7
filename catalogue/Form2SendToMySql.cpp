#include "Form2.h"

#include "DataAccess.h"
#include "Dialogs.h"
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

        std::optional<QString> overwritten;
        QuestionAnswer answer{};
        bool asked = false;
        if (trap.Test(134, [&] { return (overwritten = OverwrittenEntry(*List1, table)).has_value(); })) {
            trap.Step(136, [&] {
                answer = dialogs_.AskYesNo(QStringLiteral("Would you like to overwrite %1?").arg(table),
                                           QStringLiteral("Overwrite?"));
                asked = true;
            });
        }
        if (trap.Test(140, [&] { return asked && answer == QuestionAnswer::No; }))
            continue;
        if (asked && answer == QuestionAnswer::Yes && overwritten) {
            if (trap.Step(144, [&] { mysql.Execute("DROP TABLE " + QuoteMySqlName(overwritten->toStdString())); }))
                trap.Step(146, [&] { RemoveEntry(*List1, *overwritten); });
        }

        const std::string name = table.toStdString();
        if (!trap.Step(148, [&] { rows.Open("SELECT * FROM " + QuoteFirebirdName(name), firebird); }))
            continue;

        std::optional<MySqlTablePlan> plan;
        trap.Step(150, [&] {
            std::vector<Field> fields;
            for (int column = 0; column < rows.FieldCount(); ++column)
                fields.push_back(rows.Fields(column));
            plan.emplace(name, fields);
            statementText = plan->CreateTableText();
        });
        const bool created = plan && trap.Step(210, [&] { mysql.Execute(statementText); });

        // Rows go only into a table this run created; a refused CREATE TABLE has been
        // reported with its text and the table's rows are not sent.
        if (created) {
            CopyEvents events = WindowCopyEvents(*this, trap, statementText, 260);
            trap.Step(262, [&] { CopyRowsToMySql(rows, mysql, *plan, events); });
        }
        trap.Step(266, [&] { ProgressBar1->setValue(0); });
        trap.Step(268, [&] { rows.Close(); });
        bool exists = created;
        if (!exists) {
            try {
                exists = mysql.IsOpen() && TableExists(mysql, name);
            } catch (const DataAccessError&) {
            }
        }
        if (exists)
            trap.Step(270, [&] { AddEntryOnce(*List1, table); });
    }

    trap.Step(280, [&] { SetMousePointer(0); });
    trap.Step(282, [&] { mysql.Close(); });
    trap.Step(284, [&] { firebird.Close(); });
}

}  // namespace bramblecast
