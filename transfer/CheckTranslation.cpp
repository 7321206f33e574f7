/*
 * Translates a table's CHECK rule between Firebird and MySQL wording, or gives the reason it
 * cannot. Tokens splits the rule's text into names, quoted names, texts, numbers and marks.
 * Translator parses those tokens by recursive descent from Or down to Primary, writes each
 * operation in the target's words and matches every name against the table's columns. Translate
 * drops a leading Firebird CHECK and turns any Refused thrown along the way into a result with no
 * condition and the reason. The two public functions only choose the direction.
 */
#include "transfer/CheckTranslation.h"

#include "connections/access/CaseInsensitive.h"
#include "connections/access/SqlText.h"

#include <cctype>
#include <stdexcept>
#include <utility>
#include <vector>

namespace bramblecast {

namespace {

// The engine the rule is read from; the other one is always the target.
enum class Dialect { Firebird, MySql };

// A rule that cannot be written again exactly; `what` says why.
struct Refused {
    // The reason becomes the second part of the TranslatedCheck when translation stops.
    std::string what;
};

struct Token {
    // Every token list ends with exactly one End token, which Peek relies on when it looks past
    // the last real token.
    enum class Kind { Name, QuotedName, Text, Number, Mark, End } kind = Kind::End;
    std::string text;  // a plain name upper-cased; a quoted name or text as it reads
};

bool NameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
// '$' may continue a name but cannot start one, so a leading '$' falls through to the mark table
// and is refused there.
bool NamePart(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; }

// The quoted piece that starts at `at`, with its closing quote doubled inside it, or
// for MySQL text as the server reads it, backslash escapes and all.
std::string Quoted(std::string_view text, std::size_t& at, bool mysqlText)
{
    // An invalid_argument from the MySQL reader becomes a Refused, so every failure carries a
    // reason.
    if (mysqlText) {
        try {
            return ReadMySqlQuoted(text, at);
        } catch (const std::invalid_argument&) {
            throw Refused{"its text ends inside a quote"};
        }
    }
    // The closing quote is whichever character opened the piece; on return, `at` points just past
    // it.
    const char quote = text[at];
    std::string value;
    for (++at; at < text.size(); ++at) {
        if (text[at] != quote) {
            value.push_back(text[at]);
        } else if (at + 1 < text.size() && text[at + 1] == quote) {
            value.push_back(quote);
            ++at;
        } else {
            ++at;
            return value;
        }
    }
    throw Refused{"its text ends inside a quote"};
}

std::vector<Token> Tokens(std::string_view text, Dialect dialect)
{
    const bool mysql = dialect == Dialect::MySql;
    std::vector<Token> tokens;
    for (std::size_t at = 0; at < text.size();) {
        const char c = text[at];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++at;
        } else if (text.substr(at, 2) == "--") {
            const std::size_t end = text.find('\n', at);
            at = end == std::string_view::npos ? text.size() : end;
        } else if (text.substr(at, 2) == "/*") {
            const std::size_t end = text.find("*/", at + 2);
            if (end == std::string_view::npos)
                throw Refused{"its text ends inside a comment"};
            at = end + 2;
        } else if (c == '\'' || (mysql && c == '"')) {
            tokens.push_back({Token::Kind::Text, Quoted(text, at, mysql)});
        } else if (c == (mysql ? '`' : '"')) {
            // A quoted name always uses the doubled-quote rule, even in MySQL.
            tokens.push_back({Token::Kind::QuotedName, Quoted(text, at, false)});
        } else if (std::isdigit(static_cast<unsigned char>(c)) ||
                   (c == '.' && at + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[at + 1])))) {
            std::size_t end = at;
            // Digits and dots are taken together, so "1.2.3" is read as one number token.
            while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == '.'))
                ++end;
            // An exponent is taken only if digits follow it; "1e" leaves `end` at the 'e', and the
            // check below refuses it.
            if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
                std::size_t exponent = end + 1;
                if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-'))
                    ++exponent;
                if (exponent < text.size() && std::isdigit(static_cast<unsigned char>(text[exponent]))) {
                    end = exponent;
                    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])))
                        ++end;
                }
            }
            // A number running straight into a name character is refused, so "0x1F" stops at its
            // 'x'.
            if (end < text.size() && NamePart(text[end]))
                throw Refused{"it holds a number this program does not read"};
            tokens.push_back({Token::Kind::Number, std::string(text.substr(at, end - at))});
            at = end;
        } else if (NameStart(c)) {
            std::size_t end = at;
            while (end < text.size() && NamePart(text[end]))
                ++end;
            std::string word(text.substr(at, end - at));
            // Upper-casing lets keywords compare as upper case and plain Firebird names match
            // their stored upper-case spelling.
            MakeUpperAscii(word);
            // MySQL writes a text's character set before it: _utf8mb4'x'.
            if (mysql && word.starts_with("_") && end < text.size() && text[end] == '\'') {
                at = end;
                continue;
            }
            tokens.push_back({Token::Kind::Name, word});
            at = end;
        } else {
            // Longer marks come before their prefixes, so "<=>" is not read as "<=" and then ">".
            static const char* const marks[] = {"<=>", "<>", "!=", "<=", ">=", "||", "&&", "(", ")", ",", "=", "<",
                                                ">",   "+",  "-",  "*",  "/",  "%",  "!",  ":",  "?", ".", ";"};
            // Firebird's other spellings of "not equal", "not less" and "not greater";
            // in MySQL's words ^ and ~ are bit operations.
            static const char* const firebirdMarks[] = {"^=", "~=", "!<", "^<", "~<", "!>", "^>", "~>"};
            std::string mark;
            // Firebird's two-character marks are tried first; otherwise "!<" would be read as "!"
            // and then "<".
            if (!mysql)
                for (const char* candidate : firebirdMarks)
                    if (text.substr(at, 2) == candidate) {
                        mark = candidate;
                        break;
                    }
            for (const char* candidate : marks)
                if (mark.empty() && text.substr(at, std::char_traits<char>::length(candidate)) == candidate) {
                    mark = candidate;
                    break;
                }
            if (mark.empty())
                throw Refused{std::string("it holds the character ") + c + ", which this program does not read"};
            tokens.push_back({Token::Kind::Mark, mark});
            at += mark.size();
        }
    }
    tokens.push_back({Token::Kind::End, {}});
    return tokens;
}

