// A MySQL table of every type goes to Firebird and comes back through the two send
// commands; every value is compared with the original inside MySQL.

#include "tests/catalogue/MySqlCorpus.h"
#include "tests/catalogue/SendCommandFixture.h"

#include <gtest/gtest.h>

namespace bramblecast::test {
namespace {

using RoundTrip = SendCommandTest;

TEST_F(RoundTrip, EveryValueComesBackIdenticalExceptWhereAnEngineCannotHoldIt)
{
    CreateMySqlCorpus(mysql, "EveryType");
    mysql.Execute("CREATE TABLE original LIKE EveryType");
    mysql.Execute("INSERT INTO original SELECT * FROM EveryType");
    ListBothDatabases();

    Select(*form.List1, {"EveryType"});
    ClickSendToFirebird();
    ASSERT_TRUE(Errors().empty()) << BoxesShown();
    ASSERT_EQ(dialogs.TextsOf(ShownBox::Kind::Message).size(), 1u) << "the notice of the widened columns";
    Select(*form.List2, {"EveryType"});
    dialogs.questionAnswers = {QuestionAnswer::Yes};
    ClickSendToMySql();

    EXPECT_EQ(Questions(), std::vector<QString>{"Would you like to overwrite EveryType?"});
    ASSERT_TRUE(Errors().empty()) << "nothing is refused on the way back" << BoxesShown();
    ASSERT_EQ(dialogs.TextsOf(ShownBox::Kind::Message).size(), 1u) << "the way back is a plain copy" << BoxesShown();

    const std::vector<CorpusColumn> corpus = MySqlCorpus();
    std::vector<std::string> returnedColumns{"id int(11)"};
    for (const CorpusColumn& column : corpus)
        returnedColumns.push_back(column.name + " " + column.returnedType);
    EXPECT_EQ(MySqlColumns(mysql, "EveryType"), returnedColumns);

    EXPECT_EQ(mysql.Query("SELECT COUNT(*) FROM original o JOIN EveryType b ON b.id = o.id"),
              (Rows{{std::to_string(kCorpusRows)}}))
        << "every row comes back";
    EXPECT_EQ(mysql.Query("SELECT COUNT(*) FROM EveryType"), (Rows{{std::to_string(kCorpusRows)}}));

    for (const CorpusColumn& column : corpus) {
        SCOPED_TRACE(column.name + (column.engineLimit.empty() ? "" : " (" + column.engineLimit + ")"));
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
