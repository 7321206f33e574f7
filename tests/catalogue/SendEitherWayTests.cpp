// What the two send commands do alike, each case run once per command: the checks
// before anything opens, the order of the tables and the progress bar, the overwrite
// question, and closing the window in the middle of a copy.

#include "tests/catalogue/SendCommandFixture.h"
#include "transfer/CountedText.h"
#include "transfer/TableCopy.h"
#include "transfer/UnfinishedCopy.h"

#include <QProgressBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace bramblecast::test {
namespace {

// The suite's parameter: each TEST_P runs once for each of the two values.
enum class Direction { ToFirebird, ToMySql };

// Lets gtest print the direction readably in failure messages.
void PrintTo(Direction direction, std::ostream* out)
{
    *out << (direction == Direction::ToFirebird ? "to Firebird" : "to MySQL");
}

// Maps the direction to the source list, target list and button: List1 lists MySQL and List2
// Firebird, so sending to Firebird reads from List1.
class SendEitherWay : public SendCommandTest, public ::testing::WithParamInterface<Direction> {
protected:
    bool ToFirebird() const { return GetParam() == Direction::ToFirebird; }
    QListWidget& SourceList() { return ToFirebird() ? *form.List1 : *form.List2; }
    QListWidget& TargetList() { return ToFirebird() ? *form.List2 : *form.List1; }
    void Send() { ToFirebird() ? ClickSendToFirebird() : ClickSendToMySql(); }

    // A source table (id, name) with the ids 1 to `rows`, each name "row <id>".
    void CreateSourceTable(const std::string& table, int rows)
    {
        // The source table is made in the database the command reads from: MySQL when sending to
        // Firebird, Firebird otherwise.
        ToFirebird() ? CreateNumberedTable(mysql, table, rows) : CreateNumberedTable(firebird, table, rows);
    }

    // A target table (old) of one row holding 7.
    void CreateTargetTable(const std::string& table)
    {
        if (ToFirebird()) {
            // The Firebird name is quoted so that it keeps its case as written; MySQL gets
            // backticks.
            firebird.Execute("CREATE TABLE \"" + table + "\" (\"old\" INTEGER)");
            firebird.Execute("INSERT INTO \"" + table + "\" VALUES (7)");
        } else {
            mysql.Execute("CREATE TABLE `" + table + "` (old INT)");
            mysql.Execute("INSERT INTO `" + table + "` VALUES (7)");
        }
    }

    // Every row of a target table, in the order of its first column.
    Rows TargetRows(const std::string& table)
    {
        // The double-quoted form goes only to Firebird; MySQL gets the backtick form.
        return OnTarget("SELECT * FROM \"" + table + "\" ORDER BY 1", "SELECT * FROM `" + table + "` ORDER BY 1");
    }

    // What the target database holds that a copy left unfinished, as "name: rows".
    std::vector<std::string> UnfinishedOnTarget()
    {
        // A fresh connection built from the program's own connection strings, so the unfinished
        // tables are found the way the program itself would see them.
        Connection target;
        target.Open(ToFirebird() ? FirebirdConnectionString(login) : MySQLConnectionString(login));
        std::vector<std::string> found;
        for (const UnfinishedTable& table : FindUnfinishedTables(target))
            found.push_back(table.name + ": " + std::to_string(table.rows));
        return found;
    }

    // Every table of the target database, in name order.
    Rows TargetTables()
    {
        // System relations are left out, and MySQL names are ordered by their bytes, so upper case
        // comes before lower case on both engines.
        return OnTarget("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0 "
                        "ORDER BY RDB$RELATION_NAME",
                        "SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() "
                        "ORDER BY BINARY TABLE_NAME");
    }

    // Esc pressed on the window once the progress bar reaches `percent`, as a person
    // who wants a long copy stopped.
    void PressEscAtProgress(int percent)
    {
        // The key press is posted through a zero-delay timer, so it arrives from the event loop
        // and not inside the progress-bar signal.
        AtProgress(percent, [this] { QTimer::singleShot(0, &form, [this] { QTest::keyClick(&form, Qt::Key_Escape); }); });
    }

