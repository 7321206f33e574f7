// Integration tests of the MySQL side of the data-access layer against the test MariaDB server.
#include "connections/access/ConnectionString.h"
#include "connections/access/DataAccess.h"
#include "tests/support/Failures.h"
#include "tests/support/TestDatabases.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace bramblecast;
using bramblecast::test::ErrorOf;
using bramblecast::test::FailureOf;

namespace {

// Each test gets its own scratch database and a connection opened on it in SetUp. db is declared
// first, so the connection is destroyed before the database it points at.
class MySqlTest : public ::testing::Test {
protected:
    void SetUp() override { connection.Open(MySQLConnectionString(db.Login())); }

    // Builds the same connection string SetUp uses, for tests that open a second connection.
    std::string ConnectionString() const { return MySQLConnectionString(db.Login()); }

    // Every row of `source` as text forms, read through a row set.
    std::vector<std::vector<std::string>> ReadAll(const std::string& source)
    {
        // Streams the rows of source over the fixture connection and turns every field into its
        // text form. A source with no rows yields an empty vector.
        RecordSet rows;
        rows.Open(source, connection);
        std::vector<std::vector<std::string>> all;
        for (; !rows.Eof(); rows.MoveNext()) {
            all.emplace_back();
            for (int i = 0; i < rows.FieldCount(); ++i)
                all.back().push_back(rows.Fields(i).Value.ToText());
        }
        return all;
    }

    test::ScratchMySqlDatabase db;
    Connection connection;
};

// What a row set must report for one column: its name, type code, DefinedSize, Precision and
// NumericScale.
struct ExpectedLayout {
    const char* name;
    int type;
    std::int64_t definedSize;
    int precision;
    int numericScale;
};

// The declared column, and what a row set reports for it.
const std::vector<std::pair<const char*, ExpectedLayout>> kEveryColumnType = {
    {"TINYINT", {"c_tiny", adTinyInt, 1, 3, 0}},
    {"TINYINT UNSIGNED", {"c_utiny", adUnsignedTinyInt, 1, 3, 0}},
    {"SMALLINT", {"c_small", adSmallInt, 2, 5, 0}},
    {"SMALLINT UNSIGNED", {"c_usmall", adUnsignedSmallInt, 2, 5, 0}},
    {"YEAR", {"c_year", adSmallInt, 2, 5, 0}},
    {"MEDIUMINT", {"c_medium", adInteger, 4, 7, 0}},
    {"MEDIUMINT UNSIGNED", {"c_umedium", adUnsignedInt, 4, 8, 0}},
    {"INT", {"c_int", adInteger, 4, 10, 0}},
    {"INT UNSIGNED", {"c_uint", adUnsignedInt, 4, 10, 0}},
    {"BIGINT", {"c_big", adBigInt, 8, 19, 0}},
    {"BIGINT UNSIGNED", {"c_ubig", adUnsignedBigInt, 8, 20, 0}},
    {"FLOAT", {"c_float", adSingle, 4, 7, 0}},
    {"DOUBLE", {"c_double", adDouble, 8, 15, 0}},
    {"DECIMAL(10,2)", {"c_dec", adNumeric, 19, 10, 2}},
    {"DECIMAL(10,2) UNSIGNED", {"c_udec", adNumeric, 19, 10, 2}},
    {"DECIMAL", {"c_dec_default", adNumeric, 19, 10, 0}},
    {"DECIMAL(5,5)", {"c_dec_fraction", adNumeric, 19, 5, 5}},
    {"DECIMAL(65,30)", {"c_dec_widest", adNumeric, 19, 65, 30}},
    {"DATE", {"c_date", adDBDate, 6, 10, 0}},
    {"TIME", {"c_time", adDBTime, 6, 8, 0}},
    {"DATETIME", {"c_datetime", adDBTimeStamp, 16, 19, 0}},
    {"DATETIME(6)", {"c_datetime6", adDBTimeStamp, 16, 26, 6}},
    {"TIMESTAMP NULL", {"c_timestamp", adDBTimeStamp, 16, 19, 0}},
    {"CHAR(10)", {"c_char", adChar, 40, 0, 0}},
    {"ENUM('a','bb')", {"c_enum", adChar, 8, 0, 0}},
    {"SET('x','y')", {"c_set", adChar, 12, 0, 0}},
    {"VARCHAR(20)", {"c_varchar", adVarChar, 80, 0, 0}},
    {"TINYTEXT", {"c_tinytext", adLongVarChar, 1020, 0, 0}},
    {"TEXT", {"c_text", adLongVarChar, 262140, 0, 0}},
    {"LONGTEXT", {"c_longtext", adLongVarChar, 4294967295, 0, 0}},
    {"JSON", {"c_json", adLongVarChar, 4294967295, 0, 0}},
    {"BINARY(8)", {"c_binary", adBinary, 8, 0, 0}},
    {"VARBINARY(16)", {"c_varbinary", adVarBinary, 16, 0, 0}},
    {"BLOB", {"c_blob", adLongVarBinary, 65535, 0, 0}},
    {"LONGBLOB", {"c_longblob", adLongVarBinary, 4294967295, 0, 0}},
    {"BIT(1)", {"c_bit1", adBoolean, 2, 0, 0}},
    {"BIT(12)", {"c_bit12", adBinary, 12, 0, 0}},
};

// The field count is asserted first so the indexed loop cannot read past the row set's fields.
// Field i must match table entry i, and SCOPED_TRACE labels each failure with the path checked and
// the declared type.
void ExpectLayout(const RecordSet& rows, const char* how)
{
    ASSERT_EQ(rows.FieldCount(), static_cast<int>(kEveryColumnType.size())) << how;
    for (std::size_t i = 0; i < kEveryColumnType.size(); ++i) {
        const auto& [declared, expected] = kEveryColumnType[i];
        const Field& field = rows.Fields(static_cast<int>(i));
        SCOPED_TRACE(std::string(how) + ": " + declared);
        EXPECT_EQ(field.Name, expected.name);
        EXPECT_EQ(field.Type, expected.type);
        EXPECT_EQ(field.DefinedSize, expected.definedSize);
        EXPECT_EQ(field.Precision, expected.precision);
        EXPECT_EQ(field.NumericScale, expected.numericScale);
    }
}

}  // namespace

