/*
 * Unit tests, with no server, of how MySqlTablePlan turns source fields and rows into MySQL
 * statement text. They check the column type chosen for each ADO type code, the CREATE TABLE and
 * INSERT texts, back-quoted names, and how text, numbers, dates and bytes are written as literals.
 * They also check that a column widened for non-UTF-8 text becomes a BLOB whose values are written
 * in hex. ValueText builds a one-column plan named t and returns what AppendValue writes for
 * column 0. InsertText returns a plan's whole INSERT for one row.
 */
#include "transfer/MySqlTablePlan.h"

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
using test::InsertText;

// This fixes the helper template to MySqlTablePlan, so each call reads as ValueText(field, value).
constexpr auto ValueText = &test::ValueText<MySqlTablePlan>;

TEST(MySqlTablePlan, MapsEveryTypeName)
{
    struct Case {
        Field field;
        const char* typeText;
    };
    // Most codes fall back to TEXT, and so does the unnamed code 137. Length does not matter for
    // VARCHAR, which stays TEXT at 80. Decimal types carry the field's precision and scale, an
    // unsigned int widens to BIGINT, and a timestamp gets DATETIME(4).
    const Case cases[] = {
        {SourceField("c", adEmpty), "TEXT"},
        {SourceField("c", adSmallInt), "SMALLINT"},
        {SourceField("c", adInteger), "INT"},
        {SourceField("c", adSingle), "FLOAT"},
        {SourceField("c", adDouble), "DOUBLE"},
        {SourceField("c", adCurrency, 8, 19, 4), "TEXT"},
        {SourceField("c", adDate), "DATETIME"},
        {SourceField("c", adBSTR), "TEXT"},
        {SourceField("c", adIDispatch), "TEXT"},
        {SourceField("c", adError), "TEXT"},
        {SourceField("c", adBoolean), "TEXT"},
        {SourceField("c", adVariant), "TEXT"},
        {SourceField("c", adIUnknown), "TEXT"},
        {SourceField("c", adDecimal, 8, 18, 4), "DECIMAL(18,4)"},
        {SourceField("c", adTinyInt), "SMALLINT"},
        {SourceField("c", adUnsignedTinyInt), "SMALLINT"},
        {SourceField("c", adUnsignedSmallInt), "INT"},
        {SourceField("c", adUnsignedInt), "BIGINT"},
        {SourceField("c", adBigInt), "BIGINT"},
        {SourceField("c", adUnsignedBigInt), "BIGINT UNSIGNED"},
        {SourceField("c", adFileTime), "TEXT"},
        {SourceField("c", adGUID), "TEXT"},
        {SourceField("c", adBinary, 16), "LONGBLOB"},
        {SourceField("c", adChar, 10), "TEXT"},
        {SourceField("c", adWChar, 10), "TEXT"},
        {SourceField("c", adNumeric, 8, 19, 4), "DECIMAL(19,4)"},
        {SourceField("c", adUserDefined), "TEXT"},
        {SourceField("c", adDBDate), "DATETIME"},
        {SourceField("c", adDBTime), "TEXT"},
        {SourceField("c", adDBTimeStamp), "DATETIME(4)"},
        {SourceField("c", adChapter), "TEXT"},
        {SourceField("c", adPropVariant), "TEXT"},
        {SourceField("c", adVarNumeric, 8, 10, 2), "DECIMAL(10,2)"},
        {SourceField("c", adVarChar, 80), "TEXT"},
        {SourceField("c", adLongVarChar), "LONGTEXT"},
        {SourceField("c", adVarWChar, 80), "TEXT"},
        {SourceField("c", adLongVarWChar), "LONGTEXT"},
        {SourceField("c", adVarBinary, 16), "LONGBLOB"},
        {SourceField("c", adLongVarBinary), "LONGBLOB"},
        {SourceField("c", 137), "TEXT"},
    };
    for (const Case& c : cases) {
        MySqlTablePlan plan("t", std::vector<Field>{c.field});
        // The type code is streamed so that a failing case names itself.
        EXPECT_EQ(plan.Columns().at(0).typeText, c.typeText) << "type " << c.field.Type;
    }
}

