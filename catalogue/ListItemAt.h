#pragma once

#include <QListWidget>

#include <stdexcept>
#include <string>

namespace bramblecast {

// Item `index` of the list; a failure the commands' error trap reports when the
// list no longer has that item.
inline QListWidgetItem& ListItemAt(QListWidget& list, int index)
{
    QListWidgetItem* item = list.item(index);
    if (!item)
        throw std::out_of_range("Invalid list index " + std::to_string(index));
    return *item;
}

}  // namespace bramblecast
