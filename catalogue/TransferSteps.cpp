/*
 * Helpers for the send commands. The entry lookups compare list text exactly, with a case-blind
 * fallback only for the overwrite question. WindowCopyEvents binds the window, the trap and the
 * caller's statement text into the copy's callbacks, so these must outlive the copy.
 */
#include "TransferSteps.h"

#include "Form2.h"

#include <QListWidget>
#include <QProgressBar>

namespace bramblecast {

std::optional<QString> OverwrittenEntry(const QListWidget& list, const QString& table)
{
    std::optional<QString> match;
    for (int i = 0; i < list.count(); ++i) {
        const QString entry = list.item(i)->text();
        // An exact match wins at once, even if a case-blind match came earlier: for "Orders" with
        // "ORDERS" then "Orders" listed, "Orders" is returned.
        if (entry == table)
            return entry;
        // Only the first case-blind match is kept; later ones never replace it.
        if (!match && entry.compare(table, Qt::CaseInsensitive) == 0)
            match = entry;
    }
    return match;
}

void RemoveEntry(QListWidget& list, const QString& name)
{
    for (int i = 0; i < list.count(); ++i) {
        if (list.item(i)->text() == name) {
            // Stops at the first exact match, so a duplicate entry stays.
            delete list.takeItem(i);
            return;
        }
    }
}

void AddEntryOnce(QListWidget& list, const QString& name)
{
    for (int i = 0; i < list.count(); ++i)
        if (list.item(i)->text() == name)
            return;
    AddTableName(list, name);
}

CopyEvents WindowCopyEvents(Form2& window, ErrorTrap& trap, std::string& statementText, int insertStatementNumber)
{
    CopyEvents events;
    events.rowStarted = [&window](std::int64_t row, std::int64_t total) {
        window.YieldPaced();
        // For row 0 of 4 this gives 25, and the last row gives 100; a total of zero or less shows
        // 100.
        const double done = total > 0 ? static_cast<double>(row + 1) / static_cast<double>(total) * 100.0 : 100.0;
        window.ProgressBar1->setValue(static_cast<int>(std::min(done, 100.0)));
    };
    events.rowRefused = [&trap, &statementText, insertStatementNumber](const std::string& insertText,
                                                                        const DataAccessError& failure) {
        statementText = insertText;
        // statementText is set first so the trap's report shows this row's INSERT; the failure is
        // thrown inside Step so it is reported under insertStatementNumber.
        trap.Step(insertStatementNumber, [&] { throw failure; });
    };
    return events;
}

}  // namespace bramblecast
