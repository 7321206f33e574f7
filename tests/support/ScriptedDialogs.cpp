/*
 * Implements the scripted Dialogs. Every box is first recorded through Record, which also runs
 * whileShown, and the asking boxes then take the front of their own queue. An exhausted queue adds
 * a gtest failure and answers No or an empty string. An empty optional in the input or file queue
 * also gives an empty string, the form a cancelled box returns.
 */
#include "tests/support/ScriptedDialogs.h"

#include <gtest/gtest.h>

namespace bramblecast::test {

void ScriptedDialogs::Record(ShownBox box)
{
    // The box is recorded before whileShown runs, so the callback already sees it in `shown`.
    shown.push_back(box);
    if (whileShown)
        whileShown(box);
}

void ScriptedDialogs::ShowMessage(const QString& text)
{
    // Messages carry the application title and errors the error-box title, so tests can tell them
    // apart in `shown`.
    Record({ShownBox::Kind::Message, kApplicationTitle, text, {}});
}

void ScriptedDialogs::ShowError(const QString& text) { Record({ShownBox::Kind::Error, kErrorBoxTitle, text, {}}); }

QuestionAnswer ScriptedDialogs::AskYesNo(const QString& text, const QString& title)
{
    Record({ShownBox::Kind::Question, title, text, {}});
    if (questionAnswers.empty()) {
        ADD_FAILURE() << "unscripted question: " << text.toStdString();
        return QuestionAnswer::No;
    }
    QuestionAnswer answer = questionAnswers.front();
    questionAnswers.pop_front();
    return answer;
}

QString ScriptedDialogs::InputBox(const QString& prompt, const QString& defaultText)
{
    Record({ShownBox::Kind::Input, kApplicationTitle, prompt, defaultText});
    if (inputAnswers.empty()) {
        ADD_FAILURE() << "unscripted input box: " << prompt.toStdString();
        return {};
    }
    // An empty optional answers with a null QString, as a cancelled box would.
    const QString answer = inputAnswers.front() ? *inputAnswers.front() : QString();
    inputAnswers.pop_front();
    return answer;
}

QString ScriptedDialogs::ChooseFileToOpen(const CommonDialog& dialog)
{
    // File dialogs keep no text; their filter goes in defaultText.
    Record({ShownBox::Kind::OpenFile, dialog.DialogTitle, {}, dialog.Filter});
    if (fileAnswers.empty()) {
        ADD_FAILURE() << "unscripted file dialog: " << dialog.DialogTitle.toStdString();
        return {};
    }
    const QString answer = fileAnswers.front() ? *fileAnswers.front() : QString();
    fileAnswers.pop_front();
    return answer;
}

// The texts come in the order the boxes were shown.
std::vector<QString> ScriptedDialogs::TextsOf(ShownBox::Kind kind) const
{
    std::vector<QString> texts;
    for (const ShownBox& box : shown)
        if (box.kind == kind)
            texts.push_back(box.text);
    return texts;
}

}  // namespace bramblecast::test
