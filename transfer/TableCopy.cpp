#include "TableCopy.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace bramblecast {

namespace {

// A string literal for a statement built here: the quote doubled, and for MySQL the
// backslash escaped too, since the server reads it as an escape character.
std::string StringLiteral(std::string_view text, bool escapeBackslash)
{
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out.push_back('\'');
        else if (c == '\\' && escapeBackslash)
            out.push_back('\\');
        out.push_back(c);
    }
    out.push_back('\'');
    return out;
}

std::int64_t FirstNumber(Connection& connection, const std::string& query)
{
    RecordSet rows = connection.Execute(query);
    if (!rows.IsOpen() || rows.Eof())
        return 0;
    const Variant& value = rows.Fields(0).Value;
    switch (value.kind()) {
    case Variant::Kind::Integer:
        return value.AsInteger();
    case Variant::Kind::Unsigned:
        return static_cast<std::int64_t>(value.AsUnsigned());
    default:
        return std::stoll(value.ToText());
    }
}

// Whether the server can undo a group of rows in this table. MySQL tables of other
// engines keep the rows of a refused multi-row statement that came before the bad one.
bool TableCanRollBack(Connection& mysql, const std::string& table)
{
    try {
        RecordSet rows = mysql.Execute(
            "SELECT ENGINE FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() AND BINARY TABLE_NAME = BINARY "
            + StringLiteral(table, true));
        if (!rows.IsOpen() || rows.Eof())
            return false;
        std::string engine = rows.Fields(0).Value.ToText();
        std::transform(engine.begin(), engine.end(), engine.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return engine == "innodb";
    } catch (const DataAccessError&) {
        return false;
    }
}

std::size_t LongestStatement(Connection& mysql)
{
    try {
        std::int64_t packet = FirstNumber(mysql, "SELECT @@max_allowed_packet");
        if (packet > 4096)
            return std::min<std::size_t>(kBytesPerGroup, static_cast<std::size_t>(packet) - 1024);
    } catch (const DataAccessError&) {
    }
    return kBytesPerGroup;
}

// The INSERT texts escape backslashes, as MySQL reads them by default. A server whose
// sql_mode has NO_BACKSLASH_ESCAPES would store every backslash doubled, so that mode
// is taken off for this connection.
void ReadBackslashesAsEscapes(Connection& mysql)
{
    RecordSet rows = mysql.Execute("SELECT @@SESSION.sql_mode");
    const std::string mode = rows.Fields(0).Value.ToText();
    std::string kept;
    bool changed = false;
    for (std::size_t start = 0; start <= mode.size();) {
        std::size_t end = mode.find(',', start);
        if (end == std::string::npos)
            end = mode.size();
        const std::string item = mode.substr(start, end - start);
        if (item == "NO_BACKSLASH_ESCAPES")
            changed = true;
        else if (!item.empty())
            kept += (kept.empty() ? "" : ",") + item;
        start = end + 1;
    }
    if (changed)
        mysql.Execute("SET SESSION sql_mode = " + StringLiteral(kept, false));
}

}  // namespace

CopyTotals CopyRowsToFirebird(RecordSet& source, Connection& target, const FirebirdTablePlan& plan,
                              const CopyEvents& events)
{
    CopyTotals totals;
    const int columns = source.FieldCount();
    const std::int64_t total = source.RecordCount();
    auto valueAt = [&](std::size_t column) -> const Variant& { return source.Fields(static_cast<int>(column)).Value; };

    Transaction transaction(target);
    Command insert(target, plan.ParameterisedInsertText());
    std::string literal;
    std::int64_t sinceCommit = 0;

    for (; !source.Eof(); source.MoveNext()) {
        if (events.rowStarted)
            events.rowStarted(totals.rowsRead, total);
        ++totals.rowsRead;
        try {
            for (int column = 0; column < columns; ++column)
                insert.SetParameter(column, source.Fields(column).Value);
            insert.Execute();
        } catch (const DataAccessError& refusal) {
            ++totals.rowsRefused;
            literal.clear();
            plan.AppendInsertText(literal, valueAt);
            if (events.rowRefused)
                events.rowRefused(literal, refusal);
        }
        if (++sinceCommit == kRowsPerCommit) {
            transaction.CommitAndContinue();
            sinceCommit = 0;
        }
    }
    transaction.Commit();
    return totals;
}