TEST(MySqlOpen, FailuresCarryTheServersOwnMessage)
{
    test::ScratchMySqlDatabase db;
    LoginDetails login = db.Login();

    // Each failure uses its own Connection. The server's message is searched for its
    // characteristic wording, and a failed open leaves the connection closed.
    LoginDetails wrongPassword = login;
    wrongPassword.myPassword = "not-the-password";
    Connection a;
    EXPECT_NE(ErrorOf([&] { a.Open(MySQLConnectionString(wrongPassword)); }).find("Access denied for user"),
              std::string::npos);
    EXPECT_FALSE(a.IsOpen());

    LoginDetails unknownDatabase = login;
    unknownDatabase.myDatabase = "no_such_database_here";
    Connection b;
    EXPECT_NE(ErrorOf([&] { b.Open(MySQLConnectionString(unknownDatabase)); }).find("Unknown database 'no_such_database_here'"),
              std::string::npos);

    LoginDetails closedPort = login;
    closedPort.myPort = "1";
    Connection c;
    // Caps how long the attempt on port 1, where nothing listens, may wait.
    c.ConnectionTimeout = 5;
    EXPECT_NE(ErrorOf([&] { c.Open(MySQLConnectionString(closedPort)); }).find("Can't connect"), std::string::npos);
}

TEST(MySqlOpen, PasswordWithConnectionStringSyntaxCharactersLogsIn)
{
    test::ScratchMySqlDatabase db;
    const std::string user = test::UniqueName("bc_user");
    // Holds a semicolon, braces, a single quote, an equals sign and a brace after a space: the
    // characters a connection string uses for separators and quoting.
    const std::string password = "a;b{c}d'e=f }";
    // Quoted for the SQL literal: the quote doubled.
    db.Execute("CREATE USER '" + user + "'@'%' IDENTIFIED BY 'a;b{c}d''e=f }'");
    db.Execute("GRANT ALL ON `" + db.name() + "`.* TO '" + user + "'@'%'");

    LoginDetails login = db.Login();
    login.myUser = user;
    login.myPassword = password;
    Connection connection;
    std::string failure;
    // The failure is caught rather than let out, so the DROP USER below always runs before any
    // expectation is checked.
    try {
        connection.Open(MySQLConnectionString(login));
    } catch (const DataAccessError& error) {
        failure = error.Description();
    }
    db.Execute("DROP USER '" + user + "'@'%'");
    EXPECT_EQ(failure, "") << "the password was refused";
    EXPECT_TRUE(connection.IsOpen());
    EXPECT_EQ(connection.EngineKind(), Engine::MySQL);
}

TEST_F(MySqlTest, EveryColumnTypeReportsItsCodeSizePrecisionAndScale)
{
    // Columns are declared in table order, name then type, each followed by a comma; the last
    // comma becomes the closing parenthesis. Text sizes are four bytes per character: CHAR(10)
    // gives 40, TINYTEXT 255 × 4 = 1020, TEXT 65535 × 4 = 262140, ENUM('a','bb') 2 × 4 = 8, and
    // SET('x','y') 3 × 4 = 12 for its longest value x,y.
    std::string create = "CREATE TABLE every_type (";
    for (const auto& [declared, expected] : kEveryColumnType)
        create += std::string(expected.name) + " " + declared + ",";
    create.back() = ')';
    db.Execute(create);

    RecordSet streamed;
    // On an empty table, so the layout must be known before any row arrives. It is checked both
    // from an opened row set and from Execute.
    streamed.Open("SELECT * FROM `every_type`", connection, adOpenStatic, adLockOptimistic);
    ExpectLayout(streamed, "row set");
    EXPECT_EQ(streamed.RecordCount(), 0);
    EXPECT_TRUE(streamed.Eof());

    RecordSet executed = connection.Execute("SELECT * FROM every_type");
    ExpectLayout(executed, "Execute");
}

