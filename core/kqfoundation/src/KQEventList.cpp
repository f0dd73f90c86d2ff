/*
 * Keeps an ordered set of method pointers: adding one that is already there answers its old index,
 * so none is held twice. Growth goes through SetCapacity, and access by index is checked by
 * CheckIndex before the vector is touched.
 */
#include "kqcontrols/KQEventList.h"

#include <algorithm>

#include "vcl/List.h"

void TKQEventList::CheckIndex(std::int32_t index) const {
    if (index < 0 || index >= Count()) RaiseListIndexError(index);
}

void TKQEventList::SetCapacity(std::int32_t capacity) {
    if (capacity < Count() || capacity > kMaxListSize) RaiseListCapacityError(capacity);
    m_items.reserve(static_cast<std::size_t>(capacity));
    // Counted here rather than read from the vector, because reserve may take more room than was
    // asked for.
    m_capacity = capacity;
}

std::int32_t TKQEventList::Add(const TMethod& method) {
    const std::int32_t existing = IndexOf(method);
    if (existing >= 0) return existing;
    if (Count() == m_capacity)
        SetCapacity(std::min(m_capacity + ListGrowthDelta(m_capacity), kMaxListSize));
    m_items.push_back(method);
    return Count() - 1;
}

std::int32_t TKQEventList::IndexOf(const TMethod& method) const {
    const auto found = std::find(m_items.begin(), m_items.end(), method);
    return found == m_items.end() ? -1 : static_cast<std::int32_t>(found - m_items.begin());
}

// Answers the index the method had before it went, or -1 if it was absent; later items move down
// by one.
std::int32_t TKQEventList::Remove(const TMethod& method) {
    const std::int32_t index = IndexOf(method);
    if (index >= 0) Delete(index);
    return index;
}

void TKQEventList::Delete(std::int32_t index) {
    CheckIndex(index);
    m_items.erase(m_items.begin() + index);
}

void TKQEventList::GetItem(std::int32_t index, TMethod& method) const {
    CheckIndex(index);
    method = m_items[static_cast<std::size_t>(index)];
}
