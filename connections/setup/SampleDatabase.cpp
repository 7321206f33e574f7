#include "connections/setup/SampleDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace bramblecast {

QString SampleDatabaseForThisUser(const QString& programFolder)
{
    const QString beside = programFolder + kSampleDatabase;
    const QFileInfo besideFile(beside);
    if (!besideFile.exists() || besideFile.isWritable())
        return beside;

    const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (dataFolder.isEmpty())
        return beside;
    const QString copy = dataFolder + kSampleDatabase;
    if (QFileInfo::exists(copy))
        return copy;
    if (!QDir().mkpath(QFileInfo(copy).absolutePath()))
        return beside;
    // Written under a temporary name first: a copy cut short must not pass for the
    // sample at the next start.
    const QString partial = copy + QStringLiteral(".part");
    QFile::remove(partial);
    if (!QFile::copy(beside, partial)
        || !QFile::setPermissions(partial, QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || !QFile::rename(partial, copy)) {
        QFile::remove(partial);
        return beside;
    }
    return copy;
}

}  // namespace bramblecast
