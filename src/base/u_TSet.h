#pragma once
// A set over a hash table. Members compare with the equality of T (strings: exact, letter case
// included); enumeration follows the table's own order. The free functions SetIncluded,
// SetIsEmpty and SetCount also answer for a missing set (nullptr): False, True and 0.
#include <QSet>

#include <cstdint>
#include <type_traits>

template <typename T> class TSet {
public:
    using const_iterator = typename QSet<T>::const_iterator;

    TSet() = default;

    void Include(const T &item) { FDict.insert(item); }
    void Exclude(const T &item) { FDict.remove(item); }
    bool Included(const T &item) const { return FDict.contains(item); }
    void Clear() { FDict.clear(); }
    bool IsEmpty() const { return FDict.isEmpty(); }
    int Count() const { return static_cast<int>(FDict.size()); }

    // Both forms clear the set first.
    template <typename Range> void Assign(const Range &items)
    {
        if (static_cast<const void *>(&items) == static_cast<const void *>(this))
            return;
        FDict.clear();
        for (const T &item : items)
            FDict.insert(item);
    }
    void Assign(const TSet &other)
    {
        if (&other != this)
            FDict = other.FDict;
    }

    const_iterator begin() const { return FDict.cbegin(); }
    const_iterator end() const { return FDict.cend(); }

private:
    QSet<T> FDict;
};

template <typename T> bool SetIncluded(const TSet<T> *set, const std::type_identity_t<T> &item)
{
    return set != nullptr && set->Included(item);
}

template <typename T> bool SetIsEmpty(const TSet<T> *set)
{
    return set == nullptr || set->IsEmpty();
}

template <typename T> int SetCount(const TSet<T> *set)
{
    return set == nullptr ? 0 : set->Count();
}

// Object IDs.
class TSetIDs : public TSet<std::uint32_t> {};
// Zone indexes of the individual-flow simulation.
class TIsmZoneIndexes : public TSet<int> {};
class TIntSet : public TSet<int> {};
