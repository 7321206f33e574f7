#pragma once

// How MySQL columns appear in a row set: the type code, sizes and value decoding
// chosen from a column's MYSQL_FIELD, shared by the text protocol (Execute) and the
// binary protocol (row sources and prepared commands).

#include "connections/access/DataAccess.h"

#include <mysql.h>

#include <cstdint>
#include <string_view>

namespace bramblecast::detail {

// What a column's values become, decided once per column.
enum class MySqlValueKind : std::uint8_t {
    Null,      // a column that is always NULL (SELECT NULL)
    Integer,
    Unsigned,
    Single,
    Double,
    Decimal,
    Date,
    Time,
    DateTime,
    Text,
    Binary,
    Boolean,   // BIT(1)
};

struct MySqlFieldType {
    int type = adEmpty;
    std::int64_t definedSize = 0;
    int precision = 0;
    int numericScale = 0;
    MySqlValueKind kind = MySqlValueKind::Text;
};

MySqlFieldType DescribeMySqlField(const MYSQL_FIELD& field);

// The layout part of a row set field (name, code, sizes); its value starts null.
Field MySqlFieldLayout(const MYSQL_FIELD& field, const MySqlFieldType& column);

// Decodes a value as the text protocol sends it. Throws DataAccessError for text that
// is not of the column's kind (which the server never sends).
void DecodeMySqlText(MySqlValueKind kind, std::string_view text, Variant& value);

// A DATE, TIME, DATETIME or TIMESTAMP from the binary protocol. A zero date is null.
void SetFromMySqlTime(MySqlValueKind kind, const MYSQL_TIME& time, Variant& value);

// A Date, Time or DateTime variant as the binary protocol sends it as a parameter.
MYSQL_TIME ToMySqlTime(const Variant& value);

}  // namespace bramblecast::detail
