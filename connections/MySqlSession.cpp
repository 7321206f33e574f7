#include "Backend.h"
#include "MySqlValues.h"

#include <mysql.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bramblecast::detail {

namespace {

const char* const kClosedObject = "Operation is not allowed when the object is closed.";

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

bool IsClientError(unsigned code) { return code >= 2000 && code < 3000; }

// A row source as the server should see it inside a derived table: without the
// statement terminator and blanks a caller may have left at its end.
std::string_view StatementBody(std::string_view text)
{
    while (!text.empty() && (text.back() == ';' || std::isspace(static_cast<unsigned char>(text.back()))))
        text.remove_suffix(1);
    return text;
}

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

LinkedObject::LinkedObject(std::shared_ptr<MySqlLink> link) : link_(std::move(link)) { link_->attach(this); }
LinkedObject::~LinkedObject() { link_->detach(this); }

// Rows that the text protocol delivered whole (Execute, the tables schema).
class StoredRows final : public Cursor, private LinkedObject {
public:
    StoredRows(std::shared_ptr<MySqlLink> link, MYSQL_RES* result) : LinkedObject(std::move(link))
    {
        const unsigned columnCount = mysql_num_fields(result);
        const MYSQL_FIELD* described = mysql_fetch_fields(result);
        std::vector<MySqlValueKind> kinds;
        for (unsigned i = 0; i < columnCount; ++i) {
            MySqlColumn column = DescribeMySqlColumn(described[i]);
            kinds.push_back(column.kind);
            fields_.push_back(MySqlFieldLayout(described[i], column));
        }
        recordCount_ = static_cast<std::int64_t>(mysql_num_rows(result));
        values_.reserve(static_cast<std::size_t>(recordCount_) * columnCount);
        while (MYSQL_ROW row = mysql_fetch_row(result)) {
            const unsigned long* lengths = mysql_fetch_lengths(result);
            for (unsigned i = 0; i < columnCount; ++i) {
                Variant& value = values_.emplace_back();
                if (row[i]) {
                    DecodeMySqlText(kinds[i], std::string_view(row[i], lengths[i]), value);
                    if (value.IsNull() && (kinds[i] == MySqlValueKind::Date || kinds[i] == MySqlValueKind::DateTime))
                        ++zeroDates_;
                }
            }
        }
    }

    bool fetch() override
    {
        if (closed_)
            throw DataAccessError(kClosedObject);
        const std::size_t columnCount = fields_.size();
        if (next_ + columnCount > values_.size() || columnCount == 0)
            return false;
        for (std::size_t i = 0; i < columnCount; ++i)
            fields_[i].Value = std::move(values_[next_ + i]);
        next_ += columnCount;
        return true;
    }

    void close() override
    {
        closed_ = true;
        values_.clear();
    }

    void disconnected() noexcept override { close(); }

private:
    std::vector<Variant> values_;
    std::size_t next_ = 0;
    bool closed_ = false;
};

// Where the binary protocol writes one column of the current row.
struct ColumnBuffer {
    MySqlValueKind kind = MySqlValueKind::Text;
    enum_field_types bufferType = MYSQL_TYPE_NULL;
    bool isUnsigned = false;
    union {
        std::int8_t i8;
        std::int16_t i16;
        std::int32_t i32;
        std::int64_t i64;
        float f;
        double d;
    } number{};
    MYSQL_TIME time{};
    std::unique_ptr<char[]> bytes;
    unsigned long capacity = 0;
    unsigned long length = 0;
    my_bool isNull = 0;
    my_bool error = 0;
};

// Longest first piece of a long text or binary value held in a column's own buffer;
// the rest of a longer value is fetched straight into the field's value.
constexpr unsigned long kLongValueBuffer = 4096;
// Long enough for every DECIMAL the server has (65 digits, sign and point).
constexpr unsigned long kDecimalBuffer = 80;

// A table read through a prepared statement: counted first, then streamed row by row
// from the server (never stored whole), both inside one consistent snapshot.
class RowStream final : public Cursor, private LinkedObject {
public:
    explicit RowStream(std::shared_ptr<MySqlLink> link) : LinkedObject(std::move(link)) {}
    ~RowStream() override { close(); }

