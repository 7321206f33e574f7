/*
 * Tests for the error report text and for ErrorTrap. ErrorTrap runs the numbered steps of a
 * handler, turns each failure into one Application Error box built from the failure text, the
 * handler location and the step number, and lets the handler carry on. A statement text can be
 * attached, so transfer reports end with it, and very long statements are shortened. Cancellation
 * from a closed window passes through without a report.
 */
#include "app/shell/CommandGate.h"
#include "connections/access/DataAccess.h"
#include "app/shell/ErrorReport.h"
#include "tests/support/ScriptedDialogs.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

using namespace bramblecast;
using bramblecast::test::ScriptedDialogs;
using bramblecast::test::ShownBox;

namespace {

const QString kRequest = QStringLiteral("Please email screenshot of this message to support@keltwick.example");

std::string Std(const QString& s) { return s.toStdString(); }

}  // namespace

TEST(ErrorReportText, WorkedExampleIsExactAndReadsAsFourLines)
{
    const QString text = ErrorReportText(QStringLiteral("D"), HandlerLocation(u"Form1", u"PushButton2_Click"), 108);
    EXPECT_EQ(Std(text), "D\r\nin Quorrel11/7/2013.Form1.PushButton2_Click at line 108\r\r"
                         "Please email screenshot of this message to support@keltwick.example");

    // DisplayText makes the CR LF one break and each bare CR another, so the two CRs give an empty
    // third line.
    const QStringList lines = DisplayText(text).split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 4) << Std(DisplayText(text));
    EXPECT_EQ(Std(lines[0]), "D");
    EXPECT_EQ(Std(lines[1]), "in Quorrel11/7/2013.Form1.PushButton2_Click at line 108");
    EXPECT_EQ(Std(lines[2]), "");
    EXPECT_EQ(Std(lines[3]), Std(kRequest));
}

TEST(ErrorReportText, OnlyTwoHandlersLeaveOutTheDate)
{
    // HandlerLocation puts extra text after the program name for every handler except
    // Form1.PushButton7_Click and Form2.PushButton12_Click. The same button number on the other
    // form still gets it.
    EXPECT_EQ(Std(HandlerLocation(u"Form1", u"PushButton7_Click")), "in Quorrel.Form1.PushButton7_Click ");
    EXPECT_EQ(Std(HandlerLocation(u"Form2", u"PushButton12_Click")), "in Quorrel.Form2.PushButton12_Click ");
    EXPECT_EQ(Std(HandlerLocation(u"Form2", u"PushButton7_Click")), "in Quorrel11/7/2013.Form2.PushButton7_Click ");
    EXPECT_EQ(Std(HandlerLocation(u"Form1", u"PushButton12_Click")),
              "in Quorrel11/7/2013.Form1.PushButton12_Click ");

    const QString text = ErrorReportText(QStringLiteral("Overflow"), HandlerLocation(u"Form1", u"PushButton7_Click"), 102);
    EXPECT_TRUE(text.contains(QStringLiteral("\r\nin Quorrel.Form1.PushButton7_Click at line 102\r\r"))) << Std(text);
}

TEST(ErrorReportText, TransferReportsEndWithTheStatementText)
{
    const QString location = HandlerLocation(u"Form2", u"PushButton3_Click");
    const QString sql = QStringLiteral("INSERT INTO \"people\" VALUES(1, 'O''Brien')");
    // With a statement, the request is followed by two bare CRs, "sql: " and the statement as
    // given, with its quotes untouched.
    EXPECT_EQ(Std(ErrorReportText(QStringLiteral("refused"), location, 302, sql)),
              "refused\r\nin Quorrel11/7/2013.Form2.PushButton3_Click at line 302\r\r" + Std(kRequest) +
                  "\r\rsql: INSERT INTO \"people\" VALUES(1, 'O''Brien')");
    // An empty statement still adds the suffix, so the report ends in "sql: ".
    EXPECT_TRUE(ErrorReportText(QStringLiteral("x"), location, 116, QString()).endsWith(QStringLiteral("\r\rsql: ")));
}

TEST(ErrorReportText, HugeStatementIsShortenedInTheMiddleWithItsLength)
{
    const QString head = QStringLiteral("INSERT INTO \"blobs\" VALUES('");
    const QString tail = QStringLiteral("', 42)");
    // Five million units, far past kLongestStatementShown, so the middle has to go.
    const QString sql = head + QString(5'000'000, QLatin1Char('x')) + tail;

    const QString shown = ShortenedStatementText(sql);
    EXPECT_LE(shown.size(), kLongestStatementShown + 100);
    EXPECT_TRUE(shown.startsWith(head));
    EXPECT_TRUE(shown.endsWith(tail));
    EXPECT_TRUE(shown.contains(QString::number(sql.size()))) << "the full length is stated";

    // A text exactly kLongestStatementShown long is the boundary case, and it comes back
    // unchanged.
    const QString fits(kLongestStatementShown, QLatin1Char('y'));
    EXPECT_EQ(ShortenedStatementText(fits), fits);

    // Characters outside the basic plane take two units; none is cut in half.
    QString wide;
    for (int i = 0; i < 3000; ++i)
        wide += QString::fromUtf8("\xF0\x9F\x8C\xBF");
    // The leading "a" puts every pair at an odd offset, so a cut at any even offset would split
    // one.
    const QString cut = ShortenedStatementText(QStringLiteral("a") + wide);
    for (qsizetype i = 0; i < cut.size(); ++i) {
        if (cut[i].isHighSurrogate()) {
            ASSERT_TRUE(i + 1 < cut.size() && cut[i + 1].isLowSurrogate()) << "at " << i;
            ++i;
        } else {
            ASSERT_FALSE(cut[i].isLowSurrogate()) << "at " << i;
        }
    }
}

