/*
 * Firebird entry points: opening a session and creating a database file both throw
 * DataAccessError, ignoring every argument.
 */
#include "Backend.h"

namespace bramblecast::detail {

std::unique_ptr<Session> OpenFirebirdSession(const FireBirdTarget&, const SessionOptions&)
{
    throw DataAccessError("Firebird sessions are not built yet");
}

void CreateFirebirdDatabaseFile(const std::string&, const std::string&, const std::string&)
{
    throw DataAccessError("Firebird sessions are not built yet");
}

}  // namespace bramblecast::detail
