// TCollection and TCollectionItem, the VCL's owning list of items of one class (list-view
// columns, status-bar panels, ...). Both are gadgets: an item class publishes its properties
// with Q_PROPERTY, and a form file refills a collection by adding one item per entry and setting
// the item's properties through the property index.
//
//   class TColumn : public TCollectionItem { Q_GADGET  Q_PROPERTY(int Width ...) ... };
//   TCollection columns(CollectionItemClass<TColumn>());
//   columns.Add();
//
// The collection owns its items: an item deleted on its own leaves its collection first, and the
// collection deletes every item left when it is cleared or destroyed.
#pragma once

#include <QtCore/qobjectdefs.h>
#include <cstdint>
#include <vector>

#include "vcl/Object.h"

class TCollection;
class TCollectionItem;

// An item class: its metaobject, how to make one in a collection, and the address its
// metaobject's accessors take.
struct TCollectionItemClass {
    const QMetaObject* MetaObject = nullptr;
    TCollectionItem* (*Create)(TCollection* collection) = nullptr;
    void* (*Instance)(TCollectionItem* item) = nullptr;
};

class TCollectionItem : public TPersistent {
    Q_GADGET

public:
    // Joins `collection` at its end (none: stands alone).
    explicit TCollectionItem(TCollection* collection);
    ~TCollectionItem() override;

    TCollection* Collection() const { return m_collection; }
    // Leaves the current collection and joins the end of another (or none).
    void SetCollection(TCollection* collection);
    // The position in the collection, -1 without one; SetIndex moves the item there.
    std::int32_t Index() const;
    void SetIndex(std::int32_t index);
    // A number unique within the collection, given when the item joins it.
    std::int32_t ID() const { return m_id; }

    // The item class's metaobject, as the collection knows it.
    TPublishedObject Published() override;

protected:
    // Tells the collection this item changed (all items changed when `allItems`).
    void Changed(bool allItems);

private:
    friend class TCollection;
    TCollection* m_collection = nullptr;
    std::int32_t m_id = 0;
};

template <class Item>
TCollectionItemClass CollectionItemClass() {
    return TCollectionItemClass{
        &Item::staticMetaObject,
        [](TCollection* collection) -> TCollectionItem* { return new Item(collection); },
        [](TCollectionItem* item) -> void* { return static_cast<Item*>(item); }};
}

class TCollection : public TPersistent {
    Q_GADGET

public:
    explicit TCollection(TCollectionItemClass itemClass);
    ~TCollection() override;

    const TCollectionItemClass& ItemClass() const { return m_itemClass; }
    std::int32_t Count() const { return static_cast<std::int32_t>(m_items.size()); }
    // The item at the index; the list error outside 0..Count-1.
    TCollectionItem* Items(std::int32_t index) const;
    TCollectionItem* FindItemID(std::int32_t id) const;

    // A new item of the item class at the end, or at `index` (0..Count).
    TCollectionItem* Add();
    TCollectionItem* Insert(std::int32_t index);
    void Delete(std::int32_t index);
    void Clear();

    // Changes between BeginUpdate and the matching EndUpdate are told to Update once, at the end.
    void BeginUpdate() { ++m_updateCount; }
    void EndUpdate();
    std::int32_t UpdateCount() const { return m_updateCount; }

    // Replaces the items with copies of a collection's items (each new item Assigns the source
    // item); any other source goes to TPersistent.
    void Assign(const TPersistent* source) override;

    // The object that owns the collection, if any (an owned collection's component).
    virtual TPersistent* GetOwner() const { return nullptr; }

protected:
    // A change of `item`, or of the whole collection when null; nothing by default.
    virtual void Update(TCollectionItem* item);
    void Changed();

private:
    friend class TCollectionItem;
    void InsertItem(TCollectionItem* item);
    void RemoveItem(TCollectionItem* item);
    void MoveItem(TCollectionItem* item, std::int32_t index);
    void ItemChanged(TCollectionItem* item);

    TCollectionItemClass m_itemClass;
    std::vector<TCollectionItem*> m_items;
    std::int32_t m_nextId = 0;
    std::int32_t m_updateCount = 0;
};
