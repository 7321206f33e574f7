#pragma once

// The files the program looks for in its own folder, checked the way start-up and
// "Load Sample/Example Database" use them: the hand pointer is read as a pointer,
// the splash picture as a picture, and the sample database (or this user's copy of
// it) is opened with its login through the embedded engine. `bramblecast --check-files` runs it, so that an
// installation can be tried without a display or a person.

#include <QString>
#include <QStringList>

namespace bramblecast {

struct ProgramFilesCheck {
    // One line per file: what it is, where it was looked for, and what was found.
    QStringList lines;
    bool allFound = false;
};

ProgramFilesCheck CheckProgramFiles(const QString& programFolder);

}  // namespace bramblecast
