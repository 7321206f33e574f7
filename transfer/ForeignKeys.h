#pragma once

// Foreign keys as either engine declares them, read from its catalogue, and the
// statements that add and drop them. A sent table's keys are added once the rows of
// every table of the run are in, so the order in which the tables are copied does not
// matter; the table commands that drop or make a table anew keep the keys that other
// tables hold on it.

#include "connections/access/DataAccess.h"

#include <set>
#include <string>
#include <vector>

namespace bramblecast {

// Both engines have these four; MySQL's RESTRICT is its word for NO ACTION, and
// Firebird's catalogue says RESTRICT for a key declared without a rule.
enum class ForeignKeyRule { NoAction, Cascade, SetNull, SetDefault };

struct ForeignKey {
    std::string name;
    // The engine named the key itself (Firebird's INTEG_n), as it does a key declared
    // without a name: the target names it too.
    bool engineNamed = false;
    std::string table;
    std::vector<std::string> columns;
    std::string referencedTable;
    // In the order of `columns`.
    std::vector<std::string> referencedColumns;
    ForeignKeyRule onDelete = ForeignKeyRule::NoAction;
    ForeignKeyRule onUpdate = ForeignKeyRule::NoAction;
    bool operator==(const ForeignKey&) const = default;
};

// "CASCADE", "SET NULL", "SET DEFAULT"; anything else, RESTRICT and NO ACTION among
// them, is NoAction.
ForeignKeyRule ParseForeignKeyRule(const std::string& word);

// The keys `table` holds, in the connection's database, by name.
std::vector<ForeignKey> ReadForeignKeys(Connection& connection, const std::string& table);
// The keys of other tables that refer to `table`; a key of the table on itself is not
// among them.
std::vector<ForeignKey> ReadForeignKeysReferencing(Connection& connection, const std::string& table);

// Whether `columns` are, in some order, the primary key or a unique key of `table`:
// what a key from another table may refer to.
bool ColumnsAreAKeyOf(Connection& connection, const std::string& table, const std::vector<std::string>& columns);

// ALTER TABLE ... ADD [CONSTRAINT name] FOREIGN KEY (...) REFERENCES ... (...) [ON
// DELETE ...] [ON UPDATE ...] for the connection's engine; `name` empty lets the engine
// name it.
std::string AddForeignKeyStatement(Engine engine, const ForeignKey& key, const std::string& name);
std::string DropForeignKeyStatement(Engine engine, const ForeignKey& key);

// MySQL's InnoDB takes ON DELETE / ON UPDATE SET DEFAULT without a word and keeps no
// rule: on MySQL such a rule becomes NO ACTION, and each one so changed is said, for
// the notice ("ON DELETE SET DEFAULT: ...").
std::vector<std::string> DropRulesTheTargetLacks(Engine engine, ForeignKey& key);

// The name a key gets on the target: none for a key the engine named; on Firebird, where
// a name has at most 31 bytes and is unique in the database among keys and indexes,
// its own or one made from it (FreeFirebirdName); on MySQL its own.
std::string ForeignKeyNameOn(Engine engine, const ForeignKey& key, std::set<std::string>& firebirdNamesInUse);

// The order in which `tables` can be dropped: a table after every other of them that
// refers to it, otherwise in the order given. `keys` are the keys among them; those
// that tie tables in a ring are left in `ring`, to be dropped before the tables.
std::vector<std::string> DropOrder(const std::vector<std::string>& tables, const std::vector<ForeignKey>& keys,
                                   std::vector<ForeignKey>& ring);

}  // namespace bramblecast
