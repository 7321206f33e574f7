#pragma once

#include "app/shell/Dialogs.h"

#include <QMessageBox>

#include <memory>

class QWidget;

namespace bramblecast {

// Dialogs shown with Qt's boxes, each modal over the window that is active when it
// opens.
class QtDialogs : public Dialogs {
public:
    void ShowMessage(const QString& text) override;
    void ShowError(const QString& text) override;
    QuestionAnswer AskYesNo(const QString& text, const QString& title) override;
    QString InputBox(const QString& prompt, const QString& defaultText) override;
    QString ChooseFileToOpen(const CommonDialog& dialog) override;

    // The boxes as they are shown, also used to picture them.
    static std::unique_ptr<QMessageBox> MessageBox(const QString& text, QWidget* parent = nullptr);
    static std::unique_ptr<QMessageBox> ErrorBox(const QString& text, QWidget* parent = nullptr);
    static std::unique_ptr<QMessageBox> QuestionBox(const QString& text, const QString& title,
                                                    QWidget* parent = nullptr);
};

}  // namespace bramblecast
