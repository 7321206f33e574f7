/*
 * Drives the delete and rename buttons of Form2 with simulated mouse clicks. After each click it
 * checks three things: the entries left in the two list widgets, the tables really left in a
 * scratch MySQL database or Firebird file, and the boxes recorded by ScriptedDialogs. The form
 * gets its login through a lambda over the fixture's login field, so a test that replaces login
 * after SetUp changes what any later connection attempt uses. Answers for input boxes are queued
 * in dialogs.inputAnswers before the click, and a std::nullopt answer acts as a cancel. Each test
 * ends by checking that the mouse pointer is back to default.
 */
#include "connections/access/DataAccess.h"
#include "catalogue/Form2.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestDatabases.h"
#include "app/shell/WindowPointer.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace bramblecast;
using bramblecast::test::ScriptedDialogs;
using bramblecast::test::ShownBox;

namespace {

using Names = std::vector<std::string>;

// Copies the entry texts in display order, so the comparisons check order as well as content.
Names Texts(const QListWidget& list)
{
    Names texts;
    for (int i = 0; i < list.count(); ++i)
        texts.push_back(list.item(i)->text().toStdString());
    return texts;
}

}  // namespace

// The delete and rename commands of the main window, clicked, against a scratch
// MariaDB database and a scratch Firebird file.
class TableCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both scratch databases feed one LoginDetails. The form reads it through the lambda
        // declared below, so tests that assign login later still reach the form.
        login = test::Logins(mysql, firebird);
        form.show();
        // A fatal assertion in SetUp skips the test body, so no click is sent to a window that was
        // never exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    }

    // Selects exactly these entries; the first becomes the current item.
    void Select(QListWidget& list, const Names& names)
    {
        // Clearing both the selection and the current row first makes the check below see -1 until
        // the first name is placed, so the first listed name becomes current.
        list.clearSelection();
        list.setCurrentRow(-1, QItemSelectionModel::NoUpdate);
        for (const std::string& name : names) {
            const auto found = list.findItems(QString::fromStdString(name), Qt::MatchExactly);
            // A name that is missing or listed twice fails the test, but a fatal assertion in a
            // helper returns only from Select; the test body goes on.
            ASSERT_EQ(found.size(), 1) << name;
            found[0]->setSelected(true);
            // NoUpdate makes the item current without touching the selection built so far.
            if (list.currentRow() == -1)
                list.setCurrentItem(found[0], QItemSelectionModel::NoUpdate);
        }
    }

    // QTest sends a real press and release, so the button emits clicked as it would for a user.
    void Click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

    // Reads the server's own view of the scratch database. A NULL name becomes "<null>", and the
    // names are sorted by bytes, so uppercase sorts first: "Ant`s orders" comes before "apple".
    Names MySqlTables()
    {
        Names names;
        for (const auto& row : mysql.Query("SHOW TABLES"))
            names.push_back(row.at(0).value_or("<null>"));
        std::sort(names.begin(), names.end());
        return names;
    }

    // Opens a fresh connection for each call, so it sees what the form committed. A NULL
    // RDB$SYSTEM_FLAG counts as user-defined, so views such as SEEN_V are included. Names are
    // trimmed of the CHAR padding and sorted by bytes, so "ZED" comes before "archive".
    Names FirebirdTables()
    {
        Connection connection;
        connection.Open(FirebirdConnectionString(firebird.Login()));
        RecordSet tables = connection.Execute(
            "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0");
        Names names;
        for (; !tables.Eof(); tables.MoveNext())
            names.push_back(tables.Fields(0).Value.ToText());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Takes the first column of the first row without an Eof check, so the select must return a
    // row.
    std::string FirebirdValue(const std::string& select)
    {
        Connection connection;
        connection.Open(FirebirdConnectionString(firebird.Login()));
        RecordSet value = connection.Execute(select);
        return value.Fields(0).Value.ToText();
    }

    // The error boxes, each as the location line it names.
    Names ErrorLocations()
    {
        Names locations;
        for (const QString& text : dialogs.TextsOf(ShownBox::Kind::Error)) {
            const QString line = text.section(QStringLiteral("\r\n"), 1).section(u'\r', 0, 0);
            locations.push_back(line.toStdString());
        }
        return locations;
    }

    // Message-box texts in the order they were shown.
    std::vector<std::string> Messages()
    {
        Names texts;
        for (const QString& text : dialogs.TextsOf(ShownBox::Kind::Message))
            texts.push_back(text.toStdString());
        return texts;
    }

    // Members are built in declaration order, so the databases, the dialogs and the login exist
    // before form is built, and form is destroyed before them.
    test::ScratchMySqlDatabase mysql;
    test::ScratchFirebirdFile firebird;
    ScriptedDialogs dialogs;
    LoginDetails login;
    // The lambda captures this and returns a copy of login each time the form asks for it.
    Form2 form{dialogs, [this] { return login; }};
};

