/*
 * Provides the databases the tests run against: a shared MariaDB server read from environment
 * variables, a MariaDB server started for one test, scratch MariaDB databases, scratch Firebird
 * files, and scratch databases on a Firebird server. Each scratch object creates its database
 * under a unique or temporary name in its constructor and removes it again in its destructor,
 * reporting or ignoring failures there rather than throwing. Statements go through a connection
 * opened for each call: the MySQL C client for MariaDB, and the legacy ISC API or FirebirdProbe
 * for Firebird. Login and Logins fill LoginDetails so the code under test reaches the same
 * databases.
 */
#include "tests/support/TestDatabases.h"

#include "tests/support/FirebirdProbe.h"

#include <ibase.h>
#include <mysql.h>

#include <QDir>
#include <QTemporaryDir>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <unistd.h>

namespace bramblecast::test {

namespace {

// Only a missing required variable throws. An unset optional variable gives an empty string, which
// callers replace with their default; a variable set to empty gives the same.
std::string Env(const char* name, bool required)
{
    const char* value = std::getenv(name);
    if (!value && required)
        throw std::runtime_error(std::string("No test MariaDB server: ") + name
                                 + " is not set. Run the tests through scripts/test, which starts one.");
    return value ? value : "";
}

// Owns one MariaDB connection for its lifetime. An empty database name connects with no default
// database, which CREATE and DROP DATABASE need.
class MySqlHandle {
public:
    MySqlHandle(const MySqlServer& server, const std::string& database)
    {
        mysql_ = mysql_init(nullptr);
        // The connection character set is set to utf8mb4 before connecting, so it applies to every
        // statement this handle sends.
        mysql_options(mysql_, MYSQL_SET_CHARSET_NAME, "utf8mb4");
        // The port comes as text; std::stoul throws when it is not a number.
        unsigned port = static_cast<unsigned>(std::stoul(server.port));
        if (!mysql_real_connect(mysql_, server.host.c_str(), server.user.c_str(), server.password.c_str(),
                                database.empty() ? nullptr : database.c_str(), port, nullptr, 0)) {
            std::string message = mysql_error(mysql_);
            // The error text is copied before mysql_close frees the handle it lives in.
            mysql_close(mysql_);
            throw std::runtime_error("Cannot reach the test MariaDB server at " + server.host + ":" + server.port
                                     + ": " + message);
        }
    }
    ~MySqlHandle() { mysql_close(mysql_); }

    void Execute(const std::string& statement)
    {
        // mysql_real_query takes the length, so statements containing NUL bytes are sent whole.
        if (mysql_real_query(mysql_, statement.data(), statement.size()))
            throw std::runtime_error("MariaDB refused \"" + statement.substr(0, 300) + "\": " + mysql_error(mysql_));
        // Any result set is stored and freed so the connection has nothing pending before it
        // closes; statements without results give a null result here.
        if (MYSQL_RES* result = mysql_store_result(mysql_))
            mysql_free_result(result);
    }