// Reads a rule in one engine's words and writes it in the other's, every operation in
// parentheses of its own, so that the engines' different orders of operations do not
// matter.
class Translator {
public:
    // The span and string_view do not own their data, so the caller's columns and value name must
    // outlive the Translator.
    Translator(std::vector<Token> tokens, Dialect from, std::span<const std::string> columns, std::string_view valueColumn)
        : tokens_(std::move(tokens)), from_(from), columns_(columns), valueColumn_(valueColumn)
    {
    }

    // One trailing semicolon is allowed; any other token left over is refused.
    std::string Condition()
    {
        std::string condition = Or();
        Take(";");
        if (Peek().kind != Token::Kind::End)
            throw Refused{"it holds more than this program reads: " + Peek().text};
        return condition;
    }

private:
    // True when the rule is read from Firebird, since the target is then MySQL.
    bool ToMySql() const { return from_ == Dialect::Firebird; }

    const Token& Peek(std::size_t ahead = 0) const
    {
        // Clamping to the last index returns the End token when looking past the end, instead of
        // reading out of range.
        return tokens_[std::min(at_ + ahead, tokens_.size() - 1)];
    }
    bool IsWord(const char* word, std::size_t ahead = 0) const
    {
        return Peek(ahead).kind == Token::Kind::Name && Peek(ahead).text == word;
    }
    bool IsMark(const char* mark) const { return Peek().kind == Token::Kind::Mark && Peek().text == mark; }
    // Matches a plain name or a mark with exactly this text; words are passed upper-case because
    // names are upper-cased when tokenized.
    bool Take(const char* text)
    {
        if (IsWord(text) || IsMark(text)) {
            ++at_;
            return true;
        }
        return false;
    }
    void Expect(const char* text)
    {
        if (!Take(text))
            throw Refused{std::string("it holds something this program does not read where ") + text + " belongs"};
    }

