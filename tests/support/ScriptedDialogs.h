#pragma once

// The dialogs double for window tests: records every box shown, in order, with its
// exact text, and answers questions, input boxes and file dialogs from scripts. A box
// that finds no scripted answer fails the test and answers No or cancel.

#include "app/shell/Dialogs.h"

#include <QString>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace bramblecast::test {

struct ShownBox {
    enum class Kind { Message, Error, Question, Input, OpenFile };
    Kind kind;
    QString title;
    QString text;         // the message, question or prompt
    QString defaultText;  // input boxes: the text offered; file dialogs: the filter
};

class ScriptedDialogs : public Dialogs {
public:
    void ShowMessage(const QString& text) override;
    void ShowError(const QString& text) override;
    QuestionAnswer AskYesNo(const QString& text, const QString& title) override;
    QString InputBox(const QString& prompt, const QString& defaultText) override;
    QString ChooseFileToOpen(const CommonDialog& dialog) override;

    std::deque<QuestionAnswer> questionAnswers;
    // An empty optional cancels the box.
    std::deque<std::optional<QString>> inputAnswers;
    std::deque<std::optional<QString>> fileAnswers;
    // Runs while each box is "open", after it is recorded.
    std::function<void(const ShownBox&)> whileShown;

    std::vector<ShownBox> shown;

    std::vector<QString> TextsOf(ShownBox::Kind kind) const;

private:
    void Record(ShownBox box);
};

}  // namespace bramblecast::test
