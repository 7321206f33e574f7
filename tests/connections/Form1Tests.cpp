/*
 * Drives the connection setup window through Qt Test and a scripted dialog double, checking its
 * designed layout, tab order, select-on-focus, mouse pointers, and the login details it stores and
 * tests. Each test gets a fresh fixture: a temporary settings folder, a store, scripted dialogs
 * and the window built from those two, shown and exposed before the test body runs. Stored values
 * are read back straight from the INI file with QSettings, not through the store. Connection tests
 * run against scratch Firebird and MySQL databases. They record each message box's text together
 * with the pointer the window showed while that box was up.
 */
#include "connections/access/DataAccess.h"
#include "connections/setup/Form1.h"
#include "tests/support/ScriptedDialogs.h"
#include "connections/access/SettingsStore.h"
#include "tests/support/TemporarySettings.h"
#include "tests/support/TestDatabases.h"
#include "tests/support/WindowTesting.h"
#include "app/shell/WindowHelpers.h"

#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace bramblecast;
using bramblecast::test::DesignedControl;
using bramblecast::test::ScriptedDialogs;
using bramblecast::test::ShownBox;

namespace {

// The designed layout every control must match: object name, parent, caption and four geometry
// numbers in twips. Twips are the unit of the form's own size, 8040 x 6000 twips, which must come
// out as 536 x 400 pixels, so one pixel is 15 twips.
const DesignedControl kControls[] = {
    {"Frame1", "Form1", "Firebird or Interbase Login", {120, 120, 7800, 2265}},
    {"Label7", "Frame1", "Database:", {240, 345, 975, 255}},
    {"Text1", "Frame1", "", {1320, 300, 5415, 345}},
    {"PushButton5", "Frame1", "...", {6840, 300, 720, 345}},
    {"Label6", "Frame1", "Username:", {240, 795, 1095, 255}},
    {"Text7", "Frame1", "", {1320, 750, 6255, 345}},
    {"Label1", "Frame1", "Password:", {240, 1245, 1095, 255}},
    {"Text2", "Frame1", "", {1320, 1200, 6255, 345}},
    {"PushButton3", "Frame1", "Test Connection", {255, 1680, 3600, 405}},
    {"PushButton7", "Frame1", "Load Sample/Example Database", {3960, 1680, 3600, 405}},
    {"Frame2", "Form1", "MySQL Login", {120, 2460, 7800, 2880}},
    {"Label3", "Frame2", "Server:", {240, 405, 1095, 255}},
    {"Text3", "Frame2", "", {1320, 360, 4575, 345}},
    {"Label9", "Frame2", "Port:", {6120, 405, 495, 255}},
    {"Text9", "Frame2", "", {6600, 360, 975, 345}},
    {"Label2", "Frame2", "Username:", {240, 885, 1095, 255}},
    {"Text4", "Frame2", "", {1320, 840, 6255, 345}},
    {"Label5", "Frame2", "Password:", {240, 1365, 1095, 255}},
    {"Text5", "Frame2", "", {1320, 1320, 6255, 345}},
    {"Label4", "Frame2", "Database:", {240, 1845, 975, 255}},
    {"Text6", "Frame2", "", {1320, 1800, 6255, 345}},
    {"PushButton6", "Frame2", "Test Connection", {255, 2310, 3600, 405}},
    {"PushButton1", "Frame2", "Help", {3960, 2310, 3600, 405}},
    {"PushButton2", "Form1", "Next >", {120, 5475, 7800, 405}},
};

// The keys of the login details that the store holds, read straight from the file.
QStringList StoredLoginKeys(const QString& file)
{
    // Opened on the settings file itself in INI format. beginGroup limits childKeys to the login
    // section, the show-again key is dropped so only login details remain, and sorting makes the
    // joined list independent of the order the keys were written in.
    QSettings settings(file, QSettings::IniFormat);
    settings.beginGroup(kSettingsSection);
    QStringList keys = settings.childKeys();
    keys.removeAll(kShowAgainKey);
    keys.sort();
    return keys;
}

// Reads one key of the login section straight from the file. A missing key yields the marker
// "<absent>", so a key stored as an empty string stays distinguishable from a key that was never
// written.
QString Stored(const QString& file, const QString& key)
{
    QSettings settings(file, QSettings::IniFormat);
    return settings.value(kSettingsSection + QLatin1Char('/') + key, QStringLiteral("<absent>")).toString();
}

}  // namespace

