#pragma once

// The rows of one table written into MySQL, one of two ways for the whole copy
// (ChooseMySqlWriting finds out which): rows bound as parameter arrays of a prepared
// INSERT where the server takes them (MySqlArrayWriter), multi-row INSERT texts
// otherwise (MySqlTextGroupWriter). Either way a group of rows runs after a savepoint
// in the background, while the next group is read and built, so reading the source and
// writing the target overlap. When the server refuses a group, it is undone to the
// savepoint and its rows are sent one statement each, to find, report and skip exactly
// the refused ones. A target table whose engine cannot roll back gets one statement
// per row from the start, since an undone group would leave rows behind. A row longer
// than the server takes in one statement (max_allowed_packet) is refused before it is
// sent: the server would drop the connection.

#include "connections/access/DataAccess.h"
#include "transfer/CopyEvents.h"
#include "transfer/MySqlTablePlan.h"

#include <cstddef>
#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <vector>

namespace bramblecast {

// The most rows, and about the most bytes, of one group.
inline constexpr int kRowsPerGroup = 1000;
inline constexpr std::size_t kBytesPerGroup = 1 << 20;

// Makes the session as the copy needs it, whatever the server's defaults: strict
// (STRICT_ALL_TABLES), so that a value that does not fit is refused rather than cut or
// replaced; reading backslashes as escape characters, as the INSERT texts are written;
// and keeping a copied 0 in a counting column.
void PrepareMySqlSession(Connection& mysql);

// How the rows of a table go into MySQL, found out once before its first row.
struct MySqlWriting {
    // Whether the table can undo a group: only then do rows go in groups.
    bool canRollBack = false;
    // The server's max_allowed_packet, or 0 when it does not say.
    std::int64_t longestPacket = 0;
    // The INSERT with one parameter a column, prepared where the table can roll back
    // and the server takes arrays of rows (Command::TakesRowArrays); null otherwise.
    std::unique_ptr<Command> arrayInsert;
};

// A failure of the target's connection as a whole while finding out stops the copy
// (CopyStopped); any other leaves the copy the plainer way.
MySqlWriting ChooseMySqlWriting(Connection& target, const MySqlTablePlan& plan, const CopyTotals& totals);

// What both ways share: the limits of one statement, a row refused with its own
// INSERT text, and a refused group undone to its savepoint.
class MySqlRowWriter {
public:
    MySqlRowWriter(const MySqlRowWriter&) = delete;
    MySqlRowWriter& operator=(const MySqlRowWriter&) = delete;

    // The rows the target has accepted.
    std::int64_t Landed() const { return landed_; }

protected:
    MySqlRowWriter(Connection& target, const MySqlTablePlan& plan, const CopyEvents& events, CopyTotals& totals,
                   std::int64_t longestPacket);
    ~MySqlRowWriter() = default;

    void Refuse(const std::string& insertText, const DataAccessError& refusal);
    // Refuses the row whose INSERT text is in single_.
    void RefuseOversizedRow();
    // Sends the INSERT text in single_ on its own.
    void SendSingle();
    // Before a group runs, and after the server refused one: the rows since the
    // savepoint are undone, to be sent again one by one.
    void SetSavepoint();
    void UndoGroup(const DataAccessError& refusal);

    Connection& target_;
    const MySqlTablePlan& plan_;
    const CopyEvents& events_;
    CopyTotals& totals_;
    SideGuard side_;
    // 0: the server does not say.
    std::size_t longestStatement_ = 0;
    std::size_t longestGroup_ = kBytesPerGroup;
    std::string single_;
    std::int64_t landed_ = 0;
};

// Multi-row INSERT texts, each group run in the background (Connection::StartExecute)
// while the next one is built.
class MySqlTextGroupWriter : public MySqlRowWriter {
public:
    // rowsPerGroup 1: one INSERT per row, each on its own.
    MySqlTextGroupWriter(Connection& target, const MySqlTablePlan& plan, const CopyEvents& events,
                         CopyTotals& totals, int rowsPerGroup, std::int64_t longestPacket);

    // Writes the row now or as part of its group; valueAt(column) is the row's value.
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
            single_.assign(plan_.InsertHead());
            single_.append(building_.statement, rowStart, rowLength);
            RefuseOversizedRow();
            building_.statement.resize(separator);
            return;
        }
        building_.rowStarts.push_back(rowStart);
        if (static_cast<int>(building_.rowStarts.size()) >= rowsPerGroup_
            || building_.statement.size() >= longestGroup_)
            SendGroup();
    }

    // Everything added so far is in the target's transaction.
    void Flush();

    // Between groups, so that a commit does not cut one short.
    bool ReadyToCommit() const { return building_.empty(); }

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

    void SendOneByOne(const Group& group);
    void SendGroup();
    void FinishRunning();

    int rowsPerGroup_;
    Group building_;
    // The group the server is working on while the next one is read and built.
    Group running_;
};

// Rows bound as parameter arrays of a prepared INSERT, each group executed on a thread
// of its own while the next one is built.
class MySqlArrayWriter : public MySqlRowWriter {
public:
    MySqlArrayWriter(Connection& target, const MySqlTablePlan& plan, const CopyEvents& events, CopyTotals& totals,
                     std::unique_ptr<Command> insert, std::int64_t longestPacket);
    // A copy stopped from outside leaves while the server may still work on a group
    // in the background; that must end before the transaction is rolled back.
    ~MySqlArrayWriter();

    template <typename ValueAt>
    void Add(ValueAt&& valueAt)
    {
        Group& group = building_;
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
            RowText(group, group.rows);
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
            SendGroup();
            Add(valueAt);
            return;
        }
        for (std::size_t column = 0; column < columns; ++column)
            if (group.cells[cellsBefore + column].form != Command::CellForm::Null)
                group.forms[column] = group.cells[cellsBefore + column].form;
        ++group.rows;
        // Each value also travels with its length and a null indicator.
        if (static_cast<int>(group.rows) >= kRowsPerGroup
            || group.bytes.size() + 10 * group.cells.size() >= longestGroup_)
            SendGroup();
    }

    // Everything added so far is in the target's transaction.
    void Flush();

    // Between groups, so that a commit does not cut one short.
    bool ReadyToCommit() const { return building_.rows == 0; }

private:
    // Each value's content in `bytes`, one cell a value, row after row; `forms` says
    // how each column's values travel in this group.
    struct Group {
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

    // Writes row `row` of the group as its own INSERT text into single_.
    void RowText(const Group& group, std::size_t row);
    void SendOneByOne(const Group& group);
    void SendGroup();
    void FinishRunning();

    std::unique_ptr<Command> insert_;
    Group building_;
    // The group the server is working on while the next one is read and built.
    Group running_;
    std::future<void> work_;
};

}  // namespace bramblecast
