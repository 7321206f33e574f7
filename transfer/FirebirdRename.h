#pragma once

// Renaming a Firebird table. Firebird has no statement that renames a table, so the
// table is made anew under the new name from its layout in the system tables, every
// row is copied inside the server, and the old table is dropped. No widgets here: the
// rename command of the main window calls RenameFirebirdTable and reports.

#include <optional>
#include <string>
#include <vector>

namespace bramblecast {

class Connection;

// One column as the system tables describe it.
struct FirebirdDeclaredColumn {
    std::string name;
    // The user domain the column is declared with; empty when the column has a type
    // of its own (its domain is one the engine made, named RDB$...).
    std::string domain;
    // RDB$FIELD_TYPE and the facts that complete it.
    int fieldType = 0;
    int subType = 0;
    int length = 0;  // bytes
    int scale = 0;
    int precision = 0;
    std::optional<int> characterLength;
    std::string characterSet;  // empty: none declared
    int bytesPerCharacter = 1;
    int segmentLength = 0;
    bool isArray = false;
    // The collation to declare: empty when the character set's default (or, for a
    // domain column, the domain's own) applies.
    std::string collation;
    bool notNull = false;       // declared on the column itself
    std::string defaultSource;  // "DEFAULT 'x'" as declared on the column; empty: none
    bool computed = false;
    std::string computedSource; // "(A + B)"
    bool identity = false;
    std::string identityGenerator;
    std::optional<std::string> description;
};

// A primary key or unique constraint.
struct FirebirdKey {
    bool primary = false;
    std::string constraintName;  // empty: the engine names it (INTEG_n)
    std::vector<std::string> columns;
    std::string indexName;       // declared with USING INDEX; empty: the engine's
    bool descending = false;
};

struct FirebirdCheck {
    std::string constraintName;  // empty: the engine names it
    std::string source;          // "CHECK (B > 0)"
};

// An index of its own, not the one behind a key.
struct FirebirdIndex {
    std::string name;
    bool unique = false;
    bool descending = false;
    bool inactive = false;
    std::vector<std::string> columns;
    std::string expressionSource;  // "(A * 2)" for an expression index
};

struct FirebirdGrant {
    std::string grantee;
    int granteeType = 8;  // RDB$USER_TYPE: 8 user, 13 role, 5 procedure, ...
    char privilege = 'S'; // S, I, U, D, R
    std::string column;   // a column-level UPDATE or REFERENCES
    bool withGrantOption = false;
};

enum class FirebirdTableKind { Persistent, TemporaryDeleteRows, TemporaryPreserveRows, View, External, System };

struct FirebirdTableStructure {
    std::string name;
    FirebirdTableKind kind = FirebirdTableKind::Persistent;
    std::optional<std::string> description;
    std::vector<FirebirdDeclaredColumn> columns;
    std::vector<FirebirdKey> keys;  // the primary key first
    std::vector<FirebirdCheck> checks;
    std::vector<FirebirdIndex> indexes;
    // Privileges of others than the user who recreates the table, who owns the new one.
    std::vector<FirebirdGrant> grants;
};

// Reads the layout of `table` (its exact stored name). Throws DataAccessError when
// there is no such table or view.
FirebirdTableStructure ReadFirebirdTableStructure(Connection& connection, const std::string& table);

// The objects that would be lost or broken if `table` were dropped and made anew:
// views, triggers, procedures, functions, packages, other tables' computed columns,
// checks and indexes that use it, and foreign keys in either direction. Each entry
// reads like "view ORDER_TOTALS".
std::vector<std::string> FirebirdTableDependents(Connection& connection, const std::string& table);

// Why the table cannot be made anew under another name, in a sentence for the user;
// empty when it can.
std::string RenameRefusal(const FirebirdTableStructure& layout, const std::vector<std::string>& dependents);

// The declaration of one column inside CREATE TABLE. Throws DataAccessError for a
// type it cannot write (RenameRefusal names such columns first).
std::string FirebirdColumnDefinition(const FirebirdDeclaredColumn& column);
// CREATE TABLE for the layout's columns under `tableName`, without its keys.
std::string CreateTableStatement(const FirebirdTableStructure& layout, const std::string& tableName);
// INSERT ... SELECT of every stored column from one table into the other; empty
// when the table has no stored column.
std::string CopyRowsStatement(const FirebirdTableStructure& layout, const std::string& from, const std::string& to);
// Keys, checks, indexes, comments and privileges for the table `tableName` made
// from the layout. Constraint and index names are the old ones: these statements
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
// goes only when its rows are in the new one.
FirebirdRenameResult RenameFirebirdTable(Connection& connection, const std::string& oldName,
                                         const std::string& newName);

}  // namespace bramblecast
