/*
 * Renames the one selected table of a MySQL or Firebird table list on its server and then shows
 * the new name in that list. A CommandFront gives the dialogs, pointer and login, and TableNames
 * gives the entries. Each action is a numbered ErrorTrap step or test whose failure is reported
 * under the Form2 handler named at the top. Steps run on in order, and a step's result is used
 * only where it is kept. Each function checks the selection, asks for the name, runs one statement
 * on its own connection, changes the list only on success and restores the pointer.
 */
#include "catalogue/TableCommands.h"

#include "app/shell/Dialogs.h"
#include "app/shell/ErrorReport.h"
#include "app/shell/WindowPointer.h"
#include "connections/access/SqlText.h"
#include "transfer/FirebirdRename.h"

#include <string>

namespace bramblecast {

namespace {

// The prompt names the old table: "orders" gives "Enter new name of orders:".
QString RenamePrompt(const QString& oldName) { return QStringLiteral("Enter new name of ") + oldName + u':'; }

}  // namespace

void RenameSelectedMySqlTable(CommandFront& front, TableNames& list)
{
    Dialogs& boxes = front.Boxes();
    ErrorTrap trap(boxes, HandlerLocation(u"Form2", u"PushButton6_Click"));
    Connection connection;
    // A list with no current entry (-1) ends the command with a message before anything else runs.
    if (trap.Test(102, [&] { return list.CurrentIndex() == -1; })) {
        trap.Step(140, [&] { boxes.ShowMessage(QStringLiteral("Please select a table")); });
        return;
    }
    QString oldName;
    int oldIndex = -1;
    int selectedCount = 0;
    int count = 0;
    trap.Step(104, [&] { count = list.Count(); });
    // Every entry is checked, so oldName and oldIndex end as the last selected entry, while
    // selectedCount counts them all.
    for (int index = 0; index < count; ++index) {
        if (trap.Test(106, [&] { return list.IsSelected(index); })) {
            trap.Step(108, [&] { oldName = list.Name(index); });
            trap.Step(110, [&] { oldIndex = index; });
            trap.Step(112, [&] { ++selectedCount; });
        }
    }
    // Both zero selected entries and two or more stop here.
    if (trap.Test(116, [&] { return selectedCount != 1; })) {
        trap.Step(138, [&] { boxes.ShowMessage(QStringLiteral("Please select just one table to rename")); });
        return;
    }
    QString newName;
    trap.Step(118, [&] { newName = boxes.InputBox(RenamePrompt(oldName), oldName); });
    // An empty answer ends the command before the hourglass is set, so there is no pointer to
    // restore.
    if (trap.Test(120, [&] { return newName.isEmpty(); }))
        return;
    trap.Step(122, [&] { front.SetPointer(kPointerHourglass); });
    std::string statement;
    trap.Step(124, [&] {
        statement = "RENAME TABLE " + QuoteMySqlName(oldName.toStdString()) + " TO " +
                    QuoteMySqlName(newName.toStdString());
    });
    trap.Step(126, [&] { connection.Open(MySQLConnectionString(front.Login())); });
    const bool renamed = trap.Step(128, [&] { connection.Execute(statement); });
    // The connection is closed whether or not the statement ran.
    trap.Step(130, [&] { connection.Close(); });
    // The list shows what the database holds: it changes only when the server
    // renamed the table.
    if (renamed) {
        // The entry removed is the one found by the scan; the list is not read again from the
        // server.
        trap.Step(132, [&] { list.RemoveAt(oldIndex); });
        trap.Step(134, [&] { list.Add(newName); });
    }
    trap.Step(136, [&] { front.SetPointer(kPointerDefault); });
}

void RenameSelectedFirebirdTable(CommandFront& front, TableNames& list)
{
    Dialogs& boxes = front.Boxes();
    ErrorTrap trap(boxes, HandlerLocation(u"Form2", u"PushButton7_Click"));
    // The selection is counted before the current entry is checked, so several selected entries
    // are refused first.
    if (trap.Test(100, [&] { return list.SelectedCount() != 1; })) {
        trap.Step(128, [&] { boxes.ShowMessage(QStringLiteral("Please select just one table to rename.")); });
        return;
    }
    if (trap.Test(102, [&] { return list.CurrentIndex() == -1; })) {
        trap.Step(126, [&] { boxes.ShowMessage(QStringLiteral("Please select a table to rename.")); });
        return;
    }
    trap.Step(104, [&] { front.SetPointer(kPointerHourglass); });
    QString oldName;
    int oldIndex = -1;
    int count = 0;
    trap.Step(106, [&] { count = list.Count(); });
    for (int index = 0; index < count; ++index) {
        if (trap.Test(108, [&] { return list.IsSelected(index); })) {
            trap.Step(110, [&] { oldName = list.Name(index); });
            trap.Step(112, [&] { oldIndex = index; });
        }
    }
    QString newName;
    trap.Step(116, [&] { newName = boxes.InputBox(RenamePrompt(oldName), oldName); });
    // An empty name skips all database work but still reaches the pointer restore, since the
    // hourglass is already on.
    if (trap.Test(118, [&] { return !newName.isEmpty(); })) {
        // The database steps are numbered after the command's other steps, so that
        // those keep the numbers their error reports have always named.
        Connection connection;
        FirebirdRenameResult result;
        trap.Step(130, [&] { connection.Open(FirebirdConnectionString(front.Login())); });
        const bool done = trap.Step(132, [&] {
            result = RenameFirebirdTable(connection, oldName.toStdString(), newName.toStdString());
        });
        trap.Step(134, [&] { connection.Close(); });
        // A refusal carries its own text for the user; any other outcome leaves the list
        // untouched.
        if (done && result.outcome == FirebirdRenameOutcome::Refused)
            trap.Step(136, [&] { boxes.ShowMessage(QString::fromStdString(result.refusal)); });
        if (done && result.outcome == FirebirdRenameOutcome::Renamed) {
            trap.Step(120, [&] { list.RemoveAt(oldIndex); });
            trap.Step(122, [&] { list.Add(newName); });
        }
    }
    trap.Step(124, [&] { front.SetPointer(kPointerDefault); });
}

}  // namespace bramblecast
