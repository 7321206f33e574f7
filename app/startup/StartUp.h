#pragma once

// The program's start and the way between its two windows. The setup window's load
// sequence is the start: skin, centring, the splash, the hand pointer, the remembered
// login details, and straight on to the main window when both databases open.
// "Next >" tests both databases again, fills both table lists and shows the main
// window; its "< Back" shows the setup window again as the user left it. Closing
// either window ends the program.

#include "connections/access/Opening.h"
#include "connections/access/SettingsStore.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace bramblecast {

class Dialogs;
class Form1;
class Form2;
class Splash;

class StartUp : public QObject {
    Q_OBJECT
public:
    using OpeningFunction = std::function<SuccessFlag(const LoginDetails&)>;

    struct Options {
        // The folder with HAND-M.CUR, Splash/ and x/o.cjs.
        QString programFolder;
        OpeningFunction openMySql = OpenMySQLConnection;
        OpeningFunction openFirebird = OpenFireBirdConnection;
    };

    explicit StartUp(Dialogs& dialogs);
    StartUp(Dialogs& dialogs, Options options);
    ~StartUp() override;

    // The setup window's load sequence; runs once. A step that fails (a skin file that
    // cannot be read, say) is left out and the start goes on.
    void Form_Load();

    // "Next >" of the setup window.
    void PushButton2_Click();

    // Ends the program as closing its windows does: a command at work stops at its
    // next pause first.
    void EndProgram();
    // Whether the program was asked to end, also before its event loop runs.
    bool EndRequested() const { return endRequested_; }

    Form1& SetupWindow() { return *form1_; }
    Splash& SplashScreen() { return *splash_; }
    // The main window, or null before the first "Next >" created it.
    Form2* MainWindow() { return form2_.get(); }
    SettingsStore& Settings() { return settings_; }

signals:
    // One of the windows was closed: the program ends.
    void programEndRequested();

private:
    Form2& EnsureMainWindow();

    Dialogs& dialogs_;
    Options options_;
    SettingsStore settings_;
    std::unique_ptr<Form1> form1_;
    std::unique_ptr<Splash> splash_;
    std::unique_ptr<Form2> form2_;
    bool endRequested_ = false;
};

}  // namespace bramblecast
