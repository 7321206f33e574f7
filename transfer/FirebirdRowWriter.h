#pragma once

// The rows of one table written into Firebird: a prepared INSERT per row, or the rows
// in groups, the INSERTs of a group run as one EXECUTE BLOCK statement. Through a
// server every statement is a network round trip, so a group of rows costs about what
// one row costs; embedded, a group still saves the work of a statement per row.
// Firebird undoes a failed statement by itself, the whole group when one of its rows
// is refused; the group's rows are then sent one by one, so that only the refused rows
// are missing and each is reported with its own INSERT text.

#include "connections/access/DataAccess.h"
#include "transfer/CopyEvents.h"
#include "transfer/FirebirdTablePlan.h"

#include <memory>
#include <vector>

namespace bramblecast {

// Rows a group may hold: the largest up to `wanted` whose statement text and input
// message stay within what Firebird takes in one statement, with room in the message
// for a short text of each blob column; 1 means one INSERT per row.
int FirebirdRowsPerGroup(const FirebirdTablePlan& plan, int wanted);

// Rows an EXECUTE BLOCK holds, where a row's values leave room for them
// (FirebirdRowsPerGroup). Chosen by measurement on this machine, against a prepared
// INSERT per row in the same run: through a server, 20,000 rows of the benchmark took
// about a quarter of the time; embedded, on a database with forced writes on, 200,000
// rows took less time in most runs, never markedly more.
inline constexpr int kFirebirdRowsPerGroup = 50;

class FirebirdRowWriter {
public:
    // rowsPerGroup 1: a prepared INSERT per row.
    FirebirdRowWriter(Connection& target, const FirebirdTablePlan& plan, const CopyEvents& events,
                      CopyTotals& totals, int rowsPerGroup);
    ~FirebirdRowWriter();

    // Writes the row now or as part of its group; valueAt(column) is the row's value.
    template <typename ValueAt>
    void Add(ValueAt&& valueAt)
    {
        if (!group_) {
            WriteOne(valueAt);
            return;
        }
        std::vector<Variant>& kept = kept_[static_cast<std::size_t>(inGroup_)];
        for (std::size_t column = 0; column < kept.size(); ++column)
            kept[column] = valueAt(column);
        AddKept();
    }

    // Everything added so far is in the target's transaction, so that it can commit.
    void Flush();

    // The rows the target has accepted.
    std::int64_t Landed() const { return landed_; }

    // A commit may come in the middle of a group: Flush sends its rows one by one, at
    // most once per commit.
    bool ReadyToCommit() const { return true; }

private:
    template <typename ValueAt>
    void WriteOne(ValueAt&& valueAt)
    {
        try {
            for (std::size_t column = 0; column < columns_; ++column)
                single_.SetParameter(static_cast<int>(column), valueAt(column));
            single_.Execute();
            Landed(valueAt);
        } catch (const DataAccessError& refusal) {
            Refuse(valueAt, refusal);
        }
    }

    template <typename ValueAt>
    void Landed(ValueAt&& valueAt)
    {
        ++landed_;
        for (int column : timeColumns_)
            if (LosesFraction(valueAt(static_cast<std::size_t>(column))))
                ++totals_.fractionsCut;
    }

    template <typename ValueAt>
    void Refuse(ValueAt&& valueAt, const DataAccessError& refusal)
    {
        side_.StopIfConnectionFailed(refusal);
        ++totals_.rowsRefused;
        literal_.clear();
        plan_.AppendInsertText(literal_, valueAt);
        if (events_.rowRefused)
            events_.rowRefused(literal_, refusal);
    }

    static bool LosesFraction(const Variant& value);
    void AddKept();
    void SendGroup();
    void SendKeptOneByOne(int rows);

    const FirebirdTablePlan& plan_;
    const CopyEvents& events_;
    CopyTotals& totals_;
    SideGuard side_;
    std::size_t columns_;
    std::vector<int> timeColumns_;
    Command single_;
    std::unique_ptr<Command> group_;
    // The values of the rows of the group being filled, kept to send them one by one
    // when the group is refused.
    std::vector<std::vector<Variant>> kept_;
    int inGroup_ = 0;
    std::string literal_;
    std::int64_t landed_ = 0;
};

}  // namespace bramblecast
