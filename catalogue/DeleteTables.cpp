/*
 * Drops the tables selected in a list from the MySQL or Firebird database, in an order foreign
 * keys allow, and takes each dropped table out of the list. The selection is gathered from the
 * bottom up, the keys referring to those tables are read, and any table an unselected table still
 * refers to is kept back. Keys among the remaining tables go to DropOrder, and the keys it hands
 * back in ring are dropped as constraints before any table. Each table is then dropped on its own
 * connection.
 */
#include "catalogue/TableCommands.h"

#include "app/shell/Dialogs.h"
#include "app/shell/ErrorReport.h"
#include "app/shell/WindowPointer.h"
#include "connections/access/SqlText.h"
#include "transfer/ForeignKeys.h"
#include "transfer/TableCopy.h"

#include <algorithm>
#include <vector>

#include <string>

namespace bramblecast {

namespace {

// Whether the database still holds the table. When that cannot be found out the
// answer is yes: an entry leaves the list only for a table known to be gone.
bool TableStillExists(Connection& connection, const std::string& table) noexcept
{
    try {
        // A closed connection, as when its Open step failed, counts as unable to tell.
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
    // Each call reads the login anew, so every opening uses the details as they stand at that
    // moment.
    const auto connectionString = [&] {
        return mysql ? MySQLConnectionString(front.Login()) : FirebirdConnectionString(front.Login());
    };
    Connection connection;
    if (trap.Test(106, [&] { return list.CurrentIndex() == -1; })) {
        trap.Step(130, [&] { front.Boxes().ShowMessage(QStringLiteral("Please select a table")); });
        return;
    }
    trap.Step(108, [&] { front.SetPointer(kPointerHourglass); });
    int count = 0;
    trap.Step(110, [&] { count = list.Count(); });
    // The selected tables from the bottom of the list up.
    std::vector<std::string> selected;
    for (int index = count - 1; index >= 0; --index) {
        trap.Step(112, [&] { front.Yield(); });
        if (trap.Test(114, [&] { return !list.IsSelected(index); }))
            continue;
        trap.Step(118, [&] { selected.push_back(list.Name(index).toStdString()); });
    }

    // Foreign keys decide the order: a table goes after those selected that refer to
    // it, and a table that one not selected refers to stays, with a box that says
    // which key holds it [132, 134].
    std::vector<ForeignKey> keys;
    // With nothing selected no connection is opened; otherwise one connection reads the keys for
    // all selected tables.
    if (!selected.empty())
        trap.Step(132, [&] {
            connection.Open(connectionString());
            for (const std::string& table : selected)
                for (ForeignKey& key : ReadForeignKeysReferencing(connection, table))
                    keys.push_back(std::move(key));
            connection.Close();
        });
    std::vector<std::string> dropping = selected;
    // Repeats until a pass holds nothing back, since holding one table can hold those it refers
    // to: with A and B selected, B referring to A and unselected C referring to B, the first key
    // removes B, and then the key from B removes A.
    for (bool held = true; held;) {
        held = false;
        for (const ForeignKey& key : keys) {
            const auto referenced = std::find(dropping.begin(), dropping.end(), key.referencedTable);
            // A key holds nothing when its referenced table is not being dropped or its referring
            // table is being dropped with it.
            if (referenced == dropping.end() || std::find(dropping.begin(), dropping.end(), key.table) != dropping.end())
                continue;
            dropping.erase(referenced);
            held = true;
            trap.Step(134, [&] {
                front.Boxes().ShowMessage(QString::fromStdString(key.referencedTable + " is referenced by " + key.table +
                                                                 " (key " + key.name + "); delete " + key.table +
                                                                 " first or with it"));
            });
        }
    }
    // Only keys whose referring table is also being dropped matter for the order.
    std::vector<ForeignKey> among;
    for (const ForeignKey& key : keys)
        if (std::find(dropping.begin(), dropping.end(), key.table) != dropping.end())
            among.push_back(key);
    std::vector<ForeignKey> ring;
    const std::vector<std::string> order = DropOrder(dropping, among, ring);
    if (!ring.empty())
        trap.Step(136, [&] {
            connection.Open(connectionString());
            for (const ForeignKey& key : ring)
                connection.Execute(DropForeignKeyStatement(engine, key));
            connection.Close();
        });

    for (const std::string& table : order) {
        trap.Step(116, [&] { connection.Open(connectionString()); });
        const bool dropped = trap.Step(120, [&] {
            connection.Execute("DROP TABLE " + (mysql ? QuoteMySqlName(table) : QuoteFirebirdName(table)));
        });
        // The entry stays only when the drop step failed and the table may still exist.
        if (dropped || !TableStillExists(connection, table))
            trap.Step(122, [&] { list.Remove(QString::fromStdString(table)); });
        trap.Step(124, [&] { connection.Close(); });
    }
    trap.Step(128, [&] { front.SetPointer(kPointerDefault); });
}

}  // namespace bramblecast
