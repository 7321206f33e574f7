/*
 * Checks the text shown when a copy ends. CopyNotice turns the per-table TableCopyReport values
 * into a block of remarks, or into an empty string when every table was a plain copy.
 * GroupedNumber groups digits in thousands, which is the form the notice uses for every count.
 * HasUnfinishedName and UnfinishedTablesMessage recognise and list tables whose copy did not
 * complete. Each report starts from Plain and then has single fields changed, so each test shows
 * which field brings which line.
 */
#include "transfer/CopyNotice.h"
#include "transfer/UnfinishedCopy.h"

#include <gtest/gtest.h>

namespace bramblecast {
namespace {

// Builds a report in which every row read was also committed: the plain case, which by itself
// brings no remark.
TableCopyReport Plain(const std::string& table, std::int64_t rows)
{
    TableCopyReport report;
    report.table = table;
    report.totals.rowsRead = rows;
    report.totals.rowsCommitted = rows;
    return report;
}

TEST(CopyNotice, PlainCopiesEndWithoutANotice)
{
    EXPECT_EQ(CopyNotice(std::vector<TableCopyReport>{}), "");
    // A table with zero rows is still plain, so table b adds nothing.
    EXPECT_EQ(CopyNotice(std::vector<TableCopyReport>{Plain("a", 10), Plain("b", 0)}), "");
}

// Once any table is not plain, every table gets a line in the order given, the plain ones
// included.
TEST(CopyNotice, NamesEveryTableAndWhatWasNotAPlainCopy)
{
    TableCopyReport refused = Plain("people", 1000);
    // The copied count is rows read minus rows refused: 1000 read with 1 refused gives "999 rows
    // copied".
    refused.totals.rowsRefused = 1;
    TableCopyReport changed = Plain("events", 1234567);
    changed.widened = {{"took", "VARCHAR(17) CHARACTER SET UTF8", Widening::TimeBeyondADay}};
    changed.totals.fractionsCut = 1;
    changed.zeroDatesMadeNull = 2;
    TableCopyReport cut = Plain("orders", 250000);
    // A table that was cut short is counted by rowsCommitted, not rowsRead: 100,000 of the 250,000
    // rows read.
    cut.totals.rowsCommitted = 100000;
    cut.cutShort = true;

    EXPECT_EQ(CopyNotice(std::vector<TableCopyReport>{Plain("plain", 1), refused, changed, cut}),
              "The tables were sent, with these remarks:\n"
              "\n"
              "plain: 1 row copied.\n"
              "people: 999 rows copied; 1 row refused, each one reported.\n"
              "events: 1,234,567 rows copied.\n"
              "    Column took became VARCHAR(17) CHARACTER SET UTF8: it holds times outside 00:00:00 to 23:59:59, "
              "which a Firebird TIME cannot hold.\n"
              "    1 fraction of a second was cut to 1/10000 s, the finest that Firebird keeps.\n"
              "    2 zero dates (0000-00-00) became NULL: Firebird has no such date.\n"
              "orders: cut short after 100,000 committed rows; the reason was reported.");
}

TEST(CopyNotice, GroupsDigitsInThousands)
{
    EXPECT_EQ(GroupedNumber(0), "0");
    EXPECT_EQ(GroupedNumber(999), "999");
    EXPECT_EQ(GroupedNumber(1000), "1,000");
    EXPECT_EQ(GroupedNumber(-1234567), "-1,234,567");
}

// A stopped first copy whose rows could not take the name that says what they are
// keeps them where they are, and says so.
TEST(CopyNotice, AStoppedCopyTellsWhereItsRowsAreKept)
{
    TableCopyReport renamed = Plain("orders", 120000);
    renamed.stopped = true;
    renamed.keptAs = "orders (incomplete)";
    TableCopyReport inPlace = Plain("parts", 1);
    inPlace.stopped = true;
    // When keptAs equals the table's own name, the notice says the rows are kept in that table,
    // which is marked as incomplete, rather than under another name.
    inPlace.keptAs = "parts";

    // The second argument is left empty. The third lists the tables that were never started; they
    // are joined by commas on a line after the per-table lines.
    EXPECT_EQ(CopyNotice(std::vector<TableCopyReport>{renamed, inPlace}, {}, std::vector<std::string>{"a", "b"}),
              "The tables were sent, with these remarks:\n"
              "\n"
              "orders: stopped, as you asked, after 120,000 committed rows; what was copied is kept as orders "
              "(incomplete).\n"
              "parts: stopped, as you asked, after 1 committed row; what was copied is kept in parts, which is marked "
              "as an incomplete copy.\n"
              "\n"
              "Not started, as the command was stopped: a, b.");
}

TEST(UnfinishedCopy, NamesOfReplacementsAreToldApartFromNamesThatMerelyLookAlike)
{
    // Accepted: a name ending exactly in " (incomplete)", optionally followed by a space and
    // digits. The part before it may be empty and its case does not matter. The rejected names
    // show that the suffix itself is case-sensitive, and that a trailing space or letters after
    // the number are refused.
    for (const char* name : {"orders (incomplete)", "orders (incomplete) 2", "ORDERS (incomplete) 12", " (incomplete)"})
        EXPECT_TRUE(HasUnfinishedName(name)) << name;
    for (const char* name : {"orders", "orders (incomplete)x", "orders (incomplete) ", "orders (incomplete) 2b",
                             "orders (Incomplete)", "incomplete"})
        EXPECT_FALSE(HasUnfinishedName(name)) << name;
}

TEST(UnfinishedCopy, TheBoxNamesEachTableUnderItsSideWithItsRows)
{
    // The first list is the MySQL side and the second is the Firebird side; both empty gives "".
    // The wording follows the total count: one table gives "This table", and three tables across
    // the two sides give "These tables". A side with no tables is left out, and row counts read "1
    // row" or are grouped, e.g. "40,000 rows".
    EXPECT_EQ(UnfinishedTablesMessage({}, {}), "");
    const std::vector<UnfinishedTable> one{{"orders", 40000}};
    EXPECT_EQ(UnfinishedTablesMessage(one, {}),
              "This table holds a copy that did not complete: it is not whole.\n\nMySQL:\n    orders (40,000 rows)"
              "\n\nDelete it, or send its table again.");
    const std::vector<UnfinishedTable> two{{"CUSTOMERS", 1}, {"PARTS (incomplete)", 0}};
    EXPECT_EQ(UnfinishedTablesMessage(one, two),
              "These tables hold copies that did not complete: they are not whole.\n\nMySQL:\n    orders (40,000 "
              "rows)\n\nFirebird:\n    CUSTOMERS (1 row)\n    PARTS (incomplete) (0 rows)\n\nDelete them, or send "
              "their tables again.");
}

}  // namespace
}  // namespace bramblecast
