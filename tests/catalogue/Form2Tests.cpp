/*
 * Drives the Form2 window through Qt's test tools, with scripted dialogs recording message boxes
 * instead of showing them. It checks the layout, the window shape, the tab order, list sorting and
 * the selection buttons, Back and Help, the mouse pointer over each kind of control, and how
 * clicks and closing behave while a command runs. Each test gets a freshly shown form from the
 * fixture and fills the lists directly. It then clicks buttons by object name and checks widget
 * state and the boxes gathered in dialogs.shown. The last test needs a scratch MySQL database and
 * watches that server's process list.
 */
#include "connections/access/DataAccess.h"
#include "catalogue/Form2.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestDatabases.h"
#include "tests/support/WindowTesting.h"
#include "app/shell/WindowPointer.h"

#include <QGroupBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>

using namespace bramblecast;
using bramblecast::test::DesignedControl;
using bramblecast::test::ScriptedDialogs;
using bramblecast::test::ShownBox;
using bramblecast::test::Texts;

namespace {

// Each entry is object name, parent name, caption and a rectangle in twips as left, top, width and
// height. The two frames sit side by side, so Frame2 starts at 120 + 3840 + 120 = 4080, and the
// buttons under each list share one row at top 2100.
const DesignedControl kControls[] = {
    {"Frame1", "Form2", "MySQL Tables", {120, 120, 3840, 4215}},
    {"List1", "Frame1", "", {240, 360, 3330, 1635}},
    {"PushButton10", "Frame1", "Select All", {240, 2100, 1600, 400}},
    {"PushButton11", "Frame1", "Deselect All", {1960, 2100, 1600, 400}},
    {"PushButton3", "Frame1", "Send Table/s To Firebird", {240, 2600, 3330, 405}},
    {"PushButton1", "Frame1", "Delete Table/s", {240, 3100, 3330, 405}},
    {"PushButton6", "Frame1", "Rename Table", {240, 3600, 3330, 405}},
    {"Frame2", "Form2", "Firebird or Interbase Tables", {4080, 120, 3840, 4215}},
    {"List2", "Frame2", "", {240, 360, 3330, 1635}},
    {"PushButton8", "Frame2", "Select All", {240, 2100, 1600, 400}},
    {"PushButton9", "Frame2", "Deselect All", {1960, 2100, 1600, 400}},
    {"PushButton4", "Frame2", "Send Table/s To MySQL", {240, 2600, 3330, 405}},
    {"PushButton5", "Frame2", "Delete Table/s", {240, 3100, 3330, 405}},
    {"PushButton7", "Frame2", "Rename Table", {240, 3600, 3330, 405}},
    {"ProgressBar1", "Form2", "", {120, 4460, 7800, 405}},
    {"PushButton2", "Form2", "< Back", {120, 4980, 3840, 405}},
    {"PushButton12", "Form2", "Help", {4080, 4980, 3840, 405}},
};

int SelectedCount(const QListWidget& list) { return int(list.selectedItems().size()); }

// Joins the selected items' texts with single spaces, so a whole selection compares as one string,
// such as "b" in the empty-list test.
std::string SelectedTexts(const QListWidget& list)
{
    QStringList texts;
    for (const QListWidgetItem* item : list.selectedItems())
        texts << item->text();
    return texts.join(QLatin1Char(' ')).toStdString();
}

}  // namespace

class Form2Test : public ::testing::Test {
protected:
    // The form must be shown and exposed before any test clicks, moves the mouse or takes focus. A
    // failed wait stops the test here.
    void SetUp() override
    {
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    }

