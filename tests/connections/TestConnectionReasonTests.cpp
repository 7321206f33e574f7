// A failed "Test Connection" in the setup window: the fixed message stays the first
// line, and the engine's own reason follows on lines of its own, so that a refused
// password, a server out of reach and a missing database can be told apart.

#include "connections/access/DataAccess.h"
#include "connections/setup/Form1.h"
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

// Drives a shown Form1 whose message boxes are captured by ScriptedDialogs and read back from
// dialogs.shown after each click.
class TestConnectionReason : public ::testing::Test {
protected:
    // Waiting until the window is exposed lets QTest::mouseClick reach a visible button.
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

    // Clicks a Test Connection button and expects one box: `fixedMessage` on its first
    // line, then on lines of their own what the engine says when `connectionString` is
    // opened directly. Returns that reason as the box shows it.
    QString ExpectFailureWithReason(QPushButton* button, const QString& fixedMessage,
                                    const std::string& connectionString)
    {
        // Clearing first means only boxes raised by this click are counted.
        dialogs.shown.clear();
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(dialogs.shown.size(), 1u);
        if (dialogs.shown.size() != 1)
            return {};
        EXPECT_EQ(dialogs.shown[0].kind, ShownBox::Kind::Message);
        const QString text = dialogs.shown[0].text;
        // Without a line break indexOf gives -1, so left(-1) compares the whole text and the next
        // check fails; for "Msg\nReason" lineEnd is 3, giving "Msg" and "Reason".
        const qsizetype lineEnd = text.indexOf(QLatin1Char('\n'));
        EXPECT_EQ(text.left(lineEnd), fixedMessage);
        EXPECT_GT(lineEnd, 0) << "no reason below the message: " << text.toStdString();
        const QString reason = lineEnd > 0 ? text.mid(lineEnd + 1) : QString();
        // The reason must equal what the engine itself reports for the same string once trimmed,
        // so the form passes the engine's text through rather than its own wording.
        EXPECT_EQ(reason, EngineReason(connectionString));
        EXPECT_FALSE(reason.isEmpty());
        return reason;
    }

    // What the engine says when the connection string is opened directly.
    static QString EngineReason(const std::string& connectionString)
    {
        Connection connection;
        try {
            connection.Open(connectionString);
        } catch (const DataAccessError& failure) {
            // Trimming drops surrounding white space, such as a trailing line break, so the text
            // matches the box's lines.
            return QString::fromUtf8(failure.what()).trimmed();
        }
        // A connection that opens means the scenario cannot produce the failure the test depends
        // on.
        ADD_FAILURE() << "the connection opened: " << connectionString;
        return {};
    }

    // Members are built in declaration order, so the temporary settings folder exists before
    // SettingsStore is constructed, and dialogs and settings exist before Form1 receives
    // references to them.
    test::TemporarySettingsFolder settingsFolder;
    SettingsStore settings;
    ScriptedDialogs dialogs;
    Form1 form{dialogs, settings};
};

TEST_F(TestConnectionReason, AMissingFirebirdFileIsNamedUnderTheFixedMessage)
{
    test::ScratchFirebirdFile database;
    LoginDetails login = database.Login();
    // Appending ".missing" to the scratch file's path names a file that does not exist, and the
    // reason must include that path.
    login.fireBirdDatabase += ".missing";
    EnterFirebird(login);

    const QString reason =
        ExpectFailureWithReason(form.PushButton3, kFirebirdCouldNotConnect, FirebirdConnectionString(login));
    EXPECT_TRUE(reason.contains(QString::fromStdString(login.fireBirdDatabase))) << reason.toStdString();
}

TEST_F(TestConnectionReason, AFirebirdServerTellsARefusedPasswordApartFromAServerOutOfReach)
{
    test::ScratchFirebirdServerDatabase database;
    LoginDetails login = database.Login();
    // Appending to the right password makes a wrong one, whose exact text must not appear anywhere
    // in the reason.
    const std::string wrongPassword = login.fireBirdPassword + "-not-it";
    login.fireBirdPassword = wrongPassword;
    EnterFirebird(login);
    const QString refused =
        ExpectFailureWithReason(form.PushButton3, kFirebirdCouldNotConnect, FirebirdConnectionString(login));
    EXPECT_TRUE(refused.contains(QStringLiteral("password"), Qt::CaseInsensitive)) << refused.toStdString();
    EXPECT_FALSE(refused.contains(QString::fromStdString(wrongPassword))) << "the password is not shown";

    // Port 1: no server listens there.
    const std::string address = login.fireBirdDatabase;
    // Reloading the login restores the right password, so only the port causes the second failure.
    login = database.Login();
    login.fireBirdDatabase = "127.0.0.1/1:" + address.substr(address.find(':') + 1);
    EnterFirebird(login);
    const QString unreachable =
        ExpectFailureWithReason(form.PushButton3, kFirebirdCouldNotConnect, FirebirdConnectionString(login));
    EXPECT_NE(unreachable, refused);
}

TEST_F(TestConnectionReason, MySqlNamesTheMissingDatabaseOrTheServerOutOfReachUnderItsAdvice)
{
    test::ScratchMySqlDatabase database;
    LoginDetails login = database.Login();
    login.myDatabase = "no_such_database_here";
    EnterMySql(login);
    const QString missing =
        ExpectFailureWithReason(form.PushButton6, kMySqlCouldNotConnect, MySQLConnectionString(login));
    EXPECT_TRUE(missing.contains(QStringLiteral("no_such_database_here"))) << missing.toStdString();

    // Reloading restores the real database name, so port 1 alone makes this attempt fail.
    login = database.Login();
    login.myPort = "1";
    EnterMySql(login);
    const QString unreachable =
        ExpectFailureWithReason(form.PushButton6, kMySqlCouldNotConnect, MySQLConnectionString(login));
    EXPECT_NE(unreachable, missing);
}

}  // namespace