// Members are built in declaration order. The temporary settings folder comes first, then the
// store and the scripted dialogs, and last the form built from those two; declared any earlier,
// the form would receive objects not yet constructed. Destruction runs the other way, so the form
// goes before what it was built from.
class Form1Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Showing the window and waiting for it to be exposed gives the widgets real geometry
        // before any grab, click or mouse move. ASSERT_TRUE stops the test if the window never
        // appears.
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    }

    // With no position given, QTest clicks at the widget's centre, so each button receives the
    // press itself.
    void Click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
    // Moving to the centre sends the widget the mouse-move events the pointer tests depend on.
    void MoveOver(QWidget* widget) { QTest::mouseMove(widget, widget->rect().center()); }

    // Fills every field as the given login details say.
    void Enter(const LoginDetails& login)
    {
        // setText emits textChanged just as typing does. The typed-changes test shows even a
        // programmatic clear reaching the store, so these entered details are stored as well as
        // shown.
        form.Text3->setText(QString::fromStdString(login.myServer));
        form.Text9->setText(QString::fromStdString(login.myPort));
        form.Text4->setText(QString::fromStdString(login.myUser));
        form.Text5->setText(QString::fromStdString(login.myPassword));
        form.Text6->setText(QString::fromStdString(login.myDatabase));
        form.Text1->setText(QString::fromStdString(login.fireBirdDatabase));
        form.Text7->setText(QString::fromStdString(login.fireBirdUser));
        form.Text2->setText(QString::fromStdString(login.fireBirdPassword));
    }

    // Clicks a test button and returns the boxes it showed, each with the window's
    // pointer at the moment the box was up.
    std::vector<std::pair<QString, int>> RunTest(QPushButton* button)
    {
        // The callback runs while each box is up. It therefore records the pointer the form shows
        // during the test, the hourglass, rather than the one restored afterwards.
        std::vector<std::pair<QString, int>> boxes;
        dialogs.whileShown = [&](const ShownBox& box) { boxes.emplace_back(box.text, form.MousePointer()); };
        // Cleared so that only the boxes raised by this click are checked below.
        dialogs.shown.clear();
        Click(button);
        // Reset before returning because the callback captures the local vector by reference and
        // would otherwise outlive it.
        dialogs.whileShown = nullptr;
        // A test button may raise only message boxes. Any other kind, such as a file dialog, fails
        // the test and reports its text.
        for (const ShownBox& box : dialogs.shown)
            EXPECT_EQ(box.kind, ShownBox::Kind::Message) << box.text.toStdString();
        return boxes;
    }

    test::TemporarySettingsFolder settingsFolder;
    SettingsStore settings;
    ScriptedDialogs dialogs;
    Form1 form{dialogs, settings};
};

TEST_F(Form1Test, EveryControlHasItsCaptionPlaceAndFont)
{
    // ExpectDesignedControls checks every entry of the designed table. The pixel size follows from
    // 8040 / 15 = 536 and 6000 / 15 = 400.
    test::ExpectDesignedControls(form, kControls);
    EXPECT_EQ(form.size(), QSize(536, 400)) << "8040 x 6000 twips";
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Setup Connections"));
}

TEST_F(Form1Test, PasswordsAreMaskedWithStarsAndTheDesignIsWhite)
{
    // Only the two password fields mask their input: Text2 for Firebird and Text5 for MySQL. The
    // other six echo normally.
    for (QLineEdit* field : {form.Text2, form.Text5})
        EXPECT_EQ(field->echoMode(), QLineEdit::Password);
    for (QLineEdit* field : {form.Text1, form.Text3, form.Text4, form.Text6, form.Text7, form.Text9})
        EXPECT_EQ(field->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(form.Text2->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, form.Text2), '*');

    // The palette check covers the window, both frames and two labels. The grab then checks real
    // pixels, because a palette setting alone does not show what is actually painted.
    for (QWidget* widget : std::initializer_list<QWidget*>{&form, form.Frame1, form.Frame2, form.Label4, form.Label9})
        EXPECT_EQ(widget->palette().color(QPalette::Window), QColor(Qt::white)) << widget->objectName().toStdString();
    const QImage picture = form.grab().toImage();
    EXPECT_EQ(picture.pixelColor(3, 3), QColor(Qt::white));
    // 5400 twips falls in the gap between Frame2's bottom edge at 2460 + 2880 = 5340 and the Next
    // button's top at 5475. Only the form's own background can show there.
    EXPECT_EQ(picture.pixelColor(form.width() / 2, TwipsToPixels(5400)), QColor(Qt::white)) << "between frame and Next";
}

