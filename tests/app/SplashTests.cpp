/*
 * Tests for the splash window. LayOutSplash sizes it in twips from the picture, and SplashWanted
 * reads the stored ShowAgain value. SplashShow takes the first picture in the program folder's
 * Splash folder, shows it for a pause while events still run, then hides it. Ticking its box
 * writes ShowAgain at once.
 */
#include "connections/access/SettingsStore.h"
#include "app/startup/Splash.h"
#include "tests/support/TemporarySettings.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace bramblecast;

TEST(SplashLayout, APictureOf6000By4000TwipsGivesA4300TwipsHighWindowWithTheBoxAndFrameInside)
{
    // The window is the picture plus a 300-twip band below it: 4000 + 300 = 4300.
    const SplashLayout layout = LayOutSplash(QSize(6000, 4000));
    EXPECT_EQ(layout.image, QRect(0, 0, 6000, 4300));
    EXPECT_EQ(layout.window, QSize(6000, 4300));
    // The check box runs from 3905 down 375 twips to 4280, which is 20 twips above the 4300
    // bottom.
    EXPECT_EQ(layout.check, QRect(120, 3905, 4215, 375));
    EXPECT_EQ(layout.window.height() - (layout.check.top() + layout.check.height()), 20)
        << "the box ends 20 twips above the bottom";
    EXPECT_EQ(layout.lines[0], QLine(0, 0, 0, 10000));
    EXPECT_EQ(layout.lines[1], QLine(0, 0, 10000, 0));
    // The right and bottom frame lines sit 10 twips inside the edges (6000 - 10, 4300 - 10) and
    // run 10000 twips, past the window.
    EXPECT_EQ(layout.lines[2], QLine(5990, 0, 5990, 10000));
    EXPECT_EQ(layout.lines[3], QLine(0, 4290, 10000, 4290));
}

TEST(SplashLayout, ShowAgainHidesTheSplashOnlyWhenItIsANumberOtherThanZero)
{
    // Any text that does not read as a number, blank included, counts as zero and shows the
    // splash. Spaces around a number are allowed.
    for (const char* shows : {"", "0", " 0 ", "0.0", "yes", "1x"})
        EXPECT_TRUE(SplashWanted(QString::fromLatin1(shows))) << shows;
    for (const char* hides : {"1", "-1", " 2", "1.5"})
        EXPECT_FALSE(SplashWanted(QString::fromLatin1(hides))) << hides;
}

class SplashTest : public ::testing::Test {
protected:
    // The filter counts Show events, which proves the splash appeared even though it is hidden
    // again before SplashShow returns.
    void SetUp() override { splash.installEventFilter(&showCounter); }

    void PutPicture(const QString& name, QSize size)
    {
        ASSERT_TRUE(QDir(programFolder.path()).mkpath(QStringLiteral("Splash")));
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(QColor(0x6a, 0x3d, 0x8f));
        ASSERT_TRUE(picture.save(programFolder.filePath(QStringLiteral("Splash/") + name), "PNG"));
    }

    struct ShowCounter : QObject {
        int shows = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Show)
                ++shows;
            return false;
        }
    } showCounter;

    test::TemporarySettingsFolder settingsFolder;
    SettingsStore settings;
    QTemporaryDir programFolder;
    Splash splash{settings, programFolder.path()};
};

