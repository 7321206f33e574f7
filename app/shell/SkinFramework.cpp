/*
 * Loads a style sheet file plus extra rules into styleSheet_, can watch the file to reload and
 * reapply it, and applies the sheet either to the whole program or to the last window given to
 * ApplyWindow.
 */
#include "app/shell/SkinFramework.h"

#include <QApplication>
#include <QFile>
#include <QFileSystemWatcher>
#include <QWidget>

#include <stdexcept>

namespace bramblecast {

SkinFramework::SkinFramework(QObject* parent) : QObject(parent) {}

void SkinFramework::LoadSkin(const QString& path, const QString& extraRules)
{
    path_ = path;
    extraRules_ = extraRules;
    // A file that cannot be read throws here, before the path is watched; path_ and the rules are
    // kept even then.
    Reload();
    if (watcher_ && !watcher_->files().contains(path_))
        watcher_->addPath(path_);
}

void SkinFramework::Reload()
{
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw std::runtime_error("The skin file " + path_.toStdString() + " cannot be read: " +
                                 file.errorString().toStdString());
    styleSheet_ = QString::fromUtf8(file.readAll());
    if (!extraRules_.isEmpty())
        styleSheet_ += QLatin1Char('\n') + extraRules_;
}

void SkinFramework::SetWatchFile(bool watch)
{
    // Calling with the current state does nothing, so the watcher is never made twice.
    if (watch == WatchFile())
        return;
    if (!watch) {
        delete watcher_;
        watcher_ = nullptr;
        return;
    }
    // The watcher is a child of this object, so it is deleted along with it if the watch is never
    // switched off.
    watcher_ = new QFileSystemWatcher(this);
    if (!path_.isEmpty())
        watcher_->addPath(path_);
    connect(watcher_, &QFileSystemWatcher::fileChanged, this, [this] {
        // Editors replace the file rather than write it, which ends the watch.
        if (!watcher_->files().contains(path_) && QFile::exists(path_))
            watcher_->addPath(path_);
        try {
            Reload();
            Apply();
        } catch (const std::runtime_error&) {
            // A file caught half written keeps the skin as it was until the next change.
        }
    });
}

void SkinFramework::ApplyWindow(QWidget& window)
{
    window_ = &window;
    Apply();
}

void SkinFramework::Apply()
{
    if (!enabled_)
        return;
    // With neither the whole-program option set nor a window given, nothing is styled.
    if (options_ & kSkinWholeProgram)
        qApp->setStyleSheet(styleSheet_);
    else if (window_)
        window_->setStyleSheet(styleSheet_);
}

}  // namespace bramblecast
