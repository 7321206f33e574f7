#include "connections/access/DataAccess.h"
#include "transfer/FirebirdTablePlan.h"
#include "transfer/MySqlRowWriter.h"
#include "transfer/MySqlTablePlan.h"
#include "transfer/TableCopy.h"
#include "tests/support/TestDatabases.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>
#include <string>
#include <type_traits>
#include <vector>

using namespace bramblecast;
using namespace bramblecast::test;

namespace {

struct Refusal {
    std::string insertText;
    std::string message;
};

struct RecordedEvents {
    std::vector<Refusal> refusals;
    std::int64_t lastRow = -1;
    std::int64_t total = -1;
    std::int64_t stopAtRow = -1;

    CopyEvents Events()
    {
        CopyEvents events;
        events.rowStarted = [this](std::int64_t row, std::int64_t count) {
            if (row == stopAtRow)
                throw std::runtime_error("window closed");
            lastRow = row;
            total = count;
        };
        events.rowRefused = [this](const std::string& text, const DataAccessError& failure) {
            refusals.push_back({text, failure.what()});
        };
        return events;
    }
};

}  // namespace

// A copy into a table of `Plan`'s engine from the other engine, over open connections.
template <class Plan>
class TableCopyTest : public ::testing::Test {
protected:
    static constexpr bool kToFirebird = std::is_same_v<Plan, FirebirdTablePlan>;

    void SetUp() override
    {
        source.Open(kToFirebird ? MySQLConnectionString(mysql.Login()) : FirebirdConnectionString(firebird.Login()));
        target.Open(kToFirebird ? FirebirdConnectionString(firebird.Login()) : MySQLConnectionString(mysql.Login()));
    }

    // A source table (id, name) with the ids 1 to `rows`, each name "row <id>".
    void FillSource(const std::string& table, int rows)
    {
        kToFirebird ? CreateNumberedTable(mysql, table, rows) : CreateNumberedTable(firebird, table, rows);
    }

    // A name as the source's statements write it, and as the target's do.
    static std::string InSource(const std::string& name) { return kToFirebird ? "`" + name + "`" : "\"" + name + "\""; }
    static std::string InTarget(const std::string& name) { return kToFirebird ? "\"" + name + "\"" : "`" + name + "`"; }

    // Opens the rows of `query` and plans the target table `table` for them.
    Plan PlanFor(const std::string& query, const std::string& table)
    {
        rows.Open(query, source);
        return Plan(table, FieldsOf(rows));
    }

    CopyTotals Copy(const Plan& plan)
    {
        if constexpr (kToFirebird)
            return CopyRowsToFirebird(rows, target, plan, recorded.Events());
        else
            return CopyRowsToMySql(rows, target, plan, recorded.Events());
    }

    // A copy stopped from outside (the window closed) past its first commit.
    void ExpectACopyCutShortToLeaveOnlyTheCommittedWholeRows()
    {
        FillSource("numbers", static_cast<int>(kRowsPerCommit) + 1500);
        const Plan plan = PlanFor("SELECT * FROM " + InSource("numbers"), "numbers");
        target.Execute(plan.CreateTableText());

        recorded.stopAtRow = kRowsPerCommit + 1200;
        EXPECT_THROW(Copy(plan), std::runtime_error);
        // Counted on the copy's own connection, which would still see rows it had not
        // committed: the copy itself must have undone them.
        EXPECT_FALSE(target.InTransaction());
        const std::string table = InTarget("numbers");
        EXPECT_EQ(Count(target, "SELECT COUNT(*) FROM " + table), kRowsPerCommit);
        EXPECT_EQ(Count(target, "SELECT COUNT(*) FROM " + table + " WHERE " + InTarget("name") + " IS NULL OR "
                                    + InTarget("id") + " IS NULL"),
                  0);
    }

    // The target's connection ended from another one, as a server restart or an
    // administrator ends it.
    void LoseTheTargetsConnection()
    {
        if constexpr (kToFirebird) {
            const std::string id = std::to_string(Count(target, "SELECT CURRENT_CONNECTION FROM RDB$DATABASE"));
            firebird.Execute("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = " + id);
            // The embedded engine ends the attachment on a thread of its own; the copy
            // meets it once that is done (a call into it meanwhile can bring the whole
            // process down).
            Connection watcher;
            watcher.Open(FirebirdConnectionString(firebird.Login()));
            for (int wait = 0; wait < 100 && Count(watcher, "SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE "
                                                            "MON$ATTACHMENT_ID = " + id) > 0;
                 ++wait)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } else
            mysql.Execute("KILL CONNECTION " + std::to_string(Count(target, "SELECT CONNECTION_ID()")));
    }

