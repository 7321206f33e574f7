// "Send Table/s To Firebird" through the main window, against a real MariaDB server and a
// real Firebird file.

#include "tests/catalogue/MySqlCorpus.h"
#include "tests/catalogue/SendCommandFixture.h"

#include <gtest/gtest.h>

namespace bramblecast::test {
namespace {

// Drives the main window's command that copies MariaDB tables into a Firebird file, with both
// servers real. Each test fills the scratch MySQL database, lists both databases, selects source
// tables in List1 and clicks the command. It then checks the boxes the fake dialogs recorded, what
// List2 shows, that the mouse pointer is back to default, and what a FirebirdProbe opened on the
// file reads. kHandler is the handler name that expected error reports carry; ExpectedReport takes
// it with the location and the exact statement text.
const char* const kHandler = "PushButton3_Click";

using SendToFirebird = SendCommandTest;

// Sends the shared corpus table and expects every row to arrive. The single notice lists the row
// count for each table and every change that loses something: a column widened to text, fractions
// cut, zero dates nulled, and constraints or value lists not carried.
TEST_F(SendToFirebird, EveryValueOfEveryMySqlTypeArrivesUnchangedOrInAColumnWideEnoughAndTheNoticeSaysSo)
{
    CreateMySqlCorpus(mysql, "EveryType");
    ListBothDatabases();
    Select(*form.List1, {"EveryType"});

    ClickSendToFirebird();

    EXPECT_TRUE(Errors().empty()) << "no row is refused: a column whose values its natural type cannot hold is wider"
                                  << BoxesShown();
    // The notice is compared word for word and in the order of its remarks, so a change to any
    // remark text breaks this check.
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
                  "    3 zero dates (0000-00-00) became NULL: Firebird has no such date.\n"
                  "    Not carried: check constraint json, json_valid(`json`): it calls JSON_VALID, which this program "
                  "does not carry.\n"
                  "    Not carried: list of values of SET column set: Firebird has no SET, and the column holds any "
                  "text."});
    EXPECT_TRUE(Questions().empty());
    EXPECT_EQ(Texts(*form.List2), QStringList{"EveryType"});
    EXPECT_EQ(form.MousePointer(), kPointerDefault);

    // A fresh probe on the file reads what the command left there, and the corpus helper compares
    // it with the source table of the same name.
    FirebirdProbe probe(firebird.path());
    ExpectMySqlCorpusInFirebird(probe, "EveryType");
}

TEST_F(SendToFirebird, NamesWithQuotesBackslashesSpacesAndMixedCaseKeepTheirExactSpelling)
{
    mysql.Execute("CREATE TABLE `it's \"odd\" \\ name` (`the \"id\"` INT, `Some 'Text' \\` VARCHAR(10))");
    mysql.Execute("INSERT INTO `it's \"odd\" \\ name` VALUES (1, 'one'), (2, NULL)");
    mysql.Execute("CREATE TABLE `MixedCase` (`MixedColumn` INT)");
    mysql.Execute("INSERT INTO `MixedCase` VALUES (42)");
    ListBothDatabases();
    // Both names are selected for one run, so the command must quote each of them correctly in the
    // same pass.
    Select(*form.List1, {"it's \"odd\" \\ name", "MixedCase"});

    ClickSendToFirebird();

    EXPECT_TRUE(dialogs.shown.empty()) << BoxesShown();
    EXPECT_EQ(Texts(*form.List2), (QStringList{"it's \"odd\" \\ name", "MixedCase"}));
    FirebirdProbe probe(firebird.path());
    EXPECT_EQ(FirebirdColumns(probe, "it's \"odd\" \\ name"),
              (std::vector<std::string>{"the \"id\" INTEGER", "Some 'Text' \\ VARCHAR(10) UTF8"}));
    // Inside a Firebird quoted name each double quote is doubled, which is how the same name is
    // written here.
    EXPECT_EQ(probe.Query("SELECT * FROM \"it's \"\"odd\"\" \\ name\" ORDER BY 1"),
              (Rows{{"1", "one"}, {"2", std::nullopt}}));
    EXPECT_EQ(probe.Query("SELECT \"MixedColumn\" FROM \"MixedCase\""), (Rows{{"42"}}));
    // Firebird folds unquoted names to upper case, so finding neither MIXEDCASE nor mixedcase
    // shows that the table was made under its quoted, exact name.
    EXPECT_TRUE(
        probe.Query("SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME IN ('MIXEDCASE', 'mixedcase')").empty());
}

