/*
 * Converts Variants into the parameter message of a statement, each value into the type its Slot
 * describes. EncodeParameter dispatches on the slot's kind: scaled integers go through
 * ScaledValue, which parses text exactly through ParseScaled; floats are parsed as the type they
 * are bound to; dates and times are split by TemporalParts and packed by the Util encoders; text
 * is copied with blank or zero padding. Values that must reach the engine as a blob are left in
 * `blobBytes` for the caller. Conversion failures are thrown as status vectors built from engine
 * error codes, except kinds with no conversion at all, which throw DataAccessError.
 * ClearParameters marks every slot NULL and HasValue reads a slot's null flag back.
 */
#include "connections/access/FirebirdParameters.h"

#include "connections/access/Blanks.h"
#include "connections/access/CaseInsensitive.h"
#include "connections/access/DateTimeText.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace bramblecast::detail::firebird {

namespace {

// Builds the arithmetic exception / numeric out of range status that every overflow in this file
// reports.
[[noreturn]] void ThrowOutOfRange()
{
    ThrowEngineError({isc_arg_gds, isc_arith_except, isc_arg_gds, isc_numeric_out_of_range, isc_arg_end});
}

// Carries the slot's byte limit and the value's byte length as number arguments, e.g. 12 bytes
// into a 10-byte slot gives 10 and 12.
[[noreturn]] void ThrowTruncation(unsigned limit, std::size_t actual)
{
    ThrowEngineError({isc_arg_gds, isc_arith_except, isc_arg_gds, isc_string_truncation, isc_arg_gds,
                      isc_trunc_limits, isc_arg_number, static_cast<intptr_t>(limit), isc_arg_number,
                      static_cast<intptr_t>(actual), isc_arg_end});
}

// The string argument is a pointer into `text`, which stays alive for the whole call.
[[noreturn]] void ThrowConversion(const std::string& text)
{
    ThrowEngineError({isc_arg_gds, isc_convert_error, isc_arg_string, reinterpret_cast<intptr_t>(text.c_str()),
                      isc_arg_end});
}

[[noreturn]] void ThrowConversion(const Variant& value)
{
    ThrowConversion(value.ToText());
}

// `detail` is passed by pointer and so must outlive ThrowEngineError, which it does as a local of
// this frame.
[[noreturn]] void ThrowRounding(const Variant& value, int fractionDigits)
{
    std::string detail = "numeric value " + value.ToText() + " has more than " + std::to_string(fractionDigits)
        + " digits after the decimal point; rounding it is not allowed";
    ThrowEngineError({isc_arg_gds, isc_arith_except, isc_arg_gds, isc_random, isc_arg_string,
                      reinterpret_cast<intptr_t>(detail.c_str()), isc_arg_end});
}

// Names a Variant kind for the message of ThrowIncompatible; "unknown" is reached only by a value
// outside the enumerators.
const char* KindName(Variant::Kind kind)
{
    switch (kind) {
    case Variant::Kind::Null: return "Null";
    case Variant::Kind::Integer: return "Integer";
    case Variant::Kind::Unsigned: return "Unsigned";
    case Variant::Kind::Single: return "Single";
    case Variant::Kind::Double: return "Double";
    case Variant::Kind::Decimal: return "Decimal";
    case Variant::Kind::Text: return "Text";
    case Variant::Kind::Binary: return "Binary";
    case Variant::Kind::Date: return "Date";
    case Variant::Kind::Time: return "Time";
    case Variant::Kind::DateTime: return "DateTime";
    case Variant::Kind::Boolean: return "Boolean";
    }
    return "unknown";
}

// Scaled integer slots are named NUMERIC whether they were declared NUMERIC or DECIMAL, as the
// slot keeps only `exact`.
const char* SlotTypeName(const Slot& slot)
{
    switch (slot.kind) {
    case SlotKind::Null: return "NULL";
    case SlotKind::Short: return slot.exact ? "NUMERIC" : "SMALLINT";
    case SlotKind::Long: return slot.exact ? "NUMERIC" : "INTEGER";
    case SlotKind::Int64: return slot.exact ? "NUMERIC" : "BIGINT";
    case SlotKind::Float: return "FLOAT";
    case SlotKind::Double: return "DOUBLE PRECISION";
    case SlotKind::Date: return "DATE";
    case SlotKind::Time: return "TIME";
    case SlotKind::Timestamp: return "TIMESTAMP";
    case SlotKind::Char: return "CHAR";
    case SlotKind::VarChar: return "VARCHAR";
    case SlotKind::Blob: return "BLOB";
    case SlotKind::Boolean: return "BOOLEAN";
    case SlotKind::Array: return "ARRAY";
    }
    return "unknown";
}

// Used when the value's kind has no conversion to the slot's type at all, as opposed to a
// convertible kind whose content does not parse or fit.
[[noreturn]] void ThrowIncompatible(const Slot& slot, const Variant& value)
{
    throw DataAccessError(std::string("A value of kind ") + KindName(value.kind()) + " cannot be stored in a "
                          + SlotTypeName(slot) + " parameter");
}



// The outcomes of ParseScaled, each of which ScaledFromText turns into a different error.
enum class Exactness { Exact, BadSyntax, OutOfRange, NeedsRounding };

// Reads decimal text ("-12.30", "1.5e3") as an integer count of 10^-fractionDigits,
// without rounding: digits beyond the scale must be zeros.
Exactness ParseScaled(std::string_view text, int fractionDigits, std::int64_t& result)
{
    // Surrounding blanks are allowed, and one sign; a second sign or an empty text ends as
    // BadSyntax.
    text = TrimBlanks(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // The digits without the point, and how many of them stand before it.
    char digits[128];
    // Significant digits are kept without leading zeros; integerDigits is the power of ten of the
    // point and goes negative after it, e.g. "0.005" keeps "5" with integerDigits -2.
    std::size_t digitCount = 0;
    long long integerDigits = 0;
    bool seenPoint = false, seenDigit = false, significant = false;
    std::size_t i = 0;
    for (; i < text.size(); ++i) {
        char c = text[i];
        // A second point ends the loop as a non-digit and so fails the end-of-text check below.
        if (c == '.' && !seenPoint) {
            seenPoint = true;
            continue;
        }
        if (c < '0' || c > '9')
            break;
        seenDigit = true;
        if (c == '0' && !significant) {
            // Leading zeros carry no value but still shift the point.
            if (seenPoint)
                --integerDigits;
            continue;
        }
        significant = true;
        // More than 128 significant digits cannot fit any 64-bit result, so this is out of range
        // rather than bad syntax.
        if (digitCount == sizeof digits)
            return Exactness::OutOfRange;
        digits[digitCount++] = c;
        if (!seenPoint)
            ++integerDigits;
    }
    // A sign or a point alone has no digit and is refused.
    if (!seenDigit)
        return Exactness::BadSyntax;
    long long exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < text.size() && (text[i] == '-' || text[i] == '+'))
            negativeExponent = text[i++] == '-';
        std::size_t start = i;
        // Accumulation stops growing once the exponent passes 100000, which keeps it from
        // overflowing; exponents that large already lead to OutOfRange or NeedsRounding below.
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
            if (exponent < 100000)
                exponent = exponent * 10 + (text[i] - '0');
        if (i == start)
            return Exactness::BadSyntax;
        if (negativeExponent)
            exponent = -exponent;
    }
    if (i != text.size())
        return Exactness::BadSyntax;

