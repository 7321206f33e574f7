// Integration tests of the Firebird side of the data-access layer against real database files.

#include "connections/access/ConnectionString.h"
#include "connections/access/DataAccess.h"
#include "tests/support/Failures.h"
#include "tests/support/FirebirdProbe.h"
#include "tests/support/TestDatabases.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <limits>
#include <optional>
#include <vector>

namespace bramblecast {
namespace {

using test::ErrorOf;
using test::FailureOf;

// Each test gets its own scratch file and a Connection opened on it. Tests write through
// file.Execute or connection.Execute, and reads go through the connection.
class FirebirdSessionTest : public ::testing::Test {
protected:
    void SetUp() override { connection.Open(FirebirdConnectionString(file.Login())); }

    RecordSet Read(const std::string& source)
    {
        RecordSet rows;
        // The RecordSet is returned by value, so each call gives its caller an independent row
        // set.
        rows.Open(source, connection);
        return rows;
    }

    // The first column of the first row.
    Variant ValueOf(const std::string& source)
    {
        RecordSet rows = Read(source);
        EXPECT_FALSE(rows.Eof()) << source << " returned no row";
        // An empty result records a failure and returns a null Variant, rather than reading a
        // field of a row set at its end.
        return rows.Eof() ? Variant() : rows.Fields(0).Value;
    }

    // Binds `value` to a one-column table of `columnType` and reads it back.
    Variant RoundTrip(const std::string& columnType, const Variant& value)
    {
        // The counter gives each call a new table (RT_0, RT_1, ...), so several round trips in one
        // test never meet. The value goes in as a bound parameter, so the conversion under test
        // happens in the binding.
        const std::string table = "RT_" + std::to_string(tables_++);
        connection.Execute("CREATE TABLE " + table + " (V " + columnType + ")");
        Command insert(connection, "INSERT INTO " + table + " VALUES (?)");
        insert.SetParameter(0, value);
        insert.Execute();
        return ValueOf("SELECT V FROM " + table);
    }

    test::ScratchFirebirdFile file;
    Connection connection;

private:
    int tables_ = 0;
};

// Gives 256 × repeat bytes, each run holding the values 0 to 255 in order; repeat 300 gives 76800
// bytes.
std::string AllByteValues(int repeat = 1)
{
    std::string bytes;
    for (int r = 0; r < repeat; ++r)
        for (int b = 0; b < 256; ++b)
            bytes.push_back(static_cast<char>(b));
    return bytes;
}


TEST_F(FirebirdSessionTest, OpensTheFileNamedInTheConnectionString)
{
    EXPECT_TRUE(connection.IsOpen());
    EXPECT_EQ(connection.EngineKind(), Engine::Firebird);
    // The connection runs in SQL dialect 3.
    EXPECT_EQ(ValueOf("SELECT MON$SQL_DIALECT FROM MON$DATABASE").AsInteger(), 3);
}

TEST_F(FirebirdSessionTest, PasswordWithSeparatorsAndQuotesReachesTheEngineIntact)
{
    LoginDetails login = file.Login();
    // The password contains every separator and quote the string syntaxes treat specially; the
    // open must still succeed.
    login.fireBirdPassword = "pa;ss'wo{r}d";
    Connection other;
    other.Open(FirebirdConnectionString(login));
    EXPECT_TRUE(other.IsOpen());
}

TEST(FirebirdOpenTest, MissingOrUnusableFilesFailWithEveryLineOfTheEnginesMessage)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    LoginDetails login;
    login.fireBirdUser = "SYSDBA";

    login.fireBirdDatabase = folder.path().toStdString() + "/missing.fdb";
    // FailureOf returns an empty optional when the call does not throw, which the assertion below
    // catches.
    const auto missing = FailureOf([&] { Connection().Open(FirebirdConnectionString(login)); });
    ASSERT_TRUE(missing) << "a missing file opened";
    const std::string text = missing->Description();
    EXPECT_NE(text.find("I/O error during \"open\" operation for file"), std::string::npos) << text;
    EXPECT_NE(text.find("missing.fdb"), std::string::npos) << text;
    // A "\n-" shows that the later lines of the engine's status are joined to the first, not
    // dropped.
    EXPECT_NE(text.find("\n-"), std::string::npos) << "only one line of the status: " << text;
    EXPECT_NE(missing->NativeCode(), 0);

    const std::string notADatabase = folder.path().toStdString() + "/notes.txt";
    // A 20000-byte text file gives the engine a file to open that holds no database.
    std::ofstream(notADatabase) << std::string(20000, 'x');
    login.fireBirdDatabase = notADatabase;
    const std::string notValid = ErrorOf([&] { Connection().Open(FirebirdConnectionString(login)); });
    EXPECT_NE(notValid.find("not a valid database"), std::string::npos) << notValid;
}

TEST(FirebirdOpenTest, CreatedDatabaseIsDialectThreeWithLargePagesAndNoCharacterSet)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    LoginDetails login;
    login.fireBirdDatabase = folder.path().toStdString() + "/new.fdb";
    login.fireBirdUser = "SYSDBA";
    // The created file is checked below for dialect 3, 8192-byte pages and no default character
    // set, read through COALESCE as 'NONE'.
    CreateFirebirdDatabase(login.fireBirdDatabase);

    Connection connection;
    connection.Open(FirebirdConnectionString(login));
    RecordSet database = connection.Execute(
        "SELECT MON$SQL_DIALECT, MON$PAGE_SIZE, TRIM(COALESCE(RDB$CHARACTER_SET_NAME, 'NONE')) "
        "FROM MON$DATABASE CROSS JOIN RDB$DATABASE");
    EXPECT_EQ(database.Fields(0).Value, Variant::Integer(3));
    EXPECT_EQ(database.Fields(1).Value, Variant::Integer(8192));
    EXPECT_EQ(database.Fields(2).Value.ToText(), "NONE");
    connection.Close();

    // Creating over an existing file is refused with the engine's create error.
    const std::string refused = ErrorOf([&] { CreateFirebirdDatabase(login.fireBirdDatabase); });
    EXPECT_NE(refused.find("I/O error during \"open O_CREAT\""), std::string::npos) << refused;
}

TEST(FirebirdOpenTest, FileHeldByAnotherProcessIsRefusedWithTheEnginesMessage)
{
    test::ScratchFirebirdFile file;
    QProcess holder;
    // A separate isql-fb process attaches to the file and holds it for the check.
    holder.start("isql-fb", {"-q", "-user", "SYSDBA", QString::fromStdString(file.path())});
    ASSERT_TRUE(holder.waitForStarted()) << "isql-fb is not installed";
    holder.write("SELECT 'attached' FROM RDB$DATABASE;\n");
    QByteArray output;
    // Reads until the reply appears, or until 20000 ms pass without new output.
    while (!output.contains("attached") && holder.waitForReadyRead(20000))
        output += holder.readAll();
    ASSERT_TRUE(output.contains("attached")) << "isql-fb did not attach: " << output.toStdString();

    const std::string held = ErrorOf([&] { Connection().Open(FirebirdConnectionString(file.Login())); });
    EXPECT_NE(held.find("Database already opened with engine instance, incompatible with current"), std::string::npos)
        << held;
    // QUIT and closing stdin let the holder end, so the scratch file can be removed.
    holder.write("QUIT;\n");
    holder.closeWriteChannel();
    holder.waitForFinished(20000);
}


