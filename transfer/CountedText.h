#pragma once

// Counts as the copy's reports write them.

#include <cstdint>
#include <string>

namespace bramblecast {

// "1,000,000"
std::string GroupedNumber(std::int64_t value);

// The count, grouped, and the word for one or for many of it: "1 row", "1,500 rows".
std::string Counted(std::int64_t count, const char* one, const char* many);

}  // namespace bramblecast