TEST_F(MySqlTest, NullIsNotEmptyTextAndNumbersKeepEveryDigit)
{
    db.Execute("CREATE TABLE numbers (id INT PRIMARY KEY, label VARCHAR(10), wide DECIMAL(30,10), money DECIMAL(10,2),"
               " single FLOAT, dbl DOUBLE, big BIGINT, ubig BIGINT UNSIGNED, utiny TINYINT UNSIGNED, small SMALLINT,"
               " umedium MEDIUMINT UNSIGNED, uint INT UNSIGNED, yr YEAR)");
    db.Execute("INSERT INTO numbers VALUES"
               " (1, '', 12345678901234567890.0123456789, 12.30, 3.1415927, 0.30000000000000004,"
               "  -9223372036854775808, 18446744073709551615, 255, -32768, 16777215, 4294967295, 2024),"
               " (2, NULL, -0.0000000001, -7.05, -1.5e-30, 2.2250738585072014e-308,"
               "  9223372036854775807, 0, 0, 32767, 0, 0, 1901),"
               " (3, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)");

    // Computed so that the double column can be compared bit for bit. The stored
    // 0.30000000000000004 must arrive as exactly 0.1 + 0.2, a difference a rounding text
    // conversion would hide.
    const double sum = 0.1 + 0.2;
    // Checks a row set positioned on its first row. exactFloat is false for Execute, whose FLOAT
    // arrives with six digits, so only the kind is checked there.
    auto check = [&](RecordSet& rows, bool exactFloat) {
        ASSERT_EQ(rows.RecordCount(), 3);
        EXPECT_EQ(rows.Fields("label").Value.kind(), Variant::Kind::Text);
        EXPECT_EQ(rows.Fields("label").Value.Bytes(), "");
        EXPECT_EQ(rows.Fields("wide").Value, Variant::Decimal("12345678901234567890.0123456789"));
        EXPECT_EQ(rows.Fields("money").Value, Variant::Decimal("12.30"));
        if (exactFloat) {
            EXPECT_EQ(rows.Fields("single").Value, Variant::Single(3.1415927f));
        } else {
            EXPECT_EQ(rows.Fields("single").Value.kind(), Variant::Kind::Single);
        }
        EXPECT_EQ(std::bit_cast<std::uint64_t>(rows.Fields("dbl").Value.AsDouble()), std::bit_cast<std::uint64_t>(sum));
        EXPECT_EQ(rows.Fields("dbl").Value.ToText(), "0.30000000000000004");
        EXPECT_EQ(rows.Fields("big").Value, Variant::Integer(INT64_MIN));
        EXPECT_EQ(rows.Fields("ubig").Value, Variant::Unsigned(UINT64_MAX));
        EXPECT_EQ(rows.Fields("utiny").Value, Variant::Unsigned(255));
        EXPECT_EQ(rows.Fields("small").Value, Variant::Integer(-32768));
        EXPECT_EQ(rows.Fields("umedium").Value, Variant::Unsigned(16777215));
        EXPECT_EQ(rows.Fields("uint").Value, Variant::Unsigned(4294967295u));
        EXPECT_EQ(rows.Fields("yr").Value, Variant::Integer(2024));

        rows.MoveNext();
        EXPECT_TRUE(rows.Fields("label").Value.IsNull());
        EXPECT_EQ(rows.Fields("wide").Value, Variant::Decimal("-0.0000000001"));
        EXPECT_EQ(rows.Fields("money").Value, Variant::Decimal("-7.05"));
        if (exactFloat) {
            EXPECT_EQ(rows.Fields("single").Value, Variant::Single(-1.5e-30f));
        }
        EXPECT_EQ(rows.Fields("dbl").Value, Variant::Double(2.2250738585072014e-308));
        EXPECT_EQ(rows.Fields("big").Value, Variant::Integer(INT64_MAX));
        EXPECT_EQ(rows.Fields("ubig").Value, Variant::Unsigned(0));

        rows.MoveNext();
        // Starts at 1 because the third row's id column is not null.
        for (int i = 1; i < rows.FieldCount(); ++i)
            EXPECT_TRUE(rows.Fields(i).Value.IsNull()) << rows.Fields(i).Name;
        rows.MoveNext();
        EXPECT_TRUE(rows.Eof());
    };

    RecordSet streamed;
    streamed.Open("SELECT * FROM `numbers` ORDER BY id", connection);
    check(streamed, true);
    // The text protocol sends a FLOAT with six digits; every other value is exact there too.
    RecordSet executed = connection.Execute("SELECT * FROM numbers ORDER BY id");
    check(executed, false);
    executed.Close();
    // The Execute path rounds 3.1415927 to the six digits 3.14159.
    EXPECT_EQ(connection.Execute("SELECT single FROM numbers WHERE id = 1").Fields(0).Value, Variant::Single(3.14159f));
}