TEST_F(FirebirdSessionTest, EveryColumnTypeReportsItsCodeSizePrecisionAndScale)
{
    connection.Execute(
        "CREATE TABLE ALL_TYPES (C_SMALLINT SMALLINT, C_INTEGER INTEGER, C_BIGINT BIGINT, "
        "C_NUM42 NUMERIC(4,2), C_NUM92 NUMERIC(9,2), C_NUM184 NUMERIC(18,4), C_DEC102 DECIMAL(10,2), "
        "C_NUM50 NUMERIC(5,0), C_FLOAT FLOAT, C_DOUBLE DOUBLE PRECISION, C_DATE DATE, C_TIME TIME, "
        "C_TIMESTAMP TIMESTAMP, C_CHAR CHAR(10), C_VARCHAR VARCHAR(20), C_UTF8 VARCHAR(20) CHARACTER SET UTF8, "
        "C_BINARY CHAR(4) CHARACTER SET OCTETS, C_VARBINARY VARCHAR(8) CHARACTER SET OCTETS, "
        "C_TEXT BLOB SUB_TYPE TEXT, C_BLOB BLOB, C_BOOLEAN BOOLEAN)");
    struct Expected {
        const char* name;
        int type;
        std::int64_t definedSize;
        int precision;
        int scale;
    };
    // NUMERIC and DECIMAL report the precision of the integer that stores them, not the declared
    // one. NUMERIC(4,2) fits a SMALLINT, giving 5. NUMERIC(9,2) and NUMERIC(5,0) fit an INTEGER,
    // giving 10. DECIMAL(10,2) and NUMERIC(18,4) need a BIGINT, giving 19. A UTF8 VARCHAR(20)
    // reports 80 bytes, four per character.
    const Expected expected[] = {
        {"C_SMALLINT", adSmallInt, 2, 5, 0},
        {"C_INTEGER", adInteger, 4, 10, 0},
        {"C_BIGINT", adBigInt, 8, 19, 0},
        {"C_NUM42", adNumeric, 19, 5, 2},
        {"C_NUM92", adNumeric, 19, 10, 2},
        {"C_NUM184", adNumeric, 19, 19, 4},
        {"C_DEC102", adDecimal, 19, 19, 2},
        {"C_NUM50", adNumeric, 19, 10, 0},
        {"C_FLOAT", adSingle, 4, 7, 0},
        {"C_DOUBLE", adDouble, 8, 15, 0},
        {"C_DATE", adDBDate, 6, 10, 0},
        {"C_TIME", adDBTime, 6, 13, 0},
        {"C_TIMESTAMP", adDBTimeStamp, 16, 24, 0},
        {"C_CHAR", adChar, 10, 0, 0},
        {"C_VARCHAR", adVarChar, 20, 0, 0},
        {"C_UTF8", adVarChar, 80, 0, 0},
        {"C_BINARY", adBinary, 4, 0, 0},
        {"C_VARBINARY", adVarBinary, 8, 0, 0},
        {"C_TEXT", adLongVarChar, 2147483647, 0, 0},
        {"C_BLOB", adLongVarBinary, 2147483647, 0, 0},
        {"C_BOOLEAN", adBoolean, 2, 0, 0},
    };
    // Matching the count first keeps the loop from indexing past the table of expected values.
    RecordSet rows = Read("SELECT * FROM ALL_TYPES");
    ASSERT_EQ(rows.FieldCount(), static_cast<int>(std::size(expected)));
    for (int i = 0; i < rows.FieldCount(); ++i) {
        const Field& field = rows.Fields(i);
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(field.Name, expected[i].name);
        EXPECT_EQ(field.Type, expected[i].type);
        EXPECT_EQ(field.DefinedSize, expected[i].definedSize);
        EXPECT_EQ(field.Precision, expected[i].precision);
        EXPECT_EQ(field.NumericScale, expected[i].scale);
    }
    // The table is empty, so the row set is at its end at once but still reports its columns.
    EXPECT_EQ(rows.RecordCount(), 0);
    EXPECT_TRUE(rows.Eof());
    // An alias replaces the column name in Field::Name.
    EXPECT_EQ(Read("SELECT C_INTEGER AS \"Alias\" FROM ALL_TYPES").Fields(0).Name, "Alias");
}


TEST_F(FirebirdSessionTest, NullIsNeverTheEmptyText)
{
    file.Execute("CREATE TABLE T (ID INTEGER, C VARCHAR(5), B BLOB SUB_TYPE TEXT, N NUMERIC(9,2))");
    // Row 1 holds an empty string, an empty blob and zero, and all three must stay non-null.
    file.Execute("INSERT INTO T VALUES (1, '', '', 0)");
    file.Execute("INSERT INTO T VALUES (2, NULL, NULL, NULL)");
    RecordSet rows = Read("SELECT C, B, N FROM T ORDER BY ID");
    EXPECT_EQ(rows.Fields(0).Value, Variant::Text(""));
    EXPECT_EQ(rows.Fields(1).Value, Variant::Text(""));
    EXPECT_EQ(rows.Fields(2).Value, Variant::Decimal("0.00"));
    rows.MoveNext();
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(rows.Fields(i).Value.IsNull()) << rows.Fields(i).Name;
}

TEST_F(FirebirdSessionTest, ExactNumbersReadAsDecimalTextWithTheirScale)
{
    file.Execute("CREATE TABLE N (ID INTEGER, WIDE NUMERIC(18,4), NARROW NUMERIC(4,2), PRICE DECIMAL(10,2), "
                 "WHOLE BIGINT, SMALL SMALLINT)");
    // The NUMERIC(18,4) limits are the 64-bit integer limits at scale 4.
    file.Execute("INSERT INTO N VALUES (1, 922337203685477.5807, 327.67, 12.3, 9223372036854775807, 32767)");
    file.Execute("INSERT INTO N VALUES (2, -922337203685477.5808, -327.68, -0.05, -9223372036854775808, -32768)");
    file.Execute("INSERT INTO N VALUES (3, 0, -0.5, 7, 0, 0)");
    // Decimals come back padded to their column's scale: 12.3 reads as "12.30", and 0 in
    // NUMERIC(18,4) reads as "0.0000".
    const char* expected[3][3] = {
        {"922337203685477.5807", "327.67", "12.30"},
        {"-922337203685477.5808", "-327.68", "-0.05"},
        {"0.0000", "-0.50", "7.00"},
    };
    RecordSet rows = Read("SELECT WIDE, NARROW, PRICE, WHOLE, SMALL FROM N ORDER BY ID");
    for (int row = 0; row < 3; ++row, rows.MoveNext()) {
        for (int column = 0; column < 3; ++column)
            EXPECT_EQ(rows.Fields(column).Value, Variant::Decimal(expected[row][column])) << "row " << row;
    }
    // Assigning a new row set replaces the open one. BIGINT and SMALLINT columns come back as
    // Integer, not Decimal.
    rows = Read("SELECT WHOLE, SMALL FROM N ORDER BY ID");
    EXPECT_EQ(rows.Fields(0).Value, Variant::Integer(std::numeric_limits<std::int64_t>::max()));
    EXPECT_EQ(rows.Fields(1).Value, Variant::Integer(32767));
    rows.MoveNext();
    EXPECT_EQ(rows.Fields(0).Value, Variant::Integer(std::numeric_limits<std::int64_t>::min()));
    EXPECT_EQ(rows.Fields(1).Value, Variant::Integer(-32768));
}

