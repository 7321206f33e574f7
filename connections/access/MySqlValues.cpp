/*
 * Maps MySQL column metadata to the field types reported to callers and converts values into
 * Variant, either from text-protocol strings or from binary MYSQL_TIME structures, and converts
 * Variant back to MYSQL_TIME for binding. DescribeMySqlField picks a type code, a size, a
 * precision and a MySqlValueKind. That kind then drives DecodeMySqlText, SetFromMySqlTime and the
 * column binding in RowStream. Dates and times from both protocols pass through SetMoment, so a
 * zero date reads as null either way.
 */
#include "connections/access/MySqlValues.h"

#include "connections/access/DateTimeText.h"

#include <charconv>
#include <cstring>
#include <string>

namespace bramblecast::detail {

namespace {

constexpr unsigned kBinaryCharset = 63;

// Signedness picks both the type code and the digit count; for example, MEDIUMINT has 7 digits
// signed and 8 unsigned.
MySqlFieldType Integer(bool isUnsigned, int signedType, int unsignedType, int size, int signedDigits, int unsignedDigits)
{
    MySqlFieldType c;
    c.type = isUnsigned ? unsignedType : signedType;
    c.definedSize = size;
    c.precision = isUnsigned ? unsignedDigits : signedDigits;
    c.kind = isUnsigned ? MySqlValueKind::Unsigned : MySqlValueKind::Integer;
    return c;
}

MySqlFieldType Simple(int type, std::int64_t size, int precision, MySqlValueKind kind)
{
    MySqlFieldType c;
    c.type = type;
    c.definedSize = size;
    c.precision = precision;
    c.kind = kind;
    return c;
}

MySqlFieldType Bytes(const MYSQL_FIELD& field, int textType, int binaryType)
{
    // The same MySQL type is reported as text or as binary depending only on the column's
    // character set number.
    bool binary = field.charsetnr == kBinaryCharset;
    return Simple(binary ? binaryType : textType, field.length, 0,
                  binary ? MySqlValueKind::Binary : MySqlValueKind::Text);
}

[[noreturn]] void Malformed(std::string_view text)
{
    // Only the first 64 characters of the bad value are quoted in the message.
    throw DataAccessError("The server sent a value that cannot be read: \"" + std::string(text.substr(0, 64)) + "\"");
}

// A DATE, DATETIME or TIME as the text protocol writes it, of the expected shape.
DateTimeParts ReadMoment(std::string_view text, bool date, bool time)
{
    DateTimeParts parts;
    bool hasDate = false, hasTime = false;
    // DATE and DATETIME need a date part, and DATE may not have a time part. TIME needs a time
    // part and may not have a date part; any other shape is rejected.
    if (!ScanDateTime(text, parts, hasDate, hasTime) || hasDate != date || (hasTime && !time) || (!date && !hasTime))
        Malformed(text);
    return parts;
}

// A DATE, DATETIME or TIME from its parts, whichever protocol brought them; a zero
// date (0000-00-00) reads as null.
void SetMoment(MySqlValueKind kind, const DateTimeParts& parts, Variant& value)
{
    // A TIME is never null, even when it is zero; only a date whose year, month and day are all
    // zero reads as null.
    if (kind == MySqlValueKind::Time)
        value.SetTime(parts.hour, parts.minute, parts.second, parts.nanosecond, parts.negative);
    else if (parts.year == 0 && parts.month == 0 && parts.day == 0)
        value.SetNull();
    else if (kind == MySqlValueKind::Date)
        value.SetDate(parts.year, parts.month, parts.day);
    else
        value.SetDateTime(parts);
}

template <typename Number>
Number ParseNumber(std::string_view text)
{
    Number value{};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must parse and fit the type, so "12abc" and out-of-range values are both
    // rejected.
    if (error != std::errc() || end != text.data() + text.size())
        Malformed(text);
    return value;
}

}  // namespace

MySqlFieldType DescribeMySqlField(const MYSQL_FIELD& field)
{
    const bool isUnsigned = (field.flags & UNSIGNED_FLAG) != 0;
    switch (field.type) {
    case MYSQL_TYPE_TINY:
        return Integer(isUnsigned, adTinyInt, adUnsignedTinyInt, 1, 3, 3);
    case MYSQL_TYPE_SHORT:
        return Integer(isUnsigned, adSmallInt, adUnsignedSmallInt, 2, 5, 5);
    case MYSQL_TYPE_YEAR:
        // The server flags YEAR unsigned, but it is a plain small integer.
        return Integer(false, adSmallInt, adSmallInt, 2, 5, 5);
    case MYSQL_TYPE_INT24:
        return Integer(isUnsigned, adInteger, adUnsignedInt, 4, 7, 8);
    case MYSQL_TYPE_LONG:
        return Integer(isUnsigned, adInteger, adUnsignedInt, 4, 10, 10);
    case MYSQL_TYPE_LONGLONG:
        return Integer(isUnsigned, adBigInt, adUnsignedBigInt, 8, 19, 20);
    case MYSQL_TYPE_FLOAT:
        return Simple(adSingle, 4, 7, MySqlValueKind::Single);
    case MYSQL_TYPE_DOUBLE:
        return Simple(adDouble, 8, 15, MySqlValueKind::Double);
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL: {
        // The reported length counts the digits, a decimal point when there is a
        // scale, and a sign unless the column is unsigned.
        int scale = static_cast<int>(field.decimals);
        long length = static_cast<long>(field.length);
        // For example, a signed DECIMAL(10,2) is reported with length 12, giving 12 - 1 - 1 = 10;
        // unsigned, its length is 11, which also gives 10.
        long precision = length - (scale > 0 ? 1 : 0) - (isUnsigned || length == 0 ? 0 : 1);
        // The defined size is 19 for every decimal, and a negative precision is clamped to 0.
        MySqlFieldType c = Simple(adNumeric, 19, static_cast<int>(precision < 0 ? 0 : precision), MySqlValueKind::Decimal);
        c.numericScale = scale;
        return c;
    }
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE:
        return Simple(adDBDate, 6, 10, MySqlValueKind::Date);
    case MYSQL_TYPE_TIME:
        return Simple(adDBTime, 6, 8, MySqlValueKind::Time);
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_TIMESTAMP: {
        // Only 1 to 6 fractional digits count as a fraction. For example, 3 gives precision 23 (19
        // characters, a point and 3 digits); any other value gives 19 and scale 0.
        bool fraction = field.decimals >= 1 && field.decimals <= 6;
        MySqlFieldType c = Simple(adDBTimeStamp, 16, fraction ? 20 + static_cast<int>(field.decimals) : 19,
                               MySqlValueKind::DateTime);
        c.numericScale = fraction ? static_cast<int>(field.decimals) : 0;
        return c;
    }
    case MYSQL_TYPE_STRING:  // CHAR, BINARY, and ENUM and SET as the server sends them
    case MYSQL_TYPE_ENUM:
    case MYSQL_TYPE_SET:
        return Bytes(field, adChar, adBinary);
    case MYSQL_TYPE_VARCHAR:
    case MYSQL_TYPE_VAR_STRING:
        return Bytes(field, adVarChar, adVarBinary);
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_BLOB:
        return Bytes(field, adLongVarChar, adLongVarBinary);
    case MYSQL_TYPE_JSON:
        return Simple(adLongVarChar, field.length, 0, MySqlValueKind::Text);
    case MYSQL_TYPE_BIT:
        // BIT(1) reads as a boolean, and wider BIT columns read as binary.
        if (field.length == 1)
            return Simple(adBoolean, 2, 0, MySqlValueKind::Boolean);
        return Simple(adBinary, field.length, 0, MySqlValueKind::Binary);
    case MYSQL_TYPE_GEOMETRY:
        return Simple(adLongVarBinary, field.length, 0, MySqlValueKind::Binary);
    case MYSQL_TYPE_NULL:
        return Simple(adVarChar, 0, 0, MySqlValueKind::Null);
    default:
        // Any other type is treated as variable-length text or binary, again by character set.
        return Bytes(field, adVarChar, adVarBinary);
    }
}

Field MySqlFieldLayout(const MYSQL_FIELD& field, const MySqlFieldType& column)
{
    Field layout;
    // A field without a name gets an empty one.
    layout.Name.assign(field.name ? field.name : "", field.name ? field.name_length : 0);
    layout.Type = column.type;
    layout.DefinedSize = column.definedSize;
    if (column.kind == MySqlValueKind::Text) {
        // The server measures a text column in the bytes of the connection's character
        // set, utf8mb4 unless a collation of another one is reported.
        const MARIADB_CHARSET_INFO* charset = mariadb_get_charset_by_nr(field.charsetnr);
        // When the character set is unknown, 4 bytes per character is assumed; for example, a
        // utf8mb4 VARCHAR(50) is reported as 200 bytes and gives 50 characters.
        const unsigned bytesPerCharacter = charset && charset->char_maxlen > 0 ? charset->char_maxlen : 4;
        layout.DefinedCharacters = column.definedSize / bytesPerCharacter;
    }
    layout.Precision = column.precision;
    layout.NumericScale = column.numericScale;
    return layout;
}

void DecodeMySqlText(MySqlValueKind kind, std::string_view text, Variant& value)
{
    switch (kind) {
    case MySqlValueKind::Null:
        value.SetNull();
        return;
    case MySqlValueKind::Integer:
        value.SetInteger(ParseNumber<std::int64_t>(text));
        return;
    case MySqlValueKind::Unsigned:
        value.SetUnsigned(ParseNumber<std::uint64_t>(text));
        return;
    case MySqlValueKind::Single:
        value.SetSingle(ParseNumber<float>(text));
        return;
    case MySqlValueKind::Double:
        value.SetDouble(ParseNumber<double>(text));
        return;
    case MySqlValueKind::Decimal:
        value.SetBytes(Variant::Kind::Decimal).assign(text);
        return;
    case MySqlValueKind::Text:
        value.SetBytes(Variant::Kind::Text).assign(text);
        return;
    case MySqlValueKind::Binary:
        value.SetBytes(Variant::Kind::Binary).assign(text);
        return;
    case MySqlValueKind::Boolean:
        // BIT(1) comes through the text protocol as a raw byte, so any nonzero last byte reads as
        // true and empty text reads as false.
        value.SetBoolean(!text.empty() && text.back() != 0);
        return;
    case MySqlValueKind::Date:
    case MySqlValueKind::DateTime:
    case MySqlValueKind::Time:
        // The date flag is set for every kind except TIME, and the time flag for every kind except
        // DATE.
        SetMoment(kind, ReadMoment(text, kind != MySqlValueKind::Time, kind != MySqlValueKind::Date), value);
        return;
    }
}

void SetFromMySqlTime(MySqlValueKind kind, const MYSQL_TIME& time, Variant& value)
{
    DateTimeParts parts;
    parts.year = static_cast<int>(time.year);
    parts.month = static_cast<int>(time.month);
    parts.day = static_cast<int>(time.day);
    parts.hour = static_cast<int>(time.hour);
    parts.minute = static_cast<int>(time.minute);
    parts.second = static_cast<int>(time.second);
    // Microseconds become nanoseconds.
    parts.nanosecond = static_cast<int>(time.second_part) * 1000;
    if (kind == MySqlValueKind::Time) {
        // Some library versions fold whole days into the hours and some leave them apart.
        if (time.day != 0 && time.hour < time.day * 24)
            parts.hour = static_cast<int>(time.hour + time.day * 24);
        parts.negative = time.neg != 0;
    }
    SetMoment(kind, parts, value);
}

MYSQL_TIME ToMySqlTime(const Variant& value)
{
    MYSQL_TIME time;
    // Everything is zeroed first, so the fields a kind leaves unset go out as zero.
    std::memset(&time, 0, sizeof time);
    const DateTimeParts& parts = value.Parts();
    // Nanoseconds are cut to microseconds; anything under a microsecond is dropped.
    time.second_part = static_cast<unsigned long>(parts.nanosecond / 1000);
    switch (value.kind()) {
    case Variant::Kind::Date:
        time.time_type = MYSQL_TIMESTAMP_DATE;
        break;
    case Variant::Kind::Time:
        // The binary protocol carries hours in one byte: whole days travel apart.
        time.time_type = MYSQL_TIMESTAMP_TIME;
        time.neg = parts.negative ? 1 : 0;
        // For example, 50 hours travel as day 2, hour 2.
        time.day = static_cast<unsigned>(parts.hour) / 24;
        time.hour = static_cast<unsigned>(parts.hour) % 24;
        time.minute = static_cast<unsigned>(parts.minute);
        time.second = static_cast<unsigned>(parts.second);
        return time;
    // Every kind other than DATE and TIME is sent as a DATETIME.
    default:
        time.time_type = MYSQL_TIMESTAMP_DATETIME;
        break;
    }
    time.year = static_cast<unsigned>(parts.year);
    time.month = static_cast<unsigned>(parts.month);
    time.day = static_cast<unsigned>(parts.day);
    time.hour = static_cast<unsigned>(parts.hour);
    time.minute = static_cast<unsigned>(parts.minute);
    time.second = static_cast<unsigned>(parts.second);
    return time;
}

}  // namespace bramblecast::detail
