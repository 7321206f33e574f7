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
    KeepOriginalOfMySqlCorpus(mysql, "EveryType");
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

    ExpectMySqlCorpusCameBack(mysql, "EveryType");
}

}  // namespace
}  // namespace bramblecast::test
