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
// all) is not a refused row: wherever it comes, before the first row as well as at a
// commit, the copy stops at once with CopyStopped naming the side that failed, instead
// of trying, and reporting, every remaining row.

#include "connections/access/DataAccess.h"
#include "transfer/CopyEvents.h"
#include "transfer/FirebirdTablePlan.h"
#include "transfer/MySqlTablePlan.h"

#include <cstdint>
#include <string>

namespace bramblecast {

inline constexpr std::int64_t kRowsPerCommit = 100000;

// MySQL to Firebird: the source values bound to EXECUTE BLOCK statements of up to
// kFirebirdRowsPerGroup rows, the rest of a group at a commit by a prepared INSERT per
// row (FirebirdRowWriter). Firebird undoes a refused statement by itself; a refused
// group is sent again row by row, so a bad row costs only that row. The literal INSERT
// text is built only for a refused row, for its report. Through a server whose round
// trip is long, several attachments write the groups at once (FirebirdParallelWriter).
CopyTotals CopyRowsToFirebird(RecordSet& source, Connection& target, const FirebirdTablePlan& plan,
                              const CopyEvents& events);

// Firebird to MySQL: groups of up to kRowsPerGroup rows, bound as parameter arrays
// where the server takes them and as multi-row INSERT texts otherwise, each run after a
// savepoint while the next is read and built (MySqlRowWriter). A refused group is
// undone to its savepoint and sent again row by row; a table whose engine cannot roll
// back gets one statement per row. The session is made strict for the copy, so that a
// value that does not fit is refused rather than cut or replaced.
CopyTotals CopyRowsToMySql(RecordSet& source, Connection& target, const MySqlTablePlan& plan,
                           const CopyEvents& events);

// Whether a table of exactly this name exists on the connection's database.
bool TableExists(Connection& connection, const std::string& name);

}  // namespace bramblecast
