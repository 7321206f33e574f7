#pragma once

// Renaming a Firebird table. Firebird has no statement that renames a table, so the
// table is made anew under the new name from its layout in the system tables, every
// row is copied inside the server, and the old table is dropped. No widgets here: the
// rename command of the main window calls RenameFirebirdTable and reports.

#include "transfer/FirebirdStructure.h"

#include <string>
#include <vector>

namespace bramblecast {

// The objects that would be lost or broken if `table` were dropped and made anew:
// views, triggers, procedures, functions, packages, other tables' computed columns,
// checks and indexes that use it, and foreign keys in either direction. Each entry
// reads like "view ORDER_TOTALS".
std::vector<std::string> FirebirdTableDependents(Connection& connection, const std::string& table);

// Why the table cannot be made anew under another name, in a sentence for the user;
// empty when it can.
std::string RenameRefusal(const FirebirdTableStructure& layout, const std::vector<std::string>& dependents);

// INSERT ... SELECT of every stored column from one table into the other; empty
// when the table has no stored column.
std::string CopyRowsStatement(const FirebirdTableStructure& layout, const std::string& from, const std::string& to);
// Keys, checks, foreign keys (a key of the table on itself refers to `tableName`),
// indexes, comments and privileges for the table `tableName` made from the layout. Constraint and index names are the old ones: these statements
// run after the old table is gone.
std::vector<std::string> FinishingStatements(const FirebirdTableStructure& layout, const std::string& tableName);

enum class FirebirdRenameOutcome {
    Renamed,    // the table now exists under the new name only
    Refused,    // nothing changed; `refusal` says why
    Unchanged,  // the new name is the old one: nothing to do
};

struct FirebirdRenameResult {
    FirebirdRenameOutcome outcome = FirebirdRenameOutcome::Unchanged;
    std::string refusal;
};

// Renames `oldName` to `newName`, both exact stored names, on an open Firebird
// connection with no transaction active. It completes or leaves the database as it
// was: a failure throws DataAccessError after the new table, if it was made, has
// been removed again.
//
// Firebird cannot insert into a table made in the same transaction, so the table is
// made and committed first; the copy, the drop of the old table and its keys,
// checks, indexes, comments and privileges then commit together, so the old table
// goes only when its rows are in the new one. Foreign keys follow the table in the same
// transaction: those it holds, and those of other tables on it, which then refer to
// the new name.
FirebirdRenameResult RenameFirebirdTable(Connection& connection, const std::string& oldName,
                                         const std::string& newName);

}  // namespace bramblecast
