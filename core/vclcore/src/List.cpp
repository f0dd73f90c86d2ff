/*
 * A list of untyped pointers that tracks its capacity as a number beside the stored items. Changes
 * to the contents are made first and reported through Notify afterwards, so a handler sees the
 * list as it now is. Null items are not reported, nor are Exchange and Move, which just reorder.
 */
#include "vcl/List.h"

#include <algorithm>

#include "vcl/Exceptions.h"
#include "vcl/SysUtils.h"

// Starting from zero, repeated growth gives 4, 8, 12, 28, 44, 60, 76, 95.
std::int32_t ListGrowthDelta(std::int32_t capacity) {
    if (capacity > 64) return capacity / 4;
    if (capacity > 8) return 16;
    return 4;
}

void RaiseListIndexError(std::int32_t index) {
    throw EListError(Format(u"List index out of bounds (%d)", {index}));
}

void RaiseListCapacityError(std::int32_t capacity) {
    throw EListError(Format(u"List capacity out of bounds (%d)", {capacity}));
}

TList::~TList() {
    // The derived part of the object is already gone here, so these removals reach the empty
    // Notify below. A derived class that needs the notices must clear the list in its own
    // destructor.
    TList::Clear();
}

void TList::SetCapacity(std::int32_t capacity) {
    if (capacity < Count() || capacity > kMaxListSize) RaiseListCapacityError(capacity);
    m_capacity = capacity;
}

void TList::Grow() {
    SetCapacity(std::min(m_capacity + ListGrowthDelta(m_capacity), kMaxListSize));
}

void TList::SetCount(std::int32_t count) {
    if (count < 0 || count > kMaxListSize) {
        throw EListError(Format(u"List count out of bounds (%d)", {count}));
    }
    if (count > m_capacity) SetCapacity(count);
    if (count > Count()) {
        m_items.resize(static_cast<std::size_t>(count), nullptr);
        return;
    }
    // Goes from the end so that each Delete is a cheap pop and the indexes still to visit do not
    // shift.
    for (std::int32_t index = Count() - 1; index >= count; --index) Delete(index);
}

void* TList::Get(std::int32_t index) const {
    CheckIndex(index);
    return m_items[static_cast<std::size_t>(index)];
}

void TList::Put(std::int32_t index, void* item) {
    CheckIndex(index);
    void* old = m_items[static_cast<std::size_t>(index)];
    // Putting back the same pointer sends no notices; otherwise the old item is reported before
    // the new one.
    if (old == item) return;
    m_items[static_cast<std::size_t>(index)] = item;
    if (old) Notify(old, lnDeleted);
    if (item) Notify(item, lnAdded);
}

std::int32_t TList::Add(void* item) {
    const std::int32_t index = Count();
    Insert(index, item);
    return index;
}

void TList::Insert(std::int32_t index, void* item) {
    if (index < 0 || index > Count()) RaiseListIndexError(index);
    if (Count() == m_capacity) Grow();
    if (index == 0) {
        m_items.push_front(item);
    } else {
        m_items.insert(m_items.begin() + index, item);
    }
    if (item) Notify(item, lnAdded);
}

void TList::Delete(std::int32_t index) {
    CheckIndex(index);
    void* item = m_items[static_cast<std::size_t>(index)];
    if (index == Count() - 1) {
        m_items.pop_back();
    } else {
        m_items.erase(m_items.begin() + index);
    }
    if (item) Notify(item, lnDeleted);
}

std::int32_t TList::Remove(void* item) {
    const std::int32_t index = IndexOf(item);
    if (index >= 0) Delete(index);
    return index;
}

void* TList::Extract(void* item) {
    const std::int32_t index = IndexOf(item);
    if (index < 0) return nullptr;
    m_items.erase(m_items.begin() + index);
    // lnExtracted instead of lnDeleted lets a handler tell an item handed back to the caller from
    // one dropped.
    if (item) Notify(item, lnExtracted);
    return item;
}

std::int32_t TList::IndexOf(void* item) const {
    const auto found = std::find(m_items.begin(), m_items.end(), item);
    return found == m_items.end() ? -1 : static_cast<std::int32_t>(found - m_items.begin());
}

void TList::Exchange(std::int32_t index1, std::int32_t index2) {
    CheckIndex(index1);
    CheckIndex(index2);
    std::swap(m_items[static_cast<std::size_t>(index1)], m_items[static_cast<std::size_t>(index2)]);
}

void TList::Move(std::int32_t currentIndex, std::int32_t newIndex) {
    if (currentIndex == newIndex) return;
    CheckIndex(currentIndex);
    CheckIndex(newIndex);
    void* item = m_items[static_cast<std::size_t>(currentIndex)];
    m_items.erase(m_items.begin() + currentIndex);
    // The new index counts after the removal: Move(0, 2) on A B C D gives B C A D.
    m_items.insert(m_items.begin() + newIndex, item);
}

void TList::Clear() {
    // The count must fall first, because SetCapacity refuses a value below it.
    SetCount(0);
    SetCapacity(0);
}

void TList::Notify(void*, TListNotification) {}