CopyTotals CopyRowsToMySql(RecordSet& source, Connection& target, const MySqlTablePlan& plan,
                           const CopyEvents& events)
{
    CopyTotals totals;
    const std::int64_t total = source.RecordCount();
    auto valueAt = [&](std::size_t column) -> const Variant& { return source.Fields(static_cast<int>(column)).Value; };

    ReadBackslashesAsEscapes(target);
    const bool groups = TableCanRollBack(target, plan.TableName());
    const std::size_t longestStatement = LongestStatement(target);

    Transaction transaction(target);
    // A group's multi-row INSERT and where each row's "(...)" begins in it; once the
    // group is complete, a last entry as if one more row followed its separator.
    struct Group {
        std::string statement;
        std::vector<std::size_t> rowStarts;
        bool empty() const { return rowStarts.empty(); }
        void clear()
        {
            statement.clear();
            rowStarts.clear();
        }
    };
    Group building;
    // The group the server is working on while the next one is read and built.
    Group running;
    std::string single;
    std::int64_t sinceCommit = 0;

    auto sendOneByOne = [&](const Group& group) {
        for (std::size_t row = 0; row + 1 < group.rowStarts.size(); ++row) {
            single.assign(plan.InsertHead());
            single.append(group.statement, group.rowStarts[row],
                          group.rowStarts[row + 1] - group.rowStarts[row] - 1);
            try {
                target.Execute(single);
            } catch (const DataAccessError& refusal) {
                ++totals.rowsRefused;
                if (events.rowRefused)
                    events.rowRefused(single, refusal);
            }
        }
    };

    // A refused group is undone to its savepoint and its rows sent one by one.
    auto finishRunning = [&] {
        if (running.empty())
            return;
        try {
            target.FinishExecute();
        } catch (const DataAccessError&) {
            target.Execute("ROLLBACK TO SAVEPOINT bramblecast_rows");
            sendOneByOne(running);
        }
        running.clear();
    };

    auto sendGroup = [&] {
        if (building.empty())
            return;
        building.rowStarts.push_back(building.statement.size() + 1);
        finishRunning();
        if (building.rowStarts.size() == 2) {
            sendOneByOne(building);
        } else {
            target.Execute("SAVEPOINT bramblecast_rows");
            std::swap(running, building);
            try {
                target.StartExecute(running.statement);
            } catch (const DataAccessError&) {
                target.Execute("ROLLBACK TO SAVEPOINT bramblecast_rows");
                sendOneByOne(running);
                running.clear();
            }
        }
        building.clear();
    };

    for (; !source.Eof(); source.MoveNext()) {
        if (events.rowStarted)
            events.rowStarted(totals.rowsRead, total);
        ++totals.rowsRead;
        if (building.empty())
            building.statement.append(plan.InsertHead());
        else
            building.statement.push_back(',');
        building.rowStarts.push_back(building.statement.size());
        plan.AppendRowValues(building.statement, valueAt);

        const bool full = !groups || static_cast<int>(building.rowStarts.size()) >= kRowsPerGroup
            || building.statement.size() >= longestStatement;
        if (full)
            sendGroup();
        if (++sinceCommit >= kRowsPerCommit && building.empty()) {
            finishRunning();
            transaction.CommitAndContinue();
            sinceCommit = 0;
        }
    }
    sendGroup();
    finishRunning();
    transaction.Commit();
    return totals;
}

bool TableExists(Connection& connection, const std::string& name)
{
    if (connection.EngineKind() == Engine::Firebird)
        return FirstNumber(connection, "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = "
                                           + StringLiteral(name, false))
            > 0;
    return FirstNumber(connection,
                       "SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() AND BINARY "
                       "TABLE_NAME = BINARY "
                           + StringLiteral(name, true))
        > 0;
}

}  // namespace bramblecast
