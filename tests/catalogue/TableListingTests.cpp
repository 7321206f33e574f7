/*
 * Runs the two table-listing functions against scratch databases and checks which names they leave
 * out and the order they give the rest. It also checks that each fill replaces the list's earlier
 * content, and that a failing login or an unreadable file throws DataAccessError and leaves the
 * list untouched. Texts here comes from the window-testing support and is compared with a
 * QStringList.
 */
#include "connections/access/DataAccess.h"
#include "catalogue/TableList.h"
#include "catalogue/TableListing.h"
#include "tests/support/TestDatabases.h"
#include "tests/support/WindowTesting.h"

#include <gtest/gtest.h>

using namespace bramblecast;
using namespace bramblecast::test;

// Only a leading "sys" in any case is dropped: sys_config, System and SYStem2 go, while my_sys and
// the shorter "sy" stay. The order ignores case; a byte order would put Orders and Zebra before
// customers.
TEST(MySqlTableListing, LeavesOutNamesBeginningWithSysInAnyCaseAndSortsWithoutRegardToCase)
{
    ScratchMySqlDatabase db;
    for (const char* name : {"sys_config", "System", "SYStem2", "my_sys", "sy", "Orders", "customers", "Zebra"})
        db.Execute(std::string("CREATE TABLE `") + name + "` (id INT)");
    TableList list;
    FillMySQLTableList(list, db.Login());
    EXPECT_EQ(Texts(list), QStringList({"customers", "my_sys", "Orders", "sy", "Zebra"}));

    // The second fill gives 5 entries, not 10, so the list is cleared before each fill.
    FillMySQLTableList(list, db.Login());
    EXPECT_EQ(list.count(), 5) << "a second fill replaces the content";
}

TEST(MySqlTableListing, EmptyDatabaseGivesAnEmptyList)
{
    ScratchMySqlDatabase db;
    TableList list;
    // The stale entry must go even though the database has no tables at all.
    list.addItem("stale");
    FillMySQLTableList(list, db.Login());
    EXPECT_EQ(list.count(), 0);
}

TEST(MySqlTableListing, RefusedLoginLeavesTheListAsItWasAndReportsTheServersMessage)
{
    ScratchMySqlDatabase db;
    LoginDetails login = db.Login();
    login.myPassword = "certainly-wrong";
    TableList list;
    list.addItem("kept");
    try {
        FillMySQLTableList(list, login);
        FAIL() << "a wrong password must fail";
    } catch (const DataAccessError& error) {
        // The exception text carries the server's own words.
        EXPECT_NE(std::string(error.what()).find("Access denied"), std::string::npos) << error.what();
    }
    EXPECT_EQ(Texts(list), QStringList({"kept"}));
}

TEST(MySqlTableListing, NonAsciiNamesArriveIntact)
{
    ScratchMySqlDatabase db;
    db.Execute("CREATE TABLE `Grüße Ω` (id INT)");
    TableList list;
    FillMySQLTableList(list, db.Login());
    // The expected name is decoded from UTF-8, so the check compares characters, not bytes.
    EXPECT_EQ(Texts(list), QStringList({QString::fromUtf8("Grüße Ω")}));
}

TEST(FirebirdTableListing, LeavesOutSystemTablesByTheDollarInFourthPlaceAndKeepsViews)
{
    ScratchFirebirdFile file;
    TableList list;
    // Only system tables exist in a new file, and all of them are left out.
    FillFireBirdTableList(list, file.Login());
    EXPECT_EQ(list.count(), 0) << "a new database holds only system tables";

    for (const char* ddl : {"CREATE TABLE \"ABC$DEF\" (id INTEGER)", "CREATE TABLE \"A$BC\" (id INTEGER)",
                            "CREATE TABLE \"ABCD$\" (id INTEGER)", "CREATE TABLE customers (id INTEGER)",
                            "CREATE TABLE \"mixed Case\" (id INTEGER)", "CREATE VIEW big_customers AS SELECT id FROM customers"})
        file.Execute(ddl);
    FillFireBirdTableList(list, file.Login());
    // Only a dollar sign in the fourth character drops a name. ABC$DEF goes; A$BC and ABCD$ stay.
    // Unquoted names arrive in uppercase and views are listed. The order is by bytes here: '$'
    // sorts before 'B', so A$BC comes first.
    EXPECT_EQ(Texts(list), QStringList({"A$BC", "ABCD$", "BIG_CUSTOMERS", "CUSTOMERS", "mixed Case"}));
}

TEST(FirebirdTableListing, MissingFileLeavesTheListAsItWas)
{
    ScratchFirebirdFile file;
    LoginDetails login = file.Login();
    // Appending to the path names a file that does not exist.
    login.fireBirdDatabase += ".missing";
    TableList list;
    list.addItem("kept");
    EXPECT_THROW(FillFireBirdTableList(list, login), DataAccessError);
    EXPECT_EQ(Texts(list), QStringList({"kept"}));
}
