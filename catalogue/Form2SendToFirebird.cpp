#include "Form2.h"

#include "DataAccess.h"
#include "Dialogs.h"
#include "ErrorReport.h"
#include "FirebirdTablePlan.h"
#include "ListItemAt.h"
#include "SqlNames.h"
#include "TableCopy.h"
#include "TransferSteps.h"
#include "WindowHelpers.h"

#include <QProgressBar>
#include <QPushButton>

#include <optional>

namespace bramblecast {

// "Send Table/s To Firebird": every selected MySQL table, from the bottom of the list
// up, is created in the Firebird/InterBase database and filled with its rows.
void Form2::PushButton3_Click()
{
    ErrorTrap trap(dialogs_, HandlerLocation(u"Form2", u"PushButton3_Click"));
    std::string statementText;
    trap.ReportStatementText(statementText);

    Connection mysql;
    RecordSet rows;
    Connection firebird;

    if (trap.Test(106, [&] { return List1->currentRow() == -1; })) {
        dialogs_.ShowMessage(QStringLiteral("Please select a table"));
        return;
    }
    trap.Step(108, [&] { SetMousePointer(11); });
    trap.Step(110, [&] { firebird.CursorLocation = adUseServer; });
    trap.Step(112, [&] { firebird.CommandTimeout = 5000; });
    trap.Step(114, [&] { firebird.ConnectionTimeout = 5000; });
    trap.Step(116, [&] { firebird.Open(FireBirdConnectionString(currentLogin_())); });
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

        std::optional<QString> overwritten;
        QuestionAnswer answer{};
        bool asked = false;
        if (trap.Test(134, [&] { return (overwritten = OverwrittenEntry(*List2, table)).has_value(); })) {
            trap.Step(136, [&] {
                answer = dialogs_.AskYesNo(QStringLiteral("Would you like to overwrite %1?").arg(table),
                                           QStringLiteral("Overwrite?"));
                asked = true;
            });
        }
        if (trap.Test(140, [&] { return asked && answer == QuestionAnswer::No; }))
            continue;
        if (asked && answer == QuestionAnswer::Yes && overwritten) {
            if (trap.Step(144, [&] { firebird.Execute("DROP TABLE " + QuoteFirebirdName(overwritten->toStdString())); }))
                trap.Step(146, [&] { RemoveEntry(*List2, *overwritten); });
        }

        const std::string name = table.toStdString();
        if (!trap.Step(148, [&] { rows.Open("SELECT * FROM " + QuoteMySqlName(name), mysql, adOpenStatic,
                                            adLockOptimistic); }))
            continue;

        std::optional<FirebirdTablePlan> plan;
        trap.Step(150, [&] {
            std::vector<Field> fields;
            for (int column = 0; column < rows.FieldCount(); ++column)
                fields.push_back(rows.Fields(column));
            plan.emplace(name, fields);
            statementText = plan->CreateTableText();
        });
        const bool created = plan && trap.Step(224, [&] { firebird.Execute(statementText); });

        // Rows go only into a table this run created; a refused CREATE TABLE has been
        // reported with its text and the table's rows are not sent.
        if (created) {
            CopyEvents events = WindowCopyEvents(*this, trap, statementText, 302);
            trap.Step(304, [&] { CopyRowsToFirebird(rows, firebird, *plan, events); });
        }
        trap.Step(308, [&] { ProgressBar1->setValue(0); });
        trap.Step(310, [&] { rows.Close(); });
        bool exists = created;
        if (!exists) {
            try {
                exists = firebird.IsOpen() && TableExists(firebird, name);
            } catch (const DataAccessError&) {
            }
        }
        if (exists)
            trap.Step(312, [&] { AddEntryOnce(*List2, table); });
    }

    trap.Step(322, [&] { mysql.Close(); });
    trap.Step(324, [&] { firebird.Close(); });
    trap.Step(326, [&] { SetMousePointer(0); });
}

}  // namespace bramblecast