TEST_F(Form1Test, TabWalksTheControlsInOrderFromText1)
{
    // Tab moves focus only inside the active window, and the first focus is expected on Text1.
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QStringList visited{QApplication::focusWidget()->objectName()};
    // Fourteen tabs over the fourteen focusable controls give fifteen names, the last wrapping
    // back to Text1. Labels and frames take no focus and never appear.
    for (int i = 0; i < 14; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget()->objectName();
    }
    EXPECT_EQ(visited.join(QLatin1Char(' ')).toStdString(),
              "Text1 PushButton5 Text7 Text2 PushButton3 PushButton7 Text3 Text9 Text4 Text5 Text6 PushButton6 "
              "PushButton1 PushButton2 Text1");
}

TEST_F(Form1Test, FocusByTabOrByClickSelectsTheWholeText)
{
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.Text7->setText(QStringLiteral("SYSDBA"));
    form.Text4->setText(QStringLiteral("shopkeeper"));

    // Focus starts on the browse button, so a single Tab lands on Text7 in the tab order.
    form.PushButton5->setFocus();
    QTest::keyClick(form.PushButton5, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), form.Text7);
    EXPECT_EQ(form.Text7->selectedText().toStdString(), "SYSDBA");
    QTest::keyClicks(form.Text7, QStringLiteral("ADMIN"));
    EXPECT_EQ(form.Text7->text(), QStringLiteral("ADMIN")) << "typing replaces the selected text";

    // The click lands 12 pixels in from the left edge so it falls inside the text. The first click
    // focuses the field and selects everything; the identical second click only places the cursor.
    QTest::mouseClick(form.Text4, Qt::LeftButton, {}, QPoint(12, form.Text4->height() / 2));
    ASSERT_EQ(QApplication::focusWidget(), form.Text4);
    EXPECT_EQ(form.Text4->selectedText().toStdString(), "shopkeeper");

    QTest::mouseClick(form.Text4, Qt::LeftButton, {}, QPoint(12, form.Text4->height() / 2));
    EXPECT_TRUE(form.Text4->selectedText().isEmpty()) << "a second click in the field places the text cursor";
}

TEST_F(Form1Test, FirstRunShowsTheDefaultsAndStoresOnlyTheThreeDefaults)
{
    // Runs on an empty temporary settings file. The joined order is Text1, Text2, Text7, Text3,
    // Text4, Text5, Text6, Text9. So only the Firebird user SYSDBA, the server localhost and the
    // port 3306 get defaults, and only those three keys are written.
    form.RestoreLoginDetails();
    const QStringList fields{form.Text1->text(), form.Text2->text(), form.Text7->text(), form.Text3->text(),
                             form.Text4->text(), form.Text5->text(), form.Text6->text(), form.Text9->text()};
    EXPECT_EQ(fields.join(QLatin1Char('|')).toStdString(), "||SYSDBA|localhost||||3306");
    EXPECT_EQ(StoredLoginKeys(settings.FilePath()).join(QLatin1Char(' ')).toStdString(),
              "FireBirdUser MyPort MyServer");
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(Form1Test, EveryChangeIsStoredAsTypedAndAClearedFieldStaysClearedNextTime)
{
    form.RestoreLoginDetails();
    QStringList serverWrites;
    // Records the stored server at every textChanged. The values it sees already match the text,
    // which shows the form writes the store before this later connection runs.
    QObject::connect(form.Text3, &QLineEdit::textChanged, [&] { serverWrites << Stored(settings.FilePath(), kMyServerKey); });
    // The clear itself emits textChanged and stores an empty server, which is the leading empty
    // entry before a, ab, abc.
    form.Text3->clear();
    QTest::keyClicks(form.Text3, QStringLiteral("abc"));
    EXPECT_EQ(serverWrites.join(QLatin1Char(' ')).toStdString(), " a ab abc");

    // The semicolon and the quote are typed to show the value is stored exactly as entered.
    QTest::keyClicks(form.Text5, QStringLiteral("p;w'd"));
    EXPECT_EQ(Stored(settings.FilePath(), kMyPasswordKey), QStringLiteral("p;w'd")) << "passwords in plain text";
    // Deleting the whole port stores an empty string rather than removing the key; Stored would
    // return "<absent>" for a missing key.
    form.Text9->selectAll();
    QTest::keyClick(form.Text9, Qt::Key_Delete);
    EXPECT_EQ(Stored(settings.FilePath(), kMyPortKey), QString());

    // A second store and form stand for the next run of the program, reading the file the first
    // store wrote.
    SettingsStore nextRun;
    Form1 next(dialogs, nextRun);
    next.RestoreLoginDetails();
    EXPECT_EQ(next.Text9->text(), QString()) << "the key exists, so its default does not come back";
    EXPECT_EQ(next.Text3->text(), QStringLiteral("abc"));
    EXPECT_EQ(next.Text5->text(), QStringLiteral("p;w'd"));
    EXPECT_EQ(next.Text7->text(), QStringLiteral("SYSDBA"));
}

TEST_F(Form1Test, FirebirdTestTellsSuccessOrFailureAndRestoresTheArrow)
{
    // A scratch database file whose login fills every field, so the first run must succeed.
    test::ScratchFirebirdFile database;
    LoginDetails login = database.Login();
    Enter(login);
    auto boxes = RunTest(form.PushButton3);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].first, kConnectionSuccessful);
    EXPECT_EQ(boxes[0].second, kPointerHourglass) << "the box shows while the test still works";
    EXPECT_EQ(form.MousePointer(), kPointerDefault);

    // With no database path the test must fail. Only the first line of the box is compared, so
    // whatever follows it is not fixed.
    form.Text1->clear();
    boxes = RunTest(form.PushButton3);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].first.section(QLatin1Char('\n'), 0, 0).toStdString(), "Could not connect.");
    EXPECT_EQ(form.MousePointer(), kPointerDefault);

    // A path that does not exist must give the standard Firebird failure line.
    form.Text1->setText(QString::fromStdString(database.path() + ".missing"));
    boxes = RunTest(form.PushButton3);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].first.section(QLatin1Char('\n'), 0, 0), kFirebirdCouldNotConnect);
}