TEST_F(MySqlTest, DatesTimesBytesAndTextComeBackAsStored)
{
    db.Execute("CREATE TABLE moments (id INT PRIMARY KEY, d DATE, t TIME(1), dt DATETIME(6), ts TIMESTAMP NULL,"
               " bytes VARBINARY(16), bits BIT(12), flag BIT(1), words VARCHAR(20), choice ENUM('a','bb'),"
               " doc JSON)");
    // SET STATEMENT clears sql_mode for this insert alone, so the server accepts the zero dates in
    // row 2.
    db.Execute("SET STATEMENT sql_mode = '' FOR INSERT INTO moments VALUES"
               " (1, '2013-11-07', '-838:59:59', '2013-11-07 13:45:10.123456', '2013-11-07 13:45:10',"
               "  UNHEX('00FF0041FF00'), b'101000000001', b'1', 'Zürich \xF0\x9F\x98\x80', 'bb', '{\"k\": [1, 2]}'),"
               " (2, '0000-00-00', '100:30:00.5', '0000-00-00 00:00:00', NULL,"
               "  '', b'000000000000', b'0', '', 'a', NULL),"
               " (3, '1000-01-01', '00:00:00', '9999-12-31 23:59:59.000001', NULL,"
               "  NULL, NULL, NULL, NULL, NULL, NULL)");

    auto check = [&](RecordSet& rows) {
        ASSERT_EQ(rows.RecordCount(), 3);
        EXPECT_EQ(rows.Fields("d").Value, Variant::Date(2013, 11, 7));
        // -838:59:59 is the lowest TIME value. It comes back as 838 hours with the negative flag
        // set.
        EXPECT_EQ(rows.Fields("t").Value, Variant::Time(838, 59, 59, 0, true));
        EXPECT_EQ(rows.Fields("t").Value.ToText(), "-838:59:59");
        EXPECT_EQ(rows.Fields("dt").Value.ToText(), "2013-11-07 13:45:10.123456");
        EXPECT_EQ(rows.Fields("ts").Value.ToText(), "2013-11-07 13:45:10");
        EXPECT_EQ(rows.Fields("bytes").Value, Variant::Binary(std::string("\x00\xFF\x00\x41\xFF\x00", 6)));
        // b'101000000001' is padded to 16 bits, 0000 1010 0000 0001, which are the bytes 0x0A
        // 0x01.
        EXPECT_EQ(rows.Fields("bits").Value, Variant::Binary("\x0A\x01"));
        EXPECT_EQ(rows.Fields("flag").Value, Variant::Boolean(true));
        EXPECT_EQ(rows.Fields("words").Value, Variant::Text("Zürich \xF0\x9F\x98\x80"));
        EXPECT_EQ(rows.Fields("choice").Value, Variant::Text("bb"));
        EXPECT_EQ(rows.Fields("doc").Value, Variant::Text("{\"k\": [1, 2]}"));

        rows.MoveNext();
        EXPECT_TRUE(rows.Fields("d").Value.IsNull()) << "a zero date reads as null";
        EXPECT_TRUE(rows.Fields("dt").Value.IsNull()) << "a zero date-time reads as null";
        EXPECT_EQ(rows.Fields("t").Value.ToText(), "100:30:00.5");
        // An empty VARBINARY reads as empty bytes, not null, while row 3's NULL reads as null.
        EXPECT_EQ(rows.Fields("bytes").Value, Variant::Binary(""));
        EXPECT_EQ(rows.Fields("bits").Value, Variant::Binary(std::string("\x00\x00", 2)));
        EXPECT_EQ(rows.Fields("flag").Value, Variant::Boolean(false));
        EXPECT_EQ(rows.Fields("words").Value, Variant::Text(""));

        rows.MoveNext();
        EXPECT_EQ(rows.Fields("d").Value.ToText(), "1000-01-01");
        EXPECT_EQ(rows.Fields("t").Value, Variant::Time(0, 0, 0));
        EXPECT_EQ(rows.Fields("dt").Value.ToText(), "9999-12-31 23:59:59.000001");
        EXPECT_TRUE(rows.Fields("bytes").Value.IsNull());
        EXPECT_TRUE(rows.Fields("flag").Value.IsNull());
    };

    RecordSet streamed;
    streamed.Open("SELECT * FROM `moments` ORDER BY id", connection);
    check(streamed);
    RecordSet executed = connection.Execute("SELECT * FROM moments ORDER BY id");
    check(executed);
}

TEST_F(MySqlTest, ValuesOfSeveralMegabytesArriveWholeBetweenShortOnes)
{
    db.Execute("CREATE TABLE big (id INT PRIMARY KEY, body LONGBLOB, note LONGTEXT)");
    db.Execute("INSERT INTO big VALUES (1, 'short', 'x'),"
               " (2, REPEAT(UNHEX('00FF61'), 1000000), REPEAT('\xC3\xA9', 1500000)),"
               " (3, UNHEX('0102'), 'y')");

    // 1,000,000 copies of three bytes give 3,000,000 bytes. 1,500,000 copies of the two-byte é
    // give 3,000,000 bytes of UTF-8 text.
    std::string expectedBody;
    for (int i = 0; i < 1000000; ++i)
        expectedBody.append("\x00\xFF\x61", 3);
    std::string expectedNote;
    for (int i = 0; i < 1500000; ++i)
        expectedNote.append("\xC3\xA9");

    RecordSet rows;
    rows.Open("SELECT * FROM `big` ORDER BY id", connection);
    // The short rows before and after the large one check that reading resumes at the right place.
    EXPECT_EQ(rows.Fields("body").Value, Variant::Binary("short"));
    rows.MoveNext();
    EXPECT_EQ(rows.Fields("body").Value.Bytes().size(), expectedBody.size());
    // Compared with EXPECT_TRUE so that a mismatch does not print three megabytes; the size check
    // above gives the readable clue.
    EXPECT_TRUE(rows.Fields("body").Value.Bytes() == expectedBody) << "the 3 MB value differs";
    EXPECT_TRUE(rows.Fields("note").Value.Bytes() == expectedNote) << "the 3 MB text differs";
    rows.MoveNext();
    EXPECT_EQ(rows.Fields("body").Value, Variant::Binary("\x01\x02"));
    EXPECT_EQ(rows.Fields("note").Value, Variant::Text("y"));
}

