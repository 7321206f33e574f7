/*
 * End-to-end tests of the start-up flow on a scratch MySQL database and a scratch Firebird file.
 * The remembered login is written to the temporary settings folder, and Form_Load tries both
 * connections. The program lands in the main window when both open and stays in the setup window
 * otherwise. The tests also cover Next, Back, closing, an unreadable hand file, an unwritable
 * settings folder and tables left behind by unfinished copies, with dialogs answered by
 * ScriptedDialogs.
 */
#include "connections/setup/Form1.h"
#include "catalogue/Form2.h"
#include "tests/support/ScriptedDialogs.h"
#include "connections/access/SettingsStore.h"
#include "app/startup/StartUp.h"
#include "tests/support/TemporarySettings.h"
#include "tests/support/TestDatabases.h"
#include "app/shell/WindowHelpers.h"
#include "tests/support/WindowTesting.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace bramblecast;
using bramblecast::test::ScriptedDialogs;
using bramblecast::test::Texts;

namespace {

// Writes the eight login keys through a store of its own, which reaches the same temporary
// settings folder that StartUp reads later.
void Remember(const LoginDetails& login)
{
    SettingsStore store;
    store.SaveSetting(kMyServerKey, QString::fromStdString(login.myServer));
    store.SaveSetting(kMyPortKey, QString::fromStdString(login.myPort));
    store.SaveSetting(kMyUserKey, QString::fromStdString(login.myUser));
    store.SaveSetting(kMyPasswordKey, QString::fromStdString(login.myPassword));
    store.SaveSetting(kMyDatabaseKey, QString::fromStdString(login.myDatabase));
    store.SaveSetting(kFirebirdDatabaseKey, QString::fromStdString(login.fireBirdDatabase));
    store.SaveSetting(kFirebirdUserKey, QString::fromStdString(login.fireBirdUser));
    store.SaveSetting(kFirebirdPasswordKey, QString::fromStdString(login.fireBirdPassword));
}

}  // namespace

// The program started on two real databases, with a program folder of the test's own:
// the hand pointer but no splash picture and no skin.
class StartUpTest : public ::testing::Test {
protected:
    StartUpTest()
    {
        mysql.Execute("CREATE TABLE customers (id INT)");
        mysql.Execute("CREATE TABLE Orders (id INT)");
        mysql.Execute("CREATE TABLE sys_config (id INT)");
        firebird.Execute("CREATE TABLE SALES (ID INTEGER)");
        QFile::copy(ProgramFolder() + QStringLiteral("/HAND-M.CUR"), programFolder.filePath(QStringLiteral("HAND-M.CUR")));
    }

    std::unique_ptr<StartUp> Start()
    {
        StartUp::Options options{programFolder.path()};
        // Each open hook counts the call and, once watchedSetup is set, records the setup window's
        // pointer at that moment, then opens the real connection.
        options.openMySql = [this](const LoginDetails& login) {
            ++mySqlOpens;
            if (watchedSetup)
                pointerAtOpens.push_back(watchedSetup->MousePointer());
            return OpenMySQLConnection(login);
        };
        options.openFirebird = [this](const LoginDetails& login) {
            ++fireBirdOpens;
            if (watchedSetup)
                pointerAtOpens.push_back(watchedSetup->MousePointer());
            return OpenFireBirdConnection(login);
        };
        auto startUp = std::make_unique<StartUp>(dialogs, options);
        // Form_Load runs the whole load sequence before Start returns, including any move to the
        // main window.
        startUp->Form_Load();
        return startUp;
    }

    test::ScratchMySqlDatabase mysql;
    test::ScratchFirebirdFile firebird;
    test::TemporarySettingsFolder settingsFolder;
    QTemporaryDir programFolder;
    ScriptedDialogs dialogs;
    int mySqlOpens = 0;
    int fireBirdOpens = 0;
    Form1* watchedSetup = nullptr;
    std::vector<int> pointerAtOpens;
};

