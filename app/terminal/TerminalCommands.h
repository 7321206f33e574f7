#pragma once

// The table commands from a terminal or a script: bramblecast list, send, delete and
// rename, on the login details the setup window remembers. They create no window and
// need no display: the caller runs them under a QCoreApplication.

#include <QStringList>

#include <cstdio>

namespace bramblecast {

// Exit statuses: every table a plain copy; something refused, widened, cut short or
// not carried; a usage error or a database that does not open.
inline constexpr int kExitDone = 0;
inline constexpr int kExitRemarks = 1;
inline constexpr int kExitUsage = 2;

// Whether the program's arguments (argv, the program's name first) name a verb or ask
// for the help or the version, which need no display.
bool IsTerminalCommand(int argc, char** argv);

// Runs the verb the arguments name (the program's name first) and gives the exit
// status. `out` receives what the command gives (names, the closing notice), `err`
// every failure and the progress.
int RunTerminalCommand(const QStringList& arguments, std::FILE* out = stdout, std::FILE* err = stderr);

}  // namespace bramblecast
