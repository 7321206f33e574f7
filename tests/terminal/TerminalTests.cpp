// The terminal verbs as a script runs them: the built program as a process with no
// display, on the login details of a settings folder of the test's own, against the
// test servers; and the window's send of the same tables, to compare with.

#include "connections/access/SettingsStore.h"
#include "tests/catalogue/SendCommandFixture.h"
#include "tests/terminal/ProgramRun.h"
#include "catalogue/UnfinishedTables.h"
#include "transfer/CountedText.h"

#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>

#include <gtest/gtest.h>

namespace bramblecast::test {
namespace {

// Converts a std::string to a QString, for settings and program arguments.
QString Q(const std::string& text) { return QString::fromStdString(text); }

QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    // A file that does not open reads as the fixed text "(missing)", so a before/after comparison
    // still works.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// Every column's NOT NULL, identity and default, each key and index with its columns.
Rows FirebirdStructure(FirebirdProbe& probe, const std::string& table)
{
    // Comes first: one row per column in column order, giving its trimmed name, NULL flag,
    // identity type and default source.
    Rows structure = probe.Query(
        "SELECT TRIM(RDB$FIELD_NAME), RDB$NULL_FLAG, RDB$IDENTITY_TYPE, CAST(RDB$DEFAULT_SOURCE AS VARCHAR(200)) "
        "FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = " + FirebirdText(table) + " ORDER BY RDB$FIELD_POSITION");
    // Then one row per column of each index, in index name order and then column order. The LEFT
    // JOIN keeps plain indexes, whose constraint type is NULL. All rows go into one Rows value, so
    // a single comparison covers columns and keys together.
    for (auto& row : probe.Query(
             "SELECT TRIM(i.RDB$INDEX_NAME), i.RDB$UNIQUE_FLAG, TRIM(s.RDB$FIELD_NAME), TRIM(c.RDB$CONSTRAINT_TYPE), "
             "TRIM(i.RDB$FOREIGN_KEY) FROM RDB$INDICES i JOIN RDB$INDEX_SEGMENTS s ON s.RDB$INDEX_NAME = "
             "i.RDB$INDEX_NAME LEFT JOIN RDB$RELATION_CONSTRAINTS c ON c.RDB$INDEX_NAME = i.RDB$INDEX_NAME "
             "WHERE i.RDB$RELATION_NAME = " + FirebirdText(table) + " ORDER BY 1, s.RDB$FIELD_POSITION"))
        structure.push_back(std::move(row));
    return structure;
}

class TerminalTest : public SendCommandTest {
protected:
    // Saves the test's login details into the settings folder, so a run given no options reaches
    // the same databases the window uses.
    TerminalTest() { Remember(login); }

    // The login details as the setup window would have kept them.
    void Remember(const LoginDetails& remembered)
    {
        // The settings file sits in the temporary folder that `environment` names as
        // XDG_CONFIG_HOME.
        SettingsStore store(settings.filePath(QStringLiteral("Keltwick.ini")));
        store.SaveSetting(kMyServerKey, Q(remembered.myServer));
        store.SaveSetting(kMyPortKey, Q(remembered.myPort));
        store.SaveSetting(kMyUserKey, Q(remembered.myUser));
        store.SaveSetting(kMyPasswordKey, Q(remembered.myPassword));
        store.SaveSetting(kMyDatabaseKey, Q(remembered.myDatabase));
        store.SaveSetting(kFirebirdDatabaseKey, Q(remembered.fireBirdDatabase));
        store.SaveSetting(kFirebirdUserKey, Q(remembered.fireBirdUser));
        store.SaveSetting(kFirebirdPasswordKey, Q(remembered.fireBirdPassword));
    }

    // Each run reads `environment` as it is at that moment, so a test can insert or remove
    // variables between runs.
    ProgramRun Run(const QStringList& arguments) { return RunProgram(arguments, environment); }

    // Declared before `environment`: members start in declaration order, so the folder exists when
    // WithoutDisplay reads its path.
    QTemporaryDir settings;
    QProcessEnvironment environment = WithoutDisplay(settings.path());
};

// A MySQL account of the test's own that a password guards, with every right on the
// test's database.
class PasswordUser {
public:
    // The account may connect from any host ('%'). The password is pasted between quotes
    // unescaped, so it must hold no quote.
    PasswordUser(ScratchMySqlDatabase& mysql, std::string password)
        : mysql_(mysql), name_(UniqueName("pw")), password_(std::move(password))
    {
        mysql_.Execute("CREATE USER '" + name_ + "'@'%' IDENTIFIED BY '" + password_ + "'");
        mysql_.Execute("GRANT ALL ON `" + mysql_.name() + "`.* TO '" + name_ + "'@'%'");
    }
    // Drops the account through the same database object, which must therefore outlive this user.
    ~PasswordUser() { mysql_.Execute("DROP USER '" + name_ + "'@'%'"); }

