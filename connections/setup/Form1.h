#pragma once

// The setup window: the login details of both databases in two frames, a test for
// each connection, the browse and sample-database commands, a troubleshooting hint,
// and "Next >". The fields are the working copy of the login details; each change of
// a field is written to the settings store at once.

#include "app/shell/CommandWindow.h"
#include "connections/access/ConnectionString.h"
#include "app/shell/Dialogs.h"

#include <QStringView>

#include <functional>
#include <string>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace bramblecast {

class Connection;

class SettingsStore;
class SkinFramework;

// The address that the help text sends the user to for a second opinion on the login.
inline const QString kMySqlGuiToolsDownloadPage = QStringLiteral("https://downloads.mysql.com/archives/gui/");

inline const QString kConnectionSuccessful = QStringLiteral("Connection successful.");
inline const QString kFirebirdCouldNotConnect = QStringLiteral("Could not connect.");
inline const QString kMySqlCouldNotConnect = QStringLiteral(
    "Could not connect. Please check with your administrator. Make sure you are allowed to connect to your "
    "database remotely and not just through web-based control panels.");

// The text of "Help", with its bare "\r" line breaks.
QString SetupHelpText();

class Form1 : public CommandWindow {
    Q_OBJECT
public:
    Form1(Dialogs& dialogs, SettingsStore& settings, QWidget* parent = nullptr);

    // The eight login details as the fields hold them now.
    LoginDetails CurrentLogin() const;

    // Puts the remembered login details into the fields, in the store's order; a field
    // whose text changes writes it back, so a first run stores the three defaults.
    void RestoreLoginDetails();

    // What "Next >" does; the start-up flow supplies it, since it leads to the main
    // window.
    void SetNextCommand(std::function<void()> next) { nextCommand_ = std::move(next); }

    QGroupBox* Frame1 = nullptr;
    QLabel* Label7 = nullptr;
    QLineEdit* Text1 = nullptr;
    QPushButton* PushButton5 = nullptr;
    QLabel* Label6 = nullptr;
    QLineEdit* Text7 = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* Text2 = nullptr;
    QPushButton* PushButton3 = nullptr;
    QPushButton* PushButton7 = nullptr;
    QGroupBox* Frame2 = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* Text3 = nullptr;
    QLabel* Label9 = nullptr;
    QLineEdit* Text9 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* Text4 = nullptr;
    QLabel* Label5 = nullptr;
    QLineEdit* Text5 = nullptr;
    QLabel* Label4 = nullptr;
    QLineEdit* Text6 = nullptr;
    QPushButton* PushButton6 = nullptr;
    QPushButton* PushButton1 = nullptr;
    QPushButton* PushButton2 = nullptr;
    CommonDialog CommonDialog1;
    SkinFramework* SkinFramework1 = nullptr;

    // The commands, one per button. Clicks reach them through Commands().
    void PushButton1_Click();  // "Help"
    void PushButton2_Click();  // "Next >"
    void PushButton3_Click();  // test the Firebird/InterBase connection
    void PushButton5_Click();  // browse for the database file
    void PushButton6_Click();  // test the MySQL connection
    void PushButton7_Click();  // fill in the sample database

private:
    void CreateControls();
    void SetTabOrder();
    void SetPointerRules();
    void ConnectFieldsToStore();
    void ConnectCommands();
    // Test Connection of one side: `prepare` readies the connection [104], which then
    // opens with `connectionString` [106]; the outcome is told plainly, a failure
    // with `couldNotConnect` and the engine's reason.
    void TestConnection(QStringView handler, const std::function<void(Connection&)>& prepare,
                        const std::function<std::string()>& connectionString, const QString& couldNotConnect);

    Dialogs& dialogs_;
    SettingsStore& settings_;
    std::function<void()> nextCommand_;
};

}  // namespace bramblecast
