#pragma once

// For tests of the windows: the texts of a list, and a window's controls checked
// against its design.

#include <QRect>
#include <QStringList>

#include <span>

class QListWidget;
class QWidget;

namespace bramblecast::test {

// The texts of the list's items, from the top.
QStringList Texts(const QListWidget& list);

// A rectangle in twips as pixels: 15 twips are one pixel and the edges are rounded to
// whole pixels. Worked out here, apart from the code under test.
QRect FromTwips(int left, int top, int width, int height);

// One control as the window's design gives it: its parent's name, its caption (a
// button's text, a frame's title, a label's text) and its rectangle in twips.
struct DesignedControl {
    const char* name;
    const char* parent;
    const char* caption;
    QRect twips;
};

// Finds each designed control in `window` by name and checks its parent, place and
// caption, that a text field starts empty, and its font: Arial bold, 11.25 points on
// a button and 9 points on every other control.
void ExpectDesignedControls(const QWidget& window, std::span<const DesignedControl> controls);

}  // namespace bramblecast::test
