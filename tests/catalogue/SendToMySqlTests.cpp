// "Send Table/s To MySQL" through the main window, against a real Firebird file and a
// real MariaDB server.

#include "tests/catalogue/CorpusTable.h"
#include "tests/catalogue/SendCommandFixture.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <charconv>
#include <cstdlib>

namespace bramblecast::test {
namespace {

// Drives the main window's command that copies Firebird tables into the scratch MariaDB database,
// with both servers real. A corpus with one column per Firebird type is built into a Firebird
// table, sent, and read back cell by cell. Each cell holds a literal for a chosen row and the text
// MySQL should return for it. Other tests cover awkward names, a missing file, statements refused
// through an account with limited rights, text that is not UTF-8, and arrays. Each test selects in
// List2, clicks the command, and checks the recorded boxes, List1 and the MySQL tables; kHandler
// names the handler in expected reports.
const char* const kHandler = "PushButton4_Click";

using SendToMySql = SendCommandTest;

// 2^-1074 as Firebird reads it exactly: its parser refuses the literal 4.9e-324, but
// dividing by powers of two is exact.
std::string SmallestDoubleExpression()
{
    std::string text = "1e0";
    // Seventeen divisions by 2^62 and one by 2^20 give 2^-(17*62+20) = 2^-1074, the smallest
    // positive double. Each division by a power of two is exact, so nothing rounds on the way.
    for (int i = 0; i < 17; ++i)
        text += "/4611686018427387904";  // 2^62
    return text + "/1048576";            // 2^20
}

// A long value as Firebird takes it: a BLOB made of literals short enough for its parser.
std::string FirebirdBlob(const std::string& bytes, bool binary)
{
    // For a value of 100000 bytes, the pieces start at 0, 30000, 60000 and 90000, and the last
    // holds 10000 bytes. Only the first is cast to a BLOB, and the rest are joined onto it with
    // ||.
    constexpr std::size_t kPiece = 30000;
    const std::string first = bytes.substr(0, kPiece);
    std::string text = binary ? "CAST(" + FirebirdBytes(first) + " AS BLOB SUB_TYPE BINARY)"
                              : "CAST(" + FirebirdText(first) + " AS BLOB SUB_TYPE TEXT)";
    for (std::size_t at = kPiece; at < bytes.size(); at += kPiece)
        text += "||" + (binary ? FirebirdBytes(bytes.substr(at, kPiece)) : FirebirdText(bytes.substr(at, kPiece)));
    return text;
}

// Each enumerator is also the id of its row in the corpus table, 1 to kRows. No column has a cell
// for kNull, so that row is expected to be NULL throughout.
enum Row : int { kLargest = 1, kMostNegative, kAwkward, kEmpty, kNull, kSmallest };
// Equals kSmallest, the last row. The corpus statements and the read-back both use this many rows.
constexpr int kRows = 6;

// One value of one column: the literal that goes into the Firebird INSERT and the text MySQL
// should give back, where nullopt stands for NULL.
struct Cell {
    Row row;
    std::string firebirdLiteral;
    std::optional<std::string> inMySql;  // as the text protocol reads `select`
};

// One corpus column: its Firebird type, the type information_schema should show after the send,
// and the cells of the rows it fills. A row with no cell is expected to read back NULL.
struct Column {
    std::string name;
    std::string firebirdType;
    std::string mysqlType;  // as information_schema writes it
    std::string select;     // how the value is read back from MySQL, exactly
    bool floating;          // compared as numbers: the texts of equal doubles may differ
    std::vector<Cell> cells;
};

// Four bytes that the corpus counts as one character: five of them fill CHAR(5), and ten fill
// VARCHAR(40).
const std::string kGrin = "\xF0\x9F\x98\x80";

std::vector<Column> FirebirdCorpus()
{
    // The repeated piece mixes quotes, backslashes, a NUL and CR LF. The std::string built with an
    // explicit length of 11 keeps the NUL, where a plain literal would end.
    const std::string longText = TextOfLength(100000, "O'Brien \\ \\' \"q\" caf\xC3\xA9 " + kGrin
                                                          + std::string(" a\0b `t` \r\n", 11));
    const std::string awkward = "O'Brien \\ \\' \"q\" `b` caf\xC3\xA9 \xE2\x82\xAC " + kGrin;
    // same expects the literal back as its text. text and bytes quote a value with FirebirdText or
    // FirebirdBytes and expect the value unchanged. quoted wraps a literal in single quotes and
    // takes a separate expected text.
    auto same = [](Row row, const std::string& text) { return Cell{row, text, text}; };
    auto text = [](Row row, const std::string& bytes) { return Cell{row, FirebirdText(bytes), bytes}; };
    auto bytes = [](Row row, const std::string& value) { return Cell{row, FirebirdBytes(value), value}; };
    auto quoted = [](Row row, const std::string& literal, const std::string& inMySql) {
        return Cell{row, "'" + literal + "'", inMySql};
    };

    // The largest values are each storage's limit. NUMERIC(18,4) holds 9223372036854775807 over
    // 10^4, DECIMAL(9,2) holds 2147483647 over 100, and NUMERIC(4,2) holds 32767 over 100, so
    // MySQL gets one more digit, as in decimal(19,4). A CHAR reads back padded to its length with
    // spaces, and a CHAR of OCTETS with zero bytes. A FLOAT is read through CAST AS DOUBLE, which
    // shows the float as stored: 3.4e38 becomes 3.3999999521443642e38.
    return {
        {"small", "SMALLINT", "smallint(6)", "`small`", false,
         {same(kLargest, "32767"), same(kMostNegative, "-32768"), same(kEmpty, "0"), same(kSmallest, "1")}},
        {"int", "INTEGER", "int(11)", "`int`", false,
         {same(kLargest, "2147483647"), same(kMostNegative, "-2147483648"), same(kEmpty, "0")}},
        {"big", "BIGINT", "bigint(20)", "`big`", false,
         {same(kLargest, "9223372036854775807"), same(kMostNegative, "-9223372036854775808"), same(kEmpty, "0")}},
        // Firebird's NUMERIC and DECIMAL hold what their storage holds, beyond the
        // declared precision.
        {"numeric", "NUMERIC(18,4)", "decimal(19,4)", "`numeric`", false,
         {same(kLargest, "922337203685477.5807"), same(kMostNegative, "-922337203685477.5808"),
          same(kAwkward, "0.1000"), same(kEmpty, "0.0000"), same(kSmallest, "0.0001")}},
        {"decimal", "DECIMAL(9,2)", "decimal(10,2)", "`decimal`", false,
         {same(kLargest, "21474836.47"), same(kMostNegative, "-21474836.48"), same(kSmallest, "0.01")}},
        {"narrow", "NUMERIC(4,2)", "decimal(5,2)", "`narrow`", false,
         {same(kLargest, "327.67"), same(kMostNegative, "-327.68")}},
        // Firebird refuses every FLOAT above 3.4e38 that is not bound as a parameter;
        // the largest float itself goes through in the round trip.
        {"float", "FLOAT", "float", "CAST(`float` AS DOUBLE)", true,
         {{kLargest, "3.4e38", "3.3999999521443642e38"},
          {kMostNegative, "-3.4e38", "-3.3999999521443642e38"},
          {kAwkward, "3.1415927", "3.1415927410125732"},
          {kEmpty, "0", "0"},
          {kSmallest, "1.401298464324817e-45", "1.401298464324817e-45"}}},
        {"double", "DOUBLE PRECISION", "double", "`double`", true,
         {{kLargest, "1.7976931348623157e308", "1.7976931348623157e308"},
          {kMostNegative, "-1.7976931348623157e308", "-1.7976931348623157e308"},
          {kAwkward, "0.30000000000000004", "0.30000000000000004"},
          {kEmpty, "0", "0"},
          {kSmallest, SmallestDoubleExpression(), "4.9406564584124654e-324"}}},
        {"date", "DATE", "datetime", "`date`", false,
         {quoted(kLargest, "9999-12-31", "9999-12-31 00:00:00"),
          quoted(kMostNegative, "0001-01-01", "0001-01-01 00:00:00"),
          quoted(kAwkward, "1970-01-05", "1970-01-05 00:00:00")}},
        {"time", "TIME", "text", "`time`", false,
         {quoted(kLargest, "23:59:59.9999", "23:59:59.9999"), quoted(kMostNegative, "00:00:00", "00:00:00"),
          quoted(kAwkward, "13:45:10.5", "13:45:10.5")}},
        {"stamp", "TIMESTAMP", "datetime(4)", "`stamp`", false,
         {quoted(kLargest, "9999-12-31 23:59:59.9999", "9999-12-31 23:59:59.9999"),
          quoted(kMostNegative, "0001-01-01 00:00:00", "0001-01-01 00:00:00.0000"),
          quoted(kAwkward, "2013-11-07 13:45:10.1234", "2013-11-07 13:45:10.1234"),
          quoted(kSmallest, "2013-11-07 13:45:10.0001", "2013-11-07 13:45:10.0001")}},
        {"char", "CHAR(10)", "text", "`char`", false,
         {{kLargest, FirebirdText("0123456789"), "0123456789"}, {kAwkward, "'it''s'", "it's      "},
          {kEmpty, "''", "          "}}},
        // A CHAR holds its declared number of characters, however many bytes they take.
        {"utf8char", "CHAR(5) CHARACTER SET UTF8", "text", "`utf8char`", false,
         {text(kLargest, kGrin + kGrin + kGrin + kGrin + kGrin), {kAwkward, FirebirdText("caf\xC3\xA9"), "caf\xC3\xA9 "},
          {kEmpty, "''", "     "}}},
        {"varchar", "VARCHAR(40)", "text", "`varchar`", false,
         {text(kLargest, kGrin + kGrin + kGrin + kGrin + kGrin + kGrin + kGrin + kGrin + kGrin + kGrin),
          text(kAwkward, awkward), text(kEmpty, ""), text(kSmallest, "2013-11-07")}},
        {"longtext", "BLOB SUB_TYPE TEXT", "longtext", "`longtext`", false,
         {{kLargest, FirebirdBlob(longText, false), longText}, text(kAwkward, "a\\b\\\\ 'c' \"d\""),
          text(kEmpty, ""), text(kSmallest, "12:30")}},
        {"octets", "CHAR(4) CHARACTER SET OCTETS", "longblob", "`octets`", false,
         {bytes(kLargest, "\xFF\xFF\xFF\xFF"),
          {kAwkward, FirebirdBytes(std::string("\0\xFF", 2)), std::string("\0\xFF\0\0", 4)},
          {kEmpty, "''", std::string(4, '\0')}}},
        {"varoctets", "VARCHAR(16) CHARACTER SET OCTETS", "longblob", "`varoctets`", false,
         {bytes(kLargest, std::string(16, '\xFF')), bytes(kAwkward, std::string("\0\xFF\\'\"`\0", 7)),
          bytes(kEmpty, "")}},
        {"binary", "BLOB SUB_TYPE BINARY", "longblob", "`binary`", false,
         {{kLargest, FirebirdBlob(EveryByte(70000, 5), true), EveryByte(70000, 5)}, bytes(kAwkward, EveryByte(256)),
          bytes(kEmpty, "")}},
        {"bool", "BOOLEAN", "text", "`bool`", false,
         {{kLargest, "TRUE", "1"}, {kMostNegative, "FALSE", "0"}}},
    };
}

// The expected MySQL text of one column in one row. A row without a cell for the column expects
// NULL.
std::optional<std::string> InMySql(const Column& column, int row)
{
    const Cell* cell = CellOfRow(column.cells, row);
    return cell ? cell->inMySql : std::nullopt;
}

// NULL on either side, and every column that is not floating, must match exactly. Floating columns
// compare the parsed doubles, since two texts of the same number may differ in their digits.
bool SameValue(const Column& column, const std::optional<std::string>& got, const std::optional<std::string>& want)
{
    if (!got || !want || !column.floating)
        return got == want;
    return std::strtod(got->c_str(), nullptr) == std::strtod(want->c_str(), nullptr);
}

// Runs each statement that CorpusTableStatements builds from the corpus, with names in double
// quotes and an INTEGER id column.
void CreateFirebirdCorpus(FirebirdProbe& probe, const std::string& table)
{
    for (const std::string& statement : CorpusTableStatements(table, '"', "INTEGER", FirebirdCorpus(),
                                                              &Column::firebirdType, &Cell::firebirdLiteral, kRows))
        probe.Execute(statement);
}

// A MySQL account of this server with only the given rights on the test's database,
// for making the server refuse one kind of statement.
class RestrictedAccount {
public:
    // UniqueName gives each account its own user, and the rights are granted on this test's
    // database only.
    RestrictedAccount(ScratchMySqlDatabase& database, const std::string& rights)
        : database_(database), user_(UniqueName("bc_user"))
    {
        database_.Execute("CREATE USER '" + user_ + "'@'%' IDENTIFIED BY 'secret'");
        database_.Execute("GRANT " + rights + " ON `" + database_.name() + "`.* TO '" + user_ + "'@'%'");
    }
    // A destructor must not throw, so a failing DROP USER is swallowed, and the account then stays
    // on the server.
    ~RestrictedAccount()
    {
        try {
            database_.Execute("DROP USER '" + user_ + "'@'%'");
        } catch (...) {
        }
    }
    // Only the MySQL user and password change; the other login details stay as they were.
    void UseIn(LoginDetails& login) const
    {
        login.myUser = user_;
        login.myPassword = "secret";
    }

private:
    // Held by reference, so the database must outlive the account.
    ScratchMySqlDatabase& database_;
    std::string user_;
};

// The description part of an error report: its text up to the location line.
std::string DescriptionOf(const QString& report) { return report.section(QStringLiteral("\r\n"), 0, 0).toStdString(); }

TEST_F(SendToMySql, EveryValueOfEveryFirebirdTypeArrivesUnchanged)
{
    {
        // The probe lives only in this block, so it is gone before the command opens the file.
        FirebirdProbe probe(firebird.path());
        CreateFirebirdCorpus(probe, "EveryType");
    }
    ListBothDatabases();
    Select(*form.List2, {"EveryType"});

    ClickSendToMySql();

    EXPECT_TRUE(dialogs.shown.empty()) << BoxesShown();
    EXPECT_EQ(Texts(*form.List1), QStringList{"EveryType"});
    EXPECT_EQ(form.MousePointer(), kPointerDefault);

    const std::vector<Column> corpus = FirebirdCorpus();
    // The corpus table's own id column is INTEGER, so MySQL shows int(11) first, then each corpus
    // column in order.
    std::vector<std::string> expectedColumns{"id int(11)"};
    std::string select = "SELECT `id`";
    for (const Column& column : corpus) {
        expectedColumns.push_back(column.name + " " + column.mysqlType);
        select += ", " + column.select;
    }
    EXPECT_EQ(MySqlColumns(mysql, "EveryType"), expectedColumns);

    // One SELECT reads every column through its own expression, so values[c + 1] is corpus column
    // c, behind id.
    const Rows rows = mysql.Query(select + " FROM `EveryType` ORDER BY `id`");
    ASSERT_EQ(rows.size(), std::size_t(kRows));
    for (int row = 1; row <= kRows; ++row) {
        const auto& values = rows[row - 1];
        // Rows come back ordered by id, so row r sits at index r - 1 and its id is r.
        EXPECT_EQ(values[0], std::to_string(row));
        for (std::size_t c = 0; c < corpus.size(); ++c) {
            const std::optional<std::string> expected = InMySql(corpus[c], row);
            EXPECT_TRUE(SameValue(corpus[c], values[c + 1], expected))
                << "row " << row << ", column " << corpus[c].name << ": stored " << Shown(values[c + 1])
                << ", expected " << Shown(expected);
        }
    }
}

TEST_F(SendToMySql, NamesWithQuotesBackQuotesBackslashesAndMixedCaseKeepTheirExactSpelling)
{
    // In Firebird a doubled double quote stands for one, so the table name holds quotes, a
    // backquote and a backslash.
    firebird.Execute("CREATE TABLE \"it's \"\"odd\"\" `\\`\" (\"the `id`\" INTEGER, \"Some 'Text'\" VARCHAR(10))");
    firebird.Execute("INSERT INTO \"it's \"\"odd\"\" `\\`\" VALUES (1, 'one')");
    firebird.Execute("INSERT INTO \"it's \"\"odd\"\" `\\`\" VALUES (2, NULL)");
    firebird.Execute("CREATE TABLE \"MixedCase\" (\"MixedColumn\" INTEGER)");
    firebird.Execute("INSERT INTO \"MixedCase\" VALUES (42)");
    ListBothDatabases();
    Select(*form.List2, {"it's \"odd\" `\\`", "MixedCase"});

    ClickSendToMySql();

    EXPECT_TRUE(dialogs.shown.empty()) << BoxesShown();
    EXPECT_EQ(Texts(*form.List1), (QStringList{"it's \"odd\" `\\`", "MixedCase"}));
    // Both columns keep their exact names, and the VARCHAR arrives as text.
    EXPECT_EQ(MySqlColumns(mysql, "it's \"odd\" `\\`"),
              (std::vector<std::string>{"the `id` int(11)", "Some 'Text' text"}));
    // Each backquote in the name is doubled inside MySQL's backquotes.
    EXPECT_EQ(mysql.Query("SELECT * FROM `it's \"odd\" ``\\``` ORDER BY 1"), (Rows{{"1", "one"}, {"2", std::nullopt}}));
    EXPECT_EQ(mysql.Query("SELECT `MixedColumn` FROM `MixedCase`"), (Rows{{"42"}}));
}

TEST_F(SendToMySql, AMissingDatabaseFileIsReportedAtEveryStepThatNeedsItAndTheCommandStillEnds)
{
    firebird.Execute("CREATE TABLE \"a\" (\"id\" INTEGER)");
    firebird.Execute("CREATE TABLE \"b\" (\"id\" INTEGER)");
    ListBothDatabases();
    Select(*form.List2, {"a", "b"});
    // Only the file path is wrong and the MySQL login still works, so every failure comes from
    // Firebird.
    login.fireBirdDatabase = firebird.path() + ".missing";

    ClickSendToMySql();

    // One report for the open and one for each of the two tables.
    EXPECT_EQ(ReportedLines(), (std::vector<int>{118, 148, 148}))
        << "the open, then each table's SELECT" << BoxesShown();
    ASSERT_FALSE(Errors().empty());
    EXPECT_TRUE(Errors()[0].startsWith("I/O error during \"open\" operation")) << Errors()[0].toStdString();
    EXPECT_EQ(form.MousePointer(), kPointerDefault);
    EXPECT_TRUE(Texts(*form.List1).isEmpty());
    EXPECT_TRUE(mysql.Query("SHOW TABLES").empty());
}

// The example table CUSTOMER and its one row: an INT column, and a text that looks like
// a date left as it stands. Its statements are seen byte for byte in the reports of a
// server that refuses them.
class WorkedExampleToMySql : public SendToMySql {
protected:
    // The unquoted Firebird names are stored in upper case, which is how they arrive as CUSTOMER,
    // ID and so on.
    void SetUp() override
    {
        SendToMySql::SetUp();
        firebird.Execute("CREATE TABLE CUSTOMER (ID INTEGER, NAME VARCHAR(20), SINCE VARCHAR(10), NOTE VARCHAR(20))");
        firebird.Execute("INSERT INTO CUSTOMER VALUES (7, 'O''Brien', '2013-11-07', NULL)");
    }
    // The exact statement this command sends: INTEGER becomes INT, and every VARCHAR becomes TEXT
    // in utf8mb4 with a binary collation.
    const std::string createText = "CREATE TABLE `CUSTOMER`(`ID` INT,`NAME` TEXT,`SINCE` TEXT,`NOTE` TEXT)"
                                   " CHARACTER SET utf8mb4 COLLATE utf8mb4_bin;";

