// The send commands on setups common in the field rather than the test server's own:
// a lenient server (sql_mode '') with a latin1 database and a small max_allowed_packet,
// and Firebird databases whose default character set is UTF8 or WIN1252.

#include "tests/catalogue/SendCommandFixture.h"
#include "transfer/TableCopy.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include <memory>

namespace bramblecast::test {
namespace {

const std::string kGrin = "\xF0\x9F\x98\x80";
const std::string kNonAscii = "Ca co\xC3\xBBte 20 \xE2\x82\xAC \xE4\xB8\xAD " + kGrin;

// Older servers and many hosted ones: nothing strict, latin1 by default, and the
// server's own default packet limit lowered to 1 MB so that a test row can exceed it.
class LenientServer : public SendCommandTest {
protected:
    // A server that does not start fails each test: were it thrown from here, the tests
    // would count as skipped and the suite would pass without them.
    static void SetUpTestSuite()
    {
        try {
            server_ = std::make_unique<MySqlServerOfItsOwn>();
            server_->Execute("SET GLOBAL sql_mode = ''");
            server_->Execute("SET GLOBAL max_allowed_packet = 1048576");
        } catch (const std::exception& failure) {
            server_.reset();
            startFailure_ = failure.what();
        }
    }
    static void TearDownTestSuite() { server_.reset(); }

    LenientServer() : SendCommandTest(Started(), "latin1", "") {}

    static const MySqlServer& Started()
    {
        if (!server_)
            throw std::runtime_error(startFailure_);
        return server_->Server();
    }

