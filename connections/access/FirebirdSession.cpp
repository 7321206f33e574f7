/*
 * Opens Firebird attachments and runs a session's work on them. OpenFirebirdSession builds the
 * attachment's parameter block with XpbBuilder and fills one shared AttachmentState with the
 * attachment, two flags and two prebuilt transaction parameter blocks. FirebirdSession reads that
 * state for everything else. It runs statements in the explicit transaction when there is one, or
 * otherwise in one of their own, and reads their rows into memory. It streams row sources through
 * RowSourceCursor and builds the tables schema from RDB$RELATIONS. Commit, rollback and close
 * first close the cursors that still use the transaction or attachment they end.
 */
#include "connections/access/Backend.h"
#include "connections/access/CaseInsensitive.h"
#include "connections/access/FirebirdAttachment.h"
#include "connections/access/FirebirdClient.h"
#include "connections/access/FirebirdMessages.h"
#include "connections/access/FirebirdRows.h"
#include "connections/access/FirebirdStatement.h"

namespace bramblecast::detail {

namespace {

using namespace firebird;
using Firebird::IAttachment;
using Firebird::IMessageMetadata;
using Firebird::IStatement;
using Firebird::ITransaction;
using Firebird::IXpbBuilder;

// Owns one IXpbBuilder and disposes of it on destruction; copying is deleted so that dispose runs
// exactly once. Every insert reports its errors through the status given at construction.
class XpbBuilder {
public:
    XpbBuilder(unsigned kind, ThrowStatus* status)
        : status_(status), builder_(Util()->getXpbBuilder(status, kind, nullptr, 0))
    {
    }
    ~XpbBuilder() { builder_->dispose(); }
    XpbBuilder(const XpbBuilder&) = delete;
    XpbBuilder& operator=(const XpbBuilder&) = delete;

    void text(unsigned char tag, const std::string& value)
    {
        builder_->insertBytes(status_, tag, value.data(), static_cast<unsigned>(value.size()));
    }
    void number(unsigned char tag, int value) { builder_->insertInt(status_, tag, value); }
    void tag(unsigned char tag) { builder_->insertTag(status_, tag); }

    unsigned length() { return builder_->getBufferLength(status_); }
    const unsigned char* buffer() { return builder_->getBuffer(status_); }
    // Copies the builder's buffer so the block outlives the builder, as TransactionParameters
    // needs when it returns it.
    std::vector<unsigned char> bytes()
    {
        const unsigned char* start = buffer();
        return std::vector<unsigned char>(start, start + length());
    }

private:
    ThrowStatus* status_;
    IXpbBuilder* builder_;
};

// Snapshot transactions: a read-write one for statements (waiting for a lock as long
// as the command time-out allows) and a read-only one for reading a table, whose
// count and rows then come from the same state of the database.
std::vector<unsigned char> TransactionParameters(bool readOnly, int lockTimeout, ThrowStatus* status)
{
    // isc_tpb_concurrency gives the snapshot, and isc_tpb_wait makes a lock conflict wait rather
    // than fail at once.
    XpbBuilder tpb(IXpbBuilder::TPB, status);
    tpb.tag(isc_tpb_concurrency);
    tpb.tag(readOnly ? isc_tpb_read : isc_tpb_write);
    tpb.tag(isc_tpb_wait);
    // With no positive time-out, no lock time-out is added and a conflicting lock is waited on
    // indefinitely.
    if (lockTimeout > 0)
        tpb.number(isc_tpb_lock_timeout, lockTimeout);
    return tpb.bytes();
}

// Strips semicolons and whitespace only from the end, repeatedly, so "SELECT 1; \r\n" becomes
// "SELECT 1"; semicolons inside the text are kept.
std::string_view WithoutTrailingTerminator(std::string_view sql)
{
    while (!sql.empty() && (sql.back() == ';' || sql.back() == ' ' || sql.back() == '\t' || sql.back() == '\r'
                            || sql.back() == '\n'))
        sql.remove_suffix(1);
    return sql;
}

// host:/path/file.fdb, host/port:/path/file.fdb or a protocol's inet://..., as
// against a path of this machine (a one-letter drive before the colon is a path).
bool NamesAServer(const std::string& database)
{
    // Examples: "db:/data/a.fdb" has its colon at 2 and counts as a server; "C:\data\a.fdb" has it
    // at 1, "/data/a:b" starts with '/' and "a.fdb" has none, so all three are paths.
    const std::size_t colon = database.find(':');
    return colon != std::string::npos && colon > 1 && database.front() != '/' && database.front() != '.';
}

std::string TrimTrailingBlanks(const std::string& name)
{
    // Removes trailing blank padding; a name made only of blanks gives an empty string.
    std::size_t end = name.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : name.substr(0, end + 1);
}

class FirebirdSession final : public Session {
public:
    FirebirdSession(std::shared_ptr<AttachmentState> state) : state_(std::move(state)) {}

