// "Send Table/s To Firebird" through the main window, against a real MariaDB server and a
// real Firebird file.

#include "tests/catalogue/MySqlCorpus.h"
#include "tests/catalogue/SendCommandFixture.h"
#include "transfer/TableCopy.h"

#include <QProgressBar>

#include <gtest/gtest.h>

namespace bramblecast::test {
namespace {

const char* const kHandler = "PushButton3_Click";

using SendToFirebird = SendCommandTest;

TEST_F(SendToFirebird, EveryValueOfEveryMySqlTypeArrivesUnchangedOrInAColumnWideEnoughAndTheNoticeSaysSo)
{
    CreateMySqlCorpus(mysql, "EveryType");
    ListBothDatabases();
    Select(*form.List1, {"EveryType"});

    ClickSendToFirebird();

    EXPECT_TRUE(Errors().empty()) << "no row is refused: a column whose values its natural type cannot hold is wider"
                                  << BoxesShown();
    EXPECT_EQ(dialogs.TextsOf(ShownBox::Kind::Message),
              std::vector<QString>{
                  "The tables were sent, with these remarks:\n"
                  "\n"
                  "EveryType: 8 rows copied.\n"
                  "    Column ubig became VARCHAR(20) CHARACTER SET UTF8: it holds numbers above 9223372036854775807, "
                  "which a Firebird BIGINT cannot hold.\n"
                  "    Column time became VARCHAR(17) CHARACTER SET UTF8: it holds times outside 00:00:00 to 23:59:59, "
                  "which a Firebird TIME cannot hold.\n"
                  "    3 fractions of a second were cut to 1/10000 s, the finest that Firebird keeps.\n"
                  "    3 zero dates (0000-00-00) became NULL: Firebird has no such date."});
    EXPECT_TRUE(Questions().empty());
    EXPECT_EQ(Texts(*form.List2), QStringList{"EveryType"});
    EXPECT_EQ(form.MousePointer(), 0);

    FirebirdProbe probe(firebird.path());
    const std::vector<CorpusColumn> corpus = MySqlCorpus();
    std::vector<std::string> expectedColumns{"id INTEGER"};
    for (const CorpusColumn& column : corpus)
        expectedColumns.push_back(column.name + " " + column.firebirdType);
    EXPECT_EQ(FirebirdColumns(probe, "EveryType"), expectedColumns);

    const Rows rows = probe.Query("SELECT * FROM \"EveryType\" ORDER BY \"id\"");
    ASSERT_EQ(rows.size(), std::size_t{kCorpusRows});
    for (int row = 1; row <= kCorpusRows; ++row) {
        const auto& values = rows[row - 1];
        ASSERT_EQ(values.size(), corpus.size() + 1);
        EXPECT_EQ(values[0], std::to_string(row));
        for (std::size_t c = 0; c < corpus.size(); ++c) {
            const std::optional<std::string> expected = InFirebird(corpus[c], row);
            EXPECT_TRUE(values[c + 1] == expected) << "row " << row << ", column " << corpus[c].name << ": stored "
                                                   << Shown(values[c + 1]) << ", expected " << Shown(expected);
        }
    }
}

TEST_F(SendToFirebird, NamesWithQuotesBackslashesSpacesAndMixedCaseKeepTheirExactSpelling)
{
    mysql.Execute("CREATE TABLE `it's \"odd\" \\ name` (`the \"id\"` INT, `Some 'Text' \\` VARCHAR(10))");
    mysql.Execute("INSERT INTO `it's \"odd\" \\ name` VALUES (1, 'one'), (2, NULL)");
    mysql.Execute("CREATE TABLE `MixedCase` (`MixedColumn` INT)");
    mysql.Execute("INSERT INTO `MixedCase` VALUES (42)");
    ListBothDatabases();
    Select(*form.List1, {"it's \"odd\" \\ name", "MixedCase"});

    ClickSendToFirebird();

    EXPECT_TRUE(dialogs.shown.empty()) << BoxesShown();
    EXPECT_EQ(Texts(*form.List2), (QStringList{"it's \"odd\" \\ name", "MixedCase"}));
    FirebirdProbe probe(firebird.path());
    EXPECT_EQ(FirebirdColumns(probe, "it's \"odd\" \\ name"),
              (std::vector<std::string>{"the \"id\" INTEGER", "Some 'Text' \\ VARCHAR(10) UTF8"}));
    EXPECT_EQ(probe.Query("SELECT * FROM \"it's \"\"odd\"\" \\ name\" ORDER BY 1"),
              (Rows{{"1", "one"}, {"2", std::nullopt}}));
    EXPECT_EQ(probe.Query("SELECT \"MixedColumn\" FROM \"MixedCase\""), (Rows{{"42"}}));
    EXPECT_TRUE(
        probe.Query("SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME IN ('MIXEDCASE', 'mixedcase')").empty());
}

TEST_F(SendToFirebird, ARefusedLoginIsReportedAtEveryStepThatNeedsItAndTheCommandStillEnds)
{
    mysql.Execute("CREATE TABLE a (id INT)");
    mysql.Execute("CREATE TABLE b (id INT)");
    ListBothDatabases();
    Select(*form.List1, {"a", "b"});
    login.myPassword = "certainly wrong";

    ClickSendToFirebird();

    EXPECT_EQ(ReportedLines(), (std::vector<int>{124, 148, 148}))
        << "the open, then each table's SELECT" << BoxesShown();
    ASSERT_FALSE(Errors().empty());
    EXPECT_TRUE(Errors()[0].startsWith("Access denied for user")) << Errors()[0].toStdString();
    EXPECT_EQ(form.MousePointer(), 0);
    EXPECT_TRUE(Texts(*form.List2).isEmpty());
    FirebirdProbe probe(firebird.path());
    EXPECT_TRUE(probe.Query("SELECT 1 FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0").empty());
}

// The example table "people" and its one row. Its statements are seen byte for byte in
// the reports of a Firebird that refuses them; a utf8mb4 VARCHAR(20) becomes a
// VARCHAR(20) of UTF-8 characters.
class WorkedExampleToFirebird : public SendToFirebird {
protected:
    void SetUp() override
    {
        SendToFirebird::SetUp();
        mysql.Execute("CREATE TABLE people (id INT, name VARCHAR(20), born DATE, price DECIMAL(10,2))");
        mysql.Execute("INSERT INTO people VALUES (1, 'O''Brien', '1970-01-05', NULL)");
    }
    const std::string createText =
        R"(CREATE TABLE "people"("id" INTEGER,"name" VARCHAR(20) CHARACTER SET UTF8,"born" DATE,"price" NUMERIC(10,2)))";
};

TEST_F(WorkedExampleToFirebird, CreatesTheTableAndCopiesTheRow)
{
    ListBothDatabases();
    Select(*form.List1, {"people"});
    ClickSendToFirebird();

    EXPECT_TRUE(dialogs.shown.empty()) << BoxesShown();
    EXPECT_EQ(Texts(*form.List2), QStringList{"people"});
    FirebirdProbe probe(firebird.path());
    EXPECT_EQ(FirebirdColumns(probe, "people"),
              (std::vector<std::string>{"id INTEGER", "name VARCHAR(20) UTF8", "born DATE", "price NUMERIC(10,2)"}));
    EXPECT_EQ(probe.Query("SELECT * FROM \"people\""), (Rows{{"1", "O'Brien", "1970-01-05", std::nullopt}}));
}

TEST_F(WorkedExampleToFirebird, ARefusedInsertIsReportedWithItsExactText)
{
    // Once the command has made "people", a trigger refuses every row put into it.
    FirebirdProbe probe(firebird.path());
    probe.Execute("CREATE EXCEPTION refused 'refused for the test'");
    probe.Execute(
        "CREATE TRIGGER refuse_people_rows AFTER CREATE TABLE AS BEGIN "
        "IF (RDB$GET_CONTEXT('DDL_TRIGGER', 'OBJECT_NAME') = 'people') THEN EXECUTE STATEMENT "
        "'CREATE TRIGGER \"people_refused\" FOR \"people\" BEFORE INSERT AS BEGIN EXCEPTION refused; END'; END");
    ListBothDatabases();
    Select(*form.List1, {"people"});
    ClickSendToFirebird();

    ASSERT_EQ(Errors().size(), 1u) << BoxesShown();
    EXPECT_EQ(Errors()[0],
              ExpectedReport("exception 1\n-REFUSED\n-refused for the test\n"
                             "-At trigger 'people_refused' line: 1, col: 69",
                             kHandler, 302, R"(INSERT INTO "people" VALUES(1, 'O''Brien', '01/05/1970', NULL))"));
    EXPECT_EQ(Texts(*form.List2), QStringList{"people"}) << "the table was made, without rows";
    EXPECT_TRUE(probe.Query("SELECT * FROM \"people\"").empty());
}

TEST_F(WorkedExampleToFirebird, ARefusedCreateTableIsReportedOnceWithItsExactTextAndNoRowIsSent)
{
    // The table exists in Firebird, but the list was filled before it was made: no
    // question is asked, and the CREATE TABLE meets the table that is there.
    ListBothDatabases();
    firebird.Execute("CREATE TABLE \"people\" (\"id\" INTEGER)");
    Select(*form.List1, {"people"});
    ClickSendToFirebird();

    ASSERT_EQ(Errors().size(), 1u) << BoxesShown();
    EXPECT_EQ(Errors()[0],
              ExpectedReport("unsuccessful metadata update\n-CREATE TABLE people failed\n"
                             "-Table people already exists",
                             kHandler, 224, createText));
    EXPECT_TRUE(Questions().empty());
    FirebirdProbe probe(firebird.path());
    EXPECT_TRUE(probe.Query("SELECT * FROM \"people\"").empty()) << "no row goes into a table the run did not make";
    EXPECT_EQ(Texts(*form.List2), QStringList{"people"}) << "the table exists, so the list shows it";
}

TEST_F(SendToFirebird, OnlyAnEntryOfExactlyTheNameIsAskedAboutAndNamesInAnotherCaseAreOtherTables)
{
    for (const char* table : {"customers", "orders", "parts", "Mixed", "MIXED"}) {
        mysql.Execute(std::string("CREATE TABLE `") + table + "` (id INT, name VARCHAR(10))");
        mysql.Execute(std::string("INSERT INTO `") + table + "` VALUES (1, 'new')");
    }
    firebird.Execute("CREATE TABLE CUSTOMERS (OLD INTEGER)");  // unquoted: stored as CUSTOMERS
    firebird.Execute("CREATE TABLE \"orders\" (OLD INTEGER)");
    firebird.Execute("CREATE TABLE \"parts\" (OLD INTEGER)");
    ListBothDatabases();
    ASSERT_EQ(Texts(*form.List2), (QStringList{"CUSTOMERS", "orders", "parts"}));
    Select(*form.List1, {"customers", "orders", "parts", "Mixed", "MIXED"});
    dialogs.questionAnswers = {QuestionAnswer::No, QuestionAnswer::Yes};

    ClickSendToFirebird();

    EXPECT_EQ(Questions(), (std::vector<QString>{"Would you like to overwrite parts?",
                                                 "Would you like to overwrite orders?"}))
        << "asked from the bottom of the list up, and only about exactly the name sent";
    for (const ShownBox& box : dialogs.shown)
        EXPECT_TRUE(box.kind != ShownBox::Kind::Question || box.title == "Overwrite?") << box.title.toStdString();
    EXPECT_TRUE(Errors().empty()) << BoxesShown();
    EXPECT_EQ(Texts(*form.List2), (QStringList{"CUSTOMERS", "customers", "MIXED", "Mixed", "orders", "parts"}));

    FirebirdProbe probe(firebird.path());
    Rows tables = probe.Query("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0 "
                              "ORDER BY RDB$RELATION_NAME");
    EXPECT_EQ(tables, (Rows{{"CUSTOMERS"}, {"MIXED"}, {"Mixed"}, {"customers"}, {"orders"}, {"parts"}}))
        << "CUSTOMERS is another table than customers and stays; Mixed and MIXED are two tables";
    EXPECT_EQ(FirebirdColumns(probe, "orders"), (std::vector<std::string>{"id INTEGER", "name VARCHAR(10) UTF8"}))
        << "Yes replaced orders";
    EXPECT_EQ(probe.Query("SELECT * FROM \"customers\""), (Rows{{"1", "new"}}));
    EXPECT_EQ(probe.Query("SELECT * FROM \"Mixed\""), (Rows{{"1", "new"}}));
    EXPECT_EQ(probe.Query("SELECT * FROM \"MIXED\""), (Rows{{"1", "new"}}));
    EXPECT_EQ(FirebirdColumns(probe, "parts"), std::vector<std::string>{"OLD INTEGER"}) << "No left it alone";
    EXPECT_EQ(FirebirdColumns(probe, "CUSTOMERS"), std::vector<std::string>{"OLD INTEGER"});
}

TEST_F(SendToFirebird, AnEntryStaysListedWhenItsDropFails)
{
    mysql.Execute("CREATE TABLE people (id INT)");
    mysql.Execute("INSERT INTO people VALUES (1)");
    firebird.Execute("CREATE TABLE \"people\" (\"id\" INTEGER)");
    firebird.Execute("CREATE VIEW \"people_view\" AS SELECT \"id\" FROM \"people\"");
    ListBothDatabases();
    Select(*form.List1, {"people"});
    dialogs.questionAnswers = {QuestionAnswer::Yes};

    ClickSendToFirebird();

    const std::vector<QString> errors = Errors();
    ASSERT_EQ(errors.size(), 2u) << BoxesShown();
    EXPECT_TRUE(errors[0].startsWith("unsuccessful metadata update\n-cannot delete\n")) << errors[0].toStdString();
    EXPECT_TRUE(errors[0].endsWith(
        "\r\nin Quorrel11/7/2013.Form2.PushButton3_Click at line 144\r\r"
        "Please email screenshot of this message to support@keltwick.example\r\rsql: "))
        << "nothing was built before the DROP TABLE of the first table: " << errors[0].toStdString();
    EXPECT_EQ(errors[1], ExpectedReport("unsuccessful metadata update\n-CREATE TABLE people failed\n"
                                        "-Table people already exists",
                                        kHandler, 224, R"(CREATE TABLE "people"("id" INTEGER))"));
    EXPECT_EQ(Texts(*form.List2), (QStringList{"people", "people_view"}));
    FirebirdProbe probe(firebird.path());
    EXPECT_TRUE(probe.Query("SELECT * FROM \"people\"").empty());
}

TEST_F(SendToFirebird, TablesGoFromTheBottomOfTheListUpAndTheProgressBarEndsEachAtOneHundredThenZero)
{
    mysql.Execute("CREATE TABLE a_empty (id INT)");
    mysql.Execute("CREATE TABLE b_one (id INT)");
    mysql.Execute("INSERT INTO b_one VALUES (1)");
    mysql.Execute("CREATE TABLE c_two (id INT)");
    mysql.Execute("INSERT INTO c_two VALUES (1), (2)");
    mysql.Execute("CREATE TABLE d_unselected (id INT)");
    ListBothDatabases();
    Select(*form.List1, {"a_empty", "b_one", "c_two"});

    ClickSendToFirebird();

    EXPECT_TRUE(dialogs.shown.empty()) << BoxesShown();
    EXPECT_EQ(progress, (std::vector<int>{50, 100, 0, 100, 0})) << "c_two, then b_one; a_empty moves nothing";
    EXPECT_EQ(form.ProgressBar1->value(), 0);
    EXPECT_EQ(Texts(*form.List2), (QStringList{"a_empty", "b_one", "c_two"}));
    FirebirdProbe probe(firebird.path());
    EXPECT_EQ(probe.Query("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0 "
                          "ORDER BY RDB$RELATION_ID"),
              (Rows{{"c_two"}, {"b_one"}, {"a_empty"}}));
    EXPECT_TRUE(probe.Query("SELECT * FROM \"a_empty\"").empty());
    EXPECT_EQ(probe.Query("SELECT * FROM \"c_two\" ORDER BY 1"), (Rows{{"1"}, {"2"}}));
}

TEST_F(SendToFirebird, WithoutACurrentItemNothingOpensAndWithoutASelectionNothingIsWritten)
{
    mysql.Execute("CREATE TABLE people (id INT)");
    ListBothDatabases();

    ClickSendToFirebird();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, ShownBox::Kind::Message);
    EXPECT_EQ(dialogs.shown[0].title, "Bramblecast");
    EXPECT_EQ(dialogs.shown[0].text, "Please select a table");
    EXPECT_EQ(loginReads, 0) << "no connection was opened";

