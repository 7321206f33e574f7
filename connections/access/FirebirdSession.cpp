#include "connections/access/Backend.h"
#include "connections/access/CaseInsensitive.h"
#include "connections/access/FirebirdClient.h"
#include "connections/access/FirebirdMessages.h"
#include "connections/access/SqlText.h"

#include <algorithm>
#include <cstring>

namespace bramblecast::detail {

namespace {

using namespace firebird;
using Firebird::IAttachment;
using Firebird::IMessageMetadata;
using Firebird::IResultSet;
using Firebird::IStatement;
using Firebird::IStatus;
using Firebird::ITransaction;
using Firebird::IXpbBuilder;

constexpr unsigned kDialect = 3;

// Something that holds engine handles on an attachment and must let go of them
// before the attachment detaches.
class Resource {
public:
    virtual void closeHandles() noexcept = 0;
    // The explicit transaction this resource reads in, when it has none of its own;
    // ending that transaction closes the resource.
    ITransaction* borrowedTransaction = nullptr;

protected:
    ~Resource() = default;
};

// The attachment and what lives on it, shared by the session and every cursor and
// statement made from it, so that they can be destroyed in any order.
struct AttachmentState {
    Owned<IAttachment> attachment;
    // The explicit transaction between begin() and commit() or rollback().
    Owned<ITransaction> transaction;
    std::vector<Resource*> resources;
    std::vector<unsigned char> writeTransaction;
    std::vector<unsigned char> snapshotTransaction;
    // Character set NONE: text comes as the bytes stored, blobs included.
    bool bytesAsStored = false;

    bool isOpen() const { return static_cast<bool>(attachment); }

    void ensureOpen() const
    {
        if (!attachment)
            throw DataAccessError(kClosedObject);
    }

    Owned<ITransaction> start(const std::vector<unsigned char>& parameters, ThrowStatus* status)
    {
        return Owned<ITransaction>(attachment->startTransaction(
            status, static_cast<unsigned>(parameters.size()), parameters.data()));
    }

    // The explicit transaction when there is one; otherwise a write transaction
    // started into `own`, which the caller commits once its statement is done.
    ITransaction* statementTransaction(Owned<ITransaction>& own, ThrowStatus* status)
    {
        if (transaction)
            return transaction.get();
        own = start(writeTransaction, status);
        return own.get();
    }

    void add(Resource* resource) { resources.push_back(resource); }

    void remove(Resource* resource) { std::erase(resources, resource); }

    // Closes the resources that read in `transaction` before it ends.
    void closeBorrowers(ITransaction* transaction)
    {
        std::vector<Resource*> snapshot = resources;
        for (Resource* resource : snapshot)
            if (resource->borrowedTransaction == transaction)
                resource->closeHandles();
    }
};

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
    XpbBuilder tpb(IXpbBuilder::TPB, status);
    tpb.tag(isc_tpb_concurrency);
    tpb.tag(readOnly ? isc_tpb_read : isc_tpb_write);
    tpb.tag(isc_tpb_wait);
    if (lockTimeout > 0)
        tpb.number(isc_tpb_lock_timeout, lockTimeout);
    return tpb.bytes();
}

// Rows held in memory: the result of execute() and of the tables schema.
class MemoryCursor final : public Cursor {
public:
    explicit MemoryCursor(std::shared_ptr<AttachmentState> state) : state_(std::move(state)) {}

    void keepCurrentRow()
    {
        std::vector<Variant>& row = rows_.emplace_back();
        row.reserve(fields_.size());
        for (const Field& field : fields_)
            row.push_back(field.Value);
    }

    void addRow(std::vector<Variant> row) { rows_.push_back(std::move(row)); }

    void finishLoading() { recordCount_ = static_cast<std::int64_t>(rows_.size()); }

