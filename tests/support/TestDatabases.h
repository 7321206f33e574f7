#pragma once

// Real databases for the tests: a database of its own on the MariaDB server that the
// test script started, and an empty Firebird file in a temporary folder. Statements
// here go through the client libraries directly, apart from the code under test.

#include "connections/access/ConnectionString.h"
#include "connections/access/DataAccess.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace bramblecast::test {

struct MySqlServer {
    std::string host;
    std::string port;
    std::string user;
    std::string password;
};

// The server named by BRAMBLECAST_TEST_MYSQL_*; throws with a message saying how to
// start one when it is not there, so a test that needs it fails rather than passes.
const MySqlServer& TestMySqlServer();

// A MariaDB server of the test's own, for tests that change what the server does for
// every connection (SET GLOBAL): started in a temporary folder on a free port by
// scripts/mariadb-sandbox, and stopped when this ends.
class MySqlServerOfItsOwn {
public:
    MySqlServerOfItsOwn();
    ~MySqlServerOfItsOwn();
    MySqlServerOfItsOwn(const MySqlServerOfItsOwn&) = delete;
    MySqlServerOfItsOwn& operator=(const MySqlServerOfItsOwn&) = delete;

    const MySqlServer& Server() const { return server_; }
    // Runs one statement outside any database.
    void Execute(const std::string& statement);

private:
    std::string folder_;
    MySqlServer server_;
};

using Rows = std::vector<std::vector<std::optional<std::string>>>;

class ScratchMySqlDatabase {
public:
    // On the test server, or on `server`, with `characterSet` as the database's default.
    ScratchMySqlDatabase();
    explicit ScratchMySqlDatabase(const MySqlServer& server, const std::string& characterSet = "utf8mb4");
    ~ScratchMySqlDatabase();
    ScratchMySqlDatabase(const ScratchMySqlDatabase&) = delete;
    ScratchMySqlDatabase& operator=(const ScratchMySqlDatabase&) = delete;

    const std::string& name() const { return name_; }
    // Runs one statement in this database; throws with the server's message.
    void Execute(const std::string& statement);
    // Rows in the text protocol; a NULL is an empty optional.
    Rows Query(const std::string& statement);
    // Login details with the MySQL side pointing at this database.
    LoginDetails Login() const;

private:
    MySqlServer server_;
    std::string name_;
};

class ScratchFirebirdFile {
public:
    // With no default character set (NONE), or with `defaultCharacterSet` ("UTF8",
    // "WIN1252"); in a temporary folder of its own, or in `folder`.
    ScratchFirebirdFile();
    explicit ScratchFirebirdFile(const std::string& defaultCharacterSet, const std::string& folder = "");
    ~ScratchFirebirdFile();
    ScratchFirebirdFile(const ScratchFirebirdFile&) = delete;
    ScratchFirebirdFile& operator=(const ScratchFirebirdFile&) = delete;

    const std::string& path() const { return path_; }
    // Runs one statement, committed at once; throws with every line of the status.
    void Execute(const std::string& statement);
    // Login details with the Firebird side pointing at this file (user SYSDBA).
    LoginDetails Login() const;

private:
    std::string folder_;
    std::string path_;
};

struct FirebirdServer {
    std::string host;
    std::string port;
    std::string user;
    std::string password;
};

// The Firebird server named by BRAMBLECAST_TEST_FIREBIRD_*; throws with a message
// saying how to start one when it is not there, so a test that needs it fails.
const FirebirdServer& TestFirebirdServer();

// An empty database created through the test Firebird server, in a temporary folder of
// this machine that the server writes to. The server holds the file: it is reached
// only as host/port:/folder/test.fdb, never opened by the embedded engine.
class ScratchFirebirdServerDatabase {
public:
    ScratchFirebirdServerDatabase();
    // Drops the database through the server, so that the server lets go of the file.
    ~ScratchFirebirdServerDatabase();
    ScratchFirebirdServerDatabase(const ScratchFirebirdServerDatabase&) = delete;
    ScratchFirebirdServerDatabase& operator=(const ScratchFirebirdServerDatabase&) = delete;

    // As the database field holds it: 127.0.0.1/PORT:/folder/test.fdb.
    const std::string& path() const { return address_; }
    // Runs one statement through the server, committed at once.
    void Execute(const std::string& statement);
    // Login details with the Firebird side pointing at this database (SYSDBA and the
    // server's password).
    LoginDetails Login() const;

private:
    std::string folder_;
    std::string address_;
};

// Login details for both sides at once.
LoginDetails Logins(const ScratchMySqlDatabase& mysql, const ScratchFirebirdFile& firebird);
LoginDetails Logins(const ScratchMySqlDatabase& mysql, const ScratchFirebirdServerDatabase& firebird);

// A table (id, name) with the ids 1 to `rows`, each name "row <id>", filled in one
// statement on the server's side; the MySQL id column of `idType`.
void CreateNumberedTable(ScratchMySqlDatabase& mysql, const std::string& table, int rows,
                         const std::string& idType = "INT");
void CreateNumberedTable(ScratchFirebirdFile& firebird, const std::string& table, int rows);

// A name no other test run uses at the same time.
std::string UniqueName(const std::string& prefix);

// The number that a one-value query such as SELECT COUNT(*) gives.
std::int64_t Count(Connection& connection, const std::string& query);

}  // namespace bramblecast::test
