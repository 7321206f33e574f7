/*
 * Finds the tables a copy has not finished, by either of two signs, and writes the statements that
 * set and clear the sign kept in a table comment. ListTables reads the base tables together with a
 * flag for the mark, in one query shaped for each engine. IsMarkedUnfinished narrows that query to
 * one name. FindUnfinishedTables adds the tables whose name carries the suffix, counts their rows,
 * and sorts them for UnfinishedTablesMessage.
 */
#include "transfer/UnfinishedCopy.h"

#include "connections/access/SqlText.h"
#include "transfer/CountedText.h"

#include <algorithm>
#include <cctype>

namespace bramblecast {

namespace {

std::string Quoted(Engine engine, const std::string& table)
{
    // Any engine other than Firebird is written for MySQL.
    return engine == Engine::Firebird ? QuoteFirebirdName(table) : QuoteMySqlName(table);
}

std::string Literal(Engine engine, std::string_view text)
{
    return engine == Engine::Firebird ? FirebirdStringLiteral(text) : MySqlStringLiteral(text);
}

std::string Trimmed(std::string text)
{
    // Firebird's RDB$RELATION_NAME is a fixed-length CHAR, so names come back padded with blanks.
    // Untrimmed, they would not compare or show as stored.
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

// A table of the database and whether its comment begins with the mark.
struct ListedTable {
    std::string name;
    bool marked = false;
};

// The tables of the database, views and system tables left out, with a second column
// that is 1 where the comment begins with the mark; Firebird keeps the comment as a
// text blob, which STARTING WITH reads without fetching it. `named` narrows it to one
// table.
std::vector<ListedTable> ListTables(Connection& connection, const std::string* named = nullptr)
{
    const Engine engine = connection.EngineKind();
    const std::string mark = Literal(engine, kUnfinishedMark);
    std::string query;
    if (engine == Engine::Firebird) {
        // A NULL description makes STARTING WITH unknown, which falls to ELSE 0, so a table
        // without a comment counts as unmarked.
        query = "SELECT RDB$RELATION_NAME, CASE WHEN RDB$DESCRIPTION STARTING WITH " + mark +
                " THEN 1 ELSE 0 END FROM RDB$RELATIONS WHERE RDB$VIEW_BLR IS NULL AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0";
        if (named)
            query += " AND RDB$RELATION_NAME = " + Literal(engine, *named);
    } else {
        query = "SELECT TABLE_NAME, LEFT(TABLE_COMMENT, " + std::to_string(kUnfinishedMark.size()) + ") = " + mark +
                " FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() AND TABLE_TYPE = 'BASE TABLE'";
        // The plain equality lets the server look at the one table only.
        if (named)
            query += " AND TABLE_NAME = " + Literal(engine, *named) + " AND BINARY TABLE_NAME = BINARY " +
                     Literal(engine, *named);
    }
    std::vector<ListedTable> tables;
    for (const std::vector<Variant>& row : QueryRows(connection, query))
        tables.push_back({Trimmed(row.at(0).ToText()), row.at(1).ToText() == "1"});
    return tables;
}

void ListSide(std::string& text, const char* side, std::span<const UnfinishedTable> tables)
{
    // A side with no tables gets no heading. Otherwise it gets a blank line, the heading, and one
    // indented line per table with its rows counted in words.
    if (tables.empty())
        return;
    text += std::string("\n\n") + side + ":";
    for (const UnfinishedTable& table : tables)
        text += "\n    " + table.name + " (" + Counted(table.rows, "row", "rows") + ")";
}

}  // namespace

std::string MarkUnfinishedStatement(Engine engine, const std::string& table)
{
    if (engine == Engine::Firebird)
        return "COMMENT ON TABLE " + Quoted(engine, table) + " IS " + Literal(engine, kUnfinishedMark);
    return "ALTER TABLE " + Quoted(engine, table) + " COMMENT = " + Literal(engine, kUnfinishedMark);
}

std::string ClearUnfinishedMarkStatement(Engine engine, const std::string& table)
{
    if (engine == Engine::Firebird)
        return "COMMENT ON TABLE " + Quoted(engine, table) + " IS NULL";
    return "ALTER TABLE " + Quoted(engine, table) + " COMMENT = ''";
}

bool IsMarkedUnfinished(Connection& connection, const std::string& table)
{
    const std::vector<ListedTable> listed = ListTables(connection, &table);
    // A table that does not exist lists nothing, so it counts as unmarked.
    return std::any_of(listed.begin(), listed.end(), [](const ListedTable& one) { return one.marked; });
}

void ClearUnfinishedMark(Connection& connection, const std::string& table)
{
    if (IsMarkedUnfinished(connection, table))
        connection.Execute(ClearUnfinishedMarkStatement(connection.EngineKind(), table));
}

bool HasUnfinishedName(std::string_view name)
{
    // rfind takes the last occurrence of the suffix. "orders (incomplete)" leaves nothing after it
    // and is true, and "orders (incomplete) 12" leaves " 12" and is true. "orders (incomplete) "
    // leaves a single blank, and "orders (incomplete)x" leaves no blank, so both are false.
    const std::size_t at = name.rfind(kUnfinishedSuffix);
    if (at == std::string_view::npos)
        return false;
    std::string_view rest = name.substr(at + kUnfinishedSuffix.size());
    if (rest.empty())
        return true;
    // "NAME (incomplete) 2" when the first name was taken.
    if (rest.size() < 2 || rest.front() != ' ')
        return false;
    rest.remove_prefix(1);
    return std::all_of(rest.begin(), rest.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

std::vector<UnfinishedTable> FindUnfinishedTables(Connection& connection)
{
    const Engine engine = connection.EngineKind();
    std::vector<std::string> names;
    for (ListedTable& table : ListTables(connection))
        if (table.marked || HasUnfinishedName(table.name))
            names.push_back(std::move(table.name));
    // std::sort orders the names by byte value, so upper-case names come before lower-case ones.
    std::sort(names.begin(), names.end());

    std::vector<UnfinishedTable> tables;
    for (const std::string& name : names) {
        // One COUNT(*) query runs per table found. An empty result counts as 0 rows, and the count
        // is parsed from its text with std::stoll.
        const std::vector<std::vector<Variant>> count = QueryRows(connection, "SELECT COUNT(*) FROM " + Quoted(engine, name));
        tables.push_back({name, count.empty() ? 0 : std::stoll(count.front().at(0).ToText())});
    }
    return tables;
}

std::string UnfinishedTablesMessage(std::span<const UnfinishedTable> mysql, std::span<const UnfinishedTable> firebird)
{
    if (mysql.empty() && firebird.empty())
        return {};
    // Exactly one table across both sides takes the singular wording in both sentences; any other
    // total takes the plural.
    const bool one = mysql.size() + firebird.size() == 1;
    std::string text = one ? "This table holds a copy that did not complete: it is not whole."
                           : "These tables hold copies that did not complete: they are not whole.";
    ListSide(text, "MySQL", mysql);
    ListSide(text, "Firebird", firebird);
    text += one ? "\n\nDelete it, or send its table again." : "\n\nDelete them, or send their tables again.";
    return text;
}

}  // namespace bramblecast
