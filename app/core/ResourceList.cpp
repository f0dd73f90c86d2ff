/*
 * Owns the resource items of one named list and keeps their order. Renumber copies the current
 * positions into the OrderId fields and Sort arranges the items by those fields, so an order
 * survives a save when Renumber runs before WriteXML and Sort after ReadXML. ReadXML updates items
 * already held and neither creates nor moves any.
 */
#include "core/ResourceList.h"

#include <QHash>

#include <algorithm>

#include "vcl/SysUtils.h"

TResourceList::TResourceList(const QString& name) : Name(name) {}

TResourceList::~TResourceList() = default;

// An index out of range throws; a negative one turns into a huge unsigned value and throws too.
TResourceItem* TResourceList::Items(int index) const {
    return m_items.at(static_cast<std::size_t>(index)).get();
}

// The list takes ownership. The returned pointer stays good while the vector grows or is sorted,
// since only the owning pointers move.
TResourceItem* TResourceList::Add(std::unique_ptr<TResourceItem> item) {
    item->List = this;
    m_items.push_back(std::move(item));
    return m_items.back().get();
}

// Erasing the entry destroys the item; an item not held here is left alone.
void TResourceList::Remove(TResourceItem* item) {
    const auto found = std::find_if(m_items.begin(), m_items.end(),
                                    [item](const auto& held) { return held.get() == item; });
    if (found != m_items.end()) m_items.erase(found);
}

int TResourceList::IndexOf(const QString& id) const {
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i]->Id == id) return static_cast<int>(i);
    return -1;
}

void TResourceList::Sort() {
    // Stable, so items with equal OrderId keep their relative order.
    std::stable_sort(m_items.begin(), m_items.end(),
                     [](const auto& a, const auto& b) { return a->OrderId < b->OrderId; });
}

void TResourceList::Renumber() {
    for (std::size_t i = 0; i < m_items.size(); ++i)
        m_items[i]->OrderId = static_cast<std::int32_t>(i);
}

void TResourceList::WriteXML(IXMLNode* element) const {
    for (const auto& item : m_items) {
        const XmlPtr<IXMLElement> child = element->AddChild(QStringLiteral("ResourceItem"));
        child->SetAttribute(QStringLiteral("Id"), item->Id);
        item->WriteXML(child.Get());
    }
}

void TResourceList::ReadXML(IXMLNode* element) {
    // The first element of each Id, compared as values: an Id may hold any character.
    QHash<QString, XmlPtr<IXMLNode>> elements;
    const XmlPtr<IXMLNodeList> children = element->ChildNodes();
    for (std::int32_t i = 0; i < children->Count(); ++i) {
        XmlPtr<IXMLNode> child = children->Item(i);
        if (child->NodeType() != ELEMENT_NODE ||
            !SameText(child->NodeName(), QStringLiteral("ResourceItem")))
            continue;
        // Looked up as a node to tell a missing Id, which is skipped, from an empty one.
        const XmlPtr<IXMLNode> id = child->Attributes()->FindNode(QStringLiteral("Id"));
        if (id && !elements.contains(id->NodeValue())) elements.insert(id->NodeValue(), child);
    }
    for (const auto& item : m_items)
        if (const auto found = elements.constFind(item->Id); found != elements.constEnd())
            item->ReadXML(found->Get());
}