    // False when the source is a statement without rows; it has then run.
    bool open(std::string_view source);

    bool fetch() override;
    void close() override;
    void disconnected() noexcept override;

    // Another command needs the connection: keep the rows not yet read in memory.
    void bufferRemainingRows() noexcept;

private:
    std::int64_t countRows(std::string_view body);
    std::int64_t countRowsByReading();
    void bindColumns();
    void decodeColumn(unsigned index, Variant& value);
    void finish();

    MYSQL_STMT* stmt_ = nullptr;
    bool streaming_ = false;
    bool ownsSnapshot_ = false;
    bool closed_ = false;
    std::vector<MYSQL_BIND> binds_;
    std::unique_ptr<ColumnBuffer[]> columns_;
    std::deque<std::vector<Variant>> bufferedRows_;
    std::optional<DataAccessError> bufferedError_;
};

bool RowStream::open(std::string_view source)
{
    const std::string_view body = StatementBody(source);
    MYSQL* mysql = link_->acquire();
    stmt_ = mysql_stmt_init(mysql);
    if (!stmt_)
        ThrowConnectionError(mysql);
    if (mysql_stmt_prepare(stmt_, body.data(), static_cast<unsigned long>(body.size())))
        ThrowStatementError(stmt_);

    if (mysql_stmt_field_count(stmt_) == 0) {
        if (mysql_stmt_execute(stmt_))
            ThrowStatementError(stmt_);
        return false;
    }

    link_->raiseWriteTimeoutForStreaming();
    if (!link_->explicitTransaction) {
        // Without REPEATABLE READ the snapshot would not hold from the count to the rows.
        link_->run("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ");
        link_->run("START TRANSACTION WITH CONSISTENT SNAPSHOT, READ ONLY");
        ownsSnapshot_ = true;
    }
    recordCount_ = countRows(body);

    if (mysql_stmt_execute(stmt_))
        ThrowStatementError(stmt_);
    streaming_ = true;
    link_->streamStarted(this);
    bindColumns();
    return true;
}

std::int64_t RowStream::countRows(std::string_view body)
{
    MYSQL* mysql = link_->acquire();
    std::string count = "SELECT COUNT(*) FROM (";
    count.append(body);
    count.append(") AS bramblecast_counted_rows");
    if (mysql_real_query(mysql, count.data(), static_cast<unsigned long>(count.size()))) {
        if (IsClientError(mysql_errno(mysql)))
            ThrowConnectionError(mysql);
        // Not every source can stand in a derived table (two columns of one name,
        // SHOW ...): count by reading it once instead, still inside the snapshot.
        return countRowsByReading();
    }
    MYSQL_RES* result = mysql_store_result(mysql);
    if (!result)
        ThrowConnectionError(mysql);
    std::int64_t rows = -1;
    if (MYSQL_ROW row = mysql_fetch_row(result); row && row[0]) {
        const unsigned long* lengths = mysql_fetch_lengths(result);
        std::from_chars(row[0], row[0] + lengths[0], rows);
    }
    mysql_free_result(result);
    if (rows < 0)
        throw DataAccessError("The server did not count the rows of the source.");
    return rows;
}

std::int64_t RowStream::countRowsByReading()
{
    if (mysql_stmt_execute(stmt_))
        ThrowStatementError(stmt_);
    std::int64_t rows = 0;
    int status;
    while ((status = mysql_stmt_fetch(stmt_)) == 0 || status == MYSQL_DATA_TRUNCATED)
        ++rows;
    if (status != MYSQL_NO_DATA)
        ThrowStatementError(stmt_);
    return rows;
}

void RowStream::bindColumns()
{
    MYSQL_RES* metadata = mysql_stmt_result_metadata(stmt_);
    if (!metadata)
        ThrowStatementError(stmt_);
    const unsigned columnCount = mysql_num_fields(metadata);
    const MYSQL_FIELD* described = mysql_fetch_fields(metadata);

    binds_.assign(columnCount, MYSQL_BIND{});
    columns_ = std::make_unique<ColumnBuffer[]>(columnCount);
    fields_.clear();
    fields_.reserve(columnCount);
    for (unsigned i = 0; i < columnCount; ++i) {
        const MYSQL_FIELD& field = described[i];
        MySqlColumn column = DescribeMySqlColumn(field);
        fields_.push_back(MySqlFieldLayout(field, column));

        ColumnBuffer& buffer = columns_[i];
        buffer.kind = column.kind;
        buffer.isUnsigned = (field.flags & UNSIGNED_FLAG) != 0;
        MYSQL_BIND& bind = binds_[i];
        bind.is_null = &buffer.isNull;
        bind.length = &buffer.length;
        bind.error = &buffer.error;
        switch (column.kind) {
        case MySqlValueKind::Integer:
        case MySqlValueKind::Unsigned:
            switch (field.type) {
            case MYSQL_TYPE_TINY: buffer.bufferType = MYSQL_TYPE_TINY; break;
            case MYSQL_TYPE_SHORT:
            case MYSQL_TYPE_YEAR: buffer.bufferType = MYSQL_TYPE_SHORT; break;
            case MYSQL_TYPE_INT24:
            case MYSQL_TYPE_LONG: buffer.bufferType = MYSQL_TYPE_LONG; break;
            default: buffer.bufferType = MYSQL_TYPE_LONGLONG; break;
            }
            bind.buffer = &buffer.number;
            bind.buffer_length = sizeof buffer.number;
            bind.is_unsigned = buffer.isUnsigned;
            break;
        case MySqlValueKind::Single:
            buffer.bufferType = MYSQL_TYPE_FLOAT;
            bind.buffer = &buffer.number.f;
            break;
        case MySqlValueKind::Double:
            buffer.bufferType = MYSQL_TYPE_DOUBLE;
            bind.buffer = &buffer.number.d;
            break;
        case MySqlValueKind::Date:
        case MySqlValueKind::Time:
        case MySqlValueKind::DateTime:
            buffer.bufferType = field.type == MYSQL_TYPE_NEWDATE ? MYSQL_TYPE_DATE : static_cast<enum_field_types>(field.type);
            bind.buffer = &buffer.time;
            bind.buffer_length = sizeof buffer.time;
            break;
        case MySqlValueKind::Null:
            buffer.bufferType = MYSQL_TYPE_NULL;
            break;
        case MySqlValueKind::Decimal:
        case MySqlValueKind::Text:
        case MySqlValueKind::Binary:
        case MySqlValueKind::Boolean:
            buffer.bufferType = column.kind == MySqlValueKind::Text || column.kind == MySqlValueKind::Decimal
                ? MYSQL_TYPE_STRING
                : MYSQL_TYPE_BLOB;
            buffer.capacity = column.kind == MySqlValueKind::Decimal
                ? kDecimalBuffer
                : std::clamp<unsigned long>(field.length, 16, kLongValueBuffer);
            buffer.bytes = std::make_unique<char[]>(buffer.capacity);
            bind.buffer = buffer.bytes.get();
            bind.buffer_length = buffer.capacity;
            break;
        }
        bind.buffer_type = buffer.bufferType;
    }
    mysql_free_result(metadata);
    if (mysql_stmt_bind_result(stmt_, binds_.data()))
        ThrowStatementError(stmt_);
}

void RowStream::decodeColumn(unsigned index, Variant& value)
{
    ColumnBuffer& column = columns_[index];
    if (column.isNull) {
        value.SetNull();
        return;
    }
    switch (column.kind) {
    case MySqlValueKind::Null:
        value.SetNull();
        return;
    case MySqlValueKind::Integer:
        switch (column.bufferType) {
        case MYSQL_TYPE_TINY: value.SetInteger(column.number.i8); return;
        case MYSQL_TYPE_SHORT: value.SetInteger(column.number.i16); return;
        case MYSQL_TYPE_LONG: value.SetInteger(column.number.i32); return;
        default: value.SetInteger(column.number.i64); return;
        }
    case MySqlValueKind::Unsigned:
        switch (column.bufferType) {
        case MYSQL_TYPE_TINY: value.SetUnsigned(static_cast<std::uint8_t>(column.number.i8)); return;
        case MYSQL_TYPE_SHORT: value.SetUnsigned(static_cast<std::uint16_t>(column.number.i16)); return;
        case MYSQL_TYPE_LONG: value.SetUnsigned(static_cast<std::uint32_t>(column.number.i32)); return;
        default: value.SetUnsigned(static_cast<std::uint64_t>(column.number.i64)); return;
        }
    case MySqlValueKind::Single:
        value.SetSingle(column.number.f);
        return;
    case MySqlValueKind::Double:
        value.SetDouble(column.number.d);
        return;
    case MySqlValueKind::Date:
    case MySqlValueKind::Time:
    case MySqlValueKind::DateTime:
        SetFromMySqlTime(column.kind, column.time, value);
        if (value.IsNull())
            ++zeroDates_;
        return;
    case MySqlValueKind::Boolean: {
        // BIT(1) arrives as one byte; any bit set reads as true.
        unsigned long stored = std::min(column.length, column.capacity);
        value.SetBoolean(std::any_of(column.bytes.get(), column.bytes.get() + stored, [](char c) { return c != 0; }));
        return;
    }
    case MySqlValueKind::Decimal:
    case MySqlValueKind::Text:
    case MySqlValueKind::Binary: {
        Variant::Kind kind = column.kind == MySqlValueKind::Decimal ? Variant::Kind::Decimal
            : column.kind == MySqlValueKind::Text                  ? Variant::Kind::Text
                                                                   : Variant::Kind::Binary;
        std::string& bytes = value.SetBytes(kind);
        if (column.length <= column.capacity) {
            bytes.assign(column.bytes.get(), column.length);
            return;
        }
        bytes.resize(column.length);
        MYSQL_BIND whole{};
        unsigned long length = 0;
        my_bool isNull = 0;
        my_bool error = 0;
        whole.buffer_type = column.bufferType;
        whole.buffer = bytes.data();
        whole.buffer_length = column.length;
        whole.length = &length;
        whole.is_null = &isNull;
        whole.error = &error;
        if (mysql_stmt_fetch_column(stmt_, &whole, index, 0))
            ThrowStatementError(stmt_);
        return;
    }
    }
}

bool RowStream::fetch()
{
    if (closed_)
        throw DataAccessError(kClosedObject);
    if (!bufferedRows_.empty()) {
        std::vector<Variant>& row = bufferedRows_.front();
        for (std::size_t i = 0; i < fields_.size(); ++i)
            fields_[i].Value = std::move(row[i]);
        bufferedRows_.pop_front();
        return true;
    }
    if (!streaming_) {
        if (bufferedError_) {
            DataAccessError error = *bufferedError_;
            bufferedError_.reset();
            throw error;
        }
        return false;
    }
    int status = mysql_stmt_fetch(stmt_);
    if (status == 0 || status == MYSQL_DATA_TRUNCATED) {
        for (unsigned i = 0; i < fields_.size(); ++i)
            decodeColumn(i, fields_[i].Value);
        return true;
    }
    if (status == MYSQL_NO_DATA) {
        finish();
        return false;
    }
    DataAccessError error = StatementError(stmt_);
    try {
        finish();
    } catch (const DataAccessError&) {
        // The read already failed; that is the failure to report.
    }
    throw error;
}

void RowStream::bufferRemainingRows() noexcept
{
    try {
        for (;;) {
            int status = mysql_stmt_fetch(stmt_);
            if (status == MYSQL_NO_DATA)
                break;
            if (status != 0 && status != MYSQL_DATA_TRUNCATED) {
                bufferedError_.emplace(StatementError(stmt_));
                break;
            }
            std::vector<Variant> row(fields_.size());
            for (unsigned i = 0; i < fields_.size(); ++i)
                decodeColumn(i, row[i]);
            bufferedRows_.push_back(std::move(row));
        }
    } catch (const DataAccessError& error) {
        bufferedError_.emplace(error);
    } catch (const std::exception& error) {
        bufferedError_.emplace(error.what());
    }
    try {
        finish();
    } catch (const DataAccessError& error) {
        if (!bufferedError_)
            bufferedError_.emplace(error);
    }
}

// Ends the stream: the statement is closed (reading and dropping any rows the
// server still has to send) and the snapshot this row set began is ended.
void RowStream::finish()
{
    const bool wasStreaming = std::exchange(streaming_, false);
    if (MYSQL_STMT* stmt = std::exchange(stmt_, nullptr)) {
        if (wasStreaming)
            mysql_stmt_close(stmt);
        else
            link_->closeStatement(stmt);
    }
    if (wasStreaming)
        link_->streamEnded(this);
    if (std::exchange(ownsSnapshot_, false))
        link_->run("COMMIT");
}

void RowStream::close()
{
    if (closed_)
        return;
    closed_ = true;
    bufferedRows_.clear();
    bufferedError_.reset();
    if (!link_->isOpen())
        return;
    try {
        finish();
    } catch (const DataAccessError&) {
        // Closing lets go of the handles whatever the server answers.
    }
}

void RowStream::disconnected() noexcept
{
    closed_ = true;
    streaming_ = false;
    ownsSnapshot_ = false;
    bufferedRows_.clear();
    if (MYSQL_STMT* stmt = std::exchange(stmt_, nullptr))
        mysql_stmt_close(stmt);
}

MYSQL* MySqlLink::acquire()
{
    if (!handle_)
        throw DataAccessError(kClosedObject);
    settle();
    if (activeStream_)
        activeStream_->bufferRemainingRows();
    return handle_;
}

// Reads the results of the statement just sent, discarding any rows.
void DiscardResults(MYSQL* mysql)
{
    for (;;) {
        if (MYSQL_RES* result = mysql_store_result(mysql))
            mysql_free_result(result);
        else if (mysql_field_count(mysql) != 0)
            ThrowConnectionError(mysql);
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

// Storage for one parameter value in the form the binary protocol sends it.
struct ParameterBuffer {
    union {
        std::int64_t i64;
        float f;
        double d;
        signed char boolean;
    } number{};
    MYSQL_TIME time{};
    unsigned long length = 0;
};

class MySqlCommand final : public Statement, private LinkedObject {
public:
    MySqlCommand(std::shared_ptr<MySqlLink> link, std::string_view text) : LinkedObject(std::move(link))
    {
        MYSQL* mysql = link_->acquire();
        stmt_ = mysql_stmt_init(mysql);
        if (!stmt_)
            ThrowConnectionError(mysql);
        if (mysql_stmt_prepare(stmt_, text.data(), static_cast<unsigned long>(text.size()))) {
            DataAccessError error = StatementError(stmt_);
            mysql_stmt_close(stmt_);
            stmt_ = nullptr;
            throw error;
        }
        const unsigned long count = mysql_stmt_param_count(stmt_);
        values_.resize(count);
        buffers_.resize(count);
        binds_.resize(count);
    }

    ~MySqlCommand() override { close(); }

    int parameterCount() const override { return static_cast<int>(values_.size()); }

    void setParameter(int index, const Variant& value) override
    {
        if (!stmt_)
            throw DataAccessError(kClosedObject);
        if (index < 0 || index >= static_cast<int>(values_.size()))
            throw DataAccessError("Parameter " + std::to_string(index) + " does not exist: the statement has "
                                  + std::to_string(values_.size()) + " parameters.");
        values_[index] = value;
    }

    void execute() override
    {
        if (!stmt_)
            throw DataAccessError(kClosedObject);
        link_->acquire();
        for (std::size_t i = 0; i < values_.size(); ++i) {
            if (!values_[i])
                throw DataAccessError("No value was given for parameter " + std::to_string(i) + ".");
            bindParameter(*values_[i], buffers_[i], binds_[i]);
        }
        if (!binds_.empty() && mysql_stmt_bind_param(stmt_, binds_.data()))
            ThrowStatementError(stmt_);
        if (mysql_stmt_execute(stmt_))
            ThrowStatementError(stmt_);
        // Rows a statement yields here are not wanted; read them off the wire.
        if (mysql_stmt_field_count(stmt_) > 0)
            mysql_stmt_free_result(stmt_);
        while (mysql_stmt_more_results(stmt_)) {
            if (mysql_stmt_next_result(stmt_) > 0)
                ThrowStatementError(stmt_);
            if (mysql_stmt_field_count(stmt_) > 0)
                mysql_stmt_free_result(stmt_);
        }
    }

    void close() override
    {
        if (MYSQL_STMT* stmt = std::exchange(stmt_, nullptr))
            link_->closeStatement(stmt);
    }

    void disconnected() noexcept override
    {
        if (MYSQL_STMT* stmt = std::exchange(stmt_, nullptr))
            mysql_stmt_close(stmt);
    }

private:
    static void bindParameter(const Variant& value, ParameterBuffer& buffer, MYSQL_BIND& bind)
    {
        bind = MYSQL_BIND{};
        switch (value.kind()) {
        case Variant::Kind::Null:
            bind.buffer_type = MYSQL_TYPE_NULL;
            return;
        case Variant::Kind::Integer:
        case Variant::Kind::Unsigned:
            buffer.number.i64 = value.kind() == Variant::Kind::Unsigned ? static_cast<std::int64_t>(value.AsUnsigned())
                                                                        : value.AsInteger();
            bind.buffer_type = MYSQL_TYPE_LONGLONG;
            bind.buffer = &buffer.number.i64;
            bind.is_unsigned = value.kind() == Variant::Kind::Unsigned;
            return;
        case Variant::Kind::Single:
            buffer.number.f = value.AsSingle();
            bind.buffer_type = MYSQL_TYPE_FLOAT;
            bind.buffer = &buffer.number.f;
            return;
        case Variant::Kind::Double:
            buffer.number.d = value.AsDouble();
            bind.buffer_type = MYSQL_TYPE_DOUBLE;
            bind.buffer = &buffer.number.d;
            return;
        case Variant::Kind::Boolean:
            buffer.number.boolean = value.AsBoolean() ? 1 : 0;
            bind.buffer_type = MYSQL_TYPE_TINY;
            bind.buffer = &buffer.number.boolean;
            return;
        case Variant::Kind::Decimal:
        case Variant::Kind::Text:
        case Variant::Kind::Binary:
            bind.buffer_type = value.kind() == Variant::Kind::Decimal ? MYSQL_TYPE_NEWDECIMAL
                : value.kind() == Variant::Kind::Text                 ? MYSQL_TYPE_STRING
                                                                      : MYSQL_TYPE_BLOB;
            buffer.length = static_cast<unsigned long>(value.Bytes().size());
            // The library only reads from the buffer.
            bind.buffer = const_cast<char*>(value.Bytes().data());
            bind.buffer_length = buffer.length;
            bind.length = &buffer.length;
            return;
        case Variant::Kind::Date:
        case Variant::Kind::Time:
        case Variant::Kind::DateTime:
            buffer.time = ToMySqlTime(value);
            bind.buffer_type = value.kind() == Variant::Kind::Date ? MYSQL_TYPE_DATE
                : value.kind() == Variant::Kind::Time              ? MYSQL_TYPE_TIME
                                                                   : MYSQL_TYPE_DATETIME;
            bind.buffer = &buffer.time;
            bind.buffer_length = sizeof buffer.time;
            return;
        }
    }

    MYSQL_STMT* stmt_ = nullptr;
    std::vector<std::optional<Variant>> values_;
    std::vector<ParameterBuffer> buffers_;
    std::vector<MYSQL_BIND> binds_;
};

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
        std::unique_ptr<Cursor> rows;
        for (;;) {
            if (MYSQL_RES* result = mysql_store_result(mysql)) {
                std::unique_ptr<MYSQL_RES, decltype(&mysql_free_result)> owned(result, &mysql_free_result);
                if (!rows)
                    rows = std::make_unique<StoredRows>(link_, result);
            } else if (mysql_field_count(mysql) != 0) {
                ThrowConnectionError(mysql);
            }
            int next = mysql_next_result(mysql);
            if (next > 0)
                ThrowConnectionError(mysql);
            if (next < 0)
                break;
        }
        // A transaction begun or ended by the statement's own text counts as well.
        link_->explicitTransaction = (mysql->server_status & SERVER_STATUS_IN_TRANS) != 0;
        return rows;
    }

    std::unique_ptr<Cursor> openRowSource(const std::string& source) override
    {
        auto stream = std::make_unique<RowStream>(link_);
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
        return std::make_unique<MySqlCommand>(link_, statement);
    }

    void begin() override
    {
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

    void startExecute(const std::string& statement) override { link_->send(statement); }

    void finishExecute() override { link_->settle(); }

    void rollback() override
    {
        // What a statement still running in the background did is undone as well.
        link_->dropPending();
        link_->acquire();
        if (!link_->explicitTransaction)
            throw DataAccessError("No transaction is active.");
        link_->explicitTransaction = false;
        link_->run("ROLLBACK");
    }

    bool inTransaction() const override { return link_->isOpen() && link_->explicitTransaction; }

    void close() override { link_->disconnect(); }

private:
    std::shared_ptr<MySqlLink> link_;
};

void InitialiseClientLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (mysql_library_init(0, nullptr, nullptr))
            throw DataAccessError("The MySQL client library could not be initialised.");
    });
}

