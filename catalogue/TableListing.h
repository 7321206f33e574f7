#pragma once

// Filling a table list with the tables of one database. Each call opens its own
// connection from the login details as they stand, replaces the whole content of the
// list, and closes the connection again. Failures reach the caller as DataAccessError.

#include "connections/access/ConnectionString.h"

#include <QStringList>

class QListWidget;

namespace bramblecast {

// The names each list below is filled with, in the order the database gives them,
// read over a connection of their own; for a caller without a window.
QStringList MySqlTableNames(const LoginDetails& login);
QStringList FirebirdTableNames(const LoginDetails& login);

// The MySQL tables, except those whose names begin with "sys" in any letter case.
// The list is cleared only once the connection has opened, so a refused login leaves
// it as it was. Yields to the event loop once per row.
void FillMySQLTableList(QListWidget& list, const LoginDetails& login);

// The Firebird/InterBase tables and views, except the system tables: a "$" as the
// fourth character of a name marks those.
void FillFireBirdTableList(QListWidget& list, const LoginDetails& login);

}  // namespace bramblecast