    bool fetch() override
    {
        if (closed_ || !state_->isOpen())
            throw DataAccessError(kClosedObject);
        if (next_ >= rows_.size())
            return false;
        std::vector<Variant>& row = rows_[next_++];
        for (std::size_t i = 0; i < fields_.size(); ++i)
            fields_[i].Value = std::move(row[i]);
        return true;
    }

    void close() override
    {
        closed_ = true;
        rows_.clear();
    }

private:
    std::shared_ptr<AttachmentState> state_;
    std::vector<std::vector<Variant>> rows_;
    std::size_t next_ = 0;
    bool closed_ = false;
};

// Streams the rows of a query through one reused message buffer.
class RowSourceCursor final : public Cursor, public Resource {
public:
    explicit RowSourceCursor(std::shared_ptr<AttachmentState> state) : state_(std::move(state))
    {
        state_->add(this);
    }

    ~RowSourceCursor() override
    {
        closeHandles();
        state_->remove(this);
    }

    void open(std::string_view source)
    {
        ThrowStatus* status = status_.get();
        IAttachment* attachment = state_->attachment.get();
        ITransaction* transaction = state_->transaction.get();
        if (transaction) {
            borrowedTransaction = transaction;
        } else {
            ownTransaction_ = state_->start(state_->snapshotTransaction, status);
            transaction = ownTransaction_.get();
        }

        statement_ = Owned<IStatement>(attachment->prepare(status, transaction, static_cast<unsigned>(source.size()),
                                                           source.data(), kDialect,
                                                           IStatement::PREPARE_PREFETCH_METADATA));
        if (!(statement_->getFlags(status) & IStatement::FLAG_HAS_CURSOR))
            throw DataAccessError("The row source is not a query that returns rows: " + std::string(source));
        metadata_ = OutputMetadata(statement_.get(), status);
        layout_ = DescribeColumns(metadata_.get(), status, fields_);
        if (state_->bytesAsStored)
            inlineShortBlobs(source, transaction);
        buffer_.assign(layout_.length, 0);
        blobs_.bind(attachment, transaction);

        recordCount_ = countRows(source, transaction);
        resultSet_ = Owned<IResultSet>(
            statement_->openCursor(status, transaction, nullptr, nullptr, metadata_.get(), 0));
    }

    bool fetch() override
    {
        if (closed_)
            throw DataAccessError(kClosedObject);
        if (!resultSet_)
            return false;
        return Guarded([&] {
            if (resultSet_->fetchNext(status_.get(), buffer_.data()) == IStatus::RESULT_OK) {
                DecodeRow(layout_, buffer_.data(), fields_, blobs_);
                return true;
            }
            // The snapshot is given back as soon as the last row has been read.
            finish();
            return false;
        });
    }

    void close() override
    {
        closeHandles();
        state_->remove(this);
    }

