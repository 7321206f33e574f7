#pragma once

#include <QString>

namespace bramblecast {

// The order of the table lists: without regard to case, and by exact text between
// names that differ only in case, so the order is stable.
inline bool ListedBefore(const QString& mine, const QString& theirs)
{
    const int order = mine.compare(theirs, Qt::CaseInsensitive);
    return order != 0 ? order < 0 : mine < theirs;
}

// A table list as the table commands use it: bare table names, walked by index, with
// a selection and a current item.
class TableNames {
public:
    virtual ~TableNames() = default;
    // -1 when the list has no current item.
    virtual int CurrentIndex() const = 0;
    virtual int Count() const = 0;
    virtual int SelectedCount() const = 0;
    // Both throw std::out_of_range for an index the list no longer has.
    virtual bool IsSelected(int index) const = 0;
    virtual QString Name(int index) const = 0;
    // Whether an entry is spelt exactly so, case included.
    virtual bool Shows(const QString& name) const = 0;
    // Takes out every entry spelt exactly so.
    virtual void Remove(const QString& name) = 0;
    // Takes out the entry at `index`, if there is one.
    virtual void RemoveAt(int index) = 0;
    // Adds the name in its sorted place.
    virtual void Add(const QString& name) = 0;
};

}  // namespace bramblecast
