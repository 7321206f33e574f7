/*
 * Tests copying MySQL rows into Firebird tables through groups of rows, row by row and through
 * several attachments. The GroupCopy fixture opens a scratch MySQL source and a Firebird target,
 * either an embedded file or a server database. PlanFor opens the source query in `rows`, builds a
 * FirebirdTablePlan from its fields and creates the target table. WriteAll or WriteAllInParallel
 * then drain that same open cursor through a writer, so PlanFor must come first. Each refused row
 * is recorded through the rowRefused event, and the tests compare those texts, the totals and what
 * actually landed in the target.
 */
#include "connections/access/DataAccess.h"
#include "transfer/FirebirdParallelWriter.h"
#include "transfer/FirebirdRowWriter.h"
#include "transfer/FirebirdTablePlan.h"
#include "transfer/TableCopy.h"
#include "tests/support/TestDatabases.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

using namespace bramblecast;
using namespace bramblecast::test;

namespace {

// A MySQL source copied into a Firebird database, row by row or in groups.
template <class FirebirdDatabase>
class GroupCopy : public ::testing::Test {
protected:
    void SetUp() override
    {
        source.Open(MySQLConnectionString(mysql.Login()));
        target.Open(FirebirdConnectionString(firebird.Login()));
    }

    // Leaves `rows` open on the source query for the write helpers to read. It also issues CREATE
    // TABLE on the target, so the table must not already exist there.
    FirebirdTablePlan PlanFor(const std::string& query, const std::string& table)
    {
        rows.Open(query, source);
        FirebirdTablePlan plan(table, FieldsOf(rows));
        target.Execute(plan.CreateTableText());
        return plan;
    }

    // Every row of the open source through a writer of `rowsPerGroup`, in one transaction.
    CopyTotals WriteAll(const FirebirdTablePlan& plan, int rowsPerGroup)
    {
        CopyTotals totals;
        CopyEvents events;
        // Keeps both the INSERT text of each refused row and its error message. Tests compare the
        // texts as a set and count the vector separately, to catch a row reported twice.
        events.rowRefused = [this](const std::string& text, const DataAccessError& failure) {
            refusals.push_back(text);
            messages.push_back(failure.what());
        };
        // The writer works inside this transaction. The commit comes only after Flush, so rows
        // still held in a partial group are written before it.
        Transaction transaction(target);
        FirebirdRowWriter writer(target, plan, events, totals, rowsPerGroup);
        // Reads column `column` of the cursor's current row. The writer calls this during Add, so
        // the values seen are those of the row the loop stands on.
        auto valueAt = [&](std::size_t column) -> const Variant& { return rows.Fields(int(column)).Value; };
        for (; !rows.Eof(); rows.MoveNext()) {
            ++totals.rowsRead;
            writer.Add(valueAt);
        }
        // Sends rows not yet written as a full group. For example, with 13 rows and groups of 5,
        // rows 11 to 13 are still pending at this point.
        writer.Flush();
        transaction.Commit();
        // The committed count comes from the writer's own Landed count, not from rowsRead, so
        // refused rows are not counted.
        totals.rowsCommitted = writer.Landed();
        return totals;
    }

    // The same through `writers` attachments of their own, committed every
    // `rowsPerCommit` rows (the writer's Flush) and at the end.
    CopyTotals WriteAllInParallel(const FirebirdTablePlan& plan, int rowsPerGroup, int writers,
                                  std::int64_t rowsPerCommit)
    {
        CopyTotals totals;
        CopyEvents events;
        events.rowRefused = [this](const std::string& text, const DataAccessError& failure) {
            refusals.push_back(text);
            messages.push_back(failure.what());
        };
        // No Transaction is opened here, because this writer uses attachments of its own and
        // commits at each Flush.
        FirebirdParallelWriter writer(target, plan, events, totals, rowsPerGroup, writers);
        auto valueAt = [&](std::size_t column) -> const Variant& { return rows.Fields(int(column)).Value; };
        for (; !rows.Eof(); rows.MoveNext()) {
            writer.Add(valueAt);
            // The count is raised before the test. With rowsPerCommit 695 over 2000 rows, the
            // flushes come after rows 695 and 1390, and the final Flush writes rows 1391 to 2000.
            if (++totals.rowsRead % rowsPerCommit == 0) {
                writer.Flush();
                totals.rowsCommitted = writer.Landed();
            }
        }
        writer.Flush();
        totals.rowsCommitted = writer.Landed();
        return totals;
    }

