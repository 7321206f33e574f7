#include "catalogue/Form2.h"

#include "catalogue/SendCommand.h"
#include "catalogue/TableCommands.h"
#include "transfer/TransferDirection.h"

#include <QProgressBar>

#include <algorithm>

namespace bramblecast {

namespace {

// The main window as its table commands meet it.
class WindowFront : public CommandFront {
public:
    WindowFront(Form2& window, Dialogs& dialogs, const LoginSource& login)
        : window_(window), dialogs_(dialogs), login_(login)
    {
    }

    Dialogs& Boxes() override { return dialogs_; }
    LoginDetails Login() override { return login_(); }
    void SetPointer(int code) override { window_.SetMousePointer(code); }
    void Yield() override { window_.Yield(); }

    // The bar's text is set only when the window is about to be painted, not for
    // every row.
    void RowStarted(const QString& table, std::int64_t row, std::int64_t total) override
    {
        if (window_.Commands().YieldDue())
            window_.ProgressBar1->ShowRows(table, row, total);
        window_.YieldPaced();
        const double done = total > 0 ? static_cast<double>(row + 1) / static_cast<double>(total) * 100.0 : 100.0;
        window_.ProgressBar1->setValue(static_cast<int>(std::min(done, 100.0)));
    }

    void TableEnded() override { window_.ProgressBar1->Restart(); }
    bool StopRequested() override { return window_.Commands().TakeStopRequest(); }

private:
    Form2& window_;
    Dialogs& dialogs_;
    const LoginSource& login_;
};

}  // namespace

//                   selection hourglass open count yield create insert copy restart close list reopen
const SendSteps kToFirebirdSteps{u"PushButton3_Click", 106, 108, 110, 126, 128, 224, 302, 304, 308, 310, 312,
                                 314, 316,
                                 // the end: connections closed, then the pointer; the notice
                                 false, 322, 324, 326, 328, u"Please select a table"};
const SendSteps kToMySqlSteps{u"PushButton4_Click", 108, 110, 112, 128, 128, 210, 260, 262, 266, 268, 270,
                              272, 274,
                              // the end: the pointer, then the connections closed; the notice
                              true, 282, 284, 280, 286, u"Please select a table to send."};

// "Send Table/s To Firebird": every selected MySQL table, from the bottom of the list
// up, is created in the Firebird/InterBase database and filled with its rows.
void Form2::PushButton3_Click()
{
    WindowFront front(*this, dialogs_, currentLogin_);
    ListWidgetNames mysqlTables(*List1);
    ListWidgetNames firebirdTables(*List2);
    SendSelectedTables<ToFirebird>(front, mysqlTables, firebirdTables, kToFirebirdSteps);
}

// "Send Table/s To MySQL": every selected Firebird/InterBase table, from the bottom of
// the list up, is created in the MySQL database and filled with its rows.
void Form2::PushButton4_Click()
{
    WindowFront front(*this, dialogs_, currentLogin_);
    ListWidgetNames firebirdTables(*List2);
    ListWidgetNames mysqlTables(*List1);
    SendSelectedTables<ToMySql>(front, firebirdTables, mysqlTables, kToMySqlSteps);
}

void Form2::PushButton1_Click()
{
    WindowFront front(*this, dialogs_, currentLogin_);
    ListWidgetNames mysqlTables(*List1);
    DeleteSelectedTables(front, mysqlTables, Engine::MySQL, u"PushButton1_Click");
}

void Form2::PushButton5_Click()
{
    WindowFront front(*this, dialogs_, currentLogin_);
    ListWidgetNames firebirdTables(*List2);
    DeleteSelectedTables(front, firebirdTables, Engine::Firebird, u"PushButton5_Click");
}

void Form2::PushButton6_Click()
{
    WindowFront front(*this, dialogs_, currentLogin_);
    ListWidgetNames mysqlTables(*List1);
    RenameSelectedMySqlTable(front, mysqlTables);
}

void Form2::PushButton7_Click()
{
    WindowFront front(*this, dialogs_, currentLogin_);
    ListWidgetNames firebirdTables(*List2);
    RenameSelectedFirebirdTable(front, firebirdTables);
}

}  // namespace bramblecast