// PushButton1 works on List1 only. The list also holds "customers", the same name as an entry in
// List2, to show that the other list is left alone.
TEST_F(TableCommandsTest, MySqlDeleteDropsTheSelectedTablesAndKeepsTheRestInOrder)
{
    for (const char* table : {"alpha", "Beta", "customers", "delta", "echo"})
        mysql.Execute(std::string("CREATE TABLE `") + table + "` (id INT)");
    form.List1->addItems({"alpha", "Beta", "customers", "delta", "echo"});
    form.List2->addItems({"customers"});
    // Beta is the first name given, so it becomes the current item; three entries are selected.
    Select(*form.List1, {"Beta", "customers", "echo"});

    Click(form.PushButton1);

    EXPECT_EQ(Texts(*form.List1), (Names{"alpha", "delta"}));
    EXPECT_EQ(MySqlTables(), (Names{"alpha", "delta"}));
    EXPECT_EQ(Texts(*form.List2), (Names{"customers"})) << "the other list is not touched";
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(form.MousePointer(), kPointerDefault);
}

// Three outcomes in one click. "gone" has no table, so it gets an error box and leaves the list.
// "parent" is refused because child's key refers to it, so it stays with an explanatory message.
// "zzz_plain" is dropped. "child" is not selected and stays.
TEST_F(TableCommandsTest, AReferencedTableStaysWithItsReasonWhileAMissingTableLeavesTheList)
{
    // Both tables use InnoDB so that the foreign key is enforced and the drop of parent is
    // refused.
    mysql.Execute("CREATE TABLE parent (id INT PRIMARY KEY) ENGINE=InnoDB");
    mysql.Execute("CREATE TABLE child (parent_id INT, CONSTRAINT to_parent FOREIGN KEY (parent_id) REFERENCES parent (id))"
                  " ENGINE=InnoDB");
    mysql.Execute("CREATE TABLE zzz_plain (id INT)");
    form.List1->addItems({"child", "gone", "parent", "zzz_plain"});
    Select(*form.List1, {"gone", "parent", "zzz_plain"});

    Click(form.PushButton1);

    EXPECT_EQ(Texts(*form.List1), (Names{"child", "parent"}));
    EXPECT_EQ(MySqlTables(), (Names{"child", "parent"}));
    EXPECT_EQ(Messages(), (Names{"parent is referenced by child (key to_parent); delete child first or with it"}));
    const auto errors = dialogs.TextsOf(ShownBox::Kind::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].contains(QStringLiteral("gone")));
    // Only the second line of the error box is compared, the location the box names.
    EXPECT_EQ(ErrorLocations(), (Names{"in Quorrel11/7/2013.Form2.PushButton1_Click at line 120"}));
    EXPECT_EQ(form.MousePointer(), kPointerDefault);
}

