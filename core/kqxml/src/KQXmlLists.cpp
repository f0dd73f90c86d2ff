/*
 * Keeps ordered lists of node references and finds entries by index, identity or name. Nodes of
 * this model are stored and sought by their Self() pointer, so an entry is matched by plain
 * pointer comparison. Add and Insert leave the node's parent link alone, while removal and
 * replacement go through TakeOut, which has the node forget the list's owner as its parent. The
 * named map adds replacement by name on top of this, and the enumerator walks a list by position.
 */
#include "kqcontrols/KQXmlLists.h"

#include "kqcontrols/KQXmlException.h"
#include "kqcontrols/KQXmlNode.h"
#include "kqcontrols/KQXmlText.h"

namespace {

// The node's own IXMLNode pointer when it is one of ours, so that lists compare identities.
IXMLNode* Canonical(IXMLNode* node) {
    TXMLNode* object = TXMLNode::FromInterface(node);
    return object ? object->Self() : node;
}

QString NameOf(IXMLNode* node) {
    TXMLNode* object = TXMLNode::FromInterface(node);
    return object ? object->NodeName() : node->NodeName();
}

}  // namespace

// The limit itself is allowed: Insert passes Count(), so 3 is valid in a list of three and
// appends, while Item, Delete and Put pass Count() - 1. In an empty list that gives -1 and refuses
// every index.
void TXMLCustomList::CheckIndex(std::int32_t index, std::int32_t limit) const {
    if (index < 0 || index > limit)
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

XmlPtr<IXMLNode> TXMLCustomList::Item(std::int32_t index) const {
    CheckIndex(index, Count() - 1);
    return m_items[static_cast<std::size_t>(index)];
}

std::int32_t TXMLCustomList::Add(IXMLNode* node) {
    m_items.emplace_back(Canonical(node));
    return Count() - 1;
}

std::int32_t TXMLCustomList::IndexOf(IXMLNode* node) const {
    IXMLNode* wanted = Canonical(node);
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].Get() == wanted) return static_cast<std::int32_t>(i);
    return -1;
}

void TXMLCustomList::Insert(std::int32_t index, IXMLNode* node) {
    CheckIndex(index, Count());
    m_items.emplace(m_items.begin() + index, Canonical(node));
}

// Callers check the index first. The reference is moved out before the slot is erased, so the node
// is still alive when ForgetParent runs and when it is returned.
XmlPtr<IXMLNode> TXMLCustomList::TakeOut(std::int32_t index) {
    XmlPtr<IXMLNode> node = std::move(m_items[static_cast<std::size_t>(index)]);
    m_items.erase(m_items.begin() + index);
    if (TXMLNode* object = TXMLNode::FromInterface(node.Get()); object && m_owner)
        object->ForgetParent(m_owner);
    return node;
}

std::int32_t TXMLCustomList::Remove(IXMLNode* node) {
    const std::int32_t index = IndexOf(node);
    if (index >= 0) TakeOut(index);
    return index;
}

void TXMLCustomList::Delete(std::int32_t index) {
    CheckIndex(index, Count() - 1);
    TakeOut(index);
}

void TXMLCustomList::Clear() {
    while (!m_items.empty()) TakeOut(Count() - 1);
}

void TXMLCustomList::Put(std::int32_t index, IXMLNode* node) {
    CheckIndex(index, Count() - 1);
    // Take the new reference before TakeOut drops the old one: both may be the same node, and the
    // list may hold its last reference.
    XmlPtr<IXMLNode> replacement(Canonical(node));
    TakeOut(index);
    m_items.insert(m_items.begin() + index, std::move(replacement));
}

std::int32_t TXMLCustomList::IndexOfName(const QString& name) const {
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i] && XMLSameName(NameOf(m_items[i].Get()), name))
            return static_cast<std::int32_t>(i);
    return -1;
}

XmlPtr<IXMLNode> TXMLCustomList::FindNode(const QString& name) const {
    const std::int32_t index = IndexOfName(name);
    return index < 0 ? XmlPtr<IXMLNode>() : m_items[static_cast<std::size_t>(index)];
}

XmlPtr<IXMLNode> TXMLCustomList::ItemByName(const QString& name) const {
    XmlPtr<IXMLNode> node = FindNode(name);
    if (!node) XMLRaise(QStringLiteral("Node \"%1\" not found").arg(name));
    return node;
}

std::int32_t TXMLCustomList::RemoveByName(const QString& name) {
    const std::int32_t index = IndexOfName(name);
    if (index >= 0) TakeOut(index);
    return index;
}

XmlPtr<IXMLNode> TXMLNodeList::AddNode(IXMLNode* node) {
    TXMLCustomList::Add(node);
    return XmlPtr<IXMLNode>(node);
}

// The position is kept in the list, so a second walk goes on where the first stopped.
XmlPtr<IXMLNode> TXMLNodeList::NextNode() {
    if (m_position < 0 || m_position >= TXMLCustomList::Count()) return {};
    return m_items[static_cast<std::size_t>(m_position++)];
}

void TXMLNamedNodeMap::SetNamedItem(IXMLNode* node) {
    // A node whose name is already present takes over that entry's index, so the order of the map
    // is kept.
    const std::int32_t index = TXMLCustomList::IndexOfName(NameOf(node));
    if (index >= 0)
        Put(index, node);
    else
        TXMLCustomList::Add(node);
}

XmlPtr<IXMLNode> TXMLNamedNodeMap::RemoveNamedItem(const QString& name) {
    const std::int32_t index = TXMLCustomList::IndexOfName(name);
    if (index < 0) return {};
    return TakeOut(index);
}

HRESULT TXMLNodeListEnumerator::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!IsSameGuid(iid, IID_IUnknown)) return E_NOINTERFACE;
    *out = static_cast<IXMLNodeListEnumerator*>(this);
    AddRef();
    return S_OK;
}

XmlPtr<IXMLNode> TXMLNodeListEnumerator::GetCurrent() {
    return m_list->Item(m_position);
}

bool TXMLNodeListEnumerator::MoveNext() {
    if (m_position >= m_list->Count() - 1) return false;
    ++m_position;
    return true;
}

XmlPtr<IXMLNodeList> NewXMLNodeList() {
    return XmlPtr<IXMLNodeList>(new TXMLNodeList(nullptr));
}
