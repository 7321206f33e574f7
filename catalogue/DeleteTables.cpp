#include "catalogue/TableCommands.h"

#include "app/shell/Dialogs.h"
#include "app/shell/ErrorReport.h"
#include "app/shell/WindowPointer.h"
#include "connections/access/SqlText.h"
#include "transfer/TableCopy.h"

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

}  // namespace

void DeleteSelectedTables(CommandFront& front, TableNames& list, Engine engine, QStringView handler)
{
    ErrorTrap trap(front.Boxes(), HandlerLocation(u"Form2", handler));
    const bool mysql = engine == Engine::MySQL;
    Connection connection;
    if (trap.Test(106, [&] { return list.CurrentIndex() == -1; })) {
        trap.Step(130, [&] { front.Boxes().ShowMessage(QStringLiteral("Please select a table")); });
        return;
    }
    trap.Step(108, [&] { front.SetPointer(kPointerHourglass); });
    int count = 0;
    trap.Step(110, [&] { count = list.Count(); });
    for (int index = count - 1; index >= 0; --index) {
        trap.Step(112, [&] { front.Yield(); });
        if (trap.Test(114, [&] { return !list.IsSelected(index); }))
            continue;
        trap.Step(116, [&] {
            connection.Open(mysql ? MySQLConnectionString(front.Login()) : FirebirdConnectionString(front.Login()));
        });
        std::string table;
        const bool named = trap.Step(118, [&] { table = list.Name(index).toStdString(); });
        const bool dropped = named && trap.Step(120, [&] {
            connection.Execute("DROP TABLE " + (mysql ? QuoteMySqlName(table) : QuoteFirebirdName(table)));
        });
        if (dropped || (named && !TableStillExists(connection, table)))
            trap.Step(122, [&] { list.RemoveAt(index); });
        trap.Step(124, [&] { connection.Close(); });
    }
    trap.Step(128, [&] { front.SetPointer(kPointerDefault); });
}

}  // namespace bramblecast