// With a wrong MySQL password, every step that needs the server fails, yet the command must run to
// its end instead of stopping at the first report.
TEST_F(SendToFirebird, ARefusedLoginIsReportedAtEveryStepThatNeedsItAndTheCommandStillEnds)
{
    mysql.Execute("CREATE TABLE a (id INT)");
    mysql.Execute("CREATE TABLE b (id INT)");
    ListBothDatabases();
    Select(*form.List1, {"a", "b"});
    login.myPassword = "certainly wrong";

    ClickSendToFirebird();

    // The open gives one report and each selected table gives one more, so two tables give three;
    // the numbers are the locations that the reports name.
    EXPECT_EQ(ReportedLines(), (std::vector<int>{124, 148, 148}))
        << "the open, then each table's SELECT" << BoxesShown();
    ASSERT_FALSE(Errors().empty());
    EXPECT_TRUE(Errors()[0].startsWith("Access denied for user")) << Errors()[0].toStdString();
    EXPECT_EQ(form.MousePointer(), kPointerDefault);
    EXPECT_TRUE(Texts(*form.List2).isEmpty());
    FirebirdProbe probe(firebird.path());
    // No user relation in the file means the failed run created nothing there.
    EXPECT_TRUE(probe.Query("SELECT 1 FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0").empty());
}

// The example table "people" and its one row. Its statements are seen byte for byte in
// the reports of a Firebird that refuses them; a utf8mb4 VARCHAR(20) becomes a
// VARCHAR(20) of UTF-8 characters.
class WorkedExampleToFirebird : public SendToFirebird {
protected:
    // Adds the people table after the base fixture's own setup. O''Brien is MySQL's doubled quote,
    // so the stored value holds a single quote.
    void SetUp() override
    {
        SendToFirebird::SetUp();
        mysql.Execute("CREATE TABLE people (id INT, name VARCHAR(20), born DATE, price DECIMAL(10,2))");
        mysql.Execute("INSERT INTO people VALUES (1, 'O''Brien', '1970-01-05', NULL)");
    }
    // The exact CREATE TABLE this run sends: every name in double quotes, INT as INTEGER and
    // DECIMAL(10,2) as NUMERIC(10,2). A refused create is reported with this text.
    const std::string createText =
        R"(CREATE TABLE "people"("id" INTEGER,"name" VARCHAR(20) CHARACTER SET UTF8,"born" DATE,"price" NUMERIC(10,2)))";

    // Does not list the databases, so each test calls ListBothDatabases itself and may change the
    // Firebird file before the send.
    void SendPeople()
    {
        Select(*form.List1, {"people"});
        ClickSendToFirebird();
    }
};

TEST_F(WorkedExampleToFirebird, CreatesTheTableAndCopiesTheRow)
{
    ListBothDatabases();
    SendPeople();

    EXPECT_TRUE(dialogs.shown.empty()) << BoxesShown();
    EXPECT_EQ(Texts(*form.List2), QStringList{"people"});
    FirebirdProbe probe(firebird.path());
    EXPECT_EQ(FirebirdColumns(probe, "people"),
              (std::vector<std::string>{"id INTEGER", "name VARCHAR(20) UTF8", "born DATE", "price NUMERIC(10,2)"}));
    // The DATE reads back as written and the NULL price stays NULL.
    EXPECT_EQ(probe.Query("SELECT * FROM \"people\""), (Rows{{"1", "O'Brien", "1970-01-05", std::nullopt}}));
}

TEST_F(WorkedExampleToFirebird, ARefusedInsertIsReportedWithItsExactText)
{
    // Once the command has made "people", a trigger refuses every row put into it.
    FirebirdProbe probe(firebird.path());
    // The DDL trigger fires after every CREATE TABLE. For people alone, it adds a BEFORE INSERT
    // trigger that raises this exception, so the create succeeds and only the row is refused.
    probe.Execute("CREATE EXCEPTION refused 'refused for the test'");
    probe.Execute(
        "CREATE TRIGGER refuse_people_rows AFTER CREATE TABLE AS BEGIN "
        "IF (RDB$GET_CONTEXT('DDL_TRIGGER', 'OBJECT_NAME') = 'people') THEN EXECUTE STATEMENT "
        "'CREATE TRIGGER \"people_refused\" FOR \"people\" BEFORE INSERT AS BEGIN EXCEPTION refused; END'; END");
    ListBothDatabases();
    SendPeople();

    ASSERT_EQ(Errors().size(), 1u) << BoxesShown();
    // The report carries Firebird's message, the handler, its location and the INSERT as sent. The
    // date is written month/day/year and the quote in the name is doubled.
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
    SendPeople();

    ASSERT_EQ(Errors().size(), 1u) << BoxesShown();
    // createText is the same statement a successful run sends, so the report shows exactly what
    // Firebird refused.
    EXPECT_EQ(Errors()[0],
              ExpectedReport("unsuccessful metadata update\n-CREATE TABLE people failed\n"
                             "-Table people already exists",
                             kHandler, 224, createText));
    EXPECT_TRUE(Questions().empty());
    FirebirdProbe probe(firebird.path());
    EXPECT_TRUE(probe.Query("SELECT * FROM \"people\"").empty()) << "no row goes into a table the run did not make";
    EXPECT_EQ(Texts(*form.List2), QStringList{"people"}) << "the table exists, so the list shows it";
}

