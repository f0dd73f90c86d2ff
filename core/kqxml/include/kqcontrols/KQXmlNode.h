// TXMLNode: the node object of the main program's document model, and the node kinds below it
// (element, attribute, processing instruction, text, CDATA section, comment, document type,
// document fragment; the document itself is KQXmlDocument.h).
//
// A node holds counted references to its child list and attribute map, which hold counted
// references to their nodes; the parent link and the owner-document link are uncounted. So a
// tree lives as long as its document or top node is referenced, and a node a caller still holds
// outlives its parent with the parent link cleared. A node a load read makes its children and
// attributes from the load's parsed tree when they are first asked for (KQXmlParsedTree.h).
//
// Every kind implements IXMLNode twice over (once through IXMLNodeInternal, once through its own
// interface, such as IXMLElement); TXMLNodeOf makes both tables call the one implementation in
// TXMLNode. QueryInterface for IUnknown or IXMLNode always gives the same pointer for one node,
// which is the node's identity in lists (see SameXMLNode).
#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "kqcontrols/KQXmlException.h"
#include "kqcontrols/KQXmlRefCount.h"
#include "kqcontrols/KQxmldom.h"

class TXMLNodeList;
class TXMLNamedNodeMap;
class TXMLDocument;
class TXMLParsedTree;

// True when both references are to the same node (or both empty).
bool SameXMLNode(IXMLNode* a, IXMLNode* b);

// The type name used in messages ("ELEMENT" ... "NOTATION"), empty outside 1 to 12.
QString XMLNodeTypeName(std::uint8_t nodeType);

// The operations of IXMLNode and IXMLNodeInternal, as (result, name, parameters, arguments).
#define KQXML_NODE_OPERATIONS(X)                                                                   \
    X(XmlPtr<IXMLNamedNodeMap>, Attributes, (), ())                                                \
    X(XmlPtr<IXMLNodeList>, ChildNodes, (), ())                                                    \
    X(XmlPtr<IXMLNode>, FirstChild, (), ())                                                        \
    X(XmlPtr<IXMLNode>, LastChild, (), ())                                                         \
    X(XmlPtr<IXMLNode>, NextSibling, (), ())                                                       \
    X(QString, NodeName, (), ())                                                                   \
    X(std::uint8_t, NodeType, (), ())                                                              \
    X(QString, NodeValue, (), ())                                                                  \
    X(XmlPtr<IXMLDocument>, OwnerDocument, (), ())                                                 \
    X(XmlPtr<IXMLNode>, ParentNode, (), ())                                                        \
    X(XmlPtr<IXMLNode>, PreviousSibling, (), ())                                                   \
    X(void, SetNodeValue, (const QString& value), (value))                                         \
    X(void, SetParentNode, (IXMLNode * parent), (parent))                                          \
    X(XmlPtr<IXMLNode>, InsertBefore, (IXMLNode * newChild, IXMLNode * refChild),                  \
      (newChild, refChild))                                                                        \
    X(XmlPtr<IXMLNode>, ReplaceChild, (IXMLNode * newChild, IXMLNode * oldChild),                  \
      (newChild, oldChild))                                                                        \
    X(XmlPtr<IXMLNode>, RemoveChild, (IXMLNode * oldChild), (oldChild))                            \
    X(XmlPtr<IXMLNode>, AppendChild, (IXMLNode * newChild), (newChild))                            \
    X(bool, HasChildNodes, (), ())                                                                 \
    X(bool, IsTextElement, (), ())                                                                 \
    X(XmlPtr<IXMLNode>, CloneNode, (bool deep), (deep))                                            \
    X(XmlPtr<IXMLNode>, CloneNodeTo, (IXMLDocument * document, bool deep), (document, deep))       \
    X(QString, GetAttribute, (const QString& name), (name))                                        \
    X(void, SetAttribute, (const QString& name, const QString& value), (name, value))              \
    X(void, RemoveAttribute, (const QString& name), (name))                                        \
    X(XmlPtr<IXMLAttr>, GetAttributeNode, (const QString& name), (name))                           \
    X(void, SetAttributeNode, (IXMLAttr * attribute), (attribute))                                 \
    X(void, RemoveAttributeNode, (IXMLAttr * attribute), (attribute))                              \
    X(XmlPtr<IXMLNodeList>, GetElementsByTagName, (const QString& name), (name))                   \
    X(QString, Text, (), ())                                                                       \
    X(void, SetText, (const QString& text), (text))                                                \
    X(QString, XML, (), ())                                                                        \
    X(void, WriteToStream, (IXMLTextStream * stream), (stream))                                    \
    X(bool, IsEmpty, (), ())                                                                       \
    X(XmlPtr<IXMLNode>, DOMNode, (), ())                                                           \
    X(XmlPtr<IXMLNode>, SelectSingleNode, (const QString& path), (path))                           \
    X(XmlPtr<IXMLNodeList>, SelectNodes, (const QString& path), (path))                            \
    X(QString, ChildValue, (const QString& name), (name))                                          \
    X(void, SetChildValue, (const QString& name, const QString& value), (name, value))             \
    X(XmlPtr<IXMLElement>, AddChild, (const QString& name), (name))                                \
    X(XmlPtr<IXMLElement>, AddElement, (const QString& name), (name))                              \
    X(XmlPtr<IXMLElement>, ChildNode, (const QString& name), (name))                               \
    X(XmlPtr<IXMLAttr>, AttributeNode, (const QString& name, const QString& value), (name, value)) \
    X(void, ClearOwnerDocument, (), ())                                                            \
    X(void, ClearParentNode, (), ())                                                               \
    X(void, RegisterChildNode, (const QString& tagName, TXMLNodeClass nodeClass),                  \
      (tagName, nodeClass))                                                                        \
    X(void, RegisterChildNodes,                                                                    \
      (const QStringList& tagNames, const std::vector<TXMLNodeClass>& nodeClasses),                \
      (tagNames, nodeClasses))                                                                     \
    X(XmlPtr<IXMLNode>, CreateHostedNode,                                                          \
      (TXMLNodeClass nodeClass, const THostedNodeRecord& record, const QString& text),             \
      (nodeClass, record, text))                                                                   \
    X(void, SetTag, (std::int32_t tag), (tag))

