#pragma once

// What the copy of a table's rows tells its caller while it runs and when it ends, the
// one rule by which a failure of either side as a whole ends it, and what the copy asks
// of the row writer of each target engine (FirebirdRowWriter, the MySQL writers).

#include "connections/access/DataAccess.h"

#include <concepts>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

namespace bramblecast {

struct CopyEvents {
    // Before each row is written: its 0-based index and the row set's record count.
    // The window yields here and moves its progress bar; it may throw to stop the
    // copy, which then rolls back what it has not committed.
    std::function<void(std::int64_t row, std::int64_t total)> rowStarted;
    // A row the target refused, with that row's own INSERT text and the target's
    // message. The copy goes on with the next row once this returns.
    std::function<void(const std::string& insertText, const DataAccessError& failure)> rowRefused;
    // When this points at true (set from rowStarted, say), the copy ends at the end of
    // the group being written, committing every row written so far.
    const bool* stopAfterGroup = nullptr;
};

struct CopyTotals {
    std::int64_t rowsRead = 0;
    std::int64_t rowsRefused = 0;
    // Rows in the target table by transactions committed so far.
    std::int64_t rowsCommitted = 0;
    // Date-time values whose fraction of a second was cut to what the target keeps.
    std::int64_t fractionsCut = 0;
    // The copy ended early because it was asked to (stopAfterGroup).
    bool stoppedOnRequest = false;
};

enum class CopySide { Source, Target };

// The copy of a table stopped before its end because one side failed as a whole. Its
// description is the engine's message followed by how far the copy got; what had
// been committed stays in the target table.
class CopyStopped : public DataAccessError {
public:
    CopyStopped(const DataAccessError& cause, CopySide side, const CopyTotals& totals);
    CopySide Side() const { return side_; }
    const CopyTotals& Totals() const { return totals_; }
    // The failure of the side, without how far the copy got.
    const DataAccessError& Cause() const { return cause_; }

private:
    CopySide side_;
    CopyTotals totals_;
    DataAccessError cause_;
};

// One side of a copy. Every call of the copy and its writer on that side's connection
// goes through it, so that a failure of the connection as a whole (lost, killed, a
// database that cannot write at all) stops the copy with CopyStopped naming the side,
// wherever it happens: while the copy prepares, in a row's own statement, at a
// commit. The caller that sends the next table can then give it a new connection.
class SideGuard {
public:
    SideGuard(CopySide side, const CopyTotals& totals) : side_(side), totals_(totals) {}

    // Runs a call on the side's connection and returns what it returns. A failure of
    // the connection as a whole stops the copy; any other failure is thrown on as it
    // came.
    template <typename Work>
    decltype(auto) operator()(Work&& work) const
    {
        try {
            return std::forward<Work>(work)();
        } catch (const CopyStopped&) {
            throw;
        } catch (const DataAccessError& failure) {
            StopIfConnectionFailed(failure);
            throw;
        }
    }

    // Runs a step the copy cannot go on without (a commit, a savepoint, the next source
    // row): any failure of it stops the copy.
    template <typename Work>
    void Required(Work&& work) const
    {
        try {
            std::forward<Work>(work)();
        } catch (const CopyStopped&) {
            throw;
        } catch (const DataAccessError& failure) {
            throw CopyStopped(failure, side_, totals_);
        }
    }

    // For a failure the caller has caught to handle itself (a row the target refused,
    // a statement the copy can do without): the copy stops when it is the
    // connection's as a whole.
    void StopIfConnectionFailed(const DataAccessError& failure) const
    {
        if (failure.ConnectionUnusable())
            throw CopyStopped(failure, side_, totals_);
    }

private:
    CopySide side_;
    const CopyTotals& totals_;
};

// What the copy asks of a row writer: Add(valueAt) takes a row (valueAt(column) is
// its value) and writes it now or in a later group; Flush puts everything added into
// the target's transaction; Landed counts the rows the target has accepted; and
// ReadyToCommit says whether the writer takes a commit now or would rather finish
// the group it is filling first. The copy picks its writer once, and its loop is
// made for that writer's type, so that no row costs a virtual call.
template <class Writer>
concept RowWriter = requires(Writer& writer, const Writer& done, const Variant& (*valueAt)(std::size_t)) {
    writer.Add(valueAt);
    writer.Flush();
    { done.Landed() } -> std::same_as<std::int64_t>;
    { done.ReadyToCommit() } -> std::same_as<bool>;
};

}  // namespace bramblecast
