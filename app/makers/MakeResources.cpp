// Writes the files the program looks for beside itself and that the project draws
// itself: the hand pointer HAND-M.CUR and the splash picture Splash/splash.png. Run by
// the build with the program's folder.
#include "app/shell/Artwork.h"
#include "app/shell/CursorFile.h"

#include <QDir>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <program folder>\n", argv[0]);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.mkpath(QStringLiteral(".")))
        return 1;
    const QString handPath = folder.filePath(QStringLiteral("HAND-M.CUR"));
    if (!bramblecast::WriteCursorFile(handPath, bramblecast::HandPointerImage(), bramblecast::kHandPointerHotSpot)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(handPath));
        return 1;
    }
    const QString splashPath = folder.filePath(QStringLiteral("Splash/splash.png"));
    if (!folder.mkpath(QStringLiteral("Splash")) || !bramblecast::SplashPictureImage().save(splashPath)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(splashPath));
        return 1;
    }
    return 0;
}
