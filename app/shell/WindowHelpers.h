#pragma once

// The small routines the windows and the table commands share.


#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>
#include <QUrl>

#include <functional>

class QListWidget;
class QPushButton;
class QWidget;

namespace bramblecast {

class SkinFramework;

inline const QUrl kMakerSite{QStringLiteral("https://keltwick.example/")};
inline const QString kContactAddress = QStringLiteral("https://keltwick.example/contact");

// Sizes in the layouts are in twips: 15 twips are one pixel.
inline constexpr int kTwipsPerPixel = 15;
int TwipsToPixels(double twips);
// A control's rectangle from its left, top, width and height in twips. The edges are
// converted, so controls that meet in twips meet in pixels.
QRect TwipsRect(int left, int top, int width, int height);
QRect TwipsRect(const QRect& twips);

// The windows' typeface: Arial, bold, at the given size in points.
QFont ArialBold(qreal points);
// A push button as the windows lay them out: named, captioned in Arial bold of 11.25
// points, placed at `geometry`, and never its window's default button.
QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, QRect geometry);
// Fills the widget's background with `colour`, in the palette role it paints its
// background from (Button for a check box, Window for most other widgets).
void PaintBackground(QWidget& widget, const QColor& colour);

// The folder of the program, where HAND-M.CUR, x/o.cjs and the other files it looks
// for are placed.
QString ProgramFolder();

// Places the window in the middle of its screen, for the size it has now. A window
// larger than the screen gets a negative position.
void CenterForm(QWidget& window);

// Gives the window and its frames, labels, check boxes and option buttons the
// system's button face colour; lists, text fields, buttons and progress bars keep
// theirs.
void ApplySystemColors(QWidget& window);

// Applies the skin file x/o.cjs of `programFolder` to the setup window through its
// skin component. Without the file nothing happens. Throws when the file exists but
// cannot be read.
void LoadSkin(QWidget& form, SkinFramework& skin, const QString& programFolder = ProgramFolder());

// Whether the path names an existing file. Never fails.
bool FileExists(const QString& path);

// Whether the list holds the text, compared without regard to case.
bool IsInList(const QListWidget& list, const QString& text);
// Whether an item's text equals `text` exactly, case included: the table lists keep
// `Mixed` and `MIXED` apart, as both engines do when the program names a table.
bool IsInListExactly(const QListWidget& list, const QString& text);
// Removes every item whose text equals `text` exactly, case included.
void RemoveFromList(QListWidget& list, const QString& text);

// Now and then, about once in a hundred starts, opens the maker's site in the
// browser. `drawOneToHundred` draws a whole number from 1 to 100; the site opens on 7.
void MaybeOpenMakerSite(const std::function<int()>& drawOneToHundred,
                        const std::function<void(const QUrl&)>& openUrl);
// With the system's random numbers and browser; never on an unattended run.
void MaybeOpenMakerSite();

// The run-mode flag: 1 when the program runs on a display that someone watches,
// 0 for unattended runs on Qt's "offscreen" or "minimal" platform (tests, pictures).
int InteractiveRunFlag();
// Whether the splash screen takes its short pause: true when the run-mode flag is 0
// or cannot be read. Never fails.
bool IsShortSplashRun();

}  // namespace bramblecast
