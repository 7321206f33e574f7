// Renders every window of the program to PNG files, the way a user sees them, for a
// look at the layout: bc_screenshots <folder>.
#include "Artwork.h"
#include "ErrorReport.h"
#include "Form2.h"
#include "QtDialogs.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QProgressBar>
#include "WindowHelpers.h"

#include <cstdio>

namespace {

// Answers nothing: the pictures need no command to run.
class SilentDialogs : public bramblecast::Dialogs {
public:
    // Messages and errors are dropped and every yes/no question gets No, so no modal box opens
    // while the windows are rendered.
    void ShowMessage(const QString&) override {}
    void ShowError(const QString&) override {}
    bramblecast::QuestionAnswer AskYesNo(const QString&, const QString&) override
    {
        return bramblecast::QuestionAnswer::No;
    }
    QString InputBox(const QString&, const QString&) override { return {}; }
    QString ChooseFileToOpen(const bramblecast::CommonDialog&) override { return {}; }
};

// Shows the window and runs pending events first, so its layout and painting are done before
// grab() copies it. Prints the written path on stdout, or prints the failing path on stderr and
// returns false.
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

}  // namespace

int main(int argc, char** argv)
{
    // Uses the offscreen platform only when none is set, so the tool runs without a display while
    // a caller can still choose a real platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QDir folder(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("shots"));
    if (!folder.mkpath(QStringLiteral(".")))
        return 1;

    SilentDialogs dialogs;
    bramblecast::Form2 mainWindow(dialogs, [] { return bramblecast::LoginDetails{}; });
    mainWindow.List1->addItems({QStringLiteral("customers"), QStringLiteral("invoice_lines"),
                                QStringLiteral("Orders"), QStringLiteral("products"), QStringLiteral("suppliers"),
                                QStringLiteral("warehouse_stock")});
    mainWindow.List2->addItems({QStringLiteral("CUSTOMERS"), QStringLiteral("EMPLOYEES"), QStringLiteral("SALES")});
    mainWindow.List1->item(0)->setSelected(true);
    mainWindow.List1->item(2)->setSelected(true);
    // NoUpdate moves the current row to the third item without touching the selection, so the
    // first and third items both show as selected.
    mainWindow.List1->setCurrentRow(2, QItemSelectionModel::NoUpdate);
    bool ok = Save(mainWindow, folder, QStringLiteral("main-window.png"));

    // The bar is set partway for the second picture and reset to 0 afterwards, so later pictures
    // show it empty.
    mainWindow.ProgressBar1->setValue(40);
    // Each later save is written as Save(...) && ok, so every picture is still attempted after an
    // earlier failure, and any failure makes the exit status 1.
    ok = Save(mainWindow, folder, QStringLiteral("main-window-transfer.png")) && ok;
    mainWindow.ProgressBar1->setValue(0);

    const QString report = bramblecast::ErrorReportText(
        QStringLiteral("Table unknown\nORDERS"),
        bramblecast::HandlerLocation(u"Form2", u"PushButton3_Click"), 224,
        QStringLiteral("CREATE TABLE \"Orders\"(\"id\" INTEGER,\"placed\" DATE,\"total\" NUMERIC(10,2))"));
    auto errorBox = bramblecast::QtDialogs::ErrorBox(report);
    ok = Save(*errorBox, folder, QStringLiteral("error-box.png")) && ok;

    auto helpBox = bramblecast::QtDialogs::MessageBox(
        QStringLiteral("Questions? Please contact Team Keltwick at ") + bramblecast::kContactAddress);
    ok = Save(*helpBox, folder, QStringLiteral("help-box.png")) && ok;

    const QString iconPath = folder.filePath(QStringLiteral("program-icon.png"));
    if (bramblecast::ProgramIconImage(128).save(iconPath))
        std::printf("%s\n", qPrintable(iconPath));
    else
        ok = false;
    return ok ? 0 : 1;
}
