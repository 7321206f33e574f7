/*
 * Reads foreign keys from either engine's catalogue into ForeignKey records and writes the
 * statements that add and drop them. ReadForeignKeys and ReadForeignKeysReferencing differ only in
 * the WHERE text they hand to ReadKeys. ReadKeys runs one of two catalogue queries whose rows
 * share one seven-column layout, so KeysFromRows groups both alike. Before AddForeignKeyStatement
 * writes a key, DropRulesTheTargetLacks and ForeignKeyNameOn adjust the key and choose its name.
 * ColumnsAreAKeyOf tests what a key may refer to. DropOrder sorts tables so that a referenced
 * table is dropped after the tables that refer to it.
 */
#include "transfer/ForeignKeys.h"

#include "connections/access/Blanks.h"
#include "connections/access/CaseInsensitive.h"
#include "connections/access/SqlText.h"
#include "transfer/CarriedStructure.h"
#include "transfer/FirebirdStructure.h"

#include <algorithm>

namespace bramblecast {

namespace {

// A NULL catalogue value becomes an empty string, so it compares as empty and ParseForeignKeyRule
// turns it into NoAction.
std::string Text(const Variant& value) { return value.IsNull() ? std::string() : value.ToText(); }

// Rows of one key each: name, table, column, referenced table, referenced column,
// update rule, delete rule; a key's rows together, its columns in order.
std::vector<ForeignKey> KeysFromRows(const std::vector<std::vector<Variant>>& rows, bool firebird)
{
    // Firebird catalogue values pass through FirebirdName; MySQL values are taken as their text.
    const auto name = [firebird](const Variant& value) { return firebird ? FirebirdName(value) : Text(value); };
    std::vector<ForeignKey> keys;
    std::string current;
    for (const auto& row : rows) {
        const std::string constraint = name(row[0]);
        const std::string table = name(row[1]);
        // A new key starts when the constraint name changes, or when the name stays the same and
        // the table changes, since two MySQL tables may each hold a key of the same name. For
        // example, rows (fk_a, orders), (fk_a, orders), (fk_a, lines) give two keys: one of two
        // columns and one of one column.
        if (keys.empty() || constraint != current || table != keys.back().table) {
            current = constraint;
            ForeignKey& key = keys.emplace_back();
            key.name = constraint;
            // The engine names a key declared without a name INTEG_n.
            key.engineNamed = firebird && constraint.starts_with("INTEG_");
            key.table = table;
            key.referencedTable = name(row[3]);
            // The rule columns go through the same name conversion; ParseForeignKeyRule then trims
            // the words and uppercases them.
            key.onUpdate = ParseForeignKeyRule(name(row[5]));
            key.onDelete = ParseForeignKeyRule(name(row[6]));
        }
        // Each row adds one column pair, so columns and referencedColumns keep the same length and
        // stay in position order.
        keys.back().columns.push_back(name(row[2]));
        keys.back().referencedColumns.push_back(name(row[4]));
    }
    return keys;
}

// `where` chooses the keys by their table (FK/rc) or the table they refer to (UQ/k).
std::vector<ForeignKey> ReadKeys(Connection& connection, const std::string& firebirdWhere,
                                 const std::string& mysqlWhere)
{
    // Firebird's query joins each foreign-key index segment to the referenced unique key's segment
    // at the same position, so the referenced columns line up with the key's columns. Both queries
    // sort by table, constraint and position, which keeps each key's rows together for
    // KeysFromRows.
    if (connection.EngineKind() == Engine::Firebird)
        return KeysFromRows(
            QueryRows(connection,
                      "SELECT FK.RDB$CONSTRAINT_NAME, FK.RDB$RELATION_NAME, FS.RDB$FIELD_NAME, UQ.RDB$RELATION_NAME,"
                      " US.RDB$FIELD_NAME, R.RDB$UPDATE_RULE, R.RDB$DELETE_RULE"
                      " FROM RDB$RELATION_CONSTRAINTS FK"
                      " JOIN RDB$REF_CONSTRAINTS R ON R.RDB$CONSTRAINT_NAME = FK.RDB$CONSTRAINT_NAME"
                      " JOIN RDB$RELATION_CONSTRAINTS UQ ON UQ.RDB$CONSTRAINT_NAME = R.RDB$CONST_NAME_UQ"
                      " JOIN RDB$INDEX_SEGMENTS FS ON FS.RDB$INDEX_NAME = FK.RDB$INDEX_NAME"
                      " JOIN RDB$INDEX_SEGMENTS US ON US.RDB$INDEX_NAME = UQ.RDB$INDEX_NAME"
                      " AND US.RDB$FIELD_POSITION = FS.RDB$FIELD_POSITION"
                      " WHERE FK.RDB$CONSTRAINT_TYPE = 'FOREIGN KEY' AND " +
                          firebirdWhere + " ORDER BY FK.RDB$RELATION_NAME, FK.RDB$CONSTRAINT_NAME, FS.RDB$FIELD_POSITION"),
            true);
    // A key to a table of another database names that database too: no table of the
    // target has such a name.
    return KeysFromRows(
        QueryRows(connection,
                  "SELECT rc.CONSTRAINT_NAME, rc.TABLE_NAME, k.COLUMN_NAME,"
                  " IF(k.REFERENCED_TABLE_SCHEMA = DATABASE(), k.REFERENCED_TABLE_NAME,"
                  " CONCAT(k.REFERENCED_TABLE_SCHEMA, '.', k.REFERENCED_TABLE_NAME)),"
                  " k.REFERENCED_COLUMN_NAME, rc.UPDATE_RULE, rc.DELETE_RULE"
                  " FROM information_schema.REFERENTIAL_CONSTRAINTS rc"
                  " JOIN information_schema.KEY_COLUMN_USAGE k ON k.CONSTRAINT_SCHEMA = rc.CONSTRAINT_SCHEMA"
                  " AND k.CONSTRAINT_NAME = rc.CONSTRAINT_NAME AND k.TABLE_NAME = rc.TABLE_NAME"
                  " WHERE rc.CONSTRAINT_SCHEMA = DATABASE() AND " +
                      mysqlWhere + " ORDER BY rc.TABLE_NAME, rc.CONSTRAINT_NAME, k.ORDINAL_POSITION"),
        false);
}

// NoAction falls out of the switch to the shared return, as would any other value, so the result
// is never null.
const char* RuleText(ForeignKeyRule rule)
{
    switch (rule) {
    case ForeignKeyRule::Cascade:
        return "CASCADE";
    case ForeignKeyRule::SetNull:
        return "SET NULL";
    case ForeignKeyRule::SetDefault:
        return "SET DEFAULT";
    case ForeignKeyRule::NoAction:
        break;
    }
    return "NO ACTION";
}

}  // namespace

ForeignKeyRule ParseForeignKeyRule(const std::string& word)
{
    // Trimming spaces and uppercasing make " set null" parse like "SET NULL"; RESTRICT and any
    // unknown word end as NoAction.
    std::string upper(TrimBlanks(word, " "));
    MakeUpperAscii(upper);
    if (upper == "CASCADE")
        return ForeignKeyRule::Cascade;
    if (upper == "SET NULL")
        return ForeignKeyRule::SetNull;
    if (upper == "SET DEFAULT")
        return ForeignKeyRule::SetDefault;
    return ForeignKeyRule::NoAction;
}

std::vector<ForeignKey> ReadForeignKeys(Connection& connection, const std::string& table)
{
    // On MySQL, BINARY makes the table name match byte for byte, whatever the collation. On
    // Firebird, the stored relation name is compared with the literal as given.
    return ReadKeys(connection, "FK.RDB$RELATION_NAME = " + FirebirdStringLiteral(table),
                    "BINARY rc.TABLE_NAME = BINARY " + MySqlStringLiteral(table));
}

std::vector<ForeignKey> ReadForeignKeysReferencing(Connection& connection, const std::string& table)
{
    // Keys of the table on itself are excluded. On MySQL, the schema test keeps out keys that
    // refer to a table of the same name in another database.
    return ReadKeys(connection,
                    "UQ.RDB$RELATION_NAME = " + FirebirdStringLiteral(table) + " AND FK.RDB$RELATION_NAME <> " +
                        FirebirdStringLiteral(table),
                    "k.REFERENCED_TABLE_SCHEMA = DATABASE() AND BINARY k.REFERENCED_TABLE_NAME = BINARY " +
                        MySqlStringLiteral(table) + " AND BINARY rc.TABLE_NAME <> BINARY " + MySqlStringLiteral(table));
}

// The rows come ordered by constraint or index name, so each key's columns are consecutive. Each
// key's column list and the wanted list are both sorted before they are compared, so column order
// does not matter: wanted {b, a} matches a PRIMARY key with rows a, b. An empty `columns` never
// matches.
bool ColumnsAreAKeyOf(Connection& connection, const std::string& table, const std::vector<std::string>& columns)
{
    const bool firebird = connection.EngineKind() == Engine::Firebird;
    const auto rows =
        firebird ? QueryRows(connection, "SELECT RC.RDB$CONSTRAINT_NAME, S.RDB$FIELD_NAME FROM RDB$RELATION_CONSTRAINTS RC"
                                         " JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = RC.RDB$INDEX_NAME"
                                         " WHERE RC.RDB$RELATION_NAME = " +
                                             FirebirdStringLiteral(table) +
                                             " AND RC.RDB$CONSTRAINT_TYPE IN ('PRIMARY KEY', 'UNIQUE') ORDER BY 1")
                 : QueryRows(connection, "SELECT INDEX_NAME, COLUMN_NAME FROM information_schema.STATISTICS"
                                         " WHERE TABLE_SCHEMA = DATABASE() AND BINARY TABLE_NAME = BINARY " +
                                             MySqlStringLiteral(table) + " AND NON_UNIQUE = 0 ORDER BY 1");
    std::vector<std::string> wanted = columns;
    std::sort(wanted.begin(), wanted.end());
    std::vector<std::string> key;
    std::string current;
    // key is sorted in place. An empty key, as happens before the first row, never counts as a
    // match.
    const auto matches = [&] {
        std::sort(key.begin(), key.end());
        return !key.empty() && key == wanted;
    };
    for (const auto& row : rows) {
        const std::string name = firebird ? FirebirdName(row[0]) : Text(row[0]);
        // The key just finished is tested before it is cleared, and the last key is tested after
        // the loop.
        if (name != current) {
            if (matches())
                return true;
            key.clear();
            current = name;
        }
        key.push_back(firebird ? FirebirdName(row[1]) : Text(row[1]));
    }
    return matches();
}

std::string AddForeignKeyStatement(Engine engine, const ForeignKey& key, const std::string& name)
{
    const bool firebird = engine == Engine::Firebird;
    const auto quote = [firebird](const std::string& text) {
        return firebird ? QuoteFirebirdName(text) : QuoteMySqlName(text);
    };
    const auto list = [&](const std::vector<std::string>& names) {
        std::string text;
        for (const std::string& column : names)
            text += (text.empty() ? "" : ", ") + quote(column);
        return text;
    };
    // An empty name leaves out the CONSTRAINT clause so the engine names the key. Example: ALTER
    // TABLE "orders" ADD CONSTRAINT "fk_c" FOREIGN KEY ("cust") REFERENCES "customers" ("id") ON
    // DELETE CASCADE.
    std::string text = "ALTER TABLE " + quote(key.table) + " ADD " + (name.empty() ? "" : "CONSTRAINT " + quote(name) + " ") +
                       "FOREIGN KEY (" + list(key.columns) + ") REFERENCES " + quote(key.referencedTable) + " (" +
                       list(key.referencedColumns) + ")";
    // A NoAction rule is not written at all; only the other three rules appear in the text.
    if (key.onDelete != ForeignKeyRule::NoAction)
        text += std::string(" ON DELETE ") + RuleText(key.onDelete);
    if (key.onUpdate != ForeignKeyRule::NoAction)
        text += std::string(" ON UPDATE ") + RuleText(key.onUpdate);
    return text;
}

std::string DropForeignKeyStatement(Engine engine, const ForeignKey& key)
{
    // Firebird drops any constraint by DROP CONSTRAINT, while MySQL needs DROP FOREIGN KEY. Both
    // use the key's name as it was read.
    if (engine == Engine::Firebird)
        return "ALTER TABLE " + QuoteFirebirdName(key.table) + " DROP CONSTRAINT " + QuoteFirebirdName(key.name);
    return "ALTER TABLE " + QuoteMySqlName(key.table) + " DROP FOREIGN KEY " + QuoteMySqlName(key.name);
}

std::vector<std::string> DropRulesTheTargetLacks(Engine engine, ForeignKey& key)
{
    std::vector<std::string> dropped;
    // Only a MySQL target changes the key. The change is made in place, so a later
    // AddForeignKeyStatement writes NO ACTION, and each message returned goes to the notice.
    if (engine != Engine::MySQL)
        return dropped;
    // Each pair holds a pointer to the key's field, so the loop can change the key through it.
    for (auto [rule, word] : {std::pair{&key.onDelete, "ON DELETE"}, std::pair{&key.onUpdate, "ON UPDATE"}})
        if (*rule == ForeignKeyRule::SetDefault) {
            *rule = ForeignKeyRule::NoAction;
            dropped.push_back(std::string(word) +
                              " SET DEFAULT: MySQL keeps no such rule; the key refuses the change instead");
        }
    return dropped;
}

std::string ForeignKeyNameOn(Engine engine, const ForeignKey& key, std::set<std::string>& firebirdNamesInUse)
{
    // The empty name makes AddForeignKeyStatement leave out CONSTRAINT, so the target engine names
    // this key itself.
    if (key.engineNamed)
        return {};
    if (engine != Engine::Firebird)
        return key.name;
    std::string name = FreeFirebirdName(key.name, firebirdNamesInUse);
    // The chosen name is recorded so that a later key of the same run cannot be given it too.
    firebirdNamesInUse.insert(name);
    return name;
}

// Each pass takes the first remaining table that no remaining table's key refers to. Keys of a
// table on itself are dropped from the ties first, so they never block. For example, with tables
// {customers, orders} and a key from orders to customers, customers is blocked while orders
// remains, so the order is orders, customers.
std::vector<std::string> DropOrder(const std::vector<std::string>& tables, const std::vector<ForeignKey>& keys,
                                   std::vector<ForeignKey>& ring)
{
    std::vector<std::string> left = tables;
    std::vector<ForeignKey> ties;
    for (const ForeignKey& key : keys)
        if (key.table != key.referencedTable)
            ties.push_back(key);
    std::vector<std::string> order;
    while (!left.empty()) {
        // The first table that no table still to be dropped refers to.
        const auto free = std::find_if(left.begin(), left.end(), [&](const std::string& table) {
            return std::none_of(ties.begin(), ties.end(), [&](const ForeignKey& key) {
                return key.referencedTable == table &&
                       std::find(left.begin(), left.end(), key.table) != left.end();
            });
        });
        // No table is free when every remaining table is referred to by another remaining one.
        // Every key whose two tables both remain goes into ring, and then the remaining tables are
        // appended as given.
        if (free == left.end()) {
            // A ring: its keys go first, then the tables in the order given.
            for (const ForeignKey& key : ties)
                if (std::find(left.begin(), left.end(), key.table) != left.end() &&
                    std::find(left.begin(), left.end(), key.referencedTable) != left.end())
                    ring.push_back(key);
            order.insert(order.end(), left.begin(), left.end());
            break;
        }
        order.push_back(*free);
        left.erase(free);
    }
    return order;
}

}  // namespace bramblecast