TEST_F(SendToFirebird, AnOverwriteTheOldTableCannotMakeWayForKeepsTheOldTableAndLeavesNothingBehind)
{
    mysql.Execute("CREATE TABLE people (id INT)");
    mysql.Execute("INSERT INTO people VALUES (1)");
    firebird.Execute("CREATE TABLE \"people\" (\"id\" INTEGER)");
    firebird.Execute("INSERT INTO \"people\" VALUES (7)");
    // The view depends on the old table, so Firebird refuses to drop it. This is the failure the
    // test needs.
    firebird.Execute("CREATE VIEW \"people_view\" AS SELECT \"id\" FROM \"people\"");
    ListBothDatabases();
    Select(*form.List1, {"people"});
    // The one question asked is whether to overwrite people, and Yes takes the replacing path.
    dialogs.questionAnswers = {QuestionAnswer::Yes};

    ClickSendToFirebird();

    // The new rows went into a table of their own; the old table, held by its view,
    // could not be dropped once they were in, and stays as it was.
    const std::vector<QString> errors = Errors();
    ASSERT_EQ(errors.size(), 1u) << BoxesShown();
    EXPECT_TRUE(errors[0].startsWith("unsuccessful metadata update\n-cannot delete\n")) << errors[0].toStdString();
    EXPECT_TRUE(errors[0].contains("\r\nin Quorrel11/7/2013.Form2.PushButton3_Click at line 144\r\r"))
        << errors[0].toStdString();
    EXPECT_EQ(dialogs.TextsOf(ShownBox::Kind::Message),
              std::vector<QString>{"The tables were sent, with these remarks:\n\npeople: not replaced: the new table "
                                   "could not be made whole in its place, so the table as it was is kept and the new "
                                   "rows were dropped; the reason was reported."});
    // The view is a relation of the file too, so List2 lists it beside the table.
    EXPECT_EQ(Texts(*form.List2), (QStringList{"people", "people_view"}));
    FirebirdProbe probe(firebird.path());
    EXPECT_EQ(probe.Query("SELECT * FROM \"people\""), (Rows{{"7"}}));
    // Two user relations, the old table and its view, mean the new, half-filled table was removed.
    EXPECT_EQ(probe.Query("SELECT COUNT(*) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"), (Rows{{"2"}}))
        << "no half-filled table is left";
}

TEST_F(SendToFirebird, TimesBeyondADayAndUnsignedNumbersBeyondBigIntWidenTheirColumnAndOrdinaryValuesDoNot)
{
    mysql.Execute("CREATE TABLE extreme (id INT, took TIME(1), counter BIGINT UNSIGNED)");
    // 9223372036854775807 is the largest BIGINT, so 9223372036854775808 and the unsigned maximum
    // force a text column. -838:59:59 and 838:59:59 are MySQL's TIME limits, and negative times or
    // 24:00:00 lie outside a Firebird TIME.
    mysql.Execute("INSERT INTO extreme VALUES (1, '-838:59:59', 18446744073709551615), (2, '838:59:59', 0), "
                  "(3, '-00:00:01', 5), (4, '24:00:00', NULL), (5, '100:00:00.5', 9223372036854775808)");
    mysql.Execute("CREATE TABLE ordinary (id INT, took TIME(1), counter BIGINT UNSIGNED)");
    // Every value here fits: 23:59:59.5 is within a day and the counter is exactly the BIGINT
    // maximum.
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
    // The widths fit MySQL's longest texts: 18446744073709551615 has 20 digits, and
    // -838:59:59.000000 has 17 characters.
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
    // A Firebird TIME keeps four fraction digits, so 23:59:59.5 reads back as 23:59:59.5000.
    EXPECT_EQ(probe.Query("SELECT * FROM \"ordinary\" ORDER BY \"id\""),
              (Rows{{"1", "23:59:59.5000", "9223372036854775807"}, {"2", "00:00:00.0000", "0"}}));
}

}  // namespace
}  // namespace bramblecast::test
