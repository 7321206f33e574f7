#pragma once

// The type codes a row set reports for a field, each with its name, written once:
// the enumeration and the table of names are both made from the one list below.

#include <array>
#include <string_view>

// Every type code in rising order, as X(name, code).
#define BRAMBLECAST_DATA_TYPES(X) \
    X(adEmpty, 0)             \
    X(adSmallInt, 2)          \
    X(adInteger, 3)           \
    X(adSingle, 4)            \
    X(adDouble, 5)            \
    X(adCurrency, 6)          \
    X(adDate, 7)              \
    X(adBSTR, 8)              \
    X(adIDispatch, 9)         \
    X(adError, 10)            \
    X(adBoolean, 11)          \
    X(adVariant, 12)          \
    X(adIUnknown, 13)         \
    X(adDecimal, 14)          \
    X(adTinyInt, 16)          \
    X(adUnsignedTinyInt, 17)  \
    X(adUnsignedSmallInt, 18) \
    X(adUnsignedInt, 19)      \
    X(adBigInt, 20)           \
    X(adUnsignedBigInt, 21)   \
    X(adFileTime, 64)         \
    X(adGUID, 72)             \
    X(adBinary, 128)          \
    X(adChar, 129)            \
    X(adWChar, 130)           \
    X(adNumeric, 131)         \
    X(adUserDefined, 132)     \
    X(adDBDate, 133)          \
    X(adDBTime, 134)          \
    X(adDBTimeStamp, 135)     \
    X(adChapter, 136)         \
    X(adPropVariant, 138)     \
    X(adVarNumeric, 139)      \
    X(adVarChar, 200)         \
    X(adLongVarChar, 201)     \
    X(adVarWChar, 202)        \
    X(adLongVarWChar, 203)    \
    X(adVarBinary, 204)       \
    X(adLongVarBinary, 205)

namespace bramblecast {

enum DataTypeEnum : int {
#define BRAMBLECAST_DATA_TYPE_ENUMERATOR(name, code) name = code,
    BRAMBLECAST_DATA_TYPES(BRAMBLECAST_DATA_TYPE_ENUMERATOR)
#undef BRAMBLECAST_DATA_TYPE_ENUMERATOR
};

struct DataTypeNaming {
    int code;
    std::string_view name;
};

// Every type code with its name ("adInteger" for 3), in rising order of code.
inline constexpr std::array kDataTypeNames{
#define BRAMBLECAST_DATA_TYPE_NAMING(name, code) DataTypeNaming{code, #name},
    BRAMBLECAST_DATA_TYPES(BRAMBLECAST_DATA_TYPE_NAMING)
#undef BRAMBLECAST_DATA_TYPE_NAMING
};

}  // namespace bramblecast

#undef BRAMBLECAST_DATA_TYPES
