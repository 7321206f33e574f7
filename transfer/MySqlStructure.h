#pragma once

// A MySQL table's structure as information_schema describes it: NOT NULL, defaults,
// the AUTO_INCREMENT column and its next value, keys and indexes with their column
// order and direction, and comments. Read here once for every command that needs it.

#include "transfer/ForeignKeys.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace bramblecast {

class Connection;

// A default as the table declares it.
struct MySqlDefault {
    enum class Kind {
        Literal,           // `text` is the value itself, unquoted: it's, 5, 1.50, 2000-01-01
        CurrentTimestamp,  // CURRENT_TIMESTAMP, NOW() and their synonyms
        CurrentDate,
        CurrentTime,
        Expression,        // anything else; `text` is the expression as declared
    };
    Kind kind = Kind::Literal;
    std::string text;
    bool operator==(const MySqlDefault&) const = default;
};

struct MySqlDeclaredColumn {
    std::string name;
    std::string dataType;  // information_schema's DATA_TYPE: int, varchar, text, ...
    // The values an enum or set column may hold, in their order.
    std::vector<std::string> listedValues;
    std::optional<std::int64_t> characterLength;  // CHARACTER_MAXIMUM_LENGTH
    bool notNull = false;
    std::optional<MySqlDefault> defaultValue;  // none when there is none or it is NULL
    bool autoIncrement = false;
    // ON UPDATE CURRENT_TIMESTAMP: the column takes the time of each change of its row.
    bool onUpdateCurrentTimestamp = false;
    std::string comment;  // empty: none
};

struct MySqlIndexPart {
    std::string column;
    bool descending = false;
    std::optional<std::int64_t> prefixLength;  // SUB_PART: only the first n characters
};

// A key or index. The primary key is the index named PRIMARY.
struct MySqlIndex {
    std::string name;
    bool primary = false;
    bool unique = false;
    std::string indexType;  // BTREE, HASH, FULLTEXT, SPATIAL
    std::vector<MySqlIndexPart> parts;
};

// A CHECK rule, as information_schema writes its clause: "`qty` >= 1". MariaDB names a
// rule declared on a column after the column.
struct MySqlCheck {
    std::string name;
    std::string clause;
    bool operator==(const MySqlCheck&) const = default;
};

struct MySqlTableStructure {
    std::string name;
    std::string comment;  // empty: none
    std::vector<MySqlDeclaredColumn> columns;
    std::vector<MySqlIndex> indexes;  // the primary key first
    // The keys the table holds on others or on itself.
    std::vector<ForeignKey> foreignKeys;
    std::vector<MySqlCheck> checks;
    // The value AUTO_INCREMENT gives the next row, when the table has such a column.
    std::optional<std::int64_t> autoIncrementNext;
};

// Reads the structure of `table` in the connection's database. Throws DataAccessError
// when there is no such table.
MySqlTableStructure ReadMySqlTableStructure(Connection& connection, const std::string& table);

// The values of "enum('a','it''s')" or "set(...)" as information_schema's COLUMN_TYPE
// writes them.
std::vector<std::string> ListedValues(const std::string& columnType);

// A default as information_schema's COLUMN_DEFAULT gives it. MariaDB writes it as SQL:
// a quoted literal ('it''s'), a number, NULL, or an expression (current_timestamp());
// MySQL writes a literal as its bare value and marks an expression DEFAULT_GENERATED in
// EXTRA. None for no default and for NULL.
std::optional<MySqlDefault> ParseMySqlDefault(const std::optional<std::string>& columnDefault, bool writtenAsSql,
                                              bool generated);

}  // namespace bramblecast
