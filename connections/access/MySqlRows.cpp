/*
 * Reads MySQL result sets into cursors in two ways. StoredRows decodes a whole text-protocol
 * result while it is built, into one flat vector of values laid out row after row, and fetch hands
 * it out one row at a time. RowStream prepares the source as a statement. If the statement has
 * result columns, the stream opens a read-only consistent snapshot (unless a transaction is
 * already open), counts the rows, executes the statement and binds per-column buffers, so each
 * fetch decodes one row straight from the server. The link is told when streaming starts and ends.
 * bufferRemainingRows drains the stream into memory when the connection is wanted elsewhere, and
 * finish closes the statement and commits any snapshot the stream began.
 */
#include "connections/access/MySqlRows.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <utility>

namespace bramblecast::detail {

namespace {

// Longest first piece of a long text or binary value held in a column's own buffer;
// the rest of a longer value is fetched straight into the field's value.
constexpr unsigned long kLongValueBuffer = 4096;
// Long enough for every DECIMAL the server has (65 digits, sign and point).
constexpr unsigned long kDecimalBuffer = 80;

// A row source as the server should see it inside a derived table: without the
// statement terminator and blanks a caller may have left at its end.
std::string_view StatementBody(std::string_view text)
{
    // Only the tail is trimmed, with semicolons and blanks in any mix, so "SELECT 1 ;\n " becomes
    // "SELECT 1", while a semicolon inside the text stays.
    while (!text.empty() && (text.back() == ';' || std::isspace(static_cast<unsigned char>(text.back()))))
        text.remove_suffix(1);
    return text;
}

}  // namespace

StoredRows::StoredRows(std::shared_ptr<MySqlLink> link, MYSQL_RES* result) : LinkedObject(std::move(link))
{
    const unsigned columnCount = mysql_num_fields(result);
    const MYSQL_FIELD* described = mysql_fetch_fields(result);
    std::vector<MySqlValueKind> kinds;
    for (unsigned i = 0; i < columnCount; ++i) {
        MySqlFieldType column = DescribeMySqlField(described[i]);
        kinds.push_back(column.kind);
        fields_.push_back(MySqlFieldLayout(described[i], column));
    }
    // Values are stored row-major, so row r, column c sits at r * columnCount + c;
    // StoredRows::fetch relies on this layout when it advances next_ by columnCount. For example,
    // 100 rows of 3 columns reserve 300 values.
    recordCount_ = static_cast<std::int64_t>(mysql_num_rows(result));
    values_.reserve(static_cast<std::size_t>(recordCount_) * columnCount);
    while (MYSQL_ROW row = mysql_fetch_row(result)) {
        const unsigned long* lengths = mysql_fetch_lengths(result);
        for (unsigned i = 0; i < columnCount; ++i) {
            Variant& value = values_.emplace_back();
            // A null pointer in the row is SQL NULL, and the value just emplaced is left as
            // default-constructed.
            if (row[i]) {
                DecodeMySqlText(kinds[i], std::string_view(row[i], lengths[i]), value);
                // DecodeMySqlText turns a zero date into null, so a null here on a date column
                // marks a zero date, which is counted.
                if (value.IsNull() && (kinds[i] == MySqlValueKind::Date || kinds[i] == MySqlValueKind::DateTime))
                    ++zeroDates_;
            }
        }
    }
}

bool RowStream::open(std::string_view source)
{
    const std::string_view body = StatementBody(source);
    MYSQL* mysql = link_->acquire();
    stmt_ = mysql_stmt_init(mysql);
    if (!stmt_)
        ThrowConnectionError(mysql);
    if (mysql_stmt_prepare(stmt_, body.data(), static_cast<unsigned long>(body.size())))
        ThrowStatementError(stmt_);

    // A statement without result columns (an UPDATE, for instance) is simply executed: no snapshot
    // is begun and nothing is counted, and false tells the caller it has already run.
    if (mysql_stmt_field_count(stmt_) == 0) {
        if (mysql_stmt_execute(stmt_))
            ThrowStatementError(stmt_);
        return false;
    }

    link_->raiseWriteTimeoutForStreaming();
    // Inside a caller's explicit transaction that transaction is used as it is, and ownsSnapshot_
    // stays false, so finish never commits it.
    if (!link_->explicitTransaction) {
        // Without REPEATABLE READ the snapshot would not hold from the count to the rows.
        link_->run("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ");
        link_->run("START TRANSACTION WITH CONSISTENT SNAPSHOT, READ ONLY");
        ownsSnapshot_ = true;
    }
    // Counting has to come before execution. The count runs its own query on the same connection,
    // which cannot be used while the statement's rows are still unread. Since both run inside one
    // snapshot, the count matches the rows streamed next.
    recordCount_ = countRows(body);

    if (mysql_stmt_execute(stmt_))
        ThrowStatementError(stmt_);
    // The order here is fixed: streaming_ must be set before the link hears of the stream, and the
    // result buffers are bound after execution, ready for the first fetch.
    streaming_ = true;
    link_->streamStarted(this);
    bindColumns();
    return true;
}

std::int64_t RowStream::countRows(std::string_view body)
{
    MYSQL* mysql = link_->acquire();
    // For example, the source "SELECT a FROM t" becomes "SELECT COUNT(*) FROM (SELECT a FROM t) AS
    // bramblecast_counted_rows".
    std::string count = "SELECT COUNT(*) FROM (";
    count.append(body);
    count.append(") AS bramblecast_counted_rows");
    if (mysql_real_query(mysql, count.data(), static_cast<unsigned long>(count.size()))) {
        // Client-side errors mean the connection itself failed, so they are thrown. A server error
        // only means the source was refused as a derived table, and the count falls back to
        // reading the rows.
        if (IsClientError(mysql_errno(mysql)))
            ThrowConnectionError(mysql);
        // Not every source can stand in a derived table (two columns of one name,
        // SHOW ...): count by reading it once instead, still inside the snapshot.
        return countRowsByReading();
    }
    MYSQL_RES* result = mysql_store_result(mysql);
    if (!result)
        ThrowConnectionError(mysql);
    // -1 stays if the server sends no row, a NULL, or text that from_chars cannot read, and the
    // check below turns any of these into an error.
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
    // The prepared statement is executed and its rows fetched with no result buffers bound; each
    // row is only counted. open then executes the statement again for the real stream.
    if (mysql_stmt_execute(stmt_))
        ThrowStatementError(stmt_);
    std::int64_t rows = 0;
    int status;
    // A truncated row is still a row, because nothing is bound here to hold it.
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

    // binds_ is not resized again after this, and columns_ is one fixed heap array, so the
    // addresses handed to mysql_stmt_bind_result stay valid for as long as rows are fetched.
    binds_.assign(columnCount, MYSQL_BIND{});
    columns_ = std::make_unique<ColumnBuffer[]>(columnCount);
    fields_.clear();
    fields_.reserve(columnCount);
    for (unsigned i = 0; i < columnCount; ++i) {
        const MYSQL_FIELD& field = described[i];
        MySqlFieldType column = DescribeMySqlField(field);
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
            // The buffer type follows the server's integer width, so decodeColumn reads the union
            // member of that width; YEAR is read as a short.
            switch (field.type) {
            case MYSQL_TYPE_TINY: buffer.bufferType = MYSQL_TYPE_TINY; break;
            case MYSQL_TYPE_SHORT:
            case MYSQL_TYPE_YEAR: buffer.bufferType = MYSQL_TYPE_SHORT; break;
            case MYSQL_TYPE_INT24:
            case MYSQL_TYPE_LONG: buffer.bufferType = MYSQL_TYPE_LONG; break;
            // BIGINT, and any other integer kind, goes into the 64-bit member.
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
            // NEWDATE is bound as DATE; the other temporal types are bound as their own field
            // type.
            buffer.bufferType = field.type == MYSQL_TYPE_NEWDATE ? MYSQL_TYPE_DATE : static_cast<enum_field_types>(field.type);
            bind.buffer = &buffer.time;
            bind.buffer_length = sizeof buffer.time;
            break;
        // A NULL-typed column needs no buffer: every value of it decodes as null.
        case MySqlValueKind::Null:
            buffer.bufferType = MYSQL_TYPE_NULL;
            break;
        case MySqlValueKind::Decimal:
        case MySqlValueKind::Text:
        case MySqlValueKind::Binary:
        case MySqlValueKind::Boolean:
            // Decimals arrive as text in a fixed 80-byte buffer. Text goes to a STRING buffer, and
            // binary values and BIT(1) go to a BLOB buffer.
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
        // bufferType was set in bindColumns from the column's width, so it picks the union member
        // the server wrote.
        switch (column.bufferType) {
        case MYSQL_TYPE_TINY: value.SetInteger(column.number.i8); return;
        case MYSQL_TYPE_SHORT: value.SetInteger(column.number.i16); return;
        case MYSQL_TYPE_LONG: value.SetInteger(column.number.i32); return;
        default: value.SetInteger(column.number.i64); return;
        }
    case MySqlValueKind::Unsigned:
        switch (column.bufferType) {
        // The bits are read back as unsigned; for example, TINYINT UNSIGNED 200 sits in i8 as -56
        // and becomes 200 again through uint8_t.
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
        // A value that fit in the column buffer is copied as it is.
        if (column.length <= column.capacity) {
            bytes.assign(column.bytes.get(), column.length);
            return;
        }
        // A longer value, such as a 10000-byte TEXT behind a 4096-byte buffer, is fetched whole
        // again from offset 0, straight into the value's string, which is first sized to the full
        // length.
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
    // Rows kept by bufferRemainingRows are handed out before anything else, in their original
    // order.
    if (!bufferedRows_.empty()) {
        std::vector<Variant>& row = bufferedRows_.front();
        for (std::size_t i = 0; i < fields_.size(); ++i)
            fields_[i].Value = std::move(row[i]);
        bufferedRows_.pop_front();
        return true;
    }
    if (!streaming_) {
        // An error met while buffering is thrown once, after the buffered rows, and is cleared
        // first so the next fetch simply reports the end.
        if (bufferedError_) {
            DataAccessError error = *bufferedError_;
            bufferedError_.reset();
            throw error;
        }
        return false;
    }
    int status = mysql_stmt_fetch(stmt_);
    // A truncated row is complete, because decodeColumn fetches any value longer than its buffer
    // again.
    if (status == 0 || status == MYSQL_DATA_TRUNCATED) {
        for (unsigned i = 0; i < fields_.size(); ++i)
            decodeColumn(i, fields_[i].Value);
        return true;
    }
    // At the end of the rows the statement is closed and the snapshot committed, so the connection
    // is free before the caller closes the stream.
    if (status == MYSQL_NO_DATA) {
        finish();
        return false;
    }
    // The error is taken before finish, which hands stmt_ away and would leave nothing to read the
    // error from.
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
    // Every exception is caught here, so the method stays noexcept. The first failure is kept in
    // bufferedError_ for fetch to report, and the rows read before it stay readable.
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
        // Other exceptions, a failed allocation for example, keep only their message.
        bufferedError_.emplace(error.what());
    }
    try {
        // finish then frees the connection for the command that asked for it, whatever happened
        // while reading.
        finish();
    } catch (const DataAccessError& error) {
        // An error from finish is kept only when reading itself succeeded.
        if (!bufferedError_)
            bufferedError_.emplace(error);
    }
}

// Ends the stream: the statement is closed (reading and dropping any rows the
// server still has to send) and the snapshot this row set began is ended.
void RowStream::finish()
{
    // streaming_ is cleared at once, so a second call does not end the stream again.
    const bool wasStreaming = std::exchange(streaming_, false);
    if (MYSQL_STMT* stmt = std::exchange(stmt_, nullptr)) {
        // A statement that was streaming is closed here directly; any other is handed to the link
        // to close.
        if (wasStreaming)
            mysql_stmt_close(stmt);
        else
            link_->closeStatement(stmt);
    }
    if (wasStreaming)
        link_->streamEnded(this);
    // COMMIT is sent only for a snapshot this stream began, and at most once.
    if (std::exchange(ownsSnapshot_, false))
        link_->run("COMMIT");
}

void RowStream::close()
{
    if (closed_)
        return;
    closed_ = true;
    // Closing drops any buffered rows and any error still waiting to be reported.
    bufferedRows_.clear();
    bufferedError_.reset();
    // With the link already closed there is nothing to send, so no command is attempted.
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
    // The connection is gone, so no command is sent: the flags are only cleared (ownsSnapshot_ as
    // well, so no COMMIT follows later), and the statement handle is freed locally.
    closed_ = true;
    streaming_ = false;
    ownsSnapshot_ = false;
    bufferedRows_.clear();
    if (MYSQL_STMT* stmt = std::exchange(stmt_, nullptr))
        mysql_stmt_close(stmt);
}

}  // namespace bramblecast::detail