    // The rows of whichever of the two queries the target engine reads.
    Rows OnTarget(const std::string& firebirdSelect, const std::string& mysqlSelect)
    {
        // On Firebird, each query opens its own probe, which is closed again when the call
        // returns.
        if (!ToFirebird())
            return mysql.Query(mysqlSelect);
        FirebirdProbe probe(firebird.path());
        return probe.Query(firebirdSelect);
    }
};

// The first click has no current item: only a message box appears and the login is never read. The
// second has a current row but no selection: both connections open and nothing is copied.
TEST_P(SendEitherWay, WithoutACurrentItemNothingOpensAndWithoutASelectionNothingIsWritten)
{
    CreateSourceTable("people", 0);
    ListBothDatabases();

    Send();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, ShownBox::Kind::Message);
    EXPECT_EQ(dialogs.shown[0].title, "Bramblecast");
    // The two commands word this message differently, and the test holds each to its own text.
    EXPECT_EQ(dialogs.shown[0].text, ToFirebird() ? "Please select a table" : "Please select a table to send.");
    EXPECT_EQ(loginReads, 0) << "no connection was opened";

    // NoUpdate makes row 0 current without selecting it.
    SourceList().setCurrentRow(0, QItemSelectionModel::NoUpdate);
    ASSERT_TRUE(SourceList().selectedItems().isEmpty());
    Send();
    EXPECT_EQ(dialogs.shown.size(), 1u) << BoxesShown();
    // The login is read once per connection, hence 2.
    EXPECT_EQ(loginReads, 2) << "both connections were opened";
    EXPECT_TRUE(Texts(TargetList()).isEmpty());
    EXPECT_EQ(form.MousePointer(), kPointerDefault);
}

TEST_P(SendEitherWay, TablesGoFromTheBottomOfTheListUpAndTheProgressBarEndsEachAtOneHundredThenZero)
{
    CreateSourceTable("a_empty", 0);
    CreateSourceTable("b_one", 1);
    CreateSourceTable("c_two", 2);
    CreateSourceTable("d_unselected", 0);
    ListBothDatabases();
    Select(SourceList(), {"a_empty", "b_one", "c_two"});

    Send();

    EXPECT_TRUE(dialogs.shown.empty()) << BoxesShown();
    // Tables go bottom-up. c_two (2 rows) gives 50, 100, then 0; b_one gives 100, then 0. a_empty
    // has no rows, so it leaves the bar at 0 and adds no value.
    EXPECT_EQ(progress, (std::vector<int>{50, 100, 0, 100, 0})) << "c_two, then b_one; a_empty moves nothing";
    EXPECT_EQ(form.ProgressBar1->value(), 0);
    EXPECT_EQ(Texts(TargetList()), (QStringList{"a_empty", "b_one", "c_two"}));
    // Table ids follow the order of creation.
    EXPECT_EQ(OnTarget("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0 "
                       "ORDER BY RDB$RELATION_ID",
                       "SELECT SUBSTRING_INDEX(NAME, '/', -1) FROM information_schema.INNODB_SYS_TABLES "
                       "WHERE NAME LIKE CONCAT(DATABASE(), '/%') ORDER BY TABLE_ID"),
              (Rows{{"c_two"}, {"b_one"}, {"a_empty"}}));
    // The empty table is still created on the target.
    EXPECT_EQ(TargetRows("a_empty"), Rows{});
    EXPECT_EQ(TargetRows("c_two"), (Rows{{"1", "row 1"}, {"2", "row 2"}}));
}

