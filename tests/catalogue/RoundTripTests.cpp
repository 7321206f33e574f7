// A MySQL table of every type goes to Firebird and comes back through the two send
// commands; every value is compared with the original inside MySQL.

#include "MySqlCorpus.h"
#include "SendCommandFixture.h"

#include <gtest/gtest.h>

namespace bramblecast::test {
namespace {

using RoundTrip = SendCommandTest;

// Comparisons that change nothing: the same number, or the same bytes.
bool ComparesPlainly(const std::string& sameValue)
{
    return sameValue == "o.{c} <=> b.{c}" || sameValue == "BINARY o.{c} <=> BINARY b.{c}"
        || sameValue == "o.{c} + 0 <=> b.{c}";
}

TEST_F(RoundTrip, EveryValueComesBackIdenticalExceptWhereAnEngineCannotHoldIt)
{
    CreateMySqlCorpus(mysql, "EveryType");
    mysql.Execute("CREATE TABLE original LIKE EveryType");
    mysql.Execute("INSERT INTO original SELECT * FROM EveryType");
    ListBothDatabases();

    Select(*form.List1, {"EveryType"});
    ClickSendToFirebird();
    ASSERT_EQ(Errors().size(), 2u) << "the rows Firebird cannot hold are refused" << BoxesShown();
    Select(*form.List2, {"EveryType"});
    dialogs.questionAnswers = {QuestionAnswer::Yes};
    ClickSendToMySql();

    EXPECT_EQ(Questions(), std::vector<QString>{"Would you like to overwrite EveryType?"});
    ASSERT_EQ(Errors().size(), 2u) << "nothing is refused on the way back" << BoxesShown();

    const std::vector<CorpusColumn> corpus = MySqlCorpus();
    std::vector<std::string> returnedColumns{"id int(11)"};
    for (const CorpusColumn& column : corpus)
        returnedColumns.push_back(column.name + " " + column.returnedType);
    EXPECT_EQ(MySqlColumns(mysql, "EveryType"), returnedColumns);

    EXPECT_EQ(mysql.Query("SELECT id FROM original WHERE id NOT IN (SELECT id FROM EveryType) ORDER BY id"),
              (Rows{{std::to_string(kBeyondBigInt)}, {std::to_string(kBeyondADay)}}))
        << "only the rows Firebird refused are missing";
    EXPECT_EQ(mysql.Query("SELECT COUNT(*) FROM EveryType"), (Rows{{std::to_string(kCorpusRows - 2)}}));

    for (const CorpusColumn& column : corpus) {
        SCOPED_TRACE(column.name + (column.engineLimit.empty() ? "" : " (" + column.engineLimit + ")"));
        EXPECT_TRUE(ComparesPlainly(column.sameValue) || !column.engineLimit.empty())
            << "a value that does not come back as it was names the limit";
        const std::string name = "`" + column.name + "`";
        const Rows differing = mysql.Query("SELECT o.id, CAST(o." + name + " AS CHAR), CAST(b." + name
                                           + " AS CHAR) FROM original o JOIN EveryType b ON b.id = o.id WHERE NOT ("
                                           + SameValueCondition(column) + ") ORDER BY o.id");
        for (const auto& row : differing)
            ADD_FAILURE() << "row " << *row[0] << ": sent " << Shown(row[1]) << ", came back " << Shown(row[2]);
    }
}

}  // namespace
}  // namespace bramblecast::test
