#pragma once

// Telling the user, when the databases are listed, of the tables that a copy left
// unfinished on either side: still being filled by another run of the program, or left
// behind when a copy was stopped or interrupted (transfer/UnfinishedCopy.h).

#include "connections/access/ConnectionString.h"

#include <string>

namespace bramblecast {

class Dialogs;

// The box naming such tables with their row counts, on connections of its own; empty
// when there are none.
std::string UnfinishedTablesNotice(const LoginDetails& login);

// Shows that box when there is anything to say.
void TellOfUnfinishedTables(Dialogs& boxes, const LoginDetails& login);

}  // namespace bramblecast