TEST_F(FirebirdSessionTest, DatesTimesAndTimestampsKeepTenThousandthsOfASecond)
{
    file.Execute("CREATE TABLE D (D DATE, T TIME, TS TIMESTAMP)");
    // 10.5 seconds reads back as 500000000 nanoseconds. .1234 reads as 123400000, kept to
    // ten-thousandths.
    file.Execute("INSERT INTO D VALUES ('1970-01-05', '13:45:10.5', '2013-11-07 13:45:10.1234')");
    RecordSet rows = Read("SELECT D, T, TS FROM D");
    EXPECT_EQ(rows.Fields(0).Value, Variant::Date(1970, 1, 5));
    EXPECT_EQ(rows.Fields(1).Value, Variant::Time(13, 45, 10, 500000000));
    EXPECT_EQ(rows.Fields(2).Value, Variant::DateTime({2013, 11, 7, 13, 45, 10, 123400000}));
    EXPECT_EQ(rows.Fields(2).Value.ToText(), "2013-11-07 13:45:10.1234");
}

TEST_F(FirebirdSessionTest, CharactersAndBytesComeBackAsStored)
{
    file.Execute("CREATE TABLE C (PADDED CHAR(6), RAW CHAR(4) CHARACTER SET OCTETS, "
                 "ALL_BYTES VARCHAR(256) CHARACTER SET OCTETS, WIDE VARCHAR(4) CHARACTER SET UTF8, FLAG BOOLEAN)");
    // Builds the 512 hex digits of all 256 byte values, for the x'...' literal.
    std::string hex;
    for (int b = 0; b < 256; ++b) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02X", b);
        hex += pair;
    }
    file.Execute("INSERT INTO C VALUES ('ab', x'41', x'" + hex + "', '\xF0\x9F\x98\x80z', TRUE)");
    RecordSet rows = Read("SELECT * FROM C");
    // CHAR(6) pads "ab" with four blanks. The OCTETS CHAR(4) pads with zero bytes. The four-byte
    // character plus "z" fits VARCHAR(4) in UTF8 because the length counts characters.
    EXPECT_EQ(rows.Fields(0).Value, Variant::Text("ab    "));
    EXPECT_EQ(rows.Fields(1).Value, Variant::Binary(std::string("A\0\0\0", 4)));
    EXPECT_EQ(rows.Fields(2).Value, Variant::Binary(AllByteValues()));
    EXPECT_EQ(rows.Fields(3).Value, Variant::Text("\xF0\x9F\x98\x80z"));
    EXPECT_EQ(rows.Fields(4).Value, Variant::Boolean(true));
}

TEST_F(FirebirdSessionTest, CharInAMultiByteCharacterSetKeepsItsDeclaredNumberOfCharacters)
{
    file.Execute("CREATE TABLE U (A CHAR(6) CHARACTER SET UTF8, B CHAR(2) CHARACTER SET UTF8, "
                 "C CHAR(3) CHARACTER SET UNICODE_FSS, D CHAR(4) CHARACTER SET UTF8)");
    file.Execute("INSERT INTO U VALUES ('caf\xC3\xA9', '\xF0\x9F\x98\x80\xF0\x9F\x98\x80', '\xC3\xA9', '')");
    RecordSet rows = Read("SELECT * FROM U");
    // Padding counts characters, not bytes. The four-character "café" in CHAR(6) gets two blanks.
    // The two four-byte characters fill CHAR(2) with no blank. An empty CHAR(4) becomes four
    // blanks.
    EXPECT_EQ(rows.Fields(0).Value, Variant::Text("caf\xC3\xA9  "));
    EXPECT_EQ(rows.Fields(1).Value, Variant::Text("\xF0\x9F\x98\x80\xF0\x9F\x98\x80"));
    EXPECT_EQ(rows.Fields(2).Value, Variant::Text("\xC3\xA9  "));
    EXPECT_EQ(rows.Fields(3).Value, Variant::Text("    "));
    // 24 bytes is six characters of up to four bytes each.
    EXPECT_EQ(rows.Fields(0).DefinedSize, 24) << "the size stays the bytes the column can take";
}

TEST_F(FirebirdSessionTest, TextInOtherCharacterSetsIsReadAsUtf8)
{
    file.Execute("CREATE TABLE L (A VARCHAR(10) CHARACTER SET ISO8859_1, B CHAR(5) CHARACTER SET WIN1252, "
                 "C BLOB SUB_TYPE TEXT CHARACTER SET ISO8859_1, D VARCHAR(4) CHARACTER SET SJIS_0208, "
                 "E VARCHAR(3) CHARACTER SET NONE, F BLOB SUB_TYPE BINARY)");
    file.Execute("INSERT INTO L VALUES (_ISO8859_1 'caf\xE9', _WIN1252 '\x80 \xE9', _ISO8859_1 'd\xE9j\xE0 vu', "
                 "_SJIS_0208 '\x82\xA0', 'a\xE9', x'00FF')");
    RecordSet rows = Read("SELECT * FROM L");
    // Text from other character sets arrives converted to UTF-8. Text in NONE is passed through as
    // its stored bytes.
    EXPECT_EQ(rows.Fields(0).Value, Variant::Text("caf\xC3\xA9"));
    EXPECT_EQ(rows.Fields(1).Value, Variant::Text("\xE2\x82\xAC \xC3\xA9  ")) << "the euro sign of WIN1252, padded to 5";
    EXPECT_EQ(rows.Fields(2).Value, Variant::Text("d\xC3\xA9j\xC3\xA0 vu"));
    EXPECT_EQ(rows.Fields(3).Value, Variant::Text("\xE3\x81\x82")) << "hiragana a";
    EXPECT_EQ(rows.Fields(4).Value, Variant::Text("a\xE9")) << "NONE stays bytes";
    EXPECT_EQ(rows.Fields(5).Value, Variant::Binary(std::string("\0\xFF", 2))) << "a short blob read with its row";
    // At least 40 bytes for VARCHAR(10) leaves room for four bytes per character once converted.
    EXPECT_GE(rows.Fields(0).DefinedSize, 40) << "room for the value as UTF-8";
}

TEST_F(FirebirdSessionTest, FloatingPointValuesReadBackBitForBit)
{
    const double doubles[] = {0.1, -1.0 / 3, std::numeric_limits<double>::max(),
                              std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::min(), -0.0};
    // Five floats go with the six doubles; the sixth row's FLOAT is bound as NULL.
    const float floats[] = {3.1415927f, 16777217.0f, std::numeric_limits<float>::max(),
                            std::numeric_limits<float>::denorm_min(), -1.0f / 3};
    connection.Execute("CREATE TABLE F (ID INTEGER, D DOUBLE PRECISION, S FLOAT)");
    Command insert(connection, "INSERT INTO F VALUES (?, ?, ?)");
    for (int i = 0; i < 6; ++i) {
        insert.SetParameter(0, Variant::Integer(i));
        insert.SetParameter(1, Variant::Double(doubles[i]));
        insert.SetParameter(2, i < 5 ? Variant::Single(floats[i]) : Variant());
        insert.Execute();
    }
    RecordSet rows = Read("SELECT D, S FROM F ORDER BY ID");
    for (int i = 0; i < 6; ++i, rows.MoveNext()) {
        ASSERT_EQ(rows.Fields(0).Value.kind(), Variant::Kind::Double);
        // Comparing bits tells -0.0 from 0.0 and checks the subnormal values exactly, which == on
        // doubles would not.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(rows.Fields(0).Value.AsDouble()), std::bit_cast<std::uint64_t>(doubles[i]))
            << doubles[i];
        if (i < 5) {
            ASSERT_EQ(rows.Fields(1).Value.kind(), Variant::Kind::Single);
            EXPECT_EQ(std::bit_cast<std::uint32_t>(rows.Fields(1).Value.AsSingle()), std::bit_cast<std::uint32_t>(floats[i]))
                << floats[i];
        }
    }
    // A value cast on the server must equal the C++ literal 0.1, not merely come close to it.
    EXPECT_EQ(ValueOf("SELECT CAST(0.1 AS DOUBLE PRECISION) FROM RDB$DATABASE"), Variant::Double(0.1));
}