    // Each level calls the next tighter one, so "a OR b AND c" becomes (a OR (b AND c)) whatever
    // either engine's own order is.
    std::string Or()
    {
        std::string left = And();
        while (Take("OR"))
            left = "(" + left + " OR " + And() + ")";
        // Additive consumes || only in Firebird rules, so a || still waiting here came from a
        // MySQL rule.
        if (IsMark("||") && !ToMySql())
            throw Refused{"it uses ||, which MySQL reads by its settings"};
        return left;
    }

    std::string And()
    {
        std::string left = Not();
        while (Take("AND"))
            left = "(" + left + " AND " + Not() + ")";
        return left;
    }

    std::string Not()
    {
        // NOT binds looser than a comparison, so NOT a = 1 becomes (NOT (a = 1)).
        if (Take("NOT"))
            return "(NOT " + Not() + ")";
        return Predicate();
    }

    std::string Predicate()
    {
        // Firebird's negated forms become plain ones: "!<" (not less) is written as ">=".
        const std::string left = Additive();
        // Each comparison with the word both engines read for it.
        static const std::pair<const char*, const char*> comparisons[] = {
            {"=", "="},   {"<>", "<>"}, {"!=", "<>"}, {"^=", "<>"}, {"~=", "<>"}, {"<=", "<="}, {">=", ">="},
            {"!<", ">="}, {"^<", ">="}, {"~<", ">="}, {"!>", "<="}, {"^>", "<="}, {"~>", "<="}, {"<", "<"},
            {">", ">"}};
        // A predicate takes at most one comparison, so in "a = b = c" the second "=" is left for
        // Condition to refuse.
        for (const auto& [comparison, op] : comparisons)
            if (Take(comparison))
                return "(" + left + " " + op + " " + Additive() + ")";
        if (IsMark("<=>"))
            throw Refused{"it compares with <=>"};
        if (Take("IS")) {
            const bool negated = Take("NOT");
            Expect("NULL");
            return "(" + left + (negated ? " IS NOT NULL)" : " IS NULL)");
        }
        // NOT here comes after the left side, as in "a NOT IN (...)", and applies to IN, BETWEEN,
        // LIKE or STARTING.
        const bool negated = Take("NOT");
        const std::string maybeNot = negated ? " NOT" : "";
        if (Take("IN")) {
            Expect("(");
            // List items are parsed as Additive expressions, so a list cannot hold conditions.
            std::string list = Additive();
            while (Take(","))
                list += ", " + Additive();
            Expect(")");
            return "(" + left + maybeNot + " IN (" + list + "))";
        }
        if (Take("BETWEEN")) {
            const std::string low = Additive();
            // BETWEEN's own AND is consumed here, so "a BETWEEN 1 AND 5 AND b = 2" becomes ((a
            // BETWEEN 1 AND 5) AND (b = 2)).
            Expect("AND");
            return "(" + left + maybeNot + " BETWEEN " + low + " AND " + Additive() + ")";
        }
        if (Take("LIKE"))
            return "(" + left + maybeNot + " LIKE " + LikePattern() + ")";
        // STARTING is read only from Firebird rules, and its WITH is optional.
        if (from_ == Dialect::Firebird && Take("STARTING")) {
            Take("WITH");
            return "(" + left + maybeNot + " LIKE " + StartingPattern() + ")";
        }
        if (negated)
            throw Refused{"it holds NOT where this program does not read it"};
        return left;
    }