    // Any failure while closing is swallowed, because an exception leaving a destructor would end
    // the program.
    ~FirebirdSession() override
    {
        try {
            close();
        } catch (...) {
        }
    }

    Engine engine() const override { return Engine::Firebird; }

    std::unique_ptr<Cursor> execute(const std::string& sql) override
    {
        state_->ensureOpen();
        return Guarded([&]() -> std::unique_ptr<Cursor> {
            ThrowStatus* status = status_.get();
            IAttachment* attachment = state_->attachment.get();
            // This is taken before any statement runs, so the branches below still know whether
            // the transaction belongs to the caller.
            const bool explicitTransaction = static_cast<bool>(state_->transaction);
            Owned<ITransaction> own;
            ITransaction* transaction = state_->statementTransaction(own, status);
            Owned<IStatement> statement = state_->prepare(status, transaction, sql);
            // The statement is executed with no transaction and returns the one it starts, which
            // becomes the explicit transaction. The statement's own transaction, used only to
            // prepare it, is then committed.
            if (statement->getType(status) == isc_info_sql_stmt_start_trans) {
                // SET TRANSACTION opens the explicit transaction with the caller's options.
                if (explicitTransaction)
                    throw DataAccessError("A transaction is already active on this connection.");
                ITransaction* started =
                    statement->execute(status, nullptr, nullptr, nullptr, nullptr, nullptr);
                state_->transaction = Owned<ITransaction>(started);
                statement.end(status);
                Commit(own, status);
                return nullptr;
            }

            std::unique_ptr<Cursor> rows;
            // Execution returns the transaction that is current afterwards; the branch that opens
            // a cursor leaves this unchanged.
            ITransaction* after = transaction;
            if (statement->getFlags(status) & IStatement::FLAG_HAS_CURSOR) {
                rows = ReadAllRows(state_, statement.get(), transaction, status);
            } else {
                // A statement that has output columns but no cursor returns one row, which is
                // decoded into a one-row cursor.
                Owned<IMessageMetadata> output(OutputMetadata(statement.get(), status));
                if (output->getCount(status) > 0) {
                    auto cursor = std::make_unique<MemoryCursor>(state_);
                    MessageLayout layout = DescribeColumns(output.get(), status, cursor->fields());
                    std::vector<unsigned char> message(layout.length, 0);
                    after = statement->execute(status, transaction, nullptr, nullptr, output.get(), message.data());
                    BlobReader blobs;
                    blobs.bind(attachment, transaction);
                    DecodeRow(layout, message.data(), cursor->fields(), blobs);
                    cursor->keepCurrentRow();
                    cursor->finishLoading();
                    rows = std::move(cursor);
                } else {
                    after = statement->execute(status, transaction, nullptr, nullptr, nullptr, nullptr);
                }
            }
            statement.end(status);
            if (after != transaction) {
                // COMMIT or ROLLBACK run as a statement has ended the transaction.
                if (explicitTransaction) {
                    // Cursors that borrowed the ended transaction are closed before its handle is
                    // let go.
                    state_->closeBorrowers(transaction);
                    state_->transaction.forget();
                } else {
                    own.forget();
                }
            }
            // Only the statement's own transaction is passed here; an explicit transaction stays
            // open for the caller.
            Commit(own, status);
            return rows;
        });
    }

