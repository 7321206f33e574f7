// Writes the files the program looks for beside itself and that the project draws
// itself: the hand pointer HAND-M.CUR and the splash picture Splash/splash.png. Run by
// the build with the program's folder; given an icon theme folder, an icon name and
// sizes too, it also writes the program icon there as one PNG file per size
// (<theme>/<size>x<size>/apps/<name>.png), where desktops look for it.
#include "app/shell/Artwork.h"
#include "app/shell/CursorFile.h"

#include <QDir>
#include <QGuiApplication>
#include <QStringList>

#include <cstdio>

namespace {

bool WriteIcons(const QDir& theme, const QString& name, const QStringList& sizes)
{
    for (const QString& sizeText : sizes) {
        const int size = sizeText.toInt();
        if (size <= 0) {
            std::fprintf(stderr, "not an icon size: %s\n", qPrintable(sizeText));
            return false;
        }
        const QString folder = QStringLiteral("%1x%1/apps").arg(size);
        const QString path = theme.filePath(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
        if (!theme.mkpath(folder) || !bramblecast::ProgramIconImage(size).save(path)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2 && argc < 5) {
        std::fprintf(stderr, "usage: %s <program folder> [<icon theme folder> <icon name> <size>...]\n", argv[0]);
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
    if (argc >= 5) {
        QStringList sizes;
        for (int i = 4; i < argc; ++i)
            sizes << QString::fromLocal8Bit(argv[i]);
        if (!WriteIcons(QDir(QString::fromLocal8Bit(argv[2])), QString::fromLocal8Bit(argv[3]), sizes))
            return 1;
    }
    return 0;
}
