#pragma once

// Limits of the Firebird engine, and the one this program sets itself on a statement's
// parameters, that the data layer, the table plans and the row writers all work within.

#include <cstddef>

namespace bramblecast {

// The longest VARCHAR Firebird accepts, in bytes; a UTF8 character counts four.
inline constexpr unsigned kLongestFirebirdVarChar = 32765;
// The longest CHAR, in bytes: two more, since a CHAR has no length word.
inline constexpr unsigned kLongestFirebirdChar = 32767;

// The longest name of a table, column, key or index, in bytes.
inline constexpr std::size_t kLongestFirebirdName = 31;

// The longest input message (the bytes that carry one statement's parameters) built
// for Firebird, kept under 64 KB.
inline constexpr unsigned kFirebirdLongestInputMessage = 65000;

}  // namespace bramblecast