#define KQXML_DECLARE_OPERATION(Result, Name, Parameters, Arguments) \
    Result Name Parameters override;
#define KQXML_FORWARD_OPERATION(Result, Name, Parameters, Arguments) \
    Result Name Parameters override {                                \
        return Base::Name Arguments;                                 \
    }

class TXMLNode : protected TXMLRefCounted, public IXMLNodeInternal {
public:
    TXMLNode(TXMLDocument* ownerDocument, std::uint8_t nodeType, const QString& nodeName = {});
    ~TXMLNode() override;

    HRESULT QueryInterface(REFIID iid, void** out) override;
    KQXML_REFERENCE_COUNTING
    KQXML_NODE_OPERATIONS(KQXML_DECLARE_OPERATION)

    // The node's one IXMLNode pointer, its identity.
    IXMLNode* Self() { return static_cast<IXMLNodeInternal*>(this); }
    // The node object behind a reference, or null for a node of another implementation.
    static TXMLNode* FromInterface(IXMLNode* node);

    // The owner-document link (a document links to itself).
    virtual TXMLDocument* GetOwnerDocument() { return m_ownerDocument; }
    virtual QString GetNodeValue();
    virtual void ChangeNodeValue(const QString& value);
    virtual QString GetText();
    virtual void ChangeText(const QString& text);
    // Writes the node to a text stream (the writing rules of each kind).
    virtual void WriteNodeText(IXMLTextStream* stream);
    virtual void SetChildNodes(const XmlPtr<IXMLNodeList>& list);

    // Empties the parent link when it points to `parent` (which lets go of this node).
    void ForgetParent(IXMLNode* parent) {
        if (m_parent == parent) m_parent = nullptr;
    }
    // Empties the owner-document link of this node alone (its document is going).
    void ForgetOwnerDocument();

    // Sets the name of a node made through a node class.
    void InitName(const QString& name) { m_nodeName = name; }
    // Sets the value as the parser read it, without the checks and conversions of SetNodeValue.
    void SetParsedValue(const QString& value) { m_nodeValue = value; }
    // The children and attributes of the record at `index` of a parsed tree become this node's
    // on first use (see KQXmlParsedTree.h).
    void SetParsedContent(std::shared_ptr<const TXMLParsedTree> tree, std::uint32_t index);
    // The record of the parsed tree this node was made from.
    std::uint32_t ParsedIndex() const { return m_parsedIndex; }
    const QString& OwnName() const { return m_nodeName; }
    std::uint8_t OwnType() const { return m_nodeType; }
    // The child list and attribute map, made on first use.
    TXMLNodeList& ChildList();
    TXMLNamedNodeMap& AttributeMap();
    // Children and attributes without making empty lists.
    std::int32_t ChildCount() const;
    std::int32_t AttributeCount() const;
    IXMLNode* ChildAt(std::int32_t index) const;
    IXMLNode* AttributeAt(std::int32_t index) const;

