#pragma once

// A table list without a window: the names a database holds, in the order the
// window's lists show them, with the tables named on the command line selected.

#include "catalogue/TableNames.h"

#include <QStringList>

#include <vector>

namespace bramblecast {

class NameList : public TableNames {
public:
    explicit NameList(const QStringList& names);

    // Selects every entry spelt exactly like one of `names` and gives back those that
    // no entry is spelt like.
    QStringList Select(const QStringList& names);
    void SelectAll();
    QStringList Names() const;

    // The first selected entry, as the window's current item is one of the selected.
    int CurrentIndex() const override;
    int Count() const override { return static_cast<int>(entries_.size()); }
    int SelectedCount() const override;
    bool IsSelected(int index) const override { return At(index).selected; }
    QString Name(int index) const override { return At(index).name; }
    bool Shows(const QString& name) const override;
    void Remove(const QString& name) override;
    void RemoveAt(int index) override;
    void Add(const QString& name) override;

private:
    struct Entry {
        QString name;
        bool selected = false;
    };
    const Entry& At(int index) const;

    std::vector<Entry> entries_;
};

}  // namespace bramblecast
