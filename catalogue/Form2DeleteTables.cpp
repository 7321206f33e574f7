#include "catalogue/Form2.h"

#include "connections/access/DataAccess.h"
#include "app/shell/Dialogs.h"
#include "app/shell/ErrorReport.h"
#include "catalogue/ListItemAt.h"
#include "connections/access/SqlText.h"
#include "transfer/TableCopy.h"
#include "app/shell/WindowPointer.h"

#include <functional>
#include <string>

namespace bramblecast {

namespace {

// Whether the database still holds the table. When that cannot be found out the
// answer is yes: an entry leaves the list only for a table known to be gone.
bool TableStillExists(Connection& connection, const std::string& table) noexcept
{
    try {
        return !connection.IsOpen() || TableExists(connection, table);
    } catch (...) {
        return true;
    }
}

struct DeleteSide {
    QStringView handler;
    std::function<std::string()> connectionString;
    std::function<std::string(const std::string&)> dropStatement;
};

// Drops every selected table of `list`, from the bottom of the list up, each on a
// connection of its own. An entry leaves the list when its table is gone: dropped
// now, or found missing after a refused DROP TABLE.
void DeleteSelectedTables(Form2& form, Dialogs& dialogs, QListWidget& list, const DeleteSide& side)
{
    ErrorTrap trap(dialogs, HandlerLocation(u"Form2", side.handler));
    Connection connection;
    if (trap.Test(106, [&] { return list.currentRow() == -1; })) {
        trap.Step(130, [&] { dialogs.ShowMessage(QStringLiteral("Please select a table")); });
        return;
    }
    trap.Step(108, [&] { form.SetMousePointer(kPointerHourglass); });
    int count = 0;
    trap.Step(110, [&] { count = list.count(); });
    for (int index = count - 1; index >= 0; --index) {
        trap.Step(112, [&] { form.Yield(); });
        if (trap.Test(114, [&] { return !ListItemAt(list, index).isSelected(); }))
            continue;
        trap.Step(116, [&] { connection.Open(side.connectionString()); });
        std::string table;
        const bool named = trap.Step(118, [&] { table = ListItemAt(list, index).text().toStdString(); });
        const bool dropped = named && trap.Step(120, [&] { connection.Execute(side.dropStatement(table)); });
        if (dropped || (named && !TableStillExists(connection, table)))
            trap.Step(122, [&] { delete list.takeItem(index); });
        trap.Step(124, [&] { connection.Close(); });
    }
    trap.Step(128, [&] { form.SetMousePointer(kPointerDefault); });
}

}  // namespace

void Form2::PushButton1_Click()
{
    DeleteSelectedTables(*this, dialogs_, *List1,
                         {u"PushButton1_Click", [this] { return MySQLConnectionString(currentLogin_()); },
                          [](const std::string& table) { return "DROP TABLE " + QuoteMySqlName(table); }});
}

void Form2::PushButton5_Click()
{
    DeleteSelectedTables(*this, dialogs_, *List2,
                         {u"PushButton5_Click", [this] { return FirebirdConnectionString(currentLogin_()); },
                          [](const std::string& table) { return "DROP TABLE " + QuoteFirebirdName(table); }});
}

}  // namespace bramblecast