    // The pattern of LIKE and its escape. Firebird's LIKE has no escape character unless
    // the rule names one; MySQL's is the backslash.
    std::string LikePattern()
    {
        // Only a literal text can be carried as a pattern, since it has to be rewritten as a
        // literal.
        if (Peek().kind != Token::Kind::Text)
            throw Refused{"its LIKE pattern is not a text"};
        const std::string pattern = tokens_[at_++].text;
        std::optional<std::string> escape;
        if (Take("ESCAPE")) {
            // The escape must be exactly one character once doubled quotes are undone.
            if (Peek().kind != Token::Kind::Text || tokens_[at_].text.size() != 1)
                throw Refused{"its LIKE escape is not one character"};
            escape = tokens_[at_++].text;
        }
        if (ToMySql()) {
            // Without an explicit escape, MySQL would read a backslash in the pattern as an
            // escape, so the match would change.
            if (!escape && pattern.find('\\') != std::string::npos)
                throw Refused{"its LIKE pattern holds a backslash, which MySQL reads as an escape"};
            return MySqlStringLiteral(pattern) + (escape ? " ESCAPE " + MySqlStringLiteral(*escape) : "");
        }
        // From MySQL, the implied backslash escape is made explicit, but only when it occurs:
        // 'a\_b' gains ESCAPE '\', while 'ab%' gets no ESCAPE clause.
        if (!escape)
            escape = "\\";
        const bool escapes = pattern.find(*escape) != std::string::npos;
        return FirebirdStringLiteral(pattern) + (escapes ? " ESCAPE " + FirebirdStringLiteral(*escape) : "");
    }

    // STARTING WITH 'x' is LIKE 'x%' with the pattern characters of x escaped.
    std::string StartingPattern()
    {
        if (Peek().kind != Token::Kind::Text)
            throw Refused{"what it starts with is not a text"};
        std::string pattern;
        // Each pattern character is escaped with a backslash, so 'a_b' becomes 'a\_b%'. That is
        // MySQL's default escape, so no ESCAPE clause is written.
        for (char c : tokens_[at_++].text) {
            if (c == '%' || c == '_' || c == '\\')
                pattern.push_back('\\');
            pattern.push_back(c);
        }
        // Only a Firebird rule reaches here, so the target is always MySQL.
        return MySqlStringLiteral(pattern + "%");
    }

    // Firebird's || joins texts; it is written as CONCAT, so a || 'x' becomes CONCAT(a, 'x').
    std::string Additive()
    {
        std::string left = Multiplicative();
        for (;;) {
            if (Take("+"))
                left = "(" + left + " + " + Multiplicative() + ")";
            else if (Take("-"))
                left = "(" + left + " - " + Multiplicative() + ")";
            else if (from_ == Dialect::Firebird && Take("||"))
                left = "CONCAT(" + left + ", " + Multiplicative() + ")";
            else
                return left;
        }
    }

    // Only * is carried; division and remainders are refused.
    std::string Multiplicative()
    {
        std::string left = Unary();
        for (;;) {
            if (Take("*"))
                left = "(" + left + " * " + Unary() + ")";
            else if (IsMark("/"))
                throw Refused{"it divides, which the engines do otherwise for whole numbers"};
            else if (IsMark("%") || IsWord("DIV") || IsWord("MOD"))
                throw Refused{"it takes a remainder or whole quotient"};
            else
                return left;
        }
    }

    std::string Unary()
    {
        // A unary minus gets its own parentheses; a unary plus is dropped.
        if (Take("-"))
            return "(-" + Unary() + ")";
        if (Take("+"))
            return Unary();
        return Primary();
    }

