#include "connections/access/MySqlLink.h"

#include "connections/access/MySqlRows.h"

#include <algorithm>
#include <optional>
#include <string>

namespace bramblecast::detail {

namespace {

// Longest value the server accepts for net_write_timeout (one year).
constexpr unsigned kLongestWriteTimeout = 31536000;

// Failures after which the connection cannot be used for anything: it is gone, or
// the server cannot write for anyone (disk full, read-only).
bool MakesConnectionUnusable(unsigned code)
{
    switch (code) {
    case 1021:  // ER_DISK_FULL
    case 1026:  // ER_ERROR_ON_WRITE
    case 1030:  // ER_GET_ERRNO: the storage engine failed, most often for want of space
    case 1053:  // ER_SERVER_SHUTDOWN
    case 1114:  // ER_RECORD_FILE_FULL
    case 1290:  // ER_OPTION_PREVENTS_STATEMENT: --read-only
    case 1927:  // ER_CONNECTION_KILLED
    case 2006:  // CR_SERVER_GONE_ERROR
    case 2013:  // CR_SERVER_LOST
    case 2055:  // CR_SERVER_LOST_EXTENDED
        return true;
    default:
        return false;
    }
}

}  // namespace

DataAccessError ConnectionError(MYSQL* mysql)
{
    const unsigned code = mysql_errno(mysql);
    const char* message = mysql_error(mysql);
    return DataAccessError(*message ? message : "The MySQL server reported a failure without a message.",
                           static_cast<int>(code), MakesConnectionUnusable(code));
}

[[noreturn]] void ThrowConnectionError(MYSQL* mysql) { throw ConnectionError(mysql); }

// A statement's failure. When the connection itself failed (the server went away
// during a fetch), the client library leaves the statement's error empty and sets
// the connection's.
DataAccessError StatementError(MYSQL_STMT* stmt)
{
    const unsigned code = mysql_stmt_errno(stmt);
    const char* message = mysql_stmt_error(stmt);
    if ((code == 0 || !*message) && stmt->mysql && mysql_errno(stmt->mysql) != 0)
        return ConnectionError(stmt->mysql);
    if (!*message)
        return DataAccessError("The MySQL server reported a failure without a message.", static_cast<int>(code),
                               MakesConnectionUnusable(code));
    return DataAccessError(message, static_cast<int>(code), MakesConnectionUnusable(code));
}

[[noreturn]] void ThrowStatementError(MYSQL_STMT* stmt) { throw StatementError(stmt); }

LinkedObject::LinkedObject(std::shared_ptr<MySqlLink> link) : link_(std::move(link)) { link_->attach(this); }
LinkedObject::~LinkedObject() { link_->detach(this); }

MYSQL* MySqlLink::acquire()
{
    if (!handle_)
        throw DataAccessError(kClosedObject);
    settle();
    if (activeStream_)
        activeStream_->bufferRemainingRows();
    return handle_;
}

void ReadResults(MYSQL* mysql, const std::function<void(MYSQL_RES*)>& look)
{
    for (;;) {
        if (MYSQL_RES* result = mysql_store_result(mysql)) {
            std::unique_ptr<MYSQL_RES, decltype(&mysql_free_result)> owned(result, &mysql_free_result);
            if (look)
                look(result);
        } else if (mysql_field_count(mysql) != 0) {
            ThrowConnectionError(mysql);
        }
        int next = mysql_next_result(mysql);
        if (next > 0)
            ThrowConnectionError(mysql);
        if (next < 0)
            return;
    }
}

void MySqlLink::run(std::string_view statement)
{
    MYSQL* mysql = acquire();
    if (mysql_real_query(mysql, statement.data(), static_cast<unsigned long>(statement.size())))
        ThrowConnectionError(mysql);
    DiscardResults(mysql);
}

void MySqlLink::send(std::string_view statement)
{
    MYSQL* mysql = acquire();
    if (mysql_send_query(mysql, statement.data(), static_cast<unsigned long>(statement.size())))
        ThrowConnectionError(mysql);
    pending_ = true;
}

void MySqlLink::settle()
{
    if (!std::exchange(pending_, false))
        return;
    MYSQL* mysql = handle_;
    std::optional<DataAccessError> failure;
    try {
        if (mysql_read_query_result(mysql))
            ThrowConnectionError(mysql);
        DiscardResults(mysql);
        explicitTransaction = (mysql->server_status & SERVER_STATUS_IN_TRANS) != 0;
    } catch (const DataAccessError& error) {
        failure = error;
    }
    for (MYSQL_STMT* stmt : std::exchange(statementsToClose_, {}))
        mysql_stmt_close(stmt);
    if (failure)
        throw *failure;
}

void MySqlLink::dropPending() noexcept
{
    try {
        settle();
    } catch (const DataAccessError&) {
    }
}

void MySqlLink::raiseWriteTimeoutForStreaming()
{
    // The server gives up on a client that takes longer than net_write_timeout to
    // accept the next rows; a reader may pause between rows (a message on screen).
    if (writeTimeoutRaised_)
        return;
    unsigned seconds = commandTimeout_ <= 0 ? kLongestWriteTimeout
                                            : std::max<unsigned>(static_cast<unsigned>(commandTimeout_), 3600);
    seconds = std::min(seconds, kLongestWriteTimeout);
    run("SET SESSION net_write_timeout = " + std::to_string(seconds));
    writeTimeoutRaised_ = true;
}

void MySqlLink::streamEnded(RowStream* stream)
{
    if (activeStream_ != stream)
        return;
    activeStream_ = nullptr;
    for (MYSQL_STMT* stmt : std::exchange(statementsToClose_, {}))
        mysql_stmt_close(stmt);
}

void MySqlLink::closeStatement(MYSQL_STMT* stmt)
{
    if (activeStream_ || pending_)
        statementsToClose_.push_back(stmt);
    else
        mysql_stmt_close(stmt);
}

void MySqlLink::disconnect() noexcept
{
    if (!handle_)
        return;
    dropPending();
    MYSQL* handle = std::exchange(handle_, nullptr);
    activeStream_ = nullptr;
    explicitTransaction = false;
    // Closing the connection first detaches every statement handle, so the handles
    // closed below are only freed: no rows still on the way are read to their end.
    mysql_close(handle);
    for (LinkedObject* object : std::exchange(objects_, {}))
        object->disconnected();
    for (MYSQL_STMT* stmt : std::exchange(statementsToClose_, {}))
        mysql_stmt_close(stmt);
}

}  // namespace bramblecast::detail
