/*
 * Turns a row set's type code into its name from kDataTypeNames, and into the lower-cased form in
 * which KindOfType looks for fragments.
 */
#include "transfer/DataTypeName.h"

#include "connections/access/CaseInsensitive.h"
#include "connections/access/DataTypes.h"

#include <algorithm>
#include <limits>

namespace bramblecast {

// DataTypeName finds a code by halving the table.
static_assert(std::ranges::is_sorted(kDataTypeNames, {}, &DataTypeNaming::code));

std::string_view DataTypeName(std::int16_t code)
{
    // lower_bound finds the first entry not below the code; the equality test is needed because a
    // missing code lands on the next entry.
    const auto found = std::ranges::lower_bound(kDataTypeNames, int{code}, {}, &DataTypeNaming::code);
    if (found != kDataTypeNames.end() && found->code == code)
        return found->name;
    return {};
}

std::string LowerCaseTypeName(int fieldType)
{
    if (fieldType < std::numeric_limits<std::int16_t>::min() || fieldType > std::numeric_limits<std::int16_t>::max())
        return {};
    std::string name(DataTypeName(static_cast<std::int16_t>(fieldType)));
    MakeLowerAscii(name);
    return name;
}

}  // namespace bramblecast
