#pragma once

// The send commands, written once for both directions: every selected table of the
// source list, from the bottom of the list up, is made on the other side and filled
// with its rows, its structure following once the rows are in. The main window runs
// them on its lists; what a command shows and asks goes through its CommandFront.

#include "catalogue/CommandFront.h"
#include "catalogue/TableNames.h"

#include <QStringView>

#include <string>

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

// The steps of the main window's two send buttons, under which every send reports.
extern const SendSteps kToFirebirdSteps;
extern const SendSteps kToMySqlSteps;

// How a send ended, for a caller that has to tell its own caller: the window has shown
// all of it in its boxes already.
struct SendOutcome {
    // Every table sent was a plain copy: no row refused, no column widened, nothing cut
    // short, stopped, not started or left behind.
    bool plain = true;
    // The error reports shown.
    int failures = 0;
    // The closing notice's text; empty when the command ended without one.
    std::string notice;
};

// Sends the selected tables of `sourceList` in the direction `Direction` (ToFirebird or
// ToMySql, transfer/TransferDirection.h), keeping `targetList` truthful. The command
// ends with the notice that says what was not a plain copy.
template <class Direction>
SendOutcome SendSelectedTables(CommandFront& front, TableNames& sourceList, TableNames& targetList,
                               const SendSteps& steps);

}  // namespace bramblecast
