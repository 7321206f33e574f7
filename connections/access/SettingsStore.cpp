#include "connections/access/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bramblecast {

namespace {

QString SectionKey(const QString& key) { return kSettingsSection + QLatin1Char('/') + key; }

// Creates the empty file with the owner's permissions only, so that the passwords are
// never readable by others, not even for the moment before the first write.
bool CreateOwnerOnlyFile(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno == EEXIST;
    ::close(fd);
    return true;
}

// Takes away whatever others were given on an existing file.
bool KeepOwnerOnly(const QString& path)
{
    struct stat status {};
    const QByteArray name = QFile::encodeName(path);
    if (::stat(name.constData(), &status) != 0)
        return false;
    return (status.st_mode & 077) == 0 || ::chmod(name.constData(), 0600) == 0;
}

}  // namespace

QString UserSettingsFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/') +
           kSettingsApplication + QStringLiteral(".ini");
}

SettingsStore::SettingsStore() : SettingsStore(UserSettingsFilePath()) {}

SettingsStore::SettingsStore(const QString& filePath)
    : filePath_(filePath), settings_(std::make_unique<QSettings>(filePath, QSettings::IniFormat))
{
}

SettingsStore::~SettingsStore() = default;

QString SettingsStore::GetSetting(const QString& key, const QString& defaultValue) const
{
    const QVariant value = settings_->value(SectionKey(key));
    if (!value.isValid())
        return defaultValue;
    // A line edited by hand as a=b,c reads as a list; its parts are the text.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

bool SettingsStore::SaveSetting(const QString& key, const QString& value)
{
    // The value is kept in memory even when the file cannot be written, so that a
    // later write that succeeds carries it as well.
    settings_->setValue(SectionKey(key), value);
    const bool written = PrepareOwnerOnlyFile() && WriteFile() && KeepOwnerOnly(filePath_);
    if (!written && !writeFailed_) {
        writeFailed_ = true;
        if (onWriteFailure_)
            onWriteFailure_(QStringLiteral("Your login details cannot be remembered: the settings file %1 "
                                           "cannot be written. The program goes on with the details as you "
                                           "type them, but they will not be there at the next start.")
                                .arg(QDir::toNativeSeparators(filePath_)));
    }
    return written;
}

bool SettingsStore::WriteFile()
{
    if (settings_->status() != QSettings::NoError) {
        // A QSettings keeps its first error for good; a fresh one that holds the same
        // values tells whether this write succeeds.
        auto fresh = std::make_unique<QSettings>(filePath_, QSettings::IniFormat);
        for (const QString& key : settings_->allKeys())
            fresh->setValue(key, settings_->value(key));
        settings_ = std::move(fresh);
    }
    settings_->sync();
    return settings_->status() == QSettings::NoError;
}

bool SettingsStore::PrepareOwnerOnlyFile()
{
    const QFileInfo info(filePath_);
    if (info.exists())
        return KeepOwnerOnly(filePath_);
    return QDir().mkpath(info.absolutePath()) && CreateOwnerOnlyFile(filePath_);
}

LoginDetails RememberedLoginDetails(const SettingsStore& store)
{
    const auto remembered = [&store](const QString& key, const QString& defaultValue = QString()) {
        return store.GetSetting(key, defaultValue).toStdString();
    };
    LoginDetails login;
    login.fireBirdDatabase = remembered(kFirebirdDatabaseKey);
    login.fireBirdPassword = remembered(kFirebirdPasswordKey);
    login.fireBirdUser = remembered(kFirebirdUserKey, QStringLiteral("SYSDBA"));
    login.myServer = remembered(kMyServerKey, QStringLiteral("localhost"));
    login.myUser = remembered(kMyUserKey);
    login.myPassword = remembered(kMyPasswordKey);
    login.myDatabase = remembered(kMyDatabaseKey);
    login.myPort = remembered(kMyPortKey, QStringLiteral("3306"));
    return login;
}

}  // namespace bramblecast