TEST_P(SendEitherWay, OnlyAnEntryOfExactlyTheNameIsAskedAboutAndNamesInAnotherCaseAreOtherTables)
{
    // The source has both Mixed and MIXED, while the target has CUSTOMERS and not customers, so
    // only orders and parts share an exact name.
    for (const char* table : {"customers", "orders", "parts", "Mixed", "MIXED"})
        CreateSourceTable(table, 1);
    for (const char* table : {"CUSTOMERS", "orders", "parts"})
        CreateTargetTable(table);
    ListBothDatabases();
    ASSERT_EQ(Texts(TargetList()), (QStringList{"CUSTOMERS", "orders", "parts"}));
    Select(SourceList(), {"customers", "orders", "parts", "Mixed", "MIXED"});
    // Answers are used in the order of asking: parts is asked first, as it is lower in the
    // selection, and gets No; orders gets Yes.
    dialogs.questionAnswers = {QuestionAnswer::No, QuestionAnswer::Yes};

    Send();

    EXPECT_EQ(Questions(), (std::vector<QString>{"Would you like to overwrite parts?",
                                                 "Would you like to overwrite orders?"}))
        << "asked from the bottom of the list up, and only about exactly the name sent";
    for (const ShownBox& box : dialogs.shown)
        EXPECT_TRUE(box.kind != ShownBox::Kind::Question || box.title == "Overwrite?") << box.title.toStdString();
    EXPECT_TRUE(Errors().empty()) << BoxesShown();
    // The list here is sorted without regard to case, unlike the catalogue query below, which
    // sorts by bytes.
    EXPECT_EQ(Texts(TargetList()), (QStringList{"CUSTOMERS", "customers", "MIXED", "Mixed", "orders", "parts"}));
    EXPECT_EQ(OnTarget("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0 "
                       "ORDER BY RDB$RELATION_NAME",
                       "SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() "
                       "ORDER BY BINARY TABLE_NAME"),
              (Rows{{"CUSTOMERS"}, {"MIXED"}, {"Mixed"}, {"customers"}, {"orders"}, {"parts"}}))
        << "CUSTOMERS is another table than customers and stays; Mixed and MIXED are two tables";
    EXPECT_EQ(TargetRows("orders"), (Rows{{"1", "row 1"}})) << "Yes replaced orders";
    EXPECT_EQ(UnfinishedOnTarget(), std::vector<std::string>{}) << "the replaced table is whole and says so";
    EXPECT_EQ(TargetRows("parts"), (Rows{{"7"}})) << "No left it alone";
    EXPECT_EQ(TargetRows("CUSTOMERS"), (Rows{{"7"}}));
    for (const char* table : {"customers", "Mixed", "MIXED"})
        EXPECT_EQ(TargetRows(table), (Rows{{"1", "row 1"}})) << table;
}

TEST_P(SendEitherWay, ClosingTheWindowMidCopyEndsTheCommandLeavesWholeCommittedRowsAndClosesBothConnections)
{
    // Three commit groups: at 40% the first group is committed and the copy is inside the second.
    const std::int64_t total = 3 * kRowsPerCommit;
    CreateSourceTable("numbers", static_cast<int>(total));
    ListBothDatabases();
    Select(SourceList(), {"numbers"});
    // Records the form's request to end the program, which closing the window must make exactly
    // once.
    QSignalSpy ends(&form, &Form2::programEndRequested);
    // Past the first committed group of rows, the window is closed.
    CloseWindowAtProgress(40);

    Send();

    ExpectEndedByClosingWithBothConnectionsClosed(ends);
    const Rows counted =
        OnTarget("SELECT COUNT(*), MIN(\"id\"), MAX(\"id\"), COUNT(\"name\") FROM \"numbers\"",
                 "SELECT COUNT(*), MIN(id), MAX(id), COUNT(name) FROM numbers");
    const std::int64_t arrived = std::stoll(counted.at(0).at(0).value());
    EXPECT_GE(arrived, kRowsPerCommit) << "the first committed group stays";
    EXPECT_LT(arrived, total) << "the copy stopped";
    // Rows of a group not yet committed are rolled back, so the count is a whole multiple of
    // kRowsPerCommit.
    EXPECT_EQ(arrived % kRowsPerCommit, 0) << "only whole groups of committed rows stay";
    // The expected row is count, 1, count, count: ids run from 1 without a gap, and every name is
    // set.
    EXPECT_EQ(counted[0], (std::vector<std::optional<std::string>>{counted[0][0], "1", counted[0][0], counted[0][0]}))
        << "the rows that stay are the first ones, each with every value";
    // Every name must be 'row ' followed by its id.
    EXPECT_EQ(OnTarget("SELECT COUNT(*) FROM \"numbers\" WHERE \"name\" <> 'row ' || \"id\"",
                       "SELECT COUNT(*) FROM numbers WHERE name <> CONCAT('row ', id)"),
              (Rows{{"0"}}))
        << "every row arrived whole";
    // The table still bears the unfinished mark after the close, with the count of rows that
    // stayed.
    EXPECT_EQ(UnfinishedOnTarget(), std::vector<std::string>{"numbers: " + std::to_string(arrived)})
        << "what the copy left does not pass for the whole table";
}

