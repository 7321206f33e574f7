#pragma once

// A settings folder of the test's own: XDG_CONFIG_HOME points into a temporary folder
// while the object lives, so no test reads or writes the user's settings.

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

namespace bramblecast::test {

class TemporarySettingsFolder {
public:
    TemporarySettingsFolder()
        : hadOld_(qEnvironmentVariableIsSet("XDG_CONFIG_HOME")), old_(qgetenv("XDG_CONFIG_HOME"))
    {
        qputenv("XDG_CONFIG_HOME", folder_.path().toLocal8Bit());
    }
    ~TemporarySettingsFolder()
    {
        if (hadOld_)
            qputenv("XDG_CONFIG_HOME", old_);
        else
            qunsetenv("XDG_CONFIG_HOME");
    }
    TemporarySettingsFolder(const TemporarySettingsFolder&) = delete;
    TemporarySettingsFolder& operator=(const TemporarySettingsFolder&) = delete;

    QString Path() const { return folder_.path(); }
    QString SettingsFile() const { return folder_.filePath(QStringLiteral("Keltwick.ini")); }
    // Points XDG_CONFIG_HOME below a plain file, where no folder can ever be made.
    void MakeUnwritable() { qputenv("XDG_CONFIG_HOME", (BlockingFile() + QStringLiteral("/config")).toLocal8Bit()); }

private:
    QString BlockingFile()
    {
        const QString path = folder_.filePath(QStringLiteral("not-a-folder"));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        return path;
    }

    QTemporaryDir folder_;
    bool hadOld_;
    QByteArray old_;
};

}  // namespace bramblecast::test
