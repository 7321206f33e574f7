// The statement texts of both directions against the real engines: every CREATE TABLE is
// accepted, and every literal form stores exactly the value it was made from.

#include "tests/support/FirebirdProbe.h"
#include "transfer/FirebirdTablePlan.h"
#include "transfer/MySqlTablePlan.h"
#include "tests/transfer/SourceFields.h"
#include "connections/access/SqlText.h"
#include "tests/support/TestDatabases.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace bramblecast {
namespace {

using test::FirebirdProbe;
using test::Rows;
using test::ScratchFirebirdFile;
using test::ScratchMySqlDatabase;
using test::SourceField;
using test::Stamp;

using Expected = std::vector<std::optional<std::string>>;

// One source column of every type the row sets report, with the sizes they report.
std::vector<Field> EveryTypeOfColumn()
{
    // Each field is built from a name, a type code, a size and, for the numeric kinds, a precision
    // and scale. Besides every named code, the list includes the unnamed code 137, a zero-size
    // varchar, a numeric of precision 65 and scale 30, and a longvarchar of size 4294967295, the
    // largest 32-bit unsigned value.
    std::vector<Field> fields{
        SourceField("empty", adEmpty, 10), SourceField("small", adSmallInt, 2), SourceField("int", adInteger, 4),
        SourceField("single", adSingle, 4), SourceField("double", adDouble, 8),
        SourceField("currency", adCurrency, 8, 19, 4), SourceField("date", adDate, 8), SourceField("bstr", adBSTR, 10),
        SourceField("idispatch", adIDispatch, 10), SourceField("error", adError, 10), SourceField("bool", adBoolean, 1),
        SourceField("variant", adVariant, 10), SourceField("iunknown", adIUnknown, 10),
        SourceField("decimal", adDecimal, 8, 18, 4), SourceField("tiny", adTinyInt, 1),
        SourceField("utiny", adUnsignedTinyInt, 1), SourceField("usmall", adUnsignedSmallInt, 2),
        SourceField("uint", adUnsignedInt, 4), SourceField("big", adBigInt, 8), SourceField("ubig", adUnsignedBigInt, 8),
        SourceField("filetime", adFileTime, 8), SourceField("guid", adGUID, 38), SourceField("binary", adBinary, 16),
        SourceField("char", adChar, 40), SourceField("wchar", adWChar, 40), SourceField("numeric", adNumeric, 8, 10, 2),
        SourceField("wide", adNumeric, 16, 65, 30), SourceField("userdefined", adUserDefined, 10),
        SourceField("dbdate", adDBDate, 4), SourceField("dbtime", adDBTime, 4), SourceField("stamp", adDBTimeStamp, 8),
        SourceField("chapter", adChapter, 10), SourceField("propvariant", adPropVariant, 10),
        SourceField("varnumeric", adVarNumeric, 8, 9, 3), SourceField("varchar", adVarChar, 1020),
        SourceField("longvarchar", adLongVarChar, 4294967295), SourceField("varwchar", adVarWChar, 400),
        SourceField("longvarwchar", adLongVarWChar, 262140), SourceField("varbinary", adVarBinary, 255),
        SourceField("longvarbinary", adLongVarBinary, 65535), SourceField("unknown", 137, 20),
        SourceField("zero", adVarChar, 0)};
    return fields;
}

// Gives std::to_chars's shortest text for the double, meaning the shortest text that reads back to
// the same value. Read-back values are compared against this text. 64 characters are more than any
// double needs.
std::string Shortest(double value)
{
    char buffer[64];
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

// The float overload makes to_chars give the shortest float text, so 0.1f gives "0.1" rather than
// the longer text of its double expansion.
std::string Shortest(float value)
{
    char buffer[64];
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

std::string EveryByte(std::size_t length)
{
    // Takes i * 7 mod 256. Because 7 is odd, each run of 256 bytes holds every byte value once: i
    // = 37 gives 259 mod 256 = 3. Zero bytes fall at i = 0, 256, 512, and so on.
    std::string bytes(length, '\0');
    for (std::size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<char>(i * 7 % 256);
    return bytes;
}

// About 100 KB of text with quotes, backslashes and characters of every UTF-8 length.
std::string LongText()
{
    std::string text;
    // Appends whole copies of the piece, so the result ends a little past 100000 bytes and never
    // stops inside a multi-byte character.
    while (text.size() < 100000)
        text += "O'Brien \\ caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 '' ";
    return text;
}

// The row and cell counts are checked with ASSERT, so a shape mismatch stops the test at once. A
// differing value reports only its size and first 60 bytes, which keeps 100 KB values from
// flooding the output.
void ExpectRows(const Rows& rows, const std::vector<Expected>& expected)
{
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
        ASSERT_EQ(rows[r].size(), expected[r].size()) << "row " << r;
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            const auto& got = rows[r][c];
            const auto& want = expected[r][c];
            // A NULL-versus-value difference is reported here. The content is compared only when
            // both sides hold a value.
            EXPECT_EQ(got.has_value(), want.has_value()) << "row " << r << " column " << c;
            if (got && want && *got != *want)
                ADD_FAILURE() << "row " << r << " column " << c << ": stored " << got->size() << " bytes \""
                              << got->substr(0, 60) << "\", wrote " << want->size() << " bytes \"" << want->substr(0, 60)
                              << "\"";
        }
    }
}

std::vector<double> RandomDoubles(std::size_t count)
{
    // The fixed seed gives the same values on every run. The listed values come first: the
    // extremes of the type, the smallest subnormal, negative zero and a few fixed numbers, and
    // random ones fill the rest.
    std::mt19937_64 random(20131107);
    std::vector<double> values{DBL_MIN, -DBL_MIN, DBL_MAX, -DBL_MAX, DBL_TRUE_MIN, 0.1, 1e22, 1e23, -0.0,
                               504.29040149605316, 123456789012345680.0, 9007199254740993.0};
    while (values.size() < count) {
        // A random 64-bit pattern read as a double lands in any exponent range. isfinite drops the
        // NaNs and infinities.
        double value = std::bit_cast<double>(random());
        if (std::isfinite(value))
            values.push_back(value);
    }
    return values;
}

std::vector<float> RandomFloats(std::size_t count)
{
    std::mt19937 random(5011970);
    std::vector<float> values{FLT_MIN, FLT_TRUE_MIN, 3.4e38f, -3.4e38f, 3.1415927f, 16777217.0f, 0.1f};
    while (values.size() < count) {
        // The same approach for floats, from 32 random bits.
        float value = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
        // Firebird refuses every literal beyond 3.4e38 for a FLOAT (bound values only).
        if (std::isfinite(value) && std::fabs(value) <= 3.4e38f)
            values.push_back(value);
    }
    return values;
}

// Every plan's CREATE TABLE must run, and each new table must count zero rows. "fits" and "one
// over" put two columns with sizes close to each other side by side. "wide" holds a timestamp and
// 40 columns of about 4000 bytes each.
TEST(FirebirdTransferTexts, CreateTableTextsAreAccepted)
{
    ScratchFirebirdFile file;
    FirebirdProbe probe(file.path());
    std::vector<FirebirdTablePlan> plans{
        FirebirdTablePlan("every type", EveryTypeOfColumn()),
        FirebirdTablePlan("My \"odd\" Table", std::vector<Field>{SourceField("a \"b\" c", adInteger, 4)}),
        FirebirdTablePlan("fits", std::vector<Field>{SourceField("a", adVarChar, 32765), SourceField("b", adVarChar, 32761)}),
        FirebirdTablePlan("one over", std::vector<Field>{SourceField("a", adVarBinary, 32765), SourceField("b", adVarChar, 32762)}),
    };
    std::vector<Field> wide{SourceField("stamp", adDBTimeStamp, 8)};
    // i % 2 alternates the columns: odd i gives a varchar and even i a varbinary, with sizes from
    // 4000 to 4039.
    for (int i = 0; i < 40; ++i)
        wide.push_back(SourceField("c" + std::to_string(i), i % 2 ? adVarChar : adVarBinary, 4000 + i));
    plans.emplace_back("wide", wide);

    for (const FirebirdTablePlan& plan : plans) {
        ASSERT_NO_THROW(probe.Execute(plan.CreateTableText())) << plan.CreateTableText();
        // Quoting the name with QuoteFirebirdName lets the names holding spaces and double quotes
        // be queried back.
        Rows count = probe.Query("SELECT COUNT(*) FROM " + QuoteFirebirdName(plan.TableName()));
        EXPECT_EQ(count.at(0).at(0), "0") << plan.TableName();
    }
}

TEST(FirebirdTransferTexts, LiteralValuesStoreExactValues)
{
    // Covers each kind of value written below. longbin has size 1 << 20, which is 1,048,576.
    const std::vector<Field> fields{
        SourceField("id", adInteger, 4),         SourceField("dbl", adDouble, 8),
        SourceField("flt", adSingle, 4),         SourceField("big", adBigInt, 8),
        SourceField("num", adNumeric, 8, 18, 4), SourceField("wide", adNumeric, 16, 30, 10),
        SourceField("d", adDBDate, 4),           SourceField("t", adDBTime, 4),
        SourceField("ts", adDBTimeStamp, 8),     SourceField("txt", adVarChar, 400),
        SourceField("bin", adVarBinary, 16),     SourceField("longtxt", adLongVarChar, 262140),
        SourceField("longbin", adLongVarBinary, 1 << 20), SourceField("flag", adBoolean, 1),
        SourceField("usmall", adUnsignedSmallInt, 2)};
    FirebirdTablePlan plan("Values", fields);

    const std::string text = std::string("O'Brien \\ a\0b \xF0\x9F\x98\x80", 20);
    // The literal is split so that A is not read as part of the \xFF escape. The length of 3 keeps
    // the leading zero byte, which the pointer-only constructor would stop at.
    const std::string bytes = std::string("\0\xFF" "A", 3);
    const std::string longText = LongText();
    const std::string longBytes = EveryByte(70000);
    // Row 1 holds the low and high ends of each type, such as INT64 min, year 1 and a time at
    // 999900000 ns. Row 2 holds the other ends and empty strings. Row 3 holds default Variants,
    // which are NULL, and values of a kind other than their column: a stamp for the date column, a
    // date for the timestamp column, and "12:30" as text.
    const std::vector<std::vector<Variant>> rows{
        {Variant::Integer(1), Variant::Double(DBL_MIN), Variant::Single(3.3999999e38f),
         Variant::Integer(std::numeric_limits<std::int64_t>::min()), Variant::Decimal("-922337203685477.5808"),
         Variant::Decimal("-12345678901234567890.0123456789"), Variant::Date(1, 1, 1), Variant::Time(23, 59, 59, 999900000),
         Stamp(9999, 12, 31, 23, 59, 59, 999999999), Variant::Text(text), Variant::Binary(bytes),
         Variant::Text(longText), Variant::Binary(longBytes), Variant::Boolean(true), Variant::Unsigned(65535)},
        {Variant::Integer(2), Variant::Double(DBL_TRUE_MIN), Variant::Single(FLT_TRUE_MIN),
         Variant::Integer(std::numeric_limits<std::int64_t>::max()), Variant::Decimal("922337203685477.5807"),
         Variant::Decimal("0.0000000001"), Variant::Date(9999, 12, 31), Variant::Time(0, 0, 0),
         Stamp(2013, 11, 7, 13, 45, 10, 123456789), Variant::Text(""), Variant::Binary(""), Variant::Text(""),
         Variant::Binary(""), Variant::Boolean(false), Variant::Unsigned(0)},
        {Variant::Integer(3), Variant::Double(-DBL_MAX), Variant::Single(-0.1f), Variant::Integer(0), Variant(),
         Variant(), Stamp(1970, 1, 5, 0, 0, 0), Variant(), Variant::Date(1970, 1, 5), Variant::Text("12:30"),
         Variant(), Variant(), Variant(), Variant(), Variant()},
    };
    // Statement 0 is the CREATE TABLE. Each row then gets one INSERT, built by AppendInsertText
    // appending into an empty string.
    std::vector<std::string> statements{plan.CreateTableText()};
    for (const auto& row : rows) {
        statements.emplace_back();
        plan.AppendInsertText(statements.back(), row);
    }
    ScratchFirebirdFile file;
    FirebirdProbe target(file.path());
    ASSERT_NO_THROW(target.Execute(statements.front()));
    for (std::size_t i = 1; i < statements.size(); ++i)
        ASSERT_NO_THROW(target.Execute(statements[i])) << statements[i].substr(0, 400);

    // The read-back values show that Firebird keeps four decimal places of seconds, and that
    // nanoseconds are truncated rather than rounded: 999999999 becomes .9999 and 123456789 becomes
    // .1234. Decimals come back in full, booleans read as "1" and "0", and the crossed date and
    // stamp come back in their column's form.
    ExpectRows(target.Query(R"(SELECT * FROM "Values" ORDER BY "id")"),
               {{"1", Shortest(DBL_MIN), Shortest(3.3999999e38f), "-9223372036854775808", "-922337203685477.5808",
                 "-12345678901234567890.0123456789", "0001-01-01", "23:59:59.9999", "9999-12-31 23:59:59.9999", text,
                 bytes, longText, longBytes, "1", "65535"},
                {"2", Shortest(DBL_TRUE_MIN), Shortest(FLT_TRUE_MIN), "9223372036854775807", "922337203685477.5807",
                 "0.0000000001", "9999-12-31", "00:00:00.0000", "2013-11-07 13:45:10.1234", "", "", "", "", "0", "0"},
                {"3", Shortest(-DBL_MAX), Shortest(-0.1f), "0", std::nullopt, std::nullopt, "1970-01-05", std::nullopt,
                 "1970-01-05 00:00:00.0000", "12:30", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                 std::nullopt}});
}

TEST(FirebirdTransferTexts, FloatingPointLiteralsReadBackExactly)
{
    const std::vector<double> doubles = RandomDoubles(3000);
    const std::vector<float> floats = RandomFloats(doubles.size());
    FirebirdTablePlan plan("numbers", std::vector<Field>{SourceField("id", adInteger, 4), SourceField("d", adDouble, 8),
                                                         SourceField("f", adSingle, 4)});
    std::vector<std::string> statements{plan.CreateTableText()};
    for (std::size_t i = 0; i < doubles.size(); ++i) {
        statements.emplace_back();
        plan.AppendInsertText(statements.back(), std::vector<Variant>{Variant::Integer(static_cast<std::int64_t>(i)),
                                                                      Variant::Double(doubles[i]), Variant::Single(floats[i])});
    }
    ScratchFirebirdFile file;
    FirebirdProbe probe(file.path());
    probe.Execute(statements.front());
    // The CREATE runs alone first. All the INSERTs then go in one Execute call that takes the
    // vector.
    ASSERT_NO_THROW(probe.Execute(std::vector<std::string>(statements.begin() + 1, statements.end())));

    Rows rows = probe.Query(R"(SELECT "d", "f" FROM "numbers" ORDER BY "id")");
    ASSERT_EQ(rows.size(), doubles.size());
    int mismatches = 0;
    // Stops reporting after 10 mismatches, so a systematic fault gives a short report. The
    // statement shown is i + 1 because statement 0 is the CREATE.
    for (std::size_t i = 0; i < rows.size() && mismatches < 10; ++i) {
        if (rows[i][0] != Shortest(doubles[i]) || rows[i][1] != Shortest(floats[i])) {
            ++mismatches;
            ADD_FAILURE() << "wrote " << statements[i + 1] << ", read " << *rows[i][0] << " and " << *rows[i][1];
        }
    }
}

// MariaDB sends a DOUBLE in a text that reads back to the same double.
double ReadDouble(const std::optional<std::string>& text)
{
    // Starts as NaN, so a NULL cell or text that from_chars cannot read gives NaN, whose bits
    // match no written value.
    double value = std::numeric_limits<double>::quiet_NaN();
    if (text)
        std::from_chars(text->data(), text->data() + text->size(), value);
    return value;
}

// Compares bits rather than using ==, so the sign of zero counts: -0.0 and 0.0 differ here.
bool SameDouble(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

TEST(MySqlTransferTexts, CreateTableTextsAreAccepted)
{
    ScratchMySqlDatabase database;
    // The names with backquotes, double quotes and spaces exercise CreateTableText and
    // QuoteMySqlName.
    for (const MySqlTablePlan& plan :
         {MySqlTablePlan("every type", EveryTypeOfColumn()),
          MySqlTablePlan("my `odd` \"Table\"", std::vector<Field>{SourceField("a`b c", adInteger, 4)})}) {
        ASSERT_NO_THROW(database.Execute(plan.CreateTableText())) << plan.CreateTableText();
        EXPECT_EQ(database.Query("SELECT COUNT(*) FROM " + QuoteMySqlName(plan.TableName())).at(0).at(0), "0");
    }
}

TEST(MySqlTransferTexts, LiteralValuesStoreExactValues)
{
    // The columns as a Firebird row set reports them.
    const std::vector<Field> fields{
        SourceField("id", adInteger, 4),         SourceField("dbl", adDouble, 8),
        SourceField("flt", adSingle, 4),         SourceField("big", adBigInt, 8),
        SourceField("num", adNumeric, 8, 19, 4), SourceField("d", adDBDate, 4),
        SourceField("t", adDBTime, 4),           SourceField("ts", adDBTimeStamp, 8),
        SourceField("txt", adVarChar, 400),      SourceField("bin", adVarBinary, 16),
        SourceField("longtxt", adLongVarChar, 8), SourceField("longbin", adLongVarBinary, 8),
        SourceField("flag", adBoolean, 1),       SourceField("ubig", adUnsignedBigInt, 8)};
    MySqlTablePlan plan("Values", fields);

    const std::string text = std::string("O'Brien \\ a\0b \\0 \xF0\x9F\x98\x80 \\'", 26);
    const std::string bytes = std::string("\0\xFF" "A", 3);
    const std::string longText = LongText();
    const std::string longBytes = EveryByte(300000);
    const std::vector<std::vector<Variant>> rows{
        {Variant::Integer(1), Variant::Double(DBL_MIN), Variant::Single(FLT_MAX),
         Variant::Integer(std::numeric_limits<std::int64_t>::min()), Variant::Decimal("-922337203685477.5808"),
         Variant::Date(1, 1, 1), Variant::Time(23, 59, 59, 999900000), Stamp(9999, 12, 31, 23, 59, 59, 999900000),
         Variant::Text(text), Variant::Binary(bytes), Variant::Text(longText), Variant::Binary(longBytes),
         Variant::Boolean(true), Variant::Unsigned(std::numeric_limits<std::uint64_t>::max())},
        {Variant::Integer(2), Variant::Double(DBL_TRUE_MIN), Variant::Single(FLT_TRUE_MIN),
         Variant::Integer(std::numeric_limits<std::int64_t>::max()), Variant::Decimal("922337203685477.5807"),
         Variant::Date(9999, 12, 31), Variant::Time(0, 0, 0), Stamp(2013, 11, 7, 13, 45, 10, 123400000),
         Variant::Text(""), Variant::Binary(""), Variant::Text(""), Variant::Binary(""), Variant::Boolean(false),
         Variant::Unsigned(0)},
        {Variant::Integer(3), Variant::Double(-DBL_MAX), Variant::Single(-0.1f), Variant(), Variant(), Variant(),
         Variant(), Variant(), Variant::Text("2013-11-07"), Variant(), Variant(), Variant(), Variant(), Variant()},
    };
    // Builds one INSERT with many rows: InsertHead comes once, then each row's values are appended
    // with a comma between rows.
    std::string statement = plan.InsertHead();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i > 0)
            statement += ',';
        plan.AppendRowValues(statement, rows[i]);
    }
    ScratchMySqlDatabase database;
    database.Execute(plan.CreateTableText());
    ASSERT_NO_THROW(database.Execute(statement));
    std::string single;
    // A row of default Variants, all NULL, sent through the single-row AppendInsertText. It
    // becomes the fourth stored row, the one whose id is NULL.
    plan.AppendInsertText(single, std::vector<Variant>(rows[2].size()));
    ASSERT_NO_THROW(database.Execute(single)) << single;

    // The float column is read through CAST AS DOUBLE so that from_chars can check it bit by bit.
    // The binary columns are read as HEX so their bytes compare as text. ORDER BY id IS NULL, id
    // puts the NULL-id row last.
    Rows stored = database.Query("SELECT id, dbl, CAST(flt AS DOUBLE), big, num, d, t, ts, txt, HEX(bin), longtxt, "
                                 "HEX(longbin), flag, ubig FROM `Values` ORDER BY id IS NULL, id");
    ASSERT_EQ(stored.size(), 4u);
    EXPECT_TRUE(SameDouble(ReadDouble(stored[0][1]), DBL_MIN));
    EXPECT_TRUE(SameDouble(ReadDouble(stored[1][1]), DBL_TRUE_MIN));
    EXPECT_TRUE(SameDouble(ReadDouble(stored[2][1]), -DBL_MAX));
    EXPECT_TRUE(SameDouble(ReadDouble(stored[0][2]), double{FLT_MAX}));
    EXPECT_TRUE(SameDouble(ReadDouble(stored[1][2]), double{FLT_TRUE_MIN}));
    EXPECT_TRUE(SameDouble(ReadDouble(stored[2][2]), double{-0.1f}));
    std::string longBytesHex;
    // Builds the upper-case hex that HEX(longbin) returns: two digits per byte, high nibble first,
    // so byte 7 gives "07".
    for (unsigned char c : longBytes) {
        static constexpr char kDigits[] = "0123456789ABCDEF";
        longBytesHex += kDigits[c >> 4];
        longBytesHex += kDigits[c & 15];
    }
    // The floating columns were already checked bit by bit above. They are cleared here to match
    // the nullopt cells in the expected rows.
    for (auto& row : stored) {
        row[1].reset();
        row[2].reset();
    }
    // The date column reads back with a time of 00:00:00. A time keeps four decimal places only
    // when it has a fraction. The largest unsigned 64-bit value is stored in full.
    ExpectRows(stored, {{"1", std::nullopt, std::nullopt, "-9223372036854775808", "-922337203685477.5808",
                         "0001-01-01 00:00:00", "23:59:59.9999", "9999-12-31 23:59:59.9999", text, "00FF41", longText,
                         longBytesHex, "1", "18446744073709551615"},
                        {"2", std::nullopt, std::nullopt, "9223372036854775807", "922337203685477.5807",
                         "9999-12-31 00:00:00", "00:00:00", "2013-11-07 13:45:10.1234", "", "", "", "", "0", "0"},
                        {"3", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                         std::nullopt, "2013-11-07", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
                        {std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                         std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                         std::nullopt, std::nullopt}});
}

TEST(MySqlTransferTexts, FloatingPointLiteralsReadBackExactly)
{
    std::vector<double> doubles = RandomDoubles(2000);
    // MariaDB stores -0 as 0: the one double it cannot hold.
    std::erase_if(doubles, [](double d) { return d == 0 && std::signbit(d); });
    const std::vector<float> floats = RandomFloats(doubles.size());
    // Unlike the other tests, these fields are given no size.
    MySqlTablePlan plan("numbers", std::vector<Field>{SourceField("id", adInteger), SourceField("d", adDouble),
                                                      SourceField("f", adSingle)});
    std::string statement = plan.InsertHead();
    for (std::size_t i = 0; i < doubles.size(); ++i) {
        if (i > 0)
            statement += ',';
        plan.AppendRowValues(statement, std::vector<Variant>{Variant::Integer(static_cast<std::int64_t>(i)),
                                                             Variant::Double(doubles[i]), Variant::Single(floats[i])});
    }
    ScratchMySqlDatabase database;
    database.Execute(plan.CreateTableText());
    ASSERT_NO_THROW(database.Execute(statement));
    Rows rows = database.Query("SELECT d, CAST(f AS DOUBLE) FROM numbers ORDER BY id");
    ASSERT_EQ(rows.size(), doubles.size());
    int mismatches = 0;
    // Both columns go through ReadDouble and SameDouble, so a float counts only when its double
    // widening matches bit for bit.
    for (std::size_t i = 0; i < rows.size() && mismatches < 10; ++i) {
        if (!SameDouble(ReadDouble(rows[i][0]), doubles[i]) || !SameDouble(ReadDouble(rows[i][1]), floats[i])) {
            ++mismatches;
            ADD_FAILURE() << "wrote " << Shortest(doubles[i]) << " and " << Shortest(floats[i]) << ", read "
                          << *rows[i][0] << " and " << *rows[i][1];
        }
    }
}

}  // namespace
}  // namespace bramblecast
