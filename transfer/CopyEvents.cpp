/*
 * Builds the description a CopyStopped carries: the failing side's own message, two carriage
 * returns, a sentence saying which side ended the copy, and how many rows had been committed to
 * the target.
 */
#include "transfer/CopyEvents.h"

#include "transfer/CountedText.h"

namespace bramblecast {

namespace {

std::string StopDescription(const DataAccessError& cause, CopySide side, const CopyTotals& totals)
{
    return cause.Description() + "\r\r"
        + (side == CopySide::Source ? "The rows of this table could no longer be read, so its copy stopped there. "
                                    : "The target could take no more rows, so the copy of this table stopped there. ")
        + Counted(totals.rowsCommitted, "row had", "rows had") + " been committed and are in the target table.";
}

}  // namespace

// The native code and the connection's unusable flag pass through from the cause unchanged; only
// the description grows.
CopyStopped::CopyStopped(const DataAccessError& cause, CopySide side, const CopyTotals& totals)
    : DataAccessError(StopDescription(cause, side, totals), cause.NativeCode(), cause.ConnectionUnusable()),
      side_(side), totals_(totals), cause_(cause)
{
}

}  // namespace bramblecast
