#pragma once

// The splash screen: the first picture of the Splash folder beside the program, shown
// without a border for a few seconds while the program starts, with a check box that
// hides it from the next start on.

#include <QLine>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include <array>

class QCheckBox;
class QFrame;
class QLabel;

namespace bramblecast {

class SettingsStore;

inline const QString kHideSplashCaption = QStringLiteral("Hide this at next startup");

// The splash window's layout in twips for a picture of the given size in twips: the
// picture at the top left with a band of 300 twips below it, the check box over the
// band with its bottom 20 twips above the window's bottom, and a frame of four lines
// along the edges (each 10000 twips long; the window clips them).
struct SplashLayout {
    QRect image;
    QRect check;
    QSize window;
    std::array<QLine, 4> lines;  // left, top, right, bottom edge
};
SplashLayout LayOutSplash(QSize pictureTwips);

// Whether a ShowAgain value lets the splash show: a number other than 0 hides it; a
// value that is not a number counts as 0.
bool SplashWanted(const QString& showAgain);

// The first plain file of `folder`, by name; empty when there is none.
QString FirstSplashPicture(const QString& folder);

class Splash : public QWidget {
    Q_OBJECT
public:
    explicit Splash(SettingsStore& settings, QString programFolder, QWidget* parent = nullptr);

    // Decides, shows, holds and hides: returns only after the pause (4 seconds, or 0.4
    // on a short run), processing window events all the while. Shows nothing when
    // ShowAgain hides the splash or there is no picture.
    void SplashShow();

    // Reads the setting and the picture and lays the window out for it; false when
    // nothing is to be shown.
    bool PrepareToShow();

    // The check box was clicked: its state is stored in ShowAgain at once.
    void Check1_Click();

    QLabel* Image1 = nullptr;
    QCheckBox* Check1 = nullptr;
    QFrame* Line1 = nullptr;
    QFrame* Line2 = nullptr;
    QFrame* Line3 = nullptr;
    QFrame* Line4 = nullptr;

private:
    static void Wait(double seconds);

    SettingsStore& settings_;
    QString programFolder_;
};

}  // namespace bramblecast