    // The set drops order and duplicates, which is why tests that need each row reported once also
    // check refusals.size().
    std::set<std::string> RefusedTexts() const { return {refusals.begin(), refusals.end()}; }

    // Members are constructed in declaration order and destroyed in reverse. The scratch databases
    // therefore exist before the connections open and outlive them and `rows`.
    ScratchMySqlDatabase mysql;
    FirebirdDatabase firebird;
    Connection source;
    Connection target;
    RecordSet rows;
    std::vector<std::string> refusals;
    std::vector<std::string> messages;
};

using EmbeddedGroupCopy = GroupCopy<ScratchFirebirdFile>;
using ServerGroupCopy = GroupCopy<ScratchFirebirdServerDatabase>;

// Texts and bytes of every length around what a string parameter carries, and one far
// beyond it, mixed in the rows of one group with short ones, NULL and empty values.
void FillBlobSource(Connection& mysql)
{
    // The 13 lengths give 13 rows, which ExpectBlobsArrivedExactly relies on. A length of -1 gives
    // NULL in both body and data. `note` holds 'short' for odd ids and an empty text for even
    // ones.
    mysql.Execute("CREATE TABLE blobs (id INT PRIMARY KEY, body LONGTEXT, data LONGBLOB, note TEXT)");
    const std::vector<int> lengths = {0, 1, 255, 256, 1000, 1499, 1500, 1501, 4000, 32765, 32766, 100000, -1};
    int id = 0;
    for (int length : lengths) {
        ++id;
        // REPEAT takes `length` as a repeat count, so the body repeats a unit holding a non-ASCII
        // character, a doubled quote and an escaped backslash. Its byte length is a multiple of
        // `length`, not `length` itself.
        const std::string body = length < 0 ? "NULL" : "REPEAT('é''x\\\\', " + std::to_string(length) + ")";
        // A five-byte pattern is repeated and then cut to exactly `length` bytes, so the data
        // column's size equals the listed length.
        const std::string data = length < 0 ? "NULL" : "SUBSTRING(REPEAT(x'00FF27415C', " + std::to_string(length) + "), 1, "
                + std::to_string(length) + ")";
        mysql.Execute("INSERT INTO blobs VALUES(" + std::to_string(id) + ", " + body + ", " + data + ", "
                      + (id % 2 ? "'short'" : "''") + ")");
    }
}

// Compares the body, data and note columns (1 to 3, skipping id) row by row in id order. The null
// flags must agree, and ASSERT ends the test at the first mismatch. The bytes must be identical.
void ExpectBlobsArrivedExactly(Connection& mysql, Connection& firebird)
{
    RecordSet sent;
    sent.Open("SELECT id, body, data, note FROM blobs ORDER BY id", mysql);
    RecordSet arrived = firebird.Execute("SELECT \"id\", \"body\", \"data\", \"note\" FROM \"blobs\" ORDER BY \"id\"");
    int compared = 0;
    // The loop stops at the end of the shorter cursor. The checks after it catch a row count other
    // than 13 and any leftover rows on either side.
    for (; !sent.Eof() && !arrived.Eof(); sent.MoveNext(), arrived.MoveNext(), ++compared)
        for (int column = 1; column < 4; ++column) {
            const Variant& before = sent.Fields(column).Value;
            const Variant& after = arrived.Fields(column).Value;
            ASSERT_EQ(before.IsNull(), after.IsNull()) << "row " << compared << " column " << column;
            EXPECT_TRUE(before.Bytes() == after.Bytes())
                << "row " << compared << " column " << column << ": " << before.Bytes().size() << " bytes sent, "
                << after.Bytes().size() << " arrived";
        }
    EXPECT_EQ(compared, 13);
    EXPECT_TRUE(sent.Eof() && arrived.Eof());
}

}  // namespace

