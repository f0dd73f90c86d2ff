/*
 * Keeps the language items in a vector of unique pointers, so clearing it frees them, and the raw
 * pointers it hands out are borrowed.
 */
#include "LanguageList.h"

#include "LanguageItem.h"
#include "vcl/List.h"
#include "vcl/SysUtils.h"

TLanguageList::TLanguageList() = default;

TLanguageList::~TLanguageList() = default;

std::int32_t TLanguageList::Add(TLanguageItem* item) {
    m_items.emplace_back(item);
    return Count() - 1;
}

TLanguageItem* TLanguageList::AddFromFile(const QString& path) {
    auto item = std::make_unique<TLanguageItem>(this, path);
    if (!item->IsValid()) return nullptr;
    // The check loaded the whole document; the fields read from it stay in the item, so listing
    // needs no document in memory.
    item->FreeDocument();
    TLanguageItem* kept = item.release();
    Add(kept);
    return kept;
}

void TLanguageList::Clear() {
    m_items.clear();
}

TLanguageItem* TLanguageList::GetItem(std::int32_t index) const {
    // Checked before the cast, which would turn a negative index into a huge unsigned one.
    if (index < 0 || index >= Count()) RaiseListIndexError(index);
    return m_items[static_cast<std::size_t>(index)].get();
}

std::int32_t TLanguageList::IndexOfId(const QString& id) const {
    for (std::int32_t index = 0; index < Count(); ++index) {
        if (SameText(m_items[static_cast<std::size_t>(index)]->Id(), id)) return index;
    }
    return -1;
}
