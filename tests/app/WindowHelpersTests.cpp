/*
 * Exercises the shell's window helpers. These are list lookup and removal, file existence,
 * centring, system colours and loading the skin. They also include the one-in-a-hundred opening of
 * the maker's site and the run-kind questions. The run-kind test starts this same test program
 * again under other Qt platforms, because the platform is fixed once the program starts.
 */
#include "app/shell/SkinFramework.h"
#include "app/shell/WindowHelpers.h"
#include "tests/support/WindowTesting.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using namespace bramblecast;
using bramblecast::test::Texts;

// The whole text must match with case ignored: "order" is only a prefix of "ORDERS", so it is not
// found, and an empty list finds nothing.
TEST(ListHelpers, IsInListIgnoresCase)
{
    QListWidget list;
    list.addItems({QStringLiteral("customers"), QStringLiteral("ORDERS")});
    EXPECT_TRUE(IsInList(list, QStringLiteral("Orders")));
    EXPECT_TRUE(IsInList(list, QStringLiteral("CUSTOMERS")));
    EXPECT_FALSE(IsInList(list, QStringLiteral("order")));
    EXPECT_FALSE(IsInList(QListWidget(), QStringLiteral("orders")));
}

// Removal compares with case, so only the two "orders" items go, duplicates included, and the
// other items keep their order.
TEST(ListHelpers, RemoveFromListRemovesEveryExactMatchOnly)
{
    QListWidget list;
    list.addItems({QStringLiteral("ORDERS"), QStringLiteral("orders"), QStringLiteral("orders"),
                   QStringLiteral("Orders"), QStringLiteral("products")});
    RemoveFromList(list, QStringLiteral("orders"));
    EXPECT_EQ(Texts(list), (QStringList{QStringLiteral("ORDERS"), QStringLiteral("Orders"), QStringLiteral("products")}));

    QListWidget empty;
    RemoveFromList(empty, QStringLiteral("orders"));
    EXPECT_EQ(empty.count(), 0);
}

TEST(FileExists, TrueOnlyForAnExistingFile)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile file(folder.filePath(QStringLiteral("HAND-M.CUR")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    EXPECT_TRUE(FileExists(file.fileName()));
    EXPECT_FALSE(FileExists(folder.filePath(QStringLiteral("missing.cur"))));
    // A folder that exists is not a file, and an empty path is never a file.
    EXPECT_FALSE(FileExists(folder.path()));
    EXPECT_FALSE(FileExists(QString()));
    EXPECT_FALSE(FileExists(QStringLiteral("/no/such/drive/file")));
}

// Centring uses the frame size; a window 100 wider and 40 taller than the screen sticks out by
// half of each, giving left -50 and top -20 relative to the screen.
TEST(CenterForm, CentresForTheCurrentSizeAndGoesNegativeWhenLarger)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QWidget window;

    window.resize(screen.width(), 200);
    CenterForm(window);
    EXPECT_EQ(window.frameGeometry().left(), screen.left());
    EXPECT_EQ(window.frameGeometry().top(), screen.top() + (screen.height() - 200) / 2);

    window.resize(screen.width() + 100, screen.height() + 40);
    CenterForm(window);
    EXPECT_EQ(window.frameGeometry().left(), screen.left() - 50);
    EXPECT_EQ(window.frameGeometry().top(), screen.top() - 20);
}

// Every widget is first painted white so that any change ApplySystemColors makes is visible; only
// the window, group box, label, check box and radio button should take the button face and fill
// their background.
TEST(ApplySystemColors, PaintsFramesLabelsAndChoicesButNotOtherControls)
{
    QWidget window;
    auto* frame = new QGroupBox(&window);
    auto* label = new QLabel(frame);
    auto* check = new QCheckBox(&window);
    auto* option = new QRadioButton(&window);
    auto* list = new QListWidget(frame);
    auto* field = new QLineEdit(&window);
    auto* button = new QPushButton(&window);
    for (QWidget* w : std::initializer_list<QWidget*>{&window, frame, label, check, option, list, field, button}) {
        QPalette white = w->palette();
        white.setColor(QPalette::Window, Qt::white);
        w->setPalette(white);
    }
    const QColor buttonFace = QApplication::palette().color(QPalette::Button);
    // If the style's button face were white the two groups could not be told apart.
    ASSERT_NE(buttonFace, QColor(Qt::white)) << "the test needs a button face that is not white";

    ApplySystemColors(window);

    for (QWidget* w : std::initializer_list<QWidget*>{&window, frame, label, check, option}) {
        EXPECT_EQ(w->palette().color(QPalette::Window), buttonFace) << w->metaObject()->className();
        EXPECT_TRUE(w->autoFillBackground()) << w->metaObject()->className();
    }
    for (QWidget* w : std::initializer_list<QWidget*>{list, field, button})
        EXPECT_EQ(w->palette().color(QPalette::Window), QColor(Qt::white)) << w->metaObject()->className();
}

// LoadSkin sets the application-wide style sheet, so TearDown clears it to keep it from reaching
// later tests; programFolder starts empty each test.
class LoadSkinTest : public ::testing::Test {
protected:
    void TearDown() override { qApp->setStyleSheet(QString()); }