// An INTEGER column "id" and `texts` text columns "c1", "c2", ... that become BLOBs.
std::vector<Field> IdAndTexts(int texts)
{
    // Per the plan tests, an adLongVarChar of size 65535 becomes a BLOB SUB_TYPE TEXT column, so
    // every "c" column here is a BLOB.
    std::vector<Field> fields(1);
    fields[0].Name = "id";
    fields[0].Type = adInteger;
    fields[0].DefinedSize = 4;
    for (int i = 1; i <= texts; ++i) {
        Field& text = fields.emplace_back();
        text.Name = "c" + std::to_string(i);
        text.Type = adLongVarChar;
        text.DefinedSize = 65535;
    }
    return fields;
}

TEST(ExecuteBlockText, DeclaresEachRowsParametersOfItsColumnsTypesAndInsertsThemInOrder)
{
    const FirebirdTablePlan plan("t", IdAndTexts(1));
    // Parameters are numbered across the whole block. Row r, column c gets P(r × columns + c), so
    // two rows of two columns use P0 to P3.
    EXPECT_EQ(plan.ExecuteBlockInsertText(2),
              "EXECUTE BLOCK (P0 INTEGER = ?,P1 BLOB SUB_TYPE TEXT CHARACTER SET UTF8 = ?,P2 INTEGER = ?,"
              "P3 BLOB SUB_TYPE TEXT CHARACTER SET UTF8 = ?) AS BEGIN\n"
              "INSERT INTO \"t\" VALUES(:P0,:P1);\nINSERT INTO \"t\" VALUES(:P2,:P3);\nEND");
}

TEST_F(EmbeddedGroupCopy, BlobValuesOfEveryLengthArriveExactlyInGroupsAndRowByRow)
{
    FillBlobSource(source);
    // A group size of 1 writes row by row. A size of 5 sends two full groups and leaves 3 rows
    // over. A size of 13 puts all rows in one group.
    for (int rowsPerGroup : {1, 5, 13}) {
        SCOPED_TRACE("rows per group " + std::to_string(rowsPerGroup));
        // RECREATE followed by DROP leaves no "blobs" table whatever the previous pass left
        // behind, so the CREATE TABLE in PlanFor succeeds on every pass.
        target.Execute("RECREATE TABLE \"blobs\" (\"id\" INTEGER)");
        target.Execute("DROP TABLE \"blobs\"");
        const FirebirdTablePlan plan = PlanFor("SELECT * FROM blobs ORDER BY id", "blobs");
        const CopyTotals totals = WriteAll(plan, rowsPerGroup);
        EXPECT_EQ(totals.rowsRefused, 0) << (messages.empty() ? "" : messages.front());
        EXPECT_EQ(totals.rowsCommitted, 13);
        ExpectBlobsArrivedExactly(source, target);
        // Closes the cursor so the next PlanFor can reopen it.
        rows.Close();
    }
}

// Groups of 4 over 10 rows: 1-4 and 5-8 go as groups, 9 and 10 one by one. The target
// refuses the first, a middle and the last row of a group and one of the rows after the
// last group; row 3 holds a value its parameter cannot take at all.
TEST_F(EmbeddedGroupCopy, RefusedRowsAtEveryPlaceOfAGroupAreTheOnlyOnesMissing)
{
    CreateNumberedTable(mysql, "numbers", 10, "BIGINT UNSIGNED");
    // Row 3's id becomes the largest unsigned 64-bit value, which a Firebird BIGINT parameter
    // cannot hold. That row is refused and reported with its literal text.
    source.Execute("UPDATE numbers SET id = 18446744073709551615 WHERE id = 3");
    // Ordering by the text name gives 1, 10, 2, 3, 4, …, 9. With groups of 4, the first group is
    // 1, 10, 2, 3 and the second is 4 to 7, while 8 and 9 go alone. Refusals therefore fall on the
    // first, second and last rows of group one, the middle of group two and a lone row.
    const FirebirdTablePlan plan = PlanFor("SELECT * FROM numbers ORDER BY name", "numbers");
    target.Execute("ALTER TABLE \"numbers\" ADD CONSTRAINT refused CHECK (\"id\" NOT IN (1, 6, 8, 10))");

    const CopyTotals totals = WriteAll(plan, 4);

    EXPECT_EQ(totals.rowsRefused, 5);
    EXPECT_EQ(totals.rowsCommitted, 5);
    const std::set<std::string> expected = {
        "INSERT INTO \"numbers\" VALUES(1, 'row 1')", "INSERT INTO \"numbers\" VALUES(6, 'row 6')",
        "INSERT INTO \"numbers\" VALUES(8, 'row 8')", "INSERT INTO \"numbers\" VALUES(10, 'row 10')",
        "INSERT INTO \"numbers\" VALUES(18446744073709551615, 'row 3')"};
    EXPECT_EQ(RefusedTexts(), expected);
    EXPECT_EQ(refusals.size(), 5u) << "each refused row is reported once";
    // LIST over the ordered subquery gives the landed ids as one comma-separated text, here the
    // five rows that were not refused.
    RecordSet landed = target.Execute("SELECT LIST(\"id\", ',') FROM (SELECT \"id\" FROM \"numbers\" ORDER BY \"id\")");
    EXPECT_EQ(landed.Fields(0).Value.ToText(), "2,4,5,7,9");
}