TEST_F(FirebirdSessionTest, BlobsAreReadWholeAsTextOrBytes)
{
    std::string longText;
    // Builds at least 100000 bytes of lines, each tagged with the length so far and holding a
    // two-byte character.
    while (longText.size() < 100000)
        longText += "line " + std::to_string(longText.size()) + " \xC3\xA9\n";
    EXPECT_EQ(RoundTrip("BLOB SUB_TYPE TEXT", Variant::Text(longText)), Variant::Text(longText));
    // 300 runs of every byte value, 76800 bytes, through a binary blob.
    EXPECT_EQ(RoundTrip("BLOB", Variant::Binary(AllByteValues(300))), Variant::Binary(AllByteValues(300)));
    EXPECT_EQ(RoundTrip("BLOB SUB_TYPE TEXT CHARACTER SET UTF8", Variant::Text("\xF0\x9F\x98\x80")),
              Variant::Text("\xF0\x9F\x98\x80"));

    // One row set reuses its buffers from row to row: a short value after a long one
    // keeps nothing of it.
    connection.Execute("CREATE TABLE SIZES (N INTEGER, B BLOB SUB_TYPE TEXT)");
    // The rows go long, short, empty, NULL, then 40000 bytes, so each value follows a different
    // size in the same buffers.
    const std::vector<std::optional<std::string>> sizes = {longText, "abc", "", std::nullopt, longText.substr(0, 40000)};
    Command insert(connection, "INSERT INTO SIZES VALUES (?, ?)");
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        insert.SetParameter(0, Variant::Integer(static_cast<std::int64_t>(i)));
        insert.SetParameter(1, sizes[i] ? Variant::Text(*sizes[i]) : Variant());
        insert.Execute();
    }
    RecordSet rows = Read("SELECT B FROM SIZES ORDER BY N");
    for (std::size_t i = 0; i < sizes.size(); ++i, rows.MoveNext()) {
        ASSERT_FALSE(rows.Eof());
        EXPECT_EQ(rows.Fields(0).Value, sizes[i] ? Variant::Text(*sizes[i]) : Variant()) << "row " << i;
    }
}

TEST_F(FirebirdSessionTest, ShortAndLongBlobsOfEveryKindComeBackAsStoredInTheSourcesOrder)
{
    // Short blobs are read inline and long ones through their handles; both must give
    // the stored bytes, whatever the blob's character set, on either side of the limit.
    connection.Execute("CREATE TABLE B (N INTEGER, U BLOB SUB_TYPE TEXT CHARACTER SET UTF8, "
                       "T BLOB SUB_TYPE TEXT, O BLOB SUB_TYPE BINARY, "
                       "\"odd \"\"name\"\"\" BLOB SUB_TYPE TEXT CHARACTER SET OCTETS)");
    // The sizes straddle 8000, the boundary this test puts between short and long blobs, and reach
    // 100000. The last row is NULL in every blob column.
    const std::vector<std::optional<std::size_t>> sizes = {0, 1, 7999, 8000, 8001, 100000, std::nullopt};
    // Bytes each column's character set accepts: UTF-8 text, or anything.
    auto bytesOf = [](std::size_t size, int column) {
        std::string bytes;
        if (column == 1) {
            for (std::size_t i = 0; i + 1 < size; i += 2)
                bytes += "\xC3\xA9";
            if (size % 2)
                bytes += 'a';
        } else {
            // Repeating size / 256 + 1 times gives enough bytes after skipping `column` of them.
            // For 8001 that is 32 runs, 8192 bytes, enough for 8001 from offset 4. Each column
            // gets different bytes.
            bytes = AllByteValues(static_cast<int>(size / 256 + 1)).substr(static_cast<std::size_t>(column), size);
        }
        return bytes;
    };
    Command insert(connection, "INSERT INTO B VALUES (?, ?, ?, ?, ?)");
    for (std::size_t row = 0; row < sizes.size(); ++row) {
        insert.SetParameter(0, Variant::Integer(static_cast<std::int64_t>(row)));
        for (int column = 1; column <= 4; ++column)
            insert.SetParameter(column, sizes[row] ? Variant::Binary(bytesOf(*sizes[row], column)) : Variant());
        insert.Execute();
    }

    auto expectRows = [&](const std::string& source, bool descending) {
        SCOPED_TRACE(source);
        RecordSet rows = Read(source);
        ASSERT_EQ(rows.RecordCount(), static_cast<std::int64_t>(sizes.size()));
        for (std::size_t i = 0; i < sizes.size(); ++i, rows.MoveNext()) {
            ASSERT_FALSE(rows.Eof());
            // With descending order, the row read i-th is row sizes.size() - 1 - i.
            const std::size_t row = descending ? sizes.size() - 1 - i : i;
            ASSERT_EQ(rows.Fields(0).Value, Variant::Integer(static_cast<std::int64_t>(row))) << "order kept";
            for (int column = 1; column <= 4; ++column) {
                const Variant& value = rows.Fields(column).Value;
                if (!sizes[row]) {
                    EXPECT_TRUE(value.IsNull()) << "row " << row << " column " << column;
                    continue;
                }
                EXPECT_EQ(value.Bytes(), bytesOf(*sizes[row], column)) << "row " << row << " column " << column;
                // Only the binary subtype O reads as Binary. The OCTETS text blob reads as Text,
                // even though it holds arbitrary bytes.
                EXPECT_EQ(value.kind(), column == 3 ? Variant::Kind::Binary : Variant::Kind::Text);
            }
        }
        EXPECT_TRUE(rows.Eof());
    };
    // A descending order checks that the row set keeps the source's order.
    expectRows("SELECT * FROM B ORDER BY N DESC", true);
    // Two columns of one name cannot stand in a derived table: read as it is.
    expectRows("SELECT B.*, B.N FROM B ORDER BY 1", false);

    // Over a connection with a character set of its own, text is converted as before.
    test::ScratchFirebirdFile other;
    other.Execute("CREATE TABLE W (T BLOB SUB_TYPE TEXT CHARACTER SET WIN1251)");
    other.Execute("INSERT INTO W VALUES (x'E9FF')");
    // 12 is the length of "CHARSET=NONE", which is swapped for UTF8 so that this connection
    // converts text itself.
    std::string utf8 = FirebirdConnectionString(other.Login());
    const std::size_t charset = utf8.find("CHARSET=NONE");
    ASSERT_NE(charset, std::string::npos) << utf8;
    utf8.replace(charset, 12, "CHARSET=UTF8");
    Connection converting;
    converting.Open(utf8);
    RecordSet converted;
    converted.Open("SELECT T FROM W", converting);
    EXPECT_EQ(converted.Fields(0).Value, Variant::Text("\xD0\xB9\xD1\x8F"));
}

