// The program starts with the setup window's load sequence; when both databases open
// it goes straight on to the main window.
#include "app/startup/ProgramFiles.h"
#include "app/shell/Artwork.h"
#include "app/shell/QtDialogs.h"
#include "app/shell/WindowHelpers.h"
#include "app/startup/StartUp.h"
#include "app/startup/TerminationSignals.h"
#include "connections/access/DataAccess.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Bramblecast"));
    QApplication::setOrganizationName(QStringLiteral("Keltwick"));
    QApplication::setWindowIcon(bramblecast::ProgramIcon());
    // Ties the windows to the installed .desktop entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(BRAMBLECAST_APP_ID));

    if (QCoreApplication::arguments().contains(QStringLiteral("--check-files"))) {
        const bramblecast::ProgramFilesCheck check = bramblecast::CheckProgramFiles(bramblecast::ProgramFolder());
        std::puts(qPrintable(check.lines.join(QLatin1Char('\n'))));
        bramblecast::ShutDownDatabaseEngines();
        return check.allFound ? 0 : 1;
    }
    // Closing either window ends the program, also while the other one is hidden.
    QApplication::setQuitOnLastWindowClosed(false);

    bramblecast::QtDialogs dialogs;
    bramblecast::StartUp startUp(dialogs);
    QObject::connect(&startUp, &bramblecast::StartUp::programEndRequested, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    bramblecast::EndOnTerminationSignals([&startUp] { startUp.EndProgram(); });
    startUp.Form_Load();
    // Ctrl-C during the splash pause ends the program before its event loop runs.
    const int exitCode = startUp.EndRequested() ? 0 : app.exec();
    bramblecast::ShutDownDatabaseEngines();
    return exitCode;
}
