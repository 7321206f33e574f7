// CHECK rules written again in the other engine's words, from the forms real databases
// hold (Firebird's EMPLOYEE example among them), and refused with a reason where the
// meaning would not stay exactly the same.

#include "transfer/CheckTranslation.h"

#include <gtest/gtest.h>

#include <vector>

namespace bramblecast {
namespace {

// Column list given to FirebirdCheckToMySql. The expected texts match names without regard to case
// and write them back in the spelling held here: ship_date becomes `SHIP_DATE`, while the quoted
// "Mixed" keeps its own case.
const std::vector<std::string> kFirebirdColumns{"SALARY", "MIN_SALARY", "MAX_SALARY", "ORDER_STATUS", "SHIP_DATE",
                                                "ORDER_DATE", "PAID", "CODE", "Mixed"};

// One translation case: the rule as written, the text wanted, the refusal reason when nothing is
// wanted, and, for a domain rule written with VALUE, the column that VALUE stands for.
struct Case {
    const char* source;
    const char* expected;  // empty: refused, `reason` says with what
    const char* reason = "";
    // Left empty for rules that name their columns. A case written with VALUE sets it: with
    // "SALARY", VALUE > 0 becomes (`SALARY` > 0).
    const char* valueColumn = "";
};

TEST(CheckTranslation, FirebirdRulesInMySqlsWordsOrRefusedWithTheirReason)
{
    // The wanted texts wrap every operator in its own parentheses, so precedence is spelled out:
    // -salary * 2 + 1 becomes ((((-`SALARY`) * 2) + 1). Keywords come out in upper case, and the
    // Firebird-only spellings map onto plain ones, e.g. !< becomes >=. STARTING WITH becomes a
    // LIKE whose _ and % are escaped with backslashes, doubled for MySQL's string literal, and a
    // trailing % is added.
    const Case cases[] = {
        {"CHECK (VALUE > 0)", "(`SALARY` > 0)", "", "SALARY"},
        {"CHECK (VALUE IN ('y', 'n'))", "(`PAID` IN ('y', 'n'))", "", "PAID"},
        {"check (ship_date >= order_date OR ship_date IS NULL)",
         "((`SHIP_DATE` >= `ORDER_DATE`) OR (`SHIP_DATE` IS NULL))"},
        {"CHECK (order_status in\n                            ('new', 'open', 'shipped', 'waiting'))",
         "(`ORDER_STATUS` IN ('new', 'open', 'shipped', 'waiting'))"},
        {"CHECK (min_salary < max_salary)", "(`MIN_SALARY` < `MAX_SALARY`)"},
        {"CHECK (VALUE = UPPER (VALUE))", "(`CODE` = UPPER(`CODE`))", "", "CODE"},
        {"CHECK (VALUE BETWEEN 1 AND 5)", "(`SALARY` BETWEEN 1 AND 5)", "", "SALARY"},
        {"CHECK (NOT (\"Mixed\" <> 'it''s' AND -salary * 2 + 1 != 0.5e1))",
         "(NOT ((`Mixed` <> 'it''s') AND ((((-`SALARY`) * 2) + 1) <> 0.5e1)))"},
        {"CHECK (VALUE STARTING WITH 'a_%')", "(`CODE` LIKE 'a\\\\_\\\\%%')", "", "CODE"},
        {"CHECK (VALUE LIKE 'A%') /* a comment */", "(`CODE` LIKE 'A%')", "", "CODE"},
        {"CHECK (VALUE NOT LIKE 'A!%' ESCAPE '!')", "(`CODE` NOT LIKE 'A!%' ESCAPE '!')", "", "CODE"},
        {"CHECK (code || 'x' = 'ax')", "(CONCAT(`CODE`, 'x') = 'ax')"},
        // Firebird's other spellings of the comparisons.
        {"CHECK (salary ^= 1 AND salary ~= 2 AND salary !< 3 AND salary ^> 4 AND salary ~< 5)",
         "(((((`SALARY` <> 1) AND (`SALARY` <> 2)) AND (`SALARY` >= 3)) AND (`SALARY` <= 4)) AND (`SALARY` >= 5))"},
        {"CHECK (salary >= (SELECT min_salary FROM job WHERE job.job_code = job_code))", "", "it uses a sub-query"},
        {"CHECK (EXISTS (SELECT 1 FROM rdb$database))", "", "it uses a sub-query"},
        {"CHECK (VALUE LIKE 'a\\b')", "", "its LIKE pattern holds a backslash, which MySQL reads as an escape", "CODE"},
        {"CHECK (salary / 2 > 1)", "", "it divides, which the engines do otherwise for whole numbers"},
        {"CHECK (EXTRACT(YEAR FROM ship_date) > 2000)", "", "it calls EXTRACT, which this program does not carry"},
        {"CHECK (budget > 0)", "", "it names BUDGET, which is not a column of the table"},
        {"CHECK (ship_date > CURRENT_DATE)", "", "it names CURRENT_DATE, which is not a column of the table"},
    };
    // Every case goes through the same call. An empty valueColumn passes "" for rules that do not
    // use VALUE.
    for (const Case& c : cases) {
        const TranslatedCheck translated = FirebirdCheckToMySql(c.source, kFirebirdColumns, c.valueColumn);
        if (*c.expected) {
            // value_or puts the refusal reason into the compared text, so an unexpected refusal
            // shows its reason in the failure instead of an empty value.
            EXPECT_EQ(translated.condition.value_or("(refused: " + translated.whyNot + ")"), c.expected) << c.source;
        } else {
            // A refused case must give both no condition and exactly the wanted reason.
            EXPECT_FALSE(translated.condition) << c.source << " gave " << translated.condition.value_or("");
            EXPECT_EQ(translated.whyNot, c.reason) << c.source;
        }
    }
}

// The reverse direction takes no VALUE column, since these rules name their columns directly.
TEST(CheckTranslation, MySqlRulesInFirebirdsWordsOrRefusedWithTheirReason)
{
    // The names are in lower case, and QTY in one case still comes out as "qty". Matching ignores
    // case, and the output keeps the spelling given here.
    const std::vector<std::string> columns{"qty", "status", "price", "name", "doc"};
    // Backquotes become double quotes. A LIKE pattern that holds a backslash gains ESCAPE '\', and
    // a pattern without one gets none. The _utf8mb4 introducer is dropped, and MySQL's doubled
    // backslash inside a string becomes a single one.
    const Case cases[] = {
        {"`qty` >= 1", "(\"qty\" >= 1)"},
        {"`status` in ('a','b','it''s')", "(\"status\" IN ('a', 'b', 'it''s'))"},
        {"`price` between 0 and 100", "(\"price\" BETWEEN 0 AND 100)"},
        {"QTY <> 0 and `name` is not null", "((\"qty\" <> 0) AND (\"name\" IS NOT NULL))"},
        {"`name` like 'A\\_%'", "(\"name\" LIKE 'A\\_%' ESCAPE '\\')"},
        {"`name` like 'A%'", "(\"name\" LIKE 'A%')"},
        {"`name` = _utf8mb4'b\\\\c'", "(\"name\" = 'b\\c')"},
        {"lower(`name`) = `name`", "(LOWER(\"name\") = \"name\")"},
        {"ucase(`name`) = `name`", "(UPPER(\"name\") = \"name\")"},
        {"octet_length(`name`) < 5", "", "it calls OCTET_LENGTH, which this program does not carry"},
        {"json_valid(`doc`)", "", "it calls JSON_VALID, which this program does not carry"},
        {"`qty` <=> 1", "", "it compares with <=>"},
        {"`qty` > 1 || `qty` < 0", "", "it uses ||, which MySQL reads by its settings"},
    };
    for (const Case& c : cases) {
        const TranslatedCheck translated = MySqlCheckToFirebird(c.source, columns);
        if (*c.expected) {
            EXPECT_EQ(translated.condition.value_or("(refused: " + translated.whyNot + ")"), c.expected) << c.source;
        } else {
            EXPECT_FALSE(translated.condition) << c.source << " gave " << translated.condition.value_or("");
            EXPECT_EQ(translated.whyNot, c.reason) << c.source;
        }
    }
}

}  // namespace
}  // namespace bramblecast
