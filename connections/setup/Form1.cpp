/*
 * Builds the connection setup window from twip-sized controls in a Firebird/InterBase frame and a
 * MySQL frame. The constructor then wires the tab order, pointer rules, storage and commands.
 * Every change to a login field is saved to the SettingsStore at once through textChanged, and
 * RestoreLoginDetails pushes remembered values back into the fields. Both Test Connection buttons
 * share TestConnection, which reads the fields as they stand at the click. The other buttons run
 * their statements as numbered steps of an ErrorTrap tied to the handler's name.
 */
#include "connections/setup/Form1.h"

#include "connections/setup/SampleDatabase.h"
#include "connections/access/DataAccess.h"
#include "app/shell/ErrorReport.h"
#include "connections/access/SettingsStore.h"
#include "app/shell/SkinFramework.h"
#include "app/shell/WindowHelpers.h"

#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <memory>
#include <stdexcept>

namespace bramblecast {

namespace {

// The window's fixed client size in twips, converted to pixels in the constructor.
constexpr int kClientWidthTwips = 8040;
constexpr int kClientHeightTwips = 6000;

const QString kBrowseTitle = QStringLiteral("Select the Firebird or InterBase database");
// Description and pattern pairs separated by |, handed to the common dialog by PushButton5_Click.
const QString kDatabaseFilter = QStringLiteral("Firebird Interbase Database (*.fdb;*.gdb)|*.fdb;*.gdb|");

constexpr long kBrowseFlags = CommonDialog::kReadOnly | CommonDialog::kExplorer | CommonDialog::kLongNames;
// Pins the combined flags to one value, so a change to any of the three flag constants stops the
// build here.
static_assert(kBrowseFlags == 2621441);

// A failed test's fixed message, then the engine's own reason on a line of its own:
// a refused password, a server out of reach and a file another process holds would
// otherwise all read alike.
QString WithReason(const QString& message, const std::exception& failure)
{
    // An exception whose what() is empty or only whitespace leaves the fixed message alone.
    const QString reason = QString::fromUtf8(failure.what()).trimmed();
    return reason.isEmpty() ? message : message + QLatin1Char('\n') + reason;
}

// A login field: taking the focus selects its whole text, by tab or by click, so that
// typing replaces it. A click would otherwise put the text cursor where it landed.
class LoginField : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    void focusInEvent(QFocusEvent* event) override
    {
        QLineEdit::focusInEvent(event);
        // Coming back to the window or closing a context menu is no new visit to
        // the field: what the user was editing stays as it was.
        if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
            return;
        selectAll();
        // When the focus came from a mouse press, the base mousePressEvent that follows would
        // place the cursor and drop the selection; this flag makes the press handler select again.
        selectAfterPress_ = event->reason() == Qt::MouseFocusReason;
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        QLineEdit::mousePressEvent(event);
        // Only the first press after a mouse focus reselects the text; later clicks in the field
        // place the cursor as usual.
        if (selectAfterPress_) {
            selectAfterPress_ = false;
            selectAll();
        }
    }

private:
    bool selectAfterPress_ = false;
};

// The widget is owned by its Qt parent, and its rectangle from TwipsRect is relative to that
// parent.
QGroupBox* MakeFrame(QWidget* parent, const char* name, const QString& caption, QRect twipsRect)
{
    auto* frame = new QGroupBox(caption, parent);
    frame->setObjectName(QLatin1String(name));
    frame->setGeometry(twipsRect);
    PaintBackground(*frame, Qt::white);
    return frame;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& caption, QRect twipsRect)
{
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(twipsRect);
    PaintBackground(*label, Qt::white);
    return label;
}

QLineEdit* MakeField(QWidget* parent, const char* name, QRect twipsRect, bool masked = false)
{
    // Every field is a LoginField, so each one selects its text on entry.
    auto* field = new LoginField(parent);
    field->setObjectName(QLatin1String(name));
    field->setGeometry(twipsRect);
    if (masked) {
        field->setEchoMode(QLineEdit::Password);
        // The style sheet sets the masking character by its character code.
        field->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    }
    return field;
}

}  // namespace

