#pragma once

// What the table commands meet besides the databases: the main window with its boxes,
// pointer and progress bar, or a stand-in for it where the commands run without one.

#include "connections/access/ConnectionString.h"

#include <QString>
#include <QStringView>

#include <cstdint>

namespace bramblecast {

class Dialogs;

// The title of the question a send asks once StopRequested has said yes, so that a
// front that answers questions by itself tells it from the others.
inline constexpr QStringView kStopQuestionTitle = u"Stop?";

class CommandFront {
public:
    virtual ~CommandFront() = default;
    // Every box a command shows or question it asks.
    virtual Dialogs& Boxes() = 0;
    // The login details as they stand at the moment of asking.
    virtual LoginDetails Login() = 0;
    virtual void SetPointer(int code) = 0;
    // Lets the window work once; may throw to end the command.
    virtual void Yield() = 0;
    // Before each row of `table` is written: its 0-based index and the row count.
    virtual void RowStarted(const QString& table, std::int64_t row, std::int64_t total) = 0;
    // The table the command works on from now on, before anything of it is read or
    // made; empty once it works on none. The window names a table only in its progress.
    virtual void WorkingOn(const QString& table) {}
    // After a table is sent, its rows copied or not.
    virtual void TableEnded() = 0;
    // Whether the user asked, since the last call, for the command to stop (Esc in the
    // main window). Where nobody can ask, never.
    virtual bool StopRequested() { return false; }
};

}  // namespace bramblecast
