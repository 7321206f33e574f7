#pragma once

// Pieces the two send commands of the main window share: which list entry a copied
// table would overwrite, keeping the target list truthful, and the copy's events.

#include "ErrorReport.h"
#include "TableCopy.h"

#include <QString>

#include <optional>
#include <string>

class QListWidget;
class QProgressBar;

namespace bramblecast {

class Form2;

// The entry of the target list that the question "Would you like to overwrite ...?"
// is about: the one spelt exactly like the table when there is one, otherwise the
// first that matches without regard to case.
std::optional<QString> OverwrittenEntry(const QListWidget& list, const QString& table);

// Removes the first entry spelt exactly like `name`.
void RemoveEntry(QListWidget& list, const QString& name);

// Adds `name` unless an entry is spelt exactly like it.
void AddEntryOnce(QListWidget& list, const QString& name);

// Events of one table's copy, as the main window handles them: yield to the window
// and move the progress bar before each row; report a refused row through the trap
// at `insertStatementNumber` with the row's own INSERT text after "sql: ".
CopyEvents WindowCopyEvents(Form2& window, ErrorTrap& trap, std::string& statementText, int insertStatementNumber);

}  // namespace bramblecast
