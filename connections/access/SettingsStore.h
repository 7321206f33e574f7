#pragma once

// The per-user settings store: the remembered login details and the splash screen's
// ShowAgain. Application "Keltwick" is the file (Keltwick.ini in the user's
// configuration folder), section "Bramblecast" its group, and every value is a text
// kept exactly as it was given, passwords included. The file is readable by its owner
// only.

#include "connections/access/ConnectionString.h"

#include <QString>

#include <functional>
#include <memory>

class QSettings;

namespace bramblecast {

inline const QString kSettingsApplication = QStringLiteral("Keltwick");
inline const QString kSettingsSection = QStringLiteral("Bramblecast");

inline const QString kFirebirdDatabaseKey = QStringLiteral("FireBirdDatabase");
inline const QString kFirebirdPasswordKey = QStringLiteral("FireBirdPassword");
inline const QString kFirebirdUserKey = QStringLiteral("FireBirdUser");
inline const QString kMyServerKey = QStringLiteral("MyServer");
inline const QString kMyUserKey = QStringLiteral("MyUser");
inline const QString kMyPasswordKey = QStringLiteral("MyPassword");
inline const QString kMyDatabaseKey = QStringLiteral("MyDatabase");
inline const QString kMyPortKey = QStringLiteral("MyPort");
inline const QString kShowAgainKey = QStringLiteral("ShowAgain");

// $XDG_CONFIG_HOME/Keltwick.ini, or ~/.config/Keltwick.ini when it is not set.
QString UserSettingsFilePath();

class SettingsStore {
public:
    // The store of the user who runs the program.
    SettingsStore();
    explicit SettingsStore(const QString& filePath);
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    const QString& FilePath() const { return filePath_; }

    // The stored text, or `defaultValue` when the key does not exist.
    QString GetSetting(const QString& key, const QString& defaultValue = QString()) const;

    // Creates or overwrites the key and writes the file at once. Returns false when
    // the file cannot be written; the program goes on with what it holds, and the
    // first such failure of this store is handed to the failure handler.
    bool SaveSetting(const QString& key, const QString& value);

    // Receives the text that tells the user the settings cannot be kept.
    using WriteFailureHandler = std::function<void(const QString& message)>;
    void SetWriteFailureHandler(WriteFailureHandler handler) { onWriteFailure_ = std::move(handler); }
    bool WriteFailed() const { return writeFailed_; }

private:
    bool PrepareOwnerOnlyFile();
    bool WriteFile();

    QString filePath_;
    std::unique_ptr<QSettings> settings_;
    WriteFailureHandler onWriteFailure_;
    bool writeFailed_ = false;
};

// The login details as the setup window starts with them: those remembered, and for
// what was never remembered the user SYSDBA, the server localhost and port 3306.
LoginDetails RememberedLoginDetails(const SettingsStore& store);

}  // namespace bramblecast
