#pragma once

// The rows of one table written into a Firebird server a network hop away. Each
// statement waits a round trip for its answer, and one attachment runs one statement
// at a time, so one attachment writes a group per round trip however fast the server
// is: 5 ms away, a few thousand rows a second. So the rows are written by several
// attachments of their own to the same database, each with its own transaction and
// its own FirebirdRowWriter, in turns: the copy hands each whole group of rows to the
// attachment with the least work waiting, and goes on reading while they write.
//
// What holds for one attachment holds here: a refused row is the only one missing and
// is reported alone with its own INSERT text (on the copy's thread, soon after the
// attachment met it), and at each commit every attachment has written what it was given
// and commits it. The rows go in committed groups of every kRowsPerCommit rows, each
// group committed by the attachments one after another: a copy cut short by a failure
// keeps the groups committed before it, and of the group being committed, what the
// attachments that committed before the failure held. A failure of any attachment as a
// whole stops the copy, as it does with one.

#include "connections/access/DataAccess.h"
#include "transfer/CopyEvents.h"
#include "transfer/FirebirdTablePlan.h"

#include <memory>
#include <vector>

namespace bramblecast {

// Attachments that write a table at once through a server; see FirebirdWritersFor.
inline constexpr int kMostFirebirdWriters = 16;

// How many attachments should write into the target: 1 for the embedded engine and for
// a server whose round trip takes less than the time the server needs for a group,
// where one attachment keeps it busy; more, up to kMostFirebirdWriters, the longer the
// round trip. Measured on the connection with a statement's round trip.
int FirebirdWritersFor(Connection& target);

class FirebirdParallelWriter {
public:
    // `writers` attachments opened like `target`, each writing groups of rowsPerGroup.
    FirebirdParallelWriter(Connection& target, const FirebirdTablePlan& plan, const CopyEvents& events,
                           CopyTotals& totals, int rowsPerGroup, int writers);
    ~FirebirdParallelWriter();
    FirebirdParallelWriter(const FirebirdParallelWriter&) = delete;
    FirebirdParallelWriter& operator=(const FirebirdParallelWriter&) = delete;

    template <typename ValueAt>
    void Add(ValueAt&& valueAt)
    {
        std::vector<Variant>& row = NextRow();
        for (std::size_t column = 0; column < row.size(); ++column)
            row[column] = valueAt(column);
        RowAdded();
    }

    // Every row added so far written and committed by the attachments.
    void Flush();

    // The rows the target has accepted and committed.
    std::int64_t Landed() const { return landed_; }

    bool ReadyToCommit() const { return true; }

private:
    class Worker;
    std::vector<Variant>& NextRow();
    void RowAdded();
    void Hand();
    void ReportWhatCameBack();

    const CopyEvents& events_;
    CopyTotals& totals_;
    std::size_t columns_;
    int rowsPerGroup_;
    std::vector<std::unique_ptr<Worker>> workers_;
    // The group being filled, and the 0-based number of its first row.
    std::vector<std::vector<Variant>> group_;
    std::size_t inGroup_ = 0;
    std::int64_t rowsAdded_ = 0;
    std::int64_t landed_ = 0;
};

}  // namespace bramblecast
