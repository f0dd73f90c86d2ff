/*
 * Keeps an ordered list of items and the link from each item back to its list. InsertItem and
 * RemoveItem change both sides together, and an item's constructor, SetCollection and destructor
 * go through them. The collection owns its items and deletes them when it is cleared or destroyed.
 * Changes are reported through Update, but only while the update count is zero, so a batch between
 * BeginUpdate and EndUpdate ends in one report.
 */
#include "vcl/Collection.h"

#include <QMetaObject>
#include <algorithm>

#include "vcl/List.h"

// --- TCollectionItem ---

TCollectionItem::TCollectionItem(TCollection* collection) {
    SetCollection(collection);
}

TCollectionItem::~TCollectionItem() {
    // The loops in Clear and ~TCollection rely on this: deleting the last item is what shortens
    // m_items.
    if (m_collection) m_collection->RemoveItem(this);
}

void TCollectionItem::SetCollection(TCollection* collection) {
    if (collection == m_collection) return;
    if (m_collection) m_collection->RemoveItem(this);
    if (collection) collection->InsertItem(this);
}

std::int32_t TCollectionItem::Index() const {
    if (!m_collection) return -1;
    const auto& items = m_collection->m_items;
    return static_cast<std::int32_t>(std::find(items.begin(), items.end(), this) - items.begin());
}

// An unchanged index is dropped here, so it causes no Changed call.
void TCollectionItem::SetIndex(std::int32_t index) {
    if (m_collection && index != Index()) m_collection->MoveItem(this, index);
}

TPublishedObject TCollectionItem::Published() {
    if (!m_collection) return {&staticMetaObject, this, false, this};
    const TCollectionItemClass& itemClass = m_collection->ItemClass();
    return {itemClass.MetaObject, itemClass.Instance(this), false, this};
}

void TCollectionItem::Changed(bool allItems) {
    if (m_collection) m_collection->ItemChanged(allItems ? nullptr : this);
}

// --- TCollection ---

TCollection::TCollection(TCollectionItemClass itemClass) : m_itemClass(itemClass) {}

TCollection::~TCollection() {
    // Raised and not lowered again, which keeps the removals below from reaching Update.
    ++m_updateCount;
    while (!m_items.empty()) delete m_items.back();
}

TCollectionItem* TCollection::Items(std::int32_t index) const {
    if (index < 0 || index >= Count()) RaiseListIndexError(index);
    return m_items[static_cast<std::size_t>(index)];
}

TCollectionItem* TCollection::FindItemID(std::int32_t id) const {
    const auto found = std::find_if(m_items.begin(), m_items.end(),
                                    [id](const TCollectionItem* item) { return item->ID() == id; });
    return found == m_items.end() ? nullptr : *found;
}

TCollectionItem* TCollection::Add() {
    return m_itemClass.Create(this);
}

TCollectionItem* TCollection::Insert(std::int32_t index) {
    // Count() is allowed and means the end: with 3 items, index 3 is valid once Create has made
    // the count 4.
    if (index < 0 || index > Count()) RaiseListIndexError(index);
    BeginUpdate();
    TCollectionItem* item = nullptr;
    try {
        item = m_itemClass.Create(this);
        MoveItem(item, index);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
    return item;
}

void TCollection::Delete(std::int32_t index) {
    delete Items(index);
}

void TCollection::Clear() {
    if (m_items.empty()) return;
    BeginUpdate();
    while (!m_items.empty()) delete m_items.back();
    EndUpdate();
}

// Only the outermost call reports; a call without an open update does nothing.
void TCollection::EndUpdate() {
    if (m_updateCount > 0 && --m_updateCount == 0) Changed();
}

void TCollection::Assign(const TPersistent* source) {
    const auto* collection = dynamic_cast<const TCollection*>(source);
    if (!collection) {
        TPersistent::Assign(source);
        return;
    }
    // Clear would otherwise delete the very items about to be copied.
    if (collection == this) return;
    BeginUpdate();
    try {
        Clear();
        for (const TCollectionItem* item : collection->m_items) Add()->Assign(item);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TCollection::Update(TCollectionItem*) {}

void TCollection::Changed() {
    if (m_updateCount == 0) Update(nullptr);
}

// Inside an update the item is not remembered; EndUpdate later reports null instead.
void TCollection::ItemChanged(TCollectionItem* item) {
    if (m_updateCount == 0) Update(item);
}

void TCollection::InsertItem(TCollectionItem* item) {
    m_items.push_back(item);
    item->m_collection = this;
    // Numbers are not reused, so an item that leaves and returns gets a new ID.
    item->m_id = m_nextId++;
    Changed();
}

void TCollection::RemoveItem(TCollectionItem* item) {
    m_items.erase(std::find(m_items.begin(), m_items.end(), item));
    item->m_collection = nullptr;
    Changed();
}

void TCollection::MoveItem(TCollectionItem* item, std::int32_t index) {
    // Checked before the erase, so a bad index leaves the order alone.
    if (index < 0 || index >= Count()) RaiseListIndexError(index);
    m_items.erase(std::find(m_items.begin(), m_items.end(), item));
    // The index counts after the removal: moving A to 2 in A, B, C gives B, C, A.
    m_items.insert(m_items.begin() + index, item);
    Changed();
}
