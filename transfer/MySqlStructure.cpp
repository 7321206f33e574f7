/*
 * Reads one table's structure from information_schema and turns the raw rows into a
 * MySqlTableStructure. ReadMySqlTableStructure runs its TABLES, COLUMNS and STATISTICS queries
 * with one shared schema and table filter, then adds foreign keys and CHECK rules. Column defaults
 * go through ParseMySqlDefault, whose reading depends on whether the server writes COLUMN_DEFAULT
 * as SQL; DefaultsWrittenAsSql finds this out once for each table read. Index rows arrive one per
 * index column and are grouped into indexes while they are read, so the query's ordering matters.
 */
#include "transfer/MySqlStructure.h"

#include <stdexcept>

#include "connections/access/CaseInsensitive.h"
#include "connections/access/DataAccess.h"
#include "connections/access/SqlText.h"

#include <algorithm>
#include <regex>

namespace bramblecast {

namespace {

// A NULL reads as an empty string, so callers cannot tell NULL from empty text.
std::string Text(const Variant& value) { return value.IsNull() ? std::string() : value.ToText(); }

std::string Lower(std::string text)
{
    MakeLowerAscii(text);
    return text;
}

// The value of a quoted MariaDB literal.
std::string Unquoted(std::string_view literal)
{
    // Reading starts on the opening quote; when the literal cannot be read, the text after its
    // first character is returned as it stands.
    std::size_t at = 0;
    try {
        return ReadMySqlQuoted(literal, at);
    } catch (const std::invalid_argument&) {
        return std::string(literal.substr(1));
    }
}

// Whether the server writes defaults as SQL: MariaDB from 10.2.7 on.
bool DefaultsWrittenAsSql(Connection& connection)
{
    // Only a version text containing "MariaDB" qualifies; its leading numbers decide, e.g.
    // "10.2.7-MariaDB-log" gives 10, 2, 7 and true, while "10.2.6-MariaDB" gives false.
    const auto version = QueryRows(connection, "SELECT VERSION()");
    if (version.empty())
        return false;
    const std::string text = Text(version[0][0]);
    if (text.find("MariaDB") == std::string::npos)
        return false;
    int major = 0, minor = 0, patch = 0;
    // Numbers that sscanf cannot read stay 0, so an unreadable version counts as not written as
    // SQL.
    std::sscanf(text.c_str(), "%d.%d.%d", &major, &minor, &patch);
    return major > 10 || (major == 10 && (minor > 2 || (minor == 2 && patch >= 7)));
}

// MariaDB keeps each rule's table beside it; MySQL only in TABLE_CONSTRAINTS. A server
// older than either has no such rules.
std::vector<MySqlCheck> ReadChecks(Connection& connection, const std::string& table)
{
    std::vector<std::vector<Variant>> rows;
    // The first query needs TABLE_NAME in CHECK_CONSTRAINTS; when the server refuses it, the join
    // through TABLE_CONSTRAINTS is tried, and when that fails too, rows stays empty and the table
    // gets no checks. BINARY makes the table name match byte for byte.
    try {
        rows = QueryRows(connection, "SELECT CONSTRAINT_NAME, CHECK_CLAUSE FROM information_schema.CHECK_CONSTRAINTS"
                                     " WHERE CONSTRAINT_SCHEMA = DATABASE() AND BINARY TABLE_NAME = BINARY " +
                                         MySqlStringLiteral(table) + " ORDER BY CONSTRAINT_NAME");
    } catch (const DataAccessError&) {
        try {
            rows = QueryRows(connection,
                             "SELECT cc.CONSTRAINT_NAME, cc.CHECK_CLAUSE FROM information_schema.CHECK_CONSTRAINTS cc"
                             " JOIN information_schema.TABLE_CONSTRAINTS tc ON tc.CONSTRAINT_SCHEMA = cc.CONSTRAINT_SCHEMA"
                             " AND tc.CONSTRAINT_NAME = cc.CONSTRAINT_NAME AND tc.CONSTRAINT_TYPE = 'CHECK'"
                             " WHERE cc.CONSTRAINT_SCHEMA = DATABASE() AND BINARY tc.TABLE_NAME = BINARY " +
                                 MySqlStringLiteral(table) + " ORDER BY cc.CONSTRAINT_NAME");
        } catch (const DataAccessError&) {
        }
    }
    std::vector<MySqlCheck> checks;
    for (const auto& row : rows)
        checks.push_back({Text(row[0]), Text(row[1])});
    return checks;
}

}  // namespace

// Tests run in order and the first match wins. Without SQL-written defaults and without
// DEFAULT_GENERATED, the text is the literal itself. Otherwise "NULL" means none, 'it''s' becomes
// it's, b'101' becomes "5", and a plain number stays as written.
std::optional<MySqlDefault> ParseMySqlDefault(const std::optional<std::string>& columnDefault, bool writtenAsSql,
                                              bool generated)
{
    if (!columnDefault)
        return std::nullopt;
    const std::string& text = *columnDefault;
    if (!writtenAsSql && !generated)
        return MySqlDefault{MySqlDefault::Kind::Literal, text};
    if (writtenAsSql && text == "NULL")
        return std::nullopt;
    if (writtenAsSql && text.size() >= 2 && text.front() == '\'' && text.back() == '\'')
        return MySqlDefault{MySqlDefault::Kind::Literal, Unquoted(text)};
    static const std::regex bits(R"([bB]'([01]+)')");
    std::smatch digits;
    if (writtenAsSql && std::regex_match(text, digits, bits))
        return MySqlDefault{MySqlDefault::Kind::Literal, std::to_string(std::stoull(digits[1].str(), nullptr, 2))};
    static const std::regex number(R"([-+]?[0-9]+(\.[0-9]*)?([eE][-+]?[0-9]+)?)");
    if (std::regex_match(text, number))
        return MySqlDefault{MySqlDefault::Kind::Literal, text};
    // Case-insensitive names with optional parentheses: "current_timestamp()" and "NOW(3)" are
    // both CurrentTimestamp; the text is kept as declared.
    static const std::regex timestamp(R"((current_timestamp|now|localtime|localtimestamp)(\(\d*\))?)",
                                      std::regex::icase);
    static const std::regex date(R"((current_date|curdate)(\(\))?)", std::regex::icase);
    static const std::regex time(R"((current_time|curtime)(\(\d*\))?)", std::regex::icase);
    if (std::regex_match(text, timestamp))
        return MySqlDefault{MySqlDefault::Kind::CurrentTimestamp, text};
    if (std::regex_match(text, date))
        return MySqlDefault{MySqlDefault::Kind::CurrentDate, text};
    if (std::regex_match(text, time))
        return MySqlDefault{MySqlDefault::Kind::CurrentTime, text};
    // Anything no pattern matched is kept whole as an expression.
    return MySqlDefault{MySqlDefault::Kind::Expression, text};
}

// For "enum('a','it''s')", the loop steps past '(' and then past each ',' and reads a quoted
// literal each time, giving "a" and "it's". It stops at the first position that holds no quote,
// such as ')'. A type with no '(' gives no values, and an unreadable literal ends the list with
// the values read so far.
std::vector<std::string> ListedValues(const std::string& columnType)
{
    std::vector<std::string> values;
    std::size_t at = columnType.find('(');
    try {
        // The values stand as quoted literals, separated by commas.
        while (at != std::string::npos && ++at < columnType.size() && columnType[at] == '\'')
            values.push_back(ReadMySqlQuoted(columnType, at));
    } catch (const std::invalid_argument&) {
    }
    return values;
}

MySqlTableStructure ReadMySqlTableStructure(Connection& connection, const std::string& table)
{
    const std::string where =
        " WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = " + MySqlStringLiteral(table);
    // No TABLES row means no such table, which throws before any other query runs.
    const auto tables = QueryRows(connection, "SELECT TABLE_COMMENT, AUTO_INCREMENT, TABLE_TYPE FROM information_schema.TABLES" + where);
    if (tables.empty())
        throw DataAccessError("Table " + table + " does not exist");
    MySqlTableStructure layout;
    layout.name = table;
    // A view's comment is the word VIEW, which nobody wrote.
    if (Text(tables[0][2]) != "VIEW")
        layout.comment = Text(tables[0][0]);

    // This runs its own VERSION() query on each call.
    const bool writtenAsSql = DefaultsWrittenAsSql(connection);
    const auto columns = QueryRows(connection,
        "SELECT COLUMN_NAME, DATA_TYPE, CHARACTER_MAXIMUM_LENGTH, IS_NULLABLE, COLUMN_DEFAULT, EXTRA, COLUMN_COMMENT,"
        " COLUMN_TYPE"
        " FROM information_schema.COLUMNS" + where + " ORDER BY ORDINAL_POSITION");
    for (const auto& row : columns) {
        MySqlDeclaredColumn& column = layout.columns.emplace_back();
        column.name = Text(row[0]);
        column.dataType = Lower(Text(row[1]));
        column.characterLength = OptionalInteger(row[2]);
        column.notNull = Text(row[3]) == "NO";
        // Lowercased so that the substring tests below match whatever case the server reports.
        const std::string extra = Lower(Text(row[5]));
        column.autoIncrement = extra.find("auto_increment") != std::string::npos;
        column.onUpdateCurrentTimestamp = extra.find("on update current_timestamp") != std::string::npos;
        // A generated column has no default: its value is computed, and is not carried.
        if (!column.autoIncrement)
            column.defaultValue = ParseMySqlDefault(OptionalText(row[4]), writtenAsSql,
                                                    extra.find("default_generated") != std::string::npos);
        column.comment = Text(row[6]);
        if (column.dataType == "enum" || column.dataType == "set")
            column.listedValues = ListedValues(Text(row[7]));
    }
    // The next AUTO_INCREMENT value is kept only when some column counts. A NULL from the server
    // becomes 1.
    const bool counted = std::any_of(layout.columns.begin(), layout.columns.end(),
                                     [](const MySqlDeclaredColumn& column) { return column.autoIncrement; });
    if (counted)
        layout.autoIncrementNext = OptionalInteger(tables[0][1]).value_or(1);

    // "INDEX_NAME <> 'PRIMARY'" is false for the primary key, and false sorts first, so PRIMARY
    // comes first. Sorting by name, then SEQ_IN_INDEX, keeps each index's parts adjacent and in
    // column order, which the grouping below relies on.
    const auto parts = QueryRows(connection,
        "SELECT INDEX_NAME, NON_UNIQUE, COLUMN_NAME, COLLATION, SUB_PART, INDEX_TYPE"
        " FROM information_schema.STATISTICS" + where +
        " ORDER BY INDEX_NAME <> 'PRIMARY', INDEX_NAME, SEQ_IN_INDEX");
    for (const auto& row : parts) {
        const std::string name = Text(row[0]);
        // A new index starts whenever the name changes from the previous row's; its name,
        // uniqueness and type come from its first row.
        if (layout.indexes.empty() || layout.indexes.back().name != name) {
            MySqlIndex& index = layout.indexes.emplace_back();
            index.name = name;
            index.primary = name == "PRIMARY";
            // NON_UNIQUE "0" means unique.
            index.unique = Text(row[1]) == "0";
            index.indexType = Text(row[5]);
        }
        MySqlIndexPart& part = layout.indexes.back().parts.emplace_back();
        part.column = Text(row[2]);
        // COLLATION "D" marks a descending part; any other value counts as ascending.
        part.descending = Text(row[3]) == "D";
        part.prefixLength = OptionalInteger(row[4]);
    }
    layout.foreignKeys = ReadForeignKeys(connection, table);
    layout.checks = ReadChecks(connection, table);
    return layout;
}

}  // namespace bramblecast
