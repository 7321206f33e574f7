#pragma once

// MySQL row sets: rows the text protocol delivered whole, and a table streamed through
// a prepared statement in the binary protocol, counted first inside one snapshot.

#include "connections/access/MySqlLink.h"
#include "connections/access/MySqlValues.h"

#include <deque>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace bramblecast::detail {

// Rows that the text protocol delivered whole (Execute, the tables schema).
class StoredRows final : public Cursor, private LinkedObject {
public:
    StoredRows(std::shared_ptr<MySqlLink> link, MYSQL_RES* result);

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

}  // namespace bramblecast::detail
