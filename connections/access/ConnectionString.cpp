/*
 * Builds MySQL and Firebird connection strings from login details and parses such strings back
 * into a MySqlTarget or FirebirdTarget. Values are quoted so the readers here recover them
 * exactly. At driver level, braces are used, with a doubled "}" standing for itself. At provider
 * level, single or double quotes are used, doubled likewise. The Firebird string nests a whole
 * driver string, single-quoted, inside the provider key "Extended Properties", so reading it means
 * a provider parse followed by a driver parse of that one value.
 */
#include "connections/access/ConnectionString.h"

#include "connections/access/Blanks.h"
#include "connections/access/CaseInsensitive.h"
#include "connections/access/DataAccess.h"

#include <algorithm>

namespace bramblecast {

namespace {

// Trimming shortens the text only when it starts or ends with a blank; for example, " a" has
// length 2 but trims to length 1.
bool HasOuterBlank(std::string_view v) { return TrimBlanks(v).size() != v.size(); }

// Writing each quote character twice lets ReadEnclosed restore it; for example, "a}b" with '}'
// becomes "a}}b". The two extra reserved bytes cover the enclosing pair.
std::string Doubled(std::string_view value, char quote)
{
    std::string out;
    out.reserve(value.size() + 2);
    for (char c : value) {
        out.push_back(c);
        if (c == quote)
            out.push_back(quote);
    }
    return out;
}

// A value inside a driver string: braces when it would otherwise end early, be cut
// at a brace or lose its outer blanks.
std::string DriverValue(std::string_view value)
{
    // "db1" stays as it is, " db" becomes "{ db}" and "x}y" becomes "{x}}y}".
    if (value.find_first_of(";{}") == std::string_view::npos && !HasOuterBlank(value))
        return std::string(value);
    return "{" + Doubled(value, '}') + "}";
}

// A value at the provider level: double quotes when a ";" would end it early, a
// leading quote would be read as quoting, or outer blanks would be trimmed.
std::string ProviderValue(std::string_view value)
{
    // An empty value counts as plain, so it is written bare and ReadPlain reads it back as empty.
    bool plain = value.find(';') == std::string_view::npos && !HasOuterBlank(value)
        && (value.empty() || (value.front() != '\'' && value.front() != '"'));
    if (plain)
        return std::string(value);
    return "\"" + Doubled(value, '"') + "\"";
}

// Reads "key=" from `text` at `pos`; returns false at the end of the text.
bool ReadKey(std::string_view text, size_t& pos, std::string& key)
{
    // Blanks and stray semicolons are skipped so that ";;" or a trailing ";" produces no entry.
    // The key is everything up to the first '=', so a key can never contain '='.
    while (pos < text.size() && (IsBlank(text[pos]) || text[pos] == ';'))
        ++pos;
    if (pos >= text.size())
        return false;
    size_t eq = text.find('=', pos);
    if (eq == std::string_view::npos)
        throw DataAccessError("Invalid connection string attribute: \"" + std::string(text.substr(pos)) + "\"");
    key = std::string(TrimBlanks(text.substr(pos, eq - pos)));
    pos = eq + 1;
    // Skipping blanks here means a brace or quote after "key= " is still seen as opening the
    // value.
    while (pos < text.size() && IsBlank(text[pos]))
        ++pos;
    return true;
}

// Reads up to the closing `close`, where a doubled `close` stands for itself.
std::string ReadEnclosed(std::string_view text, size_t& pos, char close)
{
    std::string value;
    // On entry, pos is on the opening brace or quote.
    ++pos;
    while (true) {
        if (pos >= text.size())
            throw DataAccessError(std::string("Invalid connection string: missing closing ") + close);
        char c = text[pos++];
        if (c == close) {
            // A doubled closing character adds one copy and reading continues; for example,
            // "{a}}b}" reads as "a}b".
            if (pos < text.size() && text[pos] == close) {
                value.push_back(close);
                ++pos;
                continue;
            }
            break;
        }
        value.push_back(c);
    }
    // After the close, only blanks may come before ';' or the end of the text. pos stops on the
    // ';', which the next ReadKey skips.
    while (pos < text.size() && text[pos] != ';') {
        if (!IsBlank(text[pos]))
            throw DataAccessError("Invalid connection string: text after a quoted value");
        ++pos;
    }
    return value;
}

std::string ReadPlain(std::string_view text, size_t& pos)
{
    // A plain value cannot contain ';' and loses its outer blanks.
    size_t end = text.find(';', pos);
    if (end == std::string_view::npos)
        end = text.size();
    std::string value(TrimBlanks(text.substr(pos, end - pos)));
    pos = end;
    return value;
}

// An empty text yields 0, meaning no port was given.
unsigned ParsePort(const std::string& text)
{
    if (text.empty())
        return 0;
    unsigned long port = 0;
    bool digits = std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    // The length check keeps stoul in range. "00080" gives 80, "99999" passes the length check but
    // fails the 65535 limit, and "0" is rejected.
    if (digits && text.size() <= 5)
        port = std::stoul(text);
    if (!digits || port == 0 || port > 65535)
        throw DataAccessError("Invalid port number: \"" + text + "\"");
    return static_cast<unsigned>(port);
}

// A login value under its full key, or when that gives none, under its ODBC short
// form (UID, PWD).
std::string ValueOrShortForm(std::string value, std::string shortFormValue)
{
    // The full key wins whenever its value is non-empty.
    return value.empty() ? shortFormValue : value;
}

// What a string that names no driver of either engine is told.
constexpr const char* kUnknownDriver = "Data source name not found and no default driver specified";

}  // namespace

std::string MySQLConnectionString(const LoginDetails& login)
{
    // An empty port produces "PORT=;", which ParsePort later reads as 0.
    return "DRIVER={MySQL ODBC 5.1 Driver};SERVER=" + DriverValue(login.myServer)
        + ";USER=" + DriverValue(login.myUser)
        + ";PASSWORD=" + DriverValue(login.myPassword)
        + ";DATABASE=" + DriverValue(login.myDatabase)
        + ";PORT=" + DriverValue(login.myPort) + ";";
}

std::string FirebirdConnectionString(const LoginDetails& login)
{
    // The blank before ";CHARSET" is harmless on reading: ReadPlain trims it, and ReadEnclosed
    // skips it after a closing brace.
    std::string extended = "Driver=Firebird/InterBase(r) driver;Dbname=" + DriverValue(login.fireBirdDatabase)
        + " ;CHARSET=NONE;UID=" + DriverValue(login.fireBirdUser) + ";Role=admin";
    return "Provider=MSDASQL.1;Password=" + ProviderValue(login.fireBirdPassword)
        + ";Persist Security Info=true;User ID=" + ProviderValue(login.fireBirdUser)
        + ";Extended Properties='" + Doubled(extended, '\'') + "'";
}

Attributes ParseDriverAttributes(std::string_view text)
{
    Attributes attributes;
    size_t pos = 0;
    std::string key;
    while (ReadKey(text, pos, key)) {
        // Only a '{' directly at the value's start (after any blanks) opens a braced value; braces
        // anywhere else are literal.
        std::string value = pos < text.size() && text[pos] == '{' ? ReadEnclosed(text, pos, '}') : ReadPlain(text, pos);
        attributes.emplace_back(key, value);
    }
    return attributes;
}

Attributes ParseProviderAttributes(std::string_view text)
{
    Attributes attributes;
    size_t pos = 0;
    std::string key;
    while (ReadKey(text, pos, key)) {
        bool quoted = pos < text.size() && (text[pos] == '\'' || text[pos] == '"');
        // The same quote character that opened the value is the one that closes it.
        std::string value = quoted ? ReadEnclosed(text, pos, text[pos]) : ReadPlain(text, pos);
        attributes.emplace_back(key, value);
    }
    return attributes;
}

std::string AttributeValue(const Attributes& attributes, std::string_view key)
{
    // The first case-insensitive match wins. A missing key and an empty value both give "".
    for (const auto& [k, v] : attributes)
        if (EqualsIgnoringCase(k, key))
            return v;
    return {};
}

ConnectionTarget ParseConnectionString(std::string_view connectionString)
{
    // The first key picks the grammar. With no '=', the whole text is compared, so it falls to the
    // driver path: empty text fails the driver check and other text throws in ReadKey.
    std::string_view text = TrimBlanks(connectionString);
    size_t eq = text.find('=');
    std::string_view firstKey = eq == std::string_view::npos ? text : TrimBlanks(text.substr(0, eq));

    if (EqualsIgnoringCase(firstKey, "Provider")) {
        Attributes provider = ParseProviderAttributes(text);
        Attributes driver = ParseDriverAttributes(AttributeValue(provider, "Extended Properties"));
        std::string driverName = AttributeValue(driver, "Driver");
        // The driver name is matched by substring; "Firebird/InterBase(r) driver" passes.
        if (!ContainsIgnoringCase(driverName, "Firebird") && !ContainsIgnoringCase(driverName, "InterBase"))
            throw DataAccessError(kUnknownDriver);
        FirebirdTarget target;
        target.database = AttributeValue(driver, "Dbname");
        target.user = ValueOrShortForm(AttributeValue(provider, "User ID"), AttributeValue(driver, "UID"));
        target.password = ValueOrShortForm(AttributeValue(provider, "Password"), AttributeValue(driver, "PWD"));
        target.charset = AttributeValue(driver, "CHARSET");
        target.role = AttributeValue(driver, "Role");
        return target;
    }

    Attributes driver = ParseDriverAttributes(text);
    if (!ContainsIgnoringCase(AttributeValue(driver, "DRIVER"), "MySQL"))
        throw DataAccessError(kUnknownDriver);
    MySqlTarget target;
    target.server = AttributeValue(driver, "SERVER");
    target.user = ValueOrShortForm(AttributeValue(driver, "USER"), AttributeValue(driver, "UID"));
    target.password = ValueOrShortForm(AttributeValue(driver, "PASSWORD"), AttributeValue(driver, "PWD"));
    target.database = AttributeValue(driver, "DATABASE");
    // A malformed or out-of-range port throws; an absent one gives 0.
    target.port = ParsePort(AttributeValue(driver, "PORT"));
    return target;
}

}  // namespace bramblecast
