// TResourceList: a named list of resource items that owns them (removing an item frees it), in
// the order the browsers show them; the resource file (ResourceConfig.h) stores one such list
// under its name.
#pragma once

#include <QString>

#include <memory>
#include <vector>

#include "core/ResourceItem.h"

// Walks the items of a list in list order (range-for over a TResourceList).
class TResourceListEnumerator {
public:
    using Position = std::vector<std::unique_ptr<TResourceItem>>::const_iterator;
    explicit TResourceListEnumerator(Position position) : m_position(position) {}
    TResourceItem* operator*() const { return m_position->get(); }
    TResourceListEnumerator& operator++() {
        ++m_position;
        return *this;
    }
    bool operator!=(const TResourceListEnumerator& other) const {
        return m_position != other.m_position;
    }

private:
    Position m_position;
};

class TResourceList : public TObject {
public:
    explicit TResourceList(const QString& name);
    ~TResourceList() override;

    int Count() const { return static_cast<int>(m_items.size()); }
    TResourceItem* Items(int index) const;
    // Appends the item, taking ownership, and makes this list its List; answers the item.
    TResourceItem* Add(std::unique_ptr<TResourceItem> item);
    // Removes the item and frees it; an item of another list is left alone.
    void Remove(TResourceItem* item);
    // The index of the first item whose Id is `id` exactly (letter case counts), or -1.
    int IndexOf(const QString& id) const;
    // Ascending by OrderId (items with equal OrderIds in any order).
    void Sort();
    // Sets each item's OrderId to its index.
    void Renumber();

    TResourceListEnumerator begin() const { return TResourceListEnumerator(m_items.begin()); }
    TResourceListEnumerator end() const { return TResourceListEnumerator(m_items.end()); }

    // The ResourceItem elements of the items, in list order, under `element`.
    void WriteXML(IXMLNode* element) const;
    // Each item takes the values of the first ResourceItem element whose Id attribute equals its
    // Id; items the element does not name keep theirs, elements naming no item are ignored.
    void ReadXML(IXMLNode* element);

    const QString Name;

private:
    std::vector<std::unique_ptr<TResourceItem>> m_items;
};