    static std::unique_ptr<MySqlServerOfItsOwn> server_;
    static std::string startFailure_;
};

std::unique_ptr<MySqlServerOfItsOwn> LenientServer::server_;
std::string LenientServer::startFailure_;

TEST_F(LenientServer, FirebirdTextArrivesUnchangedInALatin1Database)
{
    firebird.Execute("CREATE TABLE \"notes\" (\"id\" INTEGER, \"u\" VARCHAR(20) CHARACTER SET UTF8, "
                     "\"n\" VARCHAR(40), \"b\" BLOB SUB_TYPE TEXT CHARACTER SET UTF8)");
    firebird.Execute("INSERT INTO \"notes\" VALUES (1, " + FirebirdText(kNonAscii) + ", " + FirebirdText(kNonAscii)
                     + ", " + FirebirdText(kNonAscii + kNonAscii) + ")");
    ListBothDatabases();
    Select(*form.List2, {"notes"});

    ClickSendToMySql();

    EXPECT_TRUE(dialogs.shown.empty()) << BoxesShown();
    EXPECT_EQ(mysql.Query("SELECT TABLE_COLLATION FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE()"),
              (Rows{{"utf8mb4_bin"}}))
        << "the table says what it holds, whatever the database's default";
    EXPECT_EQ(mysql.Query("SELECT HEX(u), HEX(n), HEX(b) FROM notes"),
              (Rows{{HexOf(kNonAscii), HexOf(kNonAscii), HexOf(kNonAscii + kNonAscii)}}))
        << "no character became '?'";
}

TEST_F(LenientServer, ARowLongerThanTheServerTakesIsRefusedBeforeItIsSentAndTheRestArrive)
{
    firebird.Execute("CREATE TABLE \"docs\" (\"id\" INTEGER, \"body\" BLOB SUB_TYPE TEXT)");
    firebird.Execute("INSERT INTO \"docs\" VALUES (1, 'short')");
    firebird.Execute("INSERT INTO \"docs\" VALUES (3, 'after')");
    {
        // 2 MB of text, as pieces joined into a BLOB: a literal that long is not allowed.
        std::string insert = "INSERT INTO \"docs\" VALUES (2, CAST('' AS BLOB SUB_TYPE TEXT)";
        for (int piece = 0; piece < 64; ++piece)
            insert += " || '" + std::string(32768, 'x') + "'";
        FirebirdProbe(firebird.path()).Execute(insert + ")");
    }
    ListBothDatabases();
    Select(*form.List2, {"docs"});

    ClickSendToMySql();

    ASSERT_EQ(Errors().size(), 1u) << BoxesShown();
    EXPECT_EQ(ReportedLines(), std::vector<int>{260}) << "reported as that row refused";
    EXPECT_TRUE(Errors()[0].startsWith("This row's INSERT statement is 2097186 bytes long; the server takes at most "
                                       "1048575 bytes in one statement (max_allowed_packet). The row was not sent."))
        << Errors()[0].left(300).toStdString();
    EXPECT_EQ(mysql.Query("SELECT id, body FROM docs ORDER BY id"), (Rows{{"1", "short"}, {"3", "after"}}))
        << "the rows before and after arrive on the same connection";
    EXPECT_EQ(dialogs.TextsOf(ShownBox::Kind::Message),
              std::vector<QString>{"The tables were sent, with these remarks:\n\n"
                                   "docs: 2 rows copied; 1 row refused, each one reported."});
}

TEST_F(LenientServer, TheCopysSessionRefusesAValueTooLongForItsColumnInsteadOfCuttingIt)
{
    // A target column narrower than the values, as only a table made by hand has.
    mysql.Execute("CREATE TABLE narrow (v VARCHAR(3)) CHARACTER SET latin1");
    firebird.Execute("CREATE TABLE \"source\" (\"v\" VARCHAR(10) CHARACTER SET UTF8)");
    for (const std::string& value : {std::string("abc"), std::string("abcd"), kGrin})
        firebird.Execute("INSERT INTO \"source\" VALUES (" + FirebirdText(value) + ")");

    Connection source;
    source.Open(FirebirdConnectionString(login));
    Connection target;
    target.Open(MySQLConnectionString(login));
    RecordSet rows;
    rows.Open("SELECT * FROM \"source\"", source);
    const std::vector<Field> fields{rows.Fields(0)};
    const MySqlTablePlan plan("narrow", fields);
    std::vector<std::string> refused;
    CopyEvents events;
    events.rowRefused = [&](const std::string& text, const DataAccessError& failure) {
        refused.push_back(text + ": " + failure.Description());
    };
    const CopyTotals totals = CopyRowsToMySql(rows, target, plan, events);

    EXPECT_EQ(totals.rowsRefused, 2);
    EXPECT_EQ(refused, (std::vector<std::string>{
                           "INSERT INTO `narrow` VALUES('abcd'): Data too long for column 'v' at row 1",
                           "INSERT INTO `narrow` VALUES('" + kGrin
                               + "'): Incorrect string value: '\\xF0\\x9F\\x98\\x80' for column `"
                               + mysql.name() + "`.`narrow`.`v` at row 1"}));
    EXPECT_EQ(mysql.Query("SELECT v FROM narrow"), (Rows{{"abc"}})) << "nothing cut, nothing made '?'";
}

// Firebird databases made with a default character set: the columns say their own.
class FirebirdDefaultCharacterSet : public SendCommandTest, public ::testing::WithParamInterface<const char*> {
protected:
    FirebirdDefaultCharacterSet() : SendCommandTest(TestMySqlServer(), "utf8mb4", GetParam()) {}
};

TEST_P(FirebirdDefaultCharacterSet, FortyLongTextColumnsArriveWholeAndReadTheSameThroughAUtf8Connection)
{
    // MySQL's own row limit leaves room for eight utf8mb4 VARCHAR(500) beside 32 utf8mb3
    // ones; on Firebird each is 500 UTF-8 characters, 2002 bytes, 80080 in all.
    std::string create = "CREATE TABLE wide (id INT";
    std::string insert = "INSERT INTO wide VALUES (1";
    std::vector<std::string> values;
    for (int i = 0; i < 40; ++i) {
        const std::string pattern = i < 8 ? kNonAscii : "Ca co\xC3\xBBte 20 \xE2\x82\xAC \xE4\xB8\xAD ";
        std::string value = std::to_string(i) + " ";
        while (value.size() + pattern.size() <= 500)
            value += pattern;
        values.push_back(value);
        create += ", c" + std::to_string(i) + " VARCHAR(500) CHARACTER SET " + (i < 8 ? "utf8mb4" : "utf8mb3");
        insert += ", " + MySqlText(value);
    }
    mysql.Execute(create + ")");
    mysql.Execute(insert + ")");
    ListBothDatabases();
    Select(*form.List1, {"wide"});

    ClickSendToFirebird();

    EXPECT_TRUE(dialogs.shown.empty()) << BoxesShown();
    FirebirdProbe bytes(firebird.path());
    const std::vector<std::string> columns = FirebirdColumns(bytes, "wide");
    ASSERT_EQ(columns.size(), 41u);
    EXPECT_EQ(columns[8], "c7 BLOB TEXT UTF8") << "the largest columns become BLOBs until the record fits";
    EXPECT_EQ(columns[40], "c39 VARCHAR(500) UTF8");
    const Rows stored = bytes.Query("SELECT * FROM \"wide\"");
    FirebirdProbe text(firebird.path(), "UTF8");
    const Rows read = text.Query("SELECT * FROM \"wide\"");
    ASSERT_EQ(stored.size(), 1u);
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(stored[0][i + 1], values[i]) << "column c" << i << " as stored";
        EXPECT_EQ(read[0][i + 1], values[i]) << "column c" << i << " read as UTF8";
    }
}

INSTANTIATE_TEST_SUITE_P(Utf8AndWin1252, FirebirdDefaultCharacterSet, ::testing::Values("UTF8", "WIN1252"));

}  // namespace
}  // namespace bramblecast::test