    // A target lost before the copy's first statement on it, while the copy prepares
    // its transaction, session and statements: the copy stops as one whose target
    // failed, so that the next table gets a new connection, instead of failing as if
    // this table alone could not be copied.
    void ExpectATargetLostBeforeTheFirstGroupToStopTheCopyOnTheTargetSide()
    {
        FillSource("numbers", 50);
        const Plan plan = PlanFor("SELECT * FROM " + InSource("numbers"), "numbers");
        target.Execute(plan.CreateTableText());
        LoseTheTargetsConnection();

        try {
            Copy(plan);
            ADD_FAILURE() << "the copy ended as if the target had taken the rows";
        } catch (const CopyStopped& stop) {
            EXPECT_EQ(stop.Side(), CopySide::Target);
            EXPECT_TRUE(stop.ConnectionUnusable());
            EXPECT_EQ(stop.Totals().rowsCommitted, 0);
            EXPECT_NE(stop.Description().find("The target could take no more rows, so the copy of this table "
                                              "stopped there. 0 rows had been committed"),
                      std::string::npos)
                << stop.Description();
        } catch (const DataAccessError& failure) {
            ADD_FAILURE() << "the lost target ended the copy as a plain failure: " << failure.what();
        }
        EXPECT_TRUE(recorded.refusals.empty()) << "no row is reported as refused";
    }

    ScratchMySqlDatabase mysql;
    ScratchFirebirdFile firebird;
    Connection source;
    Connection target;
    RecordSet rows;
    RecordedEvents recorded;
};

class CopyToFirebird : public TableCopyTest<FirebirdTablePlan> {
protected:
    // A MySQL table `numbers` (id, name) of `count` rows, its id as wide as MySQL's widest.
    void FillNumbers(int count) { CreateNumberedTable(mysql, "numbers", count, "BIGINT UNSIGNED"); }
};

class CopyToMySql : public TableCopyTest<MySqlTablePlan> {
protected:
    // Gives row `id` of the source table "words" a name of bytes that are not UTF-8,
    // which a MySQL text column refuses in strict mode.
    void SpoilRow(int id)
    {
        firebird.Execute("UPDATE \"words\" SET \"name\" = 'bad ' || x'FF' WHERE \"id\" = " + std::to_string(id));
    }
};

TEST_F(CopyToFirebird, ACopyCutShortLeavesOnlyTheCommittedWholeRows)
{
    ExpectACopyCutShortToLeaveOnlyTheCommittedWholeRows();
}

TEST_F(CopyToMySql, ACopyCutShortLeavesOnlyTheCommittedWholeRows)
{
    ExpectACopyCutShortToLeaveOnlyTheCommittedWholeRows();
}

TEST_F(CopyToFirebird, ATargetLostBeforeTheFirstGroupStopsTheCopyOnTheTargetSide)
{
    ExpectATargetLostBeforeTheFirstGroupToStopTheCopyOnTheTargetSide();
}

TEST_F(CopyToMySql, ATargetLostBeforeTheFirstGroupStopsTheCopyOnTheTargetSide)
{
    ExpectATargetLostBeforeTheFirstGroupToStopTheCopyOnTheTargetSide();
}

TEST_F(CopyToFirebird, OneRefusedRowInTheMiddleIsReportedWithItsOwnTextAndAllOthersLand)
{
    FillNumbers(2500);
    // BIGINT UNSIGNED becomes BIGINT: the largest unsigned value cannot arrive.
    mysql.Execute("UPDATE numbers SET id = 18446744073709551615 WHERE id = 1234");
    FirebirdTablePlan plan = PlanFor("SELECT * FROM `numbers` ORDER BY name", "numbers");
    target.Execute(plan.CreateTableText());

    CopyTotals totals = CopyRowsToFirebird(rows, target, plan, recorded.Events());

    EXPECT_EQ(totals.rowsRead, 2500);
    EXPECT_EQ(totals.rowsRefused, 1);
    ASSERT_EQ(recorded.refusals.size(), 1u);
    EXPECT_EQ(recorded.refusals[0].insertText, "INSERT INTO \"numbers\" VALUES(18446744073709551615, 'row 1234')");
    EXPECT_NE(recorded.refusals[0].message.find("overflow"), std::string::npos) << recorded.refusals[0].message;
    EXPECT_EQ(recorded.lastRow, 2499);
    EXPECT_EQ(recorded.total, 2500);
    EXPECT_EQ(Count(target, "SELECT COUNT(*) FROM \"numbers\""), 2499);
    EXPECT_EQ(Count(target, "SELECT COUNT(*) FROM \"numbers\" WHERE \"name\" = 'row 1234'"), 0);
    EXPECT_FALSE(target.InTransaction()) << "the copy ends with everything committed";
}

TEST_F(CopyToMySql, OneRefusedRowInAGroupIsReportedWithItsOwnTextAndAllOthersLand)
{
    CreateNumberedTable(firebird, "words", 2500);
    SpoilRow(1500);
    MySqlTablePlan plan = PlanFor("SELECT * FROM \"words\" ORDER BY \"id\"", "words");
    target.Execute(plan.CreateTableText());

    CopyTotals totals = CopyRowsToMySql(rows, target, plan, recorded.Events());

    EXPECT_EQ(totals.rowsRead, 2500);
    ASSERT_EQ(recorded.refusals.size(), 1u);
    EXPECT_EQ(recorded.refusals[0].insertText, "INSERT INTO `words` VALUES('1500', 'bad \xFF')");
    EXPECT_NE(recorded.refusals[0].message.find("Incorrect string value"), std::string::npos)
        << recorded.refusals[0].message;
    auto counted = mysql.Query("SELECT COUNT(*), COUNT(DISTINCT id), MIN(id), MAX(id) FROM words");
    EXPECT_EQ(counted[0][0], "2499");
    EXPECT_EQ(counted[0][1], "2499") << "no row arrived twice";
    EXPECT_EQ(mysql.Query("SELECT COUNT(*) FROM words WHERE id = 1500")[0][0], "0");
    EXPECT_EQ(mysql.Query("SELECT name FROM words WHERE id = 1501")[0][0], "row 1501");
}