    form.List1->setCurrentRow(0, QItemSelectionModel::NoUpdate);
    ASSERT_TRUE(form.List1->selectedItems().isEmpty());
    ClickSendToFirebird();
    EXPECT_EQ(dialogs.shown.size(), 1u) << BoxesShown();
    EXPECT_EQ(loginReads, 2) << "both connections were opened";
    EXPECT_TRUE(Texts(*form.List2).isEmpty());
    EXPECT_EQ(form.MousePointer(), 0);
}

TEST_F(SendToFirebird, ClosingTheWindowMidCopyEndsTheCommandLeavesWholeCommittedRowsAndClosesBothConnections)
{
    const std::int64_t total = 3 * kRowsPerCommit;
    mysql.Execute("CREATE TABLE numbers (id INT, name VARCHAR(40))");
    mysql.Execute("INSERT INTO numbers SELECT seq, CONCAT('row ', seq) FROM seq_1_to_" + std::to_string(total));
    ListBothDatabases();
    Select(*form.List1, {"numbers"});
    QSignalSpy ends(&form, &Form2::programEndRequested);
    // Past the first committed group of rows, the window is closed.
    CloseWindowAtProgress(40);

    ClickSendToFirebird();

    ExpectEndedByClosingWithBothConnectionsClosed(ends);
    FirebirdProbe probe(firebird.path());
    const Rows counted = probe.Query("SELECT COUNT(*), MIN(\"id\"), MAX(\"id\"), COUNT(\"name\") FROM \"numbers\"");
    const std::int64_t arrived = std::stoll(counted[0][0].value());
    EXPECT_GE(arrived, kRowsPerCommit) << "the first committed group stays";
    EXPECT_LT(arrived, total) << "the copy stopped";
    EXPECT_EQ(counted[0], (std::vector<std::optional<std::string>>{counted[0][0], "1", counted[0][0], counted[0][0]}))
        << "the rows that stay are the first ones, each with every value";
    EXPECT_TRUE(probe.Query("SELECT \"id\" FROM \"numbers\" WHERE \"name\" <> 'row ' || \"id\"").empty())
        << "every row arrived whole";
}

}  // namespace
}  // namespace bramblecast::test

