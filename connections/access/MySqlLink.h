#pragma once

// The connection handle of a MySQL session and what is open on it: the one wire that
// row sets, commands and the session share, and the failures read off it.

#include "connections/access/Backend.h"

#include <mysql.h>

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace bramblecast::detail {

// The failure the connection reports, or a statement's own; a statement whose error
// the client library left empty takes the connection's.
DataAccessError ConnectionError(MYSQL* mysql);
DataAccessError StatementError(MYSQL_STMT* stmt);
[[noreturn]] void ThrowConnectionError(MYSQL* mysql);
[[noreturn]] void ThrowStatementError(MYSQL_STMT* stmt);

// Errors the client library raises itself (2000-2999), as opposed to the server's.
inline bool IsClientError(unsigned code) { return code >= 2000 && code < 3000; }

// Reads every result of the statement just sent, so that the connection is ready for
// the next one. Each row set is handed to `look` before it is freed.
void ReadResults(MYSQL* mysql, const std::function<void(MYSQL_RES*)>& look);

// The same, discarding any rows.
inline void DiscardResults(MYSQL* mysql) { ReadResults(mysql, {}); }

class MySqlLink;
class RowStream;

// Something open on a session (a row set or a prepared command) that has to stop
// working, and let go of its handles, when the session closes before it does.
class LinkedObject {
public:
    explicit LinkedObject(std::shared_ptr<MySqlLink> link);
    virtual ~LinkedObject();
    LinkedObject(const LinkedObject&) = delete;
    LinkedObject& operator=(const LinkedObject&) = delete;

    // The connection is gone; statement handles may only be freed now.
    virtual void disconnected() noexcept = 0;

protected:
    std::shared_ptr<MySqlLink> link_;
};

// The connection handle and what is open on it, shared by the session and by every
// row set and command made from it, so that they can be destroyed in any order.
//
// One wire carries one conversation: while a row stream is still sending rows, no
// other command can be sent. A new command therefore first has the stream read its
// remaining rows into memory (acquire), and statement handles closed meanwhile are
// closed once the stream is done, since closing one would swallow the stream's rows.
// A statement sent in the background is the same: the next command first reads its
// result, and handles closed meanwhile are closed after that.
class MySqlLink {
public:
    MySqlLink(MYSQL* handle, const SessionOptions& options) : handle_(handle), commandTimeout_(options.commandTimeout) {}
    ~MySqlLink() { disconnect(); }

    bool isOpen() const { return handle_ != nullptr; }

    // The connection, free for a new command. The failure of a statement sent in the
    // background is thrown here.
    MYSQL* acquire();

    // Runs a statement and discards any rows it yields.
    void run(std::string_view statement);

    // Sends a statement without reading its result; settle() reads it.
    void send(std::string_view statement);
    // Reads the result of the statement sent in the background, if any, and throws
    // its failure.
    void settle();
    // The same when its outcome no longer matters: before a rollback or a disconnect.
    void dropPending() noexcept;

    void raiseWriteTimeoutForStreaming();

    void streamStarted(RowStream* stream) { activeStream_ = stream; }
    void streamEnded(RowStream* stream);
    void closeStatement(MYSQL_STMT* stmt);

    void attach(LinkedObject* object) { objects_.push_back(object); }
    void detach(LinkedObject* object) { std::erase(objects_, object); }

    void disconnect() noexcept;

    bool explicitTransaction = false;

private:
    MYSQL* handle_;
    int commandTimeout_;
    bool writeTimeoutRaised_ = false;
    bool pending_ = false;
    RowStream* activeStream_ = nullptr;
    std::vector<MYSQL_STMT*> statementsToClose_;
    std::vector<LinkedObject*> objects_;
};

}  // namespace bramblecast::detail