    // Trailing zeros are no reason to refuse a value: drop them before looking for
    // digits that would need rounding.
    while (digitCount > 0 && digits[digitCount - 1] == '0')
        --digitCount;
    // Only zeros remain, so the value is 0 whatever the exponent, e.g. "0e99999" is exact.
    if (digitCount == 0) {
        result = 0;
        return Exactness::Exact;
    }
    // How many of the significant digits form the integer result.
    long long wholeDigits = integerDigits + exponent + fractionDigits;
    // A significant digit would fall below 10^-fractionDigits, e.g. "12.345" with 2 fraction
    // digits has 5 digits but only 4 whole digits.
    if (wholeDigits < static_cast<long long>(digitCount))
        return Exactness::NeedsRounding;
    // An int64 has at most 19 decimal digits.
    if (wholeDigits > 19)
        return Exactness::OutOfRange;
    std::uint64_t magnitude = 0;
    for (long long d = 0; d < wholeDigits; ++d) {
        // Digits past the kept ones are the zeros the exponent and scale append.
        unsigned digit = d < static_cast<long long>(digitCount) ? unsigned(digits[d] - '0') : 0;
        if (magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / 10)
            return Exactness::OutOfRange;
        magnitude = magnitude * 10 + digit;
    }
    // A negative value may reach one more than the largest positive int64, the int64 minimum.
    const std::uint64_t limit = std::uint64_t(std::numeric_limits<std::int64_t>::max()) + (negative ? 1 : 0);
    if (magnitude > limit)
        return Exactness::OutOfRange;
    // Negating in unsigned arithmetic lets the minimum convert without overflowing a signed
    // negation.
    result = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
    return Exactness::Exact;
}

