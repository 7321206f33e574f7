#include "transfer/TableCopy.h"

#include "transfer/FirebirdRowWriter.h"

#include "connections/access/SqlText.h"

#include <algorithm>
#include <vector>

namespace bramblecast {

namespace {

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

std::string CountText(std::int64_t count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string StopDescription(const DataAccessError& cause, CopySide side, const CopyTotals& totals)
{
    return cause.Description() + "\r\r"
        + (side == CopySide::Source ? "The rows of this table could no longer be read, so its copy stopped there. "
                                    : "The target could take no more rows, so the copy of this table stopped there. ")
        + CountText(totals.rowsCommitted, "row had", "rows had") + " been committed and are in the target table.";
}

// Whether the server can undo a group of rows in this table. MySQL tables of other
// engines keep the rows of a refused multi-row statement that came before the bad one.
bool TableCanRollBack(Connection& mysql, const std::string& table)
{
    try {
        RecordSet rows = mysql.Execute(
            "SELECT LOWER(ENGINE) FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() AND BINARY "
            "TABLE_NAME = BINARY "
            + MySqlStringLiteral(table));
        return rows.IsOpen() && !rows.Eof() && rows.Fields(0).Value.ToText() == "innodb";
    } catch (const DataAccessError&) {
        return false;
    }
}

// The server's max_allowed_packet, or 0 when it does not say.
std::int64_t LongestPacket(Connection& mysql)
{
    try {
        return FirstNumber(mysql, "SELECT @@max_allowed_packet");
    } catch (const DataAccessError&) {
        return 0;
    }
}

// The session as the copy needs it, whatever the server's defaults: strict, so that a
// value that does not fit is refused rather than stored changed with a warning; and
// reading a backslash as an escape character, as the INSERT texts are written (with
// NO_BACKSLASH_ESCAPES every backslash would be stored doubled); and keeping a copied 0
// in a counting column, which MySQL would otherwise take as a request for the next
// value when the column becomes AUTO_INCREMENT after the rows.
void PrepareSession(Connection& mysql)
{
    RecordSet rows = mysql.Execute("SELECT @@SESSION.sql_mode");
    const std::string mode = rows.Fields(0).Value.ToText();
    std::string wanted;
    bool strict = false;
    bool zeroKept = false;
    for (std::size_t start = 0; start <= mode.size();) {
        std::size_t end = mode.find(',', start);
        if (end == std::string::npos)
            end = mode.size();
        const std::string item = mode.substr(start, end - start);
        strict = strict || item == "STRICT_ALL_TABLES";
        zeroKept = zeroKept || item == "NO_AUTO_VALUE_ON_ZERO";
        if (item != "NO_BACKSLASH_ESCAPES" && !item.empty())
            wanted += (wanted.empty() ? "" : ",") + item;
        start = end + 1;
    }
    if (!strict)
        wanted += (wanted.empty() ? "" : ",") + std::string("STRICT_ALL_TABLES");
    if (!zeroKept)
        wanted += (wanted.empty() ? "" : ",") + std::string("NO_AUTO_VALUE_ON_ZERO");
    if (wanted != mode)
        mysql.Execute("SET SESSION sql_mode = " + MySqlStringLiteral(wanted));
}

// The rows of one table as multi-row INSERTs, each group run in the background after a
// savepoint while the next one is built.
class MySqlGroupWriter {
public:
    MySqlGroupWriter(Connection& target, const MySqlTablePlan& plan, const CopyEvents& events, CopyTotals& totals)
        : target_(target), plan_(plan), events_(events), totals_(totals)
    {
        groups_ = TableCanRollBack(target, plan.TableName());
        const std::int64_t packet = LongestPacket(target);
        // A query packet holds the statement and one byte that says what it is.
        longestStatement_ = packet > 1 ? static_cast<std::size_t>(packet - 1) : 0;
        longestGroup_ = packet > 4096 ? std::min<std::size_t>(kBytesPerGroup, static_cast<std::size_t>(packet) - 1024)
                                      : kBytesPerGroup;
    }

    template <typename ValueAt>
    void Add(ValueAt&& valueAt)
    {
        const std::size_t separator = building_.statement.size();
        if (building_.empty())
            building_.statement.append(plan_.InsertHead());
        else
            building_.statement.push_back(',');
        const std::size_t rowStart = building_.statement.size();
        plan_.AppendRowValues(building_.statement, valueAt);
        const std::size_t rowLength = building_.statement.size() - rowStart;
        if (longestStatement_ > 0 && plan_.InsertHead().size() + rowLength > longestStatement_) {
            RefuseOversizedRow(rowStart, rowLength);
            building_.statement.resize(separator);
            return;
        }
        building_.rowStarts.push_back(rowStart);
        if (!groups_ || static_cast<int>(building_.rowStarts.size()) >= kRowsPerGroup
            || building_.statement.size() >= longestGroup_)
            SendGroup();
    }

    bool Idle() const { return building_.empty(); }

    // Everything added so far is in the target's transaction.
    void Flush()
    {
        SendGroup();
        FinishRunning();
    }

    void Commit(Transaction& transaction, bool continuing)
    {
        Flush();
        Guard([&] { continuing ? transaction.CommitAndContinue() : transaction.Commit(); });
        totals_.rowsCommitted = landed_;
    }

private:
    // A group's multi-row INSERT and where each row's "(...)" begins in it; once the
    // group is complete, a last entry as if one more row followed its separator.
    struct Group {
        std::string statement;
        std::vector<std::size_t> rowStarts;
        bool empty() const { return rowStarts.empty(); }
        std::size_t rows() const { return rowStarts.size() - 1; }
        void clear()
        {
            statement.clear();
            rowStarts.clear();
        }
    };

    // Runs a statement the copy itself depends on; any failure of it stops the copy.
    template <typename Work>
    void Guard(Work&& work)
    {
        try {
            work();
        } catch (const DataAccessError& failure) {
            throw CopyStopped(failure, CopySide::Target, totals_);
        }
    }

    void Refuse(const std::string& insertText, const DataAccessError& refusal)
    {
        if (refusal.ConnectionUnusable())
            throw CopyStopped(refusal, CopySide::Target, totals_);
        ++totals_.rowsRefused;
        if (events_.rowRefused)
            events_.rowRefused(insertText, refusal);
    }

    void RefuseOversizedRow(std::size_t rowStart, std::size_t rowLength)
    {
        single_.assign(plan_.InsertHead());
        single_.append(building_.statement, rowStart, rowLength);
        Refuse(single_, DataAccessError("This row's INSERT statement is " + std::to_string(single_.size())
                                        + " bytes long; the server takes at most " + std::to_string(longestStatement_)
                                        + " bytes in one statement (max_allowed_packet). The row was not sent."));
    }

    void SendOneByOne(const Group& group)
    {
        for (std::size_t row = 0; row < group.rows(); ++row) {
            single_.assign(plan_.InsertHead());
            single_.append(group.statement, group.rowStarts[row], group.rowStarts[row + 1] - group.rowStarts[row] - 1);
            try {
                target_.Execute(single_);
                ++landed_;
            } catch (const DataAccessError& refusal) {
                Refuse(single_, refusal);
            }
        }
    }

    // A refused group is undone to its savepoint and its rows sent one by one, to find
    // and report exactly the refused ones.
    void RetryRunningOneByOne(const DataAccessError& refusal)
    {
        if (refusal.ConnectionUnusable())
            throw CopyStopped(refusal, CopySide::Target, totals_);
        Guard([&] { target_.Execute("ROLLBACK TO SAVEPOINT bramblecast_rows"); });
        SendOneByOne(running_);
    }

    void FinishRunning()
    {
        if (running_.empty())
            return;
        try {
            target_.FinishExecute();
            landed_ += static_cast<std::int64_t>(running_.rows());
        } catch (const DataAccessError& refusal) {
            RetryRunningOneByOne(refusal);
        }
        running_.clear();
    }

    void SendGroup()
    {
        if (building_.empty())
            return;
        building_.rowStarts.push_back(building_.statement.size() + 1);
        FinishRunning();
        if (building_.rows() == 1) {
            SendOneByOne(building_);
        } else {
            Guard([&] { target_.Execute("SAVEPOINT bramblecast_rows"); });
            std::swap(running_, building_);
            try {
                target_.StartExecute(running_.statement);
            } catch (const DataAccessError& refusal) {
                RetryRunningOneByOne(refusal);
                running_.clear();
            }
        }
        building_.clear();
    }

    Connection& target_;
    const MySqlTablePlan& plan_;
    const CopyEvents& events_;
    CopyTotals& totals_;
    bool groups_ = false;
    std::size_t longestStatement_ = 0;
    std::size_t longestGroup_ = kBytesPerGroup;
    Group building_;
    // The group the server is working on while the next one is read and built.
    Group running_;
    std::string single_;
    // Rows the target has accepted in this copy.
    std::int64_t landed_ = 0;
};

// Moves to the next source row; a source that fails stops the copy.
void NextSourceRow(RecordSet& source, const CopyTotals& totals)
{
    try {
        source.MoveNext();
    } catch (const DataAccessError& failure) {
        throw CopyStopped(failure, CopySide::Source, totals);
    }
}

}  // namespace

CopyStopped::CopyStopped(const DataAccessError& cause, CopySide side, const CopyTotals& totals)
    : DataAccessError(StopDescription(cause, side, totals), cause.NativeCode(), cause.ConnectionUnusable()),
      side_(side), totals_(totals)
{
}

CopyTotals CopyRowsToFirebird(RecordSet& source, Connection& target, const FirebirdTablePlan& plan,
                              const CopyEvents& events)
{
    CopyTotals totals;
    const std::int64_t total = source.RecordCount();
    auto valueAt = [&](std::size_t column) -> const Variant& { return source.Fields(static_cast<int>(column)).Value; };

    Transaction transaction(target);
    FirebirdRowWriter writer(target, plan, events, totals, FirebirdRowsPerGroup(plan, kFirebirdRowsPerGroup));
    std::int64_t sinceCommit = 0;
    auto commit = [&](bool continuing) {
        writer.Flush();
        try {
            continuing ? transaction.CommitAndContinue() : transaction.Commit();
        } catch (const DataAccessError& failure) {
            throw CopyStopped(failure, CopySide::Target, totals);
        }
        totals.rowsCommitted = writer.Landed();
    };

    for (; !source.Eof(); NextSourceRow(source, totals)) {
        if (events.rowStarted)
            events.rowStarted(totals.rowsRead, total);
        ++totals.rowsRead;
        writer.Add(valueAt);
        if (++sinceCommit == kRowsPerCommit) {
            commit(true);
            sinceCommit = 0;
        }
    }
    commit(false);
    return totals;
}

CopyTotals CopyRowsToMySql(RecordSet& source, Connection& target, const MySqlTablePlan& plan,
                           const CopyEvents& events)
{
    CopyTotals totals;
    const std::int64_t total = source.RecordCount();
    auto valueAt = [&](std::size_t column) -> const Variant& { return source.Fields(static_cast<int>(column)).Value; };

    PrepareSession(target);
    MySqlGroupWriter writer(target, plan, events, totals);
    Transaction transaction(target);
    std::int64_t sinceCommit = 0;
    for (; !source.Eof(); NextSourceRow(source, totals)) {
        if (events.rowStarted)
            events.rowStarted(totals.rowsRead, total);
        ++totals.rowsRead;
        writer.Add(valueAt);
        if (++sinceCommit >= kRowsPerCommit && writer.Idle()) {
            writer.Commit(transaction, true);
            sinceCommit = 0;
        }
    }
    writer.Commit(transaction, false);
    return totals;
}

bool TableExists(Connection& connection, const std::string& name)
{
    if (connection.EngineKind() == Engine::Firebird)
        return FirstNumber(connection, "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = "
                                           + FirebirdStringLiteral(name))
            > 0;
    return FirstNumber(connection,
                       "SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() AND BINARY "
                       "TABLE_NAME = BINARY "
                           + MySqlStringLiteral(name))
        > 0;
}

}  // namespace bramblecast