    std::string Primary()
    {
        const Token token = Peek();
        switch (token.kind) {
        case Token::Kind::Number:
            ++at_;
            // A number is written exactly as it was read.
            return token.text;
        case Token::Kind::Text:
            ++at_;
            // A text is rewritten in the target's literal syntax.
            return ToMySql() ? MySqlStringLiteral(token.text) : FirebirdStringLiteral(token.text);
        case Token::Kind::QuotedName:
            ++at_;
            return Column(token.text);
        case Token::Kind::Mark:
            // The inner Or supplies its own parentheses, so the source's parentheses are dropped;
            // a lone name is wrapped later by Translate.
            if (Take("(")) {
                if (IsWord("SELECT"))
                    throw Refused{"it uses a sub-query"};
                std::string inner = Or();
                Expect(")");
                return inner;
            }
            throw Refused{"it holds " + token.text + " where this program does not read it"};
        case Token::Kind::End:
            throw Refused{"it ends too soon"};
        case Token::Kind::Name:
            break;
        }
        ++at_;
        const std::string& word = token.text;
        // NULL is carried as a value, for example in a = NULL.
        if (word == "NULL")
            return "NULL";
        if (word == "SELECT" || word == "EXISTS" || word == "SINGULAR")
            throw Refused{"it uses a sub-query"};
        // Only UPPER and LOWER calls are carried; a name followed by "(" is treated as a call.
        if (IsMark("(")) {
            // MariaDB writes UPPER and LOWER back as UCASE and LCASE.
            const bool mysql = from_ == Dialect::MySql;
            const std::string function = mysql && word == "UCASE" ? "UPPER" : mysql && word == "LCASE" ? "LOWER" : word;
            if (function != "UPPER" && function != "LOWER")
                throw Refused{"it calls " + word + ", which this program does not carry"};
            ++at_;
            std::string argument = Or();
            Expect(")");
            return function + "(" + argument + ")";
        }
        // In a Firebird rule, VALUE stands for the value being checked; it becomes the given
        // column, or is looked up as a column when none is given.
        if (from_ == Dialect::Firebird && word == "VALUE" && !valueColumn_.empty())
            return QuoteMySqlName(valueColumn_);
        return Column(word);
    }

    // A name the rule uses: a column of the table, or the rule is refused.
    std::string Column(const std::string& name)
    {
        // The first matching column wins, and it is written in the table's own spelling, not the
        // rule's.
        for (const std::string& column : columns_) {
            // A plain Firebird name is stored upper-case; MySQL's names ignore case.
            const bool same = from_ == Dialect::Firebird ? column == name
                                                         : EqualsIgnoringCase(column, name);
            if (same)
                return ToMySql() ? QuoteMySqlName(column) : QuoteFirebirdName(column);
        }
        throw Refused{"it names " + name + ", which is not a column of the table"};
    }

    std::vector<Token> tokens_;
    // Index of the next unread token.
    std::size_t at_ = 0;
    Dialect from_;
    std::span<const std::string> columns_;
    std::string_view valueColumn_;
};

TranslatedCheck Translate(std::string_view text, Dialect from, std::span<const std::string> columns,
                          std::string_view valueColumn)
{
    try {
        std::vector<Token> tokens = Tokens(text, from);
        // Firebird keeps the word CHECK with the rule.
        if (from == Dialect::Firebird && !tokens.empty() && tokens[0].kind == Token::Kind::Name &&
            tokens[0].text == "CHECK")
            tokens.erase(tokens.begin());
        // Condition is called once on a fresh Translator, so the tokens are read from the start.
        std::string condition = Translator(std::move(tokens), from, columns, valueColumn).Condition();
        // The condition is always wrapped in parentheses, so a rule that is just a column, "flag",
        // becomes "(flag)".
        if (!condition.starts_with("("))
            condition = "(" + condition + ")";
        return {std::move(condition), {}};
    } catch (const Refused& refused) {
        return {std::nullopt, refused.what};
    }
}

}  // namespace

TranslatedCheck FirebirdCheckToMySql(std::string_view source, std::span<const std::string> columns,
                                     std::string_view valueColumn)
{
    // valueColumn names the column that Firebird's VALUE stands for.
    return Translate(source, Dialect::Firebird, columns, valueColumn);
}

TranslatedCheck MySqlCheckToFirebird(std::string_view clause, std::span<const std::string> columns)
{
    // MySQL rules have no VALUE, so no value column is passed.
    return Translate(clause, Dialect::MySql, columns, {});
}

}  // namespace bramblecast