    void SendCustomer()
    {
        ListBothDatabases();
        Select(*form.List2, {"CUSTOMER"});
        ClickSendToMySql();
    }

    // Sends CUSTOMER as an account with only `rights`, which the server refuses one
    // statement; the description of the one report, which must begin with `refusal`.
    std::string SendRefusedWithOnly(const std::string& rights, const std::string& refusal)
    {
        // The account drops its user when this call returns, after the command has run.
        RestrictedAccount account(mysql, rights);
        account.UseIn(login);
        SendCustomer();
        // A wrong count fails the test and returns an empty description, which callers check with
        // ASSERT_FALSE before using it.
        if (Errors().size() != 1) {
            ADD_FAILURE() << "one report was expected" << BoxesShown();
            return {};
        }
        const std::string description = DescriptionOf(Errors()[0]);
        // rfind from position 0 matches only at the start, so this checks that the description
        // begins with the refusal.
        EXPECT_EQ(description.rfind(refusal, 0), 0u) << description;
        return description;
    }
};

TEST_F(WorkedExampleToMySql, CreatesTheTableAndCopiesTheRowWithTheTextAsItStands)
{
    SendCustomer();

    EXPECT_TRUE(dialogs.shown.empty()) << BoxesShown();
    EXPECT_EQ(Texts(*form.List1), QStringList{"CUSTOMER"});
    EXPECT_EQ(MySqlColumns(mysql, "CUSTOMER"),
              (std::vector<std::string>{"ID int(11)", "NAME text", "SINCE text", "NOTE text"}));
    EXPECT_EQ(mysql.Query("SELECT * FROM CUSTOMER"), (Rows{{"7", "O'Brien", "2013-11-07", std::nullopt}}));
}

TEST_F(WorkedExampleToMySql, ARefusedInsertIsReportedWithItsExactText)
{
    // The account may select, create and drop but not insert, so the create succeeds and only the
    // row is refused.
    const std::string description = SendRefusedWithOnly("SELECT, CREATE, DROP", "INSERT command denied to user");
    ASSERT_FALSE(description.empty());
    // The INSERT is reported as sent, with the integer written as the quoted '7' and the quote in
    // the name doubled.
    EXPECT_EQ(Errors()[0],
              ExpectedReport(description, kHandler, 260,
                             "INSERT INTO `CUSTOMER` VALUES('7', 'O''Brien', '2013-11-07', NULL)"));
    EXPECT_EQ(Texts(*form.List1), QStringList{"CUSTOMER"}) << "the table was made, without rows";
    EXPECT_EQ(mysql.Query("SELECT COUNT(*) FROM CUSTOMER"), (Rows{{"0"}}));
}

TEST_F(WorkedExampleToMySql, ARefusedCreateTableIsReportedOnceWithItsExactTextAndNoRowIsSent)
{
    // Without CREATE, the first statement is refused, and the single report shows that nothing
    // further was sent.
    const std::string description = SendRefusedWithOnly("SELECT, INSERT, DROP", "CREATE command denied to user");
    ASSERT_FALSE(description.empty());
    EXPECT_EQ(Errors()[0], ExpectedReport(description, kHandler, 210, createText));
    EXPECT_TRUE(Texts(*form.List1).isEmpty()) << "no table was made, so none is listed";
}

TEST_F(SendToMySql, AnOverwriteWithoutTheRightToDropKeepsTheOldTable)
{
    firebird.Execute("CREATE TABLE \"people\" (\"id\" INTEGER)");
    firebird.Execute("INSERT INTO \"people\" VALUES (1)");
    mysql.Execute("CREATE TABLE people (old INT)");
    mysql.Execute("INSERT INTO people VALUES (7)");
    // Without DROP or ALTER, the account can make and fill the new table, but cannot run the
    // RENAME that swaps it in.
    RestrictedAccount account(mysql, "SELECT, CREATE, INSERT");
    account.UseIn(login);
    ListBothDatabases();
    Select(*form.List2, {"people"});
    // Yes answers the overwrite question for people.
    dialogs.questionAnswers = {QuestionAnswer::Yes};

    ClickSendToMySql();

    // The rows went into a table of their own, which could not take the old one's place;
    // the account may not drop it either, so it stays, named as what it is.
    const std::vector<QString> errors = Errors();
    // The refused RENAME gives the first report; the second comes from another location in the
    // handler.
    ASSERT_EQ(errors.size(), 2u) << BoxesShown();
    EXPECT_EQ(DescriptionOf(errors[0]).rfind("DROP, ALTER command denied to user", 0), 0u) << errors[0].toStdString();
    EXPECT_TRUE(errors[0].contains(QStringLiteral(" at line 144\r\r"))) << errors[0].toStdString();
    // In one statement, the RENAME would move the old table aside as people (replaced) and put
    // people (incomplete) in its place.
    EXPECT_TRUE(errors[0].endsWith(QStringLiteral("sql: RENAME TABLE `people` TO `people (replaced)`, "
                                                  "`people (incomplete)` TO `people`")))
        << errors[0].toStdString();
    EXPECT_TRUE(errors[1].contains(QStringLiteral(" at line 414\r\r"))) << errors[1].toStdString();
    EXPECT_EQ(Texts(*form.List1), QStringList{"people"});
    EXPECT_EQ(mysql.Query("SELECT old FROM people"), (Rows{{"7"}})) << "the old table is as it was";
}

TEST_F(SendToMySql, TextWithoutACharacterSetWhoseBytesAreNotUtf8ArrivesAsTheBytes)
{
    firebird.Execute("CREATE TABLE \"legacy\" (\"id\" INTEGER, \"name\" VARCHAR(10), \"memo\" BLOB SUB_TYPE TEXT, "
                     "\"clean\" VARCHAR(10))");
    // The first row's name and memo bytes are not UTF-8, while the clean value is, so only name
    // and memo change type.
    firebird.Execute("INSERT INTO \"legacy\" VALUES (1, x'43AFE980', x'E9', 'caf\xC3\xA9')");
    firebird.Execute("INSERT INTO \"legacy\" VALUES (2, 'plain', 'plain', NULL)");
    ListBothDatabases();
    Select(*form.List2, {"legacy"});

    ClickSendToMySql();

    EXPECT_TRUE(Errors().empty()) << BoxesShown();
    EXPECT_EQ(dialogs.TextsOf(ShownBox::Kind::Message),
              std::vector<QString>{"The tables were sent, with these remarks:\n"
                                   "\n"
                                   "legacy: 2 rows copied.\n"
                                   "    Column name became BLOB: it holds bytes that are not UTF-8 text, which MySQL "
                                   "text cannot hold.\n"
                                   "    Column memo became LONGBLOB: it holds bytes that are not UTF-8 text, which "
                                   "MySQL text cannot hold."});
    // A VARCHAR becomes blob and a text BLOB becomes longblob, so each keeps its bytes.
    EXPECT_EQ(MySqlColumns(mysql, "legacy"),
              (std::vector<std::string>{"id int(11)", "name blob", "memo longblob", "clean text"}))
        << "a column whose bytes are all UTF-8 stays text";
    // HEX shows the stored bytes, so they compare exactly.
    EXPECT_EQ(mysql.Query("SELECT id, HEX(name), HEX(memo), HEX(clean) FROM legacy ORDER BY id"),
              (Rows{{"1", "43AFE980", "E9", "636166C3A9"}, {"2", "706C61696E", "706C61696E", std::nullopt}}));
}

TEST_F(SendToMySql, FirebirdArraysArriveAsJsonColumnsOfTheirElementsAndTheNoticeNamesThem)
{
    // Five array columns, one of them two-dimensional; the bounds of REVIEWED start at 0.
    firebird.Execute("CREATE TABLE JOB (ID INTEGER, TITLE VARCHAR(10), LANGUAGE_REQ VARCHAR(15)[1:3], "
                     "HEAD_CNT INTEGER[1:4], BUDGET DECIMAL(9,2)[1:2], REVIEWED DATE[0:1], GRID INTEGER[1:2, 1:2])");
    // Rows are inserted without arrays, and only ID = 1 gets them below, so row 2 reads back NULL
    // in every array column.
    firebird.Execute("INSERT INTO JOB (ID, TITLE) VALUES (1, 'Engineer')");
    firebird.Execute("INSERT INTO JOB (ID, TITLE) VALUES (2, 'Clerk')");
    {
        FirebirdProbe probe(firebird.path());
        // Each text element is padded to the declared width of 15.
        probe.PutArray("JOB", "LANGUAGE_REQ", "ID = 1", VarCharSlice({"English", "Fran\xC3\xA7" "ais", ""}, 15));
        probe.PutArray("JOB", "HEAD_CNT", "ID = 1", SliceOf<std::int32_t>({1, -2, 0, 40}));
        // BUDGET is DECIMAL(9,2), stored as integers scaled by 100, so 1250 and 100000 arrive as
        // 12.50 and 1000.00.
        probe.PutArray("JOB", "BUDGET", "ID = 1", SliceOf<std::int32_t>({1250, 100000}));
        probe.PutArray("JOB", "REVIEWED", "ID = 1", SliceOf<std::int32_t>({60369, 51543}));
        // The four elements fill the 2 by 2 bounds with the last index moving fastest, so they
        // come back as [[1, 2], [3, 4]].
        probe.PutArray("JOB", "GRID", "ID = 1", SliceOf<std::int32_t>({1, 2, 3, 4}));
    }
    ListBothDatabases();
    Select(*form.List2, {"JOB"});

    ClickSendToMySql();

    EXPECT_TRUE(Errors().empty()) << BoxesShown();
    const std::string reason = ": it is a Firebird array, which MySQL has not; its elements arrive as a JSON array.";
    EXPECT_EQ(dialogs.TextsOf(ShownBox::Kind::Message),
              std::vector<QString>{QString::fromStdString(
                  "The tables were sent, with these remarks:\n\nJOB: 2 rows copied.\n    Column LANGUAGE_REQ became JSON"
                  + reason + "\n    Column HEAD_CNT became JSON" + reason + "\n    Column BUDGET became JSON" + reason
                  + "\n    Column REVIEWED became JSON" + reason + "\n    Column GRID became JSON" + reason)});
    // MariaDB makes a JSON column a long text with a json_valid check, so one check per array
    // column gives five.
    EXPECT_EQ(mysql.Query("SELECT COUNT(*) FROM information_schema.CHECK_CONSTRAINTS WHERE CONSTRAINT_SCHEMA = "
                          "DATABASE() AND TABLE_NAME = 'JOB' AND CHECK_CLAUSE LIKE 'json_valid%'"),
              (Rows{{"5"}})) << "each array column is MariaDB's JSON";
    EXPECT_EQ(mysql.Query("SELECT ID, TITLE, LANGUAGE_REQ, HEAD_CNT, BUDGET, REVIEWED, GRID FROM JOB ORDER BY ID"),
              (Rows{{"1", "Engineer", "[\"English\", \"Fran\xC3\xA7" "ais\", \"\"]", "[1, -2, 0, 40]",
                     "[12.50, 1000.00]", "[\"2024-02-29\", \"1999-12-31\"]", "[[1, 2], [3, 4]]"},
                    {"2", "Clerk", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}));
}

}  // namespace
}  // namespace bramblecast::test
