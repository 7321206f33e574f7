/*
 * Writes quoted SQL names and literals onto a caller's string, and each returning form comes from
 * the Written template over its Append function. Three of the forms share one quote-doubling
 * routine. MySQL literals also escape backslash and NUL, and ReadMySqlQuoted reads quoted MySQL
 * text back.
 */
#include "connections/access/SqlText.h"

#include <stdexcept>

namespace bramblecast {

namespace {

// Copies up to and including each quote, then adds a second one, so a"b with quote " becomes
// "a""b". The rest after the last quote is copied whole, and empty text gives just the two quotes.
void AppendQuoted(std::string& out, std::string_view text, char quote)
{
    out.push_back(quote);
    while (true) {
        const std::size_t at = text.find(quote);
        if (at == std::string_view::npos)
            break;
        out.append(text.data(), at + 1);
        out.push_back(quote);
        text.remove_prefix(at + 1);
    }
    out.append(text);
    out.push_back(quote);
}

// Wraps an Append function into one that returns a fresh string.
template <void (*Append)(std::string&, std::string_view)>
std::string Written(std::string_view text)
{
    std::string out;
    Append(out, text);
    return out;
}

}  // namespace

void AppendFirebirdName(std::string& out, std::string_view name) { AppendQuoted(out, name, '"'); }
std::string QuoteFirebirdName(std::string_view name) { return Written<AppendFirebirdName>(name); }

void AppendMySqlName(std::string& out, std::string_view name) { AppendQuoted(out, name, '`'); }
std::string QuoteMySqlName(std::string_view name) { return Written<AppendMySqlName>(name); }

void AppendFirebirdStringLiteral(std::string& out, std::string_view text) { AppendQuoted(out, text, '\''); }
std::string FirebirdStringLiteral(std::string_view text) { return Written<AppendFirebirdStringLiteral>(text); }

void AppendMySqlStringLiteral(std::string& out, std::string_view text)
{
    out.push_back('\'');
    std::size_t start = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (c != '\'' && c != '\\' && c != '\0')
            continue;
        out.append(text.data() + start, at - start);
        out.append(c == '\'' ? "''" : c == '\\' ? "\\\\" : "\\0");
        start = at + 1;
    }
    out.append(text.data() + start, text.size() - start);
    out.push_back('\'');
}

std::string MySqlStringLiteral(std::string_view text) { return Written<AppendMySqlStringLiteral>(text); }

void AppendHexLiteral(std::string& out, std::string_view bytes)
{
    // Writes two digits per byte, high nibble first, so byte 0xA5 gives A5; the reserve covers X,
    // both quotes and the digits.
    static constexpr char kDigits[] = "0123456789ABCDEF";
    out.reserve(out.size() + bytes.size() * 2 + 3);
    out.append("X'");
    for (unsigned char byte : bytes) {
        out.push_back(kDigits[byte >> 4]);
        out.push_back(kDigits[byte & 0x0F]);
    }
    out.push_back('\'');
}

// at must index the opening quote inside text. A doubled quote yields one quote; a single one ends
// the value and leaves at just past it.
std::string ReadMySqlQuoted(std::string_view text, std::size_t& at)
{
    const char quote = text[at];
    std::string value;
    for (++at; at < text.size(); ++at) {
        const char c = text[at];
        if (c == quote) {
            if (at + 1 < text.size() && text[at + 1] == quote) {
                value.push_back(quote);
                ++at;
                continue;
            }
            ++at;
            return value;
        }
        // A backslash as the last character is kept as it is, and the loop then ends without a
        // closing quote.
        if (c != '\\' || at + 1 >= text.size()) {
            value.push_back(c);
            continue;
        }
        const char next = text[++at];
        // An escaped quote or backslash falls to the default and stands for itself.
        switch (next) {
        case '0': value.push_back('\0'); break;
        case 'b': value.push_back('\b'); break;
        case 'n': value.push_back('\n'); break;
        case 'r': value.push_back('\r'); break;
        case 't': value.push_back('\t'); break;
        case 'Z': value.push_back('\x1a'); break;
        case '%':
        case '_':
            value.push_back('\\');
            value.push_back(next);
            break;
        default: value.push_back(next); break;
        }
    }
    throw std::invalid_argument("a quoted text that does not close");
}

}  // namespace bramblecast
