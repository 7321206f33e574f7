/*
 * Renames the one selected table of the MySQL list (List1) or the Firebird list (List2) on its
 * server, then puts the new name in that list. Every action runs as a numbered ErrorTrap step or
 * test, so a failure is reported under that number. Later steps still run, and a step's bool
 * result is acted on only where it is kept. Each command checks the selection, asks for the new
 * name, opens a connection for the one statement, closes it, changes the list only on success and
 * restores the pointer.
 */
#include "catalogue/Form2.h"

#include "connections/access/DataAccess.h"
#include "app/shell/Dialogs.h"
#include "app/shell/ErrorReport.h"
#include "transfer/FirebirdRename.h"
#include "catalogue/ListItemAt.h"
#include "connections/access/SqlText.h"
#include "app/shell/WindowPointer.h"

#include <string>

namespace bramblecast {

namespace {

// The prompt names the old table: "orders" gives "Enter new name of orders:".
QString RenamePrompt(const QString& oldName) { return QStringLiteral("Enter new name of ") + oldName + u':'; }

}  // namespace

void Form2::PushButton6_Click()
{
    ErrorTrap trap(dialogs_, HandlerLocation(u"Form2", u"PushButton6_Click"));
    Connection connection;
    // currentRow is -1 when the list has no current item, so nothing is asked.
    if (trap.Test(102, [&] { return List1->currentRow() == -1; })) {
        trap.Step(140, [&] { dialogs_.ShowMessage(QStringLiteral("Please select a table")); });
        return;
    }
    QString oldName;
    int oldIndex = -1;
    int selectedCount = 0;
    int count = 0;
    trap.Step(104, [&] { count = List1->count(); });
    // Every item is checked, so oldName and oldIndex end as the last selected item, while
    // selectedCount counts them all.
    for (int index = 0; index < count; ++index) {
        if (trap.Test(106, [&] { return ListItemAt(*List1, index).isSelected(); })) {
            trap.Step(108, [&] { oldName = ListItemAt(*List1, index).text(); });
            trap.Step(110, [&] { oldIndex = index; });
            trap.Step(112, [&] { ++selectedCount; });
        }
    }
    // Both zero selected items (a current row that is not selected) and two or more stop here.
    if (trap.Test(116, [&] { return selectedCount != 1; })) {
        trap.Step(138, [&] { dialogs_.ShowMessage(QStringLiteral("Please select just one table to rename")); });
        return;
    }
    QString newName;
    trap.Step(118, [&] { newName = dialogs_.InputBox(RenamePrompt(oldName), oldName); });
    // An empty answer ends the command before the hourglass is set, so there is no pointer to
    // restore.
    if (trap.Test(120, [&] { return newName.isEmpty(); }))
        return;
    trap.Step(122, [&] { SetMousePointer(kPointerHourglass); });
    std::string statement;
    trap.Step(124, [&] {
        statement = "RENAME TABLE " + QuoteMySqlName(oldName.toStdString()) + " TO " +
                    QuoteMySqlName(newName.toStdString());
    });
    trap.Step(126, [&] { connection.Open(MySQLConnectionString(currentLogin_())); });
    const bool renamed = trap.Step(128, [&] { connection.Execute(statement); });
    trap.Step(130, [&] { connection.Close(); });
    // The list shows what the database holds: it changes only when the server
    // renamed the table.
    if (renamed) {
        // takeItem hands the item to the caller, hence the delete. The new name is appended at the
        // end of the list, not at the old position.
        trap.Step(132, [&] { delete List1->takeItem(oldIndex); });
        trap.Step(134, [&] { List1->addItem(newName); });
    }
    trap.Step(136, [&] { SetMousePointer(kPointerDefault); });
}

void Form2::PushButton7_Click()
{
    ErrorTrap trap(dialogs_, HandlerLocation(u"Form2", u"PushButton7_Click"));
    // The selection is counted before the current row is checked, so several selected items are
    // refused even when a current row exists.
    if (trap.Test(100, [&] { return List2->selectedItems().size() != 1; })) {
        trap.Step(128, [&] { dialogs_.ShowMessage(QStringLiteral("Please select just one table to rename.")); });
        return;
    }
    if (trap.Test(102, [&] { return List2->currentRow() == -1; })) {
        trap.Step(126, [&] { dialogs_.ShowMessage(QStringLiteral("Please select a table to rename.")); });
        return;
    }
    trap.Step(104, [&] { SetMousePointer(kPointerHourglass); });
    QString oldName;
    int oldIndex = -1;
    int count = 0;
    trap.Step(106, [&] { count = List2->count(); });
    for (int index = 0; index < count; ++index) {
        if (trap.Test(108, [&] { return ListItemAt(*List2, index).isSelected(); })) {
            trap.Step(110, [&] { oldName = ListItemAt(*List2, index).text(); });
            trap.Step(112, [&] { oldIndex = index; });
        }
    }
    QString newName;
    trap.Step(116, [&] { newName = dialogs_.InputBox(RenamePrompt(oldName), oldName); });
    // An empty name skips all database work but still reaches the pointer restore, since the
    // hourglass is already on.
    if (trap.Test(118, [&] { return !newName.isEmpty(); })) {
        // The database steps are numbered after the command's other steps, so that
        // those keep the numbers their error reports have always named.
        Connection connection;
        FirebirdRenameResult result;
        trap.Step(130, [&] { connection.Open(FirebirdConnectionString(currentLogin_())); });
        const bool done = trap.Step(132, [&] {
            result = RenameFirebirdTable(connection, oldName.toStdString(), newName.toStdString());
        });
        trap.Step(134, [&] { connection.Close(); });
        // A refusal carries its own text for the user; any other outcome leaves the list
        // untouched.
        if (done && result.outcome == FirebirdRenameOutcome::Refused)
            trap.Step(136, [&] { dialogs_.ShowMessage(QString::fromStdString(result.refusal)); });
        if (done && result.outcome == FirebirdRenameOutcome::Renamed) {
            trap.Step(120, [&] { delete List2->takeItem(oldIndex); });
            trap.Step(122, [&] { List2->addItem(newName); });
        }
    }
    trap.Step(124, [&] { SetMousePointer(kPointerDefault); });
}

}  // namespace bramblecast
