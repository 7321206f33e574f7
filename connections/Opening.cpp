/*
 * Checks whether a login can open a MySQL or Firebird connection by building that engine's
 * connection string, opening a local Connection, and reporting a thrown DataAccessError as
 * kFailure.
 */
#include "Opening.h"

#include "DataAccess.h"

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

SuccessFlag OpenFireBirdConnection(const LoginDetails& login) { return TryOpen(FireBirdConnectionString(login)); }

}  // namespace bramblecast