// A table is marked while a copy fills it, so that whoever lists the database meanwhile
// (or after the program was killed) sees that it is not whole; the mark goes once it is.
TEST_P(SendEitherWay, ATableBeingFilledIsMarkedAsUnfinishedUntilItIsWhole)
{
    // kRowsPerCommit + 10 rows: at 50% the first group is not yet committed, so the mark reports 0
    // rows.
    CreateSourceTable("numbers", static_cast<int>(kRowsPerCommit + 10));
    ListBothDatabases();
    Select(SourceList(), {"numbers"});
    std::vector<std::string> seenMidCopy;
    // The lambda runs inside the copy, from the progress signal, and looks through its own
    // connection.
    AtProgress(50, [&] { seenMidCopy = UnfinishedOnTarget(); });

    Send();

    EXPECT_TRUE(dialogs.shown.empty()) << BoxesShown();
    EXPECT_EQ(seenMidCopy, std::vector<std::string>{"numbers: 0"}) << "its rows are not committed yet";
    EXPECT_EQ(UnfinishedOnTarget(), std::vector<std::string>{});
    // Once the table is whole, it has no Firebird description and no MySQL table comment left.
    EXPECT_EQ(OnTarget("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'numbers' AND "
                       "RDB$DESCRIPTION IS NOT NULL",
                       "SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() AND "
                       "TABLE_COMMENT <> ''"),
              (Rows{{"0"}}))
        << "the whole table has no comment left, as its source has none";
}

// Esc in the middle of the first of two tables: the user is asked, the copy stops at the
// end of the group being written, its rows are kept under a name that says what they
// are, and the next table is not started.
TEST_P(SendEitherWay, EscMidCopyKeepsTheRowsSoFarAsIncompleteAndStartsNoOtherTable)
{
    // Three groups with Esc at 40%: the stop comes in the second group, and total * 4 / 10 is the
    // fewest rows the kept table may hold.
    const std::int64_t total = 3 * kRowsPerCommit;
    CreateSourceTable("numbers", static_cast<int>(total));
    CreateSourceTable("a_next", 1);
    ListBothDatabases();
    Select(SourceList(), {"numbers", "a_next"});
    // This Yes answers the stop question.
    dialogs.questionAnswers = {QuestionAnswer::Yes};
    PressEscAtProgress(40);

    Send();

    EXPECT_EQ(Questions(),
              std::vector<QString>{"Stop copying numbers? The rows copied so far are kept as numbers (incomplete)."});
    EXPECT_TRUE(Errors().empty()) << BoxesShown();
    // The stopped table is kept under the new name and nothing else exists on the target, so
    // a_next was never created.
    EXPECT_EQ(TargetTables(), (Rows{{"numbers (incomplete)"}})) << "a_next was not started";
    EXPECT_EQ(Texts(TargetList()), (QStringList{"numbers (incomplete)"}));
    const Rows counted = OnTarget("SELECT COUNT(*), MAX(\"id\") FROM \"numbers (incomplete)\"",
                                  "SELECT COUNT(*), MAX(id) FROM `numbers (incomplete)`");
    const std::string arrived = counted.at(0).at(0).value();
    // MAX(id) equals the count only when the ids run from 1 without a gap.
    EXPECT_EQ(counted[0][1], arrived) << "the first rows, without a gap";
    EXPECT_GE(std::stoll(arrived), total * 4 / 10) << "the rows written before the stop are kept, committed or not";
    EXPECT_LT(std::stoll(arrived), total);
    // The remark states the kept count as GroupedNumber formats it.
    EXPECT_EQ(dialogs.TextsOf(ShownBox::Kind::Message),
              std::vector<QString>{QString::fromStdString(
                  "The tables were sent, with these remarks:\n\nnumbers: stopped, as you asked, after " +
                  GroupedNumber(std::stoll(arrived)) +
                  " committed rows; what was copied is kept as numbers (incomplete).\n\n"
                  "Not started, as the command was stopped: a_next.")});
    EXPECT_EQ(UnfinishedOnTarget(), std::vector<std::string>{"numbers (incomplete): " + arrived});
    EXPECT_EQ(form.MousePointer(), kPointerDefault);
}