TEST_F(StartUpTest, BothDatabasesReachableLandsInTheMainWindowWithBothLists)
{
    Remember(test::Logins(mysql, firebird));
    auto startUp = Start();

    Form2* main = startUp->MainWindow();
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(main->isVisible());
    EXPECT_FALSE(startUp->SetupWindow().isVisible());
    // sys_config was created but is not listed. Names sort without regard to case, so customers
    // comes before Orders.
    EXPECT_EQ(Texts(*main->List1).join(QLatin1Char(' ')).toStdString(), "customers Orders");
    EXPECT_EQ(Texts(*main->List2).join(QLatin1Char(' ')).toStdString(), "SALES");
    EXPECT_EQ(mySqlOpens, 2) << "once by the load sequence, once by Next >";
    EXPECT_EQ(fireBirdOpens, 2);
    EXPECT_EQ(startUp->SetupWindow().windowTitle(), QStringLiteral("Bramblecast"));
    // The hand pointer file was loaded, yet the pointer rests at the default once the load is
    // done.
    EXPECT_TRUE(startUp->SetupWindow().Pointer().HasCustomPointer());
    EXPECT_EQ(startUp->SetupWindow().MousePointer(), kPointerDefault);
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(StartUpTest, MySqlNotReachableStaysInTheSetupWindowWithoutAWordOrAFirebirdTest)
{
    LoginDetails login = test::Logins(mysql, firebird);
    // Port 1 makes the MySQL open fail, and the load stops there: Firebird is never tried and no
    // box is shown.
    login.myPort = "1";
    Remember(login);
    auto startUp = Start();

    EXPECT_TRUE(startUp->SetupWindow().isVisible());
    // MainWindow stays null, because the main window is only made once both connections open.
    EXPECT_EQ(startUp->MainWindow(), nullptr);
    EXPECT_EQ(mySqlOpens, 1);
    EXPECT_EQ(fireBirdOpens, 0);
    EXPECT_EQ(startUp->SetupWindow().Text9->text(), QStringLiteral("1")) << "the remembered details are shown";
    EXPECT_EQ(startUp->SetupWindow().Text1->text(), QString::fromStdString(firebird.path()));
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(StartUpTest, FirebirdNotReachableStaysInTheSetupWindowAndNextOnlyFlashesTheHourglass)
{
    LoginDetails login = test::Logins(mysql, firebird);
    login.fireBirdDatabase += ".missing";
    Remember(login);
    auto startUp = Start();
    Form1& setup = startUp->SetupWindow();
    EXPECT_TRUE(setup.isVisible());
    // Form_Load tried Firebird once, after MySQL had opened.
    EXPECT_EQ(fireBirdOpens, 1);

    watchedSetup = &setup;
    // With watchedSetup set, each open records the pointer. This shows that Next shows the
    // hourglass while it connects and puts back the default after failing silently.
    QTest::mouseClick(setup.PushButton2, Qt::LeftButton);
    EXPECT_EQ(pointerAtOpens, (std::vector<int>{kPointerHourglass, kPointerHourglass}));
    EXPECT_EQ(mySqlOpens, 2);
    EXPECT_EQ(fireBirdOpens, 2);
    EXPECT_TRUE(setup.isVisible());
    EXPECT_EQ(startUp->MainWindow(), nullptr);
    EXPECT_EQ(setup.MousePointer(), kPointerDefault);
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(StartUpTest, NextOpensAFirebirdServerDatabaseOnceThePasswordTheServerChecksIsRight)
{
    test::ScratchFirebirdServerDatabase server;
    server.Execute("CREATE TABLE REMOTE_SALES (ID INTEGER)");
    LoginDetails login = test::Logins(mysql, server);
    const std::string password = login.fireBirdPassword;
    login.fireBirdPassword = "masterkey";  // the embedded engine would not have checked it
    Remember(login);
    auto startUp = Start();
    Form1& setup = startUp->SetupWindow();
    EXPECT_TRUE(setup.isVisible()) << "the server refused the remembered password";
    EXPECT_EQ(startUp->MainWindow(), nullptr);

    // Next reads the fields, so the corrected password takes effect without saving anything else.
    setup.Text2->setText(QString::fromStdString(password));
    QTest::mouseClick(setup.PushButton2, Qt::LeftButton);

    Form2* main = startUp->MainWindow();
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(main->isVisible());
    EXPECT_FALSE(setup.isVisible());
    EXPECT_EQ(Texts(*main->List1).join(QLatin1Char(' ')).toStdString(), "customers Orders");
    EXPECT_EQ(Texts(*main->List2).join(QLatin1Char(' ')).toStdString(), "REMOTE_SALES");
    EXPECT_EQ(setup.MousePointer(), kPointerDefault);
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(StartUpTest, BackAndNextKeepTheFieldsAndRefillTheLists)
{
    Remember(test::Logins(mysql, firebird));
    auto startUp = Start();
    Form2* main = startUp->MainWindow();
    ASSERT_NE(main, nullptr);
    Form1& setup = startUp->SetupWindow();
    main->List1->item(0)->setSelected(true);

    // PushButton2 of the main window goes back to the setup window.
    QTest::mouseClick(main->PushButton2, Qt::LeftButton);
    EXPECT_TRUE(setup.isVisible());
    EXPECT_FALSE(main->isVisible());
    const LoginDetails before = setup.CurrentLogin();
    EXPECT_EQ(before.myDatabase, mysql.name());
    EXPECT_EQ(before.fireBirdDatabase, firebird.path());

    // Tables added while the setup window is shown must appear after Next, so the lists are read
    // again rather than kept.
    mysql.Execute("CREATE TABLE invoices (id INT)");
    firebird.Execute("CREATE TABLE STAFF (ID INTEGER)");
    QTest::mouseClick(setup.PushButton2, Qt::LeftButton);

    EXPECT_EQ(startUp->MainWindow(), main) << "the main window exists once";
    EXPECT_TRUE(main->isVisible());
    EXPECT_FALSE(setup.isVisible());
    EXPECT_EQ(Texts(*main->List1).join(QLatin1Char(' ')).toStdString(), "customers invoices Orders");
    EXPECT_EQ(Texts(*main->List2).join(QLatin1Char(' ')).toStdString(), "SALES STAFF");
    // The refill also drops the selection made before going back.
    EXPECT_TRUE(main->List1->selectedItems().isEmpty());
    EXPECT_EQ(setup.CurrentLogin().myServer, before.myServer);
    EXPECT_EQ(setup.CurrentLogin().fireBirdUser, before.fireBirdUser);
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(StartUpTest, ClosingEitherWindowEndsTheProgram)
{
    Remember(test::Logins(mysql, firebird));
    auto startUp = Start();
    QSignalSpy ends(startUp.get(), &StartUp::programEndRequested);
    startUp->MainWindow()->close();
    EXPECT_EQ(ends.count(), 1);

    // Each Start builds a new StartUp on the same settings and databases.
    auto second = Start();
    QSignalSpy secondEnds(second.get(), &StartUp::programEndRequested);
    second->SetupWindow().close();
    EXPECT_EQ(secondEnds.count(), 1) << "the setup window, hidden behind the main window, also ends it";

    auto third = Start();
    QSignalSpy thirdEnds(third.get(), &StartUp::programEndRequested);
    // Nothing has asked for the end yet, even though two earlier StartUp objects were closed.
    EXPECT_FALSE(third->EndRequested());
    // Only at least one signal is required here, and EndRequested turns true once EndProgram has
    // run.
    third->EndProgram();
    EXPECT_GE(thirdEnds.count(), 1);
    EXPECT_TRUE(third->EndRequested());
}

TEST_F(StartUpTest, AnUnreadableHandFileOrSettingsFolderDoesNotStopTheStart)
{
    // The hand file is overwritten with text that is no pointer, and the settings folder is made
    // read-only, both before Start.
    QFile hand(programFolder.filePath(QStringLiteral("HAND-M.CUR")));
    ASSERT_TRUE(hand.open(QIODevice::WriteOnly | QIODevice::Truncate));
    hand.write("not a pointer");
    hand.close();
    settingsFolder.MakeUnwritable();

    auto startUp = Start();
    Form1& setup = startUp->SetupWindow();
    EXPECT_TRUE(setup.isVisible());
    // The unreadable hand file leaves the ordinary pointer in place instead of stopping the start.
    EXPECT_FALSE(setup.Pointer().HasCustomPointer());
    // With nothing stored, the Firebird user field still shows the default SYSDBA.
    EXPECT_EQ(setup.Text7->text(), QStringLiteral("SYSDBA"));
    ASSERT_EQ(dialogs.shown.size(), 1u) << "the settings that cannot be kept are told once";
    EXPECT_TRUE(dialogs.shown[0].text.contains(QStringLiteral("cannot be written")));

    // Each keystroke writes to the store and fails again, yet no second box appears.
    QTest::keyClicks(setup.Text3, QStringLiteral("more"));
    EXPECT_EQ(dialogs.shown.size(), 1u);
}

// What a copy left unfinished on either side, marked or filled under a name of its own,
// is named with its rows once the lists are shown; a table that merely has a comment
// is not. The mark's words are spelt out: tables marked by an earlier run must still be
// found.
TEST_F(StartUpTest, TablesACopyLeftUnfinishedAreNamedWithTheirRowsOnceTheListsAreShown)
{
    // The mark is spelt out rather than taken from a constant, so a change to its words fails
    // here.
    const std::string mark = "'Bramblecast: a copy is filling this table or was interrupted while it did; it is not whole'";
    mysql.Execute("CREATE TABLE big (id INT) COMMENT = " + mark);
    // The sequence table seq_1_to_40000 yields 40,000 rows, so the count shows its thousands
    // separator.
    mysql.Execute("INSERT INTO big SELECT seq FROM seq_1_to_40000");
    // This table is marked by its name: one holding "(incomplete)" counts, with or without text
    // after it, as on the Firebird side.
    mysql.Execute("CREATE TABLE `Orders (incomplete)` (id INT)");
    mysql.Execute("CREATE TABLE commented (id INT) COMMENT = 'a copy of last week'");
    firebird.Execute("CREATE TABLE \"SALES (incomplete) 2\" (ID INTEGER)");
    firebird.Execute("INSERT INTO \"SALES (incomplete) 2\" VALUES (1)");
    firebird.Execute("COMMENT ON TABLE SALES IS 'sold, not yet shipped'");
    Remember(test::Logins(mysql, firebird));

    auto startUp = Start();

    Form2* main = startUp->MainWindow();
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(Texts(*main->List1).join(QLatin1Char(',')).toStdString(), "big,commented,customers,Orders,Orders (incomplete)")
        << "the list entries are the tables' names, nothing added";
    // One message box lists each side's unfinished tables with their row counts, saying "row" for
    // one and "rows" otherwise. SALES has only an ordinary comment and is left out.
    EXPECT_EQ(dialogs.TextsOf(test::ShownBox::Kind::Message),
              std::vector<QString>{"These tables hold copies that did not complete: they are not whole.\n\n"
                                   "MySQL:\n    Orders (incomplete) (0 rows)\n    big (40,000 rows)\n\n"
                                   "Firebird:\n    SALES (incomplete) 2 (1 row)\n\n"
                                   "Delete them, or send their tables again."});
}