    Rows Query(const std::string& statement)
    {
        if (mysql_real_query(mysql_, statement.data(), statement.size()))
            throw std::runtime_error("MariaDB refused \"" + statement.substr(0, 300) + "\": " + mysql_error(mysql_));
        Rows rows;
        MYSQL_RES* result = mysql_store_result(mysql_);
        // A statement that returns no result set gives no rows.
        if (!result)
            return rows;
        unsigned columns = mysql_num_fields(result);
        while (MYSQL_ROW row = mysql_fetch_row(result)) {
            unsigned long* lengths = mysql_fetch_lengths(result);
            std::vector<std::optional<std::string>> values;
            for (unsigned i = 0; i < columns; ++i)
                values.push_back(row[i] ? std::optional<std::string>(std::string(row[i], lengths[i])) : std::nullopt);
            rows.push_back(std::move(values));
        }
        mysql_free_result(result);
        return rows;
    }

private:
    MYSQL* mysql_;
};

std::string StatusText(const ISC_STATUS* status)
{
    std::string text;
    char buffer[1024];
    const ISC_STATUS* vector = status;
    // fb_interpret moves `vector` forward one message per call and returns 0 at the end; the
    // messages are joined with newlines.
    while (fb_interpret(buffer, sizeof buffer, &vector)) {
        if (!text.empty())
            text += "\n";
        text += buffer;
    }
    return text;
}

void Check(const ISC_STATUS* status, const std::string& what)
{
    // status[0] == 1 marks an error vector, and a nonzero status[1] is the error code; anything
    // else counts as success.
    if (status[0] == 1 && status[1])
        throw std::runtime_error("Firebird refused " + what + ": " + StatusText(status));
}

// Each single quote is doubled inside the literal, so a'b becomes 'a''b'.
std::string QuotedLiteral(const std::string& text)
{
    std::string out = "'";
    for (char c : text) {
        out.push_back(c);
        if (c == '\'')
            out.push_back('\'');
    }
    return out + "'";
}

}  // namespace

const MySqlServer& TestMySqlServer()
{
    static const MySqlServer server = [] {
        MySqlServer s;
        s.port = Env("BRAMBLECAST_TEST_MYSQL_PORT", true);
        s.host = Env("BRAMBLECAST_TEST_MYSQL_HOST", false);
        if (s.host.empty())
            s.host = "127.0.0.1";
        s.user = Env("BRAMBLECAST_TEST_MYSQL_USER", false);
        if (s.user.empty())
            s.user = "root";
        s.password = Env("BRAMBLECAST_TEST_MYSQL_PASSWORD", false);
        return s;
    }();
    return server;
}

void CreateNumberedTable(ScratchMySqlDatabase& mysql, const std::string& table, int rows, const std::string& idType)
{
    mysql.Execute("CREATE TABLE `" + table + "` (id " + idType + ", name VARCHAR(40))");
    // seq_1_to_N is a table of MariaDB's Sequence engine, so N rows get ids 1 to N and names "row
    // 1" onward. Zero or fewer rows leave the table empty.
    if (rows > 0)
        mysql.Execute("INSERT INTO `" + table + "` SELECT seq, CONCAT('row ', seq) FROM seq_1_to_"
                      + std::to_string(rows));
}

void CreateNumberedTable(ScratchFirebirdFile& firebird, const std::string& table, int rows)
{
    firebird.Execute("CREATE TABLE \"" + table + "\" (\"id\" INTEGER, \"name\" VARCHAR(40))");
    if (rows > 0)
        firebird.Execute("EXECUTE BLOCK AS DECLARE i INTEGER = 1; BEGIN WHILE (i <= " + std::to_string(rows)
                         + ") DO BEGIN INSERT INTO \"" + table + "\" VALUES (:i, 'row ' || :i); i = i + 1; END END");
}

std::string UniqueName(const std::string& prefix)
{
    static std::atomic<int> counter{0};
    static const unsigned seed = std::random_device{}();
    // The process id and a per-run random part keep names apart across processes sharing one
    // server; the counter keeps them apart within a process.
    return prefix + "_" + std::to_string(getpid()) + "_" + std::to_string(seed % 100000) + "_"
        + std::to_string(counter++);
}

MySqlServerOfItsOwn::MySqlServerOfItsOwn()
{
    QTemporaryDir dir(QDir::tempPath() + "/bramblecast-own-mariadb-XXXXXX");
    // The folder must outlive `dir`; the destructor removes it. The server itself lives in a
    // subfolder named server.
    dir.setAutoRemove(false);
    folder_ = dir.path().toStdString() + "/server";
    const std::string script = std::string(BRAMBLECAST_SCRIPTS_DIR) + "/mariadb-sandbox";
    const std::string command = "'" + script + "' start '" + folder_ + "'";
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe))
            output += buffer;
        // A nonzero exit from the script clears its output, so the port search below fails and the
        // constructor throws.
        if (pclose(pipe) != 0)
            output.clear();
    }
    // "MYSQL_HOST=127.0.0.1 MYSQL_PORT=12345 MYSQL_SOCKET=..."
    const std::size_t port = output.find("MYSQL_PORT=");
    if (port == std::string::npos)
        throw std::runtime_error("A MariaDB server of the test's own did not start (" + command + ")");
    server_.host = "127.0.0.1";
    // The port is the text after the 11 characters of "MYSQL_PORT=", up to the next space:
    // "MYSQL_PORT=12345 MYSQL_SOCKET=..." gives "12345".
    server_.port = output.substr(port + 11, output.find(' ', port) - port - 11);
    server_.user = "root";
}

MySqlServerOfItsOwn::~MySqlServerOfItsOwn()
{
    const std::string command = "'" + std::string(BRAMBLECAST_SCRIPTS_DIR) + "/mariadb-sandbox' stop '" + folder_ + "'";
    if (std::system(command.c_str()) != 0)
        std::fprintf(stderr, "Could not stop the MariaDB server in %s\n", folder_.c_str());
    std::error_code ignored;
    // The parent of folder_ is the temporary folder made in the constructor, so the whole sandbox
    // goes.
    std::filesystem::remove_all(std::filesystem::path(folder_).parent_path(), ignored);
}

// Connects with no default database, so statements must name any database they touch.
void MySqlServerOfItsOwn::Execute(const std::string& statement) { MySqlHandle(server_, "").Execute(statement); }

ScratchMySqlDatabase::ScratchMySqlDatabase() : ScratchMySqlDatabase(TestMySqlServer()) {}

