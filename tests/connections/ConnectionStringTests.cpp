/*
 * Pins the exact text that MySQLConnectionString and FirebirdConnectionString build from
 * LoginDetails, and checks that ParseConnectionString reads it back into a MySqlTarget or a
 * FirebirdTarget. Awkward characters are quoted by each syntax's own rules. The MySQL string wraps
 * a value in braces and doubles any closing brace. The Firebird string puts double quotes around
 * outer values and doubles inner ones, and braces the path inside the single-quoted Extended
 * Properties, doubling its apostrophes. Bad drivers, ports and attribute syntax throw
 * DataAccessError.
 */
#include "connections/access/ConnectionString.h"
#include "connections/access/DataAccess.h"

#include <gtest/gtest.h>

using namespace bramblecast;

namespace {

// Both passwords are empty, so the documented strings show "PASSWORD=;" and "Password=;".
LoginDetails ShopLogin()
{
    LoginDetails login;
    login.myServer = "localhost";
    login.myUser = "root";
    login.myPassword = "";
    login.myDatabase = "shop";
    login.myPort = "3306";
    login.fireBirdDatabase = "C:\\Data\\shop.fdb";
    login.fireBirdUser = "SYSDBA";
    login.fireBirdPassword = "";
    return login;
}

}  // namespace

TEST(ConnectionStrings, OrdinaryDetailsGiveTheDocumentedStringsByteForByte)
{
    // The blank after the Dbname value, before ";CHARSET", is part of the fixed format.
    EXPECT_EQ(MySQLConnectionString(ShopLogin()),
              "DRIVER={MySQL ODBC 5.1 Driver};SERVER=localhost;USER=root;PASSWORD=;DATABASE=shop;PORT=3306;");
    EXPECT_EQ(FirebirdConnectionString(ShopLogin()),
              "Provider=MSDASQL.1;Password=;Persist Security Info=true;User ID=SYSDBA;Extended "
              "Properties='Driver=Firebird/InterBase(r) driver;Dbname=C:\\Data\\shop.fdb ;CHARSET=NONE;UID=SYSDBA;"
              "Role=admin'");
}

// A default LoginDetails still gives every key, each with an empty value; Dbname gets only the
// blank.
TEST(ConnectionStrings, EmptyFieldsKeepEveryPiece)
{
    EXPECT_EQ(MySQLConnectionString(LoginDetails{}),
              "DRIVER={MySQL ODBC 5.1 Driver};SERVER=;USER=;PASSWORD=;DATABASE=;PORT=;");
    EXPECT_EQ(FirebirdConnectionString(LoginDetails{}),
              "Provider=MSDASQL.1;Password=;Persist Security Info=true;User ID=;Extended "
              "Properties='Driver=Firebird/InterBase(r) driver;Dbname= ;CHARSET=NONE;UID=;Role=admin'");
}

TEST(ConnectionStrings, ValuesThatWouldBreakTheSyntaxAreQuotedByItsOwnRules)
{
    LoginDetails login = ShopLogin();
    // "a;b}c{d" becomes {a;b}}c{d}. It is braced because of the semicolon, and its closing brace
    // is doubled, while the opening brace stays single.
    login.myPassword = "a;b}c{d";
    login.fireBirdPassword = "p;w\"x";
    // The path becomes {/data/it''s; here.fdb}. It is braced for the semicolon, and its apostrophe
    // is doubled because the whole Extended Properties value sits in single quotes.
    login.fireBirdDatabase = "/data/it's; here.fdb";
    EXPECT_EQ(MySQLConnectionString(login),
              "DRIVER={MySQL ODBC 5.1 Driver};SERVER=localhost;USER=root;PASSWORD={a;b}}c{d};DATABASE=shop;PORT=3306;");
    EXPECT_EQ(FirebirdConnectionString(login),
              "Provider=MSDASQL.1;Password=\"p;w\"\"x\";Persist Security Info=true;User ID=SYSDBA;Extended "
              "Properties='Driver=Firebird/InterBase(r) driver;Dbname={/data/it''s; here.fdb} ;CHARSET=NONE;"
              "UID=SYSDBA;Role=admin'");
}

