// The node lists of the document model: TXMLNodeList (child lists and results of searches),
// TXMLNamedNodeMap (attribute maps) and the enumerator over either. Items are counted references
// kept in order; a node is found by identity (IndexOf, Remove) or by the first name that matches
// without regard to ASCII letter case. An index outside the list raises EListError.
#pragma once

#include <QString>

#include <cstdint>
#include <vector>

#include "kqcontrols/KQXmlRefCount.h"
#include "kqcontrols/KQxmldom.h"

// The items and operations both list kinds share.
class TXMLCustomList : protected TXMLRefCounted {
public:
    // `owner` (uncounted) is the node whose children or attributes the list holds; null for the
    // result lists of searches.
    explicit TXMLCustomList(IXMLNode* owner) : m_owner(owner) {}

    std::int32_t Count() const { return static_cast<std::int32_t>(m_items.size()); }
    // The item without taking a reference; the index must be valid.
    IXMLNode* At(std::int32_t index) const {
        return m_items[static_cast<std::size_t>(index)].Get();
    }
    XmlPtr<IXMLNode> Item(std::int32_t index) const;
    std::int32_t Add(IXMLNode* node);
    std::int32_t IndexOf(IXMLNode* node) const;
    void Insert(std::int32_t index, IXMLNode* node);
    std::int32_t Remove(IXMLNode* node);
    void Delete(std::int32_t index);
    void Clear();
    XmlPtr<IXMLNode> FindNode(const QString& name) const;
    XmlPtr<IXMLNode> ItemByName(const QString& name) const;
    std::int32_t IndexOfName(const QString& name) const;
    std::int32_t RemoveByName(const QString& name);
    void Put(std::int32_t index, IXMLNode* node);
    void Reserve(std::size_t count) { m_items.reserve(count); }
    // The owner node is going; a caller may still hold the list.
    void ForgetOwner() { m_owner = nullptr; }

protected:
    void CheckIndex(std::int32_t index, std::int32_t limit) const;
    // Takes the item at `index` out; a node whose parent is the list's owner loses that link.
    XmlPtr<IXMLNode> TakeOut(std::int32_t index);

    IXMLNode* m_owner;
    std::vector<XmlPtr<IXMLNode>> m_items;
};

// IXMLCustomList's operations over TXMLCustomList, for a list interface.
template <class Interface>
class TXMLCustomListOf : public TXMLCustomList, public Interface {
public:
    using TXMLCustomList::TXMLCustomList;

    HRESULT QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (IsSameGuid(iid, XmlIid<Interface>::value))
            *out = static_cast<Interface*>(this);
        else if (IsSameGuid(iid, IID_IXMLCustomList) || IsSameGuid(iid, IID_IUnknown))
            *out = static_cast<IXMLCustomList*>(this);
        else
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    KQXML_REFERENCE_COUNTING
    std::int32_t Count() override { return TXMLCustomList::Count(); }
    XmlPtr<IXMLNode> Item(std::int32_t index) override { return TXMLCustomList::Item(index); }
    XmlPtr<IXMLNode> ItemByName(const QString& name) override {
        return TXMLCustomList::ItemByName(name);
    }
    std::int32_t Add(IXMLNode* node) override { return TXMLCustomList::Add(node); }
    std::int32_t IndexOf(IXMLNode* node) override { return TXMLCustomList::IndexOf(node); }
    void Insert(std::int32_t index, IXMLNode* node) override {
        TXMLCustomList::Insert(index, node);
    }
    std::int32_t Remove(IXMLNode* node) override { return TXMLCustomList::Remove(node); }
    void Delete(std::int32_t index) override { TXMLCustomList::Delete(index); }
    void Clear() override { TXMLCustomList::Clear(); }
    XmlPtr<IXMLNode> FindNode(const QString& name) override {
        return TXMLCustomList::FindNode(name);
    }
    std::int32_t IndexOfName(const QString& name) override {
        return TXMLCustomList::IndexOfName(name);
    }
    std::int32_t RemoveByName(const QString& name) override {
        return TXMLCustomList::RemoveByName(name);
    }
    XmlPtr<IXMLNodeListEnumerator> GetEnumerator() override;
};

class TXMLNodeList final : public TXMLCustomListOf<IXMLNodeList> {
public:
    using TXMLCustomListOf::TXMLCustomListOf;
    XmlPtr<IXMLNode> AddNode(IXMLNode* node) override;
    void Reset() override { m_position = 0; }
    XmlPtr<IXMLNode> NextNode() override;

private:
    std::int32_t m_position = 0;
};

class TXMLNamedNodeMap final : public TXMLCustomListOf<IXMLNamedNodeMap> {
public:
    using TXMLCustomListOf::TXMLCustomListOf;
    XmlPtr<IXMLNode> GetNamedItem(const QString& name) override { return FindNode(name); }
    void SetNamedItem(IXMLNode* node) override;
    XmlPtr<IXMLNode> RemoveNamedItem(const QString& name) override;
};

class TXMLNodeListEnumerator final : private TXMLRefCounted, public IXMLNodeListEnumerator {
public:
    explicit TXMLNodeListEnumerator(IXMLCustomList* list) : m_list(list) {}
    HRESULT QueryInterface(REFIID iid, void** out) override;
    KQXML_REFERENCE_COUNTING
    XmlPtr<IXMLNode> GetCurrent() override;
    bool MoveNext() override;

private:
    XmlPtr<IXMLCustomList> m_list;
    std::int32_t m_position = -1;
};

// A new empty result list (no owner).
XmlPtr<IXMLNodeList> NewXMLNodeList();

template <class Interface>
XmlPtr<IXMLNodeListEnumerator> TXMLCustomListOf<Interface>::GetEnumerator() {
    return XmlPtr<IXMLNodeListEnumerator>(
        new TXMLNodeListEnumerator(static_cast<IXMLCustomList*>(this)));
}