ScratchMySqlDatabase::ScratchMySqlDatabase(const MySqlServer& server, const std::string& characterSet)
    : server_(server), name_(UniqueName("bc_test"))
{
    // The database is created over a connection that closes as soon as the statement ends.
    MySqlHandle(server_, "").Execute("CREATE DATABASE `" + name_ + "` CHARACTER SET " + characterSet);
}

ScratchMySqlDatabase::~ScratchMySqlDatabase()
{
    // Failures while dropping are swallowed so the destructor never throws.
    try {
        MySqlHandle(server_, "").Execute("DROP DATABASE IF EXISTS `" + name_ + "`");
    } catch (...) {
    }
}

// Each statement opens its own connection with this database as the default.
void ScratchMySqlDatabase::Execute(const std::string& statement) { MySqlHandle(server_, name_).Execute(statement); }

Rows ScratchMySqlDatabase::Query(const std::string& statement) { return MySqlHandle(server_, name_).Query(statement); }

LoginDetails ScratchMySqlDatabase::Login() const
{
    const MySqlServer& server = server_;
    LoginDetails login;
    login.myServer = server.host;
    login.myPort = server.port;
    login.myUser = server.user;
    login.myPassword = server.password;
    login.myDatabase = name_;
    return login;
}

ScratchFirebirdFile::ScratchFirebirdFile() : ScratchFirebirdFile("") {}

ScratchFirebirdFile::ScratchFirebirdFile(const std::string& defaultCharacterSet, const std::string& folder)
{
    // The folder is made under `folder`, or under the system temporary folder when that is empty.
    // It is kept after `dir` goes, and the destructor removes it.
    QTemporaryDir dir((folder.empty() ? QDir::tempPath() : QString::fromStdString(folder)) + "/bramblecast-fb-XXXXXX");
    dir.setAutoRemove(false);
    if (!dir.isValid())
        throw std::runtime_error("Cannot make a temporary folder for a Firebird database");
    folder_ = dir.path().toStdString();
    path_ = folder_ + "/test.fdb";

    ISC_STATUS_ARRAY status{};
    isc_db_handle db = 0;
    isc_tr_handle tr = 0;
    std::string create = "CREATE DATABASE " + QuotedLiteral(path_) + " USER 'SYSDBA' PASSWORD 'masterkey' PAGE_SIZE 8192";
    if (!defaultCharacterSet.empty())
        create += " DEFAULT CHARACTER SET " + defaultCharacterSet;
    // CREATE DATABASE runs with null database and transaction handles; it needs no attachment and
    // leaves `db` attached to the new file, which is detached straight after.
    isc_dsql_execute_immediate(status, &db, &tr, 0, create.c_str(), 3, nullptr);
    Check(status, create);
    isc_detach_database(status, &db);
}

