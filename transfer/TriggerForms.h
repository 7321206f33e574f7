#pragma once

// The two kinds of Firebird trigger that stand for something MySQL declares on a
// column, recognised from their source text, and the trigger that declares the second
// on Firebird. Pure: the text of RDB$TRIGGER_SOURCE in, names out.
//
// - A counter kept by a generator, from before Firebird had identity columns:
//       IF (NEW.X IS NULL) THEN NEW.X = GEN_ID(G, 1);   (or NEXT VALUE FOR G)
//   in a BEFORE INSERT trigger that does nothing else: MySQL's AUTO_INCREMENT.
// - A column stamped with the time of each change, MySQL's ON UPDATE CURRENT_TIMESTAMP:
//       IF (NEW.X IS NOT DISTINCT FROM OLD.X) THEN NEW.X = CURRENT_TIMESTAMP;
//   for one or more columns, in a BEFORE UPDATE trigger that does nothing else. A
//   value the UPDATE itself sets is kept; one it leaves as it was is stamped.

#include <optional>
#include <string>
#include <vector>

namespace bramblecast {

// RDB$TRIGGER_TYPE of the two forms.
inline constexpr int kBeforeInsertTrigger = 1;
inline constexpr int kBeforeUpdateTrigger = 3;

struct GeneratorCounter {
    std::string column;     // as stored
    std::string generator;  // as stored
};

// The counter the trigger's source keeps, when that is all it does.
std::optional<GeneratorCounter> GeneratorCounterOf(const std::string& triggerSource);

// The columns the trigger's source stamps on update, when that is all it does; empty
// otherwise.
std::vector<std::string> ColumnsStampedOnUpdate(const std::string& triggerSource);

// CREATE TRIGGER of the second form on the Firebird table for `columns`.
std::string OnUpdateTriggerStatement(const std::string& table, const std::string& triggerName,
                                     const std::vector<std::string>& columns);

}  // namespace bramblecast
