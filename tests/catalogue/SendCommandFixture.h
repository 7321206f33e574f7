#pragma once

// The main window offscreen with real databases behind it, for driving the two send
// commands the way a person does: fill the lists, select, click, answer the boxes.

#include "tests/support/FirebirdProbe.h"
#include "catalogue/Form2.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestDatabases.h"
#include "tests/support/WindowTesting.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// Box texts in failure messages as text, not as arrays of UTF-16 units.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace bramblecast::test {

// The bytes a value holds, for messages about values that may be long or binary.
std::string Shown(const std::optional<std::string>& value);

// CONVERT(X'...' USING utf8mb4) for text, X'...' for bytes: literals whose meaning does
// not depend on any escaping rule, for setting up tables independently of the code
// under test.
std::string MySqlText(const std::string& bytes);
std::string MySqlBytes(const std::string& bytes);
// The bytes in upper-case hexadecimal digits, as MySQL's HEX() writes them.
std::string HexOf(const std::string& bytes);
// '...' with quotes doubled, or x'...' for bytes, for Firebird set-up statements.
std::string FirebirdText(const std::string& bytes);
std::string FirebirdBytes(const std::string& bytes);

// `length` bytes running through every byte value, starting at `first`.
std::string EveryByte(std::size_t length, unsigned first = 0);
// Exactly `length` bytes of valid UTF-8 built from `pattern`, ASCII-padded at the end.
std::string TextOfLength(std::size_t length, const std::string& pattern);

// The error report as the send commands show it, built here from its parts so that
// the test states the exact text.
QString ExpectedReport(const std::string& description, const char* handler, int line, const std::string& sql);

// Each column of a Firebird table as "NAME TYPE", the type as read from the system
// tables: SMALLINT, INTEGER, BIGINT, NUMERIC(18,4), DECIMAL(9,2), FLOAT, DOUBLE
// PRECISION, DATE, TIME, TIMESTAMP, BOOLEAN, CHAR(n), VARCHAR(n), VARCHAR(n) OCTETS,
// VARCHAR(n) UTF8, BLOB TEXT, BLOB TEXT UTF8, BLOB BINARY (n in characters for UTF8,
// in bytes otherwise).
std::vector<std::string> FirebirdColumns(FirebirdProbe& probe, const std::string& table);
// Each column of a MySQL table as "name type", the type as information_schema writes it.
std::vector<std::string> MySqlColumns(ScratchMySqlDatabase& mysql, const std::string& table);

class SendCommandTest : public ::testing::Test {
protected:
    // The MySQL database on the test server or on `server`, with the given default
    // character sets of both databases (empty: Firebird's NONE).
    SendCommandTest();
    SendCommandTest(const MySqlServer& server, const std::string& mysqlCharacterSet,
                    const std::string& firebirdCharacterSet, const std::string& firebirdFolder = "");
    void SetUp() override;

    // Both lists from the databases, as "Next >" fills them.
    void ListBothDatabases();
    // Selects exactly these entries of the list (by exact text) and makes the first of
    // them the current item.
    void Select(QListWidget& list, const QStringList& names);
    void ClickSendToFirebird();
    void ClickSendToMySql();

    std::vector<QString> Errors() const { return dialogs.TextsOf(ShownBox::Kind::Error); }
    std::vector<QString> Questions() const { return dialogs.TextsOf(ShownBox::Kind::Question); }
    // The statement number of each error report, in order.
    std::vector<int> ReportedLines() const;
    // The number of MySQL connections to the test's database besides the one asking,
    // once the server has finished with those that were closed (it lets go of a closed
    // connection a moment after the client).
    std::string OtherMySqlConnections();
    // Every box shown, for failure messages.
    std::string BoxesShown() const;

    // Runs `work` once, from inside the copy, when the progress bar first reaches
    // `percent`.
    void AtProgress(int percent, std::function<void()> work);
    // Closes the window from the event loop once the progress bar reaches `percent`,
    // as a person who closes it in the middle of a copy.
    void CloseWindowAtProgress(int percent);
    // After a command that closing the window ended: the program was asked once to end,
    // the command is over without a box, and neither of its connections is left open.
    void ExpectEndedByClosingWithBothConnectionsClosed(const QSignalSpy& programEnds);

    ScratchMySqlDatabase mysql;
    ScratchFirebirdFile firebird;
    LoginDetails login;
    int loginReads = 0;
    ScriptedDialogs dialogs;
    Form2 form;
    // Every value the progress bar took, in order.
    std::vector<int> progress;
};

}  // namespace bramblecast::test