    void closeHandles() noexcept override
    {
        closed_ = true;
        try {
            finish();
        } catch (...) {
        }
        resultSet_.reset();
        statement_.reset();
        ownTransaction_.reset();
        borrowedTransaction = nullptr;
    }

private:
    // Reading a blob through its own handle costs several calls into the engine for
    // every value, most of the time of a table with a short text blob in each row. So
    // the rows are read through a query that also brings each short blob inline, as
    // the bytes it holds; only longer values are read as blobs. That is done for the
    // blobs whose bytes a cast passes through untouched and which are delivered as they
    // are stored: binary ones and text in character set NONE, OCTETS, UTF8 or
    // UNICODE_FSS. Text in another character set is converted to UTF-8 by the engine as
    // it is read, which a cast to bytes would skip. A source that cannot stand as a
    // derived table is read as it is.
    void inlineShortBlobs(std::string_view source, ITransaction* transaction)
    {
        ThrowStatus* status = status_.get();
        std::vector<unsigned> blobColumns;
        for (unsigned i = 0; i < layout_.slots.size(); ++i) {
            if (layout_.slots[i].kind != SlotKind::Blob)
                continue;
            const int subType = metadata_->getSubType(status, i);
            const unsigned charSet = metadata_->getCharSet(status, i) & 0xFF;
            const bool bytesAsDelivered = charSet == kNoCharSet || charSet == kOctetsCharSet
                || charSet == kUnicodeFssCharSet || charSet == kUtf8CharSet;
            if (subType == 0 || (subType == 1 && bytesAsDelivered))
                blobColumns.push_back(i);
        }
        if (blobColumns.empty() || blobColumns.size() > kInlineBytesPerRow / kShortestInlineBlob)
            return;
        const unsigned inlineLength =
            std::min<unsigned>(kLongestInlineBlob, kInlineBytesPerRow / static_cast<unsigned>(blobColumns.size()));
        const std::string length = std::to_string(inlineLength);

        std::string query = "SELECT SOURCE_ROWS.*";
        for (unsigned column : blobColumns) {
            const std::string name = "SOURCE_ROWS." + QuoteFirebirdName(metadata_->getAlias(status, column));
            query += ", CASE WHEN OCTET_LENGTH(" + name + ") <= " + length + " THEN CAST(" + name + " AS VARCHAR("
                + length + ") CHARACTER SET OCTETS) END";
        }
        query += " FROM (";
        query.append(source);
        query += "\n) SOURCE_ROWS";

        Owned<IStatement> statement;
        Owned<IMessageMetadata> metadata;
        MessageLayout layout;
        try {
            statement = Owned<IStatement>(state_->attachment->prepare(status, transaction,
                                                                      static_cast<unsigned>(query.size()), query.data(),
                                                                      kDialect, IStatement::PREPARE_PREFETCH_METADATA));
            metadata = OutputMetadata(statement.get(), status);
            std::vector<Field> described;
            layout = DescribeColumns(metadata.get(), status, described);
        } catch (const Firebird::FbException&) {
            return;
        } catch (const DataAccessError&) {
            return;
        }
        if (layout.slots.size() != layout_.slots.size() + blobColumns.size())
            return;
        for (std::size_t i = 0; i < layout_.slots.size(); ++i)
            if (layout.slots[i].kind != layout_.slots[i].kind || layout.slots[i].length != layout_.slots[i].length)
                return;
        for (std::size_t i = 0; i < blobColumns.size(); ++i) {
            const Slot& shortForm = layout.slots[layout_.slots.size() + i];
            if (shortForm.kind != SlotKind::VarChar || shortForm.length != inlineLength)
                return;
            layout.slots[blobColumns[i]].inlineSlot = static_cast<int>(layout_.slots.size() + i);
        }
        statement_ = std::move(statement);
        metadata_ = std::move(metadata);
        layout_ = std::move(layout);
    }

    static constexpr unsigned kNoCharSet = 0;
    static constexpr unsigned kOctetsCharSet = 1;
    static constexpr unsigned kUnicodeFssCharSet = 3;
    static constexpr unsigned kUtf8CharSet = 4;
    // The longest value brought inline, and the room for inline values in one row.
    static constexpr unsigned kLongestInlineBlob = 8000;
    static constexpr unsigned kInlineBytesPerRow = 32000;
    static constexpr unsigned kShortestInlineBlob = 250;

    // The exact number of rows, counted in the transaction the rows are read in.
    std::int64_t countRows(std::string_view source, ITransaction* transaction)
    {
        ThrowStatus* status = status_.get();
        std::string counting = "SELECT COUNT(*) FROM (";
        counting.append(source);
        counting += "\n)";
        Owned<IStatement> statement;
        try {
            statement = Owned<IStatement>(state_->attachment->prepare(status, transaction,
                                                                      static_cast<unsigned>(counting.size()),
                                                                      counting.data(), kDialect,
                                                                      IStatement::PREPARE_PREFETCH_METADATA));
        } catch (const Firebird::FbException&) {
            // A query that cannot stand as a derived table is counted by reading it
            // once; in the same snapshot the second reading sees the same rows.
            return countByReading(transaction);
        }
        Owned<IMessageMetadata> metadata(OutputMetadata(statement.get(), status));
        std::vector<Field> fields;
        MessageLayout layout = DescribeColumns(metadata.get(), status, fields);
        std::vector<unsigned char> message(layout.length, 0);
        statement->execute(status, transaction, nullptr, nullptr, metadata.get(), message.data());
        DecodeRow(layout, message.data(), fields, blobs_);
        statement.end(status);
        return fields.at(0).Value.AsInteger();
    }

