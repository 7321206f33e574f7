// A side of a send command that fails as a whole in the middle of a table: a connection
// killed from another session, a Firebird file whose disk fills up. The failure is
// reported once, the committed rows stay whole, and the next table is copied on a
// connection opened anew.

#include "tests/catalogue/SendCommandFixture.h"
#include "transfer/TableCopy.h"

#include <QProcess>
#include <QProgressBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/mount.h>

#include <functional>

namespace bramblecast::test {
namespace {

// Large enough that the copy of big is still running when the connection is cut.
constexpr int kBigRows = 250000;

// Inherits the fixture's constructors so that FirebirdOnAFullDisk can hand its own folder to the
// fixture.
class FailureMidCopy : public SendCommandTest {
protected:
    using SendCommandTest::SendCommandTest;


    void KillTheCommandsMySqlConnection()
    {
        // Filtered to the test database and leaving out this session's own connection, the only
        // row left is the command's connection.
        const Rows ids = mysql.Query("SELECT ID FROM information_schema.PROCESSLIST WHERE DB = DATABASE() "
                                     "AND ID <> CONNECTION_ID()");
        ASSERT_EQ(ids.size(), 1u) << "the command has one MySQL connection";
        // The id is an optional cell; value() takes it out for the KILL statement.
        mysql.Execute("KILL CONNECTION " + ids[0][0].value());
    }

    void ShutDownTheCommandsFirebirdAttachment()
    {
        // Runs on a separate probe attachment and removes every other user attachment (system flag
        // 0), which cuts off the one the command holds.
        FirebirdProbe(firebird.path())
            .Execute("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND MON$SYSTEM_FLAG = 0");
    }

    // "big" with kBigRows rows of about 200 bytes, more than a socket holds on the way,
    // and "a_small" with three, which the list puts above it: big is sent first.
    void MakeMySqlTables()
    {
        mysql.Execute("CREATE TABLE big (id INT, filler VARCHAR(200))");
        mysql.Execute("INSERT INTO big SELECT seq, REPEAT('x', 200) FROM seq_1_to_" + std::to_string(kBigRows));
        mysql.Execute("CREATE TABLE a_small (id INT)");
        mysql.Execute("INSERT INTO a_small VALUES (1), (2), (3)");
    }

    void MakeFirebirdTables()
    {
        firebird.Execute("CREATE TABLE \"big\" (\"id\" INTEGER, \"filler\" VARCHAR(200))");
        // LPAD of an empty string to 200 with 'x' gives the same 200-character filler that REPEAT
        // gives on MySQL.
        firebird.Execute("EXECUTE BLOCK AS DECLARE i INTEGER = 1; BEGIN WHILE (i <= " + std::to_string(kBigRows)
                         + ") DO BEGIN INSERT INTO \"big\" VALUES (:i, LPAD('', 200, 'x')); i = i + 1; END END");
        firebird.Execute("CREATE TABLE \"a_small\" (\"id\" INTEGER)");
        // RDB$DATABASE has one row, so the three selects give the three rows 1, 2 and 3.
        firebird.Execute("INSERT INTO \"a_small\" SELECT 1 FROM RDB$DATABASE UNION ALL SELECT 2 FROM RDB$DATABASE "
                         "UNION ALL SELECT 3 FROM RDB$DATABASE");
    }

    // The Firebird table "big" that an overwrite is to replace: two rows, one NULL.
    void MakeOldFirebirdBig()
    {
        firebird.Execute("CREATE TABLE \"big\" (\"id\" INTEGER, \"old\" VARCHAR(10))");
        // The doubled quote stores the text it's old.
        firebird.Execute("INSERT INTO \"big\" VALUES (1, 'it''s old')");
        firebird.Execute("INSERT INTO \"big\" VALUES (2, NULL)");
    }

    // The overwrite did not complete: the notice says so, "big" holds its old rows and
    // the half-filled new table is gone.
    void ExpectTheOldFirebirdBigKeptAndNothingElse()
    {
        EXPECT_EQ(dialogs.TextsOf(ShownBox::Kind::Message),
                  std::vector<QString>{"The tables were sent, with these remarks:\n\nbig: not replaced: the new table "
                                       "could not be made whole in its place, so the table as it was is kept and the new "
                                       "rows were dropped; the reason was reported."});
        FirebirdProbe probe(firebird.path());
        EXPECT_EQ(probe.Query("SELECT * FROM \"big\" ORDER BY 1"), (Rows{{"1", "it's old"}, {"2", std::nullopt}}));
        // Only user tables are listed; "big" alone means no half-filled replacement table was left
        // behind.
        EXPECT_EQ(probe.Query("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"),
                  (Rows{{"big"}}));
    }