    // Looks a child up by object name. A missing name adds a non-fatal failure naming it, and
    // whatever findChild gave is still returned.
    template <class T = QWidget>
    T* Find(const char* name)
    {
        T* widget = form.findChild<T*>(QLatin1String(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    void Click(const char* name) { QTest::mouseClick(Find<QPushButton>(name), Qt::LeftButton); }
    void MoveOver(QWidget* widget) { QTest::mouseMove(widget, widget->rect().center()); }

    // dialogs and login are declared before form because the form is built from both and goes on
    // using them. In this order they are also destroyed after it.
    ScriptedDialogs dialogs;
    LoginDetails login;
    // The lambda reads login each time it is called, so a test may set login after the form
    // exists, as the connection test does before running its command.
    Form2 form{dialogs, [this] { return login; }};
};

TEST_F(Form2Test, EveryControlHasItsCaptionPlaceAndFont)
{
    test::ExpectDesignedControls(form, kControls);
}

TEST_F(Form2Test, WindowIsFixedWithoutMaximizeAndEndsBelowTheBottomButtons)
{
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Bramblecast"));
    EXPECT_FALSE(form.windowIcon().isNull());
    // Worked: 120 + 3840 + 120 + 3840 + 120 = 8040 twips wide, and the bottom buttons end at 4980
    // + 405 = 5385, plus 120 gives 5505 twips. At 15 twips a pixel these are 536 by 367.
    EXPECT_EQ(form.size(), QSize(536, 367)) << "8040 twips wide, 120 twips below the bottom buttons";
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    EXPECT_EQ(form.minimumSize(), form.maximumSize());
    EXPECT_FALSE(form.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(form.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(form.ProgressBar1->minimum(), 0);
    EXPECT_EQ(form.ProgressBar1->maximum(), 100);
    EXPECT_EQ(form.ProgressBar1->value(), 0);
}

TEST_F(Form2Test, TabWalksTheControlsInOrder)
{
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.List1->setFocus();
    QStringList visited{QApplication::focusWidget()->objectName()};
    // Fourteen Tab presses over fourteen focusable controls must land on List1 again, proving the
    // order closes into a cycle. List2 follows List1 directly, and Back comes before either
    // frame's buttons.
    for (int i = 0; i < 14; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget()->objectName();
    }
    EXPECT_EQ(visited.join(QLatin1Char(' ')).toStdString(),
              "List1 List2 PushButton2 PushButton10 PushButton11 PushButton3 PushButton1 PushButton6 "
              "PushButton8 PushButton9 PushButton4 PushButton5 PushButton7 PushButton12 List1");
}

TEST_F(Form2Test, ListsSortWithoutRegardToCaseAndSelectManyItems)
{
    form.List1->addItems({QStringLiteral("orders"), QStringLiteral("Zebra"), QStringLiteral("ORDERS"),
                          QStringLiteral("apple"), QStringLiteral("customers"), QStringLiteral("Customers")});
    // addItems leaves the first six in the given order. The expected text shows that adding one
    // name through AddTableName leaves the whole list sorted without regard to case, with an
    // upper-case spelling ahead of an otherwise equal lower-case one, whatever order they were
    // added in.
    AddTableName(*static_cast<QListWidget*>(form.List1), QStringLiteral("Banana"));
    EXPECT_EQ(Texts(*form.List1).join(QLatin1Char(' ')).toStdString(),
              "apple Banana Customers customers ORDERS orders Zebra");
    EXPECT_EQ(form.List1->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(form.List2->selectionMode(), QAbstractItemView::ExtendedSelection);
}

TEST_F(Form2Test, SelectAllOnOneListLeavesTheOtherAndGivesACurrentItem)
{
    form.List1->addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    form.List2->addItems({QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Z")});
    form.List2->item(1)->setSelected(true);
    // Nothing is current yet, so the check after Select All shows that it makes row 0 current.
    ASSERT_EQ(form.List1->currentRow(), -1);

    Click("PushButton10");
    EXPECT_EQ(SelectedCount(*form.List1), 3);
    EXPECT_EQ(form.List1->currentRow(), 0) << "Select All followed by a command must pass its check";
    EXPECT_EQ(SelectedCount(*form.List2), 1);
    EXPECT_TRUE(form.List2->item(1)->isSelected());

    Click("PushButton9");
    EXPECT_EQ(SelectedCount(*form.List2), 0);
    EXPECT_EQ(SelectedCount(*form.List1), 3);

    // NoUpdate makes row 2 current without selecting it, so Select All can be seen to keep an
    // existing current item rather than moving it to row 0.
    form.List2->setCurrentRow(2, QItemSelectionModel::NoUpdate);
    Click("PushButton8");
    EXPECT_EQ(SelectedCount(*form.List2), 3);
    EXPECT_EQ(form.List2->currentRow(), 2) << "an existing current item stays";

    Click("PushButton11");
    EXPECT_EQ(SelectedCount(*form.List1), 0);
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(Form2Test, SelectAllOnAnEmptyListDoesNothing)
{
    // Each list empty in turn while the other holds a selection and a current item that
    // neither of the empty list's buttons may touch.
    struct Side {
        QListWidget* empty;
        QListWidget* other;
        const char* selectAll;
        const char* deselectAll;
    };
    // Both pairs of list and buttons go through the same steps, and SCOPED_TRACE names the Select
    // All button in any failure.
    for (const Side& side : {Side{form.List1, form.List2, "PushButton10", "PushButton11"},
                             Side{form.List2, form.List1, "PushButton8", "PushButton9"}}) {
        SCOPED_TRACE(side.selectAll);
        side.empty->clear();
        side.other->clear();
        side.other->addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        side.other->item(1)->setSelected(true);
        // The other list has b selected and c current, two different rows, so a change to either
        // one shows.
        side.other->setCurrentRow(2, QItemSelectionModel::NoUpdate);

        // Select, deselect and select again on the empty list must leave its current row at -1 and
        // the other list as it was.
        Click(side.selectAll);
        Click(side.deselectAll);
        Click(side.selectAll);

        EXPECT_EQ(side.empty->currentRow(), -1);
        EXPECT_EQ(SelectedTexts(*side.other), "b");
        EXPECT_EQ(side.other->currentRow(), 2);
    }
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(Form2Test, BackShowsTheGivenWindowAndHidesThisOne)
{
    QWidget setup;
    form.List1->addItems({QStringLiteral("kept")});
    form.List1->item(0)->setSelected(true);
    // setup is a local widget, so it only has to outlive the click.
    form.SetBackWindow(&setup);

    Click("PushButton2");
    EXPECT_TRUE(setup.isVisible());
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(form.List1->item(0)->isSelected()) << "nothing is cleared";
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(Form2Test, HelpNamesTheContactAddressInAPlainBox)
{
    // The scripted dialogs record the box rather than showing it, so its kind, title and text are
    // read without any user input.
    Click("PushButton12");
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, ShownBox::Kind::Message);
    EXPECT_EQ(dialogs.shown[0].title.toStdString(), "Bramblecast");
    EXPECT_EQ(dialogs.shown[0].text.toStdString(),
              "Questions? Please contact Team Keltwick at https://keltwick.example/contact");
}

TEST_F(Form2Test, PointerIsTheHandOverButtonsAndTheArrowElsewhereUnlessBusy)
{
    // The checks below need the custom hand; without it kPointerCustom could not be told from the
    // arrow, so the test stops here.
    ASSERT_TRUE(form.Pointer().HasCustomPointer()) << "the hand beside the program was loaded";
    MoveOver(form.PushButton3);
    EXPECT_EQ(form.MousePointer(), kPointerCustom);
    EXPECT_EQ(form.cursor().shape(), Qt::BitmapCursor);
    // Moving onto the progress bar leaves the pointer as it was over PushButton3.
    MoveOver(form.ProgressBar1);
    EXPECT_EQ(form.MousePointer(), kPointerCustom) << "the progress bar changes nothing";
    MoveOver(form.List1->viewport());
    EXPECT_EQ(form.MousePointer(), kPointerDefault);
    // PushButton12 sets the hand first. A point near Frame2's bottom-left corner, away from its
    // buttons, must then bring the arrow back.
    MoveOver(form.PushButton12);
    QTest::mouseMove(form.Frame2, QPoint(5, form.Frame2->height() - 5));
    EXPECT_EQ(form.MousePointer(), kPointerDefault);

    // Once the hourglass is set, moves over a button, a list viewport, a frame and the bare form
    // all leave it in place, and the form's cursor is Qt's wait cursor.
    form.SetMousePointer(kPointerHourglass);
    for (QWidget* w : std::initializer_list<QWidget*>{form.PushButton5, form.List2->viewport(), form.Frame1})
        MoveOver(w);
    QTest::mouseMove(&form, QPoint(2, 2));
    EXPECT_EQ(form.MousePointer(), kPointerHourglass);
    EXPECT_EQ(form.cursor().shape(), Qt::WaitCursor);
}

TEST_F(Form2Test, ClicksAreIgnoredWhileACommandWorks)
{
    form.List1->addItems({QStringLiteral("a"), QStringLiteral("b")});
    // Both clicks are queued on zero-delay timers, so they are delivered only when Yield processes
    // events inside the running command.
    bool ran = form.Commands().Run([&] {
        QTimer::singleShot(0, [&] { Click("PushButton10"); });
        QTimer::singleShot(0, [&] { Click("PushButton12"); });
        for (int i = 0; i < 5; ++i)
            form.Yield();
    });
    EXPECT_TRUE(ran);
    // Neither the Select All click nor the Help click had any effect while the command ran.
    EXPECT_EQ(SelectedCount(*form.List1), 0);
    EXPECT_TRUE(dialogs.shown.empty());

    Click("PushButton10");
    EXPECT_EQ(SelectedCount(*form.List1), 2) << "clicks work again once the command ended";
}

TEST_F(Form2Test, ClosingTheIdleWindowEndsTheProgram)
{
    // programEndRequested is counted rather than acted on, so the test process keeps running.
    QSignalSpy ends(&form, &Form2::programEndRequested);
    form.close();
    EXPECT_EQ(ends.count(), 1);
}

TEST_F(Form2Test, ClosingDuringACommandClosesItsConnectionAndEndsTheProgram)
{
    test::ScratchMySqlDatabase database;
    login = database.Login();
    QSignalSpy ends(&form, &Form2::programEndRequested);
    std::string connectionId;
    bool yieldReturnedAfterClose = false;

    // The command opens its own connection, records its server id, schedules the close and yields.
    // The check after Run expects that no Yield call returns once the window is hidden, so 1000 is
    // only an upper bound on the loop.
    form.Commands().Run([&] {
        Connection connection;
        connection.Open(MySQLConnectionString(login));
        RecordSet id = connection.Execute("SELECT CONNECTION_ID()");
        connectionId = id.Fields(0).Value.ToText();
        QTimer::singleShot(0, &form, &QWidget::close);
        for (int i = 0; i < 1000; ++i) {
            form.Yield();
            yieldReturnedAfterClose = !form.isVisible();
        }
    });

    EXPECT_FALSE(yieldReturnedAfterClose);
    EXPECT_EQ(ends.count(), 1);
    ASSERT_FALSE(connectionId.empty());
    // The server may take a moment to drop a closed connection. The count is polled up to 100
    // times at 50 ms, about 5 seconds, until the id is gone, and count keeps the last reading for
    // the failure message.
    const std::string stillThere =
        "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = " + connectionId;
    std::optional<std::string> count;
    for (int attempt = 0; attempt < 100; ++attempt) {
        count = database.Query(stillThere).at(0).at(0);
        if (count == "0")
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(count, std::optional<std::string>("0")) << "the command's connection was closed";
}
