#pragma once

// What a source database holds besides its tables that a send does not carry, for the
// user to make by hand on the other side.

#include "connections/access/DataAccess.h"

#include <string>
#include <vector>

namespace bramblecast {

// One line per kind that the database holds: "2 views: ORDERS_OPEN, PHONE_LIST".
// Views are named although their rows are sent, as tables: what made them a view is
// not carried. Triggers on tables are named with each table sent; here are those of
// the database itself (Firebird) or all (MySQL, which carries none).
std::vector<std::string> ObjectsNotCarried(Connection& source);

}  // namespace bramblecast
