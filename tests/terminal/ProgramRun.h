#pragma once

// The built program run as a process of its own, as a script or a person at a
// terminal runs it: no display variable, a settings folder of the test's own.

#include <QProcessEnvironment>

#include <functional>
#include <QString>
#include <QStringList>

namespace bramblecast::test {

struct ProgramRun {
    int status = -1;
    QString out;
    QString err;
};

// The environment of the test without QT_QPA_PLATFORM, DISPLAY and WAYLAND_DISPLAY,
// and with XDG_CONFIG_HOME at `settingsFolder`.
QProcessEnvironment WithoutDisplay(const QString& settingsFolder);

// bin/bramblecast with `arguments`, stdout and stderr each a pipe.
ProgramRun RunProgram(const QStringList& arguments, const QProcessEnvironment& environment);

// The same with stdin, stdout and stderr on a pseudo-terminal; `input` is typed once
// the program has written `waitFor` (when given). What the terminal showed comes back
// in `out`.
ProgramRun RunProgramOnTerminal(const QStringList& arguments, const QProcessEnvironment& environment,
                                const QString& waitFor = {}, const QByteArray& input = {});

// The same, with `signal` sent to the program once `due` says so (asked every 20 ms
// while it runs); `signalled` tells whether it came to that before the program ended.
ProgramRun RunProgramUntil(const QStringList& arguments, const QProcessEnvironment& environment,
                           const std::function<bool()>& due, int signal, bool& signalled);

}  // namespace bramblecast::test