ScratchFirebirdFile::~ScratchFirebirdFile()
{
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

void ScratchFirebirdFile::Execute(const std::string& statement)
{
    ISC_STATUS_ARRAY status{};
    isc_db_handle db = 0;
    isc_tr_handle tr = 0;
    // The attachment parameters are built by hand: the version byte, then the user-name tag, a
    // length of 6 and the six bytes of SYSDBA. No password is sent.
    char dpb[64];
    char* p = dpb;
    *p++ = isc_dpb_version1;
    *p++ = isc_dpb_user_name;
    *p++ = 6;
    for (char c : std::string("SYSDBA"))
        *p++ = c;
    isc_attach_database(status, 0, path_.c_str(), &db, static_cast<short>(p - dpb), dpb);
    Check(status, "the attachment of " + path_);
    isc_start_transaction(status, &tr, 1, &db, 0, nullptr);
    Check(status, "a transaction");
    isc_dsql_execute_immediate(status, &db, &tr, 0, statement.c_str(), 3, nullptr);
    // Cleanup after a failed statement uses a separate status vector, so the statement's own error
    // text stays intact for the message.
    ISC_STATUS_ARRAY ignored{};
    if (status[0] == 1 && status[1]) {
        std::string message = StatusText(status);
        isc_rollback_transaction(ignored, &tr);
        isc_detach_database(ignored, &db);
        throw std::runtime_error("Firebird refused \"" + statement.substr(0, 300) + "\": " + message);
    }
    isc_commit_transaction(status, &tr);
    // A failed commit throws without detaching first.
    Check(status, "the commit of \"" + statement.substr(0, 300) + "\"");
    isc_detach_database(ignored, &db);
}

LoginDetails ScratchFirebirdFile::Login() const
{
    LoginDetails login;
    login.fireBirdDatabase = path_;
    login.fireBirdUser = "SYSDBA";
    login.fireBirdPassword = "masterkey";
    return login;
}

const FirebirdServer& TestFirebirdServer()
{
    static const FirebirdServer server = [] {
        // A null fallback makes the variable required. A value that is unset, or set but empty,
        // takes the fallback when there is one; otherwise an empty value gives "".
        auto env = [](const char* name, const char* fallback) {
            const char* value = std::getenv(name);
            if (!value && !fallback)
                throw std::runtime_error(std::string("No test Firebird server: ") + name
                                         + " is not set. Run the tests through scripts/test, which starts one.");
            return std::string(value && *value ? value : fallback ? fallback : "");
        };
        FirebirdServer s;
        s.port = env("BRAMBLECAST_TEST_FIREBIRD_PORT", nullptr);
        s.password = env("BRAMBLECAST_TEST_FIREBIRD_PASSWORD", nullptr);
        s.host = env("BRAMBLECAST_TEST_FIREBIRD_HOST", "127.0.0.1");
        s.user = env("BRAMBLECAST_TEST_FIREBIRD_USER", "SYSDBA");
        return s;
    }();
    return server;
}

ScratchFirebirdServerDatabase::ScratchFirebirdServerDatabase()
{
    const FirebirdServer& server = TestFirebirdServer();
    QTemporaryDir dir(QDir::tempPath() + "/bramblecast-fbserver-XXXXXX");
    dir.setAutoRemove(false);
    if (!dir.isValid())
        throw std::runtime_error("Cannot make a temporary folder for a Firebird server database");
    folder_ = dir.path().toStdString();
    // host/port:path is Firebird's remote address with an explicit port, naming a file in the
    // folder just made.
    address_ = server.host + "/" + server.port + ":" + folder_ + "/test.fdb";

    ISC_STATUS_ARRAY status{};
    isc_db_handle db = 0;
    isc_tr_handle tr = 0;
    const std::string create = "CREATE DATABASE " + QuotedLiteral(address_) + " USER " + QuotedLiteral(server.user)
        + " PASSWORD " + QuotedLiteral(server.password) + " PAGE_SIZE 8192";
    isc_dsql_execute_immediate(status, &db, &tr, 0, create.c_str(), 3, nullptr);
    // When creation fails, the folder is removed here, because a constructor that throws gets no
    // destructor.
    if (status[0] == 1 && status[1]) {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
        throw std::runtime_error("Cannot create " + address_ + " through the test Firebird server: "
                                 + StatusText(status));
    }
    isc_detach_database(status, &db);
}

ScratchFirebirdServerDatabase::~ScratchFirebirdServerDatabase()
{
    const LoginDetails login = Login();
    ISC_STATUS_ARRAY status{};
    isc_db_handle db = 0;
    std::string dpb{char(isc_dpb_version1)};
    for (auto [tag, value] : {std::pair{isc_dpb_user_name, login.fireBirdUser},
                              std::pair{isc_dpb_password, login.fireBirdPassword}}) {
        dpb += char(tag);
        dpb += char(value.size());
        dpb += value;
    }
    isc_attach_database(status, 0, address_.c_str(), &db, static_cast<short>(dpb.size()), dpb.data());
    // The database is dropped only after a successful attach. A successful drop clears `db`, so
    // the detach below runs only when the drop failed.
    if (!(status[0] == 1 && status[1]))
        isc_drop_database(status, &db);
    if (db) {
        ISC_STATUS_ARRAY ignored{};
        isc_detach_database(ignored, &db);
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

// Each call opens a new FirebirdProbe through the server, so statements go with their exact length
// in one committed transaction.
void ScratchFirebirdServerDatabase::Execute(const std::string& statement) { FirebirdProbe(Login()).Execute(statement); }

LoginDetails ScratchFirebirdServerDatabase::Login() const
{
    const FirebirdServer& server = TestFirebirdServer();
    LoginDetails login;
    login.fireBirdDatabase = address_;
    login.fireBirdUser = server.user;
    login.fireBirdPassword = server.password;
    return login;
}

namespace {

// Only the Firebird fields are copied, so the MariaDB side of `login` stays as it was.
LoginDetails WithFirebirdSide(LoginDetails login, const LoginDetails& fb)
{
    login.fireBirdDatabase = fb.fireBirdDatabase;
    login.fireBirdUser = fb.fireBirdUser;
    login.fireBirdPassword = fb.fireBirdPassword;
    return login;
}

}  // namespace

LoginDetails Logins(const ScratchMySqlDatabase& mysql, const ScratchFirebirdFile& firebird)
{
    return WithFirebirdSide(mysql.Login(), firebird.Login());
}

LoginDetails Logins(const ScratchMySqlDatabase& mysql, const ScratchFirebirdServerDatabase& firebird)
{
    return WithFirebirdSide(mysql.Login(), firebird.Login());
}

std::int64_t Count(Connection& connection, const std::string& query)
{
    RecordSet rows = connection.Execute(query);
    // The first field of the result is read as text and parsed with std::stoll, so the query must
    // return an integer in its first column.
    return std::stoll(rows.Fields(0).Value.ToText());
}

}  // namespace bramblecast::test