void SetTimeout(MYSQL* mysql, mysql_option option, int seconds)
{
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
    std::unique_ptr<MYSQL, decltype(&mysql_close)> handle(mysql, &mysql_close);

    mysql_options(mysql, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    SetTimeout(mysql, MYSQL_OPT_CONNECT_TIMEOUT, options.connectionTimeout);
    SetTimeout(mysql, MYSQL_OPT_READ_TIMEOUT, options.commandTimeout);
    SetTimeout(mysql, MYSQL_OPT_WRITE_TIMEOUT, options.commandTimeout);
    // A server must not be able to ask for local files.
    unsigned noLocalFiles = 0;
    mysql_options(mysql, MYSQL_OPT_LOCAL_INFILE, &noLocalFiles);

    const char* host = target.server.empty() ? nullptr : target.server.c_str();
    const char* database = target.database.empty() ? nullptr : target.database.c_str();
    if (!mysql_real_connect(mysql, host, target.user.c_str(), target.password.c_str(), database, target.port, nullptr,
                            CLIENT_MULTI_RESULTS))
        ThrowConnectionError(mysql);

    auto link = std::make_shared<MySqlLink>(handle.release(), options);
    return std::make_unique<MySqlSession>(std::move(link));
}

}  // namespace bramblecast::detail
