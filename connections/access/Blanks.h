#pragma once

#include <string_view>

namespace bramblecast {

// Spaces and tabs: around a key or value of a connection string, or a number or a
// truth value bound as text, they carry no meaning.
inline constexpr std::string_view kBlanks = " \t";

inline bool IsBlank(char c) { return kBlanks.find(c) != std::string_view::npos; }

// The text without the given blanks at either end.
inline std::string_view TrimBlanks(std::string_view text, std::string_view blanks = kBlanks)
{
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

}  // namespace bramblecast