    QTemporaryDir programFolder;
    QWidget form;
    SkinFramework skin;
};

TEST_F(LoadSkinTest, WithoutTheSkinFileNothingChanges)
{
    QPalette white = form.palette();
    white.setColor(QPalette::Window, Qt::white);
    form.setPalette(white);

    // The empty folder has no x/o.cjs, so the form, the skin object and the application style
    // sheet must all stay untouched.
    LoadSkin(form, skin, programFolder.path());

    EXPECT_EQ(form.palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_FALSE(skin.Enabled());
    EXPECT_TRUE(skin.StyleSheet().isEmpty());
    EXPECT_TRUE(qApp->styleSheet().isEmpty());
}

TEST_F(LoadSkinTest, SkinFileStylesTheWholeProgram)
{
    const QString sheet = QStringLiteral("QPushButton { color: #123456; }");
    // The skin file is looked for at x/o.cjs under the program folder.
    ASSERT_TRUE(QDir(programFolder.path()).mkpath(QStringLiteral("x")));
    QFile file(programFolder.filePath(QStringLiteral("x/o.cjs")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(sheet.toUtf8());
    file.close();
    auto* label = new QLabel(&form);

    // With the file present, LoadSkin colours the form and its children, turns the skin on for the
    // whole program with file watching, and makes the file's text the application style sheet
    // unchanged.
    LoadSkin(form, skin, programFolder.path());

    const QColor buttonFace = QApplication::palette().color(QPalette::Button);
    EXPECT_EQ(form.palette().color(QPalette::Window), buttonFace);
    EXPECT_EQ(label->palette().color(QPalette::Window), buttonFace);
    EXPECT_TRUE(skin.Enabled());
    EXPECT_TRUE(skin.Options() & SkinFramework::kSkinWholeProgram);
    EXPECT_TRUE(skin.WatchFile());
    EXPECT_EQ(qApp->styleSheet(), sheet);
}

// The random draw and the URL opener are both handed in, so each draw from 1 to 100 is tried once
// and only draw 7 may record a URL.
TEST(MaybeOpenMakerSite, OpensTheSiteOnlyOnSeven)
{
    std::vector<QUrl> opened;
    int drawsThatOpened = 0;
    for (int draw = 1; draw <= 100; ++draw) {
        const std::size_t before = opened.size();
        MaybeOpenMakerSite([draw] { return draw; }, [&](const QUrl& url) { opened.push_back(url); });
        if (opened.size() != before) {
            ++drawsThatOpened;
            EXPECT_EQ(draw, 7);
        }
    }
    EXPECT_EQ(drawsThatOpened, 1);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl(QStringLiteral("https://keltwick.example/")));
}

// This test program, run again on `platform` with only the test below, writes what the
// run-kind helpers answer there: a platform is chosen when the program starts, so each
// answer needs a program of its own.
namespace {
// Runs this test program with QT_QPA_PLATFORM set to `platform` and the report variable set,
// filtered to the run-kind test. It returns the text after "run kind: " on the child's output.
// When the child times out or prints no report, the returned text says why, including exit code
// and error output, so the failing comparison shows it.
std::string RunKindOn(const QString& platform)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    environment.insert(QStringLiteral("BRAMBLECAST_REPORT_RUN_KIND"), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=IsShortSplashRun.FollowsWhetherThePlatformHasAScreen")});
    // Sixty seconds allows for a slow start of a platform plugin such as vnc.
    if (!child.waitForFinished(60000))
        return "did not finish";
    const QString output = QString::fromUtf8(child.readAllStandardOutput());
    static const QRegularExpression report(QStringLiteral("run kind: (.*)\n"));
    const QRegularExpressionMatch match = report.match(output);
    return match.hasMatch() ? match.captured(1).toStdString()
                            : "no report; exit code " + std::to_string(child.exitCode()) + "\n"
                                  + QString::fromUtf8(child.readAllStandardError()).toStdString();
}
}  // namespace

TEST(IsShortSplashRun, FollowsWhetherThePlatformHasAScreen)
{
    // In the child the test only prints its answers and passes; the checks run in the parent.
    if (qEnvironmentVariableIsSet("BRAMBLECAST_REPORT_RUN_KIND")) {
        std::printf("run kind: interactive %d, short splash %d\n", InteractiveRunFlag(), int(IsShortSplashRun()));
        // Flushed at once so the line reaches the pipe even if the child ends without flushing
        // stdout.
        std::fflush(stdout);
        return;
    }
    // Platforms with no real screen give a non-interactive run with the short splash.
    EXPECT_EQ(RunKindOn(QStringLiteral("offscreen")), "interactive 0, short splash 1");
    EXPECT_EQ(RunKindOn(QStringLiteral("minimal")), "interactive 0, short splash 1");
    // A remote screen on a port the system picks: a person may be watching it.
    EXPECT_EQ(RunKindOn(QStringLiteral("vnc:port=0")), "interactive 1, short splash 0");
}
