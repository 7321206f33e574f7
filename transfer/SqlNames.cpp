/*
 * Quotes names and texts for statements by copying each character between quote characters and
 * doubling the quote character wherever it appears. Each Quote or Literal function builds a new
 * string through the matching append.
 */
#include "SqlNames.h"

namespace bramblecast {

namespace {

// With quote '"', the name a"b becomes "a""b".
void AppendQuoted(std::string& out, std::string_view name, char quote)
{
    out.push_back(quote);
    for (char c : name) {
        out.push_back(c);
        if (c == quote)
            out.push_back(quote);
    }
    out.push_back(quote);
}

}  // namespace

void AppendFirebirdName(std::string& out, std::string_view name) { AppendQuoted(out, name, '"'); }

std::string QuoteFirebirdName(std::string_view name)
{
    std::string out;
    AppendFirebirdName(out, name);
    return out;
}

void AppendMySqlName(std::string& out, std::string_view name) { AppendQuoted(out, name, '`'); }

std::string QuoteMySqlName(std::string_view name)
{
    std::string out;
    AppendMySqlName(out, name);
    return out;
}

std::string FirebirdStringLiteral(std::string_view text)
{
    std::string out;
    AppendQuoted(out, text, '\'');
    return out;
}

std::string MySqlStringLiteral(std::string_view text)
{
    std::string out = "'";
    for (char c : text) {
        if (c == '\'' || c == '\\')
            out.push_back(c == '\'' ? '\'' : '\\');
        out.push_back(c);
    }
    out.push_back('\'');
    return out;
}

}  // namespace bramblecast