TEST_F(MySqlTest, RecordCountIsExactBeforeTheFirstRowAndHoldsAgainstLaterChanges)
{
    db.Execute("CREATE TABLE counted (id INT PRIMARY KEY, label VARCHAR(40)) ENGINE=InnoDB");
    // seq_1_to_20000 is the server's sequence table holding the numbers 1 to 20000.
    db.Execute("INSERT INTO counted SELECT seq, CONCAT('row ', seq) FROM seq_1_to_20000");

    RecordSet rows;
    // Opened with a trailing semicolon and spaces, which the count has to cope with. The count is
    // exact before the first MoveNext.
    rows.Open("SELECT * FROM `counted` ORDER BY id;  ", connection, adOpenStatic, adLockOptimistic);
    ASSERT_EQ(rows.RecordCount(), 20000);

    // Changes committed by others after the row set opened are not part of it.
    db.Execute("INSERT INTO counted SELECT seq, 'late' FROM seq_20001_to_20100");
    // Ids 1 to 100 are deleted and 20001 to 20100 added, yet the row set still reads ids 1 to
    // 20000 in order.
    db.Execute("DELETE FROM counted WHERE id <= 100");

    std::int64_t read = 0;
    std::int64_t expectedId = 1;
    for (; !rows.Eof(); rows.MoveNext(), ++read, ++expectedId)
        ASSERT_EQ(rows.Fields("id").Value, Variant::Integer(expectedId));
    EXPECT_EQ(read, 20000);
    EXPECT_EQ(rows.RecordCount(), 20000);
}

TEST_F(MySqlTest, SourcesThatCannotBeCountedAsDerivedTablesAreCountedByReading)
{
    db.Execute("CREATE TABLE pairs (x INT)");
    db.Execute("INSERT INTO pairs VALUES (1), (2)");
    RecordSet joined;
    // Both columns are named x, which a derived table would reject, so this count comes from
    // reading. Two rows joined with two give 4.
    joined.Open("SELECT a.x, b.x FROM pairs a JOIN pairs b", connection);
    EXPECT_EQ(joined.RecordCount(), 4);

    // SHOW TABLES is no SELECT, yet it still reads as rows.
    auto rows = ReadAll("SHOW TABLES");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], "pairs");
}

TEST_F(MySqlTest, OtherCommandsMayRunWhileARowSetIsHalfRead)
{
    db.Execute("CREATE TABLE halves (id INT PRIMARY KEY)");
    db.Execute("INSERT INTO halves SELECT seq FROM seq_1_to_5000");

    RecordSet first;
    first.Open("SELECT id FROM `halves` ORDER BY id", connection);
    // Ten moves leave the first row set on id 11, half-read, while the connection is used for
    // other work.
    for (int i = 0; i < 10; ++i)
        first.MoveNext();

    // A statement, a second row set and a prepared command on the same connection.
    connection.Execute("INSERT INTO halves VALUES (9999)");
    RecordSet second;
    second.Open("SELECT id FROM `halves` WHERE id > 4998 ORDER BY id", connection);
    // Three rows: 4999, 5000 and the 9999 just inserted.
    EXPECT_EQ(second.RecordCount(), 3);
    Command insert(connection, "INSERT INTO halves VALUES (?)");
    insert.SetParameter(0, Variant::Integer(10000));
    insert.Execute();

    // The first row set resumes at 11 and ends after 5000, so 9999 and 10000 never appear in it.
    std::int64_t expected = 11;
    for (; !first.Eof(); first.MoveNext(), ++expected)
        ASSERT_EQ(first.Fields(0).Value, Variant::Integer(expected));
    EXPECT_EQ(expected, 5001) << "the first row set keeps to its own snapshot";
    EXPECT_EQ(second.Fields(0).Value, Variant::Integer(4999));

    // Each statement was committed on its own, not kept in a row set's snapshot.
    EXPECT_EQ(db.Query("SELECT COUNT(*) FROM halves")[0][0], "5002");
}

TEST_F(MySqlTest, ReadingDoesNotHoldBackLaterWrites)
{
    db.Execute("CREATE TABLE log (id INT)");
    db.Execute("INSERT INTO log VALUES (1), (2), (3)");

    RecordSet closedEarly;
    closedEarly.Open("SELECT * FROM `log`", connection);
    // Closed before a single row is read, then followed by a write on the same connection.
    closedEarly.Close();
    connection.Execute("INSERT INTO log VALUES (4)");

    EXPECT_EQ(ReadAll("SELECT * FROM `log`").size(), 4u);
    connection.Execute("INSERT INTO log VALUES (5)");
    // No transaction is left open by reading. So the count from the other session already sees
    // both inserts.
    EXPECT_FALSE(connection.InTransaction());
    EXPECT_EQ(db.Query("SELECT COUNT(*) FROM log")[0][0], "5") << "writes after reading are committed at once";
}

TEST_F(MySqlTest, AnExplicitTransactionIsSeenByItsRowSetsAndRollsBack)
{
    db.Execute("CREATE TABLE ledger (id INT)");
    connection.BeginTrans();
    EXPECT_TRUE(connection.InTransaction());
    connection.Execute("INSERT INTO ledger VALUES (1)");
    EXPECT_EQ(ReadAll("SELECT * FROM `ledger`").size(), 1u);
    // The other session sees no row until the transaction commits.
    EXPECT_EQ(db.Query("SELECT COUNT(*) FROM ledger")[0][0], "0");
    connection.RollbackTrans();
    EXPECT_FALSE(connection.InTransaction());
    EXPECT_EQ(ReadAll("SELECT * FROM `ledger`").size(), 0u);

    connection.BeginTrans();
    connection.Execute("INSERT INTO ledger VALUES (2)");
    connection.CommitTrans();
    EXPECT_EQ(db.Query("SELECT COUNT(*) FROM ledger")[0][0], "1");
    // Committing with no transaction open throws.
    EXPECT_THROW(connection.CommitTrans(), DataAccessError);

    // A transaction the statements' own text begins and ends counts as well, so that a
    // row set opened inside it reads the transaction's rows rather than ending it.
    connection.Execute("SELECT * FROM ledger");
    EXPECT_FALSE(connection.InTransaction());
    connection.Execute("START TRANSACTION");
    EXPECT_TRUE(connection.InTransaction());
    connection.Execute("INSERT INTO ledger VALUES (3)");
    EXPECT_EQ(ReadAll("SELECT * FROM `ledger`").size(), 2u);
    connection.Execute("ROLLBACK");
    EXPECT_FALSE(connection.InTransaction());
    EXPECT_EQ(db.Query("SELECT COUNT(*) FROM ledger")[0][0], "1");
}