    const std::string& Name() const { return name_; }
    const std::string& Password() const { return password_; }

private:
    ScratchMySqlDatabase& mysql_;
    std::string name_;
    std::string password_;
};

// What a run wrote, for failure messages.
std::string Shown(const ProgramRun& run)
{
    // Status, stdout and stderr on their own lines, appended to a failed expectation.
    return "\nstatus " + std::to_string(run.status) + "\nstdout: " + run.out.toStdString() +
           "\nstderr: " + run.err.toStdString();
}

TEST_F(TerminalTest, HelpVersionAndTheFileCheckRunWithoutADisplay)
{
    const ProgramRun help = Run({"--help"});
    EXPECT_EQ(help.status, 0) << Shown(help);
    // The general help must name each verb with its arguments.
    for (const char* verb : {"list mysql|firebird", "send --to firebird|mysql TABLE...", "delete mysql|firebird TABLE...",
                             "rename mysql|firebird OLD NEW"})
        EXPECT_TRUE(help.out.contains(QLatin1String(verb))) << verb << Shown(help);

    const ProgramRun send = Run({"send", "--help"});
    EXPECT_EQ(send.status, 0) << Shown(send);
    for (const char* option : {"--to", "--all", "--overwrite", "--skip-existing", "--quiet", "--mysql-host",
                               "--mysql-port", "--mysql-user", "--mysql-database", "--firebird-database",
                               "--firebird-user"})
        EXPECT_TRUE(send.out.contains(QLatin1String(option))) << option << Shown(send);

    const ProgramRun version = Run({"--version"});
    EXPECT_EQ(version.status, 0);
    // The version line is compared exactly, newline included.
    EXPECT_EQ(version.out, "Bramblecast 1.0\n");

    const ProgramRun check = Run({"--check-files"});
    EXPECT_EQ(check.status, 0) << Shown(check);
    EXPECT_TRUE(check.out.contains("sample database: ")) << Shown(check);
}

TEST_F(TerminalTest, UsageErrorsExitTwoAndSendNothing)
{
    // "people" exists, so each "send … people" below fails only on its options, not on a missing
    // table.
    mysql.Execute("CREATE TABLE people (id INT)");
    // In order: an unknown verb, list with no side, an unknown side, an unknown option, send
    // without --to, an unknown target, no tables, both --overwrite and --skip-existing, delete
    // with no table, and rename with one name. Every one must exit 2 and say why on stderr.
    for (const QStringList& arguments :
         {QStringList{"frobnicate"}, QStringList{"list"}, QStringList{"list", "oracle"},
          QStringList{"list", "mysql", "--bogus"}, QStringList{"send", "people"},
          QStringList{"send", "--to", "oracle", "people"}, QStringList{"send", "--to", "firebird"},
          QStringList{"send", "--to", "firebird", "--overwrite", "--skip-existing", "people"},
          QStringList{"delete", "mysql"}, QStringList{"rename", "mysql", "people"}}) {
        const ProgramRun run = Run(arguments);
        EXPECT_EQ(run.status, 2) << arguments.join(' ').toStdString() << Shown(run);
        EXPECT_FALSE(run.err.isEmpty()) << arguments.join(' ').toStdString();
    }
    // A name the database does not hold stops the run before any table is sent.
    const ProgramRun missing = Run({"send", "--to", "firebird", "people", "nobody"});
    EXPECT_EQ(missing.status, 2) << Shown(missing);
    EXPECT_EQ(missing.err, "bramblecast: nobody: there is no such table in the MySQL database\n");
    FirebirdProbe probe(firebird.path());
    // No user table in the Firebird file shows that the run stopped before creating anything.
    EXPECT_EQ(probe.Query("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0"), (Rows{{"0"}}));
}

TEST_F(TerminalTest, ListWritesTheNamesAsTheWindowsListsShowThemAndNeverWritesTheSettings)
{
    // Two names differ only in case, and sys_config is left out of the expected list. The names
    // come back sorted without regard to case, with "Alpha" before "alpha".
    for (const char* table : {"beta", "Alpha", "sys_config", "gamma", "alpha"})
        mysql.Execute(std::string("CREATE TABLE `") + table + "` (id INT)");
    firebird.Execute("CREATE TABLE ZED (ID INTEGER)");
    // The quoted lower-case "abc" sorts before ZED for the same reason.
    firebird.Execute("CREATE TABLE \"abc\" (ID INTEGER)");
    const QString settingsFile = settings.filePath(QStringLiteral("Keltwick.ini"));
    // Taken before any run, so the check at the end proves that listing left the settings file
    // byte for byte as it was.
    const QByteArray before = FileBytes(settingsFile);

    const ProgramRun mysqlList = Run({"list", "mysql"});
    EXPECT_EQ(mysqlList.status, 0) << Shown(mysqlList);
    EXPECT_EQ(mysqlList.out, "Alpha\nalpha\nbeta\ngamma\n");
    EXPECT_EQ(mysqlList.err, "");
    const ProgramRun firebirdList = Run({"list", "firebird"});
    EXPECT_EQ(firebirdList.status, 0) << Shown(firebirdList);
    EXPECT_EQ(firebirdList.out, "abc\nZED\n");

    EXPECT_EQ(FileBytes(settingsFile), before);
}

TEST_F(TerminalTest, OptionsAndEnvironmentPasswordsTakeThePlaceOfTheRememberedDetails)
{
    mysql.Execute("CREATE TABLE people (id INT)");
    firebird.Execute("CREATE TABLE SALES (ID INTEGER)");
    const PasswordUser user(mysql, "open-sesame-7");
    // Every remembered MySQL field and the Firebird database and user are made wrong. Only options
    // and the environment can then make a run work.
    LoginDetails wrong = login;
    wrong.myServer = "127.0.0.1";
    wrong.myPort = "1";
    wrong.myUser = "nobody";
    wrong.myPassword = "not the password";
    wrong.myDatabase = "no_such_database";
    wrong.fireBirdDatabase = settings.filePath("missing.fdb").toStdString();
    wrong.fireBirdUser = "NOBODY";
    Remember(wrong);

    // With only the wrong remembered details, the listing must fail to open MySQL and exit 2.
    const ProgramRun remembered = Run({"list", "mysql"});
    EXPECT_EQ(remembered.status, 2) << Shown(remembered);
    EXPECT_TRUE(remembered.err.startsWith("bramblecast: the MySQL database does not open: ")) << Shown(remembered);

    // The password comes from the environment, and host, port, user and database from options.
    // Together they replace all of the wrong remembered details.
    environment.insert(QStringLiteral("BRAMBLECAST_MYSQL_PASSWORD"), Q(user.Password()));
    const ProgramRun overridden =
        Run({"list", "mysql", "--mysql-host", Q(login.myServer), "--mysql-port", Q(login.myPort), "--mysql-user",
             Q(user.Name()), "--mysql-database", Q(login.myDatabase)});
    EXPECT_EQ(overridden.status, 0) << Shown(overridden);
    EXPECT_EQ(overridden.out, "people\n");

    const ProgramRun firebirdOverridden =
        Run({"list", "firebird", "--firebird-database", Q(firebird.path()), "--firebird-user", "SYSDBA"});
    EXPECT_EQ(firebirdOverridden.status, 0) << Shown(firebirdOverridden);
    EXPECT_EQ(firebirdOverridden.out, "SALES\n");
}

TEST_F(TerminalTest, AWrongPasswordExitsTwoWithTheEnginesReasonBeforeAnyTable)
{
    CreateNumberedTable(mysql, "people", 3);
    // The wrong password in the environment takes the place of the remembered right one.
    environment.insert(QStringLiteral("BRAMBLECAST_MYSQL_PASSWORD"), QStringLiteral("certainly not the password"));

    const ProgramRun run = Run({"send", "--to", "firebird", "--all"});

    EXPECT_EQ(run.status, 2) << Shown(run);
    EXPECT_TRUE(run.err.startsWith("bramblecast: the MySQL database does not open: ")) << Shown(run);
    EXPECT_TRUE(run.err.contains("Access denied")) << Shown(run);
    // The engine's reason is kept on a single line: exactly one newline on stderr.
    EXPECT_EQ(run.err.count('\n'), 1) << Shown(run);
    FirebirdProbe probe(firebird.path());
    EXPECT_EQ(probe.Query("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0"), (Rows{{"0"}}));
}

TEST_F(TerminalTest, AFirebirdFileHeldByAnotherProcessExitsTwoWithTheEnginesMessage)
{
    // This process keeps the file open, so the program's own embedded engine cannot attach to it.
    FirebirdProbe holder(firebird.path());
    holder.Query("SELECT 1 FROM RDB$DATABASE");

    const ProgramRun run = Run({"list", "firebird"});

    EXPECT_EQ(run.status, 2) << Shown(run);
    EXPECT_TRUE(run.err.contains("Database already opened with engine instance, incompatible with current"))
        << Shown(run);
}

TEST_F(TerminalTest, AFirebirdServerDatabaseTakesItsPasswordFromTheEnvironmentOrAsksForIt)
{
    ScratchFirebirdServerDatabase served;
    served.Execute("CREATE TABLE SERVED (ID INTEGER)");
    const LoginDetails server = served.Login();
    const QStringList list{"list", "firebird", "--firebird-database", Q(server.fireBirdDatabase), "--firebird-user",
                           Q(server.fireBirdUser)};

    // The password remembered for the embedded file is not sent to the server.
    const ProgramRun none = Run(list);
    EXPECT_EQ(none.status, 2) << Shown(none);
    EXPECT_TRUE(none.err.startsWith("bramblecast: the Firebird database does not open: ")) << Shown(none);

    environment.insert(QStringLiteral("BRAMBLECAST_FIREBIRD_PASSWORD"), Q(server.fireBirdPassword));
    const ProgramRun given = Run(list);
    EXPECT_EQ(given.status, 0) << Shown(given);
    EXPECT_EQ(given.out, "SERVED\n");

    environment.remove(QStringLiteral("BRAMBLECAST_FIREBIRD_PASSWORD"));
    // With the variable gone, the program must prompt on the terminal; the password is typed once
    // the prompt shows.
    const ProgramRun asked = RunProgramOnTerminal(list, environment, "Firebird password for ",
                                                  QByteArray::fromStdString(server.fireBirdPassword + "\n"));
    EXPECT_EQ(asked.status, 0) << Shown(asked);
    // The terminal turns each newline into "\r\n".
    EXPECT_TRUE(asked.out.endsWith("SERVED\r\n")) << Shown(asked);
    EXPECT_FALSE(asked.out.contains(Q(server.fireBirdPassword))) << "the password is not echoed";
}

// A small shop whose tables both engines hold exactly, so both sends are plain copies.
void CreatePlainMySqlShop(ScratchMySqlDatabase& mysql)
{
    // The rows hold quotes, backslashes, non-ASCII names, binary data, NULLs, empty values and a
    // leap day. The tables have a unique key and a foreign key with ON DELETE CASCADE.
    mysql.Execute("CREATE TABLE customers (id INT NOT NULL AUTO_INCREMENT PRIMARY KEY, name VARCHAR(40) NOT NULL, "
                  "balance DECIMAL(10,2) DEFAULT 0.00, born DATE, note TEXT, photo BLOB, UNIQUE KEY by_name (name))");
    mysql.Execute("INSERT INTO customers (name, balance, born, note, photo) VALUES "
                  "('O''Brien', 12.50, '1970-01-05', 'back\\\\slash \"quoted\"', X'00FF10'), "
                  "('Zoë Ångström', -0.01, NULL, '', NULL), ('plain', NULL, '2024-02-29', NULL, X'')");
    mysql.Execute("CREATE TABLE invoices (id INT NOT NULL PRIMARY KEY, customer INT, total DOUBLE, issued DATETIME, "
                  "CONSTRAINT invoice_customer FOREIGN KEY (customer) REFERENCES customers (id) ON DELETE CASCADE)");
    mysql.Execute("INSERT INTO invoices VALUES (1, 1, 0.1, '2024-01-02 03:04:05'), (2, 2, 1e300, NULL), "
                  "(3, NULL, -2.5, '1999-12-31 23:59:59')");
}

TEST_F(TerminalTest, SendAllToFirebirdMakesTheTablesTheWindowMakesAndExitsZero)
{
    CreatePlainMySqlShop(mysql);
    // A second target file, so the terminal's send and the window's send write to different files
    // that can be compared afterwards.
    ScratchFirebirdFile terminalTarget;

    const ProgramRun run =
        Run({"send", "--to", "firebird", "--all", "--firebird-database", Q(terminalTarget.path())});
    // Then the window sends the same two tables to the test's own Firebird file, for comparison.
    ListBothDatabases();
    Select(*form.List1, {"customers", "invoices"});
    ClickSendToFirebird();

    EXPECT_TRUE(dialogs.shown.empty()) << BoxesShown();
    EXPECT_EQ(run.status, 0) << Shown(run);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "") << "no progress line where stderr is not a terminal";
    FirebirdProbe byWindow(firebird.path());
    FirebirdProbe byTerminal(terminalTarget.path());
    // Columns, keys and rows must match table by table. The row count of 3 keeps two empty results
    // from passing as equal.
    for (const std::string table : {"customers", "invoices"}) {
        SCOPED_TRACE(table);
        EXPECT_EQ(FirebirdColumns(byTerminal, table), FirebirdColumns(byWindow, table));
        EXPECT_EQ(FirebirdStructure(byTerminal, table), FirebirdStructure(byWindow, table));
        const std::string rows = "SELECT * FROM \"" + table + "\" ORDER BY 1";
        EXPECT_EQ(byTerminal.Query(rows).size(), 3u);
        EXPECT_EQ(byTerminal.Query(rows), byWindow.Query(rows));
    }
}

TEST_F(TerminalTest, SendAllToMySqlMakesTheTablesTheWindowMakesAndExitsZero)
{
    // The same shop on the Firebird side: an identity key, UTF8 text, a numeric default, a text
    // and a binary blob, a unique constraint and a reference.
    firebird.Execute("CREATE TABLE CUSTOMERS (ID INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, "
                     "NAME VARCHAR(40) CHARACTER SET UTF8 NOT NULL, BALANCE NUMERIC(10,2) DEFAULT 0, BORN DATE, "
                     "NOTE BLOB SUB_TYPE TEXT CHARACTER SET UTF8, PHOTO BLOB, CONSTRAINT BY_NAME UNIQUE (NAME))");
    firebird.Execute("INSERT INTO CUSTOMERS (NAME, BALANCE, BORN, NOTE, PHOTO) VALUES ('O''Brien', 12.50, "
                     "'1970-01-05', 'back\\slash \"quoted\"', x'00FF10')");
    firebird.Execute("INSERT INTO CUSTOMERS (NAME, BALANCE, NOTE) VALUES ('Zoë', -0.01, '')");
    firebird.Execute("CREATE TABLE INVOICES (ID INTEGER NOT NULL PRIMARY KEY, CUSTOMER INTEGER REFERENCES "
                     "CUSTOMERS (ID), TOTAL DOUBLE PRECISION, ISSUED TIMESTAMP)");
    firebird.Execute("INSERT INTO INVOICES VALUES (1, 1, 0.1, '2024-01-02 03:04:05')");
    firebird.Execute("INSERT INTO INVOICES VALUES (2, NULL, 1e300, NULL)");
    ScratchMySqlDatabase terminalTarget;

    // The terminal sends to a MySQL database of its own, while the window sends to the test's
    // database, whose SHOW CREATE TABLE and rows are the reference.
    const ProgramRun run = Run({"send", "--to", "mysql", "--all", "--mysql-database", Q(terminalTarget.name())});
    ListBothDatabases();
    Select(*form.List2, {"CUSTOMERS", "INVOICES"});
    ClickSendToMySql();

    EXPECT_TRUE(dialogs.shown.empty()) << BoxesShown();
    EXPECT_EQ(run.status, 0) << Shown(run);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    for (const std::string table : {"CUSTOMERS", "INVOICES"}) {
        SCOPED_TRACE(table);
        const std::string create = "SHOW CREATE TABLE `" + table + "`";
        EXPECT_EQ(terminalTarget.Query(create), mysql.Query(create));
        const std::string rows = "SELECT * FROM `" + table + "` ORDER BY 1";
        // Two rows per table were inserted above, so matching results cannot both be empty.
        EXPECT_EQ(terminalTarget.Query(rows).size(), 2u);
        EXPECT_EQ(terminalTarget.Query(rows), mysql.Query(rows));
    }
}

TEST_F(TerminalTest, ARefusedRowExitsOneWithOneLineNamingTheTableAndItsInsert)
{
    CreateNumberedTable(mysql, "people", 3);
    // Once the command has made "people", a trigger refuses its second row.
    firebird.Execute("CREATE EXCEPTION refused 'refused for the test'");
    // A DDL trigger runs after each CREATE TABLE. When the table is "people", it creates a BEFORE
    // INSERT trigger that raises the exception for id 2.
    firebird.Execute("CREATE TRIGGER refuse_second_row AFTER CREATE TABLE AS BEGIN "
                     "IF (RDB$GET_CONTEXT('DDL_TRIGGER', 'OBJECT_NAME') = 'people') THEN EXECUTE STATEMENT "
                     "'CREATE TRIGGER \"people_refused\" FOR \"people\" BEFORE INSERT AS BEGIN "
                     "IF (NEW.\"id\" = 2) THEN EXCEPTION refused; END'; END");

    const ProgramRun run = Run({"send", "--to", "firebird", "people"});

    // A refused row gives exit 1, one stderr line with the engine's message and the failed INSERT,
    // and the summary on stdout. Rows 1 and 3 remain, so the copy went on past the refused row.
    EXPECT_EQ(run.status, 1) << Shown(run);
    EXPECT_EQ(run.err,
              "people: exception 1 -REFUSED -refused for the test -At trigger 'people_refused' line: 1, col: 92 "
              "in Quorrel11/7/2013.Form2.PushButton3_Click at line 302 sql: INSERT INTO \"people\" VALUES(2, "
              "'row 2')\n")
        << Shown(run);
    EXPECT_TRUE(run.out.startsWith("The tables were sent, with these remarks:\n\npeople: ")) << Shown(run);
    FirebirdProbe probe(firebird.path());
    EXPECT_EQ(probe.Query("SELECT \"id\" FROM \"people\" ORDER BY 1"), (Rows{{"1"}, {"3"}}));
}

TEST_F(TerminalTest, AnExistingTableIsAnErrorUnlessTheOptionsSayToReplaceOrLeaveIt)
{
    CreateNumberedTable(mysql, "kept", 3);
    CreateNumberedTable(mysql, "fresh", 2);
    firebird.Execute("CREATE TABLE \"kept\" (\"old\" INTEGER)");
    firebird.Execute("INSERT INTO \"kept\" VALUES (7)");
    // The embedded engine lets one process at a time have the file: each look opens it anew.
    const auto query = [&](const std::string& select) { return FirebirdProbe(firebird.path()).Query(select); };
    const auto keptRows = [&] { return query("SELECT * FROM \"kept\" ORDER BY 1"); };

    // Without either option, "kept" is reported and left with its old row, while "fresh" is still
    // sent; the run exits 1.
    const ProgramRun neither = Run({"send", "--to", "firebird", "kept", "fresh"});
    EXPECT_EQ(neither.status, 1) << Shown(neither);
    EXPECT_EQ(neither.err, "kept: not sent: the target database has a table of this name already; --overwrite "
                           "replaces it, --skip-existing leaves it\n");
    EXPECT_EQ(keptRows(), (Rows{{"7"}}));
    EXPECT_EQ(query("SELECT COUNT(*) FROM \"fresh\""), (Rows{{"2"}})) << "the other table went on";

    // "fresh" exists from the first run too, so both tables are skipped and nothing is an error.
    const ProgramRun skipped = Run({"send", "--to", "firebird", "--skip-existing", "kept", "fresh"});
    EXPECT_EQ(skipped.status, 0) << Shown(skipped);
    EXPECT_EQ(skipped.err, "");
    EXPECT_EQ(keptRows(), (Rows{{"7"}}));

    // Only --overwrite replaces "kept" with the three numbered rows.
    const ProgramRun replaced = Run({"send", "--to", "firebird", "--overwrite", "kept"});
    EXPECT_EQ(replaced.status, 0) << Shown(replaced);
    EXPECT_EQ(replaced.err, "");
    EXPECT_EQ(keptRows(), (Rows{{"1", "row 1"}, {"2", "row 2"}, {"3", "row 3"}}));
}

TEST_F(TerminalTest, AWidenedColumnExitsOneWithTheNoticeOnStdoutAndQuietLeavesOnlyFailures)
{
    // 18446744073709551615 is 2^64 − 1, the largest BIGINT UNSIGNED value. The expected notice
    // says the column became VARCHAR(20).
    mysql.Execute("CREATE TABLE big (id BIGINT UNSIGNED)");
    mysql.Execute("INSERT INTO big VALUES (18446744073709551615)");

    // A widened column still copies the row but exits 1, with the notice on stdout and nothing on
    // stderr.
    const ProgramRun run = Run({"send", "--to", "firebird", "big"});
    EXPECT_EQ(run.status, 1) << Shown(run);
    EXPECT_TRUE(run.out.contains("big: 1 row copied.\n    Column id became VARCHAR(20)")) << Shown(run);
    EXPECT_EQ(run.err, "");

    // --overwrite is needed because "big" now exists. --quiet hides the notice, yet the exit
    // status stays 1.
    const ProgramRun quiet = Run({"send", "--to", "firebird", "--overwrite", "--quiet", "big"});
    EXPECT_EQ(quiet.status, 1) << Shown(quiet);
    EXPECT_EQ(quiet.out, "");
    EXPECT_EQ(quiet.err, "");
}

TEST_F(TerminalTest, OnATerminalEachTableHasAProgressLineRedrawnInPlace)
{
    // 1,500 rows make the count show a thousands separator.
    CreateNumberedTable(mysql, "customers", 1500);
    CreateNumberedTable(mysql, "orders", 20);

    const ProgramRun shown = RunProgramOnTerminal({"send", "--to", "firebird", "--all"}, environment);

    EXPECT_EQ(shown.status, 0) << Shown(shown);
    // "\r" returns to the start of the line and ESC [K clears the rest, so each count overwrites
    // the last one. The final count ends with "\r\n".
    EXPECT_TRUE(shown.out.contains("\rorders: 0 of 20\x1b[K")) << Shown(shown);
    EXPECT_TRUE(shown.out.contains("\rorders: 20 of 20\x1b[K\r\n")) << Shown(shown);
    EXPECT_TRUE(shown.out.contains("\rcustomers: 1,500 of 1,500\x1b[K\r\n")) << Shown(shown);
    EXPECT_LT(shown.out.indexOf("orders: 0"), shown.out.indexOf("customers: 0"))
        << "from the bottom of the list up, as the window sends them";

    const ProgramRun quiet =
        RunProgramOnTerminal({"send", "--to", "firebird", "--all", "--overwrite", "--quiet"}, environment);
    EXPECT_EQ(quiet.status, 0) << Shown(quiet);
    EXPECT_EQ(quiet.out, "");
}

TEST_F(TerminalTest, APasswordIsAskedOnTheTerminalWithoutEchoWhenNoneIsGivenOrRememberedForTheUser)
{
    mysql.Execute("CREATE TABLE people (id INT)");
    const PasswordUser user(mysql, "open-sesame-7");

    // The remembered password is root's, and is not sent for another user.
    const ProgramRun run =
        RunProgramOnTerminal({"list", "mysql", "--mysql-user", Q(user.Name())}, environment, "MySQL password for ",
                             QByteArray::fromStdString(user.Password() + "\n"));

    EXPECT_EQ(run.status, 0) << Shown(run);
    // The prompt names the user and the server.
    EXPECT_TRUE(run.out.startsWith(Q("MySQL password for " + user.Name() + " on " + login.myServer + ": ")))
        << Shown(run);
    EXPECT_TRUE(run.out.endsWith("people\r\n")) << Shown(run);
    EXPECT_FALSE(run.out.contains(Q(user.Password()))) << "the password is not echoed";
}

TEST_F(TerminalTest, DeleteDropsTheNamedTablesAndKeepsOneAnotherTableRefersTo)
{
    mysql.Execute("CREATE TABLE parent (id INT PRIMARY KEY)");
    mysql.Execute("CREATE TABLE child (id INT, parent INT, CONSTRAINT child_parent FOREIGN KEY (parent) "
                  "REFERENCES parent (id))");
    mysql.Execute("CREATE TABLE lone (id INT)");
    firebird.Execute("CREATE TABLE GONE (ID INTEGER)");

    // Deleting "parent" alone is refused with exit 1, naming the table and key that refer to it.
    const ProgramRun held = Run({"delete", "mysql", "parent"});
    EXPECT_EQ(held.status, 1) << Shown(held);
    EXPECT_EQ(held.err, "parent is referenced by child (key child_parent); delete child first or with it\n");

    // Named together with its child, in any order, "parent" is dropped along with the others.
    const ProgramRun all = Run({"delete", "mysql", "parent", "lone", "child"});
    EXPECT_EQ(all.status, 0) << Shown(all);
    EXPECT_EQ(all.err, "");
    EXPECT_TRUE(mysql.Query("SHOW TABLES").empty());

    const ProgramRun firebirdDelete = Run({"delete", "firebird", "GONE"});
    EXPECT_EQ(firebirdDelete.status, 0) << Shown(firebirdDelete);
    EXPECT_EQ(Run({"list", "firebird"}).out, "");
}

TEST_F(TerminalTest, RenameRenamesOnEitherSideAndSaysWhyWhenFirebirdRefuses)
{
    CreateNumberedTable(mysql, "old_name", 2);
    CreateNumberedTable(firebird, "OLD", 2);
    firebird.Execute("CREATE TABLE HELD (ID INTEGER)");
    // The view depends on HELD, so Firebird refuses to rename HELD.
    firebird.Execute("CREATE VIEW WATCHER AS SELECT ID FROM HELD");

    const ProgramRun mysqlRename = Run({"rename", "mysql", "old_name", "new_name"});
    EXPECT_EQ(mysqlRename.status, 0) << Shown(mysqlRename);
    EXPECT_EQ(mysql.Query("SELECT COUNT(*) FROM new_name"), (Rows{{"2"}}));

    const ProgramRun firebirdRename = Run({"rename", "firebird", "OLD", "NEW"});
    EXPECT_EQ(firebirdRename.status, 0) << Shown(firebirdRename);
    // The listing confirms the rename: names sorted, OLD gone, NEW present.
    EXPECT_EQ(Run({"list", "firebird"}).out, "HELD\nNEW\nWATCHER\n");

    const ProgramRun refused = Run({"rename", "firebird", "HELD", "OTHER"});
    EXPECT_EQ(refused.status, 1) << Shown(refused);
    EXPECT_TRUE(refused.err.startsWith("HELD: ")) << Shown(refused);
    EXPECT_TRUE(refused.err.contains("WATCHER")) << Shown(refused);
    // The refused rename leaves the tables as they were.
    EXPECT_EQ(Run({"list", "firebird"}).out, "HELD\nNEW\nWATCHER\n");
}

// A copy ended from outside: the program killed outright (SIGKILL, as a logout or a
// power cut ends it), or interrupted with Ctrl-C. Killed, it leaves nothing that passes
// for a whole table and the next listing names what it left; interrupted, it stops after
// the group being written as Esc stops the window's copy.
class EndedFromOutside : public TerminalTest {
protected:
    // Enough rows that the copy is still under way when the first committed rows become visible.
    // The tests assert that the kill landed mid-copy.
    static constexpr int kRows = 250000;

