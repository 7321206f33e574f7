/*
 * Builds the main window from twip geometry: two group boxes, each with a table list and five
 * buttons, then the progress bar and two bottom buttons. The constructor's order matters: the
 * controls are created first because the tab order, the pointer rules and the command bindings all
 * reach them, and Form_Load runs last to settle the height. Select all and deselect all for both
 * lists share SetAllSelected; "< Back" and "Help" are handled here, while the table commands are
 * bound here and defined in Form2Commands.cpp.
 */
#include "catalogue/Form2.h"

#include "catalogue/ListItemAt.h"

#include "app/shell/Artwork.h"
#include "app/shell/Dialogs.h"
#include "app/shell/ErrorReport.h"
#include "app/shell/WindowHelpers.h"

#include <QGroupBox>
#include <QKeySequence>
#include <QShortcut>
#include <QProgressBar>
#include <QPushButton>

#include <stdexcept>
#include <string>

namespace bramblecast {

namespace {

// The two 3840-twip frames at 120 and 4080 end at 7920, leaving 120 twips at the right as at the
// left.
constexpr int kClientWidthTwips = 8040;
constexpr int kDesignClientHeightTwips = 5505;
// "< Back": its top and height decide the window's height at load.
constexpr int kBackTop = 4980;
constexpr int kBackHeight = 405;
// The window's height is set at load to the bottom buttons' lower edge plus 580
// twips, a height that counts the title bar and borders. Qt sizes the client area,
// so the 460 twips of a standard title bar and border are taken off again: the client
// area ends 120 twips below the buttons, the same margin as at the sides.
constexpr int kBelowBottomButtonsTwips = 580;
constexpr int kTitleBarAndBordersTwips = 460;

}  // namespace

Form2::Form2(Dialogs& dialogs, LoginSource currentLogin, QWidget* parent)
    : CommandWindow(parent), dialogs_(dialogs), currentLogin_(std::move(currentLogin))
{
    setObjectName(QStringLiteral("Form2"));
    setFont(ArialBold(9));
    // The size is fixed from the start; Form_Load later replaces only the height.
    setFixedSize(TwipsToPixels(kClientWidthTwips), TwipsToPixels(kDesignClientHeightTwips));
    CreateControls();
    SetTabOrder();
    SetPointerRules();
    ConnectCommands();
    Form_Load();
}

void Form2::CreateControls()
{
    Frame1 = new QGroupBox(QStringLiteral("MySQL Tables"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    // A child's rectangle is relative to its parent, so the list and buttons below are placed
    // inside the frame.
    Frame1->setGeometry(TwipsRect(120, 120, 3840, 4215));
    List1 = new TableList(Frame1);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setGeometry(TwipsRect(240, 360, 3330, 1635));
    // Both frames use the same rectangles for their controls, so the two columns line up.
    PushButton10 = MakeButton(Frame1, "PushButton10", QStringLiteral("Select All"), TwipsRect(240, 2100, 1600, 400));
    PushButton11 = MakeButton(Frame1, "PushButton11", QStringLiteral("Deselect All"), TwipsRect(1960, 2100, 1600, 400));
    PushButton3 = MakeButton(Frame1, "PushButton3", QStringLiteral("Send Table/s To Firebird"),
                             TwipsRect(240, 2600, 3330, 405));
    PushButton1 = MakeButton(Frame1, "PushButton1", QStringLiteral("Delete Table/s"), TwipsRect(240, 3100, 3330, 405));
    PushButton6 = MakeButton(Frame1, "PushButton6", QStringLiteral("Rename Table"), TwipsRect(240, 3600, 3330, 405));

    Frame2 = new QGroupBox(QStringLiteral("Firebird or Interbase Tables"), this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    Frame2->setGeometry(TwipsRect(4080, 120, 3840, 4215));
    List2 = new TableList(Frame2);
    List2->setObjectName(QStringLiteral("List2"));
    List2->setGeometry(TwipsRect(240, 360, 3330, 1635));
    PushButton8 = MakeButton(Frame2, "PushButton8", QStringLiteral("Select All"), TwipsRect(240, 2100, 1600, 400));
    PushButton9 = MakeButton(Frame2, "PushButton9", QStringLiteral("Deselect All"), TwipsRect(1960, 2100, 1600, 400));
    PushButton4 = MakeButton(Frame2, "PushButton4", QStringLiteral("Send Table/s To MySQL"),
                             TwipsRect(240, 2600, 3330, 405));
    PushButton5 = MakeButton(Frame2, "PushButton5", QStringLiteral("Delete Table/s"), TwipsRect(240, 3100, 3330, 405));
    PushButton7 = MakeButton(Frame2, "PushButton7", QStringLiteral("Rename Table"), TwipsRect(240, 3600, 3330, 405));

    // The value is a percentage of a table's rows, set row by row while a table is sent.
    ProgressBar1 = new CopyProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setAccessibleName(QStringLiteral("Progress Bar"));
    ProgressBar1->setGeometry(TwipsRect(120, 4460, 7800, 405));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);

    // Help sits at the same top and height; moving either bottom button means changing kBackTop
    // and kBackHeight with it, since the window's height is derived from them.
    PushButton2 = MakeButton(this, "PushButton2", QStringLiteral("< Back"), TwipsRect(120, kBackTop, 3840, kBackHeight));
    PushButton12 = MakeButton(this, "PushButton12", QStringLiteral("Help"), TwipsRect(4080, 4980, 3840, 405));
}

void Form2::SetTabOrder()
{
    // The frames and lists come first, with "< Back" straight after List2, then the buttons of
    // each frame, the bar and Help.
    const QList<QWidget*> order{Frame1,      List1,       Frame2,      List2,       PushButton2,  PushButton10,
                                PushButton11, PushButton3, PushButton1, PushButton6, PushButton8,  PushButton9,
                                PushButton4,  PushButton5, PushButton7, ProgressBar1, PushButton12};
    ChainTabOrder(order);
}

void Form2::SetPointerRules()
{
    using Rule = WindowPointer::MoveRule;
    // Each list's viewport gets its own rule, as the pointer over a list's items is over the
    // viewport rather than the list.
    for (QWidget* surface : std::initializer_list<QWidget*>{this, Frame1, Frame2, List1, List1->viewport(), List2,
                                                            List2->viewport()})
        Pointer().SetMoveRule(*surface, Rule::ArrowUnlessBusy);
    // findChildren searches all descendants, so this reaches the buttons inside both frames as
    // well as the two at the bottom.
    for (QPushButton* button : findChildren<QPushButton*>())
        Pointer().SetMoveRule(*button, Rule::HandUnlessBusy);
    // The bar keeps whatever pointer is already showing.
    Pointer().SetMoveRule(*ProgressBar1, Rule::NoChange);
}

void Form2::ConnectCommands()
{
    BindCommand(PushButton1, &Form2::PushButton1_Click);
    BindCommand(PushButton2, &Form2::PushButton2_Click);
    BindCommand(PushButton3, &Form2::PushButton3_Click);
    BindCommand(PushButton4, &Form2::PushButton4_Click);
    BindCommand(PushButton5, &Form2::PushButton5_Click);
    BindCommand(PushButton6, &Form2::PushButton6_Click);
    BindCommand(PushButton7, &Form2::PushButton7_Click);
    BindCommand(PushButton8, &Form2::PushButton8_Click);
    BindCommand(PushButton9, &Form2::PushButton9_Click);
    BindCommand(PushButton10, &Form2::PushButton10_Click);
    BindCommand(PushButton11, &Form2::PushButton11_Click);
    BindCommand(PushButton12, &Form2::PushButton12_Click);
    // Esc asks a long send to stop; the command asks whether to, at its next row.
    auto* stop = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(stop, &QShortcut::activated, this, [this] { Commands().RequestStop(); });
}

void Form2::Form_Load()
{
    ApplySystemColors(*this);
    setWindowIcon(ProgramIcon());
    CenterForm(*this);
    Pointer().LoadHandPointer(ProgramFolder());
    setWindowTitle(kApplicationTitle);
    // The width stays; the height works out to 4980 + 405 + 580 − 460 = 5505 twips, the design
    // height, so the client area ends 120 twips below the bottom buttons.
    setFixedSize(width(),
                 TwipsToPixels(kBackTop + kBackHeight + kBelowBottomButtonsTwips - kTitleBarAndBordersTwips));
}

void Form2::SetAllSelected(QListWidget& list, QStringView handler, bool selected)
{
    ErrorTrap trap(dialogs_, HandlerLocation(u"Form2", handler));
    int last = -1;
    // The count is read once; an empty list gives -1 and the loop does not run.
    trap.Step(100, [&] { last = list.count() - 1; });
    for (int index = 0; index <= last; ++index)
        trap.Step(102, [&] { ListItemAt(list, index).setSelected(selected); });
    // A list that has every item selected but no current item would fail the
    // commands' "select a table" check; the first item becomes the current one.
    if (selected)
        trap.Step(106, [&] {
            // NoUpdate makes the first item current without changing the selection just made.
            if (list.currentRow() == -1 && list.count() > 0)
                list.setCurrentRow(0, QItemSelectionModel::NoUpdate);
        });
}

void Form2::PushButton10_Click() { SetAllSelected(*List1, u"PushButton10_Click", true); }
void Form2::PushButton11_Click() { SetAllSelected(*List1, u"PushButton11_Click", false); }
void Form2::PushButton8_Click() { SetAllSelected(*List2, u"PushButton8_Click", true); }
void Form2::PushButton9_Click() { SetAllSelected(*List2, u"PushButton9_Click", false); }

void Form2::PushButton2_Click()
{
    ErrorTrap trap(dialogs_, HandlerLocation(u"Form2", u"PushButton2_Click"));
    // Until there is a window to go back to, hiding this one would leave the program
    // running with no window at all.
    if (!backWindow_)
        return;
    // Showing the other window before hiding this one keeps a window on screen throughout.
    trap.Step(100, [&] { backWindow_->show(); });
    trap.Step(102, [&] { hide(); });
}

void Form2::PushButton12_Click()
{
    ErrorTrap trap(dialogs_, HandlerLocation(u"Form2", u"PushButton12_Click"));
    trap.Step(100, [&] {
        dialogs_.ShowMessage(QStringLiteral("Questions? Please contact Team Keltwick at ") + kContactAddress);
    });
}

}  // namespace bramblecast
