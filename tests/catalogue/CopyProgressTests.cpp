// The progress bar's text during a send: the table being copied and its rows done of
// all, set when the window yields, and no text between tables and after the command.

#include "catalogue/CopyProgressBar.h"
#include "tests/catalogue/SendCommandFixture.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTimer>

#include <gtest/gtest.h>

#include <map>

namespace bramblecast::test {
namespace {

// German would group digits with dots; the default locale is switched to it to show the text still
// uses commas, e.g. 120000 becomes "120,000".
TEST(CopyProgressText, GroupsDigitsByCommasWhateverTheLanguageAndShowsATableNameAsItIs)
{
    // Kept to restore the default at the end; EXPECT failures do not stop the test, so the restore
    // still runs.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(CopyProgressText(QStringLiteral("customers"), 120000, 1000000),
              QStringLiteral("customers: 120,000 of 1,000,000"));
    EXPECT_EQ(CopyProgressText(QStringLiteral("t"), 0, 999), QStringLiteral("t: 0 of 999"));

    CopyProgressBar bar;
    bar.setRange(0, 100);
    bar.setValue(40);
    // QProgressBar would replace %p and %v in its format, so a table name holding them checks that
    // the name is shown literally.
    bar.ShowRows(QStringLiteral("50%p off %v"), 1234, 5000);
    EXPECT_EQ(bar.text(), QStringLiteral("50%p off %v: 1,234 of 5,000")) << "no format codes in a name";
    EXPECT_TRUE(bar.isTextVisible());
    // Restart empties the text, sets the value to 0 and hides the text again.
    bar.Restart();
    EXPECT_EQ(bar.text(), QString());
    EXPECT_EQ(bar.value(), 0);
    EXPECT_FALSE(bar.isTextVisible()) << "between tables the bar looks as before any copy";
    QLocale::setDefault(before);
}

// Samples the progress bar while a send command runs and checks the sequence of texts it showed.
class CopyProgress : public SendCommandTest {
protected:
    // Records the bar's text each time the window handles its events during the
    // command, as a person would read it, without repeating an unchanged text.
    void WatchBarText()
    {
        // The form is the context object, so the connection goes when the form does.
        QObject::connect(&sampler_, &QTimer::timeout, &form, [this] {
            // A hidden text counts as an empty bar.
            const QString text = form.ProgressBar1->isTextVisible() ? form.ProgressBar1->text() : QString();
            if (seen.empty() || seen.back() != text)
                seen.push_back(text);
        });
        // A zero-interval timer fires each time the event loop runs, so the bar is read at every
        // point where the window yields.
        sampler_.start(0);
    }

    // Every text seen for each table, in order; fails on a text of another form, on
    // rows done that go back or reach past the total, and on two tables without an
    // empty bar between them.
    std::map<QString, std::vector<std::int64_t>> RowsSeenPerTable(const std::map<QString, QString>& totals)
    {
        // Stopped first so that seen no longer grows while it is checked.
        sampler_.stop();
        // Matches "table: done of total", with both numbers grouped by commas in threes, e.g.
        // "customers: 12,000 of 50,000".
        static const QRegularExpression pattern(
            QStringLiteral(R"(^(\w+): (\d{1,3}(?:,\d{3})*) of (\d{1,3}(?:,\d{3})*)$)"));
        std::map<QString, std::vector<std::int64_t>> rows;
        QString previous;
        for (const QString& text : seen) {
            if (text.isEmpty()) {
                previous.clear();
                continue;
            }
            const QRegularExpressionMatch match = pattern.match(text);
            if (!match.hasMatch()) {
                ADD_FAILURE() << "the bar read \"" << text.toStdString() << '"';
                continue;
            }
            const QString table = match.captured(1);
            // A new table name may only follow an empty bar or the same name.
            EXPECT_TRUE(previous.isEmpty() || previous == table)
                << table.toStdString() << " followed " << previous.toStdString() << " with no empty bar between";
            previous = table;
            EXPECT_EQ(match.captured(3), totals.at(table)) << text.toStdString();
            const std::int64_t done = match.captured(2).remove(QLatin1Char(',')).toLongLong();
            // Done must stay below the total, so a full "N of N" never appears in the samples.
            EXPECT_LT(done, match.captured(3).remove(QLatin1Char(',')).toLongLong()) << text.toStdString();
            std::vector<std::int64_t>& doneSoFar = rows[table];
            // Within a table the rows done may repeat but never go back.
            EXPECT_TRUE(doneSoFar.empty() || doneSoFar.back() <= done) << text.toStdString();
            doneSoFar.push_back(done);
        }
        // Read after the command ended, so the bar must be back to empty, hidden and at 0.
        EXPECT_EQ(form.ProgressBar1->text(), QString()) << "the bar is empty once the command ends";
        EXPECT_FALSE(form.ProgressBar1->isTextVisible());
        EXPECT_EQ(form.ProgressBar1->value(), 0);
        return rows;
    }

    std::vector<QString> seen;

private:
    QTimer sampler_;
};

TEST_F(CopyProgress, SendingToFirebirdNamesEachTableWithItsRowsDoneAndEmptiesTheBarBetweenTables)
{
    mysql.Execute("CREATE TABLE customers (id INT PRIMARY KEY, name VARCHAR(40))");
    // seq_1_to_50000 yields the numbers 1 to 50000, giving 50,000 rows without a loop.
    mysql.Execute("INSERT INTO customers SELECT seq, CONCAT('customer ', seq) FROM seq_1_to_50000");
    mysql.Execute("CREATE TABLE products (id INT PRIMARY KEY, name VARCHAR(40))");
    mysql.Execute("INSERT INTO products SELECT seq, CONCAT('product ', seq) FROM seq_1_to_20000");
    ListBothDatabases();
    Select(*form.List1, {"customers", "products"});
    WatchBarText();

    ClickSendToFirebird();

    EXPECT_TRUE(Errors().empty()) << BoxesShown();
    const auto rows = RowsSeenPerTable({{"customers", "50,000"}, {"products", "20,000"}});
    ASSERT_TRUE(rows.count("customers") && rows.count("products")) << "both tables were named on the bar";
    // At least three different counts for customers means the bar moved on more than once while
    // that table was copied.
    EXPECT_GE(rows.at("customers").size(), 3u) << "the count moves on at the yields while a large table copies";
}

TEST_F(CopyProgress, SendingToMySqlNamesTheTableWithItsRowsDoneAndEndsEmpty)
{
    firebird.Execute("CREATE TABLE \"orders\" (\"id\" INTEGER, \"note\" VARCHAR(40))");
    // Firebird has no number sequence to select from, so an EXECUTE BLOCK loop inserts the 30,000
    // rows one by one.
    firebird.Execute("EXECUTE BLOCK AS DECLARE i INTEGER = 1; BEGIN WHILE (i <= 30000) DO BEGIN "
                     "INSERT INTO \"orders\" VALUES (:i, 'order ' || :i); i = i + 1; END END");
    ListBothDatabases();
    Select(*form.List2, {"orders"});
    WatchBarText();

    ClickSendToMySql();

    EXPECT_TRUE(Errors().empty()) << BoxesShown();
    const auto rows = RowsSeenPerTable({{"orders", "30,000"}});
    ASSERT_TRUE(rows.count("orders")) << "the table was named on the bar";
    // Sending to MySQL needs at least two different counts for the table.
    EXPECT_GE(rows.at("orders").size(), 2u);
}

}  // namespace
}  // namespace bramblecast::test