namespace {

// A user of the test Firebird server with a password of its own, dropped at the end.
class FirebirdServerUser {
public:
    // The user name is unique per run and upper-cased. The password goes into a SQL string literal
    // with each single quote doubled, so it's becomes 'it''s'; the closing quote is appended after
    // the loop.
    FirebirdServerUser(test::ScratchFirebirdServerDatabase& database, const std::string& password)
        : database_(database), name_(QString::fromStdString(test::UniqueName("BC_USER")).toUpper().toStdString())
    {
        std::string literal = "'";
        for (char c : password)
            literal += c == '\'' ? std::string("''") : std::string(1, c);
        database_.Execute("CREATE USER " + name_ + " PASSWORD " + literal + "'");
    }
    // Drops the user when the test's scope ends. Any error is swallowed, because a destructor that
    // throws during unwinding would end the program. The referenced database must outlive this
    // object, which declaring it earlier in the test ensures.
    ~FirebirdServerUser()
    {
        try {
            database_.Execute("DROP USER " + name_);
        } catch (...) {
        }
    }
    const std::string& name() const { return name_; }

private:
    test::ScratchFirebirdServerDatabase& database_;
    std::string name_;
};

}  // namespace

TEST_F(Form1Test, FirebirdTestOnAFirebirdServerTakesTheRightPasswordWhateverItHoldsAndNoOther)
{
    test::ScratchFirebirdServerDatabase database;
    Enter(database.Login());
    auto boxes = RunTest(form.PushButton3);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].first, kConnectionSuccessful) << form.Text1->text().toStdString();
    EXPECT_EQ(form.MousePointer(), kPointerDefault);

    // The list is built before the loop changes Text2. So the second wrong password is the correct
    // one with an x appended, and the third is empty.
    for (const QString& wrong : {QStringLiteral("masterkey"), form.Text2->text() + QLatin1Char('x'), QString()}) {
        form.Text2->setText(wrong);
        boxes = RunTest(form.PushButton3);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].first.section(QLatin1Char('\n'), 0, 0), kFirebirdCouldNotConnect)
            << "the server refuses the password \"" << wrong.toStdString() << '"';
        EXPECT_EQ(form.MousePointer(), kPointerDefault);
    }

    // Quote, double quote, semicolon and braces all have special meaning in SQL literals or
    // connection strings. Logging in as a user with exactly this password proves none of them is
    // altered on the way to the server.
    const std::string awkward = "se;cr{e}t'q\"uote";
    FirebirdServerUser user(database, awkward);
    form.Text7->setText(QString::fromStdString(user.name()));
    form.Text2->setText(QString::fromStdString(awkward));
    boxes = RunTest(form.PushButton3);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].first, kConnectionSuccessful) << "the password reaches the server unchanged";
}

