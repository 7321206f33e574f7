// The program starts with the setup window's load sequence; when both databases open
// it goes straight on to the main window. The verbs of the terminal and the check of
// the program's files run before any window exists, without a display.
#include "app/startup/ProgramFiles.h"
#include "app/shell/Artwork.h"
#include "app/shell/QtDialogs.h"
#include "app/shell/WindowHelpers.h"
#include "app/startup/StartUp.h"
#include "app/startup/TerminationSignals.h"
#include "app/terminal/TerminalCommands.h"
#include "connections/access/DataAccess.h"

#include <QApplication>

#include <cstdio>
#include <cstring>

namespace {

void NameTheProgram()
{
    QCoreApplication::setApplicationName(QStringLiteral("Bramblecast"));
    QCoreApplication::setOrganizationName(QStringLiteral("Keltwick"));
    QCoreApplication::setApplicationVersion(QStringLiteral(BRAMBLECAST_VERSION));
}

bool ChecksFiles(int argc, char** argv)
{
    for (int index = 1; index < argc; ++index)
        if (std::strcmp(argv[index], "--check-files") == 0)
            return true;
    return false;
}

int RunWithoutDisplay(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    NameTheProgram();
    int status = 0;
    if (ChecksFiles(argc, argv)) {
        const bramblecast::ProgramFilesCheck check = bramblecast::CheckProgramFiles(bramblecast::ProgramFolder());
        std::puts(qPrintable(check.lines.join(QLatin1Char('\n'))));
        status = check.allFound ? 0 : 1;
    } else {
        status = bramblecast::RunTerminalCommand(QCoreApplication::arguments());
    }
    bramblecast::ShutDownDatabaseEngines();
    return status;
}

}  // namespace

int main(int argc, char** argv)
{
    if (ChecksFiles(argc, argv) || bramblecast::IsTerminalCommand(argc, argv))
        return RunWithoutDisplay(argc, argv);

    QApplication app(argc, argv);
    NameTheProgram();
    QApplication::setWindowIcon(bramblecast::ProgramIcon());
    // Ties the windows to the installed .desktop entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(BRAMBLECAST_APP_ID));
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