TEST_F(FirebirdSessionTest, AStatementForTheBackgroundRunsAtOnceAndThrowsItsOwnFailure)
{
    connection.Execute("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY)");
    // A statement started for the background runs at once; FinishExecute after a success does not
    // throw.
    connection.StartExecute("INSERT INTO T VALUES (1)");
    connection.FinishExecute();
    // A failing statement throws from StartExecute itself. FinishExecute then has nothing left to
    // throw, and the duplicate row was not stored.
    EXPECT_NE(ErrorOf([&] { connection.StartExecute("INSERT INTO T VALUES (1)"); }).find("violation of PRIMARY"),
              std::string::npos);
    EXPECT_NO_THROW(connection.FinishExecute());
    EXPECT_EQ(ValueOf("SELECT COUNT(*) FROM T"), Variant::Integer(1));
}


TEST_F(FirebirdSessionTest, RecordCountIsExactBeforeTheFirstRowAndMatchesTheRowsRead)
{
    connection.Execute("CREATE TABLE MANY (ID INTEGER, NAME VARCHAR(20))");
    // The 2500 inserts share one explicit transaction through a single prepared Command.
    connection.BeginTrans();
    Command insert(connection, "INSERT INTO MANY VALUES (?, ?)");
    for (int i = 0; i < 2500; ++i) {
        insert.SetParameter(0, Variant::Integer(i));
        insert.SetParameter(1, Variant::Text("row " + std::to_string(i)));
        insert.Execute();
    }
    connection.CommitTrans();

    // A trailing semicolon in the source is accepted.
    RecordSet rows = Read("SELECT ID, NAME FROM MANY ORDER BY ID;");
    EXPECT_EQ(rows.RecordCount(), 2500);

    // Rows committed by another attachment after the open are not part of this reading.
    Connection writer;
    writer.Open(FirebirdConnectionString(file.Login()));
    // The writer commits its row after the row set opened; the loop below must still read exactly
    // 2500 rows.
    writer.Execute("INSERT INTO MANY VALUES (9999, 'late')");

    std::int64_t read = 0;
    for (; !rows.Eof(); rows.MoveNext()) {
        ASSERT_EQ(rows.Fields("ID").Value.AsInteger(), read);
        ++read;
    }
    EXPECT_EQ(read, 2500);
    // A new reading sees the late row, so 2501.
    EXPECT_EQ(Read("SELECT * FROM MANY").RecordCount(), 2501);
}

TEST_F(FirebirdSessionTest, RecordCountIsExactForQueriesThatCannotBeADerivedTable)
{
    connection.Execute("CREATE TABLE T (ID INTEGER)");
    for (int i = 0; i < 3; ++i)
        connection.Execute("INSERT INTO T VALUES (" + std::to_string(i) + ")");
    // One query repeats a column name and the other orders by position. Neither can stand in a
    // derived table, yet both must give an exact count before the first row.
    for (const char* source : {"SELECT ID, ID FROM T", "SELECT ID * 2 FROM T ORDER BY 1 DESC"}) {
        RecordSet rows = Read(source);
        EXPECT_EQ(rows.RecordCount(), 3) << source;
        int read = 0;
        for (; !rows.Eof(); rows.MoveNext())
            ++read;
        EXPECT_EQ(read, 3) << source;
    }
    // The first row in descending order is 2 × 2.
    EXPECT_EQ(Read("SELECT ID * 2 FROM T ORDER BY 1 DESC").Fields(0).Value, Variant::Integer(4));
}

TEST_F(FirebirdSessionTest, RowSetInsideATransactionSeesItsWorkAndEndsWithIt)
{
    connection.Execute("CREATE TABLE T (ID INTEGER)");
    connection.BeginTrans();
    connection.Execute("INSERT INTO T VALUES (1)");
    connection.Execute("INSERT INTO T VALUES (2)");
    // A row set opened inside an explicit transaction sees that transaction's uncommitted rows.
    RecordSet rows = Read("SELECT ID FROM T");
    EXPECT_EQ(rows.RecordCount(), 2);
    connection.CommitTrans();
    // After the commit, the row set tied to that transaction can no longer move.
    EXPECT_THROW(rows.MoveNext(), DataAccessError);
    EXPECT_EQ(Read("SELECT ID FROM T").RecordCount(), 2);
}

TEST_F(FirebirdSessionTest, SchemaListsTablesViewsAndSystemTablesByBareName)
{
    connection.Execute("CREATE TABLE PEOPLE (ID INTEGER)");
    connection.Execute("CREATE TABLE \"mixed Case\" (ID INTEGER)");
    connection.Execute("CREATE VIEW V_PEOPLE AS SELECT ID FROM PEOPLE");
    RecordSet schema = connection.OpenSchema(adSchemaTables);
    std::map<std::string, std::string> types;
    // The map uses trimmed names as keys, so "mixed Case" matches without the CHAR padding.
    for (; !schema.Eof(); schema.MoveNext())
        types[schema.Fields("TABLE_NAME").Value.ToText()] = schema.Fields("TABLE_TYPE").Value.ToText();
    EXPECT_EQ(types["PEOPLE"], "TABLE");
    EXPECT_EQ(types["mixed Case"], "TABLE");
    EXPECT_EQ(types["V_PEOPLE"], "VIEW");
    EXPECT_EQ(types["RDB$RELATIONS"], "SYSTEM TABLE");
    EXPECT_EQ(types["MON$DATABASE"], "SYSTEM TABLE");
    // The map's size equals the row count, so no table name is listed twice.
    EXPECT_EQ(static_cast<std::int64_t>(types.size()), schema.RecordCount());
}


TEST_F(FirebirdSessionTest, ExecuteCommitsEachStatementOutsideATransaction)
{
    connection.Execute("CREATE TABLE T (ID INTEGER NOT NULL, NAME VARCHAR(10))");
    // A statement that returns no rows gives a closed RecordSet.
    EXPECT_FALSE(connection.Execute("INSERT INTO T VALUES (1, 'one')").IsOpen());
    const std::string refused = ErrorOf([&] { connection.Execute("INSERT INTO T VALUES (NULL, 'none')"); });
    EXPECT_NE(refused.find("validation error for column"), std::string::npos) << refused;

    RecordSet selected = connection.Execute("SELECT ID, NAME FROM T");
    ASSERT_TRUE(selected.IsOpen());
    EXPECT_EQ(selected.RecordCount(), 1);
    EXPECT_EQ(selected.Fields("NAME").Value, Variant::Text("one"));

    const std::string missing = ErrorOf([&] { connection.Execute("DROP TABLE NOT_THERE"); });
    EXPECT_NE(missing.find("unsuccessful metadata update"), std::string::npos) << missing;
    EXPECT_NE(missing.find("\n-"), std::string::npos) << missing;

    // Visible to another attachment: the insert was committed.
    Connection other;
    other.Open(FirebirdConnectionString(file.Login()));
    // A fresh attachment sees the row, so Execute committed it without an explicit transaction.
    EXPECT_EQ(other.Execute("SELECT COUNT(*) FROM T").Fields(0).Value.AsInteger(), 1);
}