// PushButton5 works on List2 against the Firebird file. Lowercase "orders" is a quoted name,
// distinct from ORDERS, and only it is dropped. GHOST has no table and SEEN is held by the view
// SEEN_V. Each of those two gives an error box; GHOST leaves the list while SEEN stays.
TEST_F(TableCommandsTest, FirebirdDeleteUsesTheListedNamesExactlyAndKeepsARefusedTable)
{
    firebird.Execute("CREATE TABLE CUSTOMERS (ID INTEGER)");
    firebird.Execute("CREATE TABLE \"orders\" (ID INTEGER)");
    firebird.Execute("CREATE TABLE ORDERS (ID INTEGER)");
    firebird.Execute("CREATE TABLE SEEN (ID INTEGER)");
    firebird.Execute("CREATE VIEW SEEN_V AS SELECT ID FROM SEEN");
    // A list entry is used as the exact table name, so "orders" and "ORDERS" name two different
    // tables.
    form.List2->addItems({"CUSTOMERS", "GHOST", "ORDERS", "orders", "SEEN", "SEEN_V"});
    form.List1->addItems({"CUSTOMERS"});
    Select(*form.List2, {"CUSTOMERS", "GHOST", "orders", "SEEN"});

    Click(form.PushButton5);

    EXPECT_EQ(Texts(*form.List2), (Names{"ORDERS", "SEEN", "SEEN_V"}));
    EXPECT_EQ(FirebirdTables(), (Names{"ORDERS", "SEEN", "SEEN_V"}));
    EXPECT_EQ(Texts(*form.List1), (Names{"CUSTOMERS"}));
    EXPECT_EQ(ErrorLocations(), (Names{"in Quorrel11/7/2013.Form2.PushButton5_Click at line 120",
                                       "in Quorrel11/7/2013.Form2.PushButton5_Click at line 120"}));
    EXPECT_EQ(form.MousePointer(), kPointerDefault);
}

// The empty login means any connection attempt would show an error box. A click without a current
// item must stop before connecting, with a message.
TEST_F(TableCommandsTest, DeleteWithoutACurrentItemAsksForOneAndWithoutASelectionDoesNothing)
{
    login = LoginDetails{};  // an attempt to connect would fail with an error box
    form.List1->addItems({"a", "b"});
    form.List2->addItems({"C"});

    Click(form.PushButton1);
    Click(form.PushButton5);
    EXPECT_EQ(Messages(), (Names{"Please select a table", "Please select a table"}));

    // This makes "b" current without selecting it. With a current item but an empty selection,
    // delete does nothing and shows no box; the count of 2 is the two earlier messages.
    form.List1->setCurrentRow(1, QItemSelectionModel::NoUpdate);
    Click(form.PushButton1);
    EXPECT_EQ(dialogs.shown.size(), 2u) << "no connection was tried and nothing was said";
    EXPECT_EQ(Texts(*form.List1), (Names{"a", "b"}));
    EXPECT_EQ(form.MousePointer(), kPointerDefault);
}

// The new name contains a backtick, so the rename must quote it. The entry moves to the top of the
// list, and the row count shows the data went with the table.
TEST_F(TableCommandsTest, MySqlRenameMovesTheEntryToItsSortedPlace)
{
    mysql.Execute("CREATE TABLE apple (id INT)");
    mysql.Execute("CREATE TABLE orders (id INT)");
    mysql.Execute("INSERT INTO orders VALUES (1), (2), (3)");
    mysql.Execute("CREATE TABLE zebra (id INT)");
    form.List1->addItems({"apple", "orders", "zebra"});
    Select(*form.List1, {"orders"});
    dialogs.inputAnswers.push_back(QStringLiteral("Ant`s orders"));

    Click(form.PushButton6);

    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text.toStdString(), "Enter new name of orders:");
    EXPECT_EQ(dialogs.shown[0].defaultText.toStdString(), "orders");
    EXPECT_EQ(Texts(*form.List1), (Names{"Ant`s orders", "apple", "zebra"}));
    EXPECT_EQ(MySqlTables(), (Names{"Ant`s orders", "apple", "zebra"}));
    // The backtick is doubled by hand here, the quoting MySQL needs inside a backtick-quoted name.
    EXPECT_EQ(mysql.Query("SELECT COUNT(*) FROM `Ant``s orders`").at(0).at(0), "3");
    EXPECT_EQ(form.MousePointer(), kPointerDefault);
}

