/*
 * Tests the pointer-file reader and writer and the hand pointer the build places next to the
 * program. It also tests WindowPointer, which picks the mouse pointer from the move rule set for
 * the widget under the mouse. The fixture gives each of four widgets a different rule, shows the
 * window, and then moves the mouse over them with QTest.
 */
#include "app/shell/Artwork.h"
#include "app/shell/CursorFile.h"
#include "app/shell/WindowHelpers.h"
#include "app/shell/WindowPointer.h"

#include <QBitmap>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace bramblecast;

TEST(CursorFile, RoundTripKeepsPixelsAlphaAndHotSpot)
{
    // The first 8 columns are fully transparent and the rest opaque with colours that change per
    // pixel; 31*7 = 217 and 23*9 = 207 keep every channel within 255.
    QImage image(32, 24, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, x < 8 ? qRgba(0, 0, 0, 0) : qRgba(x * 7, y * 9, 200, 255));
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("round.cur"));
    // The hot spot (9, 4) is deliberately away from the origin so a lost hot spot would show.
    ASSERT_TRUE(WriteCursorFile(path, image, QPoint(9, 4)));

    const std::optional<QCursor> cursor = ReadCursorFile(path);
    ASSERT_TRUE(cursor.has_value());
    EXPECT_EQ(cursor->shape(), Qt::BitmapCursor);
    EXPECT_EQ(cursor->hotSpot(), QPoint(9, 4));
    const QImage back = cursor->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(back.size(), image.size());
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ASSERT_EQ(back.pixel(x, y), image.pixel(x, y)) << x << "," << y;
}

TEST(CursorFile, MissingOrForeignFilesGiveNoPointer)
{
    QTemporaryDir folder;
    EXPECT_FALSE(ReadCursorFile(folder.filePath(QStringLiteral("HAND-M.CUR"))).has_value());

    QFile text(folder.filePath(QStringLiteral("text.cur")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a pointer file at all, just some words");
    text.close();
    EXPECT_FALSE(ReadCursorFile(text.fileName()).has_value());

    const QString icon = folder.filePath(QStringLiteral("icon.ico"));
    // An .ico file has the same container layout as a .cur file, yet it must still give no
    // pointer.
    ASSERT_TRUE(ProgramIconImage(32).save(icon, "ico"));
    EXPECT_FALSE(ReadCursorFile(icon).has_value()) << "an icon is not a pointer";
}

TEST(CursorFile, BuildPlacesTheHandBesideTheProgram)
{
    // ProgramFolder is the folder of the running test program, where the build puts HAND-M.CUR.
    const std::optional<QCursor> hand = ReadCursorFile(ProgramFolder() + QStringLiteral("/HAND-M.CUR"));
    ASSERT_TRUE(hand.has_value()) << "HAND-M.CUR missing or unreadable in " << ProgramFolder().toStdString();
    EXPECT_EQ(hand->hotSpot(), kHandPointerHotSpot);
    const QImage image = hand->pixmap().toImage();
    EXPECT_EQ(image.size(), QSize(32, 32));
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << "the corners are transparent";
    // Four pixels straight below the hot spot must be fully opaque.
    EXPECT_EQ(qAlpha(image.pixel(kHandPointerHotSpot + QPoint(0, 4))), 255) << "the finger is under the hot spot";
}

class WindowPointerTest : public ::testing::Test {
protected:
    // Each widget gets its own rule, and the window is shown and exposed before any test moves the
    // mouse, as QTest mouse moves need a visible window.
    void SetUp() override
    {
        window.resize(300, 200);
        button->setGeometry(10, 10, 80, 30);
        label->setGeometry(10, 60, 80, 30);
        field->setGeometry(10, 110, 80, 30);
        pointer.SetMoveRule(window, WindowPointer::MoveRule::ArrowUnlessBusy);
        pointer.SetMoveRule(*button, WindowPointer::MoveRule::HandUnlessBusy);
        pointer.SetMoveRule(*label, WindowPointer::MoveRule::NoChange);
        pointer.SetMoveRule(*field, WindowPointer::MoveRule::ArrowAlways);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Moves the mouse to the centre of the widget, in its own coordinates.
    static void MoveOver(QWidget* widget) { QTest::mouseMove(widget, widget->rect().center()); }

    QWidget window;
    // The children are owned by the window and are deleted with it.
    QPushButton* button = new QPushButton(QStringLiteral("Go"), &window);
    QLabel* label = new QLabel(QStringLiteral("Name:"), &window);
    QWidget* field = new QWidget(&window);
    // Declared last, so the pointer is built after the window and its children and destroyed
    // before them.
    WindowPointer pointer{window};
};

// The button's rule gives the custom hand, the label's rule leaves it as it was, and (250, 150)
// lies outside every child so the window's rule brings back the arrow.
TEST_F(WindowPointerTest, HandOverButtonsStaysOverLabelsAndArrowOverTheSurface)
{
    ASSERT_TRUE(pointer.LoadCustomPointer(ProgramFolder() + QStringLiteral("/HAND-M.CUR")));
    MoveOver(button);
    EXPECT_EQ(pointer.MousePointer(), kPointerCustom);
    EXPECT_EQ(window.cursor().shape(), Qt::BitmapCursor);

    MoveOver(label);
    EXPECT_EQ(pointer.MousePointer(), kPointerCustom) << "a label changes nothing, and its move stays its own";

    QTest::mouseMove(&window, QPoint(250, 150));
    EXPECT_EQ(pointer.MousePointer(), kPointerDefault);
    EXPECT_EQ(window.cursor().shape(), Qt::ArrowCursor);
}

// The "unless busy" rules of the button and the window keep the hourglass, while the field's
// arrow-always rule replaces it with the default.
TEST_F(WindowPointerTest, HourglassSurvivesMovesExceptOverAnAlwaysArrowControl)
{
    pointer.SetMousePointer(kPointerHourglass);
    MoveOver(button);
    QTest::mouseMove(&window, QPoint(250, 150));
    EXPECT_EQ(pointer.MousePointer(), kPointerHourglass);
    EXPECT_EQ(window.cursor().shape(), Qt::WaitCursor);

    MoveOver(field);
    EXPECT_EQ(pointer.MousePointer(), kPointerDefault);
}

// A failed load still lets the button choose the custom pointer, but what is shown is the arrow.
TEST_F(WindowPointerTest, WithoutAHandFileTheCustomPointerIsTheArrow)
{
    QTemporaryDir empty;
    EXPECT_FALSE(pointer.LoadCustomPointer(empty.filePath(QStringLiteral("HAND-M.CUR"))));
    MoveOver(button);
    EXPECT_EQ(pointer.MousePointer(), kPointerCustom);
    EXPECT_EQ(window.cursor().shape(), Qt::ArrowCursor);
}
