/*
 * Unit tests of FirebirdTablePlan, needing no database. They check how each source field type maps
 * to a Firebird column type and numeric flag, and the CREATE TABLE and INSERT texts the plan
 * builds. They also check how each Variant is written as a literal for its column: quoting, dates
 * and times, exact numbers, hex bytes and BLOB concatenation. Further tests cover the record-size
 * rule that turns the largest VARCHARs into BLOBs, decimals too wide for DECIMAL, and widened
 * columns. Fields come from SourceField and TextField, and single literals from ValueText.
 */
#include "transfer/FirebirdTablePlan.h"

#include "tests/transfer/SourceFields.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <vector>

namespace bramblecast {
namespace {

using test::SourceField;
using test::Stamp;
using test::TextField;
using test::InsertText;

// Binds the test helper to FirebirdTablePlan, so the calls below read ValueText(field, value).
constexpr auto ValueText = &test::ValueText<FirebirdTablePlan>;

TEST(FirebirdTablePlan, MapsEveryTypeName)
{
    struct Case {
        Field field;
        const char* typeText;
        bool numeric;
    };
    // Shows several conversions. Unsigned types move to the next wider signed type: unsigned small
    // to INTEGER, unsigned int to BIGINT. Types with no own mapping, including the unknown 137,
    // fall back to a UTF8 VARCHAR of the defined size. A variable numeric of precision 30 becomes
    // VARCHAR(32), leaving room for sign and point.
    const Case cases[] = {
        {SourceField("c", adEmpty, 10), "VARCHAR(10) CHARACTER SET UTF8", false},
        {SourceField("c", adSmallInt, 2), "SMALLINT", true},
        {SourceField("c", adInteger, 4), "INTEGER", true},
        {SourceField("c", adSingle, 4), "FLOAT", true},
        {SourceField("c", adDouble, 8), "DOUBLE PRECISION", true},
        {SourceField("c", adCurrency, 8, 15, 4), "NUMERIC(15,4)", true},
        {SourceField("c", adDate, 8), "DATE", false},
        {SourceField("c", adBSTR, 10), "VARCHAR(10) CHARACTER SET UTF8", false},
        {SourceField("c", adIDispatch, 10), "VARCHAR(10) CHARACTER SET UTF8", false},
        {SourceField("c", adError, 10), "VARCHAR(10) CHARACTER SET UTF8", false},
        {SourceField("c", adBoolean, 1), "SMALLINT", true},
        {SourceField("c", adVariant, 10), "VARCHAR(10) CHARACTER SET UTF8", false},
        {SourceField("c", adIUnknown, 10), "VARCHAR(10) CHARACTER SET UTF8", false},
        {SourceField("c", adDecimal, 8, 10, 2), "DECIMAL(10,2)", true},
        {SourceField("c", adTinyInt, 1), "SMALLINT", true},
        {SourceField("c", adUnsignedTinyInt, 1), "SMALLINT", true},
        {SourceField("c", adUnsignedSmallInt, 2), "INTEGER", true},
        {SourceField("c", adUnsignedInt, 4), "BIGINT", true},
        {SourceField("c", adBigInt, 8), "BIGINT", true},
        {SourceField("c", adUnsignedBigInt, 8), "BIGINT", true},
        {SourceField("c", adFileTime, 10), "VARCHAR(10) CHARACTER SET UTF8", false},
        {SourceField("c", adGUID, 38), "VARCHAR(38) CHARACTER SET UTF8", false},
        {SourceField("c", adBinary, 16), "VARCHAR(16) CHARACTER SET OCTETS", false},
        {SourceField("c", adChar, 10), "VARCHAR(10) CHARACTER SET UTF8", false},
        {SourceField("c", adWChar, 10), "VARCHAR(10) CHARACTER SET UTF8", false},
        {SourceField("c", adNumeric, 8, 18, 4), "NUMERIC(18,4)", true},
        {SourceField("c", adUserDefined, 10), "VARCHAR(10) CHARACTER SET UTF8", false},
        {SourceField("c", adDBDate, 4), "DATE", false},
        {SourceField("c", adDBTime, 4), "TIME", false},
        {SourceField("c", adDBTimeStamp, 8), "TIMESTAMP", false},
        {SourceField("c", adChapter, 10), "VARCHAR(10) CHARACTER SET UTF8", false},
        {SourceField("c", adPropVariant, 10), "VARCHAR(10) CHARACTER SET UTF8", false},
        {SourceField("c", adVarNumeric, 16, 30, 10), "VARCHAR(32) CHARACTER SET UTF8", false},
        {TextField("c", adVarChar, 20), "VARCHAR(20) CHARACTER SET UTF8", false},
        {TextField("c", adLongVarChar, 65535), "BLOB SUB_TYPE TEXT CHARACTER SET UTF8", false},
        {SourceField("c", adVarWChar, 10), "VARCHAR(10) CHARACTER SET UTF8", false},
        {SourceField("c", adLongVarWChar, 10), "VARCHAR(10) CHARACTER SET UTF8", false},
        {SourceField("c", adVarBinary, 255), "VARCHAR(255) CHARACTER SET OCTETS", false},
        {SourceField("c", adLongVarBinary, 4294967295), "BLOB SUB_TYPE BINARY", false},
        {SourceField("c", 137, 10), "VARCHAR(10) CHARACTER SET UTF8", false},
    };
    // at(0) throws if the plan produced no column, instead of reading past the end.
    for (const Case& c : cases) {
        FirebirdTablePlan plan("t", std::vector<Field>{c.field});
        const FirebirdTargetColumn& column = plan.Columns().at(0);
        EXPECT_EQ(column.typeText, c.typeText) << "type " << c.field.Type;
        EXPECT_EQ(column.numeric, c.numeric) << "type " << c.field.Type;
    }
}

TEST(FirebirdTablePlan, WorkedExample)
{
    const std::vector<Field> fields{SourceField("id", adInteger, 4), TextField("name", adVarChar, 20),
                                    SourceField("born", adDBDate, 4), SourceField("price", adNumeric, 8, 10, 2)};
    FirebirdTablePlan plan("people", fields);
    EXPECT_EQ(plan.CreateTableText(),
              R"(CREATE TABLE "people"("id" INTEGER,"name" VARCHAR(20) CHARACTER SET UTF8,"born" DATE,)"
              R"("price" NUMERIC(10,2)))");
    EXPECT_EQ(plan.ParameterisedInsertText(), R"(INSERT INTO "people" VALUES(?,?,?,?))");
    // Dates are written quoted as MM/DD/YYYY, a quote inside a text is doubled, and an empty
    // Variant becomes NULL.
    EXPECT_EQ(InsertText(plan, {Variant::Integer(1), Variant::Text("O'Brien"), Variant::Date(1970, 1, 5), Variant()}),
              R"(INSERT INTO "people" VALUES(1, 'O''Brien', '01/05/1970', NULL))");
}

TEST(FirebirdTablePlan, RowShapes)
{
    FirebirdTablePlan single("one", std::vector<Field>{SourceField("v", adVarChar, 10)});
    EXPECT_EQ(InsertText(single, {Variant::Text("x")}), R"(INSERT INTO "one" VALUES('x'))");
    EXPECT_EQ(InsertText(single, {Variant()}), R"(INSERT INTO "one" VALUES(NULL))");

    FirebirdTablePlan three("t", std::vector<Field>{SourceField("a", adInteger), SourceField("b", adVarChar, 10),
                                                    SourceField("c", adDouble)});
    EXPECT_EQ(InsertText(three, {Variant(), Variant::Text(""), Variant()}), R"(INSERT INTO "t" VALUES(NULL, '', NULL))");

    // The same text when the caller reads the values through the row set.
    std::vector<Field> rowSet{SourceField("a", adInteger), SourceField("b", adVarChar, 10), SourceField("c", adDouble)};
    rowSet[0].Value = Variant::Integer(-7);
    rowSet[1].Value = Variant::Text("it's");
    rowSet[2].Value = Variant::Double(2.5);
    std::string text = "kept ";
    // Appends to the text already there rather than replacing it, reading each value through the
    // index callback.
    three.AppendInsertText(text, [&](std::size_t i) -> const Variant& { return rowSet[i].Value; });
    EXPECT_EQ(text, R"(kept INSERT INTO "t" VALUES(-7, 'it''s', 2.5))");

    // Two values for three columns throw std::invalid_argument.
    EXPECT_THROW(InsertText(three, {Variant(), Variant()}), std::invalid_argument);
}

TEST(FirebirdTablePlan, NamesAreQuotedWithQuotesDoubled)
{
    FirebirdTablePlan plan(R"(My "odd" table)", std::vector<Field>{SourceField(R"(a"b c)", adInteger)});
    // Each name is wrapped in double quotes with any inner double quote doubled, in both the table
    // name and the column names.
    EXPECT_EQ(plan.CreateTableText(), R"(CREATE TABLE "My ""odd"" table"("a""b c" INTEGER))");
    EXPECT_EQ(InsertText(plan, {Variant::Integer(1)}), R"(INSERT INTO "My ""odd"" table" VALUES(1))");
}

TEST(FirebirdTablePlan, TextIsWrittenAsItStands)
{
    const Field text = SourceField("c", adVarChar, 100);
    // Only quotes are doubled. Two quotes give the outer pair plus four, six in all. Backslash,
    // NUL byte and four-byte UTF-8 pass through unchanged in the lines after.
    EXPECT_EQ(ValueText(text, Variant::Text("''")), "''''''");
    EXPECT_EQ(ValueText(text, Variant::Text("a\\b")), "'a\\b'");
    EXPECT_EQ(ValueText(text, Variant::Text(std::string("a\0b", 3))), std::string("'a\0b'", 5));
    EXPECT_EQ(ValueText(text, Variant::Text("\xF0\x9F\x98\x80")), "'\xF0\x9F\x98\x80'");
    // Texts that look like dates or times are not dates in a text column.
    for (const char* lookalike : {"12:30", "3-4", "1/2", "2013-11-07"})
        EXPECT_EQ(ValueText(text, Variant::Text(lookalike)), std::string("'") + lookalike + "'");
    // A value of another kind in a text column is quoted too.
    EXPECT_EQ(ValueText(text, Variant::Integer(5)), "'5'");
}

TEST(FirebirdTablePlan, DatesAndTimes)
{
    const Field date = SourceField("d", adDBDate, 4);
    const Field time = SourceField("t", adDBTime, 4);
    const Field stamp = SourceField("s", adDBTimeStamp, 8);
    EXPECT_EQ(ValueText(date, Variant::Date(1, 1, 1)), "'01/01/0001'");
    // A stamp whose time is midnight goes into a DATE column as the date alone. With a time of
    // day, as further down, the time is kept.
    EXPECT_EQ(ValueText(date, Stamp(2013, 11, 7, 0, 0, 0)), "'11/07/2013'");
    EXPECT_EQ(ValueText(stamp, Stamp(2013, 11, 7, 13, 45, 10)), "'11/07/2013 13:45:10'");
    EXPECT_EQ(ValueText(stamp, Variant::Date(2013, 11, 7)), "'11/07/2013 00:00:00'");
    // The fraction is printed with trailing zeros dropped, so 500000000 ns gives .5.
    EXPECT_EQ(ValueText(stamp, Stamp(2013, 11, 7, 13, 45, 10, 500000000)), "'11/07/2013 13:45:10.5'");
    // Firebird keeps 1/10000 s and refuses more digits: the rest is cut, never rounded
    // up into the next second.
    EXPECT_EQ(ValueText(stamp, Stamp(2013, 11, 7, 23, 59, 59, 999999999)), "'11/07/2013 23:59:59.9999'");
    // 99999 ns is below one ten-thousandth of a second, so after cutting no fraction digit remains
    // and none is printed.
    EXPECT_EQ(ValueText(stamp, Stamp(2013, 11, 7, 13, 45, 10, 99999)), "'11/07/2013 13:45:10'");
    EXPECT_EQ(ValueText(time, Variant::Time(13, 45, 10)), "'13:45:10'");
    EXPECT_EQ(ValueText(time, Variant::Time(8, 5, 0, 120000000)), "'08:05:00.12'");
    // A time of day in a DATE column is not dropped silently: Firebird refuses the row.
    EXPECT_EQ(ValueText(date, Stamp(2013, 11, 7, 13, 45, 10)), "'11/07/2013 13:45:10'");
    // A time beyond the day (MySQL allows it) is written as it is, for Firebird to refuse.
    EXPECT_EQ(ValueText(time, Variant::Time(838, 59, 59, 0, true)), "'-838:59:59'");
}

TEST(FirebirdTablePlan, NumbersAreUnquotedAndExact)
{
    const Field integer = SourceField("i", adBigInt, 8);
    const Field decimal = SourceField("n", adNumeric, 8, 10, 2);
    const Field dbl = SourceField("d", adDouble, 8);
    const Field flt = SourceField("f", adSingle, 4);
    EXPECT_EQ(ValueText(integer, Variant::Integer(std::numeric_limits<std::int64_t>::min())), "-9223372036854775808");
    EXPECT_EQ(ValueText(integer, Variant::Unsigned(std::numeric_limits<std::uint64_t>::max())), "18446744073709551615");
    EXPECT_EQ(ValueText(SourceField("b", adBoolean, 1), Variant::Boolean(true)), "1");
    EXPECT_EQ(ValueText(decimal, Variant::Decimal("-12.30")), "-12.30");
    EXPECT_EQ(ValueText(dbl, Variant::Double(0.1)), "0.1");
    EXPECT_EQ(ValueText(dbl, Variant::Double(-1e22)), "-1e+22");
    EXPECT_EQ(ValueText(dbl, Variant::Double(123456789012345680.0)), "123456789012345680");
    // Negative zero keeps its sign in exponent form.
    EXPECT_EQ(ValueText(dbl, Variant::Double(-0.0)), "-0e0");
    EXPECT_EQ(ValueText(flt, Variant::Single(3.1415927f)), "3.1415927");
    // Seventeen digits are more than Firebird reads exactly: mantissa and power of two.
    EXPECT_EQ(ValueText(dbl, Variant::Double(504.29040149605316)), "277236580110369e0/549755813888");
    // A divisor too large for one integer is written as a chain of divisions.
    EXPECT_EQ(ValueText(dbl, Variant::Double(DBL_MIN)),
              "1e0/4611686018427387904/4611686018427387904/4611686018427387904/4611686018427387904/"
              "4611686018427387904/4611686018427387904/4611686018427387904/4611686018427387904/"
              "4611686018427387904/4611686018427387904/4611686018427387904/4611686018427387904/"
              "4611686018427387904/4611686018427387904/4611686018427387904/4611686018427387904/"
              "1073741824");
    // The largest double is written as its mantissa followed by multiplications.
    EXPECT_EQ(ValueText(dbl, Variant::Double(DBL_MAX)).substr(0, 22), "9007199254740991e0*461");
}

TEST(FirebirdTablePlan, OnlyNumbersGoUnquotedIntoNumericColumns)
{
    const Field decimal = SourceField("n", adNumeric, 8, 10, 2);
    // A decimal that is not a plain number, such as one with a trailing point, a missing leading
    // digit or extra text, is quoted, so it cannot enter the statement as SQL.
    EXPECT_EQ(ValueText(decimal, Variant::Decimal("1); DROP TABLE x; --")), "'1); DROP TABLE x; --'");
    EXPECT_EQ(ValueText(decimal, Variant::Decimal("1.")), "'1.'");
    EXPECT_EQ(ValueText(decimal, Variant::Decimal("-.5")), "'-.5'");
    // A text value is quoted even in a numeric column, and an empty text becomes ''.
    EXPECT_EQ(ValueText(decimal, Variant::Text("12")), "'12'");
    EXPECT_EQ(ValueText(SourceField("i", adInteger, 4), Variant::Text("")), "''");
}

TEST(FirebirdTablePlan, BinaryValuesAsHex)
{
    const Field binary = SourceField("b", adVarBinary, 16);
    // Each byte is written as two uppercase hex digits inside X'...', and an empty value gives
    // X''.
    EXPECT_EQ(ValueText(binary, Variant::Binary(std::string("\0\xFF" "A", 3))), "X'00FF41'");
    EXPECT_EQ(ValueText(binary, Variant::Binary("")), "X''");
    // A text in a binary column is written as the hex of its bytes.
    EXPECT_EQ(ValueText(binary, Variant::Text("hi")), "X'6869'");
    // Bytes from a column of unknown type keep every byte as well.
    EXPECT_EQ(ValueText(SourceField("u", 137, 4), Variant::Binary("\x01")), "X'01'");
}

TEST(FirebirdTablePlan, ValuesLongerThanALiteralBecomeABlobConcatenation)
{
    const Field blob = SourceField("t", adLongVarChar, 262140);
    // "é" is two bytes; the piece boundary at 65535 bytes would fall inside one.
    std::string text;
    // This builds 35000 two-byte characters, 70000 bytes in all. The first piece stops at 65534
    // bytes rather than 65535, so no character is split, and the rest (4466 bytes) follows.
    for (int i = 0; i < 35000; ++i)
        text += "\xC3\xA9";
    const std::string written = ValueText(blob, Variant::Text(text));
    const std::string expected =
        "CAST('" + text.substr(0, 65534) + "' AS BLOB SUB_TYPE TEXT)||'" + text.substr(65534) + "'";
    EXPECT_TRUE(written == expected) << written.substr(0, 40) << "..." << written.substr(written.size() - 40);

    const std::string bytes(65536, '\x7F');
    const std::string hex = ValueText(SourceField("b", adLongVarBinary, 1 << 20), Variant::Binary(bytes));
    EXPECT_EQ(hex.substr(0, 7), "CAST(X'");
    // For 65536 bytes the first piece holds 65535 and the last byte goes alone into the second
    // piece.
    EXPECT_EQ(hex.substr(hex.size() - 35), "7F' AS BLOB SUB_TYPE BINARY)||X'7F'");

    const std::string limit(65535, 'q');
    // A value of exactly 65535 single-byte characters still fits one plain literal.
    EXPECT_EQ(ValueText(blob, Variant::Text(limit)), "'" + limit + "'");
}

TEST(FirebirdTablePlan, VarCharLengthLimitsCountTheBytesOfTheirCharacterSet)
{
    // 32765 bytes at most: 8191 UTF-8 characters of four bytes, or 32765 bytes.
    FirebirdTablePlan plan("t", std::vector<Field>{TextField("a", adVarChar, 8191), TextField("b", adVarChar, 8192),
                                                   SourceField("c", adVarBinary, 32765),
                                                   SourceField("d", adVarBinary, 32766), TextField("e", adVarChar, 0)});
    // The checks are by bytes. 8191 four-byte characters make 32764 bytes and stay VARCHAR, while
    // 8192 make 32768 and become a BLOB. A VARCHAR of 0 is written as VARCHAR(1).
    EXPECT_EQ(plan.CreateTableText(),
              R"(CREATE TABLE "t"("a" VARCHAR(8191) CHARACTER SET UTF8,"b" BLOB SUB_TYPE TEXT CHARACTER SET UTF8,)"
              R"("c" BLOB SUB_TYPE BINARY,"d" BLOB SUB_TYPE BINARY,"e" VARCHAR(1) CHARACTER SET UTF8))")
        << "c fits alone, but not beside a: the record is too long until it is a BLOB";
    // A latin1 column, reported in the bytes of the utf8mb4 connection, is as long in
    // characters as it was declared.
    Field latin1 = TextField("l", adVarChar, 20);
    EXPECT_EQ(FirebirdTablePlan("t", std::vector<Field>{latin1}).Columns()[0].typeText,
              "VARCHAR(20) CHARACTER SET UTF8");
}

TEST(FirebirdTablePlan, LargestVarCharsBecomeBlobsUntilTheRecordFits)
{
    // 4 bytes of null flags + (32765 + 2) + (32761 + 2) = 65535: fits exactly.
    FirebirdTablePlan fits("t", std::vector<Field>{SourceField("a", adVarBinary, 32765),
                                                   SourceField("b", adVarBinary, 32761)});
    // The first column takes 32765 plus 2 bytes after 4 bytes of null flags, ending at 32771. The
    // second's length word is aligned to 32772, and 32761 plus 2 bytes end exactly at 65535.
    EXPECT_EQ(fits.RecordBytes(), 65535u);
    EXPECT_EQ(fits.CreateTableText(),
              R"(CREATE TABLE "t"("a" VARCHAR(32765) CHARACTER SET OCTETS,"b" VARCHAR(32761) CHARACTER SET OCTETS))");

    // One byte more, through the alignment of the second column.
    FirebirdTablePlan over("t", std::vector<Field>{SourceField("a", adVarBinary, 32765),
                                                   SourceField("b", adVarBinary, 32762)});
    // One more byte gives 65536, over the limit, so the largest column, "a", becomes a BLOB.
    EXPECT_EQ(over.CreateTableText(),
              R"(CREATE TABLE "t"("a" BLOB SUB_TYPE BINARY,"b" VARCHAR(32762) CHARACTER SET OCTETS))");

    // Five texts of 5000 characters (20000 bytes each): the first three (largest first,
    // then leftmost) go.
    std::vector<Field> fields{SourceField("id", adInteger, 4)};
    for (const char* name : {"p", "q", "r", "s", "t"})
        fields.push_back(TextField(name, adVarChar, 5000));
    fields.push_back(TextField("big", adVarChar, 6000));
    FirebirdTablePlan many("t", fields);
    // Columns are taken largest first, so "big" (24000 bytes) goes before the equal 5000-character
    // columns. Among those the leftmost go first: "p", then "q".
    EXPECT_EQ(many.CreateTableText(),
              R"(CREATE TABLE "t"("id" INTEGER,"p" BLOB SUB_TYPE TEXT CHARACTER SET UTF8,)"
              R"("q" BLOB SUB_TYPE TEXT CHARACTER SET UTF8,"r" VARCHAR(5000) CHARACTER SET UTF8,)"
              R"("s" VARCHAR(5000) CHARACTER SET UTF8,"t" VARCHAR(5000) CHARACTER SET UTF8,)"
              R"("big" BLOB SUB_TYPE TEXT CHARACTER SET UTF8))");
    EXPECT_LE(many.RecordBytes(), FirebirdTablePlan::kLongestRecord);

    // Forty utf8mb4 VARCHAR(500): 2002 bytes each in UTF8, 80088 in all. Eight become
    // BLOBs, and with one fewer the record would not fit.
    std::vector<Field> forty;
    for (int i = 0; i < 40; ++i)
        forty.push_back(TextField("c" + std::to_string(i), adVarChar, 500));
    FirebirdTablePlan wide("t", forty);
    int blobs = 0;
    for (const FirebirdTargetColumn& column : wide.Columns())
        blobs += column.typeText == "BLOB SUB_TYPE TEXT CHARACTER SET UTF8" ? 1 : 0;
    // All forty columns are the same size, so the leftmost eight become BLOBs and column 8 is the
    // first VARCHAR left.
    EXPECT_EQ(blobs, 8);
    EXPECT_EQ(wide.Columns()[8].typeText, "VARCHAR(500) CHARACTER SET UTF8");
    EXPECT_LE(wide.RecordBytes(), FirebirdTablePlan::kLongestRecord);
    // Turning one BLOB back into a 2002-byte VARCHAR, minus the 8 bytes the BLOB took, would
    // exceed the limit. This shows eight is the fewest that fit.
    EXPECT_GT(wide.RecordBytes() + 2002 - 8, FirebirdTablePlan::kLongestRecord);
}

TEST(FirebirdTablePlan, ExactNumbersAboveEighteenDigitsTravelAsText)
{
    FirebirdTablePlan plan("t", std::vector<Field>{SourceField("n", adNumeric, 16, 30, 10),
                                                   SourceField("m", adDecimal, 8, 18, 0),
                                                   SourceField("f", adNumeric, 16, 20, 20)});
    // Precision 18 stays DECIMAL. Above it, the column becomes a VARCHAR of precision plus 2
    // (30,10 gives 32), or plus 3 when every digit is a fraction digit (20,20 gives 23).
    EXPECT_EQ(plan.CreateTableText(), R"(CREATE TABLE "t"("n" VARCHAR(32) CHARACTER SET UTF8,"m" DECIMAL(18,0),)"
                                      R"("f" VARCHAR(23) CHARACTER SET UTF8))")
        << "room for the sign, the point and, when every digit is a fraction digit, the 0 before the point";
    // Values of the text-typed columns are quoted, and the DECIMAL value stays an unquoted number.
    EXPECT_EQ(InsertText(plan, {Variant::Decimal("-12345678901234567890.0123456789"), Variant::Decimal("999999999999999999"),
                                Variant::Decimal("-0.12345678901234567890")}),
              R"(INSERT INTO "t" VALUES('-12345678901234567890.0123456789', 999999999999999999, )"
              R"('-0.12345678901234567890'))");
}

TEST(FirebirdTablePlan, WidenedColumnsHoldTheSourcesOwnText)
{
    const std::vector<Field> fields{SourceField("took", adDBTime, 6), SourceField("count", adUnsignedBigInt, 8),
                                    SourceField("at", adDBTime, 6)};
    const std::vector<Widening> widenings{Widening::TimeBeyondADay, Widening::UnsignedBeyondBigInt, Widening::None};
    FirebirdTablePlan plan("t", fields, widenings);
    // The widenings run parallel to the fields. A time beyond a day becomes VARCHAR(17), and an
    // unsigned value beyond BIGINT becomes VARCHAR(20), the digits of the largest 64-bit unsigned
    // value. None keeps TIME.
    EXPECT_EQ(plan.CreateTableText(), R"(CREATE TABLE "t"("took" VARCHAR(17) CHARACTER SET UTF8,)"
                                      R"("count" VARCHAR(20) CHARACTER SET UTF8,"at" TIME))");
    EXPECT_EQ(plan.Columns()[0].widening, Widening::TimeBeyondADay);
    EXPECT_EQ(plan.Columns()[2].widening, Widening::None);
    // Widened columns get the source's own text, quoted: the negative hours, and the full unsigned
    // number as digits.
    EXPECT_EQ(InsertText(plan, {Variant::Time(838, 59, 59, 0, true), Variant::Unsigned(18446744073709551615u),
                                Variant::Time(1, 2, 3)}),
              R"(INSERT INTO "t" VALUES('-838:59:59', '18446744073709551615', '01:02:03'))");
    EXPECT_EQ(InsertText(plan, {Variant::Time(100, 0, 0, 500000000), Variant::Unsigned(7), Variant()}),
              R"(INSERT INTO "t" VALUES('100:00:00.5', '7', NULL))");

    // A widening list whose length differs from the field count throws std::invalid_argument.
    EXPECT_THROW(FirebirdTablePlan("t", fields, std::vector<Widening>{Widening::None}), std::invalid_argument);
}

}  // namespace
}  // namespace bramblecast
