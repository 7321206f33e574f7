// A failed "Test Connection" in the setup window: the fixed message stays the first
// line, and the engine's own reason follows on lines of its own, so that a refused
// password, a server out of reach and a missing database can be told apart.

#include "connections/access/DataAccess.h"
#include "connections/Form1.h"
#include "connections/access/SettingsStore.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TemporarySettings.h"
#include "tests/support/TestDatabases.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace bramblecast;
using bramblecast::test::ScriptedDialogs;
using bramblecast::test::ShownBox;

namespace {

class TestConnectionReason : public ::testing::Test {
protected:
    void SetUp() override
    {
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    }

    void EnterFirebird(const LoginDetails& login)
    {
        form.Text1->setText(QString::fromStdString(login.fireBirdDatabase));
        form.Text7->setText(QString::fromStdString(login.fireBirdUser));
        form.Text2->setText(QString::fromStdString(login.fireBirdPassword));
    }

    void EnterMySql(const LoginDetails& login)
    {
        form.Text3->setText(QString::fromStdString(login.myServer));
        form.Text9->setText(QString::fromStdString(login.myPort));
        form.Text4->setText(QString::fromStdString(login.myUser));
        form.Text5->setText(QString::fromStdString(login.myPassword));
        form.Text6->setText(QString::fromStdString(login.myDatabase));
    }

    // Clicks a Test Connection button; the one box it showed, split into its lines.
    QStringList BoxLines(QPushButton* button)
    {
        dialogs.shown.clear();
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(dialogs.shown.size(), 1u);
        if (dialogs.shown.size() != 1)
            return {};
        EXPECT_EQ(dialogs.shown[0].kind, ShownBox::Kind::Message);
        return dialogs.shown[0].text.split(QLatin1Char('\n'));
    }

    // What the engine says when the same connection string is opened directly.
    static QString EngineReason(const std::string& connectionString)
    {
        Connection connection;
        try {
            connection.Open(connectionString);
        } catch (const DataAccessError& failure) {
            return QString::fromUtf8(failure.what()).trimmed();
        }
        ADD_FAILURE() << "the connection opened: " << connectionString;
        return {};
    }

    static QString Reason(const QStringList& lines) { return lines.mid(1).join(QLatin1Char('\n')); }

    test::TemporarySettingsFolder settingsFolder;
    SettingsStore settings;
    ScriptedDialogs dialogs;
    Form1 form{dialogs, settings};
};

TEST_F(TestConnectionReason, AMissingFirebirdFileIsNamedUnderTheFixedMessage)
{
    test::ScratchFirebirdFile database;
    LoginDetails login = database.Login();
    login.fireBirdDatabase += ".missing";
    EnterFirebird(login);

    const QStringList lines = BoxLines(form.PushButton3);
    ASSERT_GE(lines.size(), 2) << lines.join('|').toStdString();
    EXPECT_EQ(lines[0], kFirebirdCouldNotConnect);
    EXPECT_EQ(Reason(lines), EngineReason(FirebirdConnectionString(login)));
    EXPECT_TRUE(Reason(lines).contains(QString::fromStdString(login.fireBirdDatabase)))
        << Reason(lines).toStdString();
}

TEST_F(TestConnectionReason, AFirebirdServerTellsARefusedPasswordApartFromAServerOutOfReach)
{
    test::ScratchFirebirdServerDatabase database;
    LoginDetails login = database.Login();
    const std::string wrongPassword = login.fireBirdPassword + "-not-it";
    login.fireBirdPassword = wrongPassword;
    EnterFirebird(login);
    const QStringList refused = BoxLines(form.PushButton3);
    ASSERT_GE(refused.size(), 2);
    EXPECT_EQ(refused[0], kFirebirdCouldNotConnect);
    EXPECT_EQ(Reason(refused), EngineReason(FirebirdConnectionString(login)));
    EXPECT_TRUE(Reason(refused).contains(QStringLiteral("password"), Qt::CaseInsensitive))
        << Reason(refused).toStdString();
    EXPECT_FALSE(Reason(refused).contains(QString::fromStdString(wrongPassword))) << "the password is not shown";

    // Port 1: no server listens there.
    const std::string address = login.fireBirdDatabase;
    login = database.Login();
    login.fireBirdDatabase = "127.0.0.1/1:" + address.substr(address.find(':') + 1);
    EnterFirebird(login);
    const QStringList unreachable = BoxLines(form.PushButton3);
    ASSERT_GE(unreachable.size(), 2);
    EXPECT_EQ(unreachable[0], kFirebirdCouldNotConnect);
    EXPECT_EQ(Reason(unreachable), EngineReason(FirebirdConnectionString(login)));
    EXPECT_NE(Reason(unreachable), Reason(refused));
}

TEST_F(TestConnectionReason, MySqlNamesTheMissingDatabaseOrTheServerOutOfReachUnderItsAdvice)
{
    test::ScratchMySqlDatabase database;
    LoginDetails login = database.Login();
    login.myDatabase = "no_such_database_here";
    EnterMySql(login);
    const QStringList missing = BoxLines(form.PushButton6);
    ASSERT_GE(missing.size(), 2);
    EXPECT_EQ(missing[0], kMySqlCouldNotConnect);
    EXPECT_TRUE(Reason(missing).contains(QStringLiteral("no_such_database_here"))) << Reason(missing).toStdString();
    EXPECT_EQ(Reason(missing), EngineReason(MySQLConnectionString(login)));

    login = database.Login();
    login.myPort = "1";
    EnterMySql(login);
    const QStringList unreachable = BoxLines(form.PushButton6);
    ASSERT_GE(unreachable.size(), 2);
    EXPECT_EQ(unreachable[0], kMySqlCouldNotConnect);
    EXPECT_EQ(Reason(unreachable), EngineReason(MySQLConnectionString(login)));
    EXPECT_NE(Reason(unreachable), Reason(missing));
}

}  // namespace