    // Adds a node to the child list and links it to this node as its parent, without the
    // checks of AppendChild (for nodes just made).
    void AdoptChild(IXMLNode* child);

protected:
    // Raises unless `child` may become a child of this node.
    void CheckNewChild(IXMLNode* child);
    XmlPtr<IXMLElement> NewElement(const QString& name);
    XmlPtr<IXMLNode> NewTextNode(const QString& text);
    XmlPtr<IXMLNode> NewAttribute(const QString& name);
    XmlPtr<IXMLNode> FindChild(const QString& name, bool elementsOnly);
    XmlPtr<IXMLNode> CreateCopy(IXMLDocument* document);
    void CollectElements(const QString& name, IXMLNodeList* result);
    void RebuildChildList();
    // Makes the children and attributes the parser left in the parsed tree.
    void MakeParsedContent();
    // The parts of typed child nodes and hosted views, which few nodes have: made on first use.
    struct TExtras {
        std::vector<std::pair<QString, TXMLNodeClass>> nodeClasses;
        std::int32_t tag = 0;
        std::vector<TXMLNode*> hostedNodes;
        THostedNodeRecord hostedRecord{};
        QString hostedText;
    };
    TExtras& Extras();

    XmlPtr<IXMLNode> m_wrapped;
    TXMLDocument* m_ownerDocument;
    std::uint8_t m_nodeType;
    ComPtr<TXMLNamedNodeMap> m_attributes;
    ComPtr<TXMLNodeList> m_childNodes;
    IXMLNode* m_parent = nullptr;
    QString m_nodeName;
    QString m_nodeValue;
    TXMLNode* m_host = nullptr;
    std::unique_ptr<TExtras> m_extras;
    bool m_childListStale = false;
    std::uint32_t m_parsedIndex = 0;
    std::shared_ptr<const TXMLParsedTree> m_parsed;

private:
    friend class TXMLDocument;
    // Every node of a document is listed by it until the node or the document goes, so that no
    // node keeps a link to a document that is gone (nodes a caller removed from the tree, or made
    // and never inserted, included).
    TXMLNode* m_previousOfDocument = nullptr;
    TXMLNode* m_nextOfDocument = nullptr;
};

// Finds `iid` among Interface and its parents up to (not including) IXMLNode.
template <class Interface>
bool QueryInterfaceChain(REFIID iid, Interface* self, void** out) {
    if constexpr (std::is_same_v<Interface, IXMLNode> || std::is_same_v<Interface, IUnknown>) {
        return false;
    } else {
        if (IsSameGuid(iid, XmlIid<Interface>::value)) {
            *out = self;
            return true;
        }
        using Parent = typename XmlIid<Interface>::Parent;
        return QueryInterfaceChain<Parent>(iid, static_cast<Parent*>(self), out);
    }
}

// A node class that also implements Interface (an interface derived from IXMLNode): every
// IXMLNode operation of both tables runs Base's implementation.
template <class Interface, class Base>
class TXMLNodeOf : public Base, public Interface {
public:
    using Base::Base;

    HRESULT QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (QueryInterfaceChain<Interface>(iid, static_cast<Interface*>(this), out)) {
            AddRef();
            return S_OK;
        }
        return Base::QueryInterface(iid, out);
    }
    ULONG AddRef() override { return Base::AddRef(); }
    ULONG Release() override { return Base::Release(); }
    KQXML_NODE_OPERATIONS(KQXML_FORWARD_OPERATION)

    XmlPtr<Interface> Typed() { return XmlPtr<Interface>(static_cast<Interface*>(this)); }
};

class TXMLElement : public TXMLNodeOf<IXMLElement, TXMLNode> {
public:
    TXMLElement(TXMLDocument* ownerDocument, const QString& name);
    void SetTagName(const QString& name) override;

    QString GetNodeValue() override;
    void ChangeNodeValue(const QString& value) override;
    void WriteNodeText(IXMLTextStream* stream) override;
};

