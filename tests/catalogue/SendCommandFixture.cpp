/*
 * The shared fixture and helpers for the send-command tests, which drive the real form against a
 * scratch MySQL database and a scratch Firebird file. The constructor opens both databases and
 * reads login details from them. It also gives the form a login callback that counts its calls, so
 * a test can tell whether a command opened connections. SetUp shows the form and records every
 * progress-bar value. Tests then fill the lists, select, click and read the scripted dialogs. Free
 * functions write literals from raw bytes for set-up statements, and read column types back from
 * each engine's catalogue for comparison.
 */
#include "tests/catalogue/SendCommandFixture.h"

#include "catalogue/TableListing.h"

#include <QProgressBar>
#include <QRegularExpression>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <thread>

namespace bramblecast::test {

namespace {

// Two upper-case digits per byte, high nibble first; e.g. byte 0x0A gives "0A".
std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        hex.push_back(digits[c >> 4]);
        hex.push_back(digits[c & 15]);
    }
    return hex;
}

std::string Sized(const char* word, const std::string& length)
{
    return std::string(word) + "(" + length + ")";
}

}  // namespace

std::string Shown(const std::optional<std::string>& value)
{
    if (!value)
        return "NULL";
    // Gives the length, then at most 80 bytes, printable ASCII as is and any other byte as \xHH; a
    // trailing ... marks that more bytes follow. E.g. "a\n" gives 2 bytes "a\x0A".
    std::string text = std::to_string(value->size()) + " bytes \"";
    for (unsigned char c : value->substr(0, 80)) {
        if (c >= 0x20 && c < 0x7F)
            text.push_back(static_cast<char>(c));
        else
            text += "\\x" + Hex(std::string(1, static_cast<char>(c)));
    }
    return text + (value->size() > 80 ? "\"..." : "\"");
}

std::string MySqlText(const std::string& bytes)
{
    // Empty text is written as '' rather than as a CONVERT of an empty hex literal.
    return bytes.empty() ? "''" : "CONVERT(X'" + Hex(bytes) + "' USING utf8mb4)";
}

std::string MySqlBytes(const std::string& bytes) { return "X'" + Hex(bytes) + "'"; }

std::string HexOf(const std::string& bytes) { return Hex(bytes); }

// Only single quotes are doubled; every other byte goes in unchanged, so it's becomes 'it''s'.
std::string FirebirdText(const std::string& bytes)
{
    std::string out = "'";
    for (char c : bytes) {
        out.push_back(c);
        if (c == '\'')
            out.push_back('\'');
    }
    return out + "'";
}

// As with MySqlText, empty bytes are written as a plain '' literal.
std::string FirebirdBytes(const std::string& bytes) { return bytes.empty() ? "''" : "x'" + Hex(bytes) + "'"; }