    // One report, at the copy's statement, with the engine's message and how far the
    // copy got; the notice tells the table was cut short.
    void ExpectOneReportOfACopyCutShortAfterTheCommittedRows(int line, const std::string& enginesWords)
    {
        // The copy must stop at the first failure instead of reporting each remaining row.
        ASSERT_EQ(Errors().size(), 1u) << "one report, not one per remaining row" << BoxesShown();
        EXPECT_EQ(ReportedLines(), std::vector<int>{line});
        const std::string report = Errors()[0].toStdString();
        EXPECT_NE(report.find(enginesWords), std::string::npos) << report;
        // The report must say that 100,000 rows were committed and kept.
        EXPECT_NE(report.find("100,000 rows had been committed and are in the target table."), std::string::npos)
            << report;
        EXPECT_EQ(dialogs.TextsOf(ShownBox::Kind::Message),
                  std::vector<QString>{"The tables were sent, with these remarks:\n\n"
                                       "big: cut short after 100,000 committed rows; the reason was reported.\n"
                                       "a_small: 3 rows copied."});
        EXPECT_EQ(form.MousePointer(), kPointerDefault);
    }
};

TEST_F(FailureMidCopy, AMySqlSourceKilledMidTableIsReportedOnceAndTheNextTableIsReadOnANewConnection)
{
    MakeMySqlTables();
    ListBothDatabases();
    Select(*form.List1, {"big", "a_small"});
    // AtProgress runs the kill during the copy of big, so the connection dies with big partly
    // sent.
    AtProgress(50, [this] { KillTheCommandsMySqlConnection(); });

    ClickSendToFirebird();

    // 304 is the reported line expected when sending to Firebird; the MySQL client's message must
    // appear in the report.
    ExpectOneReportOfACopyCutShortAfterTheCommittedRows(304, "Lost connection to server during query");
    FirebirdProbe probe(firebird.path());
    // Count 100,000 with MIN 1 and MAX 100,000 shows an unbroken run of rows with none
    // half-committed.
    EXPECT_EQ(probe.Query("SELECT COUNT(*), MIN(\"id\"), MAX(\"id\") FROM \"big\""),
              (Rows{{"100000", "1", "100000"}}))
        << "whole committed rows only";
    EXPECT_EQ(probe.Query("SELECT COUNT(*) FROM \"a_small\""), (Rows{{"3"}}));
    // The target list is refreshed with both tables, a_small first.
    EXPECT_EQ(Texts(*form.List2), (QStringList{"a_small", "big"}));
}

TEST_F(FailureMidCopy, AFirebirdTargetShutDownMidTableIsReportedOnceAndTheNextTableIsWrittenOnANewConnection)
{
    MakeMySqlTables();
    ListBothDatabases();
    Select(*form.List1, {"big", "a_small"});
    AtProgress(50, [this] { ShutDownTheCommandsFirebirdAttachment(); });

    ClickSendToFirebird();

    // Sending to Firebird reports at the same place whichever side fails, here with the Firebird
    // words for the shutdown.
    ExpectOneReportOfACopyCutShortAfterTheCommittedRows(304, "connection shutdown");
    FirebirdProbe probe(firebird.path());
    EXPECT_EQ(probe.Query("SELECT COUNT(*), MIN(\"id\"), MAX(\"id\") FROM \"big\""),
              (Rows{{"100000", "1", "100000"}}));
    EXPECT_EQ(probe.Query("SELECT COUNT(*) FROM \"a_small\""), (Rows{{"3"}}));
}

TEST_F(FailureMidCopy, AMySqlTargetKilledMidTableIsReportedOnceAndTheNextTableIsWrittenOnANewConnection)
{
    MakeFirebirdTables();
    ListBothDatabases();
    Select(*form.List2, {"big", "a_small"});
    AtProgress(50, [this] { KillTheCommandsMySqlConnection(); });

    ClickSendToMySql();

    // 262 is the reported line expected when sending to MySQL.
    ExpectOneReportOfACopyCutShortAfterTheCommittedRows(262, "Lost connection to server during query");
    EXPECT_EQ(mysql.Query("SELECT COUNT(*), MIN(id), MAX(id) FROM big"), (Rows{{"100000", "1", "100000"}}));
    EXPECT_EQ(mysql.Query("SELECT COUNT(*) FROM a_small"), (Rows{{"3"}}));
    // The MySQL-side list is refreshed with both tables.
    EXPECT_EQ(Texts(*form.List1), (QStringList{"a_small", "big"}));
}

TEST_F(FailureMidCopy, AFirebirdSourceShutDownMidTableIsReportedOnceAndTheNextTableIsReadOnANewConnection)
{
    MakeFirebirdTables();
    ListBothDatabases();
    Select(*form.List2, {"big", "a_small"});
    AtProgress(50, [this] { ShutDownTheCommandsFirebirdAttachment(); });

    ClickSendToMySql();

    ExpectOneReportOfACopyCutShortAfterTheCommittedRows(262, "connection shutdown");
    EXPECT_EQ(mysql.Query("SELECT COUNT(*), MIN(id), MAX(id) FROM big"), (Rows{{"100000", "1", "100000"}}));
    EXPECT_EQ(mysql.Query("SELECT COUNT(*) FROM a_small"), (Rows{{"3"}}));
}

// An overwrite whose copy is cut short keeps the old table exactly as it was and leaves
// no half-filled table behind.
TEST_F(FailureMidCopy, AnOverwriteWhoseSourceIsKilledMidTableKeepsTheOldTableWholeOnFirebird)
{
    MakeMySqlTables();
    MakeOldFirebirdBig();
    ListBothDatabases();
    Select(*form.List1, {"big"});
    // The question whether to overwrite big is answered Yes.
    dialogs.questionAnswers = {QuestionAnswer::Yes};
    AtProgress(50, [this] { KillTheCommandsMySqlConnection(); });

    ClickSendToFirebird();

    // Exactly one report, at the copy, even though the overwrite was undone.
    EXPECT_EQ(ReportedLines(), std::vector<int>{304}) << BoxesShown();
    ExpectTheOldFirebirdBigKeptAndNothingElse();
    EXPECT_EQ(Texts(*form.List2), (QStringList{"big"}));
}

TEST_F(FailureMidCopy, AnOverwriteWhoseSourceIsShutDownMidTableKeepsTheOldTableWholeOnMySql)
{
    MakeFirebirdTables();
    mysql.Execute("CREATE TABLE big (id INT, old VARCHAR(10))");
    mysql.Execute("INSERT INTO big VALUES (1, 'it''s old'), (2, NULL)");
    ListBothDatabases();
    Select(*form.List2, {"big"});
    dialogs.questionAnswers = {QuestionAnswer::Yes};
    AtProgress(50, [this] { ShutDownTheCommandsFirebirdAttachment(); });

    ClickSendToMySql();

    EXPECT_EQ(ReportedLines(), std::vector<int>{262}) << BoxesShown();
    // The old rows stand, the NULL included, and the schema holds no table but big.
    EXPECT_EQ(mysql.Query("SELECT * FROM big ORDER BY 1"), (Rows{{"1", "it's old"}, {"2", std::nullopt}}));
    EXPECT_EQ(mysql.Query("SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE()"),
              (Rows{{"big"}}));
}

// A file system of a few megabytes, mounted for the test and unmounted after it.
class SmallFileSystem {
public:
    // Mounts a 3 MB tmpfs on a fresh temporary folder; mounting needs privileges, and when it
    // fails mounted_ stays false.
    SmallFileSystem()
    {
        // The temporary folder is removed after the unmount.
        dir_.setAutoRemove(true);
        if (::mount("tmpfs", dir_.path().toLocal8Bit().constData(), "tmpfs", 0, "size=3m") == 0)
            mounted_ = true;
    }
    ~SmallFileSystem()
    {
        // MNT_DETACH unmounts even while files on it are still open, such as the test's Firebird
        // database.
        if (mounted_)
            ::umount2(dir_.path().toLocal8Bit().constData(), MNT_DETACH);
    }
    bool Mounted() const { return mounted_; }
    std::string Path() const { return dir_.path().toStdString(); }

private:
    QTemporaryDir dir_;
    bool mounted_ = false;
};

// A function-local static, so the small file system is mounted once for all the full-disk tests
// and unmounted when the program ends.
SmallFileSystem& FullDiskFolder()
{
    static SmallFileSystem folder;
    return folder;
}

class FirebirdOnAFullDisk : public FailureMidCopy {
protected:
    // The folder from FolderOrFail is passed as the fixture's fourth argument, so the Firebird
    // file is made on the small file system.
    FirebirdOnAFullDisk() : FailureMidCopy(TestMySqlServer(), "utf8mb4", "", FolderOrFail()) {}