namespace bramblecast::test {
namespace {

TEST_F(SendToFirebird, TimesBeyondADayAndUnsignedNumbersBeyondBigIntWidenTheirColumnAndOrdinaryValuesDoNot)
{
    mysql.Execute("CREATE TABLE extreme (id INT, took TIME(1), counter BIGINT UNSIGNED)");
    mysql.Execute("INSERT INTO extreme VALUES (1, '-838:59:59', 18446744073709551615), (2, '838:59:59', 0), "
                  "(3, '-00:00:01', 5), (4, '24:00:00', NULL), (5, '100:00:00.5', 9223372036854775808)");
    mysql.Execute("CREATE TABLE ordinary (id INT, took TIME(1), counter BIGINT UNSIGNED)");
    mysql.Execute("INSERT INTO ordinary VALUES (1, '23:59:59.5', 9223372036854775807), (2, '00:00:00', 0)");
    ListBothDatabases();
    Select(*form.List1, {"extreme", "ordinary"});

    ClickSendToFirebird();

    EXPECT_TRUE(Errors().empty()) << "no row is lost" << BoxesShown();
    EXPECT_EQ(dialogs.TextsOf(ShownBox::Kind::Message),
              std::vector<QString>{
                  "The tables were sent, with these remarks:\n"
                  "\n"
                  "ordinary: 2 rows copied.\n"
                  "extreme: 5 rows copied.\n"
                  "    Column took became VARCHAR(17) CHARACTER SET UTF8: it holds times outside 00:00:00 to "
                  "23:59:59, which a Firebird TIME cannot hold.\n"
                  "    Column counter became VARCHAR(20) CHARACTER SET UTF8: it holds numbers above "
                  "9223372036854775807, which a Firebird BIGINT cannot hold."});
    FirebirdProbe probe(firebird.path());
    EXPECT_EQ(FirebirdColumns(probe, "extreme"),
              (std::vector<std::string>{"id INTEGER", "took VARCHAR(17) UTF8", "counter VARCHAR(20) UTF8"}));
    EXPECT_EQ(probe.Query("SELECT * FROM \"extreme\" ORDER BY \"id\""),
              (Rows{{"1", "-838:59:59", "18446744073709551615"},
                    {"2", "838:59:59", "0"},
                    {"3", "-00:00:01", "5"},
                    {"4", "24:00:00", std::nullopt},
                    {"5", "100:00:00.5", "9223372036854775808"}}))
        << "each value as MySQL writes it";
    EXPECT_EQ(FirebirdColumns(probe, "ordinary"),
              (std::vector<std::string>{"id INTEGER", "took TIME", "counter BIGINT"}))
        << "values that fit keep the natural types";
    EXPECT_EQ(probe.Query("SELECT * FROM \"ordinary\" ORDER BY \"id\""),
              (Rows{{"1", "23:59:59.5000", "9223372036854775807"}, {"2", "00:00:00.0000", "0"}}));
}

}  // namespace
}  // namespace bramblecast::test