// Multiplies by ten once per step with the compiler's overflow check, returning false on overflow;
// an exponent of 0 leaves the value as it is.
bool MultiplyByPowerOfTen(std::int64_t value, int exponent, std::int64_t& result)
{
    for (int i = 0; i < exponent; ++i)
        if (__builtin_mul_overflow(value, std::int64_t(10), &value))
            return false;
    result = value;
    return true;
}

std::int64_t ScaledFromText(const Slot& slot, const Variant& value, std::string_view text)
{
    std::int64_t result = 0;
    switch (ParseScaled(text, slot.fractionDigits, result)) {
    case Exactness::Exact:
        return result;
    case Exactness::BadSyntax:
        ThrowConversion(std::string(text));
    case Exactness::OutOfRange:
        ThrowOutOfRange();
    case Exactness::NeedsRounding:
        ThrowRounding(value, slot.fractionDigits);
    }
    // Reached only for a result outside the enumerators, since every case returns or throws.
    ThrowOutOfRange();
}

// The shortest text that reads back to the same number, in fixed notation, so that
// 12.3 binds to NUMERIC(10,2) as 12.30 rather than as 12.300000000000000710...
template <typename Floating>
std::int64_t ScaledFromFloating(const Slot& slot, const Variant& value, Floating number)
{
    // NaN and infinities have no decimal digits to bind.
    if (!std::isfinite(number))
        ThrowConversion(value);
    char text[400];
    // Without a precision, fixed to_chars writes the shortest digits that read back to the same
    // number, which ParseScaled then checks exactly.
    auto written = std::to_chars(text, text + sizeof text, number, std::chars_format::fixed);
    if (written.ec != std::errc())
        ThrowOutOfRange();
    return ScaledFromText(slot, value, std::string_view(text, written.ptr - text));
}

// Integers are multiplied by 10^fractionDigits, e.g. 7 into a slot with 2 fraction digits becomes
// 700; true becomes 10^fractionDigits and false 0.
std::int64_t ScaledValue(const Slot& slot, const Variant& value)
{
    std::int64_t result = 0;
    switch (value.kind()) {
    case Variant::Kind::Integer:
        if (!MultiplyByPowerOfTen(value.AsInteger(), slot.fractionDigits, result))
            ThrowOutOfRange();
        return result;
    case Variant::Kind::Unsigned:
        // Unsigned values above the largest int64 are refused before the conversion to signed.
        if (value.AsUnsigned() > std::uint64_t(std::numeric_limits<std::int64_t>::max())
            || !MultiplyByPowerOfTen(static_cast<std::int64_t>(value.AsUnsigned()), slot.fractionDigits, result))
            ThrowOutOfRange();
        return result;
    case Variant::Kind::Boolean:
        MultiplyByPowerOfTen(value.AsBoolean() ? 1 : 0, slot.fractionDigits, result);
        return result;
    case Variant::Kind::Decimal:
    case Variant::Kind::Text:
        return ScaledFromText(slot, value, value.Bytes());
    case Variant::Kind::Single:
        return ScaledFromFloating(slot, value, value.AsSingle());
    case Variant::Kind::Double:
        return ScaledFromFloating(slot, value, value.AsDouble());
    default:
        ThrowIncompatible(slot, value);
    }
}

// Checks the scaled value against the slot's own width, e.g. 400 with 2 fraction digits scales to
// 40000, above the 32767 of a Short slot.
template <typename Integer>
void StoreIfInRange(unsigned char* data, std::int64_t value)
{
    if (value < std::numeric_limits<Integer>::min() || value > std::numeric_limits<Integer>::max())
        ThrowOutOfRange();
    Store(data, static_cast<Integer>(value));
}

