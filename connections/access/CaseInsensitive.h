#pragma once

// Keywords, driver names, character set names and type names compare without regard
// to case. They are ASCII, so only A-Z are folded, whatever the program's locale.

#include <algorithm>
#include <string>
#include <string_view>

namespace bramblecast {

constexpr char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline void MakeLowerAscii(std::string& text) { std::transform(text.begin(), text.end(), text.begin(), LowerAscii); }

constexpr char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

inline void MakeUpperAscii(std::string& text) { std::transform(text.begin(), text.end(), text.begin(), UpperAscii); }

inline bool SameIgnoringCase(char a, char b) { return LowerAscii(a) == LowerAscii(b); }

inline bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), SameIgnoringCase);
}

inline bool ContainsIgnoringCase(std::string_view text, std::string_view part)
{
    return std::search(text.begin(), text.end(), part.begin(), part.end(), SameIgnoringCase) != text.end();
}

}  // namespace bramblecast
