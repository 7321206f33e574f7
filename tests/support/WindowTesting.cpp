/*
 * Helpers for the window tests. Texts reads a list widget's item texts from the top. FromTwips
 * turns a design rectangle in twips into the pixel QRect a widget should have.
 * ExpectDesignedControls looks each designed control up by object name and checks its parent,
 * geometry, caption and font through gtest expectations.
 */
#include "tests/support/WindowTesting.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cmath>

namespace bramblecast::test {

QStringList Texts(const QListWidget& list)
{
    QStringList texts;
    for (int i = 0; i < list.count(); ++i)
        texts << list.item(i)->text();
    return texts;
}

QRect FromTwips(int left, int top, int width, int height)
{
    // Each edge is rounded on its own, not the width. For example, left 120 and width 1000 give
    // px(120) = 8 and px(1120) = round(74.67) = 75.
    auto px = [](int twips) { return int(std::lround(twips / 15.0)); };
    // QRect's bottom-right point is inclusive, so one is taken off each far edge: the example
    // above gives x from 8 to 74, a width of 67 pixels.
    return QRect(QPoint(px(left), px(top)), QPoint(px(left + width) - 1, px(top + height) - 1));
}

void ExpectDesignedControls(const QWidget& window, std::span<const DesignedControl> controls)
{
    for (const DesignedControl& c : controls) {
        SCOPED_TRACE(c.name);
        const QWidget* widget = window.findChild<QWidget*>(QLatin1String(c.name));
        // An ASSERT failure returns from this whole function, so a missing control also leaves
        // every control after it in the span unchecked.
        ASSERT_NE(widget, nullptr) << c.name;
        EXPECT_EQ(widget->parentWidget()->objectName().toStdString(), c.parent);
        EXPECT_EQ(widget->geometry(), FromTwips(c.twips.x(), c.twips.y(), c.twips.width(), c.twips.height()));
        if (auto* button = qobject_cast<const QPushButton*>(widget)) {
            EXPECT_EQ(button->text().toStdString(), c.caption);
            EXPECT_DOUBLE_EQ(button->font().pointSizeF(), 11.25);
        } else {
            if (auto* frame = qobject_cast<const QGroupBox*>(widget)) {
                EXPECT_EQ(frame->title().toStdString(), c.caption);
            } else if (auto* label = qobject_cast<const QLabel*>(widget)) {
                EXPECT_EQ(label->text().toStdString(), c.caption);
            } else if (auto* field = qobject_cast<const QLineEdit*>(widget)) {
                // A text field has no caption in the design; it is only expected to start empty.
                EXPECT_TRUE(field->text().isEmpty());
            }
            EXPECT_DOUBLE_EQ(widget->font().pointSizeF(), 9.0);
        }
        EXPECT_TRUE(widget->font().bold());
        EXPECT_EQ(widget->font().family(), QStringLiteral("Arial"));
    }
}

}  // namespace bramblecast::test