QString SetupHelpText()
{
    // Paragraphs are separated by \r\r, with the download page constant standing alone between two
    // of them.
    return QStringLiteral("If you cannot establish connection to your database with this program, please go to: ") +
           QStringLiteral("\r\r") + kMySqlGuiToolsDownloadPage + QStringLiteral("\r\r") +
           QStringLiteral("Download and install the MySQL GUI Tools. Use the MySQL Query Browser. Try to connect to ") +
           QStringLiteral("the same database (with the same login information you are using here). This will "
                          "determine if ") +
           QStringLiteral("the login you are using is correct.") + QStringLiteral("\r\r") +
           QStringLiteral(" Finally, make sure your host allows a direct connection to your MySQL database -- not a "
                          "web based connection, for example.");
}

Form1::Form1(Dialogs& dialogs, SettingsStore& settings, QWidget* parent)
    : CommandWindow(parent), CommonDialog1(dialogs), dialogs_(dialogs), settings_(settings)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Setup Connections"));
    setFont(ArialBold(9));
    setFixedSize(TwipsToPixels(kClientWidthTwips), TwipsToPixels(kClientHeightTwips));
    PaintBackground(*this, Qt::white);
    SkinFramework1 = new SkinFramework(this);
    // The later steps all use the controls made here. ConnectFieldsToStore comes after creation,
    // so only later text changes, including those RestoreLoginDetails makes, are saved.
    CreateControls();
    SetTabOrder();
    SetPointerRules();
    ConnectFieldsToStore();
    ConnectCommands();
    // The window starts with the Firebird database field focused.
    Text1->setFocus();
}

void Form1::CreateControls()
{
    // Children of Frame1 and Frame2 are placed relative to their frame, not the window.
    Frame1 = MakeFrame(this, "Frame1", QStringLiteral("Firebird or Interbase Login"), TwipsRect(120, 120, 7800, 2265));
    Label7 = MakeLabel(Frame1, "Label7", QStringLiteral("Database:"), TwipsRect(240, 345, 975, 255));
    Text1 = MakeField(Frame1, "Text1", TwipsRect(1320, 300, 5415, 345));
    PushButton5 = MakeButton(Frame1, "PushButton5", QStringLiteral("..."), TwipsRect(6840, 300, 720, 345));
    Label6 = MakeLabel(Frame1, "Label6", QStringLiteral("Username:"), TwipsRect(240, 795, 1095, 255));
    Text7 = MakeField(Frame1, "Text7", TwipsRect(1320, 750, 6255, 345));
    Label1 = MakeLabel(Frame1, "Label1", QStringLiteral("Password:"), TwipsRect(240, 1245, 1095, 255));
    Text2 = MakeField(Frame1, "Text2", TwipsRect(1320, 1200, 6255, 345), true);
    PushButton3 = MakeButton(Frame1, "PushButton3", QStringLiteral("Test Connection"), TwipsRect(255, 1680, 3600, 405));
    PushButton7 = MakeButton(Frame1, "PushButton7", QStringLiteral("Load Sample/Example Database"),
                             TwipsRect(3960, 1680, 3600, 405));

    Frame2 = MakeFrame(this, "Frame2", QStringLiteral("MySQL Login"), TwipsRect(120, 2460, 7800, 2880));
    Label3 = MakeLabel(Frame2, "Label3", QStringLiteral("Server:"), TwipsRect(240, 405, 1095, 255));
    Text3 = MakeField(Frame2, "Text3", TwipsRect(1320, 360, 4575, 345));
    Label9 = MakeLabel(Frame2, "Label9", QStringLiteral("Port:"), TwipsRect(6120, 405, 495, 255));
    Text9 = MakeField(Frame2, "Text9", TwipsRect(6600, 360, 975, 345));
    Label2 = MakeLabel(Frame2, "Label2", QStringLiteral("Username:"), TwipsRect(240, 885, 1095, 255));
    Text4 = MakeField(Frame2, "Text4", TwipsRect(1320, 840, 6255, 345));
    Label5 = MakeLabel(Frame2, "Label5", QStringLiteral("Password:"), TwipsRect(240, 1365, 1095, 255));
    Text5 = MakeField(Frame2, "Text5", TwipsRect(1320, 1320, 6255, 345), true);
    Label4 = MakeLabel(Frame2, "Label4", QStringLiteral("Database:"), TwipsRect(240, 1845, 975, 255));
    Text6 = MakeField(Frame2, "Text6", TwipsRect(1320, 1800, 6255, 345));
    PushButton6 = MakeButton(Frame2, "PushButton6", QStringLiteral("Test Connection"), TwipsRect(255, 2310, 3600, 405));
    PushButton1 = MakeButton(Frame2, "PushButton1", QStringLiteral("Help"), TwipsRect(3960, 2310, 3600, 405));

    // The Next button sits on the window itself, below both frames.
    PushButton2 = MakeButton(this, "PushButton2", QStringLiteral("Next >"), TwipsRect(120, 5475, 7800, 405));
}

