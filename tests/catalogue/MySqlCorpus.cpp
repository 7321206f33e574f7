/*
 * Builds the test corpus declared in MySqlCorpus.h: one column per MySQL type, with each row's
 * MySQL literal and expected Firebird text, plus the helpers that create, copy and check it.
 * MySqlCorpus() rebuilds the same values on every call, so creation and both checks agree.
 * CreateMySqlCorpus fills the table through the literals. ExpectMySqlCorpusInFirebird reads the
 * Firebird copy back row by row against each cell's inFirebird. ExpectMySqlCorpusCameBack needs
 * the table named original that KeepOriginalOfMySqlCorpus makes, and it compares each column
 * through its sameValue template after substituting the column name.
 */
#include "tests/catalogue/MySqlCorpus.h"

#include "tests/catalogue/CorpusTable.h"
#include "tests/catalogue/SendCommandFixture.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <charconv>

namespace bramblecast::test {

namespace {

// std::to_chars with no format writes the shortest digits that read back as the same value of that
// type, so a float and the double holding it print differently. 64 characters hold any float or
// double written this way.
template <typename Number>
std::string Shortest(Number value)
{
    char buffer[64];
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

// A float written as the exact digits of its double, which MySQL stores as that float.
std::string FloatLiteral(float value) { return Shortest(static_cast<double>(value)); }

// Worked: for 3.1415927f the literal is its double's digits, 3.1415927410125732, while Firebird is
// expected to show the float's own shortest digits, 3.1415927.
CorpusCell Float(CorpusRow row, float value) { return {row, FloatLiteral(value), Shortest(value)}; }
// A double's shortest digits serve both as the literal and as the expected Firebird text.
CorpusCell Double(CorpusRow row, double value) { return {row, Shortest(value), Shortest(value)}; }
// A value whose MySQL literal and Firebird text are the same characters.
CorpusCell Same(CorpusRow row, const std::string& text) { return {row, text, text}; }
// The literal goes between single quotes unchanged, and only dates and times are passed here. A
// nullopt expected value means Firebird must hold NULL, as it must for zero dates.
CorpusCell Quoted(CorpusRow row, const std::string& literal, std::optional<std::string> inFirebird)
{
    return {row, "'" + literal + "'", std::move(inFirebird)};
}
// Text and Bytes leave the writing of the literal to MySqlText and MySqlBytes, and expect Firebird
// to give back the raw bytes.
CorpusCell Text(CorpusRow row, const std::string& bytes) { return {row, MySqlText(bytes), bytes}; }
CorpusCell Bytes(CorpusRow row, const std::string& bytes) { return {row, MySqlBytes(bytes), bytes}; }

const std::string kGrin = "\xF0\x9F\x98\x80";
// Quotes, a backslash before a quote, characters of every UTF-8 length, line ends.
const std::string kAwkwardPattern = "O'Brien \\' \"q\" caf\xC3\xA9 \xE2\x82\xAC " + kGrin + " \\\\ \r\n\t`";

// Each template compares o, the original, with b, the returned table, at column {c}. MySQL's <=>
// is true when both sides are NULL, so cells left NULL count as equal. BINARY compares bytes, so
// case, collation and trailing spaces all count. kSameText first turns the original into text for
// columns that come back as TEXT.
const char* const kSameNumber = "o.{c} <=> b.{c}";
const char* const kSameBytes = "BINARY o.{c} <=> BINARY b.{c}";
const char* const kSameText = "BINARY CAST(o.{c} AS CHAR) <=> BINARY b.{c}";

// Each column of a table made from the corpus as "name type", the id column first.
std::vector<std::string> ColumnsAs(const std::vector<CorpusColumn>& corpus, const std::string& idColumn,
                                   std::string CorpusColumn::*type)
{
    // The member pointer picks which type to list. The same corpus gives "id INTEGER", "tiny
    // SMALLINT", and so on for Firebird, and "id int(11)", "tiny smallint(6)", and so on for the
    // returned MySQL table.
    std::vector<std::string> columns{idColumn};
    for (const CorpusColumn& column : corpus)
        columns.push_back(column.name + " " + column.*type);
    return columns;
}

}  // namespace

std::vector<CorpusColumn> MySqlCorpus()
{
    // grins is twenty copies of kGrin. The char column takes its first 40 bytes and the varchar
    // column takes all of it.
    std::string grins;
    for (int i = 0; i < 20; ++i)
        grins += kGrin;
    // Long texts at three sizes fill the TEXT, MEDIUMTEXT and LONGTEXT columns. The largest one
    // repeats a pattern that puts kGrin and a backslash before the awkward pattern.
    const std::string text64k = TextOfLength(65535, kAwkwardPattern);
    const std::string text100k = TextOfLength(100000, kAwkwardPattern);
    const std::string text150k = TextOfLength(150000, kGrin + "\\" + kAwkwardPattern);

    // A row with no cell holds NULL, so kNull appears in no column, and kBeyondBigInt and
    // kBeyondADay appear only in ubig and time. For fraction, sameValue drops the microseconds
    // below 1/10000 s before comparing: .123456 loses 56 and becomes .123400, matching Firebird's
    // .1234, and .000099 loses all 99. year and bit add 0 to compare as numbers with SMALLINT.
    // Cells written in braces set literal and Firebird text apart: 0 reads 0.0000 in
    // NUMERIC(18,4), '' reads as four zero bytes in BINARY(4), and b'101' reads as the bytes 00 05
    // in BIT(12).
    return {
        {"tiny", "TINYINT", "SMALLINT", "smallint(6)", kSameNumber, "",
         {Same(kLargest, "127"), Same(kMostNegative, "-128"), Same(kAwkward, "7"), Same(kEmpty, "0"),
          Same(kSmallest, "1")}},
        {"utiny", "TINYINT UNSIGNED", "SMALLINT", "smallint(6)", kSameNumber, "",
         {Same(kLargest, "255"), Same(kEmpty, "0")}},
        {"small", "SMALLINT", "SMALLINT", "smallint(6)", kSameNumber, "",
         {Same(kLargest, "32767"), Same(kMostNegative, "-32768"), Same(kEmpty, "0")}},
        {"usmall", "SMALLINT UNSIGNED", "INTEGER", "int(11)", kSameNumber, "",
         {Same(kLargest, "65535"), Same(kEmpty, "0")}},
        {"year", "YEAR", "SMALLINT", "smallint(6)", "o.{c} + 0 <=> b.{c}", "",
         {Same(kLargest, "2155"), Same(kMostNegative, "1901"), Same(kAwkward, "2013"), Same(kEmpty, "0")}},
        {"medium", "MEDIUMINT", "INTEGER", "int(11)", kSameNumber, "",
         {Same(kLargest, "8388607"), Same(kMostNegative, "-8388608"), Same(kEmpty, "0")}},
        {"umedium", "MEDIUMINT UNSIGNED", "BIGINT", "bigint(20)", kSameNumber, "",
         {Same(kLargest, "16777215"), Same(kEmpty, "0")}},
        {"int", "INT", "INTEGER", "int(11)", kSameNumber, "",
         {Same(kLargest, "2147483647"), Same(kMostNegative, "-2147483648"), Same(kEmpty, "0")}},
        {"uint", "INT UNSIGNED", "BIGINT", "bigint(20)", kSameNumber, "",
         {Same(kLargest, "4294967295"), Same(kEmpty, "0")}},
        {"big", "BIGINT", "BIGINT", "bigint(20)", kSameNumber, "",
         {Same(kLargest, "9223372036854775807"), Same(kMostNegative, "-9223372036854775808"), Same(kEmpty, "0")}},
        {"ubig", "BIGINT UNSIGNED", "VARCHAR(20) UTF8", "text", kSameText,
         "Firebird's BIGINT ends at 2^63-1: a column holding more travels as its digits and comes back as TEXT",
         {Same(kLargest, "9223372036854775807"), Same(kEmpty, "0"), Same(kBeyondBigInt, "18446744073709551615")}},
        {"float", "FLOAT", "FLOAT", "float", kSameNumber, "",
         {Float(kLargest, FLT_MAX), Float(kMostNegative, -FLT_MAX), Float(kAwkward, 3.1415927f),
          Float(kEmpty, 0.0f), Float(kSmallest, FLT_TRUE_MIN)}},
        {"double", "DOUBLE", "DOUBLE PRECISION", "double", kSameNumber, "",
         {Double(kLargest, DBL_MAX), Double(kMostNegative, -DBL_MAX), Double(kAwkward, 0.30000000000000004),
          Double(kEmpty, 0.0), Double(kSmallest, DBL_TRUE_MIN)}},
        {"wide", "DECIMAL(30,10)", "VARCHAR(32) UTF8", "text", kSameText,
         "Firebird keeps at most 18 exact digits: DECIMAL(30,10) travels as its exact text and comes back as TEXT",
         {Same(kLargest, "99999999999999999999.9999999999"), Same(kMostNegative, "-99999999999999999999.9999999999"),
          Same(kAwkward, "12345678901234567890.0123456789"), {kEmpty, "0", "0.0000000000"},
          Same(kSmallest, "0.0000000001")}},
        {"exact", "DECIMAL(18,4)", "NUMERIC(18,4)", "decimal(19,4)", kSameNumber, "",
         {Same(kLargest, "99999999999999.9999"), Same(kMostNegative, "-99999999999999.9999"), Same(kAwkward, "0.1234"),
          {kEmpty, "0", "0.0000"}, Same(kSmallest, "0.0001")}},
        {"date", "DATE", "DATE", "datetime", "IF(o.{c} = '0000-00-00', NULL, CAST(o.{c} AS DATETIME)) <=> b.{c}",
         "a DATE comes back as a DATETIME at 00:00:00; a zero date reads as NULL and Firebird has none",
         {Quoted(kLargest, "9999-12-31", "9999-12-31"), Quoted(kMostNegative, "0001-01-01", "0001-01-01"),
          Quoted(kAwkward, "1970-01-05", "1970-01-05"), Quoted(kEmpty, "0000-00-00", std::nullopt)}},
        {"time", "TIME", "VARCHAR(17) UTF8", "text", kSameText,
         "Firebird's TIME holds one day: a column holding longer times travels as MySQL's text and comes back as TEXT",
         {Quoted(kLargest, "23:59:59", "23:59:59"), Quoted(kMostNegative, "00:00:00", "00:00:00"),
          Quoted(kAwkward, "13:45:10", "13:45:10"), Quoted(kBeyondADay, "838:59:59", "838:59:59")}},
        {"datetime", "DATETIME", "TIMESTAMP", "datetime(4)", "IF(o.{c} = 0, NULL, o.{c}) <=> b.{c}",
         "a zero date reads as NULL and Firebird has none",
         {Quoted(kLargest, "9999-12-31 23:59:59", "9999-12-31 23:59:59.0000"),
          Quoted(kMostNegative, "0001-01-01 00:00:00", "0001-01-01 00:00:00.0000"),
          Quoted(kAwkward, "2013-11-07 13:45:10", "2013-11-07 13:45:10.0000"),
          Quoted(kEmpty, "0000-00-00 00:00:00", std::nullopt)}},
        {"fraction", "DATETIME(6)", "TIMESTAMP", "datetime(4)",
         "o.{c} - INTERVAL MICROSECOND(o.{c}) % 100 MICROSECOND <=> b.{c}",
         "Firebird keeps 1/10000 s: finer fractions are cut",
         {Quoted(kLargest, "9999-12-31 23:59:59.999999", "9999-12-31 23:59:59.9999"),
          Quoted(kMostNegative, "0001-01-01 00:00:00.000099", "0001-01-01 00:00:00.0000"),
          Quoted(kAwkward, "2013-11-07 13:45:10.123456", "2013-11-07 13:45:10.1234"),
          Quoted(kSmallest, "2013-11-07 13:45:10.000100", "2013-11-07 13:45:10.0001")}},
        {"stamp", "TIMESTAMP NULL", "TIMESTAMP", "datetime(4)", "IF(o.{c} = 0, NULL, o.{c}) <=> b.{c}",
         "a zero date reads as NULL and Firebird has none",
         {Quoted(kLargest, "2038-01-19 03:14:07", "2038-01-19 03:14:07.0000"),
          Quoted(kMostNegative, "1970-01-01 00:00:01", "1970-01-01 00:00:01.0000"),
          Quoted(kAwkward, "2013-11-07 13:45:10", "2013-11-07 13:45:10.0000"),
          Quoted(kEmpty, "0000-00-00 00:00:00", std::nullopt)}},
        {"char", "CHAR(10)", "VARCHAR(10) UTF8", "text", kSameBytes, "",
         {Text(kLargest, grins.substr(0, 40)), Text(kMostNegative, "a"), Text(kAwkward, "it's"), Text(kEmpty, "")}},
        {"varchar", "VARCHAR(20)", "VARCHAR(20) UTF8", "text", kSameBytes, "",
         {Text(kLargest, grins), Text(kAwkward, "O'Brien \\ \"q\" `b`"), Text(kEmpty, "")}},
        {"enum", "ENUM('small','it''s \\\\ big','')", "VARCHAR(10) UTF8", "text", kSameBytes, "",
         {Text(kLargest, "it's \\ big"), Text(kAwkward, "small"), Text(kEmpty, "")}},
        {"set", "SET('a','b','c')", "VARCHAR(5) UTF8", "text", kSameBytes, "",
         {Text(kLargest, "a,b,c"), Text(kAwkward, "b"), Text(kEmpty, "")}},
        {"tinytext", "TINYTEXT", "VARCHAR(255) UTF8", "text", kSameBytes, "",
         {Text(kLargest, TextOfLength(255, kGrin + "'\\")), Text(kAwkward, "a\\b 'q' \"d\"\r\n\t"),
          Text(kEmpty, "")}},
        {"text", "TEXT", "BLOB TEXT UTF8", "longtext", kSameBytes, "",
         {Text(kLargest, text64k), Text(kAwkward, "12:30"), Text(kEmpty, "")}},
        {"mediumtext", "MEDIUMTEXT", "BLOB TEXT UTF8", "longtext", kSameBytes, "",
         {Text(kLargest, text100k), Text(kAwkward, "1/2"), Text(kEmpty, "")}},
        {"longtext", "LONGTEXT", "BLOB TEXT UTF8", "longtext", kSameBytes, "",
         {Text(kLargest, text150k), Text(kAwkward, "2013-11-07"), Text(kEmpty, "")}},
        {"json", "JSON", "BLOB TEXT UTF8", "longtext", kSameBytes, "",
         {Text(kLargest, "{\"k\": \"v\\\"q\", \"n\": [1, 2.5, null], \"u\": \"" + kGrin + "\"}"),
          Text(kAwkward, "[]"), Text(kEmpty, "\"\"")}},
        {"binary", "BINARY(4)", "VARCHAR(4) OCTETS", "longblob", kSameBytes, "",
         {Bytes(kLargest, "\xFF\xFF\xFF\xFF"), Bytes(kMostNegative, std::string(4, '\0')),
          Bytes(kAwkward, std::string("\0\xFF\\'", 4)), {kEmpty, "''", std::string(4, '\0')}}},
        {"varbinary", "VARBINARY(16)", "VARCHAR(16) OCTETS", "longblob", kSameBytes, "",
         {Bytes(kLargest, std::string(16, '\xFF')), Bytes(kAwkward, std::string("\0\xFF\\'\"\0", 6)),
          Bytes(kEmpty, "")}},
        {"tinyblob", "TINYBLOB", "VARCHAR(255) OCTETS", "longblob", kSameBytes, "",
         {Bytes(kLargest, EveryByte(255)), Bytes(kAwkward, std::string(1, '\0')), Bytes(kEmpty, "")}},
        {"blob", "BLOB", "BLOB BINARY", "longblob", kSameBytes, "",
         {Bytes(kLargest, EveryByte(65535)), Bytes(kEmpty, "")}},
        {"mediumblob", "MEDIUMBLOB", "BLOB BINARY", "longblob", kSameBytes, "",
         {Bytes(kLargest, EveryByte(100000, 7)), Bytes(kEmpty, "")}},
        {"longblob", "LONGBLOB", "BLOB BINARY", "longblob", kSameBytes, "",
         {Bytes(kLargest, EveryByte(200000, 3)), Bytes(kAwkward, EveryByte(256)), Bytes(kEmpty, "")}},
        {"bit", "BIT(1)", "SMALLINT", "smallint(6)", "o.{c} + 0 <=> b.{c}", "",
         {{kLargest, "b'1'", "1"}, {kMostNegative, "b'0'", "0"}, {kEmpty, "b'0'", "0"}}},
        {"bits", "BIT(12)", "VARCHAR(12) OCTETS", "longblob", "CAST(o.{c} AS BINARY) <=> b.{c}",
         "Firebird has no bit strings: BIT(12) travels as its two bytes and comes back as a LONGBLOB",
         {{kLargest, "b'111111111111'", std::string("\x0F\xFF", 2)}, {kMostNegative, "b'0'", std::string(2, '\0')},
          {kAwkward, "b'101'", std::string("\0\x05", 2)}}},
    };
}

// Hands the corpus to CorpusTableStatements with backtick quoting, an INT id and each column's
// MySQL type and literal over kCorpusRows rows. It then runs the statements in the order given.
void CreateMySqlCorpus(ScratchMySqlDatabase& mysql, const std::string& table)
{
    for (const std::string& statement : CorpusTableStatements(table, '`', "INT", MySqlCorpus(), &CorpusColumn::mysqlType,
                                                              &CorpusCell::mysqlLiteral, kCorpusRows))
        mysql.Execute(statement);
}

std::optional<std::string> InFirebird(const CorpusColumn& column, int row)
{
    // CellOfRow gives null when the column has no cell for that row, and that becomes NULL.
    const CorpusCell* cell = CellOfRow(column.cells, row);
    return cell ? cell->inFirebird : std::nullopt;
}

std::string SameValueCondition(const CorpusColumn& column)
{
    // Worked: the date template becomes IF(o.`date` = '0000-00-00', NULL, CAST(o.`date` AS
    // DATETIME)) <=> b.`date`.
    std::string text = column.sameValue;
    const std::string quoted = "`" + column.name + "`";
    // Each search resumes just past the inserted name, so every {c} is replaced once and the
    // inserted text is never searched again.
    for (std::size_t at = text.find("{c}"); at != std::string::npos; at = text.find("{c}", at + quoted.size()))
        text.replace(at, 3, quoted);
    return text;
}

void KeepOriginalOfMySqlCorpus(ScratchMySqlDatabase& mysql, const std::string& table)
{
    // CREATE TABLE ... LIKE copies the column definitions, and INSERT ... SELECT copies the rows.
    // The name original is fixed, ExpectMySqlCorpusCameBack joins against it, and MySQL refuses
    // the CREATE if a table of that name already exists.
    mysql.Execute("CREATE TABLE original LIKE `" + table + "`");
    mysql.Execute("INSERT INTO original SELECT * FROM `" + table + "`");
}

void ExpectMySqlCorpusInFirebird(FirebirdProbe& probe, const std::string& table)
{
    const std::vector<CorpusColumn> corpus = MySqlCorpus();
    EXPECT_EQ(FirebirdColumns(probe, table), ColumnsAs(corpus, "id INTEGER", &CorpusColumn::firebirdType));

    // Rows are ordered by id, so rows[row - 1] holds id row. The double quotes keep the table and
    // column names in the case they were given.
    const Rows rows = probe.Query("SELECT * FROM \"" + table + "\" ORDER BY \"id\"");
    // ASSERT ends the check at a wrong row count or row width, because the indexing below relies
    // on both.
    ASSERT_EQ(rows.size(), std::size_t{kCorpusRows});
    for (int row = 1; row <= kCorpusRows; ++row) {
        const auto& values = rows[row - 1];
        ASSERT_EQ(values.size(), corpus.size() + 1);
        EXPECT_EQ(values[0], std::to_string(row));
        for (std::size_t c = 0; c < corpus.size(); ++c) {
            // expected is nullopt for rows the column leaves out, so only a NULL read back matches
            // there.
            const std::optional<std::string> expected = InFirebird(corpus[c], row);
            EXPECT_TRUE(values[c + 1] == expected) << "row " << row << ", column " << corpus[c].name << ": stored "
                                                   << Shown(values[c + 1]) << ", expected " << Shown(expected);
        }
    }
}

void ExpectMySqlCorpusCameBack(ScratchMySqlDatabase& mysql, const std::string& table)
{
    const std::vector<CorpusColumn> corpus = MySqlCorpus();
    // The returned table must have the same column names, in the same order, each with its
    // returnedType.
    EXPECT_EQ(MySqlColumns(mysql, table), ColumnsAs(corpus, "id int(11)", &CorpusColumn::returnedType));

    const std::string quoted = "`" + table + "`";
    const std::string corpusRows = std::to_string(kCorpusRows);
    // The join count shows that every original id came back, and the plain count below shows there
    // are no extra rows; both must be 8.
    EXPECT_EQ(mysql.Query("SELECT COUNT(*) FROM original o JOIN " + quoted + " b ON b.id = o.id"),
              (Rows{{corpusRows}}))
        << "every row comes back";
    EXPECT_EQ(mysql.Query("SELECT COUNT(*) FROM " + quoted), (Rows{{corpusRows}}));

    for (const CorpusColumn& column : corpus) {
        // The trace names the column and, where it has one, its engine limit, so a failure carries
        // the reason the value may differ.
        SCOPED_TRACE(column.name + (column.engineLimit.empty() ? "" : " (" + column.engineLimit + ")"));
        const std::string name = "`" + column.name + "`";
        // NOT of a <=> comparison is never NULL, so every row whose values differ is returned,
        // including one that is NULL on only one side. Both values are cast to CHAR for the
        // failure message.
        const Rows differing = mysql.Query("SELECT o.id, CAST(o." + name + " AS CHAR), CAST(b." + name
                                           + " AS CHAR) FROM original o JOIN " + quoted
                                           + " b ON b.id = o.id WHERE NOT (" + SameValueCondition(column)
                                           + ") ORDER BY o.id");
        for (const auto& row : differing)
            ADD_FAILURE() << "row " << *row[0] << ": sent " << Shown(row[1]) << ", came back " << Shown(row[2]);
    }
}

}  // namespace bramblecast::test
