/*
 * Recognises the two trigger forms by cutting the stored source into tokens and walking them with
 * a Reader that only moves forward and matches exact words and marks. Body starts every match at
 * BEGIN. Each form function then checks its own fixed run of tokens, and Ends requires that
 * nothing follows the closing END, so a trigger that does anything more matches neither form.
 * OnUpdateTriggerStatement writes the second form out with one IF per column.
 */
#include "transfer/TriggerForms.h"

#include "connections/access/CaseInsensitive.h"
#include "connections/access/SqlText.h"

#include <cctype>

namespace bramblecast {

namespace {

struct Token {
    // Word and Mark tokens can match keywords through Reader::Take, but QuotedName and Text tokens
    // never do, so a quoted 'BEGIN' is never read as the keyword.
    enum class Kind { Word, QuotedName, Text, Mark } kind;
    // A word upper-cased, a quoted name as it stands between its quotes, a mark itself.
    std::string text;
};

// The source's tokens without blanks and comments; nothing when it holds what the forms
// never do (an unterminated quote or comment).
std::optional<std::vector<Token>> Tokens(const std::string& source)
{
    std::vector<Token> tokens;
    for (std::size_t at = 0; at < source.size();) {
        const char c = source[at];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++at;
        } else if (source.compare(at, 2, "--") == 0) {
            // A line comment runs to its newline, which the next pass skips as a blank. With no
            // newline, find gives npos, which ends the loop, so a comment on the last line is
            // accepted.
            at = source.find('\n', at);
        } else if (source.compare(at, 2, "/*") == 0) {
            const std::size_t end = source.find("*/", at + 2);
            if (end == std::string::npos)
                return std::nullopt;
            at = end + 2;
        } else if (c == '"' || c == '\'') {
            // Inside quotes a doubled quote stands for one: 'O''Brien' gives the Text O'Brien.
            // Reaching the end with no closing quote gives nothing.
            std::string text;
            std::size_t next = at + 1;
            for (;; ++next) {
                if (next >= source.size())
                    return std::nullopt;
                if (source[next] == c) {
                    if (next + 1 < source.size() && source[next + 1] == c) {
                        text.push_back(c);
                        ++next;
                        continue;
                    }
                    break;
                }
                text.push_back(source[next]);
            }
            tokens.push_back({c == '"' ? Token::Kind::QuotedName : Token::Kind::Text, text});
            at = next + 1;
        } else if (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$') {
            std::size_t end = at;
            while (end < source.size() && (std::isalnum(static_cast<unsigned char>(source[end])) || source[end] == '_' ||
                                           source[end] == '$'))
                ++end;
            std::string word = source.substr(at, end - at);
            MakeUpperAscii(word);
            tokens.push_back({Token::Kind::Word, word});
            at = end;
        } else {
            // Any other character is a one-character mark; the forms need only single marks such
            // as ( ) . , = ;
            tokens.push_back({Token::Kind::Mark, std::string(1, c)});
            ++at;
        }
    }
    return tokens;
}

class Reader {
public:
    explicit Reader(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

    bool AtEnd() const { return at_ == tokens_.size(); }
    // Takes the next token when it is this word or mark.
    bool Take(const char* text)
    {
        if (AtEnd() || tokens_[at_].kind == Token::Kind::QuotedName || tokens_[at_].kind == Token::Kind::Text ||
            tokens_[at_].text != text)
            return false;
        ++at_;
        return true;
    }
    // On a failed match the tokens already taken stay taken. Every caller then rejects the whole
    // source, so nothing is rewound.
    bool TakeAll(std::initializer_list<const char*> texts)
    {
        for (const char* text : texts)
            if (!Take(text))
                return false;
        return true;
    }
    // A name as stored: a plain word is upper-case, a quoted one exact.
    std::optional<std::string> Name()
    {
        if (AtEnd() || (tokens_[at_].kind != Token::Kind::Word && tokens_[at_].kind != Token::Kind::QuotedName))
            return std::nullopt;
        return tokens_[at_++].text;
    }
    // NEW.X or OLD.X, the column as stored.
    std::optional<std::string> Column(const char* row)
    {
        if (!Take(row) || !Take("."))
            return std::nullopt;
        return Name();
    }

private:
    std::vector<Token> tokens_;
    std::size_t at_ = 0;
};

// [AS] BEGIN, at the start of every trigger's stored source.
std::optional<Reader> Body(const std::string& source)
{
    auto tokens = Tokens(source);
    if (!tokens)
        return std::nullopt;
    Reader reader(std::move(*tokens));
    reader.Take("AS");
    if (!reader.Take("BEGIN"))
        return std::nullopt;
    return reader;
}

// END, possibly followed by a semicolon, and nothing after it.
bool Ends(Reader& reader)
{
    if (!reader.Take("END"))
        return false;
    reader.Take(";");
    return reader.AtEnd();
}

}  // namespace

std::optional<GeneratorCounter> GeneratorCounterOf(const std::string& triggerSource)
{
    auto reader = Body(triggerSource);
    if (!reader || !reader->TakeAll({"IF", "("}))
        return std::nullopt;
    const auto tested = reader->Column("NEW");
    if (!tested || !reader->TakeAll({"IS", "NULL", ")", "THEN"}))
        return std::nullopt;
    // The assignment may stand alone after THEN or sit in its own BEGIN ... END block. Which one
    // it was is kept so the inner END is taken before the trigger's own END.
    const bool block = reader->Take("BEGIN");
    const auto assigned = reader->Column("NEW");
    // If no column follows NEW., the empty optional never equals the tested name, so the match
    // fails. For example, IF (NEW.ID IS NULL) THEN NEW.ID = GEN_ID(G_ID, 1); gives the column ID
    // and the generator G_ID.
    if (assigned != tested || !reader->Take("="))
        return std::nullopt;
    std::optional<std::string> generator;
    // GEN_ID must step by exactly 1. If neither spelling follows, generator stays empty and the
    // check below rejects the source.
    if (reader->TakeAll({"GEN_ID", "("})) {
        generator = reader->Name();
        if (!reader->TakeAll({",", "1", ")"}))
            return std::nullopt;
    } else if (reader->TakeAll({"NEXT", "VALUE", "FOR"})) {
        generator = reader->Name();
    }
    if (!generator || !reader->Take(";"))
        return std::nullopt;
    if (block) {
        if (!reader->Take("END"))
            return std::nullopt;
        reader->Take(";");
    }
    if (!Ends(*reader))
        return std::nullopt;
    return GeneratorCounter{*tested, *generator};
}

std::vector<std::string> ColumnsStampedOnUpdate(const std::string& triggerSource)
{
    auto reader = Body(triggerSource);
    std::vector<std::string> columns;
    if (!reader)
        return columns;
    // Each IF block adds one column. A block that strays from the form in any token empties the
    // whole result. A bare BEGIN END passes and gives no columns.
    while (reader->TakeAll({"IF", "("})) {
        const auto changed = reader->Column("NEW");
        if (!changed || !reader->TakeAll({"IS", "NOT", "DISTINCT", "FROM"}) || reader->Column("OLD") != changed ||
            !reader->TakeAll({")", "THEN"}) || reader->Column("NEW") != changed ||
            !reader->TakeAll({"=", "CURRENT_TIMESTAMP", ";"}))
            return {};
        columns.push_back(*changed);
    }
    return Ends(*reader) ? columns : std::vector<std::string>{};
}

std::string OnUpdateTriggerStatement(const std::string& table, const std::string& triggerName,
                                     const std::vector<std::string>& columns)
{
    std::string text = "CREATE TRIGGER " + QuoteFirebirdName(triggerName) + " FOR " + QuoteFirebirdName(table) +
                       " ACTIVE BEFORE UPDATE POSITION 0 AS BEGIN";
    // With no columns the trigger body is just BEGIN END.
    for (const std::string& column : columns) {
        const std::string name = QuoteFirebirdName(column);
        text += " IF (NEW." + name + " IS NOT DISTINCT FROM OLD." + name + ") THEN NEW." + name +
                " = CURRENT_TIMESTAMP;";
    }
    return text + " END";
}

}  // namespace bramblecast
