/*
 * Tests that Variant turns every kind of value into text without locale effects or lost digits,
 * that a null stays apart from an empty text, and that ValueOrDefault swaps in the default only
 * for a null. Floating-point values are checked twice: once by their expected text, and once by
 * reading the text back with std::from_chars and comparing the result, sign included.
 */
#include "connections/access/Variant.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>

using namespace bramblecast;

TEST(VariantText, NumbersAreLocaleFreeAndExact)
{
    EXPECT_EQ(Variant::Integer(std::numeric_limits<std::int64_t>::min()).ToText(), "-9223372036854775808");
    EXPECT_EQ(Variant::Unsigned(std::numeric_limits<std::uint64_t>::max()).ToText(), "18446744073709551615");
    EXPECT_EQ(Variant::Decimal("12.30").ToText(), "12.30");
    EXPECT_EQ(Variant::Boolean(true).ToText(), "1");
    EXPECT_EQ(Variant::Boolean(false).ToText(), "0");
    // Single text is float's own shortest form, so 3.1415927f shows eight significant digits, not
    // the longer expansion the same value needs as a double.
    EXPECT_EQ(Variant::Single(3.1415927f).ToText(), "3.1415927");
    EXPECT_EQ(Variant::Double(0.1).ToText(), "0.1");
}

TEST(VariantText, FloatingPointReadsBackBitIdentical)
{
    // The list covers the smallest normal double, the smallest subnormal, the largest finite
    // double and negative zero. Because -0.0 == 0.0, only the signbit check catches a lost minus
    // sign.
    for (double d : {0.1, 1.0 / 3.0, 2.2250738585072014e-308, 4.9e-324, 1.7976931348623157e308, -0.0, 123456789.125}) {
        std::string text = Variant::Double(d).ToText();
        double back = 0;
        std::from_chars(text.data(), text.data() + text.size(), back);
        EXPECT_EQ(std::signbit(back), std::signbit(d)) << text;
        EXPECT_EQ(back, d) << text;
    }
    for (float f : {3.4028235e38f, 1.17549435e-38f, 1.0e-45f, 16777217.0f, 0.3f}) {
        std::string text = Variant::Single(f).ToText();
        float back = 0;
        std::from_chars(text.data(), text.data() + text.size(), back);
        EXPECT_EQ(back, f) << text;
    }
}

TEST(VariantText, DatesAndTimesShowFractionsOnlyWhenNotZero)
{
    EXPECT_EQ(Variant::Date(1970, 1, 5).ToText(), "1970-01-05");
    EXPECT_EQ(Variant::Date(5, 3, 9).ToText(), "0005-03-09");
    EXPECT_EQ(Variant::Time(13, 45, 10).ToText(), "13:45:10");
    // The fifth argument gives the leading minus, and the hours may go past 24, so this duration
    // prints three hour digits.
    EXPECT_EQ(Variant::Time(838, 59, 59, 0, true).ToText(), "-838:59:59");
    DateTimeParts p{2013, 11, 7, 13, 45, 10, 0};
    EXPECT_EQ(Variant::DateTime(p).ToText(), "2013-11-07 13:45:10");
    p.nanosecond = 123400000;
    // 123400000 ns is 0.1234 s, and the trailing zeros are dropped. 1000 ns in the next case needs
    // six places and prints as .000001.
    EXPECT_EQ(Variant::DateTime(p).ToText(), "2013-11-07 13:45:10.1234");
    p.nanosecond = 1000;
    EXPECT_EQ(Variant::DateTime(p).ToText(), "2013-11-07 13:45:10.000001");
}

TEST(VariantText, NullIsNotTheEmptyText)
{
    Variant null;
    Variant empty = Variant::Text("");
    EXPECT_TRUE(null.IsNull());
    EXPECT_FALSE(empty.IsNull());
    EXPECT_FALSE(null == empty);
    EXPECT_EQ(null.ToText(), "");
}

TEST(VariantText, BytesPassThroughUnchanged)
{
    std::string bytes("\0\xff'\\\"", 5);
    EXPECT_EQ(Variant::Binary(bytes).Bytes(), bytes);
    EXPECT_EQ(Variant::Text("ünï 𝄞").ToText(), "ünï 𝄞");
}

TEST(ValueOrDefault, OnlyNullTakesTheDefault)
{
    EXPECT_EQ(ValueOrDefault(Variant(), Variant::Text("")), Variant::Text(""));
    EXPECT_EQ(ValueOrDefault(Variant(), Variant::Integer(5)), Variant::Integer(5));

    const Variant empty = ValueOrDefault(Variant::Text(""), Variant::Text("default"));
    EXPECT_EQ(empty.kind(), Variant::Kind::Text);
    EXPECT_EQ(empty.Bytes(), "");
    EXPECT_EQ(ValueOrDefault(Variant::Integer(0), Variant::Text("")), Variant::Integer(0));
}