    // The rows of a MySQL table another connection can see: those committed.
    std::int64_t MySqlRows(const std::string& table)
    {
        // A missing table or any failed query counts as zero rows, so `due` stays false until the
        // copy has committed something.
        try {
            return std::stoll(mysql.Query("SELECT COUNT(*) FROM `" + table + "`").at(0).at(0).value());
        } catch (const std::exception&) {
            return 0;
        }
    }
};

TEST_F(EndedFromOutside, KilledMidCopyToMySqlLeavesATableThatTheNextListingNamesWithItsRows)
{
    CreateNumberedTable(firebird, "big", kRows);
    bool killed = false;
    // The kill is sent as soon as another connection sees committed rows in "big".
    const ProgramRun run = RunProgramUntil({"send", "--to", "mysql", "big"}, environment,
                                           [&] { return MySqlRows("big") > 0; }, SIGKILL, killed);
    ASSERT_TRUE(killed) << Shown(run);
    // The server finishes what the killed program had asked of it before it lets go.
    ASSERT_EQ(OtherMySqlConnections(), "0");
    // Some rows must have been kept, but not all of them.
    const std::int64_t left = MySqlRows("big");
    ASSERT_GT(left, 0);
    ASSERT_LT(left, kRows);

    // Both the notice and the listing's warning give the row count with thousands separators.
    EXPECT_EQ(UnfinishedTablesNotice(login), "This table holds a copy that did not complete: it is not whole.\n\n"
                                             "MySQL:\n    big (" + GroupedNumber(left) + " rows)\n\n"
                                             "Delete it, or send its table again.");
    // A table left unfinished still lists with exit 0; the warning goes to stderr only.
    const ProgramRun listed = Run({"list", "mysql"});
    EXPECT_EQ(listed.status, 0) << Shown(listed);
    EXPECT_EQ(listed.out, "big\n");
    EXPECT_EQ(listed.err, Q("bramblecast: big: not whole: a copy that did not complete left it with " +
                            GroupedNumber(left) + " rows; delete it or send its table again\n"));
}

// Through a Firebird server, which the test reads while the program writes: an overwrite
// killed in the middle costs none of the old table's rows.
TEST_F(EndedFromOutside, KilledMidOverwriteThroughAFirebirdServerKeepsTheOldTableWhole)
{
    // The login now points at the served database and is remembered, so the program writes through
    // the server while the test reads along.
    ScratchFirebirdServerDatabase served;
    login = Logins(mysql, served);
    Remember(login);
    CreateNumberedTable(mysql, "big", kRows);
    served.Execute("CREATE TABLE \"big\" (\"old\" VARCHAR(10))");
    served.Execute("INSERT INTO \"big\" VALUES ('it''s old')");
    served.Execute("INSERT INTO \"big\" VALUES (NULL)");
    // True once "big (incomplete)" holds rows: the new copy is written under that name while the
    // old "big" still stands. Until that table exists, the query throws and counts as false.
    auto filled = [&] {
        try {
            return FirebirdProbe(served.Login()).Query("SELECT COUNT(*) FROM \"big (incomplete)\"").at(0).at(0) != "0";
        } catch (const std::exception&) {
            return false;
        }
    };
    bool killed = false;
    const ProgramRun run = RunProgramUntil({"send", "--to", "firebird", "--overwrite", "big"}, environment, filled,
                                           SIGKILL, killed);
    ASSERT_TRUE(killed) << Shown(run);

    FirebirdProbe probe(served.Login());
    // The server finishes what the killed program had asked of it before it lets go.
    for (int waited = 0; waited < 200 && probe.Query("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID "
                                                     "<> CURRENT_CONNECTION AND MON$SYSTEM_FLAG = 0")
                                             .at(0)
                                             .at(0) != "0";
         ++waited)
        QThread::msleep(50);
    // Both old rows survive unchanged; NULLS LAST fixes their order.
    EXPECT_EQ(probe.Query("SELECT * FROM \"big\" ORDER BY 1 NULLS LAST"), (Rows{{"it's old"}, {std::nullopt}}));
    const std::string left = probe.Query("SELECT COUNT(*) FROM \"big (incomplete)\"").at(0).at(0).value();
    EXPECT_EQ(UnfinishedTablesNotice(login), "This table holds a copy that did not complete: it is not whole.\n\n"
                                             "Firebird:\n    big (incomplete) (" + GroupedNumber(std::stoll(left)) +
                                                 " rows)\n\nDelete it, or send its table again.");
}

TEST_F(EndedFromOutside, CtrlCStopsAfterTheGroupBeingWrittenAndStartsNoOtherTable)
{
    CreateNumberedTable(firebird, "big", kRows);
    // A one-row table named after "big", which must never be started once the run is interrupted.
    CreateNumberedTable(firebird, "a_next", 1);
    bool interrupted = false;
    const ProgramRun run = RunProgramUntil({"send", "--to", "mysql", "big", "a_next"}, environment,
                                           [&] { return MySqlRows("big") > 0; }, SIGINT, interrupted);
    ASSERT_TRUE(interrupted) << Shown(run);

    // Interrupted, the run exits 1. The rows committed so far are kept as "big (incomplete)" and
    // reported on stdout with the tables not started.
    EXPECT_EQ(run.status, 1) << Shown(run);
    const std::int64_t kept = MySqlRows("big (incomplete)");
    EXPECT_GT(kept, 0);
    EXPECT_LT(kept, kRows);
    EXPECT_EQ(run.out, Q("The tables were sent, with these remarks:\n\nbig: stopped, as you asked, after " +
                         GroupedNumber(kept) + " committed rows; what was copied is kept as big (incomplete).\n\n"
                         "Not started, as the command was stopped: a_next.\n"));
    // That name is the only table in the database: no "big" and no "a_next" were made.
    EXPECT_EQ(mysql.Query("SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE()"),
              (Rows{{"big (incomplete)"}}));
}

}  // namespace
}  // namespace bramblecast::test
