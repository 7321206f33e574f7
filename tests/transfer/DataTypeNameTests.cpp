/*
 * Checks that DataTypeName and LowerCaseTypeName map a numeric field-type code to its ad-prefixed
 * name, and give the empty name for any code outside the listed set.
 */
#include "transfer/DataTypeName.h"

#include <gtest/gtest.h>

#include <utility>

namespace bramblecast {
namespace {

TEST(DataTypeName, NamesEveryKnownCode)
{
    // The known codes are not contiguous: 1, 15 and 137 fall in gaps, as do most values between 21
    // and 200. The next test checks some of these gaps.
    const std::pair<int, const char*> known[] = {
        {0, "adEmpty"}, {2, "adSmallInt"}, {3, "adInteger"}, {4, "adSingle"}, {5, "adDouble"},
        {6, "adCurrency"}, {7, "adDate"}, {8, "adBSTR"}, {9, "adIDispatch"}, {10, "adError"},
        {11, "adBoolean"}, {12, "adVariant"}, {13, "adIUnknown"}, {14, "adDecimal"}, {16, "adTinyInt"},
        {17, "adUnsignedTinyInt"}, {18, "adUnsignedSmallInt"}, {19, "adUnsignedInt"}, {20, "adBigInt"},
        {21, "adUnsignedBigInt"}, {64, "adFileTime"}, {72, "adGUID"}, {128, "adBinary"}, {129, "adChar"},
        {130, "adWChar"}, {131, "adNumeric"}, {132, "adUserDefined"}, {133, "adDBDate"}, {134, "adDBTime"},
        {135, "adDBTimeStamp"}, {136, "adChapter"}, {138, "adPropVariant"}, {139, "adVarNumeric"},
        {200, "adVarChar"}, {201, "adLongVarChar"}, {202, "adVarWChar"}, {203, "adLongVarWChar"},
        {204, "adVarBinary"}, {205, "adLongVarBinary"},
    };
    for (const auto& [code, name] : known)
        EXPECT_EQ(DataTypeName(static_cast<std::int16_t>(code)), name) << "code " << code;
}

TEST(DataTypeName, CodesWithoutANameGiveTheEmptyName)
{
    // Includes both ends of the 16-bit range and several negative codes, so no code gets a name by
    // wrapping around.
    for (int code : {1, 15, 137, 140, 199, 206, 32767, -1, -3, -32768})
        EXPECT_EQ(DataTypeName(static_cast<std::int16_t>(code)), "") << "code " << code;
}

TEST(DataTypeName, LowerCaseNameOfAFieldType)
{
    EXPECT_EQ(LowerCaseTypeName(203), "adlongvarwchar");
    EXPECT_EQ(LowerCaseTypeName(18), "adunsignedsmallint");
    // LowerCaseTypeName takes a wider integer. 65539 cut to 16 bits would be 3 (adInteger), and
    // the test requires the empty name instead.
    EXPECT_EQ(LowerCaseTypeName(206), "");
    // A type beyond 16 bits is not mistaken for the code in its low bits.
    EXPECT_EQ(LowerCaseTypeName(65536 + 3), "");
}

}  // namespace
}  // namespace bramblecast