void EncodeInteger(const Slot& slot, const Variant& value, unsigned char* data)
{
    const std::int64_t scaled = ScaledValue(slot, value);
    switch (slot.kind) {
    case SlotKind::Short:
        StoreIfInRange<std::int16_t>(data, scaled);
        return;
    case SlotKind::Long:
        StoreIfInRange<std::int32_t>(data, scaled);
        return;
    // Int64 slots take any scaled value, which is already an int64.
    default:
        Store(data, scaled);
        return;
    }
}

// A text value's number, read as the type it is bound to, so that a float is rounded
// once from the digits rather than twice through a double.
template <typename Floating>
Floating FloatingFromText(const Variant& value)
{
    // from_chars accepts a leading minus but not a plus, so the plus is removed here.
    std::string_view text = TrimBlanks(value.Bytes());
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    Floating number = 0;
    auto parsed = std::from_chars(text.data(), text.data() + text.size(), number);
    // E.g. "1e400" for a double or "1e39" for a float is out of range rather than rounded to
    // infinity.
    if (parsed.ec == std::errc::result_out_of_range)
        ThrowOutOfRange();
    // Trailing characters after the number make the whole text a conversion error.
    if (parsed.ec != std::errc() || parsed.ptr != text.data() + text.size() || text.empty())
        ThrowConversion(std::string(value.Bytes()));
    return number;
}

// Every numeric kind and Boolean converts; text and decimal text are parsed as a double.
double DoubleValue(const Slot& slot, const Variant& value)
{
    switch (value.kind()) {
    case Variant::Kind::Integer:
        return static_cast<double>(value.AsInteger());
    case Variant::Kind::Unsigned:
        return static_cast<double>(value.AsUnsigned());
    case Variant::Kind::Single:
        return value.AsSingle();
    case Variant::Kind::Double:
        return value.AsDouble();
    case Variant::Kind::Boolean:
        return value.AsBoolean() ? 1 : 0;
    case Variant::Kind::Decimal:
    case Variant::Kind::Text:
        return FloatingFromText<double>(value);
    default:
        ThrowIncompatible(slot, value);
    }
}

// Single values are stored as they are and text is parsed straight to float; other kinds go
// through a double that is checked against the largest float.
void EncodeFloat(const Slot& slot, const Variant& value, unsigned char* data)
{
    float number = 0;
    if (value.kind() == Variant::Kind::Single) {
        number = value.AsSingle();
    } else if (value.kind() == Variant::Kind::Decimal || value.kind() == Variant::Kind::Text) {
        number = FloatingFromText<float>(value);
    } else {
        double wide = DoubleValue(slot, value);
        // Finite doubles beyond the float range are refused instead of becoming infinity, while
        // infinities and NaN pass through as they are.
        if (std::isfinite(wide) && std::fabs(wide) > std::numeric_limits<float>::max())
            ThrowOutOfRange();
        number = static_cast<float>(wide);
    }
    Store(data, number);
}