TEST_F(FirebirdSessionTest, CommandInATransactionSurvivesAValueThatDoesNotFit)
{
    connection.Execute("CREATE TABLE T (ID INTEGER, NAME VARCHAR(5), PRICE NUMERIC(10,2))");
    connection.BeginTrans();
    Command insert(connection, "INSERT INTO T VALUES (?, ?, ?)");
    EXPECT_EQ(insert.ParameterCount(), 3);
    insert.SetParameter(0, Variant::Integer(1));
    insert.SetParameter(1, Variant::Text("short"));
    insert.SetParameter(2, Variant::Decimal("12.3"));
    insert.Execute();

    // A bad value throws from SetParameter itself, with the engine's three lines, before Execute.
    const std::string tooLong = ErrorOf([&] { insert.SetParameter(1, Variant::Text("too long")); });
    EXPECT_EQ(tooLong, "arithmetic exception, numeric overflow, or string truncation\n-string right truncation\n"
                       "-expected length 5, actual 8");
    // 1.005 needs three decimal places, so it cannot go into NUMERIC(10,2) without rounding and is
    // refused.
    const std::string rounding = ErrorOf([&] { insert.SetParameter(2, Variant::Decimal("1.005")); });
    EXPECT_NE(rounding.find("arithmetic exception"), std::string::npos) << rounding;

    // After the two refusals the same Command still binds and runs; the double 0.1 is stored as
    // 0.10.
    insert.SetParameter(0, Variant::Integer(2));
    insert.SetParameter(1, Variant());
    insert.SetParameter(2, Variant::Double(0.1));
    insert.Execute();
    // The refused values did not end the explicit transaction.
    EXPECT_TRUE(connection.InTransaction());
    connection.CommitTrans();
    EXPECT_FALSE(connection.InTransaction());

    RecordSet rows = Read("SELECT NAME, PRICE FROM T ORDER BY ID");
    EXPECT_EQ(rows.RecordCount(), 2);
    EXPECT_EQ(rows.Fields(0).Value, Variant::Text("short"));
    EXPECT_EQ(rows.Fields(1).Value, Variant::Decimal("12.30"));
    rows.MoveNext();
    EXPECT_TRUE(rows.Fields(0).Value.IsNull());
    EXPECT_EQ(rows.Fields(1).Value, Variant::Decimal("0.10"));
}

TEST_F(FirebirdSessionTest, CommandTimeoutEndsAWaitForALockedRow)
{
    connection.Execute("CREATE TABLE T (ID INTEGER)");
    connection.Execute("INSERT INTO T VALUES (1)");
    connection.BeginTrans();
    connection.Execute("UPDATE T SET ID = 2");

    Connection waiting;
    // The time-out is set before Open. The second attachment gives up on the locked row instead of
    // waiting for the first transaction to end.
    waiting.CommandTimeout = 1;
    waiting.Open(FirebirdConnectionString(file.Login()));
    // Without the time-out this statement would wait until the other transaction ends.
    const std::string error = ErrorOf([&] { waiting.Execute("UPDATE T SET ID = 3"); });
    EXPECT_NE(error.find("update conflicts with concurrent update"), std::string::npos) << error;
    // Rolling back releases the lock that the other attachment hit.
    connection.RollbackTrans();
}

TEST_F(FirebirdSessionTest, RollbackToASavepointKeepsTheWorkBeforeIt)
{
    connection.Execute("CREATE TABLE T (ID INTEGER)");
    connection.BeginTrans();
    connection.Execute("INSERT INTO T VALUES (1)");
    // Rolling back to the savepoint undoes the 2 and keeps the 1, and the commit then stores only
    // the 1.
    connection.Execute("SAVEPOINT BEFORE_TWO");
    connection.Execute("INSERT INTO T VALUES (2)");
    connection.Execute("ROLLBACK TO SAVEPOINT BEFORE_TWO");
    connection.CommitTrans();
    EXPECT_EQ(ValueOf("SELECT LIST(ID) FROM T").ToText(), "1");

    connection.BeginTrans();
    connection.Execute("INSERT INTO T VALUES (3)");
    connection.RollbackTrans();
    EXPECT_EQ(Read("SELECT * FROM T").RecordCount(), 1);

    // COMMIT run as a statement ends the explicit transaction like CommitTrans.
    connection.BeginTrans();
    connection.Execute("INSERT INTO T VALUES (4)");
    // The COMMIT run as a statement also ends what the Connection counts as its transaction.
    connection.Execute("COMMIT");
    EXPECT_FALSE(connection.InTransaction());
    EXPECT_EQ(Read("SELECT * FROM T").RecordCount(), 2);

    // SET TRANSACTION opens the explicit transaction with its own options.
    connection.Execute("SET TRANSACTION READ COMMITTED");
    EXPECT_TRUE(connection.InTransaction());
    connection.Execute("INSERT INTO T VALUES (5)");
    connection.RollbackTrans();
    EXPECT_EQ(Read("SELECT * FROM T").RecordCount(), 2);
}

TEST_F(FirebirdSessionTest, ATransactionObjectRollsBackWhatItHasNotCommittedWhenLeft)
{
    connection.Execute("CREATE TABLE T (ID INTEGER)");
    {
        // CommitAndContinue commits the 1 and keeps a transaction open. Leaving the block then
        // rolls back the uncommitted 2.
        Transaction transaction(connection);
        connection.Execute("INSERT INTO T VALUES (1)");
        transaction.CommitAndContinue();
        EXPECT_TRUE(connection.InTransaction());
        connection.Execute("INSERT INTO T VALUES (2)");
    }
    EXPECT_FALSE(connection.InTransaction());
    EXPECT_EQ(ValueOf("SELECT LIST(ID) FROM T").ToText(), "1");
}

TEST_F(FirebirdSessionTest, ParametersConvertEveryKindTheTransferBinds)
{
    // Integers and exact decimals, without rounding.
    EXPECT_EQ(RoundTrip("SMALLINT", Variant::Unsigned(32767)), Variant::Integer(32767));
    // Unsigned, Boolean and Decimal values go into integer columns without rounding. A Boolean
    // true is stored as 1, and an Integer 0 in a BOOLEAN column becomes false.
    EXPECT_EQ(RoundTrip("INTEGER", Variant::Boolean(true)), Variant::Integer(1));
    EXPECT_EQ(RoundTrip("BIGINT", Variant::Decimal("-9223372036854775808")),
              Variant::Integer(std::numeric_limits<std::int64_t>::min()));
    EXPECT_EQ(RoundTrip("NUMERIC(18,4)", Variant::Decimal("922337203685477.5807")),
              Variant::Decimal("922337203685477.5807"));
    EXPECT_EQ(RoundTrip("NUMERIC(18,4)", Variant::Decimal("-922337203685477.5808")),
              Variant::Decimal("-922337203685477.5808"));
    EXPECT_EQ(RoundTrip("NUMERIC(4,2)", Variant::Decimal("327.67")), Variant::Decimal("327.67"));
    EXPECT_EQ(RoundTrip("DECIMAL(10,2)", Variant::Integer(-5)), Variant::Decimal("-5.00"));
    EXPECT_EQ(RoundTrip("NUMERIC(10,2)", Variant::Decimal("12.300")), Variant::Decimal("12.30"));
    EXPECT_EQ(RoundTrip("NUMERIC(10,3)", Variant::Single(1.25f)), Variant::Decimal("1.250"));
    EXPECT_EQ(RoundTrip("BOOLEAN", Variant::Integer(0)), Variant::Boolean(false));

    // Floating point, dates and times.
    EXPECT_EQ(RoundTrip("DOUBLE PRECISION", Variant::Decimal("2.5e-3")), Variant::Double(0.0025));
    EXPECT_EQ(RoundTrip("FLOAT", Variant::Integer(7)), Variant::Single(7.0f));
    EXPECT_EQ(RoundTrip("DATE", Variant::DateTime({2024, 2, 29, 0, 0, 0, 0})), Variant::Date(2024, 2, 29));
    // The fraction is cut to ten-thousandths, not rounded: 999999999 ns becomes 999900000, where
    // rounding would carry into the next second.
    EXPECT_EQ(RoundTrip("TIME", Variant::Time(23, 59, 59, 999999999)), Variant::Time(23, 59, 59, 999900000));
    EXPECT_EQ(RoundTrip("TIMESTAMP", Variant::DateTime({1, 1, 1, 13, 45, 10, 123456789})),
              Variant::DateTime({1, 1, 1, 13, 45, 10, 123400000}));
    // A Date bound to a TIMESTAMP becomes midnight of that day.
    EXPECT_EQ(RoundTrip("TIMESTAMP", Variant::Date(9999, 12, 31)), Variant::DateTime({9999, 12, 31}));

    // Characters: the engine pads CHAR, with zero bytes for OCTETS.
    EXPECT_EQ(RoundTrip("CHAR(5)", Variant::Text("ab")), Variant::Text("ab   "));
    // The engine, not the binding, pads the OCTETS CHAR with zero bytes.
    EXPECT_EQ(RoundTrip("CHAR(3) CHARACTER SET OCTETS", Variant::Binary("A")), Variant::Binary(std::string("A\0\0", 3)));
    EXPECT_EQ(RoundTrip("VARCHAR(256) CHARACTER SET OCTETS", Variant::Binary(AllByteValues())),
              Variant::Binary(AllByteValues()));
    // A Decimal bound to text keeps all its digits as text.
    EXPECT_EQ(RoundTrip("VARCHAR(70)", Variant::Decimal("12345678901234567890.123456789")),
              Variant::Text("12345678901234567890.123456789"));
    EXPECT_EQ(RoundTrip("VARCHAR(4) CHARACTER SET UTF8", Variant::Text("\xF0\x9F\x98\x80")),
              Variant::Text("\xF0\x9F\x98\x80"));
    EXPECT_TRUE(RoundTrip("INTEGER", Variant()).IsNull());
}

