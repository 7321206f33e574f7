#pragma once

// The main window: the tables of both databases side by side, each list with its
// commands beneath it, the progress bar, "< Back" and "Help".

#include "app/shell/CommandWindow.h"
#include "catalogue/CopyProgressBar.h"
#include "connections/access/ConnectionString.h"
#include "catalogue/TableList.h"

#include <QPointer>

#include <functional>

class QGroupBox;
class QPushButton;

namespace bramblecast {

class Dialogs;

// The login details as the setup window's fields hold them at the moment a command
// asks.
using LoginSource = std::function<LoginDetails()>;

class Form2 : public CommandWindow {
    Q_OBJECT
public:
    Form2(Dialogs& dialogs, LoginSource currentLogin, QWidget* parent = nullptr);

    // The window that "< Back" shows again.
    void SetBackWindow(QWidget* window) { backWindow_ = window; }

    void Yield() { Commands().Yield(); }
    void YieldPaced() { Commands().YieldPaced(); }

    QGroupBox* Frame1 = nullptr;
    TableList* List1 = nullptr;
    QPushButton* PushButton10 = nullptr;
    QPushButton* PushButton11 = nullptr;
    QPushButton* PushButton3 = nullptr;
    QPushButton* PushButton1 = nullptr;
    QPushButton* PushButton6 = nullptr;
    QGroupBox* Frame2 = nullptr;
    TableList* List2 = nullptr;
    QPushButton* PushButton8 = nullptr;
    QPushButton* PushButton9 = nullptr;
    QPushButton* PushButton4 = nullptr;
    QPushButton* PushButton5 = nullptr;
    QPushButton* PushButton7 = nullptr;
    CopyProgressBar* ProgressBar1 = nullptr;
    QPushButton* PushButton2 = nullptr;
    QPushButton* PushButton12 = nullptr;

    // The commands, one per button. Clicks reach them through Commands().
    void PushButton1_Click();   // delete the selected MySQL tables
    void PushButton2_Click();   // "< Back"
    void PushButton3_Click();   // send the selected MySQL tables to Firebird
    void PushButton4_Click();   // send the selected Firebird tables to MySQL
    void PushButton5_Click();   // delete the selected Firebird tables
    void PushButton6_Click();   // rename a MySQL table
    void PushButton7_Click();   // rename a Firebird table
    void PushButton8_Click();   // select all of List2
    void PushButton9_Click();   // deselect all of List2
    void PushButton10_Click();  // select all of List1
    void PushButton11_Click();  // deselect all of List1
    void PushButton12_Click();  // "Help"

private:
    void CreateControls();
    void SetTabOrder();
    void SetPointerRules();
    void ConnectCommands();
    void Form_Load();
    void SetAllSelected(QListWidget& list, QStringView handler, bool selected);

    Dialogs& dialogs_;
    LoginSource currentLogin_;
    QPointer<QWidget> backWindow_;
};

}  // namespace bramblecast
