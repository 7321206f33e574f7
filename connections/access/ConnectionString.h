#pragma once

// The two connection strings, built from the login details as they stand, and the
// parser that turns a string back into what the data-access layer opens.

#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace bramblecast {

// The eight login details, as the setup window's fields hold them at the moment of use.
struct LoginDetails {
    std::string myServer;          // Text3
    std::string myPort;            // Text9
    std::string myUser;            // Text4
    std::string myPassword;        // Text5
    std::string myDatabase;        // Text6
    std::string fireBirdDatabase;  // Text1
    std::string fireBirdUser;      // Text7
    std::string fireBirdPassword;  // Text2
};

// DRIVER={MySQL ODBC 5.1 Driver};SERVER=..;USER=..;PASSWORD=..;DATABASE=..;PORT=..;
// A value that holds ";", "{" or "}", or that starts or ends with a blank, is put in
// braces (a "}" inside doubled) so that it reaches the server unchanged.
std::string MySQLConnectionString(const LoginDetails& login);

// Provider=MSDASQL.1;Password=..;Persist Security Info=true;User ID=..;Extended
// Properties='Driver=Firebird/InterBase(r) driver;Dbname=.. ;CHARSET=NONE;UID=..;Role=admin'
// The provider-level values are put in double quotes when they would break the
// provider syntax; inside the extended properties the driver syntax's braces are
// used, and a single quote is doubled because the whole value is single-quoted.
std::string FirebirdConnectionString(const LoginDetails& login);

struct MySqlTarget {
    std::string server;
    unsigned port = 0;  // 0: the client library's default
    std::string user;
    std::string password;
    std::string database;
};

struct FirebirdTarget {
    std::string database;  // a local file path (embedded engine) or host:path
    std::string user;
    std::string password;
    std::string charset;
    std::string role;
};

using ConnectionTarget = std::variant<MySqlTarget, FirebirdTarget>;

// Throws DataAccessError when the string names neither engine or is malformed.
ConnectionTarget ParseConnectionString(std::string_view connectionString);

using Attributes = std::vector<std::pair<std::string, std::string>>;

// "key=value;key={va;lue};" with "}}" standing for "}" inside braces. Keys keep
// their spelling; unbraced values are trimmed of surrounding blanks.
Attributes ParseDriverAttributes(std::string_view text);
// "key=value;key='va;lue';key=\"x\"" with a doubled quote inside quotes.
Attributes ParseProviderAttributes(std::string_view text);
// The value of `key` compared without regard to case; empty when absent.
std::string AttributeValue(const Attributes& attributes, std::string_view key);

}  // namespace bramblecast