TEST_F(FirebirdSessionTest, ParametersRefuseValuesTheColumnCannotHold)
{
    connection.Execute("CREATE TABLE T (S SMALLINT, B BIGINT, N NUMERIC(9,2), D DATE, T TIME, V VARCHAR(3), "
                       "F FLOAT, FLAG BOOLEAN)");
    Command insert(connection, "INSERT INTO T VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    // SetParameter rejects each value itself, with the engine's message, before anything runs.
    const std::string outOfRange = "arithmetic exception, numeric overflow, or string truncation\n"
                                   "-numeric value is out of range";
    // 32768 is one past the SMALLINT maximum.
    EXPECT_EQ(ErrorOf([&] { insert.SetParameter(0, Variant::Integer(32768)); }), outOfRange);
    // 2^63 is one past the largest signed 64-bit value.
    EXPECT_EQ(ErrorOf([&] { insert.SetParameter(1, Variant::Unsigned(9223372036854775808ull)); }), outOfRange);
    // At scale 2 this is 2147483648 units, one past the largest INTEGER that stores NUMERIC(9,2).
    EXPECT_EQ(ErrorOf([&] { insert.SetParameter(2, Variant::Decimal("21474836.48")); }), outOfRange);
    // 1e39 lies beyond the largest single-precision float.
    EXPECT_EQ(ErrorOf([&] { insert.SetParameter(6, Variant::Double(1e39)); }), outOfRange);
    // 0.125 would need rounding to two decimal places.
    EXPECT_NE(ErrorOf([&] { insert.SetParameter(2, Variant::Double(0.125)); }).find("rounding"), std::string::npos);
    // A comma is not taken as a decimal separator.
    EXPECT_EQ(ErrorOf([&] { insert.SetParameter(2, Variant::Text("12,5")); }), "conversion error from string \"12,5\"");
    // A DateTime carrying a time of day is refused by a DATE column.
    EXPECT_EQ(ErrorOf([&] { insert.SetParameter(3, Variant::DateTime({2013, 11, 7, 13, 45, 10})); }),
              "conversion error from string \"2013-11-07 13:45:10\"");
    EXPECT_EQ(ErrorOf([&] { insert.SetParameter(3, Variant::Date(2023, 2, 29)); }),
              "conversion error from string \"2023-02-29\"");
    // Year 0 lies outside the range of valid dates.
    EXPECT_EQ(ErrorOf([&] { insert.SetParameter(3, Variant::Date(0, 1, 1)); }),
              "value exceeds the range for valid dates");
    EXPECT_EQ(ErrorOf([&] { insert.SetParameter(4, Variant::Time(24, 0, 0)); }),
              "conversion error from string \"24:00:00\"");
    // The last argument makes the time negative, and a TIME column refuses it.
    EXPECT_EQ(ErrorOf([&] { insert.SetParameter(4, Variant::Time(1, 0, 0, 0, true)); }),
              "conversion error from string \"-01:00:00\"");
    EXPECT_NE(ErrorOf([&] { insert.SetParameter(5, Variant::Text("four")); }).find("string right truncation"),
              std::string::npos);
    EXPECT_NE(ErrorOf([&] { insert.SetParameter(7, Variant::Integer(2)); }).find("conversion error"),
              std::string::npos);
    EXPECT_NE(ErrorOf([&] { insert.SetParameter(0, Variant::Date(2000, 1, 1)); }).find("cannot be stored"),
              std::string::npos);
    // Index 8 is past the eight parameters, 0 to 7.
    EXPECT_NE(ErrorOf([&] { insert.SetParameter(8, Variant::Integer(1)); }).find("does not exist"),
              std::string::npos);

    // Nothing refused reached the table; the statement still runs with what was set.
    insert.Execute();
    // Every SetParameter above failed, so all eight parameters are still NULL and the single row
    // holds only NULLs.
    RecordSet rows = Read("SELECT * FROM T");
    ASSERT_EQ(rows.RecordCount(), 1);
    for (int i = 0; i < rows.FieldCount(); ++i)
        EXPECT_TRUE(rows.Fields(i).Value.IsNull()) << rows.Fields(i).Name;
}


TEST_F(FirebirdSessionTest, ClosingTheConnectionClosesWhatIsStillOpen)
{
    connection.Execute("CREATE TABLE T (ID INTEGER)");
    connection.Execute("INSERT INTO T VALUES (1)");
    connection.Execute("INSERT INTO T VALUES (2)");
    RecordSet streaming = Read("SELECT ID FROM T");
    RecordSet held = connection.Execute("SELECT ID FROM T");
    Command insert(connection, "INSERT INTO T VALUES (?)");
    connection.BeginTrans();
    connection.Execute("INSERT INTO T VALUES (3)");

    // Closing twice does not throw, and every row set and command of the connection stops working.
    connection.Close();
    connection.Close();
    EXPECT_FALSE(connection.IsOpen());
    EXPECT_THROW(streaming.MoveNext(), DataAccessError);
    EXPECT_THROW(held.MoveNext(), DataAccessError);
    EXPECT_THROW(insert.Execute(), DataAccessError);
    EXPECT_THROW(connection.Execute("SELECT 1 FROM RDB$DATABASE"), DataAccessError);
    // Closing an already closed row set twice does not throw either.
    streaming.Close();
    streaming.Close();

    // The open transaction was rolled back, and the file is free for a new attachment.
    connection.Open(FirebirdConnectionString(file.Login()));
    // The same Connection object opens again. Only the two rows committed before the transaction
    // remain, so the uncommitted 3 was rolled back.
    EXPECT_EQ(Read("SELECT * FROM T").RecordCount(), 2);
}

TEST(FirebirdLifetimeTest, RowSetsAndCommandsMayOutliveTheirConnection)
{
    test::ScratchFirebirdFile file;
    file.Execute("CREATE TABLE T (ID INTEGER)");
    RecordSet rows;
    std::optional<Command> command;
    {
        // The connection is destroyed at the end of the block, while the row set, the command and
        // an open transaction still refer to it.
        auto connection = std::make_unique<Connection>();
        connection->Open(FirebirdConnectionString(file.Login()));
        rows.Open("SELECT ID FROM T", *connection);
        command.emplace(*connection, "INSERT INTO T VALUES (?)");
        connection->BeginTrans();
    }
    // The command outlives its connection: it throws on Execute, and it can still be reset and
    // closed.
    EXPECT_THROW(command->Execute(), DataAccessError);
    command.reset();
    rows.Close();
    EXPECT_FALSE(rows.IsOpen());
}

}  // namespace
}  // namespace bramblecast