    static std::string FolderOrFail()
    {
        // Throwing in the constructor makes the test fail with this reason instead of running on a
        // normal disk.
        if (!FullDiskFolder().Mounted())
            throw std::runtime_error("A small tmpfs could not be mounted for the full-disk test: it needs to run as "
                                     "root (as scripts/test does in CI)");
        return FullDiskFolder().Path();
    }
};

TEST_F(FirebirdOnAFullDisk, IsReportedOnceAndTheDatabaseStaysValid)
{
    mysql.Execute("CREATE TABLE big (id INT, filler VARCHAR(500))");
    // 20,000 rows of 500 bytes is about 10 MB, far more than the 3 MB file system holds.
    mysql.Execute("INSERT INTO big SELECT seq, REPEAT('y', 500) FROM seq_1_to_20000");
    mysql.Execute("CREATE TABLE a_small (id INT)");
    mysql.Execute("INSERT INTO a_small VALUES (1)");
    ListBothDatabases();
    Select(*form.List1, {"big", "a_small"});

    ClickSendToFirebird();

    const std::vector<QString> errors = Errors();
    ASSERT_FALSE(errors.empty()) << BoxesShown();
    EXPECT_EQ(ReportedLines().at(0), 304);
    EXPECT_TRUE(errors[0].contains("No space left on device")) << errors[0].toStdString();
    // The disk fills before the first commit, so the report says no rows were committed.
    EXPECT_TRUE(errors[0].contains("0 rows had been committed")) << errors[0].toStdString();
    // The second table's CREATE TABLE may fail too because the disk is still full, but nothing
    // beyond that may be reported.
    EXPECT_LE(errors.size(), 2u) << "at most the next table's CREATE TABLE fails as well, with the disk still full"
                                 << BoxesShown();
    EXPECT_EQ(form.MousePointer(), kPointerDefault);

    QProcess validate;
    // gfix with -v -full validates the whole database, and -n keeps it from changing anything.
    validate.start("gfix", {"-v", "-full", "-n", "-user", "SYSDBA", QString::fromStdString(firebird.path())});
    ASSERT_TRUE(validate.waitForFinished(60000));
    EXPECT_EQ(validate.exitCode(), 0) << validate.readAllStandardError().toStdString();
    // Any output from the validation would list a problem it found.
    EXPECT_EQ(validate.readAllStandardOutput().toStdString(), "") << "validation found nothing wrong";
    FirebirdProbe probe(firebird.path());
    // The table exists but holds no rows, since nothing was committed.
    EXPECT_EQ(probe.Query("SELECT COUNT(*) FROM \"big\""), (Rows{{"0"}})) << "nothing half-written";
}

// An overwrite that fills the disk keeps the old table exactly as it was.
TEST_F(FirebirdOnAFullDisk, AnOverwriteKeepsTheOldTableWhole)
{
    // The new rows again need far more room than the small file system has.
    mysql.Execute("CREATE TABLE big (id INT, filler VARCHAR(500))");
    mysql.Execute("INSERT INTO big SELECT seq, REPEAT('y', 500) FROM seq_1_to_20000");
    MakeOldFirebirdBig();
    ListBothDatabases();
    Select(*form.List1, {"big"});
    dialogs.questionAnswers = {QuestionAnswer::Yes};

    ClickSendToFirebird();

    // The first report must name the full disk as the cause.
    ASSERT_FALSE(Errors().empty()) << BoxesShown();
    EXPECT_TRUE(Errors()[0].contains("No space left on device")) << Errors()[0].toStdString();
    ExpectTheOldFirebirdBigKeptAndNothingElse();
}

}  // namespace
}  // namespace bramblecast::test
