// A sent table arrives with its primary key, NOT NULL, defaults, unique keys, indexes,
// counter and comments, through the two send commands against the real engines. Both
// sides are read back from their own catalogues, apart from the code under test.

#include "tests/catalogue/SendCommandFixture.h"

#include <gtest/gtest.h>

#include <regex>

namespace bramblecast::test {
namespace {

using StructureCarried = SendCommandTest;

// Formats rows for failure messages: each value is followed by " | " and each row by a newline,
// and a null value is written "<null>" so it is told apart from an empty string. For example, the
// row {"a", null} gives "a | <null> | " and a newline.
std::string Shown(const Rows& rows)
{
    std::string text;
    for (const auto& row : rows) {
        for (const auto& value : row)
            text += (value ? *value : "<null>") + " | ";
        text += "\n";
    }
    return text;
}

// One line per column: name, NOT NULL or not, default, counter, comment; MySQL's
// CURRENT_TIMESTAMP written alike whatever its precision, since the types may differ.
std::vector<std::string> MySqlColumnStructure(ScratchMySqlDatabase& mysql, const std::string& table)
{
    // Each line is built as name, " NOT NULL" when IS_NULLABLE is "NO", " default " and the
    // default, a space, EXTRA, " comment " and the comment. An empty EXTRA therefore leaves two
    // spaces, as in "CODE NOT NULL default 'new'  comment ".
    std::vector<std::string> lines;
    const Rows rows = mysql.Query(
        "SELECT COLUMN_NAME, IS_NULLABLE, COLUMN_DEFAULT, EXTRA, COLUMN_COMMENT FROM information_schema.COLUMNS"
        " WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = '" + table + "' ORDER BY ORDINAL_POSITION");
    // The pattern is case-sensitive and needs the parentheses, so "current_timestamp()" and
    // "current_timestamp(6)" both become "now", but an upper-case CURRENT_TIMESTAMP without
    // parentheses is left as it is.
    static const std::regex now("current_timestamp\\(\\d*\\)");
    // A null COLUMN_DEFAULT (no default at all) prints as "none", while a column whose default is
    // NULL prints the text "NULL". "ID ... default none" and "NOTE default NULL" in the expected
    // lines depend on this difference.
    for (const auto& row : rows)
        lines.push_back(*row[0] + (*row[1] == "NO" ? " NOT NULL" : "") + " default " +
                        std::regex_replace(row[2].value_or("none"), now, "now") + " " + row[3].value_or("") +
                        " comment " + row[4].value_or(""));
    return lines;
}

// One line per key or index: its name, unique or not, its columns with their directions.
std::vector<std::string> MySqlIndexStructure(ScratchMySqlDatabase& mysql, const std::string& table)
{
    std::vector<std::string> lines;
    // Rows of STATISTICS are grouped per index, and each column is joined with its COLLATION in
    // key order. A two-column descending index reads "newest made D,qty D". Indexes are ordered by
    // name, so PRIMARY sorts among the others alphabetically, and NON_UNIQUE "0" marks a unique
    // one.
    const Rows rows = mysql.Query(
        "SELECT INDEX_NAME, NON_UNIQUE, GROUP_CONCAT(COLUMN_NAME, ' ', COLLATION ORDER BY SEQ_IN_INDEX)"
        " FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = '" + table +
        "' GROUP BY INDEX_NAME, NON_UNIQUE ORDER BY INDEX_NAME");
    for (const auto& row : rows)
        lines.push_back(*row[0] + (*row[1] == "0" ? " unique " : " ") + *row[2]);
    return lines;
}

std::vector<std::string> MySqlTableStructureLines(ScratchMySqlDatabase& mysql, const std::string& table)
{
    // at(0) throws when the table is missing, so a table that did not arrive fails the test
    // instead of reading past the end. A null AUTO_INCREMENT, on a table without a counter, gives
    // "next none".
    const Rows tables = mysql.Query("SELECT AUTO_INCREMENT, TABLE_COMMENT FROM information_schema.TABLES"
                                    " WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = '" + table + "'");
    // The first line holds the table's next counter value and comment, then come the column lines,
    // then the index lines, so two tables compare equal only if all three parts match.
    std::vector<std::string> lines{"next " + tables.at(0)[0].value_or("none") + " comment " +
                                   tables.at(0)[1].value_or("")};
    for (std::string& line : MySqlColumnStructure(mysql, table))
        lines.push_back(std::move(line));
    for (std::string& line : MySqlIndexStructure(mysql, table))
        lines.push_back(std::move(line));
    return lines;
}

// The MySQL table with everything the commands carry; its counter stands at 1000 while
// the highest copied value is 50.
void MakeOrders(ScratchMySqlDatabase& mysql)
{
    // id is only the second column of the primary key, and MySQL requires an AUTO_INCREMENT column
    // to lead some index. KEY by_id exists to meet that rule. The doubled quote makes the default
    // the text it's new.
    mysql.Execute(
        "CREATE TABLE orders (shop INT NOT NULL, id INT NOT NULL AUTO_INCREMENT,"
        " code VARCHAR(12) NOT NULL DEFAULT 'it''s new', made DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,"
        " qty INT DEFAULT 5, note VARCHAR(40) COMMENT 'free text',"
        " PRIMARY KEY (shop, id), UNIQUE KEY by_code (code), KEY by_made (made), KEY newest (made DESC, qty DESC),"
        " KEY by_id (id)) AUTO_INCREMENT = 1000 COMMENT = 'the orders'");
    // NO_AUTO_VALUE_ON_ZERO, set for this one statement only, stores the id 0 as 0 instead of
    // taking the next counter value. Explicit ids below 1000 leave the counter at 1000.
    mysql.Execute("SET STATEMENT sql_mode = 'NO_AUTO_VALUE_ON_ZERO' FOR"
                  " INSERT INTO orders (shop, id, code, made, qty, note) VALUES"
                  " (1, 0, 'a', '2013-11-07 13:45:10', 1, 'zero stays zero'),"
                  " (1, 7, 'b', '2013-11-07 13:45:11', NULL, NULL), (2, 50, 'c', '2013-11-08 00:00:00', 3, 'x')");
}

TEST_F(StructureCarried, AMySqlTableArrivesInFirebirdWithItsKeysIndexesDefaultsCounterAndComments)
{
    MakeOrders(mysql);
    ListBothDatabases();
    Select(*form.List1, {"orders"});
    ClickSendToFirebird();
    EXPECT_TRUE(dialogs.shown.empty()) << BoxesShown();

    FirebirdProbe probe(firebird.path());
    // The null flag is coalesced to 0 so a nullable column reads "0" rather than null. The default
    // source is trimmed, and every other column of the expected rows is compared as it is stored.
    const Rows columns = probe.Query(
        "SELECT TRIM(RDB$FIELD_NAME), COALESCE(RDB$NULL_FLAG, 0), TRIM(RDB$DEFAULT_SOURCE), RDB$IDENTITY_TYPE,"
        " RDB$DESCRIPTION FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'orders' ORDER BY RDB$FIELD_POSITION");
    EXPECT_EQ(columns, (Rows{{"shop", "1", std::nullopt, std::nullopt, std::nullopt},
                             {"id", "1", std::nullopt, "1", std::nullopt},
                             {"code", "1", "DEFAULT 'it''s new'", std::nullopt, std::nullopt},
                             {"made", "1", "DEFAULT CURRENT_TIMESTAMP", std::nullopt, std::nullopt},
                             {"qty", "0", "DEFAULT 5", std::nullopt, std::nullopt},
                             {"note", "0", std::nullopt, std::nullopt, "free text"}}))
        << Shown(columns);

    // The first selected value is 1 for indexes whose names start with RDB$, and ORDER BY 1 DESC
    // puts them first. The primary key's generated index therefore comes first, and the named
    // indexes follow by name. The LEFT JOIN leaves the constraint type null for a plain index.
    const Rows keys = probe.Query(
        "SELECT CASE WHEN I.RDB$INDEX_NAME STARTING WITH 'RDB$' THEN 1 ELSE 0 END, TRIM(I.RDB$INDEX_NAME), TRIM(RC.RDB$CONSTRAINT_TYPE),"
        " COALESCE(I.RDB$UNIQUE_FLAG, 0), COALESCE(I.RDB$INDEX_TYPE, 0),"
        " (SELECT LIST(F, ',') FROM (SELECT TRIM(S.RDB$FIELD_NAME) F FROM RDB$INDEX_SEGMENTS S"
        "  WHERE S.RDB$INDEX_NAME = I.RDB$INDEX_NAME ORDER BY S.RDB$FIELD_POSITION))"
        " FROM RDB$INDICES I LEFT JOIN RDB$RELATION_CONSTRAINTS RC ON RC.RDB$INDEX_NAME = I.RDB$INDEX_NAME"
        " WHERE I.RDB$RELATION_NAME = 'orders' ORDER BY 1 DESC, 2");
    ASSERT_EQ(keys.size(), 5u) << Shown(keys);
    // The primary key's index name is made by Firebird, so only its constraint type and its
    // columns are checked.
    EXPECT_EQ(keys[0][2], "PRIMARY KEY");
    EXPECT_EQ(keys[0][5], "shop,id");
    EXPECT_EQ(keys[1], (std::vector<std::optional<std::string>>{"0", "by_code", "UNIQUE", "1", "0", "code"}));
    EXPECT_EQ(keys[2], (std::vector<std::optional<std::string>>{"0", "by_id", std::nullopt, "0", "0", "id"}));
    EXPECT_EQ(keys[3], (std::vector<std::optional<std::string>>{"0", "by_made", std::nullopt, "0", "0", "made"}));
    // newest, declared DESC on both columns in MySQL, is the only index here with index type 1,
    // and it keeps both columns in their order.
    EXPECT_EQ(keys[4], (std::vector<std::optional<std::string>>{"0", "newest", std::nullopt, "0", "1", "made,qty"}));

    EXPECT_EQ(probe.Query("SELECT RDB$DESCRIPTION FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'orders'"),
              (Rows{{"the orders"}}));
    // The copied 0 stays 0, so the send did not let the identity replace it.
    EXPECT_EQ(probe.Query("SELECT \"id\" FROM \"orders\" ORDER BY 1"), (Rows{{"0"}, {"7"}, {"50"}}));
    // Only shop is given, so id comes from the identity and code, qty and made come from their
    // defaults. The id 1000 shows that the MySQL counter was carried, not the highest copied value
    // 50 plus one.
    probe.Execute("INSERT INTO \"orders\" (\"shop\") VALUES (3)");
    EXPECT_EQ(probe.Query("SELECT \"id\", \"code\", \"qty\", CASE WHEN \"made\" IS NULL THEN 0 ELSE 1 END FROM \"orders\" WHERE \"shop\" = 3"),
              (Rows{{"1000", "it's new", "5", "1"}}));
}

// A Firebird table with an identity column, keys, a descending index, comments, and a
// column whose domain says NOT NULL and its default.
void MakeCustomer(ScratchFirebirdFile& firebird)
{
    // QTY gets NOT NULL and its default only through this domain. The expected "QTY NOT NULL
    // default 5" in MySQL shows that the domain's rules land on the column itself.
    firebird.Execute("CREATE DOMAIN COUNTED AS INTEGER DEFAULT 5 NOT NULL");
    firebird.Execute(
        "CREATE TABLE CUSTOMER (ID INTEGER GENERATED BY DEFAULT AS IDENTITY, CODE VARCHAR(10) DEFAULT 'new' NOT NULL,"
        " SINCE TIMESTAMP DEFAULT CURRENT_TIMESTAMP, QTY COUNTED, NOTE VARCHAR(100),"
        " CONSTRAINT PK_CUSTOMER PRIMARY KEY (ID), CONSTRAINT UQ_CODE UNIQUE (CODE))");
    firebird.Execute("CREATE DESCENDING INDEX BY_SINCE ON CUSTOMER (SINCE)");
    firebird.Execute("COMMENT ON TABLE CUSTOMER IS 'who buys'");
    firebird.Execute("COMMENT ON COLUMN CUSTOMER.NOTE IS 'free text'");
    firebird.Execute("INSERT INTO CUSTOMER (ID, CODE, SINCE, QTY, NOTE) VALUES (0, 'z', '2013-11-07 13:45:10', 1, NULL)");
    firebird.Execute("INSERT INTO CUSTOMER (ID, CODE, SINCE, QTY, NOTE) VALUES (50, 'a', NULL, 2, 'x')");
    // The expected next counter 1000 in MySQL follows from this restart, not from the highest
    // copied ID, 50.
    firebird.Execute("ALTER TABLE CUSTOMER ALTER ID RESTART WITH 999");
}

TEST_F(StructureCarried, AFirebirdTableArrivesInMySqlWithItsKeysIndexesDefaultsCounterAndComments)
{
    MakeCustomer(firebird);
    ListBothDatabases();
    Select(*form.List2, {"CUSTOMER"});
    ClickSendToMySql();
    EXPECT_TRUE(dialogs.shown.empty()) << BoxesShown();

    EXPECT_EQ(MySqlTableStructureLines(mysql, "CUSTOMER"), (std::vector<std::string>{
        "next 1000 comment who buys",
        "ID NOT NULL default none auto_increment comment ",
        "CODE NOT NULL default 'new'  comment ",
        "SINCE default now  comment ",
        "QTY NOT NULL default 5  comment ",
        "NOTE default NULL  comment free text",
        "BY_SINCE SINCE D",
        "PRIMARY unique ID A",
        "UQ_CODE unique CODE A",
    }));
    // CODE is part of a unique key, so it stays varchar(10). The same kind of column without a key
    // arrives as text in the last test.
    EXPECT_EQ(MySqlColumns(mysql, "CUSTOMER")[1], "CODE varchar(10)") << "a key column cannot be TEXT";
    EXPECT_EQ(mysql.Query("SELECT ID FROM CUSTOMER ORDER BY 1"), (Rows{{"0"}, {"50"}})) << "a copied 0 stays 0";
    // Only CODE is given, so ID, QTY and SINCE show the carried counter, the domain's default and
    // the timestamp default at work.
    mysql.Execute("INSERT INTO CUSTOMER (CODE) VALUES ('n')");
    EXPECT_EQ(mysql.Query("SELECT ID, QTY, SINCE IS NOT NULL FROM CUSTOMER WHERE CODE = 'n'"),
              (Rows{{"1000", "5", "1"}}));
}

TEST_F(StructureCarried, ARoundTripGivesBackTheSameKeysIndexesNotNullDefaultsCounterAndComments)
{
    MakeOrders(mysql);
    const std::vector<std::string> original = MySqlTableStructureLines(mysql, "orders");
    ListBothDatabases();
    Select(*form.List1, {"orders"});
    ClickSendToFirebird();

    // Renaming keeps the original table for comparison and frees the name orders, so the return
    // trip creates a new table instead of meeting an existing one.
    mysql.Execute("RENAME TABLE orders TO original_orders");
    // Both lists are emptied and filled again so that the Firebird list offers the orders table
    // made by the first send.
    form.List1->clear();
    form.List2->clear();
    ListBothDatabases();
    Select(*form.List2, {"orders"});
    ClickSendToMySql();

    EXPECT_TRUE(dialogs.shown.empty()) << BoxesShown();
    // The comparison covers the counter, the table comment, every column line and every index
    // line.
    EXPECT_EQ(MySqlTableStructureLines(mysql, "orders"), original);
    EXPECT_EQ(mysql.Query("SELECT shop, id, code, qty, note FROM orders ORDER BY shop, id"),
              mysql.Query("SELECT shop, id, code, qty, note FROM original_orders ORDER BY shop, id"));
}

TEST_F(StructureCarried, WhatFirebirdRefusesIsReportedWithItsStatementAndTheRowsStay)
{
    // Firebird's index key holds about 2000 bytes, a UTF-8 VARCHAR(600) 2400; and a
    // zero date arrives as NULL in a column declared NOT NULL.
    mysql.Execute("CREATE TABLE wide (id INT NOT NULL PRIMARY KEY, label VARCHAR(600), born DATE NOT NULL,"
                  " KEY by_label (label))");
    // The empty sql_mode lets MySQL store the zero date '0000-00-00', which then reaches Firebird
    // as NULL.
    mysql.Execute("SET STATEMENT sql_mode = '' FOR INSERT INTO wide VALUES"
                  " (1, 'a', '2000-01-01'), (2, 'b', '0000-00-00'), (3, NULL, '2001-01-01')");
    ListBothDatabases();
    Select(*form.List1, {"wide"});
    ClickSendToFirebird();

    ASSERT_EQ(Errors().size(), 2u) << BoxesShown();
    // Both refusals are reported, in this order: first the NOT NULL, which is added by an ALTER
    // after the rows are in, and then the index.
    EXPECT_EQ(Errors()[0],
              ExpectedReport("unsuccessful metadata update\n-Cannot make field born of table wide NOT NULL because"
                             " there are NULLs present",
                             "PushButton3_Click", 402, R"(ALTER TABLE "wide" ALTER "born" SET NOT NULL)"));
    EXPECT_EQ(Errors()[1],
              ExpectedReport("unsuccessful metadata update\n"
                             "-key size exceeds implementation restriction for index \"by_label\"",
                             "PushButton3_Click", 402, R"(CREATE INDEX "by_label" ON "wide" ("label"))"));
    FirebirdProbe probe(firebird.path());
    // Each row is kept even though both statements were refused.
    EXPECT_EQ(probe.Query("SELECT \"id\" FROM \"wide\" ORDER BY 1"), (Rows{{"1"}, {"2"}, {"3"}}));
    EXPECT_EQ(probe.Query("SELECT TRIM(RDB$CONSTRAINT_TYPE) FROM RDB$RELATION_CONSTRAINTS"
                          " WHERE RDB$RELATION_NAME = 'wide' AND RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'"),
              (Rows{{"PRIMARY KEY"}}))
        << "what the target takes is carried around what it refuses";
    // A single notice names each refused part, following the error boxes.
    const std::vector<QString> notices = dialogs.TextsOf(ShownBox::Kind::Message);
    ASSERT_EQ(notices.size(), 1u) << BoxesShown();
    EXPECT_TRUE(notices[0].contains("\n    Not carried: NOT NULL of column born: refused by the target, as reported."))
        << notices[0].toStdString();
    EXPECT_TRUE(notices[0].contains("\n    Not carried: index by_label: refused by the target, as reported."))
        << notices[0].toStdString();
}

TEST_F(StructureCarried, ATableWithoutKeysGetsOnlyItsColumnsAndRowsInEitherDirection)
{
    mysql.Execute("CREATE TABLE plain (id INT, name VARCHAR(20))");
    mysql.Execute("INSERT INTO plain VALUES (1, 'a')");
    mysql.Execute("CREATE VIEW plain_view AS SELECT * FROM plain");
    firebird.Execute("CREATE TABLE BARE (ID INTEGER, NAME VARCHAR(20))");
    firebird.Execute("INSERT INTO BARE VALUES (1, 'a')");
    ListBothDatabases();
    // The view is sent alongside its table, so one send covers both kinds of object.
    Select(*form.List1, {"plain", "plain_view"});
    ClickSendToFirebird();
    // The view arrives as a table of its rows; the notice says once what made it a view
    // is not carried.
    EXPECT_EQ(dialogs.TextsOf(ShownBox::Kind::Message),
              std::vector<QString>{"The tables were sent, with these remarks:\n"
                                   "\n"
                                   "The source database also holds what is not carried, to be made by hand:\n"
                                   "    1 view: plain_view."});
    // The boxes from the first send are cleared so the check after the second send sees only what
    // that send showed.
    dialogs.shown.clear();
    Select(*form.List2, {"BARE"});
    ClickSendToMySql();

    EXPECT_TRUE(dialogs.shown.empty()) << BoxesShown();
    FirebirdProbe probe(firebird.path());
    EXPECT_TRUE(probe.Query("SELECT 1 FROM RDB$INDICES WHERE RDB$RELATION_NAME = 'plain'").empty());
    // Two columns in each of the two tables make 4, and none of them got NOT NULL, a default or a
    // comment.
    EXPECT_EQ(probe.Query("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME IN ('plain', 'plain_view')"
                          " AND RDB$NULL_FLAG IS NULL AND RDB$DEFAULT_SOURCE IS NULL AND RDB$DESCRIPTION IS NULL"),
              (Rows{{"4"}}));
    EXPECT_EQ(probe.Query("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME IN ('plain', 'plain_view')"
                          " AND RDB$DESCRIPTION IS NULL"),
              (Rows{{"2"}}))
        << "a MySQL view's comment, the word VIEW, is not one anybody wrote";
    // BARE has no identity, so AUTO_INCREMENT is null and the line reads "next none". Its nullable
    // columns without defaults read "default NULL".
    EXPECT_EQ(MySqlTableStructureLines(mysql, "BARE"), (std::vector<std::string>{
        "next none comment ",
        "ID default NULL  comment ",
        "NAME default NULL  comment ",
    }));
    // Without a key, the VARCHAR(20) column arrives as text, unlike CODE above.
    EXPECT_EQ(MySqlColumns(mysql, "BARE"), (std::vector<std::string>{"ID int(11)", "NAME text"}));
}

}  // namespace
}  // namespace bramblecast::test