TEST_F(Form1Test, MySqlTestTellsSuccessOrGivesItsAdviceAndRestoresTheArrow)
{
    test::ScratchMySqlDatabase database;
    Enter(database.Login());
    auto boxes = RunTest(form.PushButton6);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].first, kConnectionSuccessful);
    EXPECT_EQ(form.MousePointer(), kPointerDefault);

    // An unknown database on a reachable server gives the advice text, and the box appears while
    // the hourglass is still up.
    form.Text6->setText(QStringLiteral("no_such_database_here"));
    boxes = RunTest(form.PushButton6);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].first.section(QLatin1Char('\n'), 0, 0).toStdString(),
              "Could not connect. Please check with your administrator. Make sure you are allowed to connect to "
              "your database remotely and not just through web-based control panels.");
    EXPECT_EQ(boxes[0].second, kPointerHourglass);
    EXPECT_EQ(form.MousePointer(), kPointerDefault);

    // The database name is put back so that the port is the only wrong detail; nothing listens on
    // port 1.
    form.Text6->setText(QString::fromStdString(database.name()));
    form.Text9->setText(QStringLiteral("1"));
    boxes = RunTest(form.PushButton6);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].first.section(QLatin1Char('\n'), 0, 0), kMySqlCouldNotConnect)
        << "a port where no server listens";
}

TEST_F(Form1Test, BrowsePutsTheChosenFileIntoText1AndCancelChangesNothing)
{
    form.Text1->setText(QStringLiteral("/data/old.fdb"));
    // The answers are used in order: the first browse is cancelled (nullopt), and the second
    // returns a path containing a space.
    dialogs.fileAnswers = {std::nullopt, QStringLiteral("/data/new shop.fdb")};

    Click(form.PushButton5);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, ShownBox::Kind::OpenFile);
    EXPECT_FALSE(dialogs.shown[0].title.isEmpty());
    // The filter string is compared exactly, pipes and the semicolon between the two extensions
    // included.
    EXPECT_EQ(dialogs.shown[0].defaultText.toStdString(), "Firebird Interbase Database (*.fdb;*.gdb)|*.fdb;*.gdb|");
    EXPECT_EQ(form.CommonDialog1.Flags, 2621441);
    // Cancelling leaves the old path untouched.
    EXPECT_EQ(form.Text1->text(), QStringLiteral("/data/old.fdb"));

    Click(form.PushButton5);
    EXPECT_EQ(form.Text1->text(), QStringLiteral("/data/new shop.fdb"));
    // The chosen path reaches the store as well as the field.
    EXPECT_EQ(Stored(settings.FilePath(), kFirebirdDatabaseKey), QStringLiteral("/data/new shop.fdb"));
}

TEST_F(Form1Test, LoadSampleFillsAndStoresTheSampleLoginWhichOpens)
{
    form.Text1->setText(QStringLiteral("/elsewhere.fdb"));
    form.Text7->setText(QStringLiteral("ME"));
    form.Text2->setText(QStringLiteral("old"));
    // Loading the sample overwrites all three Firebird fields, whatever they held, and shows no
    // dialog.
    Click(form.PushButton7);
    const QString sample = ProgramFolder() + QStringLiteral("/Samples/sample.fdb");
    EXPECT_EQ(form.Text1->text(), sample);
    EXPECT_EQ(form.Text7->text(), QStringLiteral("SYSDBA"));
    EXPECT_EQ(form.Text2->text(), QStringLiteral("quillfern"));
    EXPECT_EQ(Stored(settings.FilePath(), kFirebirdDatabaseKey), sample);
    EXPECT_EQ(Stored(settings.FilePath(), kFirebirdUserKey), QStringLiteral("SYSDBA"));
    EXPECT_EQ(Stored(settings.FilePath(), kFirebirdPasswordKey), QStringLiteral("quillfern"));
    EXPECT_TRUE(dialogs.shown.empty());

    // A copy, since the embedded engine lets only one process at a time open a file.
    QTemporaryDir copyFolder;
    const QString copy = copyFolder.filePath(QStringLiteral("sample.fdb"));
    ASSERT_TRUE(QFile::copy(sample, copy)) << "the build makes the sample database beside the program";
    form.Text1->setText(copy);
    const auto boxes = RunTest(form.PushButton3);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].first, kConnectionSuccessful);

    Connection connection;
    // Opens the database through the data layer with the form's current login, which now points at
    // the copy. Each table must hold more than 20 rows, so the sample is filled and not merely
    // created.
    connection.Open(FirebirdConnectionString(form.CurrentLogin()));
    for (const char* table : {"CUSTOMERS", "PRODUCTS", "ORDERS", "ORDER_LINES"}) {
        RecordSet rows;
        rows.Open(std::string("SELECT * FROM ") + table, connection);
        EXPECT_GT(rows.RecordCount(), 20) << table;
    }
}

