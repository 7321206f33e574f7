#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace bramblecast {

// The name of a row set's type code ("adInteger" for 3), or "" for a code without a
// name. The transfers decide column types by searching the lower-cased name.
std::string_view DataTypeName(std::int16_t code);

// DataTypeName of a field's type, lower-cased, with a code outside 16 bits treated as
// one without a name.
std::string LowerCaseTypeName(int fieldType);

}  // namespace bramblecast