// Gregorian rule: 1900 is not a leap year, 2000 is.
bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// `month` must be 1 to 12, as it indexes the table.
int DaysInMonth(int year, int month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

ISC_DATE EncodeDateParts(const DateTimeParts& parts, const Variant& value)
{
    // The month is tested before DaysInMonth, which relies on it; e.g. 2023-02-29 is a conversion
    // error.
    if (parts.month < 1 || parts.month > 12 || parts.day < 1 || parts.day > DaysInMonth(parts.year, parts.month))
        ThrowConversion(value);
    // A valid calendar date outside years 1 to 9999 is reported as the engine's date range error.
    if (parts.year < 1 || parts.year > 9999)
        ThrowEngineError({isc_arg_gds, isc_date_range_exceeded, isc_arg_end});
    return Util()->encodeDate(parts.year, parts.month, parts.day);
}

ISC_TIME EncodeTimeParts(const DateTimeParts& parts, const Variant& value)
{
    if (parts.negative || parts.hour < 0 || parts.hour > 23 || parts.minute < 0 || parts.minute > 59
        || parts.second < 0 || parts.second > 59 || parts.nanosecond < 0 || parts.nanosecond > 999999999)
        ThrowConversion(value);
    // Firebird keeps 1/10000 s; finer digits are cut, never rounded up into the next second.
    return Util()->encodeTime(parts.hour, parts.minute, parts.second, parts.nanosecond / kNanosecondsPerFirebirdFraction);
}

// The date, time or both that a value stands for, by the parameter's type.
DateTimeParts TemporalParts(const Slot& slot, const Variant& value)
{
    // Text and decimal text are scanned by ScanDateTime, which reports whether it found a date, a
    // time or both.
    DateTimeParts parts;
    bool hasDate = false, hasTime = false;
    switch (value.kind()) {
    case Variant::Kind::Date:
        parts = value.Parts();
        hasDate = true;
        break;
    case Variant::Kind::Time:
        parts = value.Parts();
        hasTime = true;
        break;
    case Variant::Kind::DateTime:
        parts = value.Parts();
        hasDate = hasTime = true;
        break;
    case Variant::Kind::Text:
    case Variant::Kind::Decimal:
        if (!ScanDateTime(value.Bytes(), parts, hasDate, hasTime))
            ThrowConversion(std::string(value.Bytes()));
        break;
    default:
        ThrowIncompatible(slot, value);
    }
    // A wrong Variant kind is reported as incompatible, while text or a DateTime that holds the
    // wrong parts is a conversion error.
    switch (slot.kind) {
    case SlotKind::Date:
        // A date with a time of day is refused, as the engine refuses such a literal;
        // midnight is only a date.
        if (!hasDate || (hasTime && HasTimeOfDay(parts)))
            value.kind() == Variant::Kind::Time ? ThrowIncompatible(slot, value) : ThrowConversion(value);
        break;
    case SlotKind::Time:
        // A Time slot refuses any value with a date, even at midnight.
        if (!hasTime || hasDate)
            value.kind() == Variant::Kind::Date || value.kind() == Variant::Kind::DateTime
                ? ThrowIncompatible(slot, value)
                : ThrowConversion(value);
        break;
    default:
        // A Timestamp slot needs a date; the time is optional.
        if (!hasDate)
            value.kind() == Variant::Kind::Time ? ThrowIncompatible(slot, value) : ThrowConversion(value);
        break;
    }
    return parts;
}

void EncodeTemporal(const Slot& slot, const Variant& value, unsigned char* data)
{
    const DateTimeParts parts = TemporalParts(slot, value);
    switch (slot.kind) {
    case SlotKind::Date:
        Store(data, EncodeDateParts(parts, value));
        return;
    case SlotKind::Time:
        Store(data, EncodeTimeParts(parts, value));
        return;
    default: {
        ISC_TIMESTAMP stamp;
        // Both halves are encoded from the same parts, so either can throw.
        stamp.timestamp_date = EncodeDateParts(parts, value);
        stamp.timestamp_time = EncodeTimeParts(parts, value);
        Store(data, stamp);
        return;
    }
    }
}


// The returned view points either into the value or into `scratch`, and is valid only until
// `scratch` is next changed.
std::string_view BytesOf(const Variant& value, std::string& scratch)
{
    switch (value.kind()) {
    case Variant::Kind::Text:
    case Variant::Kind::Binary:
    case Variant::Kind::Decimal:
        return value.Bytes();
    default:
        scratch.clear();
        value.AppendText(scratch);
        return scratch;
    }
}

// False when the value is too long for a blob carrier and went to `blobBytes` instead.
bool EncodeCharacters(const Slot& slot, const Variant& value, unsigned char* data, std::string& scratch,
                      std::string& blobBytes)
{
    // Lengths are counted in bytes, not characters.
    std::string_view bytes = BytesOf(value, scratch);
    // A blob carrier whose value does not fit writes nothing into the message; its bytes go to
    // `blobBytes` for a blob handle.
    if (bytes.size() > slot.length && slot.blobCarrier) {
        blobBytes.assign(bytes.data(), bytes.size());
        return false;
    }
    // E.g. 12 bytes for a 10-byte slot throws with limit 10 and length 12.
    if (bytes.size() > slot.length)
        ThrowTruncation(slot.length, bytes.size());
    // A VARCHAR gets its length word then the bytes; the rest of its buffer is left as it was.
    if (slot.kind == SlotKind::VarChar) {
        Store(data, static_cast<ISC_USHORT>(bytes.size()));
        std::memcpy(data + sizeof(ISC_USHORT), bytes.data(), bytes.size());
    } else {
        // A CHAR is filled to its full length: zero bytes for OCTETS, blanks otherwise.
        std::memcpy(data, bytes.data(), bytes.size());
        std::memset(data + bytes.size(), slot.octets ? 0 : ' ', slot.length - bytes.size());
    }
    return true;
}

void EncodeBoolean(const Slot& slot, const Variant& value, unsigned char* data)
{
    bool truth = false;
    switch (value.kind()) {
    case Variant::Kind::Boolean:
        truth = value.AsBoolean();
        break;
    case Variant::Kind::Integer:
    case Variant::Kind::Unsigned:
        // Numbers are accepted only when AsUnsigned gives 0 or 1.
        if (value.AsUnsigned() > 1)
            ThrowConversion(value);
        truth = value.AsUnsigned() == 1;
        break;
    case Variant::Kind::Text:
    case Variant::Kind::Decimal: {
        // Text takes 1, 0, true or false, ignoring case and surrounding blanks.
        std::string_view text = TrimBlanks(value.Bytes());
        if (text == "1" || EqualsIgnoringCase(text, "true"))
            truth = true;
        else if (text == "0" || EqualsIgnoringCase(text, "false"))
            truth = false;
        else
            ThrowConversion(value);
        break;
    }
    default:
        ThrowIncompatible(slot, value);
    }
    Store(data, static_cast<FB_BOOLEAN>(truth ? FB_TRUE : FB_FALSE));
}

void SetNullFlag(const Slot& slot, unsigned char* message, bool isNull)
{
    // The null indicator is a 16-bit word: -1 for NULL, 0 for a value.
    Store(message + slot.nullOffset, static_cast<std::int16_t>(isNull ? -1 : 0));
}

}  // namespace