class TXMLAttr : public TXMLNodeOf<IXMLAttr, TXMLNode> {
public:
    TXMLAttr(TXMLDocument* ownerDocument, const QString& name);
    QString Name() override;
    bool Specified() override;
    QString Value() override;
    void SetValue(const QString& value) override;

    void WriteNodeText(IXMLTextStream* stream) override;

private:
    bool m_specified = true;
};

class TXMLProcessingInstruction : public TXMLNodeOf<IXMLProcessingInstruction, TXMLNode> {
public:
    TXMLProcessingInstruction(TXMLDocument* ownerDocument, const QString& data,
                              const QString& target);
    QString Data() override;
    QString Target() override;

    QString GetNodeValue() override;
    void ChangeNodeValue(const QString& value) override;
    void WriteNodeText(IXMLTextStream* stream) override;

private:
    QString m_data;
};

// The character-data kinds keep their data in the node value.
class TXMLCharacterData : public TXMLNode {
public:
    using TXMLNode::TXMLNode;
    virtual void SetData(const QString& data);
    void ChangeNodeValue(const QString& value) override;
};

// TXMLNodeOf for the character-data interfaces: adds IXMLCharacterData's operations.
template <class Interface, class Base>
class TXMLCharacterDataOf : public TXMLNodeOf<Interface, Base> {
public:
    using TXMLNodeOf<Interface, Base>::TXMLNodeOf;
    QString Data() override { return this->m_nodeValue; }
    std::int32_t Length() override { return static_cast<std::int32_t>(this->m_nodeValue.size()); }
    void SetData(const QString& data) override { Base::SetData(data); }
    QString SubstringData(std::int32_t, std::int32_t) override {
        KQXML_NOT_IMPLEMENTED("SubstringData");
    }
    void AppendData(const QString&) override { KQXML_NOT_IMPLEMENTED("AppendData"); }
    void InsertData(std::int32_t, const QString&) override { KQXML_NOT_IMPLEMENTED("InsertData"); }
    void DeleteData(std::int32_t, std::int32_t) override { KQXML_NOT_IMPLEMENTED("DeleteData"); }
    void ReplaceData(std::int32_t, std::int32_t, const QString&) override {
        KQXML_NOT_IMPLEMENTED("ReplaceData");
    }
};

// The same for the interfaces derived from IXMLText.
template <class Interface, class Base>
class TXMLTextOf : public TXMLCharacterDataOf<Interface, Base> {
public:
    using TXMLCharacterDataOf<Interface, Base>::TXMLCharacterDataOf;
    XmlPtr<IXMLText> SplitText(std::int32_t) override { KQXML_NOT_IMPLEMENTED("SplitText"); }
};

class TXMLText : public TXMLTextOf<IXMLText, TXMLCharacterData> {
public:
    TXMLText(TXMLDocument* ownerDocument, const QString& value);
    void WriteNodeText(IXMLTextStream* stream) override;

protected:
    TXMLText(TXMLDocument* ownerDocument, std::uint8_t nodeType, const QString& nodeName);
};

class TXMLCDATASection : public TXMLTextOf<IXMLCDATASection, TXMLText> {
public:
    TXMLCDATASection(TXMLDocument* ownerDocument, const QString& value);
    void SetData(const QString& data) override;
    void ChangeNodeValue(const QString& value) override;
    void WriteNodeText(IXMLTextStream* stream) override;
};

class TXMLDocumentType : public TXMLTextOf<IXMLDocumentType, TXMLText> {
public:
    TXMLDocumentType(TXMLDocument* ownerDocument, const QString& value);
    void WriteNodeText(IXMLTextStream* stream) override;
};

class TXMLComment : public TXMLCharacterDataOf<IXMLComment, TXMLCharacterData> {
public:
    TXMLComment(TXMLDocument* ownerDocument, const QString& value);
    void WriteNodeText(IXMLTextStream* stream) override;
};

class TXMLDocumentFragment : public TXMLNodeOf<IXMLDocumentFragment, TXMLNode> {
public:
    explicit TXMLDocumentFragment(TXMLDocument* ownerDocument);
};

// A new node object held by its first reference.
template <class Node, class... Arguments>
XmlPtr<Node> MakeXMLNode(Arguments&&... arguments) {
    return XmlPtr<Node>(new Node(std::forward<Arguments>(arguments)...));
}
