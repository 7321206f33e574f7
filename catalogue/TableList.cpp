/*
 * Keeps the table lists sorted. TableNameItem orders names by ListedBefore, so a QListWidget with
 * sorting on places each name that AddTableName adds. ListWidgetNames hands the table commands'
 * index, name and removal calls to a QListWidget.
 */
#include "catalogue/TableList.h"

#include "app/shell/WindowHelpers.h"
#include "catalogue/ListItemAt.h"

namespace bramblecast {

bool TableNameItem::operator<(const QListWidgetItem& other) const
{
    return ListedBefore(text(), other.text());
}

void AddTableName(QListWidget& list, const QString& name)
{
    // QListWidget::addItem(QListWidgetItem*) finds the sorted place itself.
    list.addItem(new TableNameItem(name));
}

TableList::TableList(QWidget* parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Sorting must be on for TableNameItem::operator< to place each new item; without it items
    // would stay in the order they were added.
    setSortingEnabled(true);
}

void TableList::addItems(const QStringList& names)
{
    for (const QString& name : names)
        AddTableName(*this, name);
}

bool ListWidgetNames::IsSelected(int index) const
{
    return ListItemAt(list_, index).isSelected();
}

QString ListWidgetNames::Name(int index) const
{
    return ListItemAt(list_, index).text();
}

bool ListWidgetNames::Shows(const QString& name) const
{
    return IsInListExactly(list_, name);
}

void ListWidgetNames::Remove(const QString& name)
{
    RemoveFromList(list_, name);
}

void ListWidgetNames::RemoveAt(int index)
{
    // takeItem hands the item back unowned, so it is deleted here; for a row outside the list it
    // yields null, and deleting null does nothing.
    delete list_.takeItem(index);
}

}  // namespace bramblecast
