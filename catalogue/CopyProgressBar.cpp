/*
 * Builds the bar's own painted text from a table name and row counts; ShowRows sets that text and
 * shows it, and Restart clears it, hides it and sets the value back to 0.
 */
#include "catalogue/CopyProgressBar.h"

#include <QLocale>

namespace bramblecast {

QString CopyProgressText(const QString& table, std::int64_t done, std::int64_t total)
{
    // A fixed English locale groups digits by commas, so 1000000 reads 1,000,000.
    const QLocale commas(QLocale::English, QLocale::UnitedStates);
    return QStringLiteral("%1: %2 of %3")
        .arg(table, commas.toString(static_cast<qlonglong>(done)), commas.toString(static_cast<qlonglong>(total)));
}

CopyProgressBar::CopyProgressBar(QWidget* parent) : QProgressBar(parent)
{
    setTextVisible(false);
}

void CopyProgressBar::ShowRows(const QString& table, std::int64_t done, std::int64_t total)
{
    text_ = CopyProgressText(table, done, total);
    setTextVisible(true);
    update();
}

void CopyProgressBar::Restart()
{
    setValue(0);
    text_.clear();
    setTextVisible(false);
}

}  // namespace bramblecast