namespace bramblecast {
namespace {

using test::ErrorOf;
using test::FailureOf;

TEST_F(FirebirdSessionTest, ASnapshotShowsQueriesAndRowSetsTheDatabaseAsItWasWhenItBegan)
{
    connection.Execute("CREATE TABLE SEEN (ID INTEGER)");
    connection.Execute("INSERT INTO SEEN VALUES (1)");
    connection.BeginSnapshot();
    // This row is committed through the file after the snapshot began, so the snapshot does not
    // see it.
    file.Execute("INSERT INTO SEEN VALUES (2)");
    EXPECT_EQ(ValueOf("SELECT MAX(ID) FROM SEEN").ToText(), "1");
    RecordSet rows = Read("SELECT ID FROM SEEN");
    EXPECT_EQ(rows.RecordCount(), 1);
    // A snapshot is read-only, so a write through the connection is refused.
    EXPECT_NE(ErrorOf([&] { connection.Execute("INSERT INTO SEEN VALUES (3)"); }).find("read-only"), std::string::npos)
        << "a snapshot only reads";
    // The row set is closed before the snapshot ends; the commit then lets reads see the row added
    // meanwhile.
    rows.Close();
    connection.CommitTrans();
    EXPECT_EQ(ValueOf("SELECT MAX(ID) FROM SEEN").ToText(), "2");
}

TEST_F(FirebirdSessionTest, TextColumnsReportTheirDeclaredLengthInCharacters)
{
    connection.Execute("CREATE TABLE LENGTHS (A VARCHAR(10), B VARCHAR(10) CHARACTER SET UTF8, "
                       "C CHAR(10) CHARACTER SET WIN1252, D VARCHAR(10) CHARACTER SET OCTETS, E INTEGER)");
    RecordSet rows = Read("SELECT * FROM LENGTHS");
    // The lengths count characters whatever the character set. OCTETS columns and non-text columns
    // report 0.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(rows.Fields(i).DefinedCharacters, 10) << rows.Fields(i).Name;
    EXPECT_EQ(rows.Fields(3).DefinedCharacters, 0);
    EXPECT_EQ(rows.Fields(4).DefinedCharacters, 0);
}

TEST_F(FirebirdSessionTest, AShutDownAttachmentSaysTheConnectionIsGone)
{
    EXPECT_EQ(ValueOf("SELECT 1 FROM RDB$DATABASE").ToText(), "1");
    // Deleting every other user attachment from MON$ATTACHMENTS cuts off the fixture's connection.
    test::FirebirdProbe(file.path())
        .Execute("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND MON$SYSTEM_FLAG = 0");
    const auto failure = FailureOf([&] { connection.Execute("SELECT 1 FROM RDB$DATABASE"); });
    ASSERT_TRUE(failure) << "a statement ran on a shut-down attachment";
    // The failure must say the connection is unusable, not merely that the statement failed.
    EXPECT_TRUE(failure->ConnectionUnusable()) << failure->Description();
}

TEST_F(FirebirdSessionTest, AStatementsOwnFailureLeavesTheConnectionUsable)
{
    // A missing table fails the statement alone, and the attachment stays usable.
    const auto failure = FailureOf([&] { connection.Execute("SELECT * FROM NO_SUCH_TABLE"); });
    ASSERT_TRUE(failure);
    EXPECT_FALSE(failure->ConnectionUnusable());
}

TEST_F(FirebirdSessionTest, ArrayColumnsComeAsJsonTextOfTheirElementsAndNullArraysAsNull)
{
    // The columns cover a text array, an integer array, a decimal array with bounds 0 to 1, a date
    // array and a two-dimensional integer array. Only row 1 gets values; row 2 keeps NULL arrays.
    connection.Execute("CREATE TABLE ARR (ID INTEGER, NAMES VARCHAR(15)[1:3], COUNTS INTEGER[1:4], "
                       "PRICES DECIMAL(9,2)[0:1], DAYS DATE[1:2], GRID INTEGER[1:2, 0:2])");
    connection.Execute("INSERT INTO ARR (ID) VALUES (1)");
    connection.Execute("INSERT INTO ARR (ID) VALUES (2)");
    {
        // The probe lives only in this block, so it is gone before the connection reads the table.
        test::FirebirdProbe probe(file.path());
        probe.PutArray("ARR", "NAMES", "ID = 1", test::VarCharSlice({"English", "Fr\"an\\ç\n", ""}, 15));
        probe.PutArray("ARR", "COUNTS", "ID = 1", test::SliceOf<std::int32_t>({3, -2147483647 - 1, 0, 2147483647}));
        probe.PutArray("ARR", "PRICES", "ID = 1", test::SliceOf<std::int32_t>({1250, -5}));
        probe.PutArray("ARR", "DAYS", "ID = 1", test::SliceOf<std::int32_t>({60369, 51543}));
        probe.PutArray("ARR", "GRID", "ID = 1", test::SliceOf<std::int32_t>({1, 2, 3, 4, 5, 6}));
    }
    RecordSet rows = Read("SELECT NAMES, COUNTS, PRICES, DAYS, GRID FROM ARR ORDER BY ID");
    for (int i = 0; i < 5; ++i) {
        // Array columns are flagged as arrays and typed as long text, because they arrive as JSON.
        EXPECT_TRUE(rows.Fields(i).IsArray) << rows.Fields(i).Name;
        EXPECT_EQ(rows.Fields(i).Type, adLongVarChar) << rows.Fields(i).Name;
    }
    ASSERT_FALSE(rows.Eof());
    EXPECT_EQ(rows.Fields(0).Value.ToText(), "[\"English\", \"Fr\\\"an\\\\ç\\n\", \"\"]");
    EXPECT_EQ(rows.Fields(1).Value.ToText(), "[3, -2147483648, 0, 2147483647]");
    // Decimal elements take their column's scale: 1250 at scale 2 reads as 12.50, and -5 as -0.05.
    EXPECT_EQ(rows.Fields(2).Value.ToText(), "[12.50, -0.05]");
    EXPECT_EQ(rows.Fields(3).Value.ToText(), "[\"2024-02-29\", \"1999-12-31\"]");
    // The bounds [1:2, 0:2] give two rows of three elements each, nested in storage order.
    EXPECT_EQ(rows.Fields(4).Value.ToText(), "[[1, 2, 3], [4, 5, 6]]");
    // The second row's arrays were never written, so they read as NULL, not as empty JSON.
    rows.MoveNext();
    ASSERT_FALSE(rows.Eof());
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(rows.Fields(i).Value.IsNull()) << rows.Fields(i).Name;
}

}  // namespace
}  // namespace bramblecast