TEST(MySqlTablePlan, WorkedExample)
{
    const std::vector<Field> fields{SourceField("ID", adInteger, 4), SourceField("NAME", adVarChar, 20),
                                    SourceField("SINCE", adVarChar, 10), SourceField("NOTE", adVarChar, 40)};
    MySqlTablePlan plan("CUSTOMER", fields);
    // The table is always utf8mb4 with the binary collation, and every value is quoted, including
    // the integer 7 shown as '7'. An empty Variant becomes NULL, and the apostrophe in O'Brien is
    // doubled.
    EXPECT_EQ(plan.CreateTableText(), "CREATE TABLE `CUSTOMER`(`ID` INT,`NAME` TEXT,`SINCE` TEXT,`NOTE` TEXT)"
                                      " CHARACTER SET utf8mb4 COLLATE utf8mb4_bin;");
    EXPECT_EQ(InsertText(plan, {Variant::Integer(7), Variant::Text("O'Brien"), Variant::Text("2013-11-07"), Variant()}),
              "INSERT INTO `CUSTOMER` VALUES('7', 'O''Brien', '2013-11-07', NULL)");
}

TEST(MySqlTablePlan, RowShapesAndManyRowsInOneStatement)
{
    MySqlTablePlan single("one", std::vector<Field>{SourceField("v", adVarChar, 10)});
    EXPECT_EQ(InsertText(single, {Variant::Text("")}), "INSERT INTO `one` VALUES('')");
    EXPECT_EQ(InsertText(single, {Variant()}), "INSERT INTO `one` VALUES(NULL)");

    MySqlTablePlan plan("t", std::vector<Field>{SourceField("a", adInteger), SourceField("b", adVarChar, 10)});
    EXPECT_EQ(InsertText(plan, {Variant(), Variant::Text("x")}), "INSERT INTO `t` VALUES(NULL, 'x')");
    EXPECT_EQ(InsertText(plan, {Variant::Integer(1), Variant()}), "INSERT INTO `t` VALUES('1', NULL)");

    // InsertHead and AppendRowValues build a many-row INSERT. The caller writes the comma between
    // rows.
    std::string statement = plan.InsertHead();
    plan.AppendRowValues(statement, std::vector<Variant>{Variant::Integer(1), Variant::Text("a")});
    statement += ',';
    std::vector<Field> rowSet{SourceField("a", adInteger), SourceField("b", adVarChar, 10)};
    rowSet[0].Value = Variant::Integer(2);
    // This overload takes each column's value from an index accessor, here a row set's fields.
    // rowSet[1].Value is left empty and comes out as NULL.
    plan.AppendRowValues(statement, [&](std::size_t i) -> const Variant& { return rowSet[i].Value; });
    EXPECT_EQ(statement, "INSERT INTO `t` VALUES('1', 'a'),('2', NULL)");

    // A row with fewer values than the plan has columns is refused.
    EXPECT_THROW(InsertText(plan, {Variant()}), std::invalid_argument);
}

TEST(MySqlTablePlan, NamesAreQuotedWithBackQuotesDoubled)
{
    // A back quote inside a name is doubled, and spaces are kept inside the quotes.
    MySqlTablePlan plan("my `odd` table", std::vector<Field>{SourceField("a`b c", adInteger)});
    EXPECT_EQ(plan.CreateTableText(),
              "CREATE TABLE `my ``odd`` table`(`a``b c` INT) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin;");
    EXPECT_EQ(plan.InsertHead(), "INSERT INTO `my ``odd`` table` VALUES");
}

TEST(MySqlTablePlan, TextArrivesAsItLeft)
{
    const Field text = SourceField("c", adVarChar, 100);
    // Quotes are doubled, a backslash is doubled and a NUL becomes \0, because MySQL's default
    // mode reads backslash escapes. So a backslash followed by a quote becomes four backslashes'
    // worth of text, as checked below.
    EXPECT_EQ(ValueText(text, Variant::Text("O'Brien")), "'O''Brien'");
    EXPECT_EQ(ValueText(text, Variant::Text("a\\b")), "'a\\\\b'");
    EXPECT_EQ(ValueText(text, Variant::Text(std::string("a\0b", 3))), "'a\\0b'");
    EXPECT_EQ(ValueText(text, Variant::Text("\\'")), "'\\\\'''");
    EXPECT_EQ(ValueText(text, Variant::Text("\xF0\x9F\x98\x80")), "'\xF0\x9F\x98\x80'");
    // Text that looks like a time, range, fraction or date still goes out as quoted text,
    // unchanged.
    for (const char* lookalike : {"12:30", "3-4", "1/2", "2013-11-07"})
        EXPECT_EQ(ValueText(text, Variant::Text(lookalike)), std::string("'") + lookalike + "'");
    EXPECT_EQ(ValueText(SourceField("l", adLongVarChar), Variant::Text("")), "''");
}

