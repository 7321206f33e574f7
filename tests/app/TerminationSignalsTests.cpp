/*
 * Checks that a callback given to EndOnTerminationSignals runs once per SIGTERM and once per
 * SIGINT. It also checks this still holds after a Firebird connection has been opened and closed,
 * since the Firebird client must not leave its own SIGTERM handler in place.
 */
#include "connections/access/DataAccess.h"
#include "app/startup/TerminationSignals.h"
#include "tests/support/TestDatabases.h"

#include <QTest>

#include <gtest/gtest.h>

#include <csignal>

using namespace bramblecast;

TEST(TerminationSignals, CtrlCAndKillEndTheProgramAlsoAfterFirebirdWasUsed)
{
    int ends = 0;
    EndOnTerminationSignals([&] { ++ends; });
    struct sigaction before {};
    ::sigaction(SIGTERM, nullptr, &before);

    test::ScratchFirebirdFile database;
    Connection connection;
    connection.Open(FirebirdConnectionString(database.Login()));
    connection.Close();

    struct sigaction after {};
    ::sigaction(SIGTERM, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler) << "the Firebird client did not put its own handler in between";

    ASSERT_EQ(::raise(SIGTERM), 0);
    // The handler's effect shows up only as the event loop runs, so qWaitFor spins it for up to
    // five seconds; the counter is cumulative, so SIGINT must take it from 1 to 2.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ends == 1; }, 5000)) << "SIGTERM reached the program";
    ASSERT_EQ(::raise(SIGINT), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ends == 2; }, 5000)) << "SIGINT reached the program";
}