// Stopping an overwrite costs nothing: the old table stays as it was.
TEST_P(SendEitherWay, EscMidOverwriteKeepsTheOldTableAndDropsTheNewRows)
{
    // The target already holds numbers, with the single row 7.
    CreateSourceTable("numbers", static_cast<int>(3 * kRowsPerCommit));
    CreateTargetTable("numbers");
    ListBothDatabases();
    Select(SourceList(), {"numbers"});
    // The first Yes allows the overwrite; the second confirms the stop.
    dialogs.questionAnswers = {QuestionAnswer::Yes, QuestionAnswer::Yes};
    PressEscAtProgress(40);

    Send();

    EXPECT_EQ(Questions(), (std::vector<QString>{
                               "Would you like to overwrite numbers?",
                               "Stop copying numbers? The rows copied so far are dropped and the old numbers is kept."}));
    EXPECT_TRUE(Errors().empty()) << BoxesShown();
    // The old row is still there, and neither new nor incomplete table exists.
    EXPECT_EQ(TargetRows("numbers"), (Rows{{"7"}}));
    EXPECT_EQ(TargetTables(), (Rows{{"numbers"}}));
    EXPECT_EQ(UnfinishedOnTarget(), std::vector<std::string>{});
    EXPECT_EQ(dialogs.TextsOf(ShownBox::Kind::Message),
              std::vector<QString>{"The tables were sent, with these remarks:\n\nnumbers: stopped, as you asked: the "
                                   "table as it was is kept and the new rows were dropped."});
}

// No to the question: the copy goes on as if nothing had been asked.
TEST_P(SendEitherWay, EscAnsweredNoLetsTheCopyFinish)
{
    // Esc is pressed at 30% and the stop question is answered No.
    CreateSourceTable("numbers", static_cast<int>(kRowsPerCommit + 10));
    ListBothDatabases();
    Select(SourceList(), {"numbers"});
    dialogs.questionAnswers = {QuestionAnswer::No};
    PressEscAtProgress(30);

    Send();

    EXPECT_EQ(Questions().size(), 1u) << BoxesShown();
    // No remark box: the finished copy is reported as a plain one.
    EXPECT_EQ(dialogs.TextsOf(ShownBox::Kind::Message), std::vector<QString>{}) << "a plain copy";
    EXPECT_EQ(OnTarget("SELECT COUNT(*) FROM \"numbers\"", "SELECT COUNT(*) FROM numbers"),
              (Rows{{std::to_string(kRowsPerCommit + 10)}}));
    EXPECT_EQ(UnfinishedOnTarget(), std::vector<std::string>{});
}

// Runs every TEST_P of the suite for both directions; the name generator gives each case a
// readable suffix.
INSTANTIATE_TEST_SUITE_P(BothCommands, SendEitherWay, ::testing::Values(Direction::ToFirebird, Direction::ToMySql),
                         [](const ::testing::TestParamInfo<Direction>& info) {
                             return info.param == Direction::ToFirebird ? "ToFirebird" : "ToMySql";
                         });

}  // namespace
}  // namespace bramblecast::test