TEST(MySqlTablePlan, DatesTimesAndNumbers)
{
    // A date in a DATETIME column gets a midnight time.
    EXPECT_EQ(ValueText(SourceField("d", adDBDate), Variant::Date(2013, 11, 7)), "'2013-11-07 00:00:00'");
    const Field stamp = SourceField("s", adDBTimeStamp);
    EXPECT_EQ(ValueText(stamp, Stamp(2013, 11, 7, 13, 45, 10)), "'2013-11-07 13:45:10'");
    // The fraction keeps only its significant digits: 123400000 ns gives .1234, and 500000000 ns
    // gives .5.
    EXPECT_EQ(ValueText(stamp, Stamp(2013, 11, 7, 13, 45, 10, 123400000)), "'2013-11-07 13:45:10.1234'");
    EXPECT_EQ(ValueText(SourceField("t", adDBTime), Variant::Time(13, 45, 10, 500000000)), "'13:45:10.5'");

    EXPECT_EQ(ValueText(SourceField("i", adBigInt), Variant::Integer(std::numeric_limits<std::int64_t>::min())),
              "'-9223372036854775808'");
    EXPECT_EQ(ValueText(SourceField("n", adNumeric, 8, 18, 4), Variant::Decimal("-92233720368547.7580")),
              "'-92233720368547.7580'");
    // Doubles are written with enough digits to read back to the same bits.
    EXPECT_EQ(ValueText(SourceField("d", adDouble), Variant::Double(504.29040149605316)), "'504.29040149605316'");
    EXPECT_EQ(ValueText(SourceField("d", adDouble), Variant::Double(DBL_MIN)), "'2.2250738585072014e-308'");
    EXPECT_EQ(ValueText(SourceField("f", adSingle), Variant::Single(3.1415927f)), "'3.1415927'");
    // 3.4028235e38, read as a double, lies beyond the largest float and MySQL refuses it.
    EXPECT_EQ(ValueText(SourceField("f", adSingle), Variant::Single(FLT_MAX)), "'3.4028234663852886e+38'");
    EXPECT_EQ(ValueText(SourceField("b", adBoolean), Variant::Boolean(false)), "'0'");
}

TEST(MySqlTablePlan, TextThatIsNotUtf8BecomesBytes)
{
    const std::vector<Field> fields{SourceField("v", adVarChar, 10), SourceField("b", adLongVarChar, 2147483647),
                                    SourceField("ok", adVarChar, 10)};
    // The widening list pairs with the fields by position. BytesNotUtf8 turns a short text column
    // into BLOB and a long one into LONGBLOB. The column left at None stays TEXT.
    MySqlTablePlan plan("t", fields, std::vector<Widening>{Widening::BytesNotUtf8, Widening::BytesNotUtf8, Widening::None});
    EXPECT_EQ(plan.CreateTableText(),
              "CREATE TABLE `t`(`v` BLOB,`b` LONGBLOB,`ok` TEXT) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin;");
    // A widened column writes every value in hex, even valid text, so a' becomes X'6127' while the
    // plain column doubles its quote.
    EXPECT_EQ(InsertText(plan, {Variant::Text("\xE9\x80"), Variant::Text("a'"), Variant::Text("a'")}),
              "INSERT INTO `t` VALUES(X'E980', X'6127', 'a''')");
    EXPECT_EQ(plan.Columns()[1].widening, Widening::BytesNotUtf8);
}

TEST(MySqlTablePlan, BytesAsHex)
{
    const Field blob = SourceField("b", adLongVarBinary);
    // Bytes are written as uppercase hex, and an empty value gives X''. Text sent to a binary
    // column is written in hex too.
    EXPECT_EQ(ValueText(blob, Variant::Binary(std::string("\0\xFF" "A", 3))), "X'00FF41'");
    EXPECT_EQ(ValueText(blob, Variant::Binary("")), "X''");
    EXPECT_EQ(ValueText(blob, Variant::Text("hi")), "X'6869'");
}

}  // namespace
}  // namespace bramblecast