TEST_F(MySqlTest, ShowTablesAndTheTablesSchemaListTablesAndViews)
{
    db.Execute("CREATE TABLE zebra (id INT)");
    db.Execute("CREATE TABLE Apple (id INT)");
    db.Execute("CREATE VIEW zebra_view AS SELECT id FROM zebra");

    // SHOW TABLES with a trailing semicolon still returns an open row set. Views count as tables,
    // and Apple sorts before zebra.
    RecordSet shown = connection.Execute("SHOW TABLES;");
    ASSERT_TRUE(shown.IsOpen());
    EXPECT_EQ(shown.RecordCount(), 3);
    std::vector<std::string> names;
    for (; !shown.Eof(); shown.MoveNext())
        names.push_back(shown.Fields(0).Value.ToText());
    EXPECT_EQ(names, (std::vector<std::string>{"Apple", "zebra", "zebra_view"}));

    // The schema row set lists the same names, in the same order, under TABLE_NAME.
    RecordSet schema = connection.OpenSchema(adSchemaTables);
    names.clear();
    for (; !schema.Eof(); schema.MoveNext())
        names.push_back(schema.Fields("TABLE_NAME").Value.ToText());
    EXPECT_EQ(names, (std::vector<std::string>{"Apple", "zebra", "zebra_view"}));
}

TEST_F(MySqlTest, StatementsTheServerRejectsThrowItsMessage)
{
    EXPECT_NE(ErrorOf([&] { connection.Execute("DROP TABLE no_such_table"); }).find("Unknown table"), std::string::npos);
    EXPECT_NE(ErrorOf([&] { connection.Execute("SELEC 1"); }).find("You have an error in your SQL syntax"),
              std::string::npos);
    RecordSet rows;
    // A failed Open leaves the row set closed.
    EXPECT_NE(ErrorOf([&] { rows.Open("SELECT * FROM `missing`", connection); }).find("missing' doesn't exist"),
              std::string::npos);
    EXPECT_FALSE(rows.IsOpen());
    // Building a Command prepares its statement, so the missing table fails at construction,
    // before any Execute.
    EXPECT_NE(ErrorOf([&] { Command(connection, "INSERT INTO missing VALUES (?)"); }).find("doesn't exist"),
              std::string::npos);

    // The connection stays usable after each failure.
    EXPECT_FALSE(connection.Execute("CREATE TABLE fine (id INT)").IsOpen());
    // A statement without rows returns a closed row set, and SELECT 1 + 1 then reads 2 on the same
    // connection.
    EXPECT_EQ(ReadAll("SELECT 1 + 1")[0][0], "2");
}