TEST_F(ServerGroupCopy, ACopyThroughAServerGoesInGroupsAndMissesOnlyTheRefusedRows)
{
    CreateNumberedTable(mysql, "numbers", 2500);
    const FirebirdTablePlan plan = PlanFor("SELECT * FROM numbers ORDER BY id", "numbers");
    // Confirms that this plan really groups rows, so the server copy below exercises group writing
    // and not row-by-row inserts.
    EXPECT_GT(FirebirdRowsPerGroup(plan, kFirebirdRowsPerGroup), 1);
    target.Execute("ALTER TABLE \"numbers\" ADD CONSTRAINT refused CHECK (\"id\" NOT IN (1, 1234, 2500))");

    CopyEvents events;
    events.rowRefused = [this](const std::string& text, const DataAccessError&) { refusals.push_back(text); };
    const CopyTotals totals = CopyRowsToFirebird(rows, target, plan, events);

    EXPECT_EQ(totals.rowsRead, 2500);
    EXPECT_EQ(totals.rowsRefused, 3);
    EXPECT_EQ(totals.rowsCommitted, 2497);
    const std::set<std::string> expected = {"INSERT INTO \"numbers\" VALUES(1, 'row 1')",
                                            "INSERT INTO \"numbers\" VALUES(1234, 'row 1234')",
                                            "INSERT INTO \"numbers\" VALUES(2500, 'row 2500')"};
    EXPECT_EQ(RefusedTexts(), expected);
    EXPECT_EQ(Count(target, "SELECT COUNT(*) FROM \"numbers\""), 2497);
    // Counts distinct ids whose name matches their own number. This shows no row was duplicated or
    // written with another row's values.
    EXPECT_EQ(Count(target, "SELECT COUNT(DISTINCT \"id\") FROM \"numbers\" WHERE \"name\" = 'row ' || \"id\""), 2497);
}

TEST_F(ServerGroupCopy, BlobValuesOfEveryLengthArriveExactlyThroughAServer)
{
    FillBlobSource(source);
    const FirebirdTablePlan plan = PlanFor("SELECT * FROM blobs ORDER BY id", "blobs");
    const CopyTotals totals = CopyRowsToFirebird(rows, target, plan, CopyEvents{});
    EXPECT_EQ(totals.rowsRefused, 0);
    ExpectBlobsArrivedExactly(source, target);
}

// Several attachments writing groups by turns, committing between: a refused row is
// the only one missing and is reported once, wherever it lies, as with one attachment.
TEST_F(ServerGroupCopy, RowsWrittenByManyAttachmentsMissOnlyTheRefusedOnes)
{
    CreateNumberedTable(mysql, "numbers", 2000);
    const FirebirdTablePlan plan = PlanFor("SELECT * FROM numbers ORDER BY id", "numbers");
    // First, middle and last rows of groups of 10, the last row of a group cut short by
    // the commit after row 695, the last row.
    target.Execute("ALTER TABLE \"numbers\" ADD CONSTRAINT refused CHECK (\"id\" NOT IN (1, 15, 20, 695, 1999, 2000))");

    // Uses groups of 10 on 4 attachments, committing every 695 rows. Row 695 is the fifth row of
    // the group 691 to 700, which the commit cuts short. Six refused rows out of 2000 leave 1994.
    const CopyTotals totals = WriteAllInParallel(plan, 10, 4, 695);

    EXPECT_EQ(totals.rowsRefused, 6);
    EXPECT_EQ(totals.rowsCommitted, 1994);
    EXPECT_EQ(refusals.size(), 6u) << "each refused row is reported once";
    const std::set<std::string> expected = {
        "INSERT INTO \"numbers\" VALUES(1, 'row 1')", "INSERT INTO \"numbers\" VALUES(15, 'row 15')",
        "INSERT INTO \"numbers\" VALUES(20, 'row 20')", "INSERT INTO \"numbers\" VALUES(695, 'row 695')",
        "INSERT INTO \"numbers\" VALUES(1999, 'row 1999')", "INSERT INTO \"numbers\" VALUES(2000, 'row 2000')"};
    EXPECT_EQ(RefusedTexts(), expected);
    EXPECT_EQ(Count(target, "SELECT COUNT(*) FROM \"numbers\""), 1994);
    EXPECT_EQ(Count(target, "SELECT COUNT(DISTINCT \"id\") FROM \"numbers\" WHERE \"name\" = 'row ' || \"id\""), 1994);
}