void Form1::SetTabOrder()
{
    // Tab order runs down each frame in turn, with the browse button right after the database
    // field it fills and Next last.
    const QList<QWidget*> order{Text1, PushButton5, Text7, Text2, PushButton3, PushButton7, Text3,
                                Text9, Text4,       Text5, Text6, PushButton6, PushButton1, PushButton2};
    ChainTabOrder(order);
}

void Form1::SetPointerRules()
{
    using Rule = WindowPointer::MoveRule;
    // Every field brings the arrow back alike, Text3 and Text7 included; only Text4
    // also replaces the hourglass.
    for (QWidget* surface : std::initializer_list<QWidget*>{this, Frame1, Frame2, Text1, Text2, Text3, Text5, Text6,
                                                            Text7, Text9})
        Pointer().SetMoveRule(*surface, Rule::ArrowUnlessBusy);
    Pointer().SetMoveRule(*Text4, Rule::ArrowAlways);
    // findChildren searches all descendants, so these rules reach the children of both frames.
    for (QLabel* label : findChildren<QLabel*>())
        Pointer().SetMoveRule(*label, Rule::NoChange);
    for (QPushButton* button : findChildren<QPushButton*>())
        Pointer().SetMoveRule(*button, Rule::HandUnlessBusy);
    // Every line edit, Text4 included, is also passed to FollowWindowPointer after its move rule
    // is set.
    for (QLineEdit* field : findChildren<QLineEdit*>())
        Pointer().FollowWindowPointer(*field);
}

void Form1::ConnectFieldsToStore()
{
    // Each change, typed or set by code, saves the whole field text under its key, so every
    // keystroke causes a SaveSetting and a file write; write failures are handled inside the
    // store.
    const auto store = [this](QLineEdit* field, const QString& key) {
        connect(field, &QLineEdit::textChanged, this, [this, key](const QString& text) { settings_.SaveSetting(key, text); });
    };
    store(Text1, kFirebirdDatabaseKey);
    store(Text2, kFirebirdPasswordKey);
    store(Text7, kFirebirdUserKey);
    store(Text3, kMyServerKey);
    store(Text4, kMyUserKey);
    store(Text5, kMyPasswordKey);
    store(Text6, kMyDatabaseKey);
    store(Text9, kMyPortKey);
}

void Form1::ConnectCommands()
{
    BindCommand(PushButton1, &Form1::PushButton1_Click);
    BindCommand(PushButton2, &Form1::PushButton2_Click);
    BindCommand(PushButton3, &Form1::PushButton3_Click);
    BindCommand(PushButton5, &Form1::PushButton5_Click);
    BindCommand(PushButton6, &Form1::PushButton6_Click);
    BindCommand(PushButton7, &Form1::PushButton7_Click);
}

void Form1::RestoreLoginDetails()
{
    // Comparing first means a field that already holds the remembered value is not set again, so
    // no textChanged or save follows from it.
    const auto restore = [](QLineEdit* field, const std::string& remembered) {
        const QString value = QString::fromStdString(remembered);
        if (field->text() != value)
            field->setText(value);
    };
    const LoginDetails login = RememberedLoginDetails(settings_);
    restore(Text1, login.fireBirdDatabase);
    restore(Text2, login.fireBirdPassword);
    restore(Text7, login.fireBirdUser);
    restore(Text3, login.myServer);
    restore(Text4, login.myUser);
    restore(Text5, login.myPassword);
    restore(Text6, login.myDatabase);
    restore(Text9, login.myPort);
}

