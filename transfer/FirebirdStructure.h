#pragma once

// A Firebird table's structure as the system tables describe it: columns with their
// types, NOT NULL, defaults, identity and comments; keys, checks, indexes and
// privileges. Read here once for every command that needs it (the rename makes the
// table anew from it, the send to MySQL carries its keys and counter), with the
// statement texts that declare those parts again.

#include "transfer/ForeignKeys.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace bramblecast {

class Connection;
class Variant;

// A name from the system tables: they keep names as CHAR(31), padded with blanks, and
// Firebird ignores trailing blanks of a name, so they are never part of it.
std::string FirebirdName(const Variant& value);
int FirebirdNumberOr(const Variant& value, int fallback);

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
    // What the column's user domain declares, which the column has unless it says otherwise.
    bool domainNotNull = false;
    std::string domainDefaultSource;
    // "CHECK (VALUE > 0)": the user domain's rule, VALUE standing for the column.
    std::string domainCheck;
    bool computed = false;
    std::string computedSource; // "(A + B)"
    bool identity = false;
    std::string identityGenerator;
    // The value an identity column gives the next row that brings none.
    std::optional<std::int64_t> identityNextValue;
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

// A trigger of the user's on the table.
struct FirebirdTrigger {
    std::string name;
    int type = 0;  // RDB$TRIGGER_TYPE: 1 before insert, 3 before update, ...
    bool inactive = false;
    std::string source;  // from AS on
    // When the trigger keeps a counter (GeneratorCounterOf): the value its generator
    // gives next.
    std::optional<std::int64_t> generatorNext;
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
    // The keys the table holds on others or on itself.
    std::vector<ForeignKey> foreignKeys;
    std::vector<FirebirdTrigger> triggers;
    // Privileges of others than the user who recreates the table, who owns the new one.
    std::vector<FirebirdGrant> grants;
};

// Reads the layout of `table` (its exact stored name). Throws DataAccessError when
// there is no such table or view.
FirebirdTableStructure ReadFirebirdTableStructure(Connection& connection, const std::string& table);

// Every index and constraint name of the database: Firebird wants each unique in it.
std::set<std::string> FirebirdNamesInUse(Connection& connection);

// The declaration of one column inside CREATE TABLE. Throws DataAccessError for a
// type it cannot write (RenameRefusal names such columns first).
std::string FirebirdColumnDefinition(const FirebirdDeclaredColumn& column);
// CREATE TABLE for the layout's columns under `tableName`, without its keys.
std::string CreateTableStatement(const FirebirdTableStructure& layout, const std::string& tableName);
// "A", "B": names quoted for Firebird, in order.
std::string FirebirdNameList(const std::vector<std::string>& names);
// ALTER TABLE ... ADD [CONSTRAINT ...] PRIMARY KEY | UNIQUE (...) [USING [DESC] INDEX ...]
std::string FirebirdKeyStatement(const FirebirdKey& key, const std::string& tableName);
// CREATE [UNIQUE] [DESCENDING] INDEX ... ON ... (...) | COMPUTED BY (...)
std::string FirebirdIndexStatement(const FirebirdIndex& index, const std::string& tableName);
// COMMENT ON TABLE and COMMENT ON COLUMN for every comment the layout holds.
std::vector<std::string> FirebirdCommentStatements(const FirebirdTableStructure& layout, const std::string& tableName);

}  // namespace bramblecast
