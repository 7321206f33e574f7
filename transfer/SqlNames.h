#pragma once

#include <string>
#include <string_view>

namespace bramblecast {

// A table or column name as a quoted identifier: any name works and none can end the
// quoting early, because the quote character inside the name is doubled.

// "na""me" for Firebird/InterBase (names keep their case only when quoted).
void AppendFirebirdName(std::string& out, std::string_view name);
std::string QuoteFirebirdName(std::string_view name);

// `na``me` for MySQL.
void AppendMySqlName(std::string& out, std::string_view name);
std::string QuoteMySqlName(std::string_view name);

// A text as a string literal in a statement built by the program: 'O''Brien' for
// Firebird; for MySQL the backslash is escaped too ('a\\b'), since the server reads it
// as an escape character.
std::string FirebirdStringLiteral(std::string_view text);
std::string MySqlStringLiteral(std::string_view text);

}  // namespace bramblecast