TEST_F(MySqlTest, CommandParametersRoundTripEveryKindOfValue)
{
    db.Execute("CREATE TABLE kinds (i BIGINT, u BIGINT UNSIGNED, s FLOAT, d DOUBLE, n DECIMAL(30,10), t VARCHAR(20),"
               " b VARBINARY(8), dd DATE, tt TIME(6), dt DATETIME(6), f BIT(1), z INT)");
    // One value per column, each at an edge: the extreme integers, the smallest subnormal double
    // 4.9e-324, a decimal wider than a double holds, and text with a quote and a four-byte
    // character. Also bytes with NUL, quote and backslash, a negative time past 24 hours with a
    // quarter second, a nanosecond date-time that fits DATETIME(6), a boolean and a null.
    const std::vector<Variant> values = {
        Variant::Integer(INT64_MIN),
        Variant::Unsigned(UINT64_MAX),
        Variant::Single(3.1415927f),
        Variant::Double(4.9e-324),
        Variant::Decimal("-98765432109876543210.0123456789"),
        Variant::Text("it's \xF0\x9F\x98\x80"),
        Variant::Binary(std::string("\x00\xFF'\\", 4)),
        Variant::Date(1970, 1, 5),
        Variant::Time(100, 30, 5, 250000000, true),
        Variant::DateTime({2013, 11, 7, 13, 45, 10, 123456000, false}),
        Variant::Boolean(true),
        Variant(),
    };

    // Twelve placeholders, so the valid indexes are 0 to 11 and 12 is out of range. Executing
    // before every parameter has a value throws.
    Command insert(connection, "INSERT INTO kinds VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    ASSERT_EQ(insert.ParameterCount(), static_cast<int>(values.size()));
    EXPECT_THROW(insert.Execute(), DataAccessError) << "a parameter without a value";
    EXPECT_THROW(insert.SetParameter(12, Variant::Integer(1)), DataAccessError);
    for (std::size_t i = 0; i < values.size(); ++i)
        insert.SetParameter(static_cast<int>(i), values[i]);
    insert.Execute();

    RecordSet rows;
    rows.Open("SELECT * FROM `kinds`", connection);
    ASSERT_EQ(rows.RecordCount(), 1);
    for (std::size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(rows.Fields(static_cast<int>(i)).Value, values[i]) << rows.Fields(static_cast<int>(i)).Name;
}

TEST_F(MySqlTest, ClosingInAnyOrderIsSafe)
{
    db.Execute("CREATE TABLE many (id INT)");
    db.Execute("INSERT INTO many SELECT seq FROM seq_1_to_50000");

    // The connection closes under a row set that is still streaming and a command.
    auto early = std::make_unique<Connection>();
    early->Open(ConnectionString());
    RecordSet streaming;
    streaming.Open("SELECT * FROM `many`", *early);
    RecordSet stored = early->Execute("SELECT id FROM many LIMIT 3");
    Command command(*early, "INSERT INTO many VALUES (?)");
    // Closing twice is allowed. Afterwards the streaming row set, the stored row set and the
    // command all throw rather than touch the closed connection.
    early->Close();
    early->Close();
    EXPECT_FALSE(early->IsOpen());
    EXPECT_THROW(streaming.MoveNext(), DataAccessError);
    EXPECT_THROW(stored.MoveNext(), DataAccessError);
    EXPECT_THROW(command.SetParameter(0, Variant::Integer(1)), DataAccessError);
    EXPECT_THROW(command.Execute(), DataAccessError);
    // The Connection object is destroyed while the row set still exists, and closing that row set
    // twice must still work.
    early.reset();
    streaming.Close();
    streaming.Close();
    EXPECT_THROW(streaming.MoveNext(), DataAccessError);

    // A row set closed part-way leaves its connection ready for more.
    RecordSet partial;
    // Reads one row, then closes with 49,999 rows unread; the count that follows must still run on
    // the same connection.
    partial.Open("SELECT * FROM `many`", connection);
    partial.MoveNext();
    partial.Close();
    EXPECT_EQ(ReadAll("SELECT COUNT(*) FROM many")[0][0], "50000");
}

TEST_F(MySqlTest, AStatementRunInTheBackgroundReportsItsFailureWhenFinished)
{
    db.Execute("CREATE TABLE keyed (id INT PRIMARY KEY)");
    // StartExecute sends the statement and returns at once. FinishExecute waits for it, and a
    // second call with nothing pending does nothing.
    connection.StartExecute("INSERT INTO keyed VALUES (1), (2)");
    connection.FinishExecute();
    connection.FinishExecute();  // nothing left to wait for

    // The duplicate 1 makes the server refuse the whole statement, so 3 is not inserted either.
    connection.StartExecute("INSERT INTO keyed VALUES (3), (1)");
    EXPECT_NE(ErrorOf([&] { connection.FinishExecute(); }).find("Duplicate entry '1'"), std::string::npos);
    EXPECT_EQ(ReadAll("SELECT COUNT(*) FROM keyed")[0][0], "2") << "the refused statement left nothing behind";

    // Any other call waits for the statement first and throws its failure in place of
    // doing its own work, so no failure goes unseen and the wire stays in step.
    connection.StartExecute("INSERT INTO keyed VALUES (2)");
    // The duplicate 2 from the background insert is thrown here, and the insert of 10 never runs.
    // That is why 10 is missing from the final list.
    EXPECT_NE(ErrorOf([&] { connection.Execute("INSERT INTO keyed VALUES (10)"); }).find("Duplicate entry '2'"),
              std::string::npos);
    connection.StartExecute("INSERT INTO keyed VALUES (11)");
    RecordSet rows;
    // Opening waits for the insert of 11 first, leaving ids 1, 2 and 11.
    rows.Open("SELECT id FROM keyed ORDER BY id", connection);
    EXPECT_EQ(rows.RecordCount(), 3) << "the row set sees the statement that ran before it";
    EXPECT_EQ(ReadAll("SELECT GROUP_CONCAT(id ORDER BY id) FROM keyed")[0][0], "1,2,11");
}

TEST_F(MySqlTest, RollbackAndCloseDropAStatementStillRunningInTheBackground)
{
    db.Execute("CREATE TABLE keyed (id INT PRIMARY KEY)");
    connection.BeginTrans();
    connection.Execute("INSERT INTO keyed VALUES (1)");
    connection.StartExecute("INSERT INTO keyed VALUES (2), (3)");
    // The rollback undoes both the finished insert of 1 and the pending background insert of 2 and
    // 3.
    connection.RollbackTrans();
    EXPECT_FALSE(connection.InTransaction());
    EXPECT_EQ(ReadAll("SELECT COUNT(*) FROM keyed")[0][0], "0");

    // A failure that nobody waits for any more is not thrown by the rollback.
    connection.BeginTrans();
    connection.StartExecute("INSERT INTO no_such_table VALUES (1)");
    EXPECT_NO_THROW(connection.RollbackTrans());

    // A command closed while a statement runs is let go of once the statement is done.
    {
        // The command is destroyed at the closing brace while the insert of 8 is still pending.
        // The FinishExecute that follows still completes that insert.
        Command insert(connection, "INSERT INTO keyed VALUES (?)");
        insert.SetParameter(0, Variant::Integer(7));
        insert.Execute();
        connection.StartExecute("INSERT INTO keyed VALUES (8)");
    }
    connection.FinishExecute();
    EXPECT_EQ(ReadAll("SELECT GROUP_CONCAT(id ORDER BY id) FROM keyed")[0][0], "7,8");

    // Closing with a statement pending leaves nothing to finish, so FinishExecute throws.
    connection.StartExecute("INSERT INTO keyed VALUES (9)");
    connection.Close();
    EXPECT_FALSE(connection.IsOpen());
    EXPECT_THROW(connection.FinishExecute(), DataAccessError);
}

namespace bramblecast {
namespace {

TEST_F(MySqlTest, ASnapshotShowsQueriesAndRowSetsTheDatabaseAsItWasWhenItBegan)
{
    db.Execute("CREATE TABLE seen (id INT PRIMARY KEY) ENGINE=InnoDB");
    db.Execute("INSERT INTO seen VALUES (1), (2)");
    // The snapshot is taken here, not at the first read, so row 3, committed before any read,
    // stays hidden. InnoDB's plain START TRANSACTION would take the snapshot at the first read
    // instead.
    connection.BeginSnapshot();
    // Rows another session commits afterwards, before either read.
    db.Execute("INSERT INTO seen VALUES (3)");
    EXPECT_EQ(connection.Execute("SELECT MAX(id) FROM seen").Fields(0).Value.ToText(), "2");
    db.Execute("INSERT INTO seen VALUES (4)");
    EXPECT_EQ(ReadAll("SELECT id FROM seen ORDER BY id"), (std::vector<std::vector<std::string>>{{"1"}, {"2"}}));
    // Committing ends the snapshot, after which both later rows are visible.
    connection.CommitTrans();
    EXPECT_EQ(connection.Execute("SELECT MAX(id) FROM seen").Fields(0).Value.ToText(), "4");
}

TEST_F(MySqlTest, TextColumnsReportTheirDeclaredLengthInCharactersWhateverTheirCharacterSet)
{
    db.Execute("CREATE TABLE lengths (a VARCHAR(20) CHARACTER SET utf8mb4, b VARCHAR(20) CHARACTER SET latin1, "
               "c CHAR(7) CHARACTER SET utf8mb3, d VARBINARY(20), e TEXT, n INT)");
    RecordSet rows;
    rows.Open("SELECT * FROM lengths", connection);
    // Lengths are counted in characters whatever the character set. They are 0 for the binary and
    // integer columns and 65535 for TEXT.
    const std::vector<std::int64_t> characters{20, 20, 7, 0, 65535, 0};
    for (int i = 0; i < rows.FieldCount(); ++i)
        EXPECT_EQ(rows.Fields(i).DefinedCharacters, characters[i]) << rows.Fields(i).Name;
    EXPECT_EQ(rows.Fields(1).DefinedSize, 80) << "bytes of the utf8mb4 connection the text arrives in";
}

TEST_F(MySqlTest, ZeroDatesReadAsNullAreCounted)
{
    // sql_mode is per session, so it is cleared both on the session that creates the table and on
    // the connection that inserts the zero dates.
    db.Execute("SET SESSION sql_mode = ''");
    db.Execute("CREATE TABLE days (d DATE, t DATETIME)");
    connection.Execute("SET SESSION sql_mode = ''");
    connection.Execute("INSERT INTO days VALUES ('0000-00-00', '0000-00-00 00:00:00'), ('2013-11-07', NULL), "
                       "('0000-00-00', '2013-11-07 10:00:00')");
    RecordSet rows;
    rows.Open("SELECT * FROM days", connection);
    // Row 1 gives two zero dates, row 2 a real NULL, and row 3 one zero date. That makes four
    // nulls, three of them zero dates.
    std::int64_t nulls = 0;
    for (; !rows.Eof(); rows.MoveNext())
        nulls += (rows.Fields(0).Value.IsNull() ? 1 : 0) + (rows.Fields(1).Value.IsNull() ? 1 : 0);
    EXPECT_EQ(nulls, 4);
    EXPECT_EQ(rows.ZeroDatesReadAsNull(), 3) << "the NULL stored as NULL is not a zero date";
}

TEST_F(MySqlTest, ALostConnectionDuringAReadThrowsTheConnectionsMessageAndSaysTheConnectionIsGone)
{
    db.Execute("CREATE TABLE stream (id INT, filler VARCHAR(200))");
    // 200,000 rows of 200 bytes each, so the stream is still running when the connection is
    // killed.
    db.Execute("INSERT INTO stream SELECT seq, REPEAT('z', 200) FROM seq_1_to_200000");
    RecordSet rows;
    rows.Open("SELECT * FROM stream", connection);
    // Finds the process in this database other than the helper session's own, taken to be the
    // fixture's connection, and reads its id from the first cell.
    const std::string id = db.Query("SELECT ID FROM information_schema.PROCESSLIST WHERE DB = DATABASE() "
                                    "AND ID <> CONNECTION_ID()")
                               .at(0)
                               .at(0)
                               .value();
    db.Execute("KILL CONNECTION " + id);
    const auto reading = FailureOf([&] {
        for (; !rows.Eof(); rows.MoveNext()) {
        }
    });
    ASSERT_TRUE(reading) << "all rows arrived from a killed connection";
    EXPECT_EQ(reading->Description(), "Lost connection to server during query");
    EXPECT_TRUE(reading->ConnectionUnusable());
    // The next statement on the same connection must fail as well, with the connection still
    // marked unusable.
    const auto next = FailureOf([&] { connection.Execute("SELECT 1"); });
    ASSERT_TRUE(next) << "a statement ran on a killed connection";
    EXPECT_TRUE(next->ConnectionUnusable()) << next->Description();
}

TEST_F(MySqlTest, AStatementsOwnFailureLeavesTheConnectionUsable)
{
    // A missing table is the statement's own error, so the connection is not marked unusable.
    const auto failure = FailureOf([&] { connection.Execute("SELECT * FROM no_such_table"); });
    ASSERT_TRUE(failure);
    EXPECT_FALSE(failure->ConnectionUnusable());
}

}  // namespace
}  // namespace bramblecast