TEST_F(SplashTest, FirstRunShowsTheFirstPictureSizedWithItsBandAndHidesItAgain)
{
    // The pictures are written in reverse order of name, and the one sorting first by name is
    // shown, not the one written first.
    PutPicture(QStringLiteral("b-second.png"), QSize(200, 100));
    PutPicture(QStringLiteral("a-first.png"), QSize(400, 266));
    splash.SplashShow();

    EXPECT_EQ(showCounter.shows, 1);
    EXPECT_FALSE(splash.isVisible());
    EXPECT_EQ(splash.windowTitle(), QStringLiteral("Bramblecast"));
    // At 15 twips per pixel the 300-twip band is 20 pixels: 266 + 20 = 286, and 120 twips give the
    // box's x of 8.
    EXPECT_EQ(splash.size(), QSize(400, 286)) << "the picture and a band of 300 twips";
    EXPECT_EQ(splash.Image1->geometry(), QRect(0, 0, 400, 286));
    EXPECT_EQ(splash.Check1->text(), QStringLiteral("Hide this at next startup"));
    EXPECT_EQ(splash.Check1->geometry().bottom() + 1, 285) << "20 twips, one pixel, above the bottom";
    EXPECT_EQ(splash.Check1->x(), 8);
    // The frame lines land on the last column and row of the 400 by 286 window, 399 and 285, and
    // run 667 pixels.
    EXPECT_EQ(splash.Line3->geometry(), QRect(399, 0, 1, 667));
    EXPECT_EQ(splash.Line4->geometry(), QRect(0, 285, 667, 1));
    EXPECT_EQ(settings.GetSetting(kShowAgainKey, QStringLiteral("<absent>")), QStringLiteral("<absent>"))
        << "showing writes nothing";

    // Grabbing renders the window although it is already hidden, so the colours can still be
    // checked.
    const QImage shown = splash.grab().toImage();
    EXPECT_EQ(shown.pixelColor(200, 100), QColor(0x6a, 0x3d, 0x8f));
    EXPECT_EQ(shown.pixelColor(399, 100), QColor(Qt::black)) << "right frame line";
    EXPECT_EQ(shown.pixelColor(380, 275), QColor(Qt::white)) << "the band below the picture";
    EXPECT_EQ(shown.pixelColor(270, 280), QColor(Qt::white)) << "the check box, right of its caption";
}

TEST_F(SplashTest, ShowAgainOfOneOrNoPictureShowsNothing)
{
    splash.SplashShow();
    EXPECT_EQ(showCounter.shows, 0) << "no Splash folder";

    ASSERT_TRUE(QDir(programFolder.path()).mkpath(QStringLiteral("Splash")));
    splash.SplashShow();
    EXPECT_EQ(showCounter.shows, 0) << "an empty Splash folder";

    QFile notAPicture(programFolder.filePath(QStringLiteral("Splash/readme.txt")));
    ASSERT_TRUE(notAPicture.open(QIODevice::WriteOnly));
    notAPicture.write("This folder holds the splash picture.");
    notAPicture.close();
    splash.SplashShow();
    // A Splash folder whose first file is not a picture shows nothing, the same as no folder at
    // all.
    EXPECT_EQ(showCounter.shows, 0) << "a first file that is no picture";

    ASSERT_TRUE(notAPicture.remove());
    PutPicture(QStringLiteral("splash.png"), QSize(300, 200));
    settings.SaveSetting(kShowAgainKey, QStringLiteral("1"));
    splash.SplashShow();
    EXPECT_EQ(showCounter.shows, 0) << "ShowAgain 1 hides it";

    settings.SaveSetting(kShowAgainKey, QStringLiteral("maybe"));
    splash.SplashShow();
    // Any stored value other than a nonzero number shows the splash.
    EXPECT_EQ(showCounter.shows, 1) << "a ShowAgain that is no number counts as 0";
}

TEST_F(SplashTest, TickingTheBoxDuringThePauseStoresItAtOnceAndTheSplashStays)
{
    PutPicture(QStringLiteral("splash.png"), QSize(300, 200));
    std::vector<QString> storedAfterClicks;
    bool visibleAfterClicks = false;
    const auto click = [&] {
        QTest::mouseClick(splash.Check1, Qt::LeftButton, {}, QPoint(8, splash.Check1->height() / 2));
        storedAfterClicks.push_back(settings.GetSetting(kShowAgainKey));
        visibleAfterClicks = splash.isVisible();
    };
    // The timers fire during SplashShow's pause, because it runs events while it waits. Each click
    // toggles the box and is stored before the pause ends.
    QTimer::singleShot(50, &splash, click);
    QTimer::singleShot(100, &splash, click);
    QTimer::singleShot(150, &splash, click);
    splash.SplashShow();

    EXPECT_EQ(storedAfterClicks, (std::vector<QString>{QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("1")}));
    EXPECT_TRUE(visibleAfterClicks) << "the splash stays for its whole pause";
    EXPECT_FALSE(splash.isVisible());

    // A fresh store reads the same settings folder, so the last tick, "1", hides the splash at the
    // next start.
    SettingsStore nextRun;
    Splash next(nextRun, programFolder.path());
    next.installEventFilter(&showCounter);
    showCounter.shows = 0;
    next.SplashShow();
    EXPECT_EQ(showCounter.shows, 0) << "the next start shows no splash";
}
