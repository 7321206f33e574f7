#pragma once

// Limits of the Firebird engine that the data layer and the table plans both work
// within.

namespace bramblecast {

// The longest VARCHAR Firebird accepts, in bytes; a UTF8 character counts four.
inline constexpr unsigned kLongestFirebirdVarChar = 32765;
// The longest CHAR, in bytes: two more, since a CHAR has no length word.
inline constexpr unsigned kLongestFirebirdChar = 32767;

}  // namespace bramblecast
