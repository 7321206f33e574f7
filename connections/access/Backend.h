#pragma once

// What each engine's client code provides to the data-access layer. Not for use
// outside connections/: the rest of the program goes through DataAccess.h.

#include "connections/access/ConnectionString.h"
#include "connections/access/DataAccess.h"

#include <memory>
#include <span>
#include <string_view>
#include <string>
#include <vector>

namespace bramblecast::detail {

// What every object of the layer says when it is used after it was closed.
inline constexpr const char* kClosedObject = "Operation is not allowed when the object is closed.";

struct SessionOptions {
    int commandTimeout = 30;
    int connectionTimeout = 15;
};

// An open source of rows. fields() describes the columns; fetch() loads the next
// row into the fields' values. Any destruction order against its session is safe;
// once its session closes, fetch() throws.
class Cursor {
public:
    virtual ~Cursor() = default;
    std::vector<Field>& fields() { return fields_; }
    std::int64_t recordCount() const { return recordCount_; }
    std::int64_t zeroDatesReadAsNull() const { return zeroDates_; }
    // Loads the next row; false after the last one.
    virtual bool fetch() = 0;
    // Idempotent.
    virtual void close() = 0;

protected:
    std::vector<Field> fields_;
    std::int64_t recordCount_ = 0;
    std::int64_t zeroDates_ = 0;
};

class Statement {
public:
    virtual ~Statement() = default;
    virtual int parameterCount() const = 0;
    virtual void setParameter(int index, const Variant& value) = 0;
    virtual void execute() = 0;
    virtual void close() = 0;
    // Many rows in one execute, where the engine takes it; see Command::ExecuteRows.
    virtual bool takesRowArrays() const { return false; }
    virtual void executeRows(std::string_view bytes, std::span<const Command::Cell> cells);
};

class Session {
public:
    virtual ~Session() = default;
    virtual Engine engine() const = 0;
    // nullptr when the statement yields no rows; otherwise every row held in memory.
    virtual std::unique_ptr<Cursor> execute(const std::string& statement) = 0;
    // A statement that yields no rows, run in the background where the engine allows;
    // the base runs it at once.
    virtual void startExecute(const std::string& statement) { execute(statement); }
    virtual void finishExecute() {}
    // Counts and streams inside one consistent snapshot.
    virtual std::unique_ptr<Cursor> openRowSource(const std::string& source) = 0;
    virtual std::unique_ptr<Cursor> tablesSchema() = 0;
    virtual std::unique_ptr<Statement> prepare(const std::string& statement) = 0;
    virtual void begin() = 0;
    virtual void beginSnapshot() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
    virtual bool inTransaction() const = 0;
    // Closes every cursor and statement still open on the session; idempotent.
    virtual void close() = 0;
    // The session was lost as a whole: what follows (the rollback, the close) must not
    // wait for a server that will not answer.
    virtual void abandon() {}
};

std::unique_ptr<Session> OpenMySqlSession(const MySqlTarget& target, const SessionOptions& options);
std::unique_ptr<Session> OpenFirebirdSession(const FirebirdTarget& target, const SessionOptions& options);
void CreateFirebirdDatabaseFile(const std::string& path, const std::string& user, const std::string& password);
void ShutDownFirebirdEngine();

}  // namespace bramblecast::detail