    std::int64_t countByReading(ITransaction* transaction)
    {
        ThrowStatus* status = status_.get();
        Owned<IResultSet> rows(statement_->openCursor(status, transaction, nullptr, nullptr, metadata_.get(), 0));
        std::int64_t count = 0;
        while (rows->fetchNext(status, buffer_.data()) == IStatus::RESULT_OK)
            ++count;
        rows.end(status);
        return count;
    }

    void finish()
    {
        ThrowStatus* status = status_.get();
        resultSet_.end(status);
        statement_.end(status);
        Commit(ownTransaction_, status);
    }

    std::shared_ptr<AttachmentState> state_;
    Status status_;
    Owned<ITransaction> ownTransaction_;
    Owned<IStatement> statement_;
    Owned<IMessageMetadata> metadata_;
    Owned<IResultSet> resultSet_;
    MessageLayout layout_;
    std::vector<unsigned char> buffer_;
    BlobReader blobs_;
    bool closed_ = false;
};

class FirebirdStatement final : public Statement, public Resource {
public:
    FirebirdStatement(std::shared_ptr<AttachmentState> state, const std::string& sql) : state_(std::move(state))
    {
        state_->add(this);
        try {
            prepare(sql);
        } catch (...) {
            closeHandles();
            state_->remove(this);
            throw;
        }
    }

    ~FirebirdStatement() override
    {
        closeHandles();
        state_->remove(this);
    }

    int parameterCount() const override { return static_cast<int>(layout_.slots.size()); }

    void setParameter(int index, const Variant& value) override
    {
        ensureOpen();
        if (index < 0 || index >= parameterCount())
            throw DataAccessError("Parameter " + std::to_string(index) + " does not exist: the statement has "
                                  + std::to_string(parameterCount()) + " parameters, numbered from 0");
        aside_[index] = EncodeParameter(layout_.slots[index], value, input_.data(), blobBytes_[index], scratch_);
    }

    void execute() override
    {
        ensureOpen();
        Guarded([&] {
            ThrowStatus* status = status_.get();
            Owned<ITransaction> own;
            ITransaction* transaction = state_->statementTransaction(own, status);
            if (std::find(aside_.begin(), aside_.end(), 1) != aside_.end()) {
                executeWithLongValues(transaction);
            } else {
                for (std::size_t i = 0; i < layout_.slots.size(); ++i) {
                    const Slot& slot = layout_.slots[i];
                    if (slot.kind == SlotKind::Blob && HasValue(slot, input_.data())) {
                        const ISC_QUAD id = WriteBlob(state_->attachment.get(), transaction, blobBytes_[i], status);
                        std::memcpy(input_.data() + slot.offset, &id, sizeof id);
                    }
                }
                statement_->execute(status, transaction, inputMetadata_.get(), input_.data(), outputMetadata_.get(),
                                    output_.empty() ? nullptr : output_.data());
            }
            Commit(own, status);
        });
    }

    void close() override
    {
        closeHandles();
        state_->remove(this);
    }

