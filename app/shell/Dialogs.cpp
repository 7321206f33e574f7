/*
 * Turns the open-file dialog's pipe-separated filter into Qt's form and bare line breaks into
 * Qt's, and lets CommonDialog hand itself to the Dialogs behind it.
 */
#include "app/shell/Dialogs.h"

#include <QStringList>

namespace bramblecast {

void CommonDialog::ShowOpen()
{
    QString chosen = dialogs_.ChooseFileToOpen(*this);
    if (!chosen.isEmpty())
        FileName = chosen;
}

QString QtFileFilter(const QString& commonDialogFilter)
{
    const QStringList parts = commonDialogFilter.split(QLatin1Char('|'));
    QStringList entries;
    // Parts are taken as description and pattern pairs; the empty part after the last "|" or an
    // unpaired description is dropped, so "A (*.x)|*.x|" gives the single entry "A (*.x)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i].trimmed();
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& pattern : patterns)
            pattern = pattern.trimmed();
        // The description usually repeats its patterns in brackets; Qt reads the
        // patterns from the last brackets, so they are written once, Qt's way.
        if (description.endsWith(QLatin1Char(')'))) {
            qsizetype open = description.lastIndexOf(QLatin1Char('('));
            if (open >= 0)
                description = description.left(open).trimmed();
        }
        // A description that was only brackets, such as "(*.x)", is named by its patterns.
        if (description.isEmpty())
            description = patterns.join(QLatin1Char(' '));
        entries << QStringLiteral("%1 (%2)").arg(description, patterns.join(QLatin1Char(' ')));
    }
    return entries.join(QStringLiteral(";;"));
}

QString DisplayText(const QString& text)
{
    QString shown = text;
    // "\r\n" is replaced first; otherwise its "\r" would become a second break.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

}  // namespace bramblecast
