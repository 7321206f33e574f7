/*
 * Checks an installation without a display by loading each file the way start-up uses it and
 * writing one report line per file. The report lambda appends each line and folds each outcome
 * into allFound, which starts true, so a single failing file makes the whole check fail.
 */
#include "app/startup/ProgramFiles.h"

#include "app/startup/Splash.h"
#include "app/shell/CursorFile.h"
#include "catalogue/TableListing.h"
#include "connections/setup/Form1.h"
#include "connections/setup/SampleDatabase.h"
#include "connections/access/DataAccess.h"

#include <QImage>

namespace bramblecast {

ProgramFilesCheck CheckProgramFiles(const QString& programFolder)
{
    ProgramFilesCheck check;
    check.allFound = true;
    const auto report = [&check](const QString& what, const QString& path, bool found, const QString& outcome) {
        check.lines << QStringLiteral("%1: %2: %3").arg(what, path, outcome);
        check.allFound = check.allFound && found;
    };
    check.lines << QStringLiteral("program folder: %1").arg(programFolder);

    const QString hand = programFolder + QStringLiteral("/HAND-M.CUR");
    // The file is decoded as a pointer picture, not just looked up, so a file that is present but
    // damaged counts as missing.
    const bool handRead = ReadCursorPicture(hand).has_value();
    report(QStringLiteral("hand pointer"), hand, handRead,
           handRead ? QStringLiteral("read") : QStringLiteral("missing or not a pointer file"));

    const QString splashFolder = programFolder + QStringLiteral("/Splash");
    const QString picture = FirstSplashPicture(splashFolder);
    const bool pictureRead = !picture.isEmpty() && !QImage(picture).isNull();
    // When the Splash folder holds no file, the line names the folder, since there is no picture
    // path to show.
    report(QStringLiteral("splash picture"), picture.isEmpty() ? splashFolder : picture, pictureRead,
           picture.isEmpty() ? QStringLiteral("no picture") : pictureRead ? QStringLiteral("read")
                                                                          : QStringLiteral("not a readable picture"));

    const QString besideSample = programFolder + kSampleDatabase;
    const QString usedSample = SampleDatabaseForThisUser(programFolder);
    // The line says whether this user's copy was opened instead of the file next to the program.
    const QString opened =
        usedSample == besideSample ? QStringLiteral("opened") : QStringLiteral("opened as ") + usedSample;
    LoginDetails sample;
    sample.fireBirdDatabase = usedSample.toStdString();
    sample.fireBirdUser = kSampleUser.toStdString();
    sample.fireBirdPassword = kSamplePassword.toStdString();
    try {
        const QStringList tables = FirebirdTableNames(sample);
        // A database that opens but lists no tables still counts as not found.
        report(QStringLiteral("sample database"), besideSample, !tables.isEmpty(),
               QStringLiteral("%1, %2 tables").arg(opened).arg(tables.size()));
    } catch (const DataAccessError& failure) {
        report(QStringLiteral("sample database"), besideSample, false,
               QStringLiteral("%1 does not open: %2").arg(usedSample, QString::fromUtf8(failure.what()).simplified()));
    }
    return check;
}

}  // namespace bramblecast
