#pragma once

// Copying the rows of one table from an open row set into the table a plan created on
// the other side, fast and in flat memory, while every refused row is reported with
// its own INSERT text and the copy goes on with the next one.
//
// Rows go to the target inside transactions that commit every kRowsPerCommit rows and
// at the end, so a copy that is cut short (the window closed, the program ended)
// leaves only whole rows behind. The source streams; memory does not grow with the
// table. A commit waits for the target's disk (Firebird writes every changed page
// through at once when forced writes are on), so commits are not made more often
// than that.
//
// A failure of a connection as a whole (lost, killed, a target that cannot write at
// all) is not a refused row: the copy stops at once with CopyStopped, instead of
// trying, and reporting, every remaining row.

#include "connections/access/DataAccess.h"
#include "transfer/FirebirdTablePlan.h"
#include "transfer/MySqlTablePlan.h"

#include <cstdint>
#include <functional>
#include <string>

namespace bramblecast {

inline constexpr std::int64_t kRowsPerCommit = 100000;

struct CopyEvents {
    // Before each row is written: its 0-based index and the row set's record count.
    // The window yields here and moves its progress bar; it may throw to stop the
    // copy, which then rolls back what it has not committed.
    std::function<void(std::int64_t row, std::int64_t total)> rowStarted;
    // A row the target refused, with that row's own INSERT text and the target's
    // message. The copy goes on with the next row once this returns.
    std::function<void(const std::string& insertText, const DataAccessError& failure)> rowRefused;
};

struct CopyTotals {
    std::int64_t rowsRead = 0;
    std::int64_t rowsRefused = 0;
    // Rows in the target table by transactions committed so far.
    std::int64_t rowsCommitted = 0;
    // Date-time values whose fraction of a second was cut to what the target keeps.
    std::int64_t fractionsCut = 0;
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

private:
    CopySide side_;
    CopyTotals totals_;
};

// MySQL to Firebird: the source values bound to EXECUTE BLOCK statements of up to
// kFirebirdRowsPerGroup rows, the rest of a group at a commit by a prepared INSERT per
// row (FirebirdRowWriter). Firebird undoes a refused statement by itself; a refused
// group is sent again row by row, so a bad row costs only that row. The literal INSERT
// text is built only for a refused row, for its report.
CopyTotals CopyRowsToFirebird(RecordSet& source, Connection& target, const FirebirdTablePlan& plan,
                              const CopyEvents& events);

// Firebird to MySQL: multi-row INSERT statements of up to kRowsPerGroup rows. A group
// runs after a savepoint; when the server refuses it, the group is undone to the
// savepoint and its rows are sent one statement each, to find, report and skip
// exactly the refused ones. The server runs one group while the next is read and
// built, so reading the source and writing the target overlap. A target table whose
// engine cannot roll back gets one statement per row from the start, since an undone
// group would leave rows behind. A row longer than the server takes in one statement
// (max_allowed_packet) is refused before it is sent: the server would drop the
// connection.
//
// The session is made strict for the copy (STRICT_ALL_TABLES), so that a value that
// does not fit is refused rather than cut or replaced, and reads backslashes as
// escape characters, as the INSERT texts are written.
inline constexpr int kRowsPerGroup = 1000;
inline constexpr std::size_t kBytesPerGroup = 1 << 20;

CopyTotals CopyRowsToMySql(RecordSet& source, Connection& target, const MySqlTablePlan& plan,
                           const CopyEvents& events);

// Whether a table of exactly this name exists on the connection's database.
bool TableExists(Connection& connection, const std::string& name);

}  // namespace bramblecast
