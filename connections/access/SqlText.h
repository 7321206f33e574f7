#pragma once

// Names and values written into the SQL the program builds, for both engines. Any name
// works and no value can end its quoting early: the quote character inside is doubled,
// and for MySQL the characters it reads specially inside quotes are escaped.

#include <cstddef>
#include <string>
#include <string_view>

namespace bramblecast {

// "na""me" for Firebird/InterBase (names keep their case only when quoted).
void AppendFirebirdName(std::string& out, std::string_view name);
std::string QuoteFirebirdName(std::string_view name);

// `na``me` for MySQL.
void AppendMySqlName(std::string& out, std::string_view name);
std::string QuoteMySqlName(std::string_view name);

// 'O''Brien' for Firebird: the bytes as they stand, quotes doubled.
void AppendFirebirdStringLiteral(std::string& out, std::string_view text);
std::string FirebirdStringLiteral(std::string_view text);

// 'O''Brien' for MySQL, with the backslash escaped ('a\\b'), as the server reads it
// as an escape character, and NUL written as the client library writes it (\0).
void AppendMySqlStringLiteral(std::string& out, std::string_view text);
std::string MySqlStringLiteral(std::string_view text);

// The value of the quoted MySQL text that begins at `at` (a ' or "), as the server reads
// it: the quote doubled inside, the backslash escapes; \% and \_ stay as they are, for
// LIKE patterns. `at` moves past the closing quote. Throws std::invalid_argument when
// the quote does not close.
std::string ReadMySqlQuoted(std::string_view text, std::size_t& at);

// X'00FF41': both engines take it as the bytes themselves.
void AppendHexLiteral(std::string& out, std::string_view bytes);

}  // namespace bramblecast
