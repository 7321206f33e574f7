#pragma once

// Telling the user, when the databases are listed, of the tables that a copy left
// unfinished on either side: still being filled by another run of the program, or left
// behind when a copy was stopped or interrupted (transfer/UnfinishedCopy.h).

#include "connections/access/ConnectionString.h"
#include "connections/access/DataAccess.h"
#include "transfer/UnfinishedCopy.h"

#include <string>
#include <vector>

namespace bramblecast {

class Dialogs;

// Such tables of one database, on a connection of its own.
std::vector<UnfinishedTable> UnfinishedTablesOf(Engine engine, const LoginDetails& login);

// The box naming such tables with their row counts, on connections of its own; empty
// when there are none.
std::string UnfinishedTablesNotice(const LoginDetails& login);

// Shows that box when there is anything to say.
void TellOfUnfinishedTables(Dialogs& boxes, const LoginDetails& login);

}  // namespace bramblecast