class ErrorTrapTest : public ::testing::Test {
protected:
    ScriptedDialogs dialogs;
    const QString location = HandlerLocation(u"Form2", u"PushButton1_Click");
};

TEST_F(ErrorTrapTest, FailureInFirstStatementReports100WithTheDataErrorText)
{
    ErrorTrap trap(dialogs, location);
    // Step returns false when its work throws. A DataAccessError reports only its message, not its
    // number.
    EXPECT_FALSE(trap.Step(100, [] { throw DataAccessError("Lost connection to server during query", 2013); }));

    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, ShownBox::Kind::Error);
    EXPECT_EQ(Std(dialogs.shown[0].title), "Application Error");
    EXPECT_EQ(Std(dialogs.shown[0].text),
              Std(ErrorReportText(QStringLiteral("Lost connection to server during query"), location, 100)));
}

TEST_F(ErrorTrapTest, HandlerGoesOnAfterEachFailureWithOneBoxPerFailure)
{
    ErrorTrap trap(dialogs, location);
    std::vector<int> ran;
    EXPECT_TRUE(trap.Step(100, [&] { ran.push_back(100); }));
    // The failures at 102 and 106 neither stop the later steps nor merge into one box.
    trap.Step(102, [&] { throw std::runtime_error("first"); });
    trap.Step(104, [&] { ran.push_back(104); });
    trap.Step(106, [&] { throw std::out_of_range("second"); });
    trap.Step(108, [&] { ran.push_back(108); });

    EXPECT_EQ(ran, (std::vector<int>{100, 104, 108}));
    ASSERT_EQ(dialogs.shown.size(), 2u);
    EXPECT_TRUE(dialogs.shown[0].text.startsWith(QStringLiteral("first\r\n")));
    EXPECT_TRUE(dialogs.shown[0].text.contains(QStringLiteral("at line 102\r\r")));
    EXPECT_TRUE(dialogs.shown[1].text.startsWith(QStringLiteral("second\r\n")));
    EXPECT_TRUE(dialogs.shown[1].text.contains(QStringLiteral("at line 106\r\r")));
    EXPECT_EQ(trap.Failures(), 2);
}

TEST_F(ErrorTrapTest, FailingTestCountsAsPassedSoItsGuardedStatementRuns)
{
    ErrorTrap trap(dialogs, location);
    bool guardedRan = false;
    // A Test whose condition throws is reported and then counts as true, so the guarded statement
    // still runs.
    if (trap.Test(130, []() -> bool { throw std::runtime_error("Type mismatch"); }))
        guardedRan = true;
    EXPECT_TRUE(guardedRan);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_TRUE(dialogs.shown[0].text.contains(QStringLiteral("at line 130\r\r")));

    // Conditions that return normally pass through as they are and show nothing.
    EXPECT_FALSE(trap.Test(132, [] { return false; }));
    EXPECT_TRUE(trap.Test(134, [] { return true; }));
    EXPECT_EQ(dialogs.shown.size(), 1u);
}

TEST_F(ErrorTrapTest, StatementTextIsTheOneBuiltAtTheMomentOfFailure)
{
    ErrorTrap trap(dialogs, HandlerLocation(u"Form2", u"PushButton4_Click"));
    // Once quoting is on, every report ends with the statement suffix, which stays empty until
    // SetStatementText gives one.
    trap.QuoteStatementText();
    trap.Step(116, [] { throw DataAccessError("cannot open"); });
    trap.SetStatementText("CREATE TABLE `t`(`a` INT)");
    trap.Step(224, [] { throw DataAccessError("exists"); });
    // A failure handed over rather than thrown reads the same, with the text of then.
    trap.SetStatementText("INSERT INTO `t` VALUES('x')");
    trap.Report(260, DataAccessError("Incorrect integer value"));

    ASSERT_EQ(dialogs.shown.size(), 3u);
    EXPECT_TRUE(dialogs.shown[0].text.endsWith(QStringLiteral("\r\rsql: "))) << Std(dialogs.shown[0].text);
    EXPECT_TRUE(dialogs.shown[1].text.endsWith(QStringLiteral("\r\rsql: CREATE TABLE `t`(`a` INT)")));
    EXPECT_EQ(dialogs.shown[2].text,
              ErrorReportText(QStringLiteral("Incorrect integer value"), HandlerLocation(u"Form2", u"PushButton4_Click"),
                              260, QStringLiteral("INSERT INTO `t` VALUES('x')")));
    EXPECT_EQ(trap.Failures(), 3);
}

TEST_F(ErrorTrapTest, ClosedWindowCancellationIsNotReported)
{
    ErrorTrap trap(dialogs, location);
    // Both Step and Test rethrow CommandCancelled and show no box, so a closing window unwinds the
    // handler quietly.
    EXPECT_THROW(trap.Step(112, [] { throw CommandCancelled{}; }), CommandCancelled);
    EXPECT_THROW(trap.Test(114, []() -> bool { throw CommandCancelled{}; }), CommandCancelled);
    EXPECT_TRUE(dialogs.shown.empty());
}
