// What a table's triggers stand for, carried through the send commands against the real
// engines: a counter kept by a generator and a trigger, and columns stamped with the time
// of each change (MySQL's ON UPDATE CURRENT_TIMESTAMP), both ways.

#include "tests/catalogue/SendCommandFixture.h"

#include <gtest/gtest.h>

namespace bramblecast::test {
namespace {

using RulesCarried = SendCommandTest;

// The Firebird table has two triggers: a BEFORE INSERT trigger that only fills a null EMP_NO from
// the generator, and an AFTER UPDATE trigger that writes history rows. The first is expected to
// become MySQL auto_increment without remark; the second is expected to be named in the notice.
TEST_F(RulesCarried, AGeneratorAndItsTriggerBecomeACounterOnMySqlAndATriggerThatDoesMoreIsNamed)
{
    firebird.Execute("CREATE GENERATOR EMP_NO_GEN");
    firebird.Execute("CREATE TABLE EMPLOYEE (EMP_NO SMALLINT NOT NULL PRIMARY KEY, NAME VARCHAR(20), SALARY INTEGER)");
    firebird.Execute("CREATE TABLE HISTORY (EMP_NO SMALLINT, OLD_SALARY INTEGER)");
    // The body has the plain counter shape: it assigns gen_id(emp_no_gen, 1) only when the new key
    // is null, so a key given in the insert, such as 40, is kept.
    firebird.Execute("CREATE TRIGGER SET_EMP_NO FOR EMPLOYEE BEFORE INSERT AS\nBEGIN\n    if (new.emp_no is null) then\n"
                     "    new.emp_no = gen_id(emp_no_gen, 1);\nEND");
    firebird.Execute("CREATE TRIGGER SAVE_SALARY FOR EMPLOYEE AFTER UPDATE AS BEGIN IF (OLD.SALARY <> NEW.SALARY) THEN"
                     " INSERT INTO HISTORY VALUES (OLD.EMP_NO, OLD.SALARY); END");
    // This row gives no key, so it takes the generator's next value, and the table then holds one
    // generated key and the given 40.
    firebird.Execute("INSERT INTO EMPLOYEE (NAME) VALUES ('first')");
    firebird.Execute("INSERT INTO EMPLOYEE (EMP_NO, NAME) VALUES (40, 'given')");
    // With the generator at 145, the next MySQL value checked below must be 146, so the counter
    // has to go on from the generator and not from the highest key plus one (41).
    firebird.Execute("SET GENERATOR EMP_NO_GEN TO 145");
    ListBothDatabases();
    Select(*form.List2, {"EMPLOYEE"});
    ClickSendToMySql();

    EXPECT_TRUE(Errors().empty()) << BoxesShown();
    // Exactly one message box is expected, listing what could not be carried: SAVE_SALARY must be
    // in it, and SET_EMP_NO must not, since it was turned into the counter.
    const std::vector<QString> notices = dialogs.TextsOf(ShownBox::Kind::Message);
    ASSERT_EQ(notices.size(), 1u) << BoxesShown();
    EXPECT_TRUE(notices[0].contains(QStringLiteral("trigger SAVE_SALARY: it does more than keep a counter")))
        << notices[0].toStdString();
    EXPECT_FALSE(notices[0].contains(QStringLiteral("SET_EMP_NO"))) << notices[0].toStdString();
    EXPECT_EQ(mysql.Query("SELECT EXTRA FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE()"
                          " AND TABLE_NAME = 'EMPLOYEE' AND COLUMN_NAME = 'EMP_NO'"),
              (Rows{{"auto_increment"}}));
    // No EMP_NO is given, so MySQL's auto_increment fills it; after the generator's 145 that is
    // 146.
    mysql.Execute("INSERT INTO EMPLOYEE (NAME) VALUES ('new')");
    EXPECT_EQ(mysql.Query("SELECT EMP_NO FROM EMPLOYEE WHERE NAME = 'new'"), (Rows{{"146"}}))
        << "the counter goes on from the generator";
}

TEST_F(RulesCarried, ATimeStampedOnUpdateMovesOnFirebirdKeepsAValueSetAndComesBackTheSame)
{
    // Two stamped columns of different types and precision: a TIMESTAMP NOT NULL with a default,
    // and a nullable DATETIME(3).
    mysql.Execute("CREATE TABLE film (id INT NOT NULL PRIMARY KEY, title VARCHAR(40),"
                  " last_update TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP ON UPDATE CURRENT_TIMESTAMP,"
                  " seen DATETIME(3) NULL ON UPDATE CURRENT_TIMESTAMP(3))");
    mysql.Execute("INSERT INTO film VALUES (1, 'a', '2001-01-01 00:00:00', NULL), (2, 'b', '2001-01-01 00:00:00', NULL)");
    ListBothDatabases();
    Select(*form.List1, {"film"});
    ClickSendToFirebird();
    // No box at all: the stamping rule is expected to reach Firebird without a remark.
    EXPECT_TRUE(dialogs.shown.empty()) << BoxesShown();

    // The changes go through a separate connection to the Firebird file, so the rule is checked as
    // the engine enforces it, apart from the program.
    FirebirdProbe probe(firebird.path());
    // Row 1 changes only the title, so both stamps must move to now. Row 2 sets last_update
    // itself, so that value must be kept, while seen still moves.
    probe.Execute("UPDATE \"film\" SET \"title\" = 'changed' WHERE \"id\" = 1");
    probe.Execute("UPDATE \"film\" SET \"title\" = 'set', \"last_update\" = '2002-02-02 00:00:00' WHERE \"id\" = 2");
    // A stamp that moved reads 'moved'; a kept value reads in Firebird's text form with four
    // fraction digits, e.g. '2002-02-02 00:00:00.0000'.
    EXPECT_EQ(probe.Query("SELECT \"id\", CASE WHEN \"last_update\" > '2020-01-01' THEN 'moved' ELSE"
                          " CAST(\"last_update\" AS VARCHAR(30)) END, CASE WHEN \"seen\" > '2020-01-01' THEN 'moved'"
                          " END FROM \"film\" ORDER BY 1"),
              (Rows{{"1", "moved", "moved"}, {"2", "2002-02-02 00:00:00.0000", "moved"}}));

    // Back to MySQL: the same ON UPDATE as the source declared, at the precision of the
    // column's type, which Firebird's time stamps give 1/10000 s.
    const auto extras = [&] {
        // The expression turns current_timestamp with any precision suffix into 'now', so the
        // comparison checks that each column has the rule, not how its precision is spelled.
        return mysql.Query("SELECT COLUMN_NAME, REGEXP_REPLACE(EXTRA, 'current_timestamp[(][0-9]*[)]', 'now')"
                           " FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 'film'"
                           " ORDER BY ORDINAL_POSITION");
    };
    // The source's own declaration is read before the table is dropped, and is compared later with
    // the table the way back creates.
    const Rows declared = extras();
    // Row 2 is last_update, the third column in ORDINAL_POSITION order (id, title, last_update,
    // seen).
    ASSERT_EQ(declared[2][1], "on update now");
    // Dropping the table makes the send back a fresh create, and emptying both lists before
    // filling them again makes them show only what the databases hold now.
    mysql.Execute("DROP TABLE film");
    form.List1->clear();
    form.List2->clear();
    ListBothDatabases();
    Select(*form.List2, {"film"});
    ClickSendToMySql();
    EXPECT_TRUE(dialogs.shown.empty()) << BoxesShown();
    // The recreated table must declare the same on-update rule, column by column, as the original
    // did.
    EXPECT_EQ(extras(), declared);
}

TEST_F(RulesCarried, AnEnumListHoldsOnFirebirdASetListIsNamedAndRowsThatBreakTheListAreReported)
{
    // The ENUM list holds a value with a doubled quote, so the quote must survive into Firebird's
    // check; the SET column has no Firebird counterpart.
    mysql.Execute("CREATE TABLE film (id INT NOT NULL PRIMARY KEY, rating ENUM('G', 'PG-13', 'it''s') DEFAULT 'G',"
                  " features SET('Trailers', 'Deleted Scenes'))");
    // Row 3 holds a NULL rating and an empty SET, values the carried rule must accept.
    mysql.Execute("INSERT INTO film VALUES (1, 'PG-13', 'Trailers,Deleted Scenes'), (2, 'it''s', NULL), (3, NULL, '')");
    // A value outside the list, as a server that is not strict stores it.
    mysql.Execute("CREATE TABLE loose (id INT, rating ENUM('G', 'PG'))");
    // The empty sql_mode applies to this statement only, and it lets 'X', a value outside the
    // list, be stored, so loose holds a row that breaks its own ENUM list.
    mysql.Execute("SET STATEMENT sql_mode = '' FOR INSERT INTO loose VALUES (1, 'G'), (2, 'X')");
    ListBothDatabases();
    Select(*form.List1, {"film", "loose"});
    ClickSendToFirebird();

    const std::vector<QString> notices = dialogs.TextsOf(ShownBox::Kind::Message);
    // One notice covers both tables: the SET list is named as not carried, and the ENUM list of
    // loose is named as refused, because its check failed on the stored row.
    ASSERT_EQ(notices.size(), 1u) << BoxesShown();
    EXPECT_TRUE(notices[0].contains(QStringLiteral("list of values of SET column features: Firebird has no SET")))
        << notices[0].toStdString();
    EXPECT_TRUE(notices[0].contains(QStringLiteral("list of values of ENUM column rating: refused by the target")))
        << notices[0].toStdString();
    // The single error report gives the count of rows that break the rule, together with the ALTER
    // TABLE that Firebird refused.
    ASSERT_EQ(Errors().size(), 1u) << BoxesShown();
    EXPECT_TRUE(Errors()[0].startsWith(QStringLiteral("1 row of the table breaks this rule")))
        << Errors()[0].toStdString();
    EXPECT_NE(Errors()[0].indexOf(QStringLiteral("sql: ALTER TABLE \"loose\" ADD CHECK (\"rating\" IN ('G', 'PG'))")), -1)
        << Errors()[0].toStdString();

    FirebirdProbe probe(firebird.path());
    // A value containing a quote and a NULL both pass the carried check; 'R' is outside the list
    // and must be refused.
    probe.Execute("INSERT INTO \"film\" (\"id\", \"rating\") VALUES (4, 'it''s')");
    probe.Execute("INSERT INTO \"film\" (\"id\", \"rating\") VALUES (5, NULL)");
    EXPECT_THROW(probe.Execute("INSERT INTO \"film\" (\"id\", \"rating\") VALUES (6, 'R')"), std::exception);
    // A refused rule removes no data: both rows of loose arrived, the breaking one included.
    EXPECT_EQ(probe.Query("SELECT COUNT(*) FROM \"loose\""), (Rows{{"2"}})) << "the rows stay";
}

TEST_F(RulesCarried, ChecksOfTablesAndDomainsHoldOnMySqlAndOneWithASubQueryIsNamed)
{
    // Domain checks are written with VALUE and are expected to be carried to each column that uses
    // the domain: SALARY's check goes to two JOB columns and YES_NO's to one.
    firebird.Execute("CREATE DOMAIN SALARY AS NUMERIC(10,2) CHECK (VALUE > 0)");
    firebird.Execute("CREATE DOMAIN YES_NO AS CHAR(1) CHECK (VALUE IN ('y', 'n'))");
    firebird.Execute("CREATE TABLE JOB (CODE VARCHAR(5) NOT NULL PRIMARY KEY, MIN_SALARY SALARY, MAX_SALARY SALARY,"
                     " PAID YES_NO, CONSTRAINT SALARY_RANGE CHECK (MIN_SALARY < MAX_SALARY),"
                     " CHECK (CODE STARTING WITH 'J'))");
    // A check with a sub-query cannot be carried to MySQL, and the notice is expected to give that
    // as the reason.
    firebird.Execute("CREATE TABLE STAFF (ID INTEGER, SALARY SALARY,"
                     " CHECK (SALARY >= (SELECT MIN(MIN_SALARY) FROM JOB)))");
    firebird.Execute("INSERT INTO JOB VALUES ('J1', 10, 20, 'y')");
    // A row the rule would refuse, in a table whose rule came after it.
    firebird.Execute("CREATE TABLE LOOSE (A INTEGER)");
    // The row is inserted before the constraint exists, so LOOSE holds data its later rule
    // refuses, and MySQL rejects the carried ALTER TABLE.
    firebird.Execute("INSERT INTO LOOSE VALUES (-1)");
    firebird.Execute("ALTER TABLE LOOSE ADD CONSTRAINT POSITIVE_A CHECK (A > 0)");
    ListBothDatabases();
    Select(*form.List2, {"JOB", "LOOSE", "STAFF"});
    ClickSendToMySql();

    // One error report, holding the refused statement with MySQL's backtick quoting.
    ASSERT_EQ(Errors().size(), 1u) << BoxesShown();
    EXPECT_NE(Errors()[0].indexOf(QStringLiteral("sql: ALTER TABLE `LOOSE` ADD CONSTRAINT `POSITIVE_A` CHECK (`A` > 0)")),
              -1)
        << BoxesShown();
    const std::vector<QString> notices = dialogs.TextsOf(ShownBox::Kind::Message);
    ASSERT_EQ(notices.size(), 1u) << BoxesShown();
    EXPECT_TRUE(notices[0].contains(QStringLiteral(": it uses a sub-query"))) << notices[0].toStdString();
    EXPECT_TRUE(notices[0].contains(QStringLiteral("check constraint POSITIVE_A: refused by the target")))
        << notices[0].toStdString();
    // Five checks on JOB: SALARY_RANGE, the STARTING WITH check, and one for each domain-typed
    // column (MIN_SALARY, MAX_SALARY, PAID).
    EXPECT_EQ(mysql.Query("SELECT COUNT(*) FROM information_schema.CHECK_CONSTRAINTS WHERE CONSTRAINT_SCHEMA ="
                          " DATABASE() AND TABLE_NAME = 'JOB'"),
              (Rows{{"5"}}))
        << "the range, the code's start, and the domains' checks of three columns";
    // Each of these inserts breaks exactly one rule, in turn: the range, the code's first letter,
    // the YES_NO list, and the positive salary.
    EXPECT_THROW(mysql.Execute("INSERT INTO JOB VALUES ('J2', 30, 20, 'y')"), std::exception);
    EXPECT_THROW(mysql.Execute("INSERT INTO JOB VALUES ('K2', 10, 20, 'y')"), std::exception);
    EXPECT_THROW(mysql.Execute("INSERT INTO JOB VALUES ('J3', 10, 20, 'x')"), std::exception);
    EXPECT_THROW(mysql.Execute("INSERT INTO JOB VALUES ('J4', -5, 20, 'n')"), std::exception);
    // A NULL in PAID passes, because a check refuses a row only when its condition is false.
    mysql.Execute("INSERT INTO JOB VALUES ('J5', 1, 2, NULL)");
    EXPECT_EQ(mysql.Query("SELECT COUNT(*) FROM LOOSE"), (Rows{{"1"}})) << "the rows stay";
}

TEST_F(RulesCarried, AMySqlCheckHoldsOnFirebirdAndRowsThatBreakItAreReported)
{
    // One unnamed column check and one named table check; both are expected to hold on Firebird.
    mysql.Execute("CREATE TABLE item (id INT, qty INT CHECK (qty >= 0), name VARCHAR(20),"
                  " CONSTRAINT named_a CHECK (name LIKE 'a%' OR name IS NULL))");
    mysql.Execute("INSERT INTO item VALUES (1, 5, 'ab')");
    mysql.Execute("CREATE TABLE loose (id INT)");
    mysql.Execute("INSERT INTO loose VALUES (-1)");
    // check_constraint_checks = 0 lets MySQL add the rule despite the stored -1, so the source
    // carries a rule that its own row breaks.
    mysql.Execute("SET STATEMENT check_constraint_checks = 0 FOR ALTER TABLE loose ADD CONSTRAINT positive CHECK (id > 0)");
    ListBothDatabases();
    Select(*form.List1, {"item", "loose"});
    ClickSendToFirebird();

    // Only loose's rule fails on Firebird, and it is reported with the count of breaking rows;
    // item's rules go on without error.
    ASSERT_EQ(Errors().size(), 1u) << BoxesShown();
    EXPECT_TRUE(Errors()[0].startsWith(QStringLiteral("1 row of the table breaks this rule"))) << BoxesShown();
    FirebirdProbe probe(firebird.path());
    // A negative qty and a name not starting with 'a' are refused; a NULL name passes through the
    // OR clause.
    EXPECT_THROW(probe.Execute("INSERT INTO \"item\" VALUES (2, -1, 'ab')"), std::exception);
    EXPECT_THROW(probe.Execute("INSERT INTO \"item\" VALUES (3, 1, 'b')"), std::exception);
    probe.Execute("INSERT INTO \"item\" VALUES (4, 1, NULL)");
    // The row that breaks the rule still arrived.
    EXPECT_EQ(probe.Query("SELECT COUNT(*) FROM \"loose\""), (Rows{{"1"}}));
}

}  // namespace
}  // namespace bramblecast::test
