// Renders every window of the program to PNG files, the way a user sees them, for a
// look at the layout: bc_screenshots <folder> [<program folder>]. The program folder,
// where the splash picture and the hand pointer are, defaults to ../bin beside this
// tool. scripts/screenshots runs it on the
// demonstration databases, whose private settings folder points the program at both,
// so the start goes through the setup window's load sequence to the filled main window.
#include "app/shell/Artwork.h"
#include "app/shell/ErrorReport.h"
#include "connections/setup/Form1.h"
#include "catalogue/CommandFront.h"
#include "catalogue/Form2.h"
#include "app/shell/QtDialogs.h"
#include "app/startup/Splash.h"
#include "app/startup/StartUp.h"
#include "app/shell/WindowHelpers.h"
#include "transfer/UnfinishedCopy.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

namespace {

// Answers nothing: the pictures need no command to run.
class SilentDialogs : public bramblecast::Dialogs {
public:
    // Messages and errors are written to stderr, so an unexpected box during the start shows up in
    // the log. Every yes/no question is answered No.
    void ShowMessage(const QString& text) override { std::fprintf(stderr, "message: %s\n", qPrintable(text)); }
    void ShowError(const QString& text) override { std::fprintf(stderr, "error: %s\n", qPrintable(text)); }
    bramblecast::QuestionAnswer AskYesNo(const QString&, const QString&) override
    {
        return bramblecast::QuestionAnswer::No;
    }
    QString InputBox(const QString&, const QString&) override { return {}; }
    QString ChooseFileToOpen(const bramblecast::CommonDialog&) override { return {}; }
};

// Shows the window and processes pending events before grab(), so its layout and painting are
// complete. Reports the path on stdout, or the failure on stderr.
bool Save(QWidget& window, const QDir& folder, const QString& name)
{
    window.show();
    QApplication::processEvents();
    const QString path = folder.filePath(name);
    if (!window.grab().save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

// Sends `table` to Firebird as a user would and saves the window at the first yield
// past a third of its rows, with the progress bar's text as it reads then.
bool SaveDuringCopy(bramblecast::Form2& window, const QString& table, const QDir& folder, const QString& name)
{
    // Without an item whose whole text matches, nothing is copied and the picture counts as
    // failed.
    const QList<QListWidgetItem*> found = window.List1->findItems(table, Qt::MatchExactly);
    if (found.isEmpty()) {
        std::fprintf(stderr, "no table %s to copy for %s\n", qPrintable(table), qPrintable(name));
        return false;
    }
    // The chosen table becomes the only selected one when the button is clicked. NoUpdate moves
    // the current item without changing that selection.
    window.List1->clearSelection();
    found.first()->setSelected(true);
    window.List1->setCurrentItem(found.first(), QItemSelectionModel::NoUpdate);

    bool saved = false;
    // A zero-interval timer fires whenever the event loop gets control, which during the copy
    // happens where it yields. The first firing with the bar at 33 or more and a non-empty text
    // grabs the window; later firings do nothing.
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, &window, [&] {
        if (saved || window.ProgressBar1->value() < 33 || window.ProgressBar1->text().isEmpty())
            return;
        saved = true;
        const QString path = folder.filePath(name);
        if (window.grab().save(path))
            std::printf("%s: %s\n", qPrintable(path), qPrintable(window.ProgressBar1->text()));
        else
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    });
    watcher.start(0);
    // click() runs the button's handler before returning, so the watcher must already be running,
    // and saved is final once the call comes back.
    window.PushButton3->click();
    window.List1->clearSelection();
    if (!saved)
        std::fprintf(stderr, "the copy of %s showed no progress text to save as %s\n", qPrintable(table),
                     qPrintable(name));
    // saved is set before the grab is written, so the file check also turns a failed write into
    // false.
    return saved && QFileInfo::exists(folder.filePath(name));
}

// Takes the owning pointer, so a box from a QtDialogs factory stays alive during the save and is
// destroyed when the full expression ends.
bool SaveBox(const std::unique_ptr<QMessageBox>& box, const QDir& folder, const QString& name)
{
    return Save(*box, folder, name);
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Bramblecast"));
    const QDir folder(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("shots"));
    if (!folder.mkpath(QStringLiteral(".")))
        return 1;

    // Without a second argument, the program folder is ../bin resolved from ProgramFolder() and
    // made absolute.
    const QString programFolder = argc > 2 ? QString::fromLocal8Bit(argv[2])
                                           : QDir(bramblecast::ProgramFolder() + QStringLiteral("/../bin")).absolutePath();

    SilentDialogs dialogs;
    bramblecast::StartUp startUp(dialogs, bramblecast::StartUp::Options{programFolder});
    // Runs the real start sequence. Only when it ends with the main window visible are the
    // remaining pictures taken; otherwise the tool exits with 1.
    startUp.Form_Load();
    bramblecast::Form2* mainWindow = startUp.MainWindow();
    if (!mainWindow || !mainWindow->isVisible()) {
        std::fprintf(stderr, "the start did not reach the main window: are the demonstration databases "
                             "running and XDG_CONFIG_HOME pointing at their settings?\n");
        return 1;
    }

    bool ok = true;
    // The guard keeps item(2) in range when the main window lists fewer tables. Items 0 and 2 are
    // then both selected, with the current row on the third.
    if (mainWindow->List1->count() > 2) {
        mainWindow->List1->item(0)->setSelected(true);
        mainWindow->List1->item(2)->setSelected(true);
        mainWindow->List1->setCurrentRow(2, QItemSelectionModel::NoUpdate);
    }
    // Each save is written as ... && ok, so all pictures are attempted and any failure gives exit
    // status 1.
    ok = Save(*mainWindow, folder, QStringLiteral("main-window.png")) && ok;
    ok = SaveDuringCopy(*mainWindow, QStringLiteral("shipments"), folder, QStringLiteral("main-window-transfer.png"))
         && ok;

    bramblecast::Form1& setupWindow = startUp.SetupWindow();
    setupWindow.Text1->setFocus();
    ok = Save(setupWindow, folder, QStringLiteral("setup-window.png")) && ok;

    bramblecast::Splash& splash = startUp.SplashScreen();
    // A false result from PrepareToShow counts as a failure, because the splash picture is one of
    // the expected outputs.
    if (splash.PrepareToShow())
        ok = Save(splash, folder, QStringLiteral("splash.png")) && ok;
    else {
        std::fprintf(stderr, "no splash to show: Splash/ beside the program is empty or ShowAgain hides it\n");
        ok = false;
    }

    ok = SaveBox(bramblecast::QtDialogs::MessageBox(bramblecast::SetupHelpText()), folder,
                 QStringLiteral("setup-help-box.png")) && ok;
    ok = SaveBox(bramblecast::QtDialogs::MessageBox(bramblecast::kMySqlCouldNotConnect), folder,
                 QStringLiteral("mysql-could-not-connect-box.png")) && ok;

    const std::vector<bramblecast::UnfinishedTable> mysqlLeft{{"shipments", 40000}};
    const std::vector<bramblecast::UnfinishedTable> firebirdLeft{{"ORDERS (incomplete)", 1250}};
    ok = SaveBox(bramblecast::QtDialogs::MessageBox(
                     QString::fromStdString(bramblecast::UnfinishedTablesMessage(mysqlLeft, firebirdLeft))),
                 folder, QStringLiteral("unfinished-tables-box.png")) && ok;
    ok = SaveBox(bramblecast::QtDialogs::QuestionBox(
                     QStringLiteral("Stop copying shipments? The rows copied so far are kept as shipments (incomplete)."),
                     bramblecast::kStopQuestionTitle.toString()),
                 folder, QStringLiteral("stop-question-box.png")) && ok;

    const QString report = bramblecast::ErrorReportText(
        QStringLiteral("Table unknown\nORDERS"),
        bramblecast::HandlerLocation(u"Form2", u"PushButton3_Click"), 224,
        QStringLiteral("CREATE TABLE \"Orders\"(\"id\" INTEGER,\"placed\" DATE,\"total\" NUMERIC(10,2))"));
    ok = SaveBox(bramblecast::QtDialogs::ErrorBox(report), folder, QStringLiteral("error-box.png")) && ok;
    ok = SaveBox(bramblecast::QtDialogs::MessageBox(QStringLiteral("Questions? Please contact Team Keltwick at ") +
                                                    bramblecast::kContactAddress),
                 folder, QStringLiteral("help-box.png")) && ok;

    const QString iconPath = folder.filePath(QStringLiteral("program-icon.png"));
    if (bramblecast::ProgramIconImage(128).save(iconPath))
        std::printf("%s\n", qPrintable(iconPath));
    else
        ok = false;
    return ok ? 0 : 1;
}
