/*
 * Implements the public row-set, connection, command and transaction classes as thin wrappers over
 * the detail::Session, Cursor and Statement objects that the backend hands out. A Connection
 * parses its connection string to choose the engine's session. RecordSet and Command reach that
 * session only through Connection::session(), which throws once the connection is closed. A
 * RecordSet stays one row ahead: taking a cursor fetches the first row, so Eof is known before any
 * read. Closing swallows the engine's failures and still releases the handle, and a Transaction
 * begins in its constructor and rolls back in its destructor whatever is still open.
 */
#include "connections/access/DataAccess.h"

#include "connections/access/Backend.h"

namespace bramblecast {

using detail::kClosedObject;

namespace {

// Closing releases the handles whatever the engine answers.
template <class Handle>
void CloseAndRelease(std::unique_ptr<Handle>& handle)
{
    // An empty handle means the object is already closed, so a second Close does nothing.
    if (!handle)
        return;
    try {
        handle->close();
    } catch (...) {
    }
    // The reset comes after the catch, so a close the engine refuses still frees the handle and
    // the object reads as closed afterwards.
    handle.reset();
}

}  // namespace

RecordSet::RecordSet() = default;
RecordSet::~RecordSet() { Close(); }
RecordSet::RecordSet(RecordSet&&) noexcept = default;

RecordSet& RecordSet::operator=(RecordSet&& other) noexcept
{
    // Self-assignment is skipped because Close would otherwise drop the very cursor about to be
    // taken over.
    if (this != &other) {
        Close();
        cursor_ = std::move(other.cursor_);
        eof_ = other.eof_;
    }
    return *this;
}

RecordSet::RecordSet(std::unique_ptr<detail::Cursor> cursor) { Adopt(std::move(cursor)); }

void RecordSet::Adopt(std::unique_ptr<detail::Cursor> cursor)
{
    Close();
    cursor_ = std::move(cursor);
    // The first row is fetched here so that Eof answers before any MoveNext. A null cursor (a
    // statement that yields no rows) or an empty result leaves eof_ true.
    eof_ = !cursor_ || !cursor_->fetch();
}

// The cursor and lock types are unnamed and never read; openRowSource alone decides how rows are
// read.
void RecordSet::Open(const std::string& source, Connection& connection, int, int)
{
    Adopt(connection.session().openRowSource(source));
}

bool RecordSet::IsOpen() const { return cursor_ != nullptr; }

int RecordSet::FieldCount() const
{
    if (!cursor_)
        throw DataAccessError(kClosedObject);
    return static_cast<int>(cursor_->fields().size());
}

const Field& RecordSet::Fields(int index) const
{
    if (!cursor_)
        throw DataAccessError(kClosedObject);
    auto& fields = cursor_->fields();
    if (index < 0 || index >= static_cast<int>(fields.size()))
        throw DataAccessError("Item cannot be found in the collection corresponding to the requested name or ordinal.");
    return fields[index];
}

const Field& RecordSet::Fields(std::string_view name) const
{
    if (!cursor_)
        throw DataAccessError(kClosedObject);
    // The search is linear and the names must match exactly, case included; the first field with
    // that name is returned.
    for (const Field& field : cursor_->fields())
        if (field.Name == name)
            return field;
    throw DataAccessError("Item cannot be found in the collection corresponding to the requested name or ordinal.");
}

std::int64_t RecordSet::RecordCount() const
{
    if (!cursor_)
        throw DataAccessError(kClosedObject);
    return cursor_->recordCount();
}

std::int64_t RecordSet::ZeroDatesReadAsNull() const
{
    if (!cursor_)
        throw DataAccessError(kClosedObject);
    return cursor_->zeroDatesReadAsNull();
}

bool RecordSet::Eof() const
{
    if (!cursor_)
        throw DataAccessError(kClosedObject);
    return eof_;
}

void RecordSet::MoveNext()
{
    if (!cursor_)
        throw DataAccessError(kClosedObject);
    // Moving past the end throws instead of fetching again. A fetch that finds no more rows is
    // what sets eof_ in the first place.
    if (eof_)
        throw DataAccessError("Either BOF or EOF is True, or the current record has been deleted.");
    eof_ = !cursor_->fetch();
}

void RecordSet::Close()
{
    CloseAndRelease(cursor_);
    eof_ = true;
}

Connection::Connection() = default;
Connection::~Connection() { Close(); }

void Connection::Open(const std::string& connectionString)
{
    // An open connection is never silently replaced; the caller must Close it first.
    if (session_)
        throw DataAccessError("Operation is not allowed when the object is open.");
    detail::SessionOptions options{CommandTimeout, ConnectionTimeout};
    // A string that names neither engine throws here, before any session exists, so session_ stays
    // empty.
    ConnectionTarget target = ParseConnectionString(connectionString);
    if (auto* mysql = std::get_if<MySqlTarget>(&target))
        session_ = detail::OpenMySqlSession(*mysql, options);
    else
        session_ = detail::OpenFirebirdSession(std::get<FirebirdTarget>(target), options);
    // The string is kept only once the session has opened, because OpenLike reopens from it.
    connectionString_ = connectionString;
}

void Connection::OpenLike(const Connection& other)
{
    if (!other.session_)
        throw DataAccessError("Operation is not allowed when the object is closed.");
    // The time-outs are copied before Open because Open reads them into the session options.
    CommandTimeout = other.CommandTimeout;
    ConnectionTimeout = other.ConnectionTimeout;
    Open(other.connectionString_);
}

bool Connection::IsOpen() const { return session_ != nullptr; }

// A closed connection reports Engine::None instead of throwing.
Engine Connection::EngineKind() const { return session_ ? session_->engine() : Engine::None; }

detail::Session& Connection::session()
{
    if (!session_)
        throw DataAccessError(kClosedObject);
    return *session_;
}

RecordSet Connection::Execute(const std::string& statement)
{
    // A statement that yields no rows gives a null cursor, which Adopt turns into a closed row
    // set.
    return RecordSet(session().execute(statement));
}

void Connection::StartExecute(const std::string& statement) { session().startExecute(statement); }
void Connection::FinishExecute() { session().finishExecute(); }

RecordSet Connection::OpenSchema(int schema)
{
    // Only adSchemaTables (code 20) is served; every other schema code throws.
    if (schema != adSchemaTables)
        throw DataAccessError("Object or provider is not capable of performing requested operation.");
    return RecordSet(session().tablesSchema());
}

void Connection::BeginTrans() { session().begin(); }

void Connection::BeginSnapshot() { session().beginSnapshot(); }
void Connection::CommitTrans() { session().commit(); }
void Connection::RollbackTrans() { session().rollback(); }
// Unlike session(), this does not throw when the connection is closed, so the Transaction
// destructor can ask it at any time.
bool Connection::InTransaction() const { return session_ && session_->inTransaction(); }

void Connection::Close() { CloseAndRelease(session_); }

void Connection::Abandon()
{
    // On a closed connection Abandon does nothing.
    if (session_)
        session_->abandon();
}

Command::Command(Connection& connection, const std::string& statement)
    : statement_(connection.session().prepare(statement))
{
}

Command::~Command()
{
    if (statement_) {
        try {
            statement_->close();
        } catch (...) {
        }
    }
}

int Command::ParameterCount() const { return statement_->parameterCount(); }
void Command::SetParameter(int index, const Variant& value) { statement_->setParameter(index, value); }
void Command::Execute() { statement_->execute(); }
bool Command::TakesRowArrays() const { return statement_->takesRowArrays(); }
void Command::ExecuteRows(std::string_view bytes, std::span<const Cell> cells)
{
    statement_->executeRows(bytes, cells);
}

// This is the Statement base behaviour for engines that do not override it.
void detail::Statement::executeRows(std::string_view, std::span<const Command::Cell>)
{
    throw DataAccessError("This database does not take many rows in one execute.");
}

Transaction::Transaction(Connection& connection) : connection_(connection) { connection_.BeginTrans(); }

Transaction::~Transaction()
{
    // The rollback runs only while the session still reports a transaction, so after Commit the
    // destructor has nothing left to do.
    if (connection_.InTransaction()) {
        try {
            connection_.RollbackTrans();
        } catch (...) {
            // The engine ends the transaction when the connection closes.
        }
    }
}

void Transaction::Commit() { connection_.CommitTrans(); }

void Transaction::CommitAndContinue()
{
    // If the commit throws, no new transaction is begun, and the destructor rolls back only if the
    // session still reports one open.
    connection_.CommitTrans();
    connection_.BeginTrans();
}

std::vector<Field> FieldsOf(const RecordSet& rows)
{
    std::vector<Field> fields;
    for (int i = 0; i < rows.FieldCount(); ++i)
        fields.push_back(rows.Fields(i));
    return fields;
}

std::vector<std::vector<Variant>> QueryRows(Connection& connection, const std::string& statement)
{
    std::vector<std::vector<Variant>> rows;
    RecordSet rowSet = connection.Execute(statement);
    if (!rowSet.IsOpen())
        return rows;
    // Eof is checked before each row, so an empty result gives an empty vector. Each value is
    // copied out before MoveNext replaces it.
    for (; !rowSet.Eof(); rowSet.MoveNext()) {
        std::vector<Variant>& row = rows.emplace_back();
        for (int i = 0; i < rowSet.FieldCount(); ++i)
            row.push_back(rowSet.Fields(i).Value);
    }
    return rows;
}

void CreateFirebirdDatabase(const std::string& path, const std::string& user, const std::string& password)
{
    detail::CreateFirebirdDatabaseFile(path, user, password);
}

void ShutDownDatabaseEngines() { detail::ShutDownFirebirdEngine(); }

}  // namespace bramblecast
