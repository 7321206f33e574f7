/*
 * Builds a terminal run's login details and reads a typed password without echo. TerminalLogin
 * lays each given override over the remembered details, keeps a remembered password only while its
 * side is reached exactly as it was remembered, and then, for each side the command uses, takes
 * the environment variable, else that kept password, else what `ask` returns.
 * AskPasswordOnTerminal is the prompt that can be passed as `ask`.
 */
#include "app/terminal/TerminalLogin.h"

#include <QByteArray>

#include <cstdio>
#include <termios.h>
#include <unistd.h>

namespace bramblecast {

namespace {

std::optional<std::string> FromEnvironment(const char* variable)
{
    // An unset variable gives nothing; a set but empty one gives an empty password, which still
    // beats the remembered and asked ones.
    if (!qEnvironmentVariableIsSet(variable))
        return std::nullopt;
    return qgetenv(variable).toStdString();
}

// A database named with its server ("host:/path", "host/port:/path") is opened
// through that server, which checks the password; a plain path is opened here.
bool ThroughAServer(const std::string& database)
{
    // For example, "db:/data/a.fdb" goes through a server, while "/data/a.fdb" and "a.fdb" are
    // opened here.
    return !database.empty() && database.front() != '/' && database.find(':') != std::string::npos;
}

}  // namespace

std::optional<std::string> AskPasswordOnTerminal(const QString& prompt)
{
    if (!::isatty(STDIN_FILENO))
        return std::nullopt;
    // The echo goes off before the prompt shows: what is typed once it shows is
    // neither shown nor thrown away.
    termios old {};
    // If the settings cannot be read, the prompt still shows, but what is typed is echoed.
    const bool quiet = ::tcgetattr(STDIN_FILENO, &old) == 0;
    if (quiet) {
        termios noEcho = old;
        noEcho.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        // The newline stays echoed so that the next output starts on a fresh line.
        noEcho.c_lflag |= ECHONL;
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &noEcho);
    }
    std::fputs(prompt.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    std::string password;
    // Stops at the newline or at EOF; EOF before any character gives an empty password, not
    // nothing.
    for (int c; (c = std::getchar()) != EOF && c != '\n';)
        password.push_back(static_cast<char>(c));
    if (quiet)
        ::tcsetattr(STDIN_FILENO, TCSANOW, &old);
    return password;
}

LoginDetails TerminalLogin(const RememberedLogin& remembered, const LoginOverrides& overrides, bool mysql,
                           bool firebird, const PasswordPrompt& ask)
{
    const LoginDetails& kept = remembered.details;
    LoginDetails login = kept;
    const auto apply = [](std::string& detail, const std::optional<std::string>& given) {
        if (given)
            detail = *given;
    };
    apply(login.myServer, overrides.myServer);
    apply(login.myPort, overrides.myPort);
    apply(login.myUser, overrides.myUser);
    apply(login.myDatabase, overrides.myDatabase);
    apply(login.fireBirdDatabase, overrides.fireBirdDatabase);
    apply(login.fireBirdUser, overrides.fireBirdUser);

    // The overrides are already applied here, so moving myPort from 3306 to 3307 drops the kept
    // MySQL password.
    const bool mySqlPasswordFits = remembered.myPasswordKept && login.myServer == kept.myServer &&
                                   login.myPort == kept.myPort && login.myUser == kept.myUser;
    const bool firebirdPasswordFits = remembered.fireBirdPasswordKept &&
                                      login.fireBirdDatabase == kept.fireBirdDatabase &&
                                      login.fireBirdUser == kept.fireBirdUser;
    // Cleared now, so a side left unused, or one whose prompt gets no answer, never carries a
    // password that does not fit.
    if (!mySqlPasswordFits)
        login.myPassword.clear();
    if (!firebirdPasswordFits)
        login.fireBirdPassword.clear();

    if (mysql) {
        if (const auto given = FromEnvironment(kMySqlPasswordVariable))
            login.myPassword = *given;
        else if (!mySqlPasswordFits)
            login.myPassword = ask(QStringLiteral("MySQL password for %1 on %2: ")
                                       .arg(QString::fromStdString(login.myUser), QString::fromStdString(login.myServer)))
                                   .value_or(std::string());
    }
    if (firebird) {
        if (const auto given = FromEnvironment(kFirebirdPasswordVariable))
            login.fireBirdPassword = *given;
        else if (!firebirdPasswordFits && ThroughAServer(login.fireBirdDatabase))
            login.fireBirdPassword = ask(QStringLiteral("Firebird password for %1 on %2: ")
                                             .arg(QString::fromStdString(login.fireBirdUser),
                                                  QString::fromStdString(login.fireBirdDatabase)))
                                         .value_or(std::string());
    }
    return login;
}

}  // namespace bramblecast
