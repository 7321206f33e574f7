#pragma once

// The main window's progress bar. While a table's rows are copied it says, over the
// share done, which table it is and how many of its rows are done; between tables it
// stands at 0 with no text.

#include <QProgressBar>
#include <QString>

#include <cstdint>

namespace bramblecast {

// "customers: 120,000 of 1,000,000": the digits grouped by commas whatever the
// system's language, as the rest of the window's texts are English.
QString CopyProgressText(const QString& table, std::int64_t done, std::int64_t total);

class CopyProgressBar : public QProgressBar {
public:
    explicit CopyProgressBar(QWidget* parent = nullptr);

    void ShowRows(const QString& table, std::int64_t done, std::int64_t total);
    // Back to 0 with no text, as the bar stands when a table's copy ends.
    void Restart();

    // The text as it is painted. It is kept apart from QProgressBar's format, which
    // would read a "%v" or "%p" in a table's name as a number.
    QString text() const override { return text_; }

private:
    QString text_;
};

}  // namespace bramblecast
