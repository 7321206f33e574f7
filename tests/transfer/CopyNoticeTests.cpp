#include "transfer/CopyNotice.h"

#include <gtest/gtest.h>

namespace bramblecast {
namespace {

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
    EXPECT_EQ(CopyNotice(std::vector<TableCopyReport>{Plain("a", 10), Plain("b", 0)}), "");
}

TEST(CopyNotice, NamesEveryTableAndWhatWasNotAPlainCopy)
{
    TableCopyReport refused = Plain("people", 1000);
    refused.totals.rowsRefused = 1;
    TableCopyReport changed = Plain("events", 1234567);
    changed.widened = {{"took", "VARCHAR(17) CHARACTER SET UTF8", Widening::TimeBeyondADay}};
    changed.totals.fractionsCut = 1;
    changed.zeroDatesMadeNull = 2;
    TableCopyReport cut = Plain("orders", 250000);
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

}  // namespace
}  // namespace bramblecast