TEST_F(CopyToMySql, RefusedRowsAtTheEdgesOfGroupsAreTheOnlyOnesMissing)
{
    // While the server works on one group the next is built; a refusal in either, at
    // their first or last row, must cost exactly the refused rows.
    const int rowCount = 2 * kRowsPerGroup + 100;
    CreateNumberedTable(firebird, "words", rowCount);
    const std::vector<int> refused = {1, kRowsPerGroup, kRowsPerGroup + 1, 2 * kRowsPerGroup, rowCount};
    for (int id : refused)
        SpoilRow(id);
    MySqlTablePlan plan = PlanFor("SELECT * FROM \"words\" ORDER BY \"id\"", "words");
    target.Execute(plan.CreateTableText());

    CopyTotals totals = CopyRowsToMySql(rows, target, plan, recorded.Events());

    EXPECT_EQ(totals.rowsRead, rowCount);
    EXPECT_EQ(totals.rowsRefused, static_cast<std::int64_t>(refused.size()));
    ASSERT_EQ(recorded.refusals.size(), refused.size());
    for (std::size_t i = 0; i < refused.size(); ++i)
        EXPECT_EQ(recorded.refusals[i].insertText,
                  "INSERT INTO `words` VALUES('" + std::to_string(refused[i]) + "', 'bad \xFF')");
    auto counted = mysql.Query("SELECT COUNT(*), COUNT(DISTINCT id), SUM(name LIKE 'row %') FROM words");
    const std::string landed = std::to_string(rowCount - static_cast<int>(refused.size()));
    EXPECT_EQ(counted[0][0], landed);
    EXPECT_EQ(counted[0][1], landed) << "no row arrived twice";
    EXPECT_EQ(counted[0][2], landed);
    EXPECT_FALSE(target.InTransaction());
}

TEST_F(CopyToMySql, ATableThatCannotRollBackGetsOneStatementPerRowSoNoRowArrivesTwice)
{
    CreateNumberedTable(firebird, "words", 300);
    SpoilRow(150);
    MySqlTablePlan plan = PlanFor("SELECT * FROM \"words\"", "words");
    mysql.Execute("CREATE TABLE words (id INT, name TEXT) ENGINE=MyISAM");

    CopyRowsToMySql(rows, target, plan, recorded.Events());

    EXPECT_EQ(recorded.refusals.size(), 1u);
    auto counted = mysql.Query("SELECT COUNT(*), COUNT(DISTINCT id) FROM words");
    EXPECT_EQ(counted[0][0], "299");
    EXPECT_EQ(counted[0][1], "299");
}

TEST_F(CopyToMySql, BackslashesArriveAsTheyLeftWhateverTheServersSqlMode)
{
    firebird.Execute("CREATE TABLE \"paths\" (\"p\" VARCHAR(20))");
    firebird.Execute("INSERT INTO \"paths\" VALUES ('C:\\new\\table')");
    target.Execute("SET SESSION sql_mode = CONCAT(@@sql_mode, ',NO_BACKSLASH_ESCAPES')");
    MySqlTablePlan plan = PlanFor("SELECT * FROM \"paths\"", "paths");
    target.Execute(plan.CreateTableText());

    CopyRowsToMySql(rows, target, plan, recorded.Events());

    EXPECT_TRUE(recorded.refusals.empty());
    EXPECT_EQ(mysql.Query("SELECT p FROM paths")[0][0], "C:\\new\\table");
}

TEST(TableExistence, ComparesExactNamesOnBothEngines)
{
    ScratchMySqlDatabase mysql;
    ScratchFirebirdFile firebird;
    mysql.Execute("CREATE TABLE `Mixed Case` (id INT)");
    firebird.Execute("CREATE TABLE \"Mixed Case\" (id INTEGER)");
    Connection my;
    my.Open(MySQLConnectionString(mysql.Login()));
    Connection fb;
    fb.Open(FirebirdConnectionString(firebird.Login()));
    EXPECT_TRUE(TableExists(my, "Mixed Case"));
    EXPECT_FALSE(TableExists(my, "mixed case"));
    EXPECT_FALSE(TableExists(my, "it's \\ odd"));
    EXPECT_TRUE(TableExists(fb, "Mixed Case"));
    EXPECT_FALSE(TableExists(fb, "MIXED CASE"));
    EXPECT_FALSE(TableExists(fb, "it's odd"));
}
