#include "transfer/DataTypeName.h"

#include "connections/access/CaseInsensitive.h"

#include <algorithm>
#include <array>
#include <limits>
#include <utility>

namespace bramblecast {

namespace {

constexpr std::array<std::pair<std::int16_t, std::string_view>, 39> kTypeNames{{
    {0, "adEmpty"},
    {2, "adSmallInt"},
    {3, "adInteger"},
    {4, "adSingle"},
    {5, "adDouble"},
    {6, "adCurrency"},
    {7, "adDate"},
    {8, "adBSTR"},
    {9, "adIDispatch"},
    {10, "adError"},
    {11, "adBoolean"},
    {12, "adVariant"},
    {13, "adIUnknown"},
    {14, "adDecimal"},
    {16, "adTinyInt"},
    {17, "adUnsignedTinyInt"},
    {18, "adUnsignedSmallInt"},
    {19, "adUnsignedInt"},
    {20, "adBigInt"},
    {21, "adUnsignedBigInt"},
    {64, "adFileTime"},
    {72, "adGUID"},
    {128, "adBinary"},
    {129, "adChar"},
    {130, "adWChar"},
    {131, "adNumeric"},
    {132, "adUserDefined"},
    {133, "adDBDate"},
    {134, "adDBTime"},
    {135, "adDBTimeStamp"},
    {136, "adChapter"},
    {138, "adPropVariant"},
    {139, "adVarNumeric"},
    {200, "adVarChar"},
    {201, "adLongVarChar"},
    {202, "adVarWChar"},
    {203, "adLongVarWChar"},
    {204, "adVarBinary"},
    {205, "adLongVarBinary"},
}};

}  // namespace

std::string_view DataTypeName(std::int16_t code)
{
    auto found = std::lower_bound(kTypeNames.begin(), kTypeNames.end(), code,
                                  [](const auto& entry, std::int16_t c) { return entry.first < c; });
    if (found != kTypeNames.end() && found->first == code)
        return found->second;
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
