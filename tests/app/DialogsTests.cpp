/*
 * Tests for the file dialog wrapper and for the text conversions that it and the message boxes
 * use. ScriptedDialogs answers each file dialog in turn from fileAnswers and records every dialog
 * shown.
 */
#include "app/shell/Dialogs.h"
#include "tests/support/ScriptedDialogs.h"

#include <gtest/gtest.h>

using namespace bramblecast;
using bramblecast::test::ScriptedDialogs;

TEST(CommonDialog, FilterIsShownInQtsForm)
{
    // Each description|pattern pair becomes one Qt filter entry, semicolons inside the description
    // turn into spaces, and entries are joined by two semicolons. The trailing bar adds no entry.
    EXPECT_EQ(QtFileFilter(QStringLiteral("Firebird Interbase Database (*.fdb;*.gdb)|*.fdb;*.gdb|")).toStdString(),
              "Firebird Interbase Database (*.fdb *.gdb)");
    EXPECT_EQ(QtFileFilter(QStringLiteral("Databases|*.fdb|All files (*.*)|*.*|")).toStdString(),
              "Databases (*.fdb);;All files (*.*)");
}

TEST(CommonDialog, CancelKeepsTheFileNameAndAChoiceReplacesIt)
{
    ScriptedDialogs dialogs;
    dialogs.fileAnswers = {std::nullopt, QStringLiteral("/data/shop.fdb")};
    CommonDialog dialog(dialogs);
    dialog.FileName = QString();
    dialog.DialogTitle = QStringLiteral("Select the database");
    dialog.Filter = QStringLiteral("Firebird Interbase Database (*.fdb;*.gdb)|*.fdb;*.gdb|");

    // The first scripted answer is a cancel, which leaves FileName as it was.
    dialog.ShowOpen();
    EXPECT_TRUE(dialog.FileName.isEmpty());
    dialog.ShowOpen();
    EXPECT_EQ(dialog.FileName.toStdString(), "/data/shop.fdb");
    ASSERT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(dialogs.shown[0].title.toStdString(), "Select the database");
}

TEST(DisplayText, EveryCarriageReturnBreaksOneLine)
{
    EXPECT_EQ(DisplayText(QStringLiteral("a\r\nb\r\rc\rd\ne")).toStdString(), "a\nb\n\nc\nd\ne");
}