    std::unique_ptr<Cursor> openRowSource(const std::string& source) override
    {
        state_->ensureOpen();
        return Guarded([&]() -> std::unique_ptr<Cursor> {
            auto cursor = std::make_unique<RowSourceCursor>(state_);
            // A terminator is harmless on its own but not inside the counting query.
            cursor->open(WithoutTrailingTerminator(source));
            return cursor;
        });
    }

    std::unique_ptr<Cursor> tablesSchema() override
    {
        std::unique_ptr<Cursor> relations = execute(
            "SELECT RDB$RELATION_NAME, COALESCE(RDB$SYSTEM_FLAG, 0) <> 0, RDB$VIEW_BLR IS NOT NULL, RDB$DESCRIPTION "
            "FROM RDB$RELATIONS ORDER BY RDB$RELATION_NAME");
        auto schema = std::make_unique<MemoryCursor>(state_);
        auto column = [](const char* name, int type, std::int64_t size) {
            Field field;
            field.Name = name;
            field.Type = type;
            field.DefinedSize = size;
            return field;
        };
        std::vector<Field>& fields = schema->fields();
        fields.push_back(column("TABLE_CATALOG", adVarChar, 0));
        fields.push_back(column("TABLE_SCHEMA", adVarChar, 0));
        // TABLE_NAME takes its defined size from the RDB$RELATION_NAME column of the query.
        fields.push_back(column("TABLE_NAME", adVarChar, relations->fields().at(0).DefinedSize));
        fields.push_back(column("TABLE_TYPE", adVarChar, 12));
        fields.push_back(column("DESCRIPTION", adLongVarChar, 2147483647));
        while (relations->fetch()) {
            const std::vector<Field>& relation = relations->fields();
            // The system flag is tested first, so a system view, with both flags true, is reported
            // as "SYSTEM TABLE".
            const char* type = relation[1].Value.AsBoolean() ? "SYSTEM TABLE"
                : relation[2].Value.AsBoolean()              ? "VIEW"
                                                             : "TABLE";
            // Catalog and schema are left null in every row, and the relation name has its blank
            // padding trimmed.
            schema->addRow({Variant(), Variant(), Variant::Text(TrimTrailingBlanks(relation[0].Value.Bytes())),
                            Variant::Text(type), relation[3].Value});
        }
        schema->finishLoading();
        return schema;
    }

    std::unique_ptr<Statement> prepare(const std::string& statement) override
    {
        state_->ensureOpen();
        return PrepareFirebirdStatement(state_, statement);
    }

    // Uses the read-write parameters. The check runs before Guarded, so the caller gets this
    // message unchanged.
    void begin() override
    {
        state_->ensureOpen();
        if (state_->transaction)
            throw DataAccessError("A transaction is already active on this connection.");
        Guarded([&] { state_->transaction = state_->start(state_->writeTransaction, status_.get()); });
    }

    // Uses the read-only snapshot parameters, so every read until commit or rollback sees one
    // state of the database.
    void beginSnapshot() override
    {
        state_->ensureOpen();
        if (state_->transaction)
            throw DataAccessError("A transaction is already active on this connection.");
        Guarded([&] { state_->transaction = state_->start(state_->snapshotTransaction, status_.get()); });
    }

    void commit() override
    {
        ensureTransaction();
        // Borrowing cursors are closed first, so none of them reads through the transaction once
        // it has ended.
        state_->closeBorrowers(state_->transaction.get());
        Guarded([&] { Commit(state_->transaction, status_.get()); });
    }

