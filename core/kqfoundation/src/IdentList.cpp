/*
 * Keeps pairs of a number and an object pointer in insertion order and finds them by a linear
 * scan. A lookup by number answers -1 or null when nothing matches, while access by index goes
 * through At, which raises on a bad index.
 */
#include "kqcontrols/IdentList.h"

#include "vcl/List.h"

// Equal numbers are not refused; IndexOf and FindObject then see the one added first.
std::int32_t TIdentList::AddObject(std::int32_t ident, TObject* object) {
    if (Count() >= kMaxListSize) RaiseListCapacityError(Count() + 1);
    m_pairs.push_back({ident, object});
    return Count() - 1;
}

std::int32_t TIdentList::IndexOf(std::int32_t ident) const {
    for (std::int32_t index = 0; index < Count(); ++index) {
        if (m_pairs[static_cast<std::size_t>(index)].ident == ident) return index;
    }
    return -1;
}

TObject* TIdentList::FindObject(std::int32_t ident) const {
    const std::int32_t index = IndexOf(ident);
    return index < 0 ? nullptr : m_pairs[static_cast<std::size_t>(index)].object;
}

const TIdentList::Pair& TIdentList::At(std::int32_t index) const {
    if (index < 0 || index >= Count()) RaiseListIndexError(index);
    return m_pairs[static_cast<std::size_t>(index)];
}

std::int32_t TIdentList::Idents(std::int32_t index) const {
    return At(index).ident;
}

TObject* TIdentList::Objects(std::int32_t index) const {
    return At(index).object;
}