    void closeHandles() noexcept override
    {
        closed_ = true;
        statement_.reset();
        inputMetadata_.reset();
        declaredMetadata_.reset();
        outputMetadata_.reset();
    }

private:
    // Some values were too long for their blob carriers: they are sent through blob
    // handles, in a message whose other values are those already set.
    void executeWithLongValues(ITransaction* transaction)
    {
        ThrowStatus* status = status_.get();
        Owned<IMessageMetadata> metadata(BlobsAsStrings(declaredMetadata_.get(), status, carrierLength_, aside_));
        const MessageLayout layout = DescribeParameters(metadata.get(), status);
        longValuesInput_.assign(layout.length, 0);
        for (std::size_t i = 0; i < layout.slots.size(); ++i) {
            const Slot& from = layout_.slots[i];
            const Slot& to = layout.slots[i];
            const bool has = HasValue(from, input_.data());
            Store(longValuesInput_.data() + to.nullOffset, static_cast<std::int16_t>(has ? 0 : -1));
            if (!has)
                continue;
            if (aside_[i]) {
                const ISC_QUAD id = WriteBlob(state_->attachment.get(), transaction, blobBytes_[i], status);
                Store(longValuesInput_.data() + to.offset, id);
            } else {
                std::memcpy(longValuesInput_.data() + to.offset, input_.data() + from.offset,
                            SlotDataBytes(from, input_.data()));
            }
        }
        statement_->execute(status, transaction, metadata.get(), longValuesInput_.data(), outputMetadata_.get(),
                            output_.empty() ? nullptr : output_.data());
    }

    void prepare(const std::string& sql)
    {
        state_->ensureOpen();
        Guarded([&] {
            ThrowStatus* status = status_.get();
            Owned<ITransaction> own;
            ITransaction* transaction = state_->statementTransaction(own, status);
            statement_ = Owned<IStatement>(state_->attachment->prepare(status, transaction,
                                                                       static_cast<unsigned>(sql.size()), sql.data(),
                                                                       kDialect, IStatement::PREPARE_PREFETCH_METADATA));
            declaredMetadata_ = ParameterMetadata(statement_.get(), status);
            const unsigned count = declaredMetadata_->getCount(status);
            aside_.assign(count, 0);
            carrierLength_ = BlobStringLength(declaredMetadata_.get(), status);
            std::vector<char> carried(count, 0);
            if (carrierLength_ > 0) {
                for (unsigned i = 0; i < count; ++i)
                    carried[i] = (declaredMetadata_->getType(status, i) & ~1u) == SQL_BLOB;
                inputMetadata_ = BlobsAsStrings(declaredMetadata_.get(), status, carrierLength_, aside_);
            } else {
                inputMetadata_ = ParameterMetadata(statement_.get(), status);
            }
            layout_ = DescribeParameters(inputMetadata_.get(), status);
            for (unsigned i = 0; i < count; ++i)
                layout_.slots[i].blobCarrier = carried[i] != 0;
            input_.assign(layout_.length, 0);
            ClearParameters(layout_, input_.data());
            blobBytes_.resize(layout_.slots.size());

            Owned<IMessageMetadata> output(OutputMetadata(statement_.get(), status));
            if (output->getCount(status) > 0) {
                output_.assign(output->getMessageLength(status), 0);
                outputMetadata_ = std::move(output);
            }
            Commit(own, status);
        });
    }

    void ensureOpen() const
    {
        if (closed_ || !state_->isOpen())
            throw DataAccessError(kClosedObject);
    }

