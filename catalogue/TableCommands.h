#pragma once

// The delete and rename commands of the main window over a CommandFront and the table
// lists, so that they run the same with or without the window.

#include "catalogue/CommandFront.h"
#include "catalogue/TableNames.h"
#include "connections/access/DataAccess.h"

#include <QStringView>

namespace bramblecast {

// Drops every selected table of `list`, a list of the `engine` database, from the
// bottom of the list up, each on a connection of its own. An entry leaves the list when
// its table is gone: dropped now, or found missing after a refused DROP TABLE.
// `handler` names the command in error reports.
void DeleteSelectedTables(CommandFront& front, TableNames& list, Engine engine, QStringView handler);

// Renames the one selected table of the MySQL list, with the new name asked for.
void RenameSelectedMySqlTable(CommandFront& front, TableNames& list);
// Renames the one selected table of the Firebird list: Firebird has no statement for
// it, so the table is made anew under the new name.
void RenameSelectedFirebirdTable(CommandFront& front, TableNames& list);

}  // namespace bramblecast