// Returns true only when a blob carrier's value was too long and its bytes went to `blobBytes`; a
// Blob slot also leaves its bytes in `blobBytes` but returns false.
bool EncodeParameter(const Slot& slot, const Variant& value, unsigned char* message, std::string& blobBytes,
                     std::string& scratch)
{
    // A NULL value writes only the flag and leaves the data bytes untouched.
    if (value.IsNull()) {
        SetNullFlag(slot, message, true);
        return false;
    }
    bool aside = false;
    unsigned char* data = message + slot.offset;
    switch (slot.kind) {
    // Null and Array slots get no data here, only a cleared null flag.
    case SlotKind::Null:
        break;
    case SlotKind::Short:
    case SlotKind::Long:
    case SlotKind::Int64:
        EncodeInteger(slot, value, data);
        break;
    case SlotKind::Float:
        EncodeFloat(slot, value, data);
        break;
    case SlotKind::Double:
        Store(data, DoubleValue(slot, value));
        break;
    case SlotKind::Date:
    case SlotKind::Time:
    case SlotKind::Timestamp:
        EncodeTemporal(slot, value, data);
        break;
    case SlotKind::Char:
    case SlotKind::VarChar:
        aside = !EncodeCharacters(slot, value, data, scratch, blobBytes);
        break;
    case SlotKind::Blob: {
        std::string_view bytes = BytesOf(value, scratch);
        blobBytes.assign(bytes.data(), bytes.size());
        break;
    }
    case SlotKind::Boolean:
        EncodeBoolean(slot, value, data);
        break;
    case SlotKind::Array:
        break;
    }
    // The flag is cleared only after encoding succeeded, so a throw leaves it as it was, NULL
    // after ClearParameters.
    SetNullFlag(slot, message, false);
    return aside;
}

// Marks every slot NULL so that a message starts with no value set.
void ClearParameters(const MessageLayout& layout, unsigned char* message)
{
    for (const Slot& slot : layout.slots)
        SetNullFlag(slot, message, true);
}

// True when the slot's flag is 0, as EncodeParameter leaves it for any non-null value.
bool HasValue(const Slot& slot, const unsigned char* message)
{
    return Load<std::int16_t>(message + slot.nullOffset) == 0;
}

}  // namespace bramblecast::detail::firebird
