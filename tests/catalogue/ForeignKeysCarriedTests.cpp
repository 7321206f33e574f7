// Foreign keys of a database sent whole, both ways, through the main window's commands
// against the real engines; and the table commands that drop or replace tables that
// keys tie together. Keys are read back from each engine's own catalogue.

#include "tests/catalogue/SendCommandFixture.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include <algorithm>

namespace bramblecast::test {
namespace {

using ForeignKeysCarried = SendCommandTest;
using Lines = std::vector<std::string>;

// Puts each line on its own indented line for failure messages; an empty list gives an empty
// string.
std::string Shown(const Lines& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += "\n  " + line;
    return text;
}

// "name: table(a,b) -> parent(x,y) delete CASCADE update RESTRICT", one per key; `names`
// false leaves the name out, for keys whose name the engine chose.
Lines MySqlForeignKeys(ScratchMySqlDatabase& mysql, bool names = true)
{
    Lines lines;
    // One row per constraint: the GROUP BY on name, table, referenced table and rules folds the
    // key columns together, and ORDER BY ORDINAL_POSITION keeps a key of two columns as
    // shop,number in both lists.
    for (const auto& row : mysql.Query(
             "SELECT rc.CONSTRAINT_NAME, rc.TABLE_NAME, GROUP_CONCAT(k.COLUMN_NAME ORDER BY k.ORDINAL_POSITION),"
             " rc.REFERENCED_TABLE_NAME, GROUP_CONCAT(k.REFERENCED_COLUMN_NAME ORDER BY k.ORDINAL_POSITION),"
             " rc.DELETE_RULE, rc.UPDATE_RULE FROM information_schema.REFERENTIAL_CONSTRAINTS rc"
             " JOIN information_schema.KEY_COLUMN_USAGE k ON k.CONSTRAINT_SCHEMA = rc.CONSTRAINT_SCHEMA"
             " AND k.CONSTRAINT_NAME = rc.CONSTRAINT_NAME AND k.TABLE_NAME = rc.TABLE_NAME"
             " WHERE rc.CONSTRAINT_SCHEMA = DATABASE() GROUP BY 1, 2, 4, 6, 7"))
        lines.push_back((names ? *row[0] + ": " : "") + *row[1] + "(" + *row[2] + ") -> " + *row[3] + "(" + *row[4] +
                        ") delete " + *row[5] + " update " + *row[6]);
    // Sorted so that comparisons do not depend on the order in which the catalogue returns keys.
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The same for Firebird, whose catalogue says RESTRICT for NO ACTION.
Lines FirebirdForeignKeys(const std::string& path, bool names = true)
{
    FirebirdProbe probe(path);
    Lines lines;
    // The join through RDB$REF_CONSTRAINTS limits the rows to foreign keys and finds the unique or
    // primary constraint each one refers to; the column lists come from the index segments of each
    // side's index, in field position order, and TRIM removes CHAR padding.
    for (const auto& row : probe.Query(
             "SELECT TRIM(FK.RDB$CONSTRAINT_NAME), TRIM(FK.RDB$RELATION_NAME),"
             " (SELECT LIST(F, ',') FROM (SELECT TRIM(S.RDB$FIELD_NAME) F FROM RDB$INDEX_SEGMENTS S"
             "  WHERE S.RDB$INDEX_NAME = FK.RDB$INDEX_NAME ORDER BY S.RDB$FIELD_POSITION)),"
             " TRIM(UQ.RDB$RELATION_NAME),"
             " (SELECT LIST(F, ',') FROM (SELECT TRIM(S.RDB$FIELD_NAME) F FROM RDB$INDEX_SEGMENTS S"
             "  WHERE S.RDB$INDEX_NAME = UQ.RDB$INDEX_NAME ORDER BY S.RDB$FIELD_POSITION)),"
             " TRIM(R.RDB$DELETE_RULE), TRIM(R.RDB$UPDATE_RULE)"
             " FROM RDB$RELATION_CONSTRAINTS FK"
             " JOIN RDB$REF_CONSTRAINTS R ON R.RDB$CONSTRAINT_NAME = FK.RDB$CONSTRAINT_NAME"
             " JOIN RDB$RELATION_CONSTRAINTS UQ ON UQ.RDB$CONSTRAINT_NAME = R.RDB$CONST_NAME_UQ"))
        lines.push_back((names ? *row[0] + ": " : "") + *row[1] + "(" + *row[2] + ") -> " + *row[3] + "(" + *row[4] +
                        ") delete " + *row[5] + " update " + *row[6]);
    std::sort(lines.begin(), lines.end());
    return lines;
}

// A small shop as real ones are: a key of two columns with cascades, a table that
// refers to itself, rules of every kind, and tables listed in an order that is not the
// order of their keys.
void MakeShop(ScratchMySqlDatabase& mysql)
{
    // Tables are created parents first, so each key's target exists when the key is declared.
    mysql.Execute("CREATE TABLE country (id INT NOT NULL PRIMARY KEY, name VARCHAR(40) NOT NULL)");
    mysql.Execute("CREATE TABLE city (id INT NOT NULL PRIMARY KEY, country_id INT NOT NULL, name VARCHAR(40),"
                  " CONSTRAINT fk_city_country FOREIGN KEY (country_id) REFERENCES country (id) ON DELETE CASCADE)");
    mysql.Execute("CREATE TABLE customer (id INT NOT NULL PRIMARY KEY, city_id INT, referred_by INT,"
                  " CONSTRAINT fk_customer_city FOREIGN KEY (city_id) REFERENCES city (id) ON UPDATE CASCADE,"
                  " CONSTRAINT fk_customer_referrer FOREIGN KEY (referred_by) REFERENCES customer (id)"
                  " ON DELETE SET NULL)");
    mysql.Execute("CREATE TABLE a_order (shop INT NOT NULL, number INT NOT NULL, customer_id INT NOT NULL,"
                  " PRIMARY KEY (shop, number),"
                  " CONSTRAINT fk_order_customer FOREIGN KEY (customer_id) REFERENCES customer (id))");
    mysql.Execute("CREATE TABLE a_order_line (shop INT NOT NULL, number INT NOT NULL, line INT NOT NULL, qty INT,"
                  " PRIMARY KEY (shop, number, line), CONSTRAINT fk_line_order FOREIGN KEY (shop, number)"
                  " REFERENCES a_order (shop, number) ON DELETE CASCADE ON UPDATE CASCADE)");
    mysql.Execute("INSERT INTO country VALUES (1, 'Utopia'), (2, 'Erewhon')");
    mysql.Execute("INSERT INTO city VALUES (10, 1, 'Amaurot'), (20, 2, 'Nowhere')");
    // Customer 101 refers to 100 and 102 to 101, so the self-referring key holds row by row.
    mysql.Execute("INSERT INTO customer VALUES (100, 10, NULL), (101, 20, 100), (102, NULL, 101)");
    mysql.Execute("INSERT INTO a_order VALUES (1, 1, 100), (1, 2, 101), (2, 1, 102)");
    mysql.Execute("INSERT INTO a_order_line VALUES (1, 1, 1, 5), (1, 1, 2, 6), (1, 2, 1, 7), (2, 1, 1, 8)");
}

// Alphabetical, so a_order is listed before customer, which it refers to.
const QStringList kShopTables{"a_order", "a_order_line", "city", "country", "customer"};

TEST_F(ForeignKeysCarried, AShopSentWholeToFirebirdAndBackKeepsEveryKeyWithItsNameColumnsAndRules)
{
    MakeShop(mysql);
    const Lines original = MySqlForeignKeys(mysql);
    ASSERT_EQ(original.size(), 5u) << Shown(original);
    ListBothDatabases();
    Select(*form.List1, kShopTables);
    ClickSendToFirebird();
    // No box at all: neither an error nor a notice.
    EXPECT_TRUE(dialogs.shown.empty()) << BoxesShown();

    // Firebird's catalogue reports RESTRICT for a rule left unset, as with fk_city_country's
    // update rule; the names keep their lowercase.
    EXPECT_EQ(FirebirdForeignKeys(firebird.path()),
              (Lines{"fk_city_country: city(country_id) -> country(id) delete CASCADE update RESTRICT",
                     "fk_customer_city: customer(city_id) -> city(id) delete RESTRICT update CASCADE",
                     "fk_customer_referrer: customer(referred_by) -> customer(id) delete SET NULL update RESTRICT",
                     "fk_line_order: a_order_line(shop,number) -> a_order(shop,number) delete CASCADE update CASCADE",
                     "fk_order_customer: a_order(customer_id) -> customer(id) delete RESTRICT update RESTRICT"}));
    // The keys work on Firebird: a cascade of two columns, and a key that refuses.
    FirebirdProbe probe(firebird.path());
    // Names are quoted because the tables keep their lowercase names on Firebird.
    probe.Execute("DELETE FROM \"a_order\" WHERE \"shop\" = 1 AND \"number\" = 1");
    EXPECT_EQ(probe.Query("SELECT COUNT(*) FROM \"a_order_line\""), (Rows{{"2"}}));
    // Country 9 does not exist, so the key must refuse the row.
    EXPECT_THROW(probe.Execute("INSERT INTO \"city\" VALUES (30, 9, 'nowhere')"), std::exception);

    // Back to a MySQL database without the tables: the same keys as the source's.
    for (const char* table : {"a_order_line", "a_order", "customer", "city", "country"})
        mysql.Execute(std::string("DROP TABLE ") + table);
    // Both lists start empty before they are filled again.
    form.List1->clear();
    form.List2->clear();
    ListBothDatabases();
    Select(*form.List2, kShopTables);
    ClickSendToMySql();
    EXPECT_TRUE(dialogs.shown.empty()) << BoxesShown();
    EXPECT_EQ(MySqlForeignKeys(mysql), original);
    // Two lines, not four: the rows came from Firebird, after the cascade there.
    EXPECT_EQ(mysql.Query("SELECT COUNT(*) FROM a_order_line"), (Rows{{"2"}}));
}

TEST_F(ForeignKeysCarried, AKeyToATableNotInTheTargetIsNamedAndABrokenKeyIsReportedWithItsRowsKept)
{
    MakeShop(mysql);
    // A line whose order is missing, as a database loaded with its checks off has.
    mysql.Execute("SET STATEMENT foreign_key_checks = 0 FOR INSERT INTO a_order_line VALUES (9, 9, 1, 1)");
    ListBothDatabases();
    // customer is not selected, so fk_order_customer has no target, and the orphan line makes the
    // target refuse fk_line_order.
    Select(*form.List1, {"a_order", "a_order_line"});
    ClickSendToFirebird();

    const std::string refused =
        "ALTER TABLE \"a_order_line\" ADD CONSTRAINT \"fk_line_order\" FOREIGN KEY (\"shop\", \"number\") REFERENCES "
        "\"a_order\" (\"shop\", \"number\") ON DELETE CASCADE ON UPDATE CASCADE";
    ASSERT_EQ(Errors().size(), 1u) << BoxesShown();
    // The one error must end with the refused statement.
    EXPECT_TRUE(Errors()[0].endsWith(QString::fromStdString("at line 406\r\rPlease email screenshot of this message to "
                                                            "support@keltwick.example\r\rsql: " + refused)))
        << BoxesShown();
    const std::vector<QString> notices = dialogs.TextsOf(ShownBox::Kind::Message);
    ASSERT_EQ(notices.size(), 1u) << BoxesShown();
    // Both keys that were not carried are named in a single notice.
    EXPECT_TRUE(notices[0].contains(
        QStringLiteral("foreign key fk_order_customer: refers to customer, which is not in the target database")))
        << notices[0].toStdString();
    EXPECT_TRUE(notices[0].contains(QStringLiteral("foreign key fk_line_order: refused by the target, as reported")))
        << notices[0].toStdString();
    FirebirdProbe probe(firebird.path());
    // Five rows: the four of MakeShop and the orphan.
    EXPECT_EQ(probe.Query("SELECT COUNT(*) FROM \"a_order_line\""), (Rows{{"5"}})) << "the rows stay";
    EXPECT_EQ(probe.Query("SELECT TRIM(RDB$INDEX_NAME) FROM RDB$INDICES WHERE RDB$RELATION_NAME = 'a_order'"
                          " AND RDB$INDEX_NAME = 'fk_order_customer'"),
              (Rows{{"fk_order_customer"}}))
        << "the index that backed the key not carried is made as a plain index";
}

// Firebird's own way: keys the engine names, a department that refers to its head
// department, and a key of two columns.
void MakeCompany(ScratchFirebirdFile& firebird)
{
    firebird.Execute("CREATE TABLE DEPARTMENT (DEPT_NO CHAR(3) NOT NULL PRIMARY KEY, HEAD_DEPT CHAR(3),"
                     " FOREIGN KEY (HEAD_DEPT) REFERENCES DEPARTMENT (DEPT_NO))");
    firebird.Execute("CREATE TABLE JOB (JOB_CODE VARCHAR(5) NOT NULL, JOB_GRADE SMALLINT NOT NULL,"
                     " PRIMARY KEY (JOB_CODE, JOB_GRADE))");
    firebird.Execute("CREATE TABLE EMPLOYEE (EMP_NO SMALLINT NOT NULL PRIMARY KEY, DEPT_NO CHAR(3) NOT NULL,"
                     " JOB_CODE VARCHAR(5) NOT NULL, JOB_GRADE SMALLINT NOT NULL,"
                     " FOREIGN KEY (DEPT_NO) REFERENCES DEPARTMENT (DEPT_NO),"
                     " CONSTRAINT EMP_JOB FOREIGN KEY (JOB_CODE, JOB_GRADE) REFERENCES JOB (JOB_CODE, JOB_GRADE)"
                     " ON UPDATE CASCADE ON DELETE CASCADE)");
    // Parents first: department 000 has no head, and 100 refers to 000.
    firebird.Execute("INSERT INTO DEPARTMENT VALUES ('000', NULL)");
    firebird.Execute("INSERT INTO DEPARTMENT VALUES ('100', '000')");
    firebird.Execute("INSERT INTO JOB VALUES ('Eng', 2)");
    firebird.Execute("INSERT INTO EMPLOYEE VALUES (2, '100', 'Eng', 2)");
}

TEST_F(ForeignKeysCarried, AFirebirdCompanySentWholeToMySqlAndBackKeepsEveryKey)
{
    MakeCompany(firebird);
    // Names are left out, since engine-chosen names differ from one database to the next.
    const Lines original = FirebirdForeignKeys(firebird.path(), false);
    ListBothDatabases();
    Select(*form.List2, {"DEPARTMENT", "EMPLOYEE", "JOB"});
    ClickSendToMySql();
    EXPECT_TRUE(dialogs.shown.empty()) << BoxesShown();

    // The unnamed Firebird keys arrive with RESTRICT where Firebird reported RESTRICT, and EMP_JOB
    // keeps both cascades.
    EXPECT_EQ(MySqlForeignKeys(mysql, false),
              (Lines{"DEPARTMENT(HEAD_DEPT) -> DEPARTMENT(DEPT_NO) delete RESTRICT update RESTRICT",
                     "EMPLOYEE(DEPT_NO) -> DEPARTMENT(DEPT_NO) delete RESTRICT update RESTRICT",
                     "EMPLOYEE(JOB_CODE,JOB_GRADE) -> JOB(JOB_CODE,JOB_GRADE) delete CASCADE update CASCADE"}));
    // The third column is JOB_CODE, which must stay varchar(5) for the key on it to work.
    EXPECT_EQ(MySqlColumns(mysql, "EMPLOYEE")[2], "JOB_CODE varchar(5)") << "a key column cannot be TEXT";
    // Deleting the job cascades through EMP_JOB and removes the employee.
    mysql.Execute("DELETE FROM JOB");
    EXPECT_EQ(mysql.Query("SELECT COUNT(*) FROM EMPLOYEE"), (Rows{{"0"}}));

    // Into an empty Firebird database and back: the same keys.
    ScratchFirebirdFile second;
    // The fixture's login now names the second, empty file, so the next listing and send use it.
    login.fireBirdDatabase = second.path();
    mysql.Execute("INSERT INTO JOB VALUES ('Eng', 2)");
    mysql.Execute("INSERT INTO EMPLOYEE VALUES (2, '100', 'Eng', 2)");
    form.List1->clear();
    form.List2->clear();
    ListBothDatabases();
    Select(*form.List1, {"DEPARTMENT", "EMPLOYEE", "JOB"});
    ClickSendToFirebird();
    EXPECT_TRUE(dialogs.shown.empty()) << BoxesShown();
    // Compared without names with the keys read from the first file.
    EXPECT_EQ(FirebirdForeignKeys(second.path(), false), original);
}

TEST_F(ForeignKeysCarried, ASetDefaultRuleThatMySqlWouldDropSilentlyIsNamedAndTheKeyStays)
{
    firebird.Execute("CREATE TABLE SHELF (ID INTEGER NOT NULL PRIMARY KEY)");
    // ON DELETE SET DEFAULT is the rule under test; ON UPDATE CASCADE must carry as it is.
    firebird.Execute("CREATE TABLE BOOK (ID INTEGER, SHELF_ID INTEGER DEFAULT 0, CONSTRAINT ON_SHELF FOREIGN KEY"
                     " (SHELF_ID) REFERENCES SHELF (ID) ON DELETE SET DEFAULT ON UPDATE CASCADE)");
    ListBothDatabases();
    Select(*form.List2, {"BOOK", "SHELF"});
    ClickSendToMySql();

    EXPECT_TRUE(Errors().empty()) << BoxesShown();
    // The key stays, with RESTRICT in place of SET DEFAULT on delete.
    EXPECT_EQ(MySqlForeignKeys(mysql), (Lines{"ON_SHELF: BOOK(SHELF_ID) -> SHELF(ID) delete RESTRICT update CASCADE"}));
    const std::vector<QString> notices = dialogs.TextsOf(ShownBox::Kind::Message);
    ASSERT_EQ(notices.size(), 1u) << BoxesShown();
    EXPECT_TRUE(notices[0].contains(QStringLiteral("foreign key ON_SHELF, ON DELETE SET DEFAULT: MySQL keeps no such rule")))
        << notices[0].toStdString();
}

TEST_F(ForeignKeysCarried, OverwritingAReferencedTableKeepsTheKeysOfTheOthersOnIt)
{
    MakeCompany(firebird);
    ListBothDatabases();
    Select(*form.List2, {"DEPARTMENT", "EMPLOYEE", "JOB"});
    ClickSendToMySql();
    ASSERT_TRUE(dialogs.shown.empty()) << BoxesShown();
    // The keys after the first send, to compare after JOB is replaced.
    const Lines keys = MySqlForeignKeys(mysql);

    // JOB alone again, over the one EMPLOYEE refers to.
    dialogs.questionAnswers.push_back(QuestionAnswer::Yes);
    Select(*form.List2, {"JOB"});
    ClickSendToMySql();
    EXPECT_EQ(Questions(), (std::vector<QString>{QStringLiteral("Would you like to overwrite JOB?")}));
    EXPECT_TRUE(Errors().empty()) << BoxesShown();
    // EMPLOYEE's key on JOB survives the replacement of JOB.
    EXPECT_EQ(MySqlForeignKeys(mysql), keys);
    EXPECT_EQ(mysql.Query("SELECT COUNT(*) FROM JOB"), (Rows{{"1"}}));

    // The same on Firebird, with a key that the new rows no longer satisfy.
    mysql.Execute("SET STATEMENT foreign_key_checks = 0 FOR DELETE FROM JOB");
    dialogs.questionAnswers.push_back(QuestionAnswer::Yes);
    // Only the boxes of this send are counted from here on.
    dialogs.shown.clear();
    Select(*form.List1, {"JOB"});
    ClickSendToFirebird();
    ASSERT_EQ(Errors().size(), 1u) << BoxesShown();
    EXPECT_NE(Errors()[0].indexOf(QStringLiteral("at line 406")), -1) << BoxesShown();
    const std::vector<QString> notices = dialogs.TextsOf(ShownBox::Kind::Message);
    ASSERT_EQ(notices.size(), 1u) << BoxesShown();
    // The notice names the referring table whose key the target refused.
    EXPECT_TRUE(notices[0].contains(QStringLiteral("of table EMPLOYEE, which refers to it: refused by the target")))
        << notices[0].toStdString();
    FirebirdProbe probe(firebird.path());
    // The refused key does not cost EMPLOYEE its row.
    EXPECT_EQ(probe.Query("SELECT COUNT(*) FROM EMPLOYEE"), (Rows{{"1"}})) << "the other table keeps its rows";
}

TEST_F(ForeignKeysCarried, DeleteDropsParentAndChildTogetherAndKeepsAParentAChildStillNeeds)
{
    MakeCompany(firebird);
    ListBothDatabases();
    Select(*form.List2, {"DEPARTMENT"});
    // DEPARTMENT alone is not dropped: EMPLOYEE refers to it, so a notice names the referring
    // table and the key, and no error is shown; DEPARTMENT's reference to itself does not block
    // it.
    QTest::mouseClick(form.PushButton5, Qt::LeftButton);
    EXPECT_EQ(dialogs.TextsOf(ShownBox::Kind::Message).size(), 1u) << BoxesShown();
    EXPECT_TRUE(dialogs.TextsOf(ShownBox::Kind::Message)[0].startsWith(
        QStringLiteral("DEPARTMENT is referenced by EMPLOYEE (key INTEG_")))
        << BoxesShown();
    EXPECT_TRUE(Errors().empty()) << BoxesShown();

    dialogs.shown.clear();
    // With parent and children selected together, all three go and no box is shown.
    Select(*form.List2, {"DEPARTMENT", "EMPLOYEE", "JOB"});
    QTest::mouseClick(form.PushButton5, Qt::LeftButton);
    EXPECT_TRUE(dialogs.shown.empty()) << BoxesShown();
    EXPECT_EQ(form.List2->count(), 0);
    FirebirdProbe probe(firebird.path());
    // COALESCE counts a relation whose system flag is NULL as a user relation.
    EXPECT_EQ(probe.Query("SELECT COUNT(*) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"), (Rows{{"0"}}));
}

TEST_F(ForeignKeysCarried, RenamingAReferencedTableKeepsItsKeysOnBothSides)
{
    MakeShop(mysql);
    ListBothDatabases();
    Select(*form.List1, kShopTables);
    ClickSendToFirebird();
    ASSERT_TRUE(dialogs.shown.empty()) << BoxesShown();

    // The same answer is queued before each rename: PushButton6 renames on MySQL and PushButton7
    // on Firebird.
    dialogs.inputAnswers.push_back(QStringLiteral("town"));
    Select(*form.List1, {"city"});
    QTest::mouseClick(form.PushButton6, Qt::LeftButton);
    dialogs.inputAnswers.push_back(QStringLiteral("town"));
    Select(*form.List2, {"city"});
    QTest::mouseClick(form.PushButton7, Qt::LeftButton);
    EXPECT_TRUE(Errors().empty()) << BoxesShown();
    // No notice either: no key was lost on either side.
    EXPECT_TRUE(dialogs.TextsOf(ShownBox::Kind::Message).empty()) << BoxesShown();

    // One list for both engines: town now appears as a child and as a parent, and the names and
    // rules match on both sides.
    const Lines expected{
        "fk_city_country: town(country_id) -> country(id) delete CASCADE update RESTRICT",
        "fk_customer_city: customer(city_id) -> town(id) delete RESTRICT update CASCADE",
        "fk_customer_referrer: customer(referred_by) -> customer(id) delete SET NULL update RESTRICT",
        "fk_line_order: a_order_line(shop,number) -> a_order(shop,number) delete CASCADE update CASCADE",
        "fk_order_customer: a_order(customer_id) -> customer(id) delete RESTRICT update RESTRICT"};
    EXPECT_EQ(MySqlForeignKeys(mysql), expected);
    EXPECT_EQ(FirebirdForeignKeys(firebird.path()), expected);
}

}  // namespace
}  // namespace bramblecast::test
