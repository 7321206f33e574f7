/*
 * Converts between date and time text and DateTimeParts. ScanDateTime accepts a date "Y-M-D", a
 * date followed by a space or "T" and a clock time, or a clock time alone. A clock time may be
 * negative and may have up to four hour digits, and its fraction is held as nanoseconds. The
 * Append functions write the parts back: dates year first with "-" or month/day/year with "/",
 * times zero-padded with trailing fraction zeros dropped.
 */
#include "connections/access/DateTimeText.h"

#include "connections/access/Blanks.h"

#include <charconv>

namespace bramblecast {

namespace {

// Reads `digitsMin` to `digitsMax` decimal digits off the front of `text`.
bool ReadDigits(std::string_view& text, int digitsMin, int digitsMax, int& value)
{
    int count = 0;
    value = 0;
    // Reading stops at the first non-digit or after digitsMax digits. Digits already read stay
    // consumed even when fewer than digitsMin were found.
    while (count < digitsMax && !text.empty() && text.front() >= '0' && text.front() <= '9') {
        value = value * 10 + (text.front() - '0');
        text.remove_prefix(1);
        ++count;
    }
    return count >= digitsMin;
}

bool Take(std::string_view& text, char c)
{
    if (text.empty() || text.front() != c)
        return false;
    text.remove_prefix(1);
    return true;
}

bool ReadClockTime(std::string_view& text, DateTimeParts& parts)
{
    // A leading "-" and up to four hour digits let durations such as "-838:59:59" through.
    parts.negative = Take(text, '-');
    if (!ReadDigits(text, 1, 4, parts.hour) || !Take(text, ':') || !ReadDigits(text, 1, 2, parts.minute))
        return false;
    // Seconds are optional: "12:30" is accepted with second left at 0.
    if (!Take(text, ':'))
        return true;
    if (!ReadDigits(text, 1, 2, parts.second))
        return false;
    if (!Take(text, '.'))
        return true;
    int digits = 0;
    for (; !text.empty() && text.front() >= '0' && text.front() <= '9'; text.remove_prefix(1)) {
        if (digits < 9) {
            // Digits are added to the existing value, so this relies on ScanDateTime having reset
            // parts. Digits after the ninth are consumed but dropped, which truncates rather than
            // rounds.
            parts.nanosecond = parts.nanosecond * 10 + (text.front() - '0');
            ++digits;
        }
    }
    if (digits == 0)
        return false;
    // The fraction is scaled up to nanoseconds: ".5" becomes 500000000.
    for (; digits < 9; ++digits)
        parts.nanosecond *= 10;
    return true;
}

}  // namespace

bool HasTimeOfDay(const DateTimeParts& parts)
{
    return parts.hour != 0 || parts.minute != 0 || parts.second != 0 || parts.nanosecond != 0;
}

void AppendPadded(std::string& out, int value, int width)
{
    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value < 0 ? -static_cast<long>(value) : value);
    // The sign goes before the zero padding, so -5 at width 2 is written as "-05".
    if (value < 0)
        out.push_back('-');
    for (auto length = result.ptr - buffer; length < width; ++length)
        out.push_back('0');
    out.append(buffer, result.ptr);
}

void AppendDate(std::string& out, const DateTimeParts& parts, DateOrder order)
{
    struct Digits {
        int value;
        int width;
    };
    const Digits year{parts.year, 4}, month{parts.month, 2}, day{parts.day, 2};
    const bool yearFirst = order == DateOrder::YearFirst;
    // For example, 2024, 3, 7 becomes "2024-03-07" year first, or "03/07/2024" otherwise.
    const Digits fields[] = {yearFirst ? year : month, yearFirst ? month : day, yearFirst ? day : year};
    const char separator = yearFirst ? '-' : '/';
    AppendPadded(out, fields[0].value, fields[0].width);
    out.push_back(separator);
    AppendPadded(out, fields[1].value, fields[1].width);
    out.push_back(separator);
    AppendPadded(out, fields[2].value, fields[2].width);
}

void AppendClockTime(std::string& out, const DateTimeParts& parts, int fractionDigits)
{
    if (parts.negative)
        out.push_back('-');
    AppendPadded(out, parts.hour, 2);
    out.push_back(':');
    AppendPadded(out, parts.minute, 2);
    out.push_back(':');
    AppendPadded(out, parts.second, 2);
    if (parts.nanosecond <= 0 || fractionDigits <= 0)
        return;
    // Nine digits, the leading zeros included: 1500 ns is ".0000015".
    char digits[9];
    for (int i = 8, rest = parts.nanosecond % 1000000000; i >= 0; --i, rest /= 10)
        digits[i] = static_cast<char>('0' + rest % 10);
    // The fraction is cut to fractionDigits and then stripped of trailing zeros. For 1500 ns with
    // 6 digits, "000001500" becomes ".000001"; with 3 digits it becomes "000", and no fraction is
    // written.
    int length = fractionDigits < 9 ? fractionDigits : 9;
    while (length > 0 && digits[length - 1] == '0')
        --length;
    if (length == 0)
        return;
    out.push_back('.');
    out.append(digits, length);
}

bool ScanDateTime(std::string_view text, DateTimeParts& parts, bool& hasDate, bool& hasTime)
{
    text = TrimBlanks(text, " ");
    parts = DateTimeParts{};
    hasDate = hasTime = false;
    // A date begins with its year and a "-"; a time with its hours (or its sign) and a ":".
    std::string_view probe = text;
    int year = 0;
    if (ReadDigits(probe, 1, 4, year) && Take(probe, '-')) {
        if (!ReadDigits(text, 1, 4, parts.year) || !Take(text, '-') || !ReadDigits(text, 1, 2, parts.month)
            || !Take(text, '-') || !ReadDigits(text, 1, 2, parts.day))
            return false;
        hasDate = true;
        if (text.empty())
            return true;
        if (!Take(text, ' ') && !Take(text, 'T'))
            return false;
    }
    if (!ReadClockTime(text, parts))
        return false;
    hasTime = true;
    // Any text left after the time makes the whole scan fail.
    return text.empty();
}

}  // namespace bramblecast
