#pragma once

// The login details of a terminal run: those the setup window remembers, each
// replaced by its option when one is given, and the passwords from the environment,
// from what is remembered, or asked for. Nothing here writes the settings file.

#include "connections/access/ConnectionString.h"

#include <QString>

#include <functional>
#include <optional>
#include <string>

namespace bramblecast {

inline constexpr char kMySqlPasswordVariable[] = "BRAMBLECAST_MYSQL_PASSWORD";
inline constexpr char kFirebirdPasswordVariable[] = "BRAMBLECAST_FIREBIRD_PASSWORD";

struct LoginOverrides {
    std::optional<std::string> myServer;
    std::optional<std::string> myPort;
    std::optional<std::string> myUser;
    std::optional<std::string> myDatabase;
    std::optional<std::string> fireBirdDatabase;
    std::optional<std::string> fireBirdUser;
};

struct RememberedLogin {
    LoginDetails details;
    // Whether a password, even an empty one, is remembered for each side.
    bool myPasswordKept = false;
    bool fireBirdPasswordKept = false;
};

// Asks for a password with `prompt`; nothing when there is nobody to ask.
using PasswordPrompt = std::function<std::optional<std::string>(const QString& prompt)>;

// On the terminal of stdin, without echo; nothing when stdin is not a terminal.
std::optional<std::string> AskPasswordOnTerminal(const QString& prompt);

// The details for the sides a command uses. A side's password is the one in its
// environment variable; else the remembered one, when one is remembered and the side
// is reached as it was remembered (the same server, port and user, or database file
// and user: a password is never sent where it was not given); else the one asked for,
// or none. A Firebird database opened by the embedded engine checks no password, so
// none is asked for it.
LoginDetails TerminalLogin(const RememberedLogin& remembered, const LoginOverrides& overrides, bool mysql,
                           bool firebird, const PasswordPrompt& ask);

}  // namespace bramblecast
