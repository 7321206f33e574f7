#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace bramblecast {

// A date, a time of day or both, as the engines store them. A MySQL TIME may be
// negative or longer than a day, so `negative` and hours above 23 are allowed there.
struct DateTimeParts {
    int year = 0, month = 0, day = 0;
    int hour = 0, minute = 0, second = 0;
    int nanosecond = 0;
    bool negative = false;

    bool operator==(const DateTimeParts&) const = default;
};

// The value of one field of one row. A null is its own kind and never the empty text.
// Exact decimals are carried as their text ("-12.30"), never through a double, and
// text is carried as the bytes the engine returned (UTF-8 on MySQL connections).
class Variant {
public:
    enum class Kind : std::uint8_t {
        Null, Integer, Unsigned, Single, Double, Decimal, Text, Binary, Date, Time, DateTime, Boolean
    };

    Variant() = default;

    static Variant Integer(std::int64_t v);
    static Variant Unsigned(std::uint64_t v);
    static Variant Single(float v);
    static Variant Double(double v);
    static Variant Decimal(std::string_view exactText);
    static Variant Text(std::string_view bytes);
    static Variant Binary(std::string_view bytes);
    static Variant Date(int year, int month, int day);
    static Variant Time(int hour, int minute, int second, int nanosecond = 0, bool negative = false);
    static Variant DateTime(const DateTimeParts& parts);
    static Variant Boolean(bool v);

    Kind kind() const { return kind_; }
    bool IsNull() const { return kind_ == Kind::Null; }

    std::int64_t AsInteger() const { return number_.i; }
    std::uint64_t AsUnsigned() const { return number_.u; }
    float AsSingle() const { return number_.f; }
    double AsDouble() const { return number_.d; }
    bool AsBoolean() const { return number_.b; }
    // The bytes of a Text, Binary or Decimal value.
    const std::string& Bytes() const { return bytes_; }
    const DateTimeParts& Parts() const { return parts_; }

    // The locale-free text form: integers in decimal, decimals as written, floating
    // point in the shortest form that reads back to the same number, dates
    // yyyy-mm-dd, times hh:nn:ss, date-times yyyy-mm-dd hh:nn:ss (fractions of a
    // second only when not zero), booleans 1 and 0, text and bytes as they are.
    // A null gives the empty text.
    std::string ToText() const;
    void AppendText(std::string& out) const;

    // Setters that keep the allocated byte buffer, so a row buffer that is refilled
    // for every row does not allocate once it has grown to its widest value.
    void SetNull();
    void SetInteger(std::int64_t v);
    void SetUnsigned(std::uint64_t v);
    void SetSingle(float v);
    void SetDouble(double v);
    void SetBoolean(bool v);
    void SetDate(int year, int month, int day);
    void SetTime(int hour, int minute, int second, int nanosecond = 0, bool negative = false);
    void SetDateTime(const DateTimeParts& parts);
    // Switch to Text, Binary or Decimal and hand out the buffer to fill.
    std::string& SetBytes(Kind kind);

    bool operator==(const Variant& other) const;

private:
    Kind kind_ = Kind::Null;
    union {
        std::int64_t i;
        std::uint64_t u;
        float f;
        double d;
        bool b;
    } number_{};
    std::string bytes_;
    DateTimeParts parts_;
};

// The value's text, or nothing for a null.
std::optional<std::string> OptionalText(const Variant& value);
// The value read as a whole number, or nothing for a null.
std::optional<std::int64_t> OptionalInteger(const Variant& value);

// `fallback` for a null value, else the value itself.
Variant ValueOrDefault(const Variant& value, const Variant& fallback);

}  // namespace bramblecast
