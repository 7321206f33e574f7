#pragma once

// Name quoting for the table commands until the transfer library's SqlNames.h is in
// the tree; then the commands use that one and this header goes.

#include <string>
#include <string_view>

namespace bramblecast::interim {

inline std::string QuotedWith(std::string_view name, char quote)
{
    std::string quoted(1, quote);
    for (char c : name) {
        quoted += c;
        if (c == quote)
            quoted += quote;
    }
    quoted += quote;
    return quoted;
}

// "name", an inner " doubled.
inline std::string QuoteFirebirdName(std::string_view name) { return QuotedWith(name, '"'); }
// `name`, an inner ` doubled.
inline std::string QuoteMySqlName(std::string_view name) { return QuotedWith(name, '`'); }

}  // namespace bramblecast::interim
