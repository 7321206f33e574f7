/*
 * Builds and times the splash window. LayOutSplash computes every rectangle in twips from the
 * picture size, and PrepareToShow turns that layout into pixel geometry after reading ShowAgain
 * and the first picture of the Splash folder. SplashShow centres the window, shows it, and holds
 * it in a local event loop for the pause before hiding it. Check1_Click writes the check box state
 * back to ShowAgain.
 */
#include "app/startup/Splash.h"

#include "app/shell/Dialogs.h"
#include "connections/access/SettingsStore.h"
#include "app/shell/WindowHelpers.h"

#include <QCheckBox>
#include <QDir>
#include <QEventLoop>
#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QTimer>

#include <cmath>

namespace bramblecast {

namespace {

constexpr int kBandBelowPictureTwips = 300;
constexpr int kCheckAboveBottomTwips = 20;
constexpr int kLineInsetTwips = 10;
constexpr int kLineLengthTwips = 10000;
// Only the left edge, width and height are reused by the layout; the top is recomputed from the
// picture height.
const QRect kCheckDesignTwips(120, 1200, 4215, 375);

constexpr double kPauseSeconds = 4.0;
constexpr double kShortPauseSeconds = 0.4;

// A line control one pixel wide, from its end points in twips.
QRect LinePixels(const QLine& twips)
{
    const int x1 = TwipsToPixels(twips.x1());
    const int y1 = TwipsToPixels(twips.y1());
    // Equal x coordinates mean a vertical line; otherwise the line is horizontal and y2 is
    // ignored. QLine(0, 0, 0, 10000) gives QRect(0, 0, 1, 667).
    if (twips.x1() == twips.x2())
        return QRect(x1, y1, 1, TwipsToPixels(twips.y2()) - y1);
    return QRect(x1, y1, TwipsToPixels(twips.x2()) - x1, 1);
}

QFrame* MakeLine(QWidget* parent, const char* name)
{
    auto* line = new QFrame(parent);
    line->setObjectName(QLatin1String(name));
    line->setFrameShape(QFrame::NoFrame);
    // With no frame drawn, the black fill is the whole visible line.
    PaintBackground(*line, Qt::black);
    return line;
}

}  // namespace

SplashLayout LayOutSplash(QSize pictureTwips)
{
    SplashLayout layout;
    // A 400 x 300 pixel picture arrives as 6000 x 4500 twips; the image area and the window become
    // 6000 x 4800.
    layout.image = QRect(0, 0, pictureTwips.width(), pictureTwips.height() + kBandBelowPictureTwips);
    layout.window = layout.image.size();
    // For that picture the check box top is 4800 - 375 - 20 = 4405 twips.
    const int checkTop = layout.image.height() - kCheckDesignTwips.height() - kCheckAboveBottomTwips;
    layout.check = QRect(kCheckDesignTwips.left(), checkTop, kCheckDesignTwips.width(), kCheckDesignTwips.height());
    const int w = layout.image.width();
    const int h = layout.image.height();
    // The 10-twip inset keeps the right and bottom lines inside the window: 6000 - 10 = 5990 twips
    // rounds to pixel 399, the last column of a 400-pixel window.
    layout.lines = {QLine(0, 0, 0, kLineLengthTwips), QLine(0, 0, kLineLengthTwips, 0),
                    QLine(w - kLineInsetTwips, 0, w - kLineInsetTwips, kLineLengthTwips),
                    QLine(0, h - kLineInsetTwips, kLineLengthTwips, h - kLineInsetTwips)};
    return layout;
}

bool SplashWanted(const QString& showAgain)
{
    bool isNumber = false;
    // "1" or "-2" hide the splash; "0", " 0 " and text that is not a number show it.
    const double value = showAgain.trimmed().toDouble(&isNumber);
    return !isNumber || value == 0 || std::isnan(value);
}

QString FirstSplashPicture(const QString& folder)
{
    const QDir dir(folder);
    // Only files count, not subfolders; a missing folder gives an empty list and so an empty
    // result.
    const QStringList files = dir.entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    return files.isEmpty() ? QString() : dir.filePath(files.first());
}

Splash::Splash(SettingsStore& settings, QString programFolder, QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint),
      settings_(settings),
      programFolder_(std::move(programFolder))
{
    setObjectName(QStringLiteral("Splash"));
    PaintBackground(*this, Qt::white);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // A zero-size placeholder until PrepareToShow knows the picture.
    Image1->setGeometry(TwipsRect(120, 240, 0, 0));

    Check1 = new QCheckBox(kHideSplashCaption, this);
    Check1->setObjectName(QStringLiteral("Check1"));
    Check1->setFont(ArialBold(9));
    PaintBackground(*Check1, Qt::white);
    Check1->setGeometry(TwipsRect(kCheckDesignTwips));
    // clicked fires only for user clicks, not for setChecked calls, so only the user's choice is
    // saved.
    connect(Check1, &QCheckBox::clicked, this, &Splash::Check1_Click);

    Line1 = MakeLine(this, "Line1");
    Line2 = MakeLine(this, "Line2");
    Line3 = MakeLine(this, "Line3");
    Line4 = MakeLine(this, "Line4");
}

bool Splash::PrepareToShow()
{
    // A missing setting reads as "0", so the splash shows by default.
    if (!SplashWanted(settings_.GetSetting(kShowAgainKey, QStringLiteral("0"))))
        return false;
    const QString picturePath = FirstSplashPicture(programFolder_ + QStringLiteral("/Splash"));
    // FileExists is false for an empty path, which covers an empty Splash folder.
    if (!FileExists(picturePath))
        return false;
    setWindowTitle(kApplicationTitle);
    const QPixmap picture(picturePath);
    // A file that is no picture would leave an empty box on the screen.
    if (picture.isNull())
        return false;
    Image1->setPixmap(picture);

    // The pixel size times 15 gives twips that convert back to the exact pixel size.
    const SplashLayout layout = LayOutSplash(picture.size() * kTwipsPerPixel);
    Image1->setGeometry(TwipsRect(layout.image));
    setFixedSize(TwipsToPixels(layout.window.width()), TwipsToPixels(layout.window.height()));
    Check1->setGeometry(TwipsRect(layout.check));
    QFrame* const lines[] = {Line1, Line2, Line3, Line4};
    for (std::size_t i = 0; i < layout.lines.size(); ++i) {
        lines[i]->setGeometry(LinePixels(layout.lines[i]));
        // Raised so the frame lines draw over the picture and the check box.
        lines[i]->raise();
    }
    return true;
}

void Splash::SplashShow()
{
    if (!PrepareToShow())
        return;
    CenterForm(*this);
    show();
    Wait(IsShortSplashRun() ? kShortPauseSeconds : kPauseSeconds);
    hide();
}

void Splash::Wait(double seconds)
{
    QEventLoop loop;
    // 0.4 seconds become 400 ms. The timer's context is the loop itself, so quit reaches that loop
    // and no other.
    QTimer::singleShot(int(std::lround(seconds * 1000)), &loop, &QEventLoop::quit);
    loop.exec();
}

void Splash::Check1_Click()
{
    // "1" makes SplashWanted return false at the next start.
    settings_.SaveSetting(kShowAgainKey, Check1->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
}

}  // namespace bramblecast
