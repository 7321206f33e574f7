/*
 * Opens a MySQL connection and wraps it in a Session whose commands all go through one shared
 * MySqlLink. execute runs text-protocol queries into StoredRows, openRowSource streams a source
 * through RowStream, and prepare hands the work to PrepareMySqlCommand. begin, beginSnapshot,
 * commit and rollback keep the link's explicitTransaction flag in step with the server.
 * OpenMySqlSession initialises the client library once, sets the character set, the timeouts and
 * the local-file option, connects with multiple results allowed, and gives the handle to a new
 * link.
 */
#include "connections/access/MySqlLink.h"
#include "connections/access/MySqlParameters.h"
#include "connections/access/MySqlRows.h"

#include <mysql.h>

#include <mutex>
#include <string>

namespace bramblecast::detail {

namespace {

class MySqlSession final : public Session {
public:
    explicit MySqlSession(std::shared_ptr<MySqlLink> link) : link_(std::move(link)) {}
    ~MySqlSession() override { close(); }

    Engine engine() const override { return Engine::MySQL; }

    std::unique_ptr<Cursor> execute(const std::string& statement) override
    {
        MYSQL* mysql = link_->acquire();
        if (mysql_real_query(mysql, statement.data(), static_cast<unsigned long>(statement.size())))
            ThrowConnectionError(mysql);
        // The first row set is the statement's; any later one is read past.
        std::unique_ptr<Cursor> rows;
        // ReadResults is handed every result set the statement produced; only the first becomes
        // the cursor.
        ReadResults(mysql, [&](MYSQL_RES* result) {
            if (!rows)
                rows = std::make_unique<StoredRows>(link_, result);
        });
        // A transaction begun or ended by the statement's own text counts as well.
        link_->explicitTransaction = (mysql->server_status & SERVER_STATUS_IN_TRANS) != 0;
        // Null when the statement produced no result set.
        return rows;
    }

    std::unique_ptr<Cursor> openRowSource(const std::string& source) override
    {
        auto stream = std::make_unique<RowStream>(link_);
        // A source without rows has already run inside open, so no cursor is returned.
        if (!stream->open(source))
            return nullptr;
        return stream;
    }

    std::unique_ptr<Cursor> tablesSchema() override
    {
        return execute("SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() "
                       "ORDER BY TABLE_NAME");
    }

    std::unique_ptr<Statement> prepare(const std::string& statement) override
    {
        return PrepareMySqlCommand(link_, statement);
    }

    void begin() override
    {
        // The link is acquired before the flag is checked, as in every transaction command here.
        link_->acquire();
        if (link_->explicitTransaction)
            throw DataAccessError("A transaction is already open on this connection.");
        link_->run("START TRANSACTION");
        link_->explicitTransaction = true;
    }

    void beginSnapshot() override
    {
        link_->acquire();
        if (link_->explicitTransaction)
            throw DataAccessError("A transaction is already open on this connection.");
        // Without REPEATABLE READ a snapshot would not hold from one statement to the next.
        link_->run("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ");
        link_->run("START TRANSACTION WITH CONSISTENT SNAPSHOT, READ ONLY");
        link_->explicitTransaction = true;
    }

    void commit() override
    {
        link_->acquire();
        if (!link_->explicitTransaction)
            throw DataAccessError("No transaction is active.");
        link_->run("COMMIT");
        link_->explicitTransaction = false;
    }

    // startExecute only sends the statement; finishExecute then waits for its outcome on the link.
    void startExecute(const std::string& statement) override { link_->send(statement); }

    void finishExecute() override { link_->settle(); }

    void rollback() override
    {
        // What a statement still running in the background did is undone as well.
        link_->dropPending();
        link_->acquire();
        if (!link_->explicitTransaction)
            throw DataAccessError("No transaction is active.");
        // The flag is cleared before ROLLBACK is sent, so even if run throws, the session no
        // longer reports a transaction.
        link_->explicitTransaction = false;
        link_->run("ROLLBACK");
    }

    bool inTransaction() const override { return link_->isOpen() && link_->explicitTransaction; }

    // Closing disconnects the shared link, so every cursor and statement on it is affected; the
    // destructor does the same.
    void close() override { link_->disconnect(); }

private:
    std::shared_ptr<MySqlLink> link_;
};

void InitialiseClientLibrary()
{
    static std::once_flag once;
    // If initialisation throws, call_once leaves the flag unset, so the next session tries again.
    std::call_once(once, [] {
        if (mysql_library_init(0, nullptr, nullptr))
            throw DataAccessError("The MySQL client library could not be initialised.");
    });
}

void SetTimeout(MYSQL* mysql, mysql_option option, int seconds)
{
    // Zero or a negative value leaves the library's default timeout in place.
    if (seconds <= 0)
        return;
    unsigned value = static_cast<unsigned>(seconds);
    mysql_options(mysql, option, &value);
}

}  // namespace

std::unique_ptr<Session> OpenMySqlSession(const MySqlTarget& target, const SessionOptions& options)
{
    InitialiseClientLibrary();
    MYSQL* mysql = mysql_init(nullptr);
    if (!mysql)
        throw DataAccessError("Out of memory while preparing a MySQL connection.");
    // The handle is owned from here on, so mysql_close runs on any throw before the link takes it
    // over through release.
    std::unique_ptr<MYSQL, decltype(&mysql_close)> handle(mysql, &mysql_close);

    mysql_options(mysql, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    SetTimeout(mysql, MYSQL_OPT_CONNECT_TIMEOUT, options.connectionTimeout);
    SetTimeout(mysql, MYSQL_OPT_READ_TIMEOUT, options.commandTimeout);
    SetTimeout(mysql, MYSQL_OPT_WRITE_TIMEOUT, options.commandTimeout);
    // A server must not be able to ask for local files.
    unsigned noLocalFiles = 0;
    mysql_options(mysql, MYSQL_OPT_LOCAL_INFILE, &noLocalFiles);

    // An empty server or database is passed as null, which leaves the choice to the client
    // library's defaults.
    const char* host = target.server.empty() ? nullptr : target.server.c_str();
    const char* database = target.database.empty() ? nullptr : target.database.c_str();
    // CLIENT_MULTI_RESULTS lets statements return several result sets, which execute reads with
    // ReadResults.
    if (!mysql_real_connect(mysql, host, target.user.c_str(), target.password.c_str(), database, target.port, nullptr,
                            CLIENT_MULTI_RESULTS))
        ThrowConnectionError(mysql);

    auto link = std::make_shared<MySqlLink>(handle.release(), options);
    return std::make_unique<MySqlSession>(std::move(link));
}

}  // namespace bramblecast::detail