TEST(ConnectionStrings, EveryValueSurvivesTheRoundTripThroughTheParser)
{
    // Covers empty values, separators, unmatched braces, both quote kinds, blanks at either end,
    // backslashes, and a character outside the Basic Multilingual Plane.
    const std::vector<std::string> awkward = {
        "", "plain", "semi;colon", "{braced}", "}", "{", "it's", "say \"hi\"", " lead", "trail ", "=eq=",
        "back\\slash", "ünïcødé 𝄞", "'quoted'", "\"dq\"", ";;", "a}}b",
    };
    for (const std::string& value : awkward) {
        // myPort is left empty here, which the parser reads as port 0, so only the text fields are
        // varied.
        LoginDetails login;
        login.myServer = value;
        login.myUser = value;
        login.myPassword = value;
        login.myDatabase = value;
        login.fireBirdDatabase = value;
        login.fireBirdUser = value;
        login.fireBirdPassword = value;

        // std::get throws if the parser chose the other engine, which fails the test.
        auto mysql = std::get<MySqlTarget>(ParseConnectionString(MySQLConnectionString(login)));
        EXPECT_EQ(mysql.server, value);
        EXPECT_EQ(mysql.user, value);
        EXPECT_EQ(mysql.password, value);
        EXPECT_EQ(mysql.database, value);

        auto firebird = std::get<FirebirdTarget>(ParseConnectionString(FirebirdConnectionString(login)));
        EXPECT_EQ(firebird.database, value) << "database path " << value;
        EXPECT_EQ(firebird.user, value);
        EXPECT_EQ(firebird.password, value);
        EXPECT_EQ(firebird.charset, "NONE");
        EXPECT_EQ(firebird.role, "admin");
    }
}

TEST(ConnectionStrings, ParserReadsTheDocumentedStringsAndChoosesTheEngine)
{
    auto mysql = std::get<MySqlTarget>(ParseConnectionString(MySQLConnectionString(ShopLogin())));
    EXPECT_EQ(mysql.server, "localhost");
    // The port text "3306" becomes a number.
    EXPECT_EQ(mysql.port, 3306u);
    EXPECT_EQ(mysql.database, "shop");

    auto firebird = std::get<FirebirdTarget>(ParseConnectionString(FirebirdConnectionString(ShopLogin())));
    EXPECT_EQ(firebird.database, "C:\\Data\\shop.fdb") << "the blank after the path is not part of it";
    EXPECT_EQ(firebird.user, "SYSDBA");
}

TEST(ConnectionStrings, UnknownDriversAndBadPortsAreClearErrors)
{
    EXPECT_THROW(ParseConnectionString("DRIVER={SQL Server};SERVER=x;"), DataAccessError);
    EXPECT_THROW(ParseConnectionString("Provider=MSDASQL.1;Extended Properties='Driver=Other;Dbname=x'"),
                 DataAccessError);
    LoginDetails login = ShopLogin();
    // A port is refused if it is not a number, if it is 0 or above 65535, if it has a blank
    // inside, or if it is negative. An empty port is accepted as 0.
    for (const char* port : {"abc", "0", "65536", "33 06", "-1"}) {
        login.myPort = port;
        EXPECT_THROW(ParseConnectionString(MySQLConnectionString(login)), DataAccessError) << port;
    }
    login.myPort = "";
    EXPECT_EQ(std::get<MySqlTarget>(ParseConnectionString(MySQLConnectionString(login))).port, 0u);
    // A brace left open, and text after a closing single quote, are syntax errors in the attribute
    // parsers.
    EXPECT_THROW(ParseDriverAttributes("A={unterminated"), DataAccessError);
    EXPECT_THROW(ParseProviderAttributes("A='x'junk;"), DataAccessError);
}
