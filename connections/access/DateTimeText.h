#pragma once

// Dates and times as text: the one writer of their digits and the one reader of the
// forms the program and the engines write ("2013-11-07", "-838:59:59.5", the two
// joined by a blank).

#include "connections/access/Variant.h"

#include <string>
#include <string_view>

namespace bramblecast {

// Firebird keeps the fraction of a second in units of 1/10000 s: four digits, and
// refuses a literal with more; finer digits are cut, never rounded up.
constexpr int kFirebirdFractionDigits = 4;
constexpr int kNanosecondsPerFirebirdFraction = 100000;

// Whether the parts name a moment other than midnight.
bool HasTimeOfDay(const DateTimeParts& parts);

// `value` in decimal with at least `width` digits, a minus sign first when negative.
void AppendPadded(std::string& out, int value, int width);

// How a date's fields stand in its text: yyyy-mm-dd, or mm/dd/yyyy, which Firebird
// reads month first because of the "/".
enum class DateOrder { YearFirst, MonthFirst };
void AppendDate(std::string& out, const DateTimeParts& parts, DateOrder order = DateOrder::YearFirst);

// [-]hh:nn:ss, the hours with as many digits as they take, and the fraction of a
// second cut to `fractionDigits` digits, its trailing zeros dropped, left out when
// nothing remains: 13:45:10, 838:59:59, 13:45:10.5.
void AppendClockTime(std::string& out, const DateTimeParts& parts, int fractionDigits = 9);

// Reads "y-m-d", "[-]h:mm[:ss[.f]]" or the two joined by a blank or "T", blanks
// around them ignored, into `parts`; says which halves were there. False for any
// other text.
bool ScanDateTime(std::string_view text, DateTimeParts& parts, bool& hasDate, bool& hasTime);

}  // namespace bramblecast
