/*
 * Runs the built program as a child process. WithoutDisplay prepares its environment, and
 * RunProgramUntil drives it through QProcess with piped output, optionally sending one signal.
 * RunProgram is that with no signal. RunProgramOnTerminal forks the program onto a
 * pseudo-terminal, types input once a prompt shows and collects everything the terminal displayed.
 * Both runners give up after kLongestRunMs, kill a program still running then and mark the run as
 * unfinished.
 */
#include "tests/terminal/ProgramRun.h"

#include "app/shell/WindowHelpers.h"

#include <QElapsedTimer>
#include <QProcess>

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace bramblecast::test {

namespace {

// The program is the bramblecast executable in the folder that ProgramFolder gives.
QString Program() { return ProgramFolder() + QStringLiteral("/bramblecast"); }

// Two minutes: the cap on every run, after which the program is killed.
constexpr int kLongestRunMs = 120000;

}  // namespace

QProcessEnvironment WithoutDisplay(const QString& settingsFolder)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The password variables are removed as well, so the child sees only those a test inserts into
    // the returned environment afterwards.
    for (const char* variable : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "BRAMBLECAST_MYSQL_PASSWORD",
                                 "BRAMBLECAST_FIREBIRD_PASSWORD"})
        environment.remove(QString::fromLatin1(variable));
    // Points the program's per-user settings at the test's own folder instead of the real one.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), settingsFolder);
    return environment;
}

ProgramRun RunProgramUntil(const QStringList& arguments, const QProcessEnvironment& environment,
                           const std::function<bool()>& due, int signal, bool& signalled)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(Program(), arguments);
    ProgramRun run;
    signalled = false;
    QElapsedTimer running;
    running.start();
    if (process.waitForStarted()) {
        // Polls every 20 ms until the program ends or the cap passes. `due` is asked on each poll
        // until the signal has gone, and the signal is sent at most once.
        while (!process.waitForFinished(20) && running.elapsed() < kLongestRunMs) {
            if (!signalled && due()) {
                ::kill(static_cast<pid_t>(process.processId()), signal);
                signalled = true;
            }
        }
    }
    // Still running here means the cap was reached: the program is killed and reaped, and the run
    // keeps status -1 with only the marker in err.
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
        run.err = QStringLiteral("(did not run to its end)");
        return run;
    }
    // An abnormal end, such as the SIGKILL a test sends, gives status -1 rather than a stale exit
    // code.
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

ProgramRun RunProgram(const QStringList& arguments, const QProcessEnvironment& environment)
{
    bool signalled = false;
    // With `due` always false, the signal number 0 is never sent; this is a plain run with the
    // same cap.
    return RunProgramUntil(arguments, environment, [] { return false; }, 0, signalled);
}

ProgramRun RunProgramOnTerminal(const QStringList& arguments, const QProcessEnvironment& environment,
                                const QString& waitFor, const QByteArray& input)
{
    // Everything the child needs is made before the fork: only exec follows it.
    const QByteArray program = Program().toLocal8Bit();
    // argv[0] is the full program path, which execve also uses as the file to run.
    std::vector<QByteArray> argumentBytes{program};
    for (const QString& argument : arguments)
        argumentBytes.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    // The pointers point into argumentBytes, so that vector must not change or go away before
    // execve.
    for (QByteArray& bytes : argumentBytes)
        argv.push_back(bytes.data());
    argv.push_back(nullptr);
    std::vector<QByteArray> environmentBytes;
    for (const QString& entry : environment.toStringList())
        environmentBytes.push_back(entry.toLocal8Bit());
    std::vector<char*> envp;
    for (QByteArray& bytes : environmentBytes)
        envp.push_back(bytes.data());
    envp.push_back(nullptr);

    ProgramRun run;
    int terminal = -1;
    // On success, `terminal` receives the master side; the child's stdin, stdout and stderr are on
    // the slave side.
    const pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    // If the fork fails, the run comes back with status -1 and no output.
    if (child < 0)
        return run;
    if (child == 0) {
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    QByteArray shown;
    // With no input, `typed` starts true and nothing is ever written.
    bool typed = input.isEmpty();
    bool ended = false;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < kLongestRunMs) {
        // The prompt is searched for in everything shown so far, so a prompt split across two
        // reads still matches. An empty `waitFor` types the input at once.
        if (!typed && (waitFor.isEmpty() || shown.contains(waitFor.toUtf8()))) {
            ::write(terminal, input.constData(), static_cast<std::size_t>(input.size()));
            typed = true;
        }
        pollfd ready{terminal, POLLIN, 0};
        // A timeout or poll error just loops again, so the cap is still checked about every 100
        // ms.
        if (::poll(&ready, 1, 100) <= 0)
            continue;
        char buffer[4096];
        const ssize_t got = ::read(terminal, buffer, sizeof buffer);
        // The terminal reads as ended (EIO) once the program and every copy of its
        // side have gone.
        if (got <= 0) {
            ended = true;
            break;
        }
        shown.append(buffer, static_cast<qsizetype>(got));
    }
    ::close(terminal);
    // Only reaching the cap leaves `ended` false. The child is then killed and the marker is added
    // to what the terminal showed.
    if (!ended) {
        ::kill(child, SIGKILL);
        shown += "(did not run to its end)";
    }
    int status = 0;
    // Reaping also follows a kill. Only a normal exit sets the status; a killed child keeps -1.
    if (::waitpid(child, &status, 0) == child && WIFEXITED(status))
        run.status = WEXITSTATUS(status);
    run.out = QString::fromUtf8(shown);
    return run;
}

}  // namespace bramblecast::test