// Byte values wrap at 256, so EveryByte(3, 254) gives FE FF 00.
std::string EveryByte(std::size_t length, unsigned first)
{
    std::string bytes(length, '\0');
    for (std::size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<char>((first + i) % 256);
    return bytes;
}

// Whole copies of the pattern are added only while they fit, so a multi-byte UTF-8 pattern is
// never cut; the rest is filled with 'x'. E.g. length 5 and the 2-byte pattern é give "éé" plus
// one 'x'.
std::string TextOfLength(std::size_t length, const std::string& pattern)
{
    std::string text;
    while (text.size() + pattern.size() <= length)
        text += pattern;
    text.append(length - text.size(), 'x');
    return text;
}

QString ExpectedReport(const std::string& description, const char* handler, int line, const std::string& sql)
{
    // The parts are joined with the report's own separators: CR LF after the description, then a
    // bare double CR before each of the last two parts.
    return QString::fromStdString(description + "\r\nin Quorrel11/7/2013.Form2." + handler + " at line "
                                  + std::to_string(line)
                                  + "\r\rPlease email screenshot of this message to support@keltwick.example"
                                    "\r\rsql: "
                                  + sql);
}

std::vector<std::string> FirebirdColumns(FirebirdProbe& probe, const std::string& table)
{
    // The scale is negated so that it reads as a positive number of decimals; the character-set id
    // and the character length are read for text columns.
    Rows rows = probe.Query(
        "SELECT TRIM(rf.RDB$FIELD_NAME), f.RDB$FIELD_TYPE, f.RDB$FIELD_SUB_TYPE, f.RDB$FIELD_LENGTH, "
        "f.RDB$FIELD_PRECISION, -f.RDB$FIELD_SCALE, f.RDB$CHARACTER_SET_ID, f.RDB$CHARACTER_LENGTH "
        "FROM RDB$RELATION_FIELDS rf JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
        "WHERE rf.RDB$RELATION_NAME = "
        + FirebirdText(table) + " ORDER BY rf.RDB$FIELD_POSITION");
    std::vector<std::string> columns;
    for (const auto& row : rows) {
        // Type and length must not be null (value() throws on an empty optional); a null sub-type,
        // precision or scale counts as 0.
        const int type = std::stoi(row[1].value());
        const int subType = row[2] ? std::stoi(*row[2]) : 0;
        const std::string length = row[3].value();
        const std::string exact = (row[4] ? *row[4] : "0") + "," + (row[5] ? *row[5] : "0");
        // Only character-set ids 1 and 4 are told apart, as OCTETS and UTF8; any other set adds no
        // suffix.
        const bool octets = row[6] && *row[6] == "1";
        const bool utf8 = row[6] && *row[6] == "4";
        // UTF8 columns by their length in characters, as declared; others in bytes.
        const std::string sized = utf8 && row[7] ? *row[7] : length;
        const std::string characterSet = octets ? " OCTETS" : utf8 ? " UTF8" : "";
        std::string typeText;
        switch (type) {
        case 7:
        case 8:
        case 16:
            // On the three integer type codes, sub-type 1 or 2 is written as NUMERIC or DECIMAL
            // with precision and scale; any other sub-type gives the plain integer name for that
            // code.
            if (subType == 1 || subType == 2)
                typeText = Sized(subType == 1 ? "NUMERIC" : "DECIMAL", exact);
            else
                typeText = type == 7 ? "SMALLINT" : type == 8 ? "INTEGER" : "BIGINT";
            break;
        case 10: typeText = "FLOAT"; break;
        case 27: typeText = "DOUBLE PRECISION"; break;
        case 12: typeText = "DATE"; break;
        case 13: typeText = "TIME"; break;
        case 35: typeText = "TIMESTAMP"; break;
        case 23: typeText = "BOOLEAN"; break;
        case 14: typeText = Sized("CHAR", sized) + characterSet; break;
        case 37: typeText = Sized("VARCHAR", sized) + characterSet; break;
        // Only sub-type 1 blobs are text and carry the character set; every other sub-type is
        // written as BLOB BINARY.
        case 261: typeText = subType == 1 ? "BLOB TEXT" + characterSet : "BLOB BINARY"; break;
        // An unknown code stays visible as "type N", so a failing comparison shows the number.
        default: typeText = "type " + std::to_string(type);
        }
        columns.push_back(row[0].value() + " " + typeText);
    }
    return columns;
}

std::vector<std::string> MySqlColumns(ScratchMySqlDatabase& mysql, const std::string& table)
{
    // BINARY makes the name match case-sensitive, so Mixed and MIXED stay apart; the name is
    // written through MySqlText, so no quoting rule matters.
    Rows rows = mysql.Query("SELECT COLUMN_NAME, COLUMN_TYPE FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = "
                            "DATABASE() AND BINARY TABLE_NAME = "
                            + MySqlText(table) + " ORDER BY ORDINAL_POSITION");
    std::vector<std::string> columns;
    for (const auto& row : rows)
        columns.push_back(row[0].value() + " " + row[1].value());
    return columns;
}

// By default: the test server, utf8mb4 on MySQL, and an empty Firebird character set.
SendCommandTest::SendCommandTest() : SendCommandTest(TestMySqlServer(), "utf8mb4", "") {}

// Members are built in declaration order, which puts login after both databases it reads from, and
// dialogs before the form that uses them.
SendCommandTest::SendCommandTest(const MySqlServer& server, const std::string& mysqlCharacterSet,
                                 const std::string& firebirdCharacterSet, const std::string& firebirdFolder)
    : mysql(server, mysqlCharacterSet),
      firebird(firebirdCharacterSet, firebirdFolder),
      login(Logins(mysql, firebird)),
      form(dialogs, [this] {
          // Every call is counted, so loginReads tells how many times a command read the login.
          ++loginReads;
          return login;
      })
{
}

void SendCommandTest::SetUp()
{
    form.show();
    // Waits until the window is exposed, so that clicks and key presses reach it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // Every later value is appended in order, the drops back to 0 included.
    QObject::connect(form.ProgressBar1, &QProgressBar::valueChanged, [this](int value) { progress.push_back(value); });
}

void SendCommandTest::ListBothDatabases()
{
    FillMySQLTableList(*form.List1, login);
    FillFireBirdTableList(*form.List2, login);
}

void SendCommandTest::Select(QListWidget& list, const QStringList& names)
{
    // The selection and the current row are cleared first, without a selection update, so nothing
    // from earlier stays. The first name found becomes current, which the commands need before
    // they open anything.
    list.clearSelection();
    list.setCurrentRow(-1, QItemSelectionModel::NoUpdate);
    for (const QString& name : names) {
        const auto found = list.findItems(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
        // A failed ASSERT here returns from this helper only, not from the test that called it.
        ASSERT_EQ(found.size(), 1) << name.toStdString() << " is listed once";
        found[0]->setSelected(true);
        if (list.currentRow() == -1)
            list.setCurrentItem(found[0], QItemSelectionModel::NoUpdate);
    }
}

void SendCommandTest::ClickSendToFirebird() { QTest::mouseClick(form.PushButton3, Qt::LeftButton); }

void SendCommandTest::ClickSendToMySql() { QTest::mouseClick(form.PushButton4, Qt::LeftButton); }

std::vector<int> SendCommandTest::ReportedLines() const
{
    // The number sits between " at line " and the report's double CR; a report without one gives
    // 0.
    static const QRegularExpression line(QStringLiteral(" at line (\\d+)\r\r"));
    std::vector<int> lines;
    for (const QString& report : Errors())
        lines.push_back(line.match(report).captured(1).toInt());
    return lines;
}

std::string SendCommandTest::OtherMySqlConnections()
{
    std::string count;
    // Polls up to 100 times, 50 ms apart, because the server lets go of a closed connection a
    // moment after the client. The last count read is returned, so a connection still open shows
    // as non-zero.
    for (int attempt = 0; attempt < 100; ++attempt) {
        count = mysql.Query("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE DB = DATABASE() "
                            "AND ID <> CONNECTION_ID()")
                    .at(0)
                    .at(0)
                    .value();
        if (count == "0")
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return count;
}

std::string SendCommandTest::BoxesShown() const
{
    std::string text;
    for (const ShownBox& box : dialogs.shown)
        text += "\n[" + box.title.toStdString() + "] " + box.text.left(600).toStdString();
    // "(no box)" keeps a failure message readable when nothing was shown.
    return text.empty() ? "\n(no box)" : text;
}

void SendCommandTest::AtProgress(int percent, std::function<void()> work)
{
    // The form is the context object, so the connection lasts as long as the window. done is kept
    // in the mutable lambda, so work runs at most once even when later values also reach percent.
    QObject::connect(form.ProgressBar1, &QProgressBar::valueChanged, &form,
                     [percent, work = std::move(work), done = false](int value) mutable {
                         if (value >= percent && !done) {
                             done = true;
                             work();
                         }
                     });
}

void SendCommandTest::CloseWindowAtProgress(int percent)
{
    QObject::connect(form.ProgressBar1, &QProgressBar::valueChanged, &form, [this, percent](int value) {
        // The close is posted through a zero-delay timer, so it runs from the event loop after the
        // progress update and not inside it; isVisible stops further closes once the window is
        // hidden.
        if (value >= percent && form.isVisible())
            QTimer::singleShot(0, &form, &QWidget::close);
    });
}

void SendCommandTest::ExpectEndedByClosingWithBothConnectionsClosed(const QSignalSpy& programEnds)
{
    EXPECT_EQ(programEnds.count(), 1);
    EXPECT_FALSE(form.Commands().Busy());
    EXPECT_TRUE(dialogs.shown.empty()) << BoxesShown();
    // The count is polled rather than read once, because the server frees a closed connection with
    // a delay.
    EXPECT_EQ(OtherMySqlConnections(), "0") << "the command's MySQL connection was closed";
    FirebirdProbe probe(firebird.path());
    // The probe's own attachment and system attachments are left out, so 0 means the command left
    // no Firebird attachment open.
    EXPECT_EQ(probe.Query("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION "
                          "AND MON$SYSTEM_FLAG = 0"),
              (Rows{{"0"}}))
        << "the command's Firebird connection was closed";
}

}  // namespace bramblecast::test
