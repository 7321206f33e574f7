/*
 * Checks a login by opening a local Connection with the engine's connection string. A
 * DataAccessError becomes kFailure, while any other exception propagates, and the Connection is
 * destroyed on either return.
 */
#include "connections/access/Opening.h"

#include "connections/access/DataAccess.h"

namespace bramblecast {

namespace {

SuccessFlag TryOpen(const std::string& connectionString)
{
    Connection connection;
    try {
        connection.Open(connectionString);
        return kSuccess;
    } catch (const DataAccessError&) {
        return kFailure;
    }
}

}  // namespace

SuccessFlag OpenMySQLConnection(const LoginDetails& login) { return TryOpen(MySQLConnectionString(login)); }

SuccessFlag OpenFireBirdConnection(const LoginDetails& login) { return TryOpen(FirebirdConnectionString(login)); }

}  // namespace bramblecast
