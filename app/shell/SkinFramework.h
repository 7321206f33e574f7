#pragma once

// The program's skin: a Qt style sheet read from a file beside the program. The setup
// window drives it in a fixed order: load the file, switch on the options, enable it,
// have it follow the file, then apply it to the window.

#include <QObject>
#include <QPointer>
#include <QString>

class QFileSystemWatcher;
class QWidget;

namespace bramblecast {

class SkinFramework : public QObject {
    Q_OBJECT
public:
    // Options bits.
    static constexpr int kSkinWholeProgram = 0x1;  // every window and box, not only the one applied to

    explicit SkinFramework(QObject* parent = nullptr);

    // Reads the style sheet; `extraRules` are added after the file's own rules.
    // Throws std::runtime_error when the file cannot be read.
    void LoadSkin(const QString& path, const QString& extraRules);

    int Options() const { return options_; }
    void SetOptions(int options) { options_ = options; }

    // While disabled, ApplyWindow changes nothing.
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled) { enabled_ = enabled; }

    // Reload and apply again when the skin file changes on disk.
    bool WatchFile() const { return watcher_ != nullptr; }
    void SetWatchFile(bool watch);

    void ApplyWindow(QWidget& window);

    const QString& StyleSheet() const { return styleSheet_; }

private:
    void Reload();
    void Apply();

    QString path_;
    QString extraRules_;
    QString styleSheet_;
    int options_ = 0;
    bool enabled_ = false;
    QPointer<QWidget> window_;
    QFileSystemWatcher* watcher_ = nullptr;
};

}  // namespace bramblecast