TEST_F(ServerGroupCopy, BlobValuesOfEveryLengthArriveExactlyThroughManyAttachments)
{
    FillBlobSource(source);
    const FirebirdTablePlan plan = PlanFor("SELECT * FROM blobs ORDER BY id", "blobs");
    // Thirteen rows in groups of 2 on 3 attachments, flushed after rows 5 and 10 and at the end.
    const CopyTotals totals = WriteAllInParallel(plan, 2, 3, 5);
    EXPECT_EQ(totals.rowsRefused, 0) << (messages.empty() ? "" : messages.front());
    EXPECT_EQ(totals.rowsCommitted, 13);
    ExpectBlobsArrivedExactly(source, target);
}

TEST_F(EmbeddedGroupCopy, TheEmbeddedEngineIsWrittenByOneAttachment)
{
    EXPECT_EQ(FirebirdWritersFor(target), 1);
}

TEST(FirebirdGroupSize, StaysWithinWhatOneStatementTakes)
{
    // For a row this small the result equals the requested size, both at 20 and at 1.
    EXPECT_EQ(FirebirdRowsPerGroup(FirebirdTablePlan("t", IdAndTexts(1)), 20), 20);
    EXPECT_EQ(FirebirdRowsPerGroup(FirebirdTablePlan("t", IdAndTexts(1)), 1), 1);
    // A row of many long texts leaves room for one row only.
    EXPECT_EQ(FirebirdRowsPerGroup(FirebirdTablePlan("t", IdAndTexts(60)), 50), 1);
}

// The plan the copy makes for a MySQL table of these columns.
FirebirdTablePlan PlanOfMySqlTable(const std::string& columns)
{
    // Builds the plan from the fields MySQL reports for an empty table. The scratch database and
    // connection are gone once the function returns, and only the plan is returned.
    ScratchMySqlDatabase mysql;
    mysql.Execute("CREATE TABLE t (" + columns + ")");
    Connection connection;
    connection.Open(MySQLConnectionString(mysql.Login()));
    RecordSet rows;
    rows.Open("SELECT * FROM t", connection);
    return FirebirdTablePlan("t", FieldsOf(rows));
}

// The group sizes the benchmark's figures were measured with, for its narrow table and
// for its wide one with two long texts.
TEST(FirebirdGroupSize, KeepsTheSizesMeasuredForANarrowAndAWideTable)
{
    // Pins the exact group size for the narrow table, so a change to the sizing rule shows here.
    EXPECT_EQ(FirebirdRowsPerGroup(PlanOfMySqlTable("id INT NOT NULL PRIMARY KEY, name VARCHAR(40), amount DOUBLE, "
                                                    "born DATE, price DECIMAL(10,2), note TEXT"),
                                   kFirebirdRowsPerGroup),
              34);
    EXPECT_EQ(FirebirdRowsPerGroup(
                  PlanOfMySqlTable("id INT NOT NULL PRIMARY KEY, status SMALLINT, region INT, account BIGINT, weekday "
                                   "SMALLINT, stock INT, price DECIMAL(12,2), rate DECIMAL(10,4), created DATETIME, "
                                   "changed DATETIME, active SMALLINT, name VARCHAR(40), address VARCHAR(100), "
                                   "description TEXT, history TEXT, score DOUBLE, counter BIGINT, delta INT, code INT, "
                                   "kind SMALLINT"),
                  kFirebirdRowsPerGroup),
              15);
}
