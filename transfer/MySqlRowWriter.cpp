/*
 * Prepares a MySQL session for copying rows and sends a table's rows in multi-row groups,
 * resending a refused group row by row. ChooseMySqlWriting probes the target's storage engine and
 * max_allowed_packet, and whether the parameterised INSERT takes row arrays. MySqlTextGroupWriter
 * sends each group as one multi-row INSERT text; MySqlArrayWriter binds groups as row arrays on a
 * worker thread. Each writer keeps a building group and a running group, so the next group is
 * built while the server runs the last. FinishRunning must collect the running group before the
 * connection is used again. Each group follows a SAVEPOINT; on refusal it is rolled back and its
 * rows are sent singly, so only the bad rows are refused.
 */
#include "transfer/MySqlRowWriter.h"

#include "connections/access/SqlText.h"

#include <algorithm>
#include <string_view>

namespace bramblecast {

namespace {

// Whether the server can undo a group of rows in this table. MySQL tables of other
// engines keep the rows of a refused multi-row statement that came before the bad one.
bool TableCanRollBack(Connection& mysql, const std::string& table)
{
    RecordSet rows = mysql.Execute(
        "SELECT LOWER(ENGINE) FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() AND BINARY "
        "TABLE_NAME = BINARY "
        + MySqlStringLiteral(table));
    // A closed result, no row, or any engine other than InnoDB gives false.
    return rows.IsOpen() && !rows.Eof() && rows.Fields(0).Value.ToText() == "innodb";
}

std::int64_t LongestPacket(Connection& mysql)
{
    RecordSet rows = mysql.Execute("SELECT @@max_allowed_packet");
    // With no row the result is 0, which the writer constructor takes as no known limit on
    // statements.
    return rows.IsOpen() && !rows.Eof() ? std::stoll(rows.Fields(0).Value.ToText()) : 0;
}

}  // namespace

// With NO_BACKSLASH_ESCAPES every backslash would be stored doubled; without
// NO_AUTO_VALUE_ON_ZERO, MySQL would take a copied 0 in a counting column as a request
// for the next value when the column becomes AUTO_INCREMENT after the rows.
void PrepareMySqlSession(Connection& mysql)
{
    RecordSet rows = mysql.Execute("SELECT @@SESSION.sql_mode");
    const std::string mode = rows.Fields(0).Value.ToText();
    std::string wanted;
    bool strict = false;
    bool zeroKept = false;
    // The mode is a comma list, and the test uses <= so the item after the last comma is read too.
    // Each item except NO_BACKSLASH_ESCAPES and empty items is kept. Example:
    // "NO_BACKSLASH_ESCAPES,ONLY_FULL_GROUP_BY" becomes
    // "ONLY_FULL_GROUP_BY,STRICT_ALL_TABLES,NO_AUTO_VALUE_ON_ZERO".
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
    // The SET is sent only when the mode actually changes.
    if (wanted != mode)
        mysql.Execute("SET SESSION sql_mode = " + MySqlStringLiteral(wanted));
}

MySqlWriting ChooseMySqlWriting(Connection& target, const MySqlTablePlan& plan, const CopyTotals& totals)
{
    const SideGuard side(CopySide::Target, totals);
    MySqlWriting writing;
    // When a probe fails, other than by a lost connection, its field keeps its initial value and
    // the copy goes on.
    try {
        writing.canRollBack = TableCanRollBack(target, plan.TableName());
    } catch (const DataAccessError& failure) {
        side.StopIfConnectionFailed(failure);
    }
    try {
        writing.longestPacket = LongestPacket(target);
    } catch (const DataAccessError& failure) {
        side.StopIfConnectionFailed(failure);
    }
    // Without rollback, a refused group could leave some of its rows stored, so no row-array
    // insert is prepared for such a table.
    if (!writing.canRollBack)
        return writing;
    // A statement the server will not prepare (no INSERT privilege, say) is sent as
    // text, so that its refusal is reported as any other row's.
    try {
        writing.arrayInsert = std::make_unique<Command>(target, plan.ParameterisedInsertText());
        // A prepared statement that cannot take row arrays is dropped, so the rows go as text.
        if (!writing.arrayInsert->TakesRowArrays())
            writing.arrayInsert.reset();
    } catch (const DataAccessError& failure) {
        side.StopIfConnectionFailed(failure);
        writing.arrayInsert.reset();
    }
    return writing;
}

MySqlRowWriter::MySqlRowWriter(Connection& target, const MySqlTablePlan& plan, const CopyEvents& events,
                               CopyTotals& totals, std::int64_t longestPacket)
    : target_(target), plan_(plan), events_(events), totals_(totals), side_(CopySide::Target, totals)
{
    // A query packet holds the statement and one byte that says what it is.
    longestStatement_ = longestPacket > 1 ? static_cast<std::size_t>(longestPacket - 1) : 0;
    // A group is kept 1024 bytes under the packet size. Example: 65536 gives min(kBytesPerGroup,
    // 64512). With a packet size of 4096 or less, including an unknown 0, kBytesPerGroup is used
    // as it stands.
    longestGroup_ = longestPacket > 4096
        ? std::min<std::size_t>(kBytesPerGroup, static_cast<std::size_t>(longestPacket) - 1024)
        : kBytesPerGroup;
}

void MySqlRowWriter::Refuse(const std::string& insertText, const DataAccessError& refusal)
{
    // The connection check comes first; after it the row is counted and reported with its INSERT
    // text.
    side_.StopIfConnectionFailed(refusal);
    ++totals_.rowsRefused;
    if (events_.rowRefused)
        events_.rowRefused(insertText, refusal);
}

void MySqlRowWriter::RefuseOversizedRow()
{
    Refuse(single_, DataAccessError("This row's INSERT statement is " + std::to_string(single_.size())
                                    + " bytes long; the server takes at most " + std::to_string(longestStatement_)
                                    + " bytes in one statement (max_allowed_packet). The row was not sent."));
}

void MySqlRowWriter::SendSingle()
{
    try {
        target_.Execute(single_);
        // landed_ counts only the rows the server accepted.
        ++landed_;
    } catch (const DataAccessError& refusal) {
        Refuse(single_, refusal);
    }
}

void MySqlRowWriter::SetSavepoint()
{
    // The single savepoint name is reused, and MySQL replaces an older savepoint of the same name,
    // so only the latest group can be undone.
    side_.Required([&] { target_.Execute("SAVEPOINT bramblecast_rows"); });
}

void MySqlRowWriter::UndoGroup(const DataAccessError& refusal)
{
    side_.StopIfConnectionFailed(refusal);
    // Rolling back to the savepoint removes only this group's rows and keeps earlier groups in the
    // transaction.
    side_.Required([&] { target_.Execute("ROLLBACK TO SAVEPOINT bramblecast_rows"); });
}

MySqlTextGroupWriter::MySqlTextGroupWriter(Connection& target, const MySqlTablePlan& plan, const CopyEvents& events,
                                           CopyTotals& totals, int rowsPerGroup, std::int64_t longestPacket)
    : MySqlRowWriter(target, plan, events, totals, longestPacket), rowsPerGroup_(std::max(rowsPerGroup, 1))
{
}

void MySqlTextGroupWriter::Flush()
{
    SendGroup();
    FinishRunning();
}

void MySqlTextGroupWriter::SendOneByOne(const Group& group)
{
    for (std::size_t row = 0; row < group.rows(); ++row) {
        single_.assign(plan_.InsertHead());
        // A row's values run from its start to one byte before the next row's start, leaving out
        // the separating comma. The start pushed in SendGroup gives the last row its end, at the
        // statement's size.
        single_.append(group.statement, group.rowStarts[row], group.rowStarts[row + 1] - group.rowStarts[row] - 1);
        SendSingle();
    }
}

void MySqlTextGroupWriter::SendGroup()
{
    if (building_.empty())
        return;
    building_.rowStarts.push_back(building_.statement.size() + 1);
    FinishRunning();
    // A one-row group needs no savepoint; it goes as a single INSERT.
    if (building_.rows() == 1) {
        SendOneByOne(building_);
    } else {
        SetSavepoint();
        // running_ was cleared by FinishRunning, so after the swap building_ holds an empty group
        // until it is cleared.
        std::swap(running_, building_);
        try {
            // StartExecute sends the statement without waiting for its result, which FinishRunning
            // collects. If sending itself fails, the group is undone and resent at once.
            target_.StartExecute(running_.statement);
        } catch (const DataAccessError& refusal) {
            UndoGroup(refusal);
            SendOneByOne(running_);
            running_.clear();
        }
    }
    building_.clear();
}

void MySqlTextGroupWriter::FinishRunning()
{
    if (running_.empty())
        return;
    try {
        target_.FinishExecute();
        landed_ += static_cast<std::int64_t>(running_.rows());
    } catch (const DataAccessError& refusal) {
        UndoGroup(refusal);
        SendOneByOne(running_);
    }
    running_.clear();
}

MySqlArrayWriter::MySqlArrayWriter(Connection& target, const MySqlTablePlan& plan, const CopyEvents& events,
                                   CopyTotals& totals, std::unique_ptr<Command> insert, std::int64_t longestPacket)
    : MySqlRowWriter(target, plan, events, totals, longestPacket), insert_(std::move(insert))
{
}

// The destructor waits so that the worker never touches running_ or insert_ after the writer is
// gone.
MySqlArrayWriter::~MySqlArrayWriter()
{
    if (work_.valid())
        work_.wait();
}

void MySqlArrayWriter::Flush()
{
    SendGroup();
    FinishRunning();
}

void MySqlArrayWriter::RowText(const Group& group, std::size_t row)
{
    const std::size_t columns = plan_.Columns().size();
    single_.assign(plan_.InsertHead());
    single_.push_back('(');
    for (std::size_t column = 0; column < columns; ++column) {
        // The cells are flat and row-major. With 3 columns, row 2, column 1 is cell 7.
        const Command::Cell& cell = group.cells[row * columns + column];
        if (column > 0)
            single_.append(", ");
        // Each cell's value is the slice offset..offset+length of the group's byte buffer.
        MySqlTablePlan::AppendBoundLiteral(single_, cell.form,
                                           std::string_view(group.bytes).substr(cell.offset, cell.length));
    }
    single_.push_back(')');
}

void MySqlArrayWriter::SendOneByOne(const Group& group)
{
    for (std::size_t row = 0; row < group.rows; ++row) {
        RowText(group, row);
        SendSingle();
    }
}

void MySqlArrayWriter::SendGroup()
{
    if (building_.rows == 0)
        return;
    FinishRunning();
    if (building_.rows == 1) {
        SendOneByOne(building_);
    } else {
        SetSavepoint();
        std::swap(running_, building_);
        // The server takes the group while the next one is read and built; nothing
        // else uses the target connection until FinishRunning.
        work_ = std::async(std::launch::async, [this] { insert_->ExecuteRows(running_.bytes, running_.cells); });
    }
    building_.clear();
}

void MySqlArrayWriter::FinishRunning()
{
    if (!work_.valid())
        return;
    try {
        // get() rethrows the worker's exception here on the calling thread, so a refusal is
        // handled like a text group's.
        work_.get();
        landed_ += static_cast<std::int64_t>(running_.rows);
    } catch (const DataAccessError& refusal) {
        UndoGroup(refusal);
        SendOneByOne(running_);
    }
    running_.clear();
}

}  // namespace bramblecast