LoginDetails Form1::CurrentLogin() const
{
    // Reads the fields as shown, not the store, so what is tested matches the screen even when
    // saving failed.
    LoginDetails login;
    login.myServer = Text3->text().toStdString();
    login.myPort = Text9->text().toStdString();
    login.myUser = Text4->text().toStdString();
    login.myPassword = Text5->text().toStdString();
    login.myDatabase = Text6->text().toStdString();
    login.fireBirdDatabase = Text1->text().toStdString();
    login.fireBirdUser = Text7->text().toStdString();
    login.fireBirdPassword = Text2->text().toStdString();
    return login;
}

void Form1::PushButton1_Click()
{
    ErrorTrap trap(dialogs_, HandlerLocation(u"Form1", u"PushButton1_Click"));
    QString text;
    trap.Step(100, [&] { text = SetupHelpText(); });
    trap.Step(114, [&] { dialogs_.ShowMessage(text); });
}

void Form1::PushButton2_Click()
{
    // Does nothing while no next command has been set.
    if (nextCommand_)
        nextCommand_();
}

void Form1::PushButton3_Click()
{
    // The Firebird test sets a server-side cursor on the connection before it opens.
    TestConnection(
        u"PushButton3_Click", [](Connection& connection) { connection.CursorLocation = adUseServer; },
        [this] { return FirebirdConnectionString(CurrentLogin()); }, kFirebirdCouldNotConnect);
}

void Form1::PushButton6_Click()
{
    // Lets the hourglass show before the open, which may wait on the network.
    TestConnection(
        u"PushButton6_Click", [this](Connection&) { Commands().Yield(); },
        [this] { return MySQLConnectionString(CurrentLogin()); }, kMySqlCouldNotConnect);
}

void Form1::TestConnection(QStringView handler, const std::function<void(Connection&)>& prepare,
                           const std::function<std::string()>& connectionString, const QString& couldNotConnect)
{
    ErrorTrap trap(dialogs_, HandlerLocation(u"Form1", handler));
    std::unique_ptr<Connection> connection;
    // Only creating the Connection goes through the trap. If the handler goes on after a failed
    // creation, connection is null, and the logic_error below turns that into a could-not-connect
    // message.
    trap.Step(100, [&] { connection = std::make_unique<Connection>(); });
    // From here a failure is the expected answer of the test and is told plainly.
    try {
        SetMousePointer(kPointerHourglass);
        if (!connection)
            throw std::logic_error("no connection object");
        prepare(*connection);
        // The connection string is built only now, from the fields as they stand at the click.
        connection->Open(connectionString());
        dialogs_.ShowMessage(kConnectionSuccessful);
        SetMousePointer(kPointerDefault);
    } catch (const std::exception& failure) {
        // Any std::exception from prepare, the string builder or Open is shown under the engine's
        // could-not-connect text with its reason.
        dialogs_.ShowMessage(WithReason(couldNotConnect, failure));
        SetMousePointer(kPointerDefault);
    }
}

void Form1::PushButton5_Click()
{
    ErrorTrap trap(dialogs_, HandlerLocation(u"Form1", u"PushButton5_Click"));
    // The file name is cleared first, so an empty name after ShowOpen means nothing was chosen and
    // Text1 keeps its text.
    trap.Step(100, [&] { CommonDialog1.FileName.clear(); });
    trap.Step(102, [&] { CommonDialog1.Flags = kBrowseFlags; });
    trap.Step(104, [&] { CommonDialog1.DialogTitle = kBrowseTitle; });
    trap.Step(106, [&] { CommonDialog1.Filter = kDatabaseFilter; });
    trap.Step(108, [&] { CommonDialog1.ShowOpen(); });
    // Setting Text1 also saves the chosen path through its textChanged connection.
    if (trap.Test(110, [&] { return !CommonDialog1.FileName.isEmpty(); }))
        trap.Step(112, [&] { Text1->setText(CommonDialog1.FileName); });
}

void Form1::PushButton7_Click()
{
    ErrorTrap trap(dialogs_, HandlerLocation(u"Form1", u"PushButton7_Click"));
    // Each of the three setText calls also saves its value, so the sample login is remembered as
    // if typed.
    trap.Step(100, [&] { Text1->setText(SampleDatabaseForThisUser(ProgramFolder())); });
    trap.Step(102, [&] { Text7->setText(kSampleUser); });
    trap.Step(104, [&] { Text2->setText(kSamplePassword); });
}

}  // namespace bramblecast
