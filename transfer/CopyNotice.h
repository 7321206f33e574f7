#pragma once

// The notice that ends a send command when anything arrived otherwise than as a plain
// copy: rows refused, columns of a wider type, values the target could not hold as
// they were, a table cut short, keys or indexes or the like that were not carried. A plain copy ends without one.

#include "transfer/CopyEvents.h"
#include "transfer/CountedText.h"
#include "transfer/Widening.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace bramblecast {

struct WidenedColumn {
    std::string name;
    std::string typeText;  // as the CREATE TABLE declared it
    Widening widening = Widening::None;
};

// What the copy of one table did.
struct TableCopyReport {
    std::string table;
    CopyTotals totals;
    std::int64_t zeroDatesMadeNull = 0;
    std::vector<WidenedColumn> widened;
    bool cutShort = false;
    // The copy was to replace a table and did not complete: the table as it was stays.
    bool oldKept = false;
    // The user stopped the copy of this table; what it wrote is kept under `keptAs`
    // (a first copy) or dropped (`oldKept`).
    bool stopped = false;
    std::string keptAs;
    // Parts of the source's structure the table did not get, each with why: "index
    // BY_NAME: the target refused it (reported)".
    std::vector<std::string> notCarried;
};

// The widened columns of a plan (FirebirdTablePlan or MySqlTablePlan).
template <class Plan>
std::vector<WidenedColumn> WidenedColumns(const Plan& plan)
{
    std::vector<WidenedColumn> widened;
    for (const auto& column : plan.Columns())
        if (column.widening != Widening::None)
            widened.push_back({column.name, column.typeText, column.widening});
    return widened;
}

bool CopiedPlainly(const TableCopyReport& report);

// One line per table, and beneath it a line for each change; then what the source
// holds besides its tables that is not carried (`leftInSource`, one line a kind).
// Empty when every table was copied plainly and the source holds nothing more. The
// tables a stopped command did not start (`notStarted`) are named last.
std::string CopyNotice(std::span<const TableCopyReport> tables, std::span<const std::string> leftInSource = {},
                       std::span<const std::string> notStarted = {});

}  // namespace bramblecast
