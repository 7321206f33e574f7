// The main window's commands on a Firebird database reached through a server, as
// 127.0.0.1/PORT:/folder/test.fdb with the server checking the password: both send
// commands, delete and rename, read back through the server.

#include "tests/catalogue/MySqlCorpus.h"
#include "tests/catalogue/SendCommandFixture.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace bramblecast::test {
namespace {

class ThroughFirebirdServer : public SendCommandTest {
protected:
    // The fixture's logins are rebuilt from the MySQL scratch database and the server database, so
    // the commands under test reach the server; members are constructed before this body runs, so
    // server already exists here.
    ThroughFirebirdServer() { login = Logins(mysql, server); }

    // A direct attachment through the server, apart from the code under test.
    FirebirdProbe Probe() { return FirebirdProbe(server.Login()); }

    // Relation names of user relations (system flag 0), views included, trimmed of Firebird's CHAR
    // padding and sorted by the stored name, so uppercase names come before lowercase ones: ZED
    // before archive.
    Rows UserTables()
    {
        return Probe().Query("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0 "
                             "ORDER BY RDB$RELATION_NAME");
    }

    ScratchFirebirdServerDatabase server;
};

TEST_F(ThroughFirebirdServer, EveryMySqlValueArrivesInTheServerDatabaseAndComesBackUnchanged)
{
    // The corpus and a kept copy of it let the round trip be compared with what MySQL first held.
    CreateMySqlCorpus(mysql, "EveryType");
    KeepOriginalOfMySqlCorpus(mysql, "EveryType");
    ListBothDatabases();
    Select(*form.List1, {"EveryType"});

    ClickSendToFirebird();

    EXPECT_EQ(Texts(*form.List2), QStringList{"EveryType"}) << BoxesShown();
    {
        // Scoped so this probe's attachment lives only for the check.
        FirebirdProbe probe = Probe();
        ExpectMySqlCorpusInFirebird(probe, "EveryType");
    }

    Select(*form.List2, {"EveryType"});
    dialogs.questionAnswers = {QuestionAnswer::Yes};
    ClickSendToMySql();

    EXPECT_EQ(Questions(), std::vector<QString>{"Would you like to overwrite EveryType?"});
    ExpectMySqlCorpusCameBack(mysql, "EveryType");
}

TEST_F(ThroughFirebirdServer, AServerTableOfManyRowsAndLongTextsArrivesInMySqlAsItWasRead)
{
    // More rows than one network fetch brings, NULLs, quotes, and texts both short and
    // far longer than a blob segment.
    server.Execute("CREATE TABLE ORDERS (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40), AMOUNT NUMERIC(10,2), "
                   "PAID BOOLEAN, STAMP TIMESTAMP, NOTE BLOB SUB_TYPE TEXT)");
    // 3000 rows: every 97th NAME is NULL, every third PAID is true, and rows 1, 501, 1001 and so
    // on get a 70000-character NOTE; other rows divisible by 11 get a NULL NOTE. Row 2, for
    // example, has AMOUNT 2 * 1.25 - 1000 = -997.50.
    server.Execute("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 3000) DO BEGIN "
                   "INSERT INTO ORDERS VALUES (:I, IIF(MOD(:I, 97) = 0, NULL, 'O''Brien caf\xC3\xA9 ' || :I), "
                   ":I * 1.25 - 1000, MOD(:I, 3) = 0, DATEADD(:I MINUTE TO TIMESTAMP '2013-11-07 13:45:10.1234'), "
                   "IIF(MOD(:I, 500) = 1, LPAD(CAST('' AS BLOB SUB_TYPE TEXT), 70000, 'long text \\ '), "
                   "IIF(MOD(:I, 11) = 0, NULL, 'note ' || :I))); "
                   "I = I + 1; END END");
    ListBothDatabases();
    Select(*form.List2, {"ORDERS"});

    ClickSendToMySql();

    EXPECT_EQ(Texts(*form.List1), QStringList{"ORDERS"}) << BoxesShown();
    // The expected rows are read back through the server, so the comparison is against what the
    // server returns, not against literals.
    const Rows sent = Probe().Query("SELECT * FROM ORDERS ORDER BY ID");
    ASSERT_EQ(sent.size(), 3000u);
    const Rows arrived = mysql.Query("SELECT * FROM ORDERS ORDER BY ID");
    ASSERT_EQ(arrived.size(), sent.size()) << BoxesShown();
    int differences = 0;
    // Reporting stops at ten differences: the inner guard caps the reports within a row, and the
    // outer test ends the scan; at() fails loudly if an arrived row is short of columns.
    for (std::size_t row = 0; row < sent.size() && differences < 10; ++row) {
        for (std::size_t c = 0; c < sent[row].size(); ++c) {
            if (arrived[row].at(c) != sent[row][c] && ++differences <= 10)
                ADD_FAILURE() << "row " << row + 1 << ", column " << c << ": sent " << Shown(sent[row][c])
                              << ", arrived " << Shown(arrived[row].at(c));
        }
    }
}

TEST_F(ThroughFirebirdServer, DeleteDropsTheSelectedServerTablesAndKeepsOneThatAViewNeeds)
{
    server.Execute("CREATE TABLE CUSTOMERS (ID INTEGER)");
    server.Execute("CREATE TABLE ORDERS (ID INTEGER)");
    server.Execute("CREATE TABLE \"parts\" (ID INTEGER)");
    server.Execute("CREATE TABLE SEEN (ID INTEGER)");
    server.Execute("CREATE VIEW SEEN_V AS SELECT ID FROM SEEN");
    ListBothDatabases();
    // The list orders names without regard to case, so parts sits between ORDERS and SEEN.
    ASSERT_EQ(Texts(*form.List2), (QStringList{"CUSTOMERS", "ORDERS", "parts", "SEEN", "SEEN_V"}));
    // SEEN is selected, but the view SEEN_V reads it, so only CUSTOMERS and parts are expected to
    // go.
    Select(*form.List2, {"CUSTOMERS", "parts", "SEEN"});

    QTest::mouseClick(form.PushButton5, Qt::LeftButton);

    EXPECT_EQ(Texts(*form.List2), (QStringList{"ORDERS", "SEEN", "SEEN_V"})) << BoxesShown();
    EXPECT_EQ(UserTables(), (Rows{{"ORDERS"}, {"SEEN"}, {"SEEN_V"}}));
    // The busy pointer must be restored once the command ends.
    EXPECT_EQ(form.MousePointer(), kPointerDefault);
}

TEST_F(ThroughFirebirdServer, RenameMakesTheServerTableAnewWithEveryRowItsKeyAndItsDefault)
{
    server.Execute("CREATE TABLE ORDERS (ID INTEGER NOT NULL PRIMARY KEY, NOTE VARCHAR(30) DEFAULT 'open', "
                   "BODY BLOB SUB_TYPE TEXT)");
    // 500 rows with NOTE left to its default; every seventh BODY is NULL.
    server.Execute("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 500) DO BEGIN "
                   "INSERT INTO ORDERS (ID, BODY) VALUES (:I, IIF(MOD(:I, 7) = 0, NULL, 'body ' || :I)); "
                   "I = I + 1; END END");
    // A second table shows that only the renamed one changes.
    server.Execute("CREATE TABLE ZED (ID INTEGER)");
    const Rows before = Probe().Query("SELECT * FROM ORDERS ORDER BY ID");
    ListBothDatabases();
    Select(*form.List2, {"ORDERS"});
    // A lowercase answer, so the new table needs a quoted name, as the queries below use.
    dialogs.inputAnswers.push_back(QStringLiteral("archive"));

    QTest::mouseClick(form.PushButton7, Qt::LeftButton);

    EXPECT_EQ(Texts(*form.List2), (QStringList{"archive", "ZED"})) << BoxesShown();
    EXPECT_EQ(UserTables(), (Rows{{"ZED"}, {"archive"}}));
    FirebirdProbe probe = Probe();
    EXPECT_TRUE(probe.Query("SELECT * FROM \"archive\" ORDER BY ID") == before) << "every row, as it was";
    EXPECT_EQ(probe.Query("SELECT TRIM(RDB$CONSTRAINT_TYPE) FROM RDB$RELATION_CONSTRAINTS "
                          "WHERE RDB$RELATION_NAME = 'archive' AND RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'"),
              (Rows{{"PRIMARY KEY"}}));
    // An insert that leaves NOTE out shows that the default 'open' was carried to the new table.
    probe.Execute("INSERT INTO \"archive\" (ID) VALUES (1000)");
    EXPECT_EQ(probe.Query("SELECT NOTE FROM \"archive\" WHERE ID = 1000"), (Rows{{"open"}}));
    EXPECT_EQ(form.MousePointer(), kPointerDefault);
}

TEST_F(ThroughFirebirdServer, AnArrayOfTheServerDatabaseArrivesInMySqlAsJson)
{
    server.Execute("CREATE TABLE PROJ (ID INTEGER, HEAD_CNT INTEGER[1:2, 1:2], LANGS VARCHAR(8)[1:2])");
    server.Execute("INSERT INTO PROJ (ID) VALUES (1)");
    server.Execute("INSERT INTO PROJ (ID) VALUES (2)");
    {
        FirebirdProbe probe = Probe();
        // The four values fill the 2 by 2 array so that MySQL's JSON reads [[5, 6], [7, 8]]; row 2
        // gets no arrays and must arrive as NULLs.
        probe.PutArray("PROJ", "HEAD_CNT", "ID = 1", SliceOf<std::int32_t>({5, 6, 7, 8}));
        // The embedded quote must come out escaped inside the JSON string.
        probe.PutArray("PROJ", "LANGS", "ID = 1", VarCharSlice({"Dutch", "a\"b"}, 8));
    }
    ListBothDatabases();
    Select(*form.List2, {"PROJ"});

    ClickSendToMySql();

    EXPECT_TRUE(Errors().empty()) << BoxesShown();
    EXPECT_EQ(mysql.Query("SELECT ID, HEAD_CNT, LANGS FROM PROJ ORDER BY ID"),
              (Rows{{"1", "[[5, 6], [7, 8]]", "[\"Dutch\", \"a\\\"b\"]"}, {"2", std::nullopt, std::nullopt}}));
}

// The server ends the copy's attachment in the middle of a table (an administrator, a
// server going down): the copy is reported once, with the rows committed before, and
// the next table goes in on an attachment opened anew. Nothing waits on the lost
// attachment: a rollback sent on it could wait for an answer without end.
TEST_F(ThroughFirebirdServer, AnAttachmentTheServerEndsMidTableIsReportedOnceAndTheNextTableGoesInAnew)
{
    CreateNumberedTable(mysql, "big", 250000);
    CreateNumberedTable(mysql, "a_small", 3);
    ListBothDatabases();
    Select(*form.List1, {"big", "a_small"});
    // Halfway through, every other user attachment is deleted from the monitoring table;
    // CURRENT_CONNECTION spares the probe's own, and the system flag spares the server's.
    AtProgress(50, [this] {
        Probe().Execute(std::string("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND "
                                    "MON$SYSTEM_FLAG = 0"));
    });

    ClickSendToFirebird();

    ASSERT_EQ(Errors().size(), 1u) << BoxesShown();
    EXPECT_EQ(ReportedLines(), std::vector<int>{304});
    EXPECT_TRUE(Errors()[0].contains("connection shutdown")) << Errors()[0].toStdString();
    EXPECT_EQ(dialogs.TextsOf(ShownBox::Kind::Message),
              std::vector<QString>{"The tables were sent, with these remarks:\n\nbig: cut short after 100,000 "
                                   "committed rows; the reason was reported.\na_small: 3 rows copied."});
    // 100,000 of big's 250,000 rows were committed before the cut, and they remain.
    EXPECT_EQ(Probe().Query("SELECT COUNT(*) FROM \"big\""), (Rows{{"100000"}})) << "the committed rows stay";
    EXPECT_EQ(Probe().Query("SELECT COUNT(*) FROM \"a_small\""), (Rows{{"3"}}));
    EXPECT_EQ(form.MousePointer(), kPointerDefault);
}

}  // namespace
}  // namespace bramblecast::test
