/*
 * Tests for CommandGate, which runs one command at a time and reports through Run's result whether
 * it took the command. A refused command never runs. A window close during a command unwinds it at
 * its next Yield, then calls the end callback given to the constructor, at most once.
 */
#include "app/shell/CommandGate.h"

#include <QTimer>

#include <gtest/gtest.h>

using namespace bramblecast;

TEST(CommandGate, SecondCommandIsIgnoredWhileOneWorks)
{
    CommandGate gate([] {});
    bool innerRan = false;
    bool innerAccepted = true;
    EXPECT_TRUE(gate.Run([&] {
        EXPECT_TRUE(gate.Busy());
        // Busy is true inside Run, so this nested Run is refused outright rather than queued for
        // later.
        innerAccepted = gate.Run([&] { innerRan = true; });
    }));
    EXPECT_FALSE(innerAccepted);
    EXPECT_FALSE(innerRan);
    EXPECT_FALSE(gate.Busy());
    EXPECT_TRUE(gate.Run([&] { innerRan = true; })) << "the next click runs again";
    EXPECT_TRUE(innerRan);
}

TEST(CommandGate, ClosingDuringACommandUnwindsItAtTheNextYieldThenEndsTheProgram)
{
    int ends = 0;
    CommandGate gate([&] { ++ends; });
    int yieldsAfterClose = 0;
    bool unwound = false;
    struct Sentinel {
        bool& flag;
        ~Sentinel() { flag = true; }
    };
    gate.Run([&] {
        Sentinel sentinel{unwound};
        // The timer can only fire while Yield lets events through, so the close lands inside the
        // loop. The Sentinel's destructor shows that the stack really unwound.
        QTimer::singleShot(0, [&] { gate.WindowClosed(); });
        for (int i = 0; i < 1000; ++i) {
            gate.Yield();
            if (gate.Cancelled())
                ++yieldsAfterClose;
        }
    });
    EXPECT_TRUE(unwound);
    EXPECT_EQ(yieldsAfterClose, 0) << "the yield that saw the close throws";
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(gate.Run([] { FAIL() << "no command after the window closed"; }));
}

TEST(CommandGate, ClosingWhileIdleEndsTheProgramOnce)
{
    int ends = 0;
    CommandGate gate([&] { ++ends; });
    gate.WindowClosed();
    gate.WindowClosed();
    EXPECT_EQ(ends, 1);
}

TEST(CommandGate, OtherFailuresLeaveTheGateOpen)
{
    CommandGate gate([] {});
    EXPECT_THROW(gate.Run([] { throw std::runtime_error("bug"); }), std::runtime_error);
    EXPECT_FALSE(gate.Busy());
}
