#pragma once

// The send commands, written once for both directions: every selected table of the
// source list, from the bottom of the list up, is made on the other side and filled
// with its rows, its structure following once the rows are in. The main window runs
// them on its lists; what a command shows and asks goes through its CommandFront.

#include "catalogue/CommandFront.h"
#include "catalogue/TableNames.h"

#include <QStringView>

namespace bramblecast {

// The numbers of the statements a send command reports under, where the two
// directions number them differently; the steps from 130 to 146, 148, 150, 400, 402
// and 404 are numbered alike in both.
struct SendSteps {
    QStringView handler;
    int selectionCheck;
    int hourglass;
    // The Firebird connection's properties and open take this number and the three
    // after it (in steps of two), the MySQL connection's the four after those.
    int firstOpen;
    int listCount;
    int yield;
    int create;
    int insert;
    int copy;
    int progressRestart;
    int sourceClose;
    int listTable;
    int reopenSource;
    int reopenTarget;
    // At the end: the pointer back, then the connections closed, or the other way
    // round; and the closing notice.
    bool pointerBeforeClosing;
    int closeMySql;
    int closeFirebird;
    int pointer;
    int notice;
    // Told when the source list has no current item.
    const char16_t* nothingSelected;
};

// Sends the selected tables of `sourceList` in the direction `Direction` (ToFirebird or
// ToMySql, transfer/TransferDirection.h), keeping `targetList` truthful. The command
// ends with the notice that says what was not a plain copy.
template <class Direction>
void SendSelectedTables(CommandFront& front, TableNames& sourceList, TableNames& targetList, const SendSteps& steps);

}  // namespace bramblecast
