/*
 * Each factory builds a default Variant and calls the matching setter; each setter sets kind_ and
 * fills the union, bytes_ or parts_. ToText, AppendText and operator== dispatch on kind_. Only the
 * member that belongs to kind_ is meaningful, and the others keep whatever they held before.
 */
#include "connections/access/Variant.h"

#include "connections/access/DateTimeText.h"

#include <charconv>
#include <cstdio>

namespace bramblecast {

namespace {

// std::to_chars without a precision gives the shortest text that reads back for float and double;
// 64 bytes is room for any of the number types used here.
template <typename Number>
void AppendNumber(std::string& out, Number v)
{
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    out.append(buffer, result.ptr);
}

}  // namespace

Variant Variant::Integer(std::int64_t v) { Variant r; r.SetInteger(v); return r; }
Variant Variant::Unsigned(std::uint64_t v) { Variant r; r.SetUnsigned(v); return r; }
Variant Variant::Single(float v) { Variant r; r.SetSingle(v); return r; }
Variant Variant::Double(double v) { Variant r; r.SetDouble(v); return r; }
Variant Variant::Boolean(bool v) { Variant r; r.SetBoolean(v); return r; }

// The text is stored unchanged, and nothing checks that it is a number.
Variant Variant::Decimal(std::string_view exactText)
{
    Variant r;
    r.SetBytes(Kind::Decimal).assign(exactText);
    return r;
}

Variant Variant::Text(std::string_view bytes)
{
    Variant r;
    r.SetBytes(Kind::Text).assign(bytes);
    return r;
}

Variant Variant::Binary(std::string_view bytes)
{
    Variant r;
    r.SetBytes(Kind::Binary).assign(bytes);
    return r;
}

Variant Variant::Date(int year, int month, int day)
{
    Variant r;
    r.SetDate(year, month, day);
    return r;
}

Variant Variant::Time(int hour, int minute, int second, int nanosecond, bool negative)
{
    Variant r;
    r.SetTime(hour, minute, second, nanosecond, negative);
    return r;
}

Variant Variant::DateTime(const DateTimeParts& parts)
{
    Variant r;
    r.SetDateTime(parts);
    return r;
}

void Variant::SetNull() { kind_ = Kind::Null; }
void Variant::SetInteger(std::int64_t v) { kind_ = Kind::Integer; number_.i = v; }
void Variant::SetUnsigned(std::uint64_t v) { kind_ = Kind::Unsigned; number_.u = v; }
void Variant::SetSingle(float v) { kind_ = Kind::Single; number_.f = v; }
void Variant::SetDouble(double v) { kind_ = Kind::Double; number_.d = v; }
void Variant::SetBoolean(bool v) { kind_ = Kind::Boolean; number_.b = v; }

void Variant::SetDate(int year, int month, int day)
{
    kind_ = Kind::Date;
    // Resetting all parts first leaves the clock fields at zero, so two equal dates also compare
    // equal through parts_.
    parts_ = DateTimeParts{};
    parts_.year = year;
    parts_.month = month;
    parts_.day = day;
}

void Variant::SetTime(int hour, int minute, int second, int nanosecond, bool negative)
{
    kind_ = Kind::Time;
    parts_ = DateTimeParts{};
    parts_.hour = hour;
    parts_.minute = minute;
    parts_.second = second;
    parts_.nanosecond = nanosecond;
    parts_.negative = negative;
}

void Variant::SetDateTime(const DateTimeParts& parts)
{
    kind_ = Kind::DateTime;
    parts_ = parts;
}

// clear keeps bytes_'s capacity, which is what lets a refilled row buffer stop allocating; the
// caller fills the returned reference.
std::string& Variant::SetBytes(Kind kind)
{
    kind_ = kind;
    bytes_.clear();
    return bytes_;
}

std::string Variant::ToText() const
{
    std::string out;
    AppendText(out);
    return out;
}

void Variant::AppendText(std::string& out) const
{
    // Null appends nothing, so a null and an empty text give the same output; IsNull or
    // OptionalText tells them apart.
    switch (kind_) {
    case Kind::Null:
        return;
    case Kind::Integer:
        AppendNumber(out, number_.i);
        return;
    case Kind::Unsigned:
        AppendNumber(out, number_.u);
        return;
    case Kind::Single:
        AppendNumber(out, number_.f);
        return;
    case Kind::Double:
        AppendNumber(out, number_.d);
        return;
    case Kind::Boolean:
        out.push_back(number_.b ? '1' : '0');
        return;
    case Kind::Decimal:
    case Kind::Text:
    case Kind::Binary:
        out.append(bytes_);
        return;
    case Kind::Date:
        AppendDate(out, parts_);
        return;
    case Kind::Time:
        AppendClockTime(out, parts_);
        return;
    // A date-time is the date, one space, then the clock time, both taken from the same parts_.
    case Kind::DateTime:
        AppendDate(out, parts_);
        out.push_back(' ');
        AppendClockTime(out, parts_);
        return;
    }
}

bool Variant::operator==(const Variant& other) const
{
    // Different kinds never compare equal, so Integer 1 differs from Unsigned 1 and from Decimal
    // "1".
    if (kind_ != other.kind_)
        return false;
    switch (kind_) {
    case Kind::Null:
        return true;
    case Kind::Integer:
        return number_.i == other.number_.i;
    case Kind::Unsigned:
        return number_.u == other.number_.u;
    // This is a float comparison: NaN is unequal to itself, and 0.0 equals -0.0.
    case Kind::Single:
        return number_.f == other.number_.f;
    case Kind::Double:
        return number_.d == other.number_.d;
    case Kind::Boolean:
        return number_.b == other.number_.b;
    case Kind::Decimal:
    case Kind::Text:
    case Kind::Binary:
        return bytes_ == other.bytes_;
    case Kind::Date:
    case Kind::Time:
    case Kind::DateTime:
        return parts_ == other.parts_;
    }
    return false;
}

std::optional<std::string> OptionalText(const Variant& value)
{
    if (value.IsNull())
        return std::nullopt;
    return value.ToText();
}

std::optional<std::int64_t> OptionalInteger(const Variant& value)
{
    if (value.IsNull())
        return std::nullopt;
    // std::stoll reads the leading whole number of the text, so Double 2.5 gives 2 and a Boolean
    // gives 0 or 1. It throws std::invalid_argument when no number leads the text, and
    // std::out_of_range above the int64 range.
    return std::stoll(value.ToText());
}

// Returns a copy of whichever value is chosen.
Variant ValueOrDefault(const Variant& value, const Variant& fallback) { return value.IsNull() ? fallback : value; }

}  // namespace bramblecast