    std::shared_ptr<AttachmentState> state_;
    Status status_;
    Owned<IStatement> statement_;
    // The parameters as the statement declares them, and as they are sent.
    Owned<IMessageMetadata> declaredMetadata_;
    Owned<IMessageMetadata> inputMetadata_;
    Owned<IMessageMetadata> outputMetadata_;
    MessageLayout layout_;
    std::vector<unsigned char> input_;
    // The length of the VARCHAR parameters that carry blob values (0: none do); which
    // parameters hold a value too long for its carrier, kept in blobBytes_.
    unsigned carrierLength_ = 0;
    std::vector<char> aside_;
    std::vector<unsigned char> longValuesInput_;
    std::vector<unsigned char> output_;
    std::vector<std::string> blobBytes_;
    std::string scratch_;
    bool closed_ = false;
};

std::string_view WithoutTrailingTerminator(std::string_view sql)
{
    while (!sql.empty() && (sql.back() == ';' || sql.back() == ' ' || sql.back() == '\t' || sql.back() == '\r'
                            || sql.back() == '\n'))
        sql.remove_suffix(1);
    return sql;
}

std::string TrimTrailingBlanks(const std::string& name)
{
    std::size_t end = name.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : name.substr(0, end + 1);
}

class FirebirdSession final : public Session {
public:
    FirebirdSession(std::shared_ptr<AttachmentState> state) : state_(std::move(state)) {}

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
            const bool explicitTransaction = static_cast<bool>(state_->transaction);
            Owned<ITransaction> own;
            ITransaction* transaction = state_->statementTransaction(own, status);
            Owned<IStatement> statement(attachment->prepare(status, transaction, static_cast<unsigned>(sql.size()),
                                                            sql.data(), kDialect,
                                                            IStatement::PREPARE_PREFETCH_METADATA));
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
            ITransaction* after = transaction;
            if (statement->getFlags(status) & IStatement::FLAG_HAS_CURSOR) {
                rows = readAll(statement.get(), transaction);
            } else {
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
                    state_->closeBorrowers(transaction);
                    state_->transaction.forget();
                } else {
                    own.forget();
                }
            }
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
        fields.push_back(column("TABLE_NAME", adVarChar, relations->fields().at(0).DefinedSize));
        fields.push_back(column("TABLE_TYPE", adVarChar, 12));
        fields.push_back(column("DESCRIPTION", adLongVarChar, 2147483647));
        while (relations->fetch()) {
            const std::vector<Field>& relation = relations->fields();
            const char* type = relation[1].Value.AsBoolean() ? "SYSTEM TABLE"
                : relation[2].Value.AsBoolean()              ? "VIEW"
                                                             : "TABLE";
            schema->addRow({Variant(), Variant(), Variant::Text(TrimTrailingBlanks(relation[0].Value.Bytes())),
                            Variant::Text(type), relation[3].Value});
        }
        schema->finishLoading();
        return schema;
    }

    std::unique_ptr<Statement> prepare(const std::string& statement) override
    {
        state_->ensureOpen();
        return std::make_unique<FirebirdStatement>(state_, statement);
    }

    void begin() override
    {
        state_->ensureOpen();
        if (state_->transaction)
            throw DataAccessError("A transaction is already active on this connection.");
        Guarded([&] { state_->transaction = state_->start(state_->writeTransaction, status_.get()); });
    }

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
        std::vector<Resource*> resources = state_->resources;
        for (Resource* resource : resources)
            resource->closeHandles();
        state_->transaction.reset();
        Guarded([&] { state_->attachment.end(status_.get()); });
    }

private:
    std::unique_ptr<Cursor> readAll(IStatement* statement, ITransaction* transaction)
    {
        ThrowStatus* status = status_.get();
        auto cursor = std::make_unique<MemoryCursor>(state_);
        Owned<IMessageMetadata> metadata(OutputMetadata(statement, status));
        MessageLayout layout = DescribeColumns(metadata.get(), status, cursor->fields());
        std::vector<unsigned char> message(layout.length, 0);
        BlobReader blobs;
        blobs.bind(state_->attachment.get(), transaction);
        Owned<IResultSet> rows(statement->openCursor(status, transaction, nullptr, nullptr, metadata.get(), 0));
        while (rows->fetchNext(status, message.data()) == IStatus::RESULT_OK) {
            DecodeRow(layout, message.data(), cursor->fields(), blobs);
            cursor->keepCurrentRow();
        }
        rows.end(status);
        cursor->finishLoading();
        return cursor;
    }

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
        state->writeTransaction = TransactionParameters(false, options.commandTimeout, status.get());
        state->snapshotTransaction = TransactionParameters(true, options.commandTimeout, status.get());
    });
    return std::make_unique<FirebirdSession>(std::move(state));
}

void ShutDownFirebirdEngine() { firebird::ShutDownProvider(); }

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