TEST_F(Form1Test, HelpShowsTheTroubleshootingHint)
{
    // The hint is compared whole, and its paragraphs are separated by carriage returns alone.
    Click(form.PushButton1);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, ShownBox::Kind::Message);
    EXPECT_EQ(dialogs.shown[0].text.toStdString(),
              "If you cannot establish connection to your database with this program, please go to: \r\r"
              "https://downloads.mysql.com/archives/gui/\r\r"
              "Download and install the MySQL GUI Tools. Use the MySQL Query Browser. Try to connect to the same "
              "database (with the same login information you are using here). This will determine if the login you "
              "are using is correct.\r\r Finally, make sure your host allows a direct connection to your MySQL "
              "database -- not a web based connection, for example.");
}

TEST_F(Form1Test, PointerIsTheHandOverButtonsTheArrowOverFieldsAndTheHourglassStays)
{
    // The hand pointer must load from the program folder first, because the buttons show it as the
    // custom pointer.
    ASSERT_TRUE(form.Pointer().LoadCustomPointer(ProgramFolder() + QStringLiteral("/HAND-M.CUR")));
    MoveOver(form.PushButton3);
    EXPECT_EQ(form.MousePointer(), kPointerCustom);
    MoveOver(form.Label7);
    EXPECT_EQ(form.MousePointer(), kPointerCustom) << "a label changes nothing";
    MoveOver(form.Text1);
    EXPECT_EQ(form.MousePointer(), kPointerDefault);
    EXPECT_EQ(form.Text1->cursor().shape(), Qt::IBeamCursor) << "a field shows its text cursor";
    // Moving from a button straight onto a bare area of Frame2, and from Help onto the form's
    // bottom-left corner, must restore the arrow. A label, by contrast, keeps whatever pointer was
    // showing.
    MoveOver(form.PushButton2);
    QTest::mouseMove(form.Frame2, QPoint(4, form.Frame2->height() - 4));
    EXPECT_EQ(form.MousePointer(), kPointerDefault);
    MoveOver(form.PushButton1);
    QTest::mouseMove(&form, QPoint(3, form.height() - 3));
    EXPECT_EQ(form.MousePointer(), kPointerDefault);
    MoveOver(form.PushButton6);
    MoveOver(form.Text3);
    EXPECT_EQ(form.MousePointer(), kPointerDefault);

    // Once the hourglass is set, moving over buttons, fields, a frame and the form leaves it in
    // place. The fields then show the wait cursor instead of the text cursor.
    form.SetMousePointer(kPointerHourglass);
    for (QWidget* w : std::initializer_list<QWidget*>{form.PushButton5, form.Text1, form.Text9, form.Frame1, &form})
        MoveOver(w);
    EXPECT_EQ(form.MousePointer(), kPointerHourglass);
    EXPECT_EQ(form.Text1->cursor().shape(), Qt::WaitCursor) << "the hourglass shows over the fields too";
    EXPECT_EQ(form.cursor().shape(), Qt::WaitCursor);

    MoveOver(form.Text4);
    EXPECT_EQ(form.MousePointer(), kPointerDefault) << "only Text4 replaces the hourglass";
    EXPECT_EQ(form.Text1->cursor().shape(), Qt::IBeamCursor);
}

TEST_F(Form1Test, ClosingTheWindowEndsTheProgram)
{
    // The spy counts emissions of the form's end-of-program signal; closing must emit it exactly
    // once.
    QSignalSpy ends(&form, &Form1::programEndRequested);
    form.close();
    EXPECT_EQ(ends.count(), 1);
}
