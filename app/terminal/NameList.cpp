/*
 * Keeps the entries sorted by ListedBefore as they are added, so the constructor's names come out
 * in the list's order whatever order they arrive in. Selection is a flag on each entry: Select and
 * SelectAll only set flags, and nothing here clears one.
 */
#include "app/terminal/NameList.h"

#include <algorithm>
#include <stdexcept>

namespace bramblecast {

NameList::NameList(const QStringList& names)
{
    for (const QString& name : names)
        Add(name);
}

QStringList NameList::Select(const QStringList& names)
{
    QStringList missing;
    for (const QString& name : names) {
        bool found = false;
        // A name matches every entry spelt like it, so duplicate entries are all selected; a name
        // asked for twice that no entry has is given back twice.
        for (Entry& entry : entries_)
            if (entry.name == name)
                found = entry.selected = true;
        if (!found)
            missing << name;
    }
    return missing;
}

void NameList::SelectAll()
{
    for (Entry& entry : entries_)
        entry.selected = true;
}

QStringList NameList::Names() const
{
    QStringList names;
    for (const Entry& entry : entries_)
        names << entry.name;
    return names;
}

int NameList::CurrentIndex() const
{
    const auto found = std::find_if(entries_.begin(), entries_.end(), [](const Entry& entry) { return entry.selected; });
    // -1 when no entry is selected.
    return found == entries_.end() ? -1 : static_cast<int>(found - entries_.begin());
}

int NameList::SelectedCount() const
{
    return static_cast<int>(
        std::count_if(entries_.begin(), entries_.end(), [](const Entry& entry) { return entry.selected; }));
}

bool NameList::Shows(const QString& name) const
{
    return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& entry) { return entry.name == name; });
}

void NameList::Remove(const QString& name)
{
    // Removes every entry of that name, not only the first.
    std::erase_if(entries_, [&](const Entry& entry) { return entry.name == name; });
}

void NameList::RemoveAt(int index)
{
    // An index out of range is ignored here, while At throws for one.
    if (index >= 0 && index < Count())
        entries_.erase(entries_.begin() + index);
}

void NameList::Add(const QString& name)
{
    // upper_bound puts the name after every entry it is not listed before, so names that rank
    // equal keep the order they were added in; a name already present is added again.
    const auto place = std::upper_bound(entries_.begin(), entries_.end(), name,
                                        [](const QString& added, const Entry& entry) {
                                            return ListedBefore(added, entry.name);
                                        });
    entries_.insert(place, Entry{name, false});
}

const NameList::Entry& NameList::At(int index) const
{
    if (index < 0 || index >= Count())
        throw std::out_of_range("no table list entry " + std::to_string(index));
    return entries_[static_cast<std::size_t>(index)];
}

}  // namespace bramblecast
