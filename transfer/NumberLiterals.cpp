#include "transfer/NumberLiterals.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace bramblecast {

namespace {

constexpr std::uint64_t kLargestExactInteger = std::uint64_t{1} << 53;
// 10^22 is the largest power of ten that a double holds exactly.
constexpr int kLargestExactPowerOfTen = 22;

template <typename Number>
std::string_view ShortestText(char (&buffer)[64], Number value)
{
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return {buffer, static_cast<std::size_t>(result.ptr - buffer)};
}

// Whether Firebird's reading of `text` (shortest round-trip text, as to_chars writes it)
// is the correctly rounded value. Firebird accumulates every digit into a double and then
// divides or multiplies once by 10^scale, where scale is the number of digits after the
// point minus the exponent. Both steps are exact, and the result rounds once, when the
// digits stay within 2^53 and the power of ten within 10^22. A plain integer is read as a
// 64-bit integer and converted with a single rounding.
bool FirebirdReadsExactly(std::string_view text)
{
    std::size_t at = 0;
    if (at < text.size() && text[at] == '-')
        ++at;
    std::uint64_t digits = 0;
    bool tooManyDigits = false;
    int fractionDigits = 0;
    bool inFraction = false;
    for (; at < text.size() && text[at] != 'e'; ++at) {
        char c = text[at];
        if (c == '.') {
            inFraction = true;
            continue;
        }
        if (c < '0' || c > '9')
            return false;
        if (digits > (std::numeric_limits<std::uint64_t>::max() - 9) / 10)
            tooManyDigits = true;
        else
            digits = digits * 10 + static_cast<unsigned>(c - '0');
        if (inFraction)
            ++fractionDigits;
    }
    int exponent = 0;
    bool hasExponent = at < text.size();
    if (hasExponent) {
        std::string_view exponentText = text.substr(at + 1);
        if (!exponentText.empty() && exponentText.front() == '+')
            exponentText.remove_prefix(1);
        auto parsed = std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(), exponent);
        if (parsed.ec != std::errc() || parsed.ptr != exponentText.data() + exponentText.size())
            return false;
    }
    if (tooManyDigits)
        return false;
    if (!hasExponent && !inFraction)
        return digits <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    int scale = fractionDigits - exponent;
    return digits <= kLargestExactInteger && std::abs(scale) <= kLargestExactPowerOfTen;
}

// value = mantissa * 2^exponent with an odd mantissa below 2^53, written as the mantissa
// (read exactly as a double literal) scaled by 64-bit powers of two one step at a time.
// Every intermediate value lies between the mantissa and the result, so no step rounds.
void AppendPowerOfTwoForm(std::string& out, double value)
{
    int exponent = 0;
    double fraction = std::frexp(value, &exponent);
    auto mantissa = static_cast<std::int64_t>(std::ldexp(fraction, 53));
    exponent -= 53;
    while (mantissa % 2 == 0) {
        mantissa /= 2;
        ++exponent;
    }
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, mantissa);
    out.append(buffer, result.ptr);
    out.append("e0");
    const char operation = exponent > 0 ? '*' : '/';
    int remaining = std::abs(exponent);
    while (remaining > 0) {
        int step = remaining < 62 ? remaining : 62;
        out.push_back(operation);
        result = std::to_chars(buffer, buffer + sizeof buffer, std::uint64_t{1} << step);
        out.append(buffer, result.ptr);
        remaining -= step;
    }
}

double ReadDouble(std::string_view text)
{
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

}  // namespace

void AppendFirebirdDouble(std::string& out, double value)
{
    char buffer[64];
    std::string_view text = ShortestText(buffer, value);
    if (!std::isfinite(value)) {
        out.append(text);
        return;
    }
    if (value == 0) {
        // A plain 0 is an integer literal and would lose the sign of -0.
        out.append(std::signbit(value) ? "-0e0" : "0");
        return;
    }
    if (FirebirdReadsExactly(text)) {
        out.append(text);
        return;
    }
    AppendPowerOfTwoForm(out, value);
}

void AppendFirebirdFloat(std::string& out, float value)
{
    char buffer[64];
    std::string_view text = ShortestText(buffer, value);
    if (!std::isfinite(value) || value == 0) {
        AppendFirebirdDouble(out, value);
        return;
    }
    // When Firebird reads the text exactly, its double is the correctly rounded one, which
    // the FLOAT column then rounds to a float.
    if (FirebirdReadsExactly(text) && static_cast<float>(ReadDouble(text)) == value) {
        out.append(text);
        return;
    }
    AppendFirebirdDouble(out, static_cast<double>(value));
}

void AppendMySqlFloat(std::string& out, float value)
{
    char buffer[64];
    std::string_view text = ShortestText(buffer, value);
    if (std::isfinite(value)) {
        double reading = ReadDouble(text);
        if (std::abs(reading) > std::numeric_limits<float>::max() || static_cast<float>(reading) != value)
            text = ShortestText(buffer, static_cast<double>(value));
    }
    out.append(text);
}

void AppendInteger(std::string& out, std::int64_t value)
{
    char buffer[24];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

}  // namespace bramblecast
