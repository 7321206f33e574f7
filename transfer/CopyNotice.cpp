/*
 * Decides whether a send needs a closing notice and writes it. CopiedPlainly tests one table's
 * report for any remark. CopyNotice returns empty text only when every table is plain and nothing
 * was left unstarted or left in the source. Otherwise it writes a headline for each table, picked
 * by the first matching case, then indented detail lines, then the unstarted tables and what stays
 * in the source.
 */
#include "transfer/CopyNotice.h"

namespace bramblecast {

bool CopiedPlainly(const TableCopyReport& report)
{
    return report.totals.rowsRefused == 0 && report.totals.fractionsCut == 0 && report.zeroDatesMadeNull == 0
        && report.widened.empty() && !report.cutShort && !report.oldKept && !report.stopped && report.notCarried.empty();
}

std::string CopyNotice(std::span<const TableCopyReport> tables, std::span<const std::string> leftInSource,
                       std::span<const std::string> notStarted)
{
    bool plain = true;
    for (const TableCopyReport& table : tables)
        plain = plain && CopiedPlainly(table);
    if (plain && leftInSource.empty() && notStarted.empty())
        return {};

    std::string text = "The tables were sent, with these remarks:\n";
    for (const TableCopyReport& table : tables) {
        // With every table plain, only the unstarted or source sections remain, so no table lines
        // are written.
        if (plain)
            break;
        const CopyTotals& totals = table.totals;
        text += "\n" + table.table + ": ";
        // The cases are checked in order: a stop with the old table kept, then a stop, a failed
        // replacement, a copy cut short, and otherwise the plain counts.
        if (table.stopped && table.oldKept) {
            text += "stopped, as you asked: the table as it was is kept and the new rows were dropped.";
        } else if (table.stopped) {
            text += "stopped, as you asked, after " + Counted(totals.rowsCommitted, "committed row", "committed rows");
            // keptAs differing from the table name means the partial copy was saved under another
            // name.
            text += table.keptAs != table.table
                ? "; what was copied is kept as " + table.keptAs + "."
                : "; what was copied is kept in " + table.table + ", which is marked as an incomplete copy.";
        } else if (table.oldKept) {
            text += "not replaced: the new table could not be made whole in its place, so the table as it was is "
                    "kept and the new rows were dropped; the reason was reported.";
        } else if (table.cutShort) {
            text += "cut short after " + Counted(totals.rowsCommitted, "committed row", "committed rows")
                + "; the reason was reported.";
        } else {
            // Copied rows are those read less those refused: 1,200 read and 3 refused gives "1,197
            // rows copied; 3 rows refused, each one reported."
            text += Counted(totals.rowsRead - totals.rowsRefused, "row", "rows") + " copied";
            if (totals.rowsRefused > 0)
                text += "; " + Counted(totals.rowsRefused, "row", "rows") + " refused, each one reported";
            text += ".";
        }
        for (const WidenedColumn& column : table.widened)
            text += "\n    Column " + column.name + " became " + column.typeText + ": "
                + std::string(WideningReason(column.widening)) + ".";
        if (totals.fractionsCut > 0)
            text += "\n    " + Counted(totals.fractionsCut, "fraction of a second was", "fractions of a second were")
                + " cut to 1/10000 s, the finest that Firebird keeps.";
        if (table.zeroDatesMadeNull > 0)
            text += "\n    " + Counted(table.zeroDatesMadeNull, "zero date (0000-00-00) became", "zero dates (0000-00-00) became")
                + " NULL: Firebird has no such date.";
        for (const std::string& part : table.notCarried)
            text += "\n    Not carried: " + part + ".";
    }
    if (!notStarted.empty()) {
        // A blank line separates this section from table lines only when some were written; plain
        // then turns false so that the source section gets its blank line too.
        text += std::string(plain ? "\n" : "\n\n") + "Not started, as the command was stopped: ";
        for (std::size_t i = 0; i < notStarted.size(); ++i)
            text += (i ? ", " : "") + notStarted[i];
        text += ".";
        plain = false;
    }
    if (!leftInSource.empty()) {
        text += std::string(plain ? "\n" : "\n\n") + "The source database also holds what is not carried, to be made by hand:";
        for (const std::string& line : leftInSource)
            text += "\n    " + line + ".";
    }
    return text;
}

}  // namespace bramblecast
