#include "transfer/TableCopy.h"

#include "transfer/CountedText.h"
#include "transfer/FirebirdRowWriter.h"

#include "connections/access/SqlText.h"

#include <algorithm>
#include <future>
#include <optional>
#include <string_view>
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

std::string StopDescription(const DataAccessError& cause, CopySide side, const CopyTotals& totals)
{
    return cause.Description() + "\r\r"
        + (side == CopySide::Source ? "The rows of this table could no longer be read, so its copy stopped there. "
                                    : "The target could take no more rows, so the copy of this table stopped there. ")
        + Counted(totals.rowsCommitted, "row had", "rows had") + " been committed and are in the target table.";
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
        if (groups_) {
            // A statement the server will not prepare (no INSERT privilege, say) is
            // sent as text, so that its refusal is reported as any other row's.
            try {
                arrayInsert_.emplace(target, plan.ParameterisedInsertText());
                if (!arrayInsert_->TakesRowArrays())
                    arrayInsert_.reset();
            } catch (const DataAccessError& failure) {
                if (failure.ConnectionUnusable())
                    throw CopyStopped(failure, CopySide::Target, totals_);
                arrayInsert_.reset();
            }
        }
    }

    MySqlGroupWriter(const MySqlGroupWriter&) = delete;
    MySqlGroupWriter& operator=(const MySqlGroupWriter&) = delete;

    // A copy stopped from outside leaves while the server may still work on a group
    // in the background; that must end before the transaction is rolled back.
    ~MySqlGroupWriter()
    {
        if (arrayWork_.valid())
            arrayWork_.wait();
    }

    template <typename ValueAt>
    void Add(ValueAt&& valueAt)
    {
        if (arrayInsert_) {
            AddToArray(valueAt);
            return;
        }
        const std::size_t separator = building_.statement.size();
        if (building_.empty())
            building_.statement.append(plan_.InsertHead());
        else
            building_.statement.push_back(',');
        const std::size_t rowStart = building_.statement.size();
        plan_.AppendRowValues(building_.statement, valueAt);
        const std::size_t rowLength = building_.statement.size() - rowStart;
        if (longestStatement_ > 0 && plan_.InsertHead().size() + rowLength > longestStatement_) {
            single_.assign(plan_.InsertHead());
            single_.append(building_.statement, rowStart, rowLength);
            RefuseOversizedRow();
            building_.statement.resize(separator);
            return;
        }
        building_.rowStarts.push_back(rowStart);
        if (!groups_ || static_cast<int>(building_.rowStarts.size()) >= kRowsPerGroup
            || building_.statement.size() >= longestGroup_)
            SendGroup();
    }

    bool Idle() const { return building_.empty() && arrayBuilding_.rows == 0; }

    // Everything added so far is in the target's transaction.
    void Flush()
    {
        SendGroup();
        SendArray();
        FinishRunning();
        FinishRunningArray();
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

    // Rows bound as parameter arrays: each value's content in `bytes`, one cell a
    // value, row after row; `forms` says how each column's values travel in this group.
    struct ArrayGroup {
        std::string bytes;
        std::vector<Command::Cell> cells;
        std::vector<Command::CellForm> forms;
        std::size_t rows = 0;
        void clear()
        {
            bytes.clear();
            cells.clear();
            forms.clear();
            rows = 0;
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

    // Refuses the row whose INSERT text is in single_.
    void RefuseOversizedRow()
    {
        Refuse(single_, DataAccessError("This row's INSERT statement is " + std::to_string(single_.size())
                                        + " bytes long; the server takes at most " + std::to_string(longestStatement_)
                                        + " bytes in one statement (max_allowed_packet). The row was not sent."));
    }

    // Sends the INSERT text in single_ on its own.
    void SendSingle()
    {
        try {
            target_.Execute(single_);
            ++landed_;
        } catch (const DataAccessError& refusal) {
            Refuse(single_, refusal);
        }
    }

    void SendOneByOne(const Group& group)
    {
        for (std::size_t row = 0; row < group.rows(); ++row) {
            single_.assign(plan_.InsertHead());
            single_.append(group.statement, group.rowStarts[row], group.rowStarts[row + 1] - group.rowStarts[row] - 1);
            SendSingle();
        }
    }

    // Writes row `row` of the array group as its own INSERT text into single_.
    void ArrayRowText(const ArrayGroup& group, std::size_t row)
    {
        const std::size_t columns = plan_.Columns().size();
        single_.assign(plan_.InsertHead());
        single_.push_back('(');
        for (std::size_t column = 0; column < columns; ++column) {
            const Command::Cell& cell = group.cells[row * columns + column];
            if (column > 0)
                single_.append(", ");
            MySqlTablePlan::AppendBoundLiteral(single_, cell.form,
                                               std::string_view(group.bytes).substr(cell.offset, cell.length));
        }
        single_.push_back(')');
    }

    void SendOneByOne(const ArrayGroup& group)
    {
        for (std::size_t row = 0; row < group.rows; ++row) {
            ArrayRowText(group, row);
            SendSingle();
        }
    }

    // A refused group is undone to its savepoint and its rows sent one by one, to find
    // and report exactly the refused ones.
    template <typename AnyGroup>
    void RetryOneByOne(const DataAccessError& refusal, const AnyGroup& group)
    {
        if (refusal.ConnectionUnusable())
            throw CopyStopped(refusal, CopySide::Target, totals_);
        Guard([&] { target_.Execute("ROLLBACK TO SAVEPOINT bramblecast_rows"); });
        SendOneByOne(group);
    }

    void FinishRunning()
    {
        if (running_.empty())
            return;
        try {
            target_.FinishExecute();
            landed_ += static_cast<std::int64_t>(running_.rows());
        } catch (const DataAccessError& refusal) {
            RetryOneByOne(refusal, running_);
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
                RetryOneByOne(refusal, running_);
                running_.clear();
            }
        }
        building_.clear();
    }

    template <typename ValueAt>
    void AddToArray(ValueAt&& valueAt)
    {
        ArrayGroup& group = arrayBuilding_;
        const std::size_t columns = plan_.Columns().size();
        const std::size_t bytesBefore = group.bytes.size();
        const std::size_t cellsBefore = group.cells.size();
        if (group.forms.empty())
            group.forms.assign(columns, Command::CellForm::Null);
        // The length of the row's INSERT text, at most: every byte escaped.
        std::size_t longestText = plan_.InsertHead().size() + 2 * columns;
        bool formChanged = false;
        for (std::size_t column = 0; column < columns; ++column) {
            const std::size_t offset = group.bytes.size();
            const Command::CellForm form = plan_.AppendBoundValue(group.bytes, column, valueAt(column));
            const std::size_t length = group.bytes.size() - offset;
            group.cells.push_back({offset, length, form});
            longestText += form == Command::CellForm::Null ? 4 : 2 * length + 3;
            if (form != Command::CellForm::Null && group.forms[column] != Command::CellForm::Null)
                formChanged = formChanged || group.forms[column] != form;
        }
        if (longestStatement_ > 0 && longestText > longestStatement_) {
            ArrayRowText(group, group.rows);
            if (single_.size() > longestStatement_) {
                RefuseOversizedRow();
                group.bytes.resize(bytesBefore);
                group.cells.resize(cellsBefore);
                return;
            }
        }
        if (formChanged) {
            // One execute carries each column's values in one form: the group so far
            // goes first.
            group.bytes.resize(bytesBefore);
            group.cells.resize(cellsBefore);
            SendArray();
            AddToArray(valueAt);
            return;
        }
        for (std::size_t column = 0; column < columns; ++column)
            if (group.cells[cellsBefore + column].form != Command::CellForm::Null)
                group.forms[column] = group.cells[cellsBefore + column].form;
        ++group.rows;
        // Each value also travels with its length and a null indicator.
        if (static_cast<int>(group.rows) >= kRowsPerGroup
            || group.bytes.size() + 10 * group.cells.size() >= longestGroup_)
            SendArray();
    }

    void SendArray()
    {
        if (arrayBuilding_.rows == 0)
            return;
        FinishRunningArray();
        if (arrayBuilding_.rows == 1) {
            SendOneByOne(arrayBuilding_);
        } else {
            Guard([&] { target_.Execute("SAVEPOINT bramblecast_rows"); });
            std::swap(arrayRunning_, arrayBuilding_);
            // The server takes the group while the next one is read and built; nothing
            // else uses the target connection until FinishRunningArray.
            arrayWork_ = std::async(std::launch::async,
                                    [this] { arrayInsert_->ExecuteRows(arrayRunning_.bytes, arrayRunning_.cells); });
        }
        arrayBuilding_.clear();
    }

    void FinishRunningArray()
    {
        if (!arrayWork_.valid())
            return;
        try {
            arrayWork_.get();
            landed_ += static_cast<std::int64_t>(arrayRunning_.rows);
        } catch (const DataAccessError& refusal) {
            RetryOneByOne(refusal, arrayRunning_);
        }
        arrayRunning_.clear();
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
    // The INSERT with one parameter a column, where the server takes arrays of them.
    std::optional<Command> arrayInsert_;
    ArrayGroup arrayBuilding_;
    ArrayGroup arrayRunning_;
    std::future<void> arrayWork_;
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
    // The writer ends its background work before the transaction is undone.
    Transaction transaction(target);
    MySqlGroupWriter writer(target, plan, events, totals);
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
