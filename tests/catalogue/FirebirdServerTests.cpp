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
    ThroughFirebirdServer() { login = Logins(mysql, server); }

    // A direct attachment through the server, apart from the code under test.
    FirebirdProbe Probe() { return FirebirdProbe(server.Login()); }

    Rows UserTables()
    {
        return Probe().Query("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0 "
                             "ORDER BY RDB$RELATION_NAME");
    }

    ScratchFirebirdServerDatabase server;
};

TEST_F(ThroughFirebirdServer, EveryMySqlValueArrivesInTheServerDatabaseAndComesBackUnchanged)
{
    CreateMySqlCorpus(mysql, "EveryType");
    mysql.Execute("CREATE TABLE original LIKE EveryType");
    mysql.Execute("INSERT INTO original SELECT * FROM EveryType");
    ListBothDatabases();
    Select(*form.List1, {"EveryType"});

    ClickSendToFirebird();

    EXPECT_EQ(Texts(*form.List2), QStringList{"EveryType"}) << BoxesShown();
    const std::vector<CorpusColumn> corpus = MySqlCorpus();
    std::vector<std::string> expectedColumns{"id INTEGER"};
    for (const CorpusColumn& column : corpus)
        expectedColumns.push_back(column.name + " " + column.firebirdType);
    {
        FirebirdProbe probe = Probe();
        EXPECT_EQ(FirebirdColumns(probe, "EveryType"), expectedColumns);
        const Rows rows = probe.Query("SELECT * FROM \"EveryType\" ORDER BY \"id\"");
        ASSERT_EQ(rows.size(), std::size_t{kCorpusRows}) << BoxesShown();
        for (int row = 1; row <= kCorpusRows; ++row) {
            const auto& values = rows[row - 1];
            ASSERT_EQ(values.size(), corpus.size() + 1);
            EXPECT_EQ(values[0], std::to_string(row));
            for (std::size_t c = 0; c < corpus.size(); ++c) {
                const std::optional<std::string> expected = InFirebird(corpus[c], row);
                EXPECT_TRUE(values[c + 1] == expected) << "row " << row << ", column " << corpus[c].name
                                                       << ": stored " << Shown(values[c + 1]) << ", expected "
                                                       << Shown(expected);
            }
        }
    }

    Select(*form.List2, {"EveryType"});
    dialogs.questionAnswers = {QuestionAnswer::Yes};
    ClickSendToMySql();

    EXPECT_EQ(Questions(), std::vector<QString>{"Would you like to overwrite EveryType?"});
    std::vector<std::string> returnedColumns{"id int(11)"};
    for (const CorpusColumn& column : corpus)
        returnedColumns.push_back(column.name + " " + column.returnedType);
    EXPECT_EQ(MySqlColumns(mysql, "EveryType"), returnedColumns);
    EXPECT_EQ(mysql.Query("SELECT COUNT(*) FROM EveryType"), (Rows{{std::to_string(kCorpusRows)}})) << BoxesShown();
    for (const CorpusColumn& column : corpus) {
        SCOPED_TRACE(column.name);
        const std::string name = "`" + column.name + "`";
        const Rows differing = mysql.Query("SELECT o.id, CAST(o." + name + " AS CHAR), CAST(b." + name
                                           + " AS CHAR) FROM original o JOIN EveryType b ON b.id = o.id WHERE NOT ("
                                           + SameValueCondition(column) + ") ORDER BY o.id");
        for (const auto& row : differing)
            ADD_FAILURE() << "row " << *row[0] << ": sent " << Shown(row[1]) << ", came back " << Shown(row[2]);
    }
}

TEST_F(ThroughFirebirdServer, AServerTableOfManyRowsAndLongTextsArrivesInMySqlAsItWasRead)
{
    // More rows than one network fetch brings, NULLs, quotes, and texts both short and
    // far longer than a blob segment.
    server.Execute("CREATE TABLE ORDERS (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40), AMOUNT NUMERIC(10,2), "
                   "PAID BOOLEAN, STAMP TIMESTAMP, NOTE BLOB SUB_TYPE TEXT)");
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
    const Rows sent = Probe().Query("SELECT * FROM ORDERS ORDER BY ID");
    ASSERT_EQ(sent.size(), 3000u);
    const Rows arrived = mysql.Query("SELECT * FROM ORDERS ORDER BY ID");
    ASSERT_EQ(arrived.size(), sent.size()) << BoxesShown();
    int differences = 0;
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
    ASSERT_EQ(Texts(*form.List2), (QStringList{"CUSTOMERS", "ORDERS", "parts", "SEEN", "SEEN_V"}));
    Select(*form.List2, {"CUSTOMERS", "parts", "SEEN"});

    QTest::mouseClick(form.PushButton5, Qt::LeftButton);

    EXPECT_EQ(Texts(*form.List2), (QStringList{"ORDERS", "SEEN", "SEEN_V"})) << BoxesShown();
    EXPECT_EQ(UserTables(), (Rows{{"ORDERS"}, {"SEEN"}, {"SEEN_V"}}));
    EXPECT_EQ(form.MousePointer(), 0);
}

TEST_F(ThroughFirebirdServer, RenameMakesTheServerTableAnewWithEveryRowItsKeyAndItsDefault)
{
    server.Execute("CREATE TABLE ORDERS (ID INTEGER NOT NULL PRIMARY KEY, NOTE VARCHAR(30) DEFAULT 'open', "
                   "BODY BLOB SUB_TYPE TEXT)");
    server.Execute("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 500) DO BEGIN "
                   "INSERT INTO ORDERS (ID, BODY) VALUES (:I, IIF(MOD(:I, 7) = 0, NULL, 'body ' || :I)); "
                   "I = I + 1; END END");
    server.Execute("CREATE TABLE ZED (ID INTEGER)");
    const Rows before = Probe().Query("SELECT * FROM ORDERS ORDER BY ID");
    ListBothDatabases();
    Select(*form.List2, {"ORDERS"});
    dialogs.inputAnswers.push_back(QStringLiteral("archive"));

    QTest::mouseClick(form.PushButton7, Qt::LeftButton);

    EXPECT_EQ(Texts(*form.List2), (QStringList{"archive", "ZED"})) << BoxesShown();
    EXPECT_EQ(UserTables(), (Rows{{"ZED"}, {"archive"}}));
    FirebirdProbe probe = Probe();
    EXPECT_TRUE(probe.Query("SELECT * FROM \"archive\" ORDER BY ID") == before) << "every row, as it was";
    EXPECT_EQ(probe.Query("SELECT TRIM(RDB$CONSTRAINT_TYPE) FROM RDB$RELATION_CONSTRAINTS "
                          "WHERE RDB$RELATION_NAME = 'archive' AND RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'"),
              (Rows{{"PRIMARY KEY"}}));
    probe.Execute("INSERT INTO \"archive\" (ID) VALUES (1000)");
    EXPECT_EQ(probe.Query("SELECT NOTE FROM \"archive\" WHERE ID = 1000"), (Rows{{"open"}}));
    EXPECT_EQ(form.MousePointer(), 0);
}

}  // namespace
}  // namespace bramblecast::test