    void rollback() override
    {
        ensureTransaction();
        state_->closeBorrowers(state_->transaction.get());
        Guarded([&] { state_->transaction.end(status_.get()); });
    }

    bool inTransaction() const override { return static_cast<bool>(state_->transaction); }

    void close() override
    {
        if (!state_->isOpen())
            return;
        // Every registered resource releases its handles before the transaction and the attachment
        // they depend on are ended.
        std::vector<Resource*> resources = state_->resources;
        for (Resource* resource : resources)
            resource->closeHandles();
        state_->transaction.reset();
        Guarded([&] { state_->attachment.end(status_.get()); });
    }

    // Through a server, the client side of the attachment is closed at once; the
    // server rolls back what was left. The embedded engine has no socket to wait on.
    void abandon() override
    {
        // The call does nothing when the attachment is closed or embedded; a cancel that fails is
        // ignored.
        if (!state_->isOpen() || !state_->throughServer)
            return;
        try {
            state_->attachment->cancelOperation(status_.get(), fb_cancel_abort);
        } catch (const Firebird::FbException&) {
        }
    }

private:
    void ensureTransaction() const
    {
        state_->ensureOpen();
        if (!state_->transaction)
            throw DataAccessError("No transaction is active.");
    }

    std::shared_ptr<AttachmentState> state_;
    Status status_;
};

}  // namespace

// Timeouts are added only when positive, and an empty character set becomes NONE. bytesAsStored is
// true for an empty or NONE set in any letter case, so "none" gives true and "UTF8" gives false.
// Both transaction blocks are built once here and reused by every start.
std::unique_ptr<Session> OpenFirebirdSession(const FirebirdTarget& target, const SessionOptions& options)
{
    auto state = std::make_shared<AttachmentState>();
    Guarded([&] {
        Status status;
        XpbBuilder dpb(IXpbBuilder::DPB, status.get());
        if (!target.user.empty())
            dpb.text(isc_dpb_user_name, target.user);
        if (!target.password.empty())
            dpb.text(isc_dpb_password, target.password);
        // NONE passes the bytes of every column through unchanged.
        dpb.text(isc_dpb_lc_ctype, target.charset.empty() ? std::string("NONE") : target.charset);
        if (!target.role.empty())
            dpb.text(isc_dpb_sql_role_name, target.role);
        if (options.connectionTimeout > 0)
            dpb.number(isc_dpb_connect_timeout, options.connectionTimeout);
        state->attachment = Owned<IAttachment>(
            Provider()->attachDatabase(status.get(), target.database.c_str(), dpb.length(), dpb.buffer()));
        state->bytesAsStored = target.charset.empty() || EqualsIgnoringCase(target.charset, "NONE");
        state->throughServer = NamesAServer(target.database);
        state->writeTransaction = TransactionParameters(false, options.commandTimeout, status.get());
        state->snapshotTransaction = TransactionParameters(true, options.commandTimeout, status.get());
    });
    return std::make_unique<FirebirdSession>(std::move(state));
}

void ShutDownFirebirdEngine() { firebird::ShutDownProvider(); }

// Creates the file with 8192-byte pages and SQL dialect 3, then detaches at once; only the file
// remains.
void CreateFirebirdDatabaseFile(const std::string& path, const std::string& user, const std::string& password)
{
    Guarded([&] {
        Status status;
        XpbBuilder dpb(IXpbBuilder::DPB, status.get());
        if (!user.empty())
            dpb.text(isc_dpb_user_name, user);
        if (!password.empty())
            dpb.text(isc_dpb_password, password);
        dpb.number(isc_dpb_page_size, 8192);
        dpb.number(isc_dpb_sql_dialect, 3);
        Owned<IAttachment> attachment(
            Provider()->createDatabase(status.get(), path.c_str(), dpb.length(), dpb.buffer()));
        attachment.end(status.get());
    });
}

}  // namespace bramblecast::detail