// Two refused renames: one to a name another table already has, one to the table's own name. Each
// gives an error box from the same location, and neither the list nor the database changes.
TEST_F(TableCommandsTest, MySqlRenameThatTheServerRefusesLeavesTheList)
{
    mysql.Execute("CREATE TABLE apple (id INT)");
    mysql.Execute("CREATE TABLE zebra (id INT)");
    form.List1->addItems({"apple", "zebra"});

    Select(*form.List1, {"apple"});
    dialogs.inputAnswers.push_back(QStringLiteral("zebra"));
    Click(form.PushButton6);
    // Re-selects apple so the second click has the same selection, whatever the first click left.
    Select(*form.List1, {"apple"});
    dialogs.inputAnswers.push_back(QStringLiteral("apple"));
    Click(form.PushButton6);

    EXPECT_EQ(Texts(*form.List1), (Names{"apple", "zebra"}));
    EXPECT_EQ(MySqlTables(), (Names{"apple", "zebra"}));
    EXPECT_EQ(ErrorLocations(), (Names{"in Quorrel11/7/2013.Form2.PushButton6_Click at line 128",
                                       "in Quorrel11/7/2013.Form2.PushButton6_Click at line 128"}));
    EXPECT_TRUE(dialogs.TextsOf(ShownBox::Kind::Error)[0].contains(QStringLiteral("already exists")));
    EXPECT_EQ(form.MousePointer(), kPointerDefault);
}

// Rename needs exactly one selected entry plus a current item. With none current, the message asks
// for a table. With two selected, or with none selected but a current item left, it asks for just
// one.
TEST_F(TableCommandsTest, MySqlRenameNeedsOneSelectedTableAndStopsOnCancel)
{
    mysql.Execute("CREATE TABLE apple (id INT)");
    form.List1->addItems({"apple", "zebra"});

    Click(form.PushButton6);
    Select(*form.List1, {"apple", "zebra"});
    Click(form.PushButton6);
    // clearSelection leaves the current item in place, so this third click has a current item and
    // zero selected entries.
    form.List1->clearSelection();
    Click(form.PushButton6);
    EXPECT_EQ(Messages(), (Names{"Please select a table", "Please select just one table to rename",
                                 "Please select just one table to rename"}));

    Select(*form.List1, {"apple"});
    // A std::nullopt answer cancels the input box. No table is renamed, no error box appears, and
    // the entry "zebra", which has no table, is untouched.
    dialogs.inputAnswers.push_back(std::nullopt);
    Click(form.PushButton6);
    EXPECT_EQ(dialogs.TextsOf(ShownBox::Kind::Input).size(), 1u);
    EXPECT_EQ(Texts(*form.List1), (Names{"apple", "zebra"}));
    EXPECT_EQ(MySqlTables(), (Names{"apple"}));
    EXPECT_TRUE(dialogs.TextsOf(ShownBox::Kind::Error).empty());
    EXPECT_EQ(form.MousePointer(), kPointerDefault);
}

// Firebird rename builds a new table and copies the data into it. The count, the default, the sum
// and the primary key are all checked on the new table.
TEST_F(TableCommandsTest, FirebirdRenameMakesTheTableAnewUnderTheNewName)
{
    firebird.Execute("CREATE TABLE ORDERS (ID INTEGER NOT NULL PRIMARY KEY, NOTE VARCHAR(30) DEFAULT 'open')");
    // One EXECUTE BLOCK inserts IDs 0 to 499 on the server. Their sum is 499 × 500 / 2 = 124750,
    // as checked below. NOTE gets its default 'open' because only ID is given.
    firebird.Execute("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 500) DO BEGIN"
                     " INSERT INTO ORDERS (ID) VALUES (:I); I = I + 1; END END");
    firebird.Execute("CREATE TABLE ZED (ID INTEGER)");
    form.List2->addItems({"ORDERS", "ZED"});
    Select(*form.List2, {"ORDERS"});
    dialogs.inputAnswers.push_back(QStringLiteral("archive"));
    int pointerDuringInput = -1;
    // The hook runs while a box is shown, so it records the pointer the form has set during the
    // input.
    dialogs.whileShown = [&](const ShownBox&) { pointerDuringInput = form.MousePointer(); };

    Click(form.PushButton7);

    EXPECT_EQ(pointerDuringInput, kPointerHourglass);
    // If more than one box was shown, the message prints the text of the last one.
    ASSERT_EQ(dialogs.shown.size(), 1u) << dialogs.shown.back().text.toStdString();
    EXPECT_EQ(dialogs.shown[0].text.toStdString(), "Enter new name of ORDERS:");
    // The list keeps the new name as typed and puts "archive" before "ZED", ignoring case. The
    // byte-sorted database listing below puts it after.
    EXPECT_EQ(Texts(*form.List2), (Names{"archive", "ZED"}));
    EXPECT_EQ(FirebirdTables(), (Names{"ZED", "archive"}));
    EXPECT_EQ(FirebirdValue("SELECT COUNT(*) || ' ' || MIN(NOTE) || ' ' || SUM(ID) FROM \"archive\""),
              "500 open 124750");
    EXPECT_EQ(FirebirdValue("SELECT TRIM(RDB$CONSTRAINT_TYPE) FROM RDB$RELATION_CONSTRAINTS"
                            " WHERE RDB$RELATION_NAME = 'archive' AND RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'"),
              "PRIMARY KEY");
    EXPECT_EQ(form.MousePointer(), kPointerDefault);
}

