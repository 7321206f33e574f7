/*
 * Owns both windows, the splash and the settings store, and drives the start and the move to the
 * main window. Form_Load runs the setup window's load steps, each guarded where a failure must not
 * stop the start, then calls PushButton2_Click directly when both databases already open.
 * PushButton2_Click tests both openers, creates the main window on first use, fills both table
 * lists and swaps the windows, with every step routed through an ErrorTrap. Both windows forward
 * programEndRequested, which also sets endRequested_.
 */
#include "app/startup/StartUp.h"

#include "app/shell/Artwork.h"
#include "app/shell/Dialogs.h"
#include "app/shell/ErrorReport.h"
#include "connections/setup/Form1.h"
#include "catalogue/Form2.h"
#include "app/startup/Splash.h"
#include "catalogue/TableListing.h"
#include "catalogue/UnfinishedTables.h"
#include "app/shell/WindowHelpers.h"
#include "app/shell/WindowPointer.h"

#include <exception>
#include <stdexcept>

namespace bramblecast {

namespace {

// A step of the load sequence that fails is left out: the program starts without
// the skin or the hand rather than not at all.
template <class Step>
void SkipIfItFails(Step&& step)
{
    try {
        // Only std::exception is swallowed; other exceptions still leave the load sequence.
        step();
    } catch (const std::exception&) {
    }
}

}  // namespace

StartUp::StartUp(Dialogs& dialogs) : StartUp(dialogs, Options{ProgramFolder()}) {}

// settings_ is declared before form1_ and splash_, so it is constructed before they take
// references to it.
StartUp::StartUp(Dialogs& dialogs, Options options)
    : dialogs_(dialogs),
      options_(std::move(options)),
      form1_(std::make_unique<Form1>(dialogs, settings_)),
      splash_(std::make_unique<Splash>(settings_, options_.programFolder))
{
    settings_.SetWriteFailureHandler([this](const QString& message) { dialogs_.ShowMessage(message); });
    form1_->SetNextCommand([this] { PushButton2_Click(); });
    connect(form1_.get(), &Form1::programEndRequested, this, &StartUp::programEndRequested);
    // This connection also catches ends forwarded from either window, so EndRequested is true even
    // before the event loop runs.
    connect(this, &StartUp::programEndRequested, this, [this] { endRequested_ = true; });
}

StartUp::~StartUp() = default;

void StartUp::Form_Load()
{
    Form1& form = *form1_;
    SkipIfItFails([&] { LoadSkin(form, *form.SkinFramework1, options_.programFolder); });
    // Centring follows the skin, so it uses the window as skinned.
    SkipIfItFails([&] { CenterForm(form); });
    SkipIfItFails([&] { MaybeOpenMakerSite(); });
    form.setWindowTitle(kApplicationTitle);
    form.setWindowIcon(ProgramIcon());
    SkipIfItFails([&] { splash_->SplashShow(); });
    SkipIfItFails([&] { form.Pointer().LoadHandPointer(options_.programFolder); });
    form.RestoreLoginDetails();

    bool movedOn = false;
    // && stops early, so Firebird is not tried when MySQL fails.
    if (options_.openMySql(form.CurrentLogin()) == kSuccess &&
        options_.openFirebird(form.CurrentLogin()) == kSuccess) {
        form.Commands().Run([this] { PushButton2_Click(); });
        // Success is judged by whether the main window is visible, so any PushButton2_Click step
        // that stops short leaves the setup window shown.
        movedOn = form2_ && form2_->isVisible();
    }
    if (!movedOn)
        form.show();
}

void StartUp::EndProgram()
{
    // The main window exists only after the first "Next >".
    if (form2_)
        form2_->close();
    form1_->close();
}

Form2& StartUp::EnsureMainWindow()
{
    if (!form2_) {
        // The login is read through a callback, so the main window always sees the setup window's
        // current details.
        form2_ = std::make_unique<Form2>(dialogs_, [this] { return form1_->CurrentLogin(); });
        form2_->SetBackWindow(form1_.get());
        connect(form2_.get(), &Form2::programEndRequested, this, &StartUp::programEndRequested);
    }
    return *form2_;
}

void StartUp::PushButton2_Click()
{
    Form1& form = *form1_;
    ErrorTrap trap(dialogs_, HandlerLocation(u"Form1", u"PushButton2_Click"));
    // The hourglass is set first and reset at step 114 whatever the tests return.
    trap.Step(100, [&] { form.SetMousePointer(kPointerHourglass); });
    if (trap.Test(102, [&] { return options_.openMySql(form.CurrentLogin()) == kSuccess; }) &&
        trap.Test(104, [&] { return options_.openFirebird(form.CurrentLogin()) == kSuccess; })) {
        // EnsureMainWindow creates the window on its first call; later calls reuse it.
        trap.Step(106, [&] { FillMySQLTableList(*EnsureMainWindow().List1, form.CurrentLogin()); });
        trap.Step(108, [&] { FillFireBirdTableList(*EnsureMainWindow().List2, form.CurrentLogin()); });
        trap.Step(110, [&] { EnsureMainWindow().show(); });
        trap.Step(112, [&] { form.hide(); });
    }
    trap.Step(114, [&] { form.SetMousePointer(kPointerDefault); });
    // With the lists shown, what a copy left unfinished on either side is named.
    if (form2_ && form2_->isVisible())
        trap.Step(116, [&] { TellOfUnfinishedTables(dialogs_, form.CurrentLogin()); });
}

}  // namespace bramblecast
