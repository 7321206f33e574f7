#pragma once

#include <cstdint>
#include <string_view>

namespace bramblecast {

// Why a column does not get its natural type on the target.
enum class Widening : std::uint8_t {
    None,
    // A MySQL TIME outside 00:00:00-23:59:59 (negative, or a day or more): the column
    // becomes text holding MySQL's own text of the value, "-838:59:59".
    TimeBeyondADay,
    // A BIGINT UNSIGNED above 9223372036854775807: text holding the decimal digits.
    UnsignedBeyondBigInt,
    // Firebird text in character set NONE whose bytes are not all UTF-8: bytes.
    BytesNotUtf8,
    // A Firebird ARRAY, which MySQL has not: JSON holding the elements.
    ArrayAsJson,
};

// Why, in words for the user: "it holds times outside 00:00:00 to 23:59:59".
std::string_view WideningReason(Widening widening);

}  // namespace bramblecast