// A first rename fails because the target name exists. A second is refused with a message, before
// anything is made, because a view depends on the table.
TEST_F(TableCommandsTest, FirebirdRenameThatFailsOrIsRefusedLeavesListAndDatabase)
{
    firebird.Execute("CREATE TABLE ORDERS (ID INTEGER)");
    firebird.Execute("INSERT INTO ORDERS VALUES (1)");
    firebird.Execute("CREATE TABLE TAKEN (ID INTEGER)");
    form.List2->addItems({"ORDERS", "TAKEN"});

    Select(*form.List2, {"ORDERS"});
    dialogs.inputAnswers.push_back(QStringLiteral("TAKEN"));
    Click(form.PushButton7);
    EXPECT_EQ(ErrorLocations(), (Names{"in Quorrel11/7/2013.Form2.PushButton7_Click at line 132"}));

    firebird.Execute("CREATE VIEW ORDER_IDS AS SELECT ID FROM ORDERS");
    Select(*form.List2, {"ORDERS"});
    dialogs.inputAnswers.push_back(QStringLiteral("ORDERS_OLD"));
    Click(form.PushButton7);
    EXPECT_EQ(Messages(), (Names{"The table ORDERS is not renamed because other objects depend on it: view ORDER_IDS. "
                                 "Firebird renames a table by making it anew under the new name, and these objects "
                                 "cannot follow it."}));

    EXPECT_EQ(Texts(*form.List2), (Names{"ORDERS", "TAKEN"}));
    EXPECT_EQ(FirebirdTables(), (Names{"ORDERS", "ORDER_IDS", "TAKEN"}));
    EXPECT_EQ(FirebirdValue("SELECT COUNT(*) FROM ORDERS"), "1");
    // TAKEN still has no rows, so the failed rename copied nothing into the existing table.
    EXPECT_EQ(FirebirdValue("SELECT COUNT(*) FROM TAKEN"), "0");
    EXPECT_EQ(form.MousePointer(), kPointerDefault);
}

// The count of selected entries is checked before the current item. With nothing selected the
// first message asks for just one table. Unlike the MySQL messages, these end with a period.
TEST_F(TableCommandsTest, FirebirdRenameChecksTheCountBeforeTheCurrentItemAndResetsThePointerOnCancel)
{
    login = LoginDetails{};
    form.List2->addItems({"A", "B"});

    Click(form.PushButton7);
    // setSelected does not make the item current, so this click passes the count check and fails
    // the current-item check.
    form.List2->item(0)->setSelected(true);
    Click(form.PushButton7);
    EXPECT_EQ(Messages(), (Names{"Please select just one table to rename.", "Please select a table to rename."}));

    Select(*form.List2, {"B"});
    dialogs.inputAnswers.push_back(std::nullopt);
    // Cancelling must stop before any connection; the empty login would otherwise give an error
    // box. The pointer must return to default, although it was an hourglass while the input box
    // was shown.
    Click(form.PushButton7);
    EXPECT_EQ(Texts(*form.List2), (Names{"A", "B"}));
    EXPECT_TRUE(dialogs.TextsOf(ShownBox::Kind::Error).empty()) << "no connection was tried";
    EXPECT_EQ(form.MousePointer(), kPointerDefault);
}
