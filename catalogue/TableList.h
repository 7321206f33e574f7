#pragma once

#include "catalogue/TableNames.h"

#include <QListWidget>

namespace bramblecast {

// An item of a table list: a bare table name, ordered without regard to case, and by
// exact text between names that differ only in case, so the order is stable.
class TableNameItem : public QListWidgetItem {
public:
    explicit TableNameItem(const QString& name) : QListWidgetItem(name, nullptr, QListWidgetItem::UserType) {}
    bool operator<(const QListWidgetItem& other) const override;
};

// Adds a table name to any list so that it takes its place in the sorted order.
void AddTableName(QListWidget& list, const QString& name);

// A sorted list of table names with extended selection. Adding through this class
// makes TableNameItems; QListWidget's own addItem(QString), reached through a
// QListWidget pointer, would make items ordered case-sensitively: use AddTableName
// there.
class TableList : public QListWidget {
    Q_OBJECT
public:
    explicit TableList(QWidget* parent = nullptr);

    void addItem(const QString& name) { AddTableName(*this, name); }
    void addItem(QListWidgetItem* item) { QListWidget::addItem(item); }
    void addItems(const QStringList& names);
    // The list is sorted: the row is only a wish.
    void insertItem(int row, const QString& name) { AddTableName(*this, name); }
    void insertItem(int row, QListWidgetItem* item) { QListWidget::insertItem(row, item); }
};

// A list of the window as the table commands walk it.
class ListWidgetNames : public TableNames {
public:
    explicit ListWidgetNames(QListWidget& list) : list_(list) {}
    int CurrentIndex() const override { return list_.currentRow(); }
    int Count() const override { return list_.count(); }
    int SelectedCount() const override { return static_cast<int>(list_.selectedItems().size()); }
    bool IsSelected(int index) const override;
    QString Name(int index) const override;
    bool Shows(const QString& name) const override;
    void Remove(const QString& name) override;
    void RemoveAt(int index) override;
    void Add(const QString& name) override { AddTableName(list_, name); }

private:
    QListWidget& list_;
};

}  // namespace bramblecast
