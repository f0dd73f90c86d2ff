/*
 * Implements the tree nodes: their links, values, copying and conversion to text. A parsed node
 * starts with only a shared parse tree and an index; ChildList and AttributeMap turn that record
 * into real nodes, one level at a time, when they are first needed. A node may also be a view,
 * which forwards name, type and value to the node in m_wrapped, or a hosted view, which takes its
 * lists from m_host. Where nothing is wrapped, values go through GetNodeValue and ChangeNodeValue,
 * which derived classes override. Parent and host links are cleared by the destructor of the node
 * they point to.
 */
#include "kqcontrols/KQXmlNode.h"

#include <QByteArray>

#include "kqcontrols/KQXmlDocument.h"
#include "kqcontrols/KQXmlLists.h"
#include "kqcontrols/KQXmlParsedTree.h"
#include "kqcontrols/KQXmlPath.h"
#include "kqcontrols/KQXmlText.h"
#include "kqcontrols/KQXmlTextStream.h"
#include "vcl/Stream.h"

namespace {

// Answered by every node of this model with the node object itself, so that the object behind
// any of its interfaces is found without a cast across the interface tree.
constexpr IID kNodeObjectIid = MakeGuid("2A379F2D-FD49-465E-933D-0E82B6CED8FA");

constexpr const char* kNodeTypeNames[] = {"ELEMENT",
                                          "ATTRIBUTE",
                                          "TEXT",
                                          "CDATA_SECTION",
                                          "ENTITY_REFERENCE",
                                          "ENTITY_NODE",
                                          "PROCESSING_INSTRUCTION",
                                          "COMMENT",
                                          "DOCUMENT",
                                          "DOCUMENT_TYPE",
                                          "DOCUMENT_FRAGMENT",
                                          "NOTATION"};

bool IsTextKind(std::uint8_t type) {
    return type == TEXT_NODE || type == CDATA_SECTION_NODE;
}

[[noreturn]] void RaiseWrongType(std::int32_t domCode, std::uint8_t type) {
    XMLRaise(domCode, XML_ERROR_WRONG_NODE_TYPE, {XMLNodeTypeName(type)});
}

}  // namespace

// By the COM rule an object gives the same IUnknown pointer whichever interface it is asked
// through, so this comparison also works for nodes of another implementation. A null pointer
// equals only another null.
bool SameXMLNode(IXMLNode* a, IXMLNode* b) {
    if (!a || !b) return a == b;
    XmlPtr<IUnknown> first = XmlPtr<IXMLNode>(a).Query<IUnknown>();
    XmlPtr<IUnknown> second = XmlPtr<IXMLNode>(b).Query<IUnknown>();
    return first.Get() == second.Get();
}

// Type numbers start at 1 and the table at 0: type 1 reads entry 0, ELEMENT, and type 12 reads
// entry 11, NOTATION. For 0 or anything above 12 the result is an empty string.
QString XMLNodeTypeName(std::uint8_t nodeType) {
    if (nodeType < 1 || nodeType > std::size(kNodeTypeNames)) return {};
    return QString::fromLatin1(kNodeTypeNames[nodeType - 1]);
}

TXMLNode::TXMLNode(TXMLDocument* ownerDocument, std::uint8_t nodeType, const QString& nodeName)
    : m_ownerDocument(ownerDocument), m_nodeType(nodeType), m_nodeName(nodeName) {
    if (m_ownerDocument) m_ownerDocument->ListNode(this);
}

// Children, attributes and both lists can outlive this node when someone else holds a reference,
// so their links back are cut first. ChildCount and AttributeCount see only nodes that already
// exist, which keeps destruction from building parsed content. Hosted views are handled from both
// ends: a dying host clears m_host in its views, and a dying view strikes itself from its host's
// list.
TXMLNode::~TXMLNode() {
    ForgetOwnerDocument();
    for (std::int32_t i = 0; i < ChildCount(); ++i)
        if (TXMLNode* child = FromInterface(ChildAt(i))) child->ForgetParent(Self());
    for (std::int32_t i = 0; i < AttributeCount(); ++i)
        if (TXMLNode* attribute = FromInterface(AttributeAt(i))) attribute->ForgetParent(Self());
    if (m_childNodes) m_childNodes->ForgetOwner();
    if (m_attributes) m_attributes->ForgetOwner();
    if (m_extras)
        for (TXMLNode* hosted : m_extras->hostedNodes) hosted->m_host = nullptr;
    if (m_host) std::erase(m_host->Extras().hostedNodes, this);
}

// Returns null for a null pointer or a node of another implementation; callers then have to go
// through the IXMLNode interface. The pointer is borrowed: the reference that QueryInterface added
// is given back at once, so it is valid only while the caller holds the node.
TXMLNode* TXMLNode::FromInterface(IXMLNode* node) {
    void* object = nullptr;
    if (!node || node->QueryInterface(kNodeObjectIid, &object) < 0) return nullptr;
    auto* found = static_cast<TXMLNode*>(object);
    // The caller holds a reference of its own.
    found->Release();
    return found;
}

HRESULT TXMLNode::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    // This answer must be the plain TXMLNode pointer, because FromInterface casts the void pointer
    // straight back to TXMLNode. IUnknown and IXMLNode both get Self(), which gives SameXMLNode
    // one pointer to compare.
    if (IsSameGuid(iid, kNodeObjectIid))
        *out = this;
    else if (IsSameGuid(iid, IID_IUnknown) || IsSameGuid(iid, IID_IXMLNode))
        *out = Self();
    else if (IsSameGuid(iid, IID_IXMLNodeInternal))
        *out = static_cast<IXMLNodeInternal*>(this);
    else
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

TXMLNode::TExtras& TXMLNode::Extras() {
    if (!m_extras) m_extras = std::make_unique<TExtras>();
    return *m_extras;
}

// Parsed content is made before the list is handed out, so nobody can add to a list that still
// lacks its parsed children. MakeParsedContent calls back into this method, but by then m_parsed
// is empty and the call falls through to creating the list.
TXMLNodeList& TXMLNode::ChildList() {
    if (m_parsed) MakeParsedContent();
    if (!m_childNodes) m_childNodes.Attach(MakeXMLNode<TXMLNodeList>(Self()).Detach());
    return *m_childNodes.Get();
}

TXMLNamedNodeMap& TXMLNode::AttributeMap() {
    if (m_parsed) MakeParsedContent();
    if (!m_attributes) m_attributes.Attach(MakeXMLNode<TXMLNamedNodeMap>(Self()).Detach());
    return *m_attributes.Get();
}

void TXMLNode::SetParsedContent(std::shared_ptr<const TXMLParsedTree> tree, std::uint32_t index) {
    m_parsedIndex = index;
    // A record without content drops the tree at once, so such a node neither keeps the shared
    // tree in memory nor runs MakeParsedContent.
    if (tree->Node(index).HasContent())
        m_parsed = std::move(tree);
    else
        m_parsed.reset();
}

void TXMLNode::MakeParsedContent() {
    // Emptying m_parsed first is what ends the recursion, since AttributeMap and ChildList call
    // this method while it is set. The local pointer keeps the tree alive for the rest of the
    // work.
    const std::shared_ptr<const TXMLParsedTree> tree = std::move(m_parsed);
    m_parsed.reset();
    const TXMLParsedNode& record = tree->Node(m_parsedIndex);
    auto count = [&](std::uint32_t first) {
        std::size_t nodes = 0;
        for (std::uint32_t i = first; i != TXMLParsedNode::kNone; i = tree->Node(i).nextSibling)
            ++nodes;
        return nodes;
    };
    // Attributes keep no parent link, as the parser always made them.
    if (record.firstAttribute != TXMLParsedNode::kNone) {
        TXMLNamedNodeMap& attributes = AttributeMap();
        attributes.Reserve(attributes.TXMLCustomList::Count() + count(record.firstAttribute));
        for (std::uint32_t i = record.firstAttribute; i != TXMLParsedNode::kNone;
             i = tree->Node(i).nextSibling) {
            XmlPtr<IXMLNode> attribute(tree->MakeNode(i, m_ownerDocument)->Self());
            attributes.TXMLCustomList::Add(attribute.Get());
        }
    }
    if (record.firstChild != TXMLParsedNode::kNone) {
        TXMLNodeList& children = ChildList();
        children.Reserve(children.TXMLCustomList::Count() + count(record.firstChild));
        for (std::uint32_t i = record.firstChild; i != TXMLParsedNode::kNone;
             i = tree->Node(i).nextSibling) {
            TXMLNode* child = tree->MakeNode(i, m_ownerDocument);
            XmlPtr<IXMLNode> held(child->Self());
            // The child gets the tree and its own index, not its content: its children are made
            // only when its own lists are asked for. Opening the root of a deep file thus makes
            // nodes for one level.
            child->SetParsedContent(tree, i);
            children.TXMLCustomList::Add(held.Get());
            child->m_parent = Self();
        }
    }
}

// Counts nodes that exist and does not trigger MakeParsedContent, so a node with unread parsed
// children reports 0 here. Code that needs the real number asks ChildNodes().
std::int32_t TXMLNode::ChildCount() const {
    return m_childNodes ? m_childNodes->TXMLCustomList::Count() : 0;
}

std::int32_t TXMLNode::AttributeCount() const {
    return m_attributes ? m_attributes->TXMLCustomList::Count() : 0;
}

IXMLNode* TXMLNode::ChildAt(std::int32_t index) const {
    return m_childNodes->At(index);
}

IXMLNode* TXMLNode::AttributeAt(std::int32_t index) const {
    return m_attributes->At(index);
}

// Reading the node.

XmlPtr<IXMLNamedNodeMap> TXMLNode::Attributes() {
    if (m_host) return m_host->Attributes();
    // A view gets its own map on the first call: each source attribute is wrapped in a TXMLAttr,
    // whose name and value calls go on to the source. Setting the value of such an attribute
    // therefore changes the wrapped node's attribute.
    if (m_wrapped && !m_attributes) {
        XmlPtr<IXMLNamedNodeMap> source = m_wrapped->Attributes();
        TXMLNamedNodeMap& map = AttributeMap();
        for (std::int32_t i = 0; i < source->Count(); ++i) {
            auto view = MakeXMLNode<TXMLAttr>(m_ownerDocument, QString());
            view->m_wrapped = source->Item(i);
            map.TXMLCustomList::Add(view->Self());
        }
    }
    return XmlPtr<IXMLNamedNodeMap>(&AttributeMap());
}

XmlPtr<IXMLNodeList> TXMLNode::ChildNodes() {
    if (m_host) return m_host->ChildNodes();
    // Registering a class marks the list stale, and a view starts without one; both cases rebuild
    // here, before the list is handed out. A hosted view has returned already, so its host does
    // the rebuilding.
    if (m_childListStale || (m_wrapped && !m_childNodes)) RebuildChildList();
    return XmlPtr<IXMLNodeList>(&ChildList());
}

XmlPtr<IXMLNode> TXMLNode::FirstChild() {
    XmlPtr<IXMLNodeList> children = ChildNodes();
    return children->Count() ? children->Item(0) : XmlPtr<IXMLNode>();
}

XmlPtr<IXMLNode> TXMLNode::LastChild() {
    XmlPtr<IXMLNodeList> children = ChildNodes();
    return children->Count() ? children->Item(children->Count() - 1) : XmlPtr<IXMLNode>();
}

// A node does not know its position, so each step searches the parent's list, and walking many
// siblings this way costs a search per step. Attributes made from parsed text have no parent link
// and get null.
XmlPtr<IXMLNode> TXMLNode::NextSibling() {
    if (!m_parent) return {};
    XmlPtr<IXMLNodeList> siblings = m_parent->ChildNodes();
    const std::int32_t index = siblings->IndexOf(Self());
    if (index < 0 || index + 1 >= siblings->Count()) return {};
    return siblings->Item(index + 1);
}

XmlPtr<IXMLNode> TXMLNode::PreviousSibling() {
    if (!m_parent) return {};
    XmlPtr<IXMLNodeList> siblings = m_parent->ChildNodes();
    // The loop ends above 0 because the first entry has no predecessor. In a list of three, the
    // last node matches at i = 2 and gets entry 1.
    for (std::int32_t i = siblings->Count() - 1; i > 0; --i)
        if (SameXMLNode(siblings->Item(i).Get(), Self())) return siblings->Item(i - 1);
    return {};
}

QString TXMLNode::NodeName() {
    return m_wrapped ? m_wrapped->NodeName() : m_nodeName;
}

std::uint8_t TXMLNode::NodeType() {
    return m_wrapped ? m_wrapped->NodeType() : m_nodeType;
}

QString TXMLNode::NodeValue() {
    return m_wrapped ? m_wrapped->NodeValue() : GetNodeValue();
}

QString TXMLNode::GetNodeValue() {
    return m_nodeValue;
}

XmlPtr<IXMLDocument> TXMLNode::OwnerDocument() {
    TXMLDocument* document = GetOwnerDocument();
    // A document links to itself but has no owner document.
    if (!document || static_cast<TXMLNode*>(document) == this) return {};
    return document->Typed();
}

XmlPtr<IXMLNode> TXMLNode::ParentNode() {
    return XmlPtr<IXMLNode>(m_parent);
}

bool TXMLNode::HasChildNodes() {
    return ChildNodes()->Count() > 0;
}

bool TXMLNode::IsTextElement() {
    if (NodeType() != ELEMENT_NODE) return false;
    XmlPtr<IXMLNodeList> children = ChildNodes();
    return children->Count() == 1 && IsTextKind(children->Item(0)->NodeType());
}

bool TXMLNode::IsEmpty() {
    return ChildNodes()->Count() == 0 && Attributes()->Count() == 0;
}

QString TXMLNode::Text() {
    return GetText();
}

QString TXMLNode::GetText() {
    TXMLDocument* document = GetOwnerDocument();
    const QString value = NodeValue();
    return document && document->PreserveWhiteSpace() ? value : XMLTrim(value);
}

QString TXMLNode::ChildValue(const QString& name) {
    XmlPtr<IXMLNode> child = FindChild(name, false);
    return child ? child->NodeValue() : QString();
}

QString TXMLNode::GetAttribute(const QString& name) {
    // A node whose attributes were not asked for yet answers from the parsed text, without
    // making a node for each of its attributes: reading a file's settings mostly asks for values.
    if (m_parsed && !m_attributes && !m_host && !m_wrapped) {
        QString value;
        m_parsed->FindAttribute(m_parsedIndex, name, value);
        return value;
    }
    XmlPtr<IXMLNode> attribute = Attributes()->FindNode(name);
    return attribute ? attribute->NodeValue() : QString();
}

XmlPtr<IXMLAttr> TXMLNode::GetAttributeNode(const QString& name) {
    return Attributes()->FindNode(name).Query<IXMLAttr>();
}

XmlPtr<IXMLNodeList> TXMLNode::GetElementsByTagName(const QString& name) {
    XmlPtr<IXMLNodeList> result = NewXMLNodeList();
    CollectElements(name, result.Get());
    return result;
}

// Tests the descendants, not the node itself, and adds a match before going below it, so results
// come in document order. Elements that do not match are searched too. With r holding a, which
// holds another a, then b holding a third a, a search for a gives outer, inner, third.
void TXMLNode::CollectElements(const QString& name, IXMLNodeList* result) {
    XmlPtr<IXMLNodeList> children = ChildNodes();
    for (std::int32_t i = 0; i < children->Count(); ++i) {
        XmlPtr<IXMLNode> child = children->Item(i);
        if (child->NodeType() != ELEMENT_NODE) continue;
        if (XMLSameName(child->NodeName(), name)) result->Add(child.Get());
        if (TXMLNode* object = FromInterface(child.Get()))
            object->CollectElements(name, result);
        else
            for (XmlPtr<IXMLNodeList> found = child->GetElementsByTagName(name);
                 XmlPtr<IXMLNode> node = found->NextNode();)
                result->Add(node.Get());
    }
}

QString TXMLNode::XML() {
    TMemoryStream stream;
    XmlPtr<TXMLTextStream> text(new TXMLTextStream(&stream, 1200, TXMLTextStream::Mode::Write));
    text->SetOutputFormat(XML_OUTPUT_COMPACT);
    WriteNodeText(text.Get());
    // Flush before the memory is read, or anything the text stream still holds back would be
    // missing.
    text->Flush();
    // The first unit is the byte-order mark.
    const auto* units = static_cast<const QChar*>(stream.Memory());
    // Two bytes make one unit and the mark is not counted: 10 bytes are 5 units and give 4
    // characters. An empty stream gives -1 and so an empty string. QString copies the units, so
    // the result outlives the stream.
    const qsizetype count = static_cast<qsizetype>(stream.Size() / 2) - 1;
    return count > 0 ? QString(units + 1, count) : QString();
}

void TXMLNode::WriteToStream(IXMLTextStream* stream) {
    WriteNodeText(stream);
}

XmlPtr<IXMLNode> TXMLNode::DOMNode() {
    return m_wrapped;
}

XmlPtr<IXMLNode> TXMLNode::SelectSingleNode(const QString& path) {
    XmlPtr<IXMLNodeList> found = SelectXMLNodes(Self(), path, true);
    return found->Count() ? found->Item(0) : XmlPtr<IXMLNode>();
}

XmlPtr<IXMLNodeList> TXMLNode::SelectNodes(const QString& path) {
    return SelectXMLNodes(Self(), path, false);
}

// Changing values.

void TXMLNode::SetNodeValue(const QString& value) {
    if (m_wrapped)
        m_wrapped->SetNodeValue(value);
    else
        ChangeNodeValue(value);
}

void TXMLNode::ChangeNodeValue(const QString& value) {
    m_nodeValue = value;
}

void TXMLNode::SetText(const QString& text) {
    ChangeText(text);
}

void TXMLNode::ChangeText(const QString& text) {
    XmlPtr<IXMLNodeList> children = ChildNodes();
    // Children go from last to first, so the indexes still to be visited stay valid. Elements are
    // removed as well as text, whereas TXMLElement::ChangeNodeValue refuses an element whose
    // content is more than a single text.
    for (std::int32_t i = children->Count() - 1; i >= 0; --i) children->Delete(i);
    if (!text.isEmpty()) AppendChild(NewTextNode(text).Get());
}

void TXMLNode::SetChildValue(const QString& name, const QString& value) {
    if (XmlPtr<IXMLNode> child = FindChild(name, false)) {
        child->SetNodeValue(value);
        return;
    }
    XmlPtr<IXMLElement> element = AddElement(name);
    element->ChildNodes()->Add(NewTextNode(value).Get());
}

void TXMLNode::SetAttribute(const QString& name, const QString& value) {
    XmlPtr<IXMLNode> attribute = Attributes()->FindNode(name);
    if (!attribute) attribute = NewAttribute(name);
    attribute->SetNodeValue(value);
    Attributes()->SetNamedItem(attribute.Get());
}

XmlPtr<IXMLAttr> TXMLNode::AttributeNode(const QString& name, const QString& value) {
    XmlPtr<IXMLNamedNodeMap> attributes = Attributes();
    XmlPtr<IXMLNode> attribute = attributes->FindNode(name);
    if (!attribute) {
        attribute = NewAttribute(name);
        attributes->Add(attribute.Get());
    }
    // An empty value means no change: asking with an empty string for an attribute that holds 5
    // returns it with 5 still in it. SetAttribute does pass on an empty value.
    if (!value.isEmpty()) attribute->SetNodeValue(value);
    return attribute.Query<IXMLAttr>();
}

void TXMLNode::RemoveAttribute(const QString&) {
    KQXML_NOT_IMPLEMENTED("RemoveAttribute");
}

void TXMLNode::SetAttributeNode(IXMLAttr*) {}

void TXMLNode::RemoveAttributeNode(IXMLAttr*) {
    KQXML_NOT_IMPLEMENTED("RemoveAttributeNode");
}

// Changing the tree.

void TXMLNode::CheckNewChild(IXMLNode* child) {
    if (!child) XMLRaise(XML_DOM_HIERARCHY_REQUEST, XML_ERROR_MESSAGE, {QStringLiteral("No node")});
    if (NodeType() == ELEMENT_NODE && child->NodeType() == ATTRIBUTE_NODE)
        RaiseWrongType(XML_DOM_HIERARCHY_REQUEST, ATTRIBUTE_NODE);
    // A node that holds this node below itself would make the tree a loop. Parent links are
    // followed only while the parent really lists the node (a removed node keeps its link).
    TXMLNode* childObject = FromInterface(child);
    // Climbs from this node towards the root. If A lists B and B lists C, appending A to C visits
    // C, then B, then A and raises; appending C to itself raises on the first step. A child of
    // another implementation gives a null childObject and skips the walk.
    for (TXMLNode* node = this; node && childObject;) {
        if (node == childObject)
            XMLRaise(XML_DOM_HIERARCHY_REQUEST, XML_ERROR_MESSAGE,
                     {QStringLiteral("A node cannot become a child of itself or its descendant")});
        TXMLNode* parent = FromInterface(node->m_parent);
        if (!parent || parent->ChildList().TXMLCustomList::IndexOf(node->Self()) < 0) break;
        node = parent;
    }
}

void TXMLNode::AdoptChild(IXMLNode* child) {
    ChildNodes()->Add(child);
    child->SetParentNode(Self());
}

XmlPtr<IXMLNode> TXMLNode::AppendChild(IXMLNode* newChild) {
    CheckNewChild(newChild);
    AdoptChild(newChild);
    return XmlPtr<IXMLNode>(newChild);
}

// A null refChild means append. The new node takes the index of refChild, which moves up by one:
// inserted before entry 1, it becomes entry 1 and the old one entry 2. An unknown refChild raises,
// whereas ReplaceChild and RemoveChild return null for a node not in the list.
XmlPtr<IXMLNode> TXMLNode::InsertBefore(IXMLNode* newChild, IXMLNode* refChild) {
    if (!refChild) return AppendChild(newChild);
    XmlPtr<IXMLNodeList> children = ChildNodes();
    const std::int32_t index = children->IndexOf(refChild);
    if (index < 0)
        XMLRaise(XML_DOM_NOT_FOUND, XML_ERROR_MESSAGE, {QStringLiteral("Invalid RefChild")});
    CheckNewChild(newChild);
    children->Insert(index, newChild);
    newChild->SetParentNode(Self());
    return XmlPtr<IXMLNode>(newChild);
}

XmlPtr<IXMLNode> TXMLNode::ReplaceChild(IXMLNode* newChild, IXMLNode* oldChild) {
    XmlPtr<IXMLNodeList> children = ChildNodes();
    const std::int32_t index = children->IndexOf(oldChild);
    if (index < 0) return {};
    CheckNewChild(newChild);
    XmlPtr<IXMLNode> old = children->Item(index);
    children->Insert(index, newChild);
    children->Remove(old.Get());
    // Set last, so that the link also stands when both arguments are the same node: the list then
    // holds it twice for a moment, and Remove takes one entry out and has the node forget its
    // parent.
    newChild->SetParentNode(Self());
    return old;
}

XmlPtr<IXMLNode> TXMLNode::RemoveChild(IXMLNode* oldChild) {
    XmlPtr<IXMLNodeList> children = ChildNodes();
    const std::int32_t index = children->IndexOf(oldChild);
    if (index < 0) return {};
    XmlPtr<IXMLNode> old = children->Item(index);
    children->Delete(index);
    return old;
}

XmlPtr<IXMLElement> TXMLNode::AddChild(const QString& name) {
    XmlPtr<IXMLElement> element = NewElement(name);
    AppendChild(element.Get());
    return element;
}

XmlPtr<IXMLElement> TXMLNode::AddElement(const QString& name) {
    return AddChild(name);
}

XmlPtr<IXMLElement> TXMLNode::ChildNode(const QString& name) {
    if (XmlPtr<IXMLNode> child = FindChild(name, true)) return child.Query<IXMLElement>();
    return AddChild(name);
}

void TXMLNode::SetParentNode(IXMLNode* parent) {
    TXMLNode* object = FromInterface(parent);
    m_parent = object ? object->Self() : parent;
}

void TXMLNode::ClearParentNode() {
    m_parent = nullptr;
}

void TXMLNode::ForgetOwnerDocument() {
    if (m_ownerDocument && static_cast<TXMLNode*>(m_ownerDocument) != this)
        m_ownerDocument->UnlistNode(this);
    m_ownerDocument = nullptr;
}

// Goes down through children and attributes that exist. Content still waiting in m_parsed needs no
// visit, as MakeParsedContent later passes on m_ownerDocument, which is null by then.
void TXMLNode::ClearOwnerDocument() {
    ForgetOwnerDocument();
    for (std::int32_t i = 0; i < ChildCount(); ++i)
        if (TXMLNode* child = FromInterface(ChildAt(i))) child->ClearOwnerDocument();
    for (std::int32_t i = 0; i < AttributeCount(); ++i)
        if (TXMLNode* attribute = FromInterface(AttributeAt(i))) attribute->ClearOwnerDocument();
}

XmlPtr<IXMLNode> TXMLNode::FindChild(const QString& name, bool elementsOnly) {
    XmlPtr<IXMLNodeList> children = ChildNodes();
    for (std::int32_t i = 0; i < children->Count(); ++i) {
        XmlPtr<IXMLNode> child = children->Item(i);
        if (elementsOnly && child->NodeType() != ELEMENT_NODE) continue;
        if (XMLSameName(child->NodeName(), name)) return child;
    }
    return {};
}

XmlPtr<IXMLElement> TXMLNode::NewElement(const QString& name) {
    TXMLDocument* document = GetOwnerDocument();
    if (document) return document->CreateElement(name);
    return MakeXMLNode<TXMLElement>(nullptr, name)->Typed();
}

XmlPtr<IXMLNode> TXMLNode::NewTextNode(const QString& text) {
    TXMLDocument* document = GetOwnerDocument();
    if (document) return document->CreateTextNode(text);
    return XmlPtr<IXMLNode>(MakeXMLNode<TXMLText>(nullptr, text)->Self());
}

XmlPtr<IXMLNode> TXMLNode::NewAttribute(const QString& name) {
    TXMLDocument* document = GetOwnerDocument();
    if (document) return document->CreateAttribute(name);
    return XmlPtr<IXMLNode>(MakeXMLNode<TXMLAttr>(nullptr, name)->Self());
}

// Copying.

XmlPtr<IXMLNode> TXMLNode::CloneNode(bool deep) {
    TXMLDocument* document = GetOwnerDocument();
    return CloneNodeTo(document ? document->Typed().Get() : nullptr, deep);
}

// Makes a bare node of the same kind; attributes, children and, for elements and attributes, the
// value are left to CloneNodeTo. A null document gives nodes without an owner. A type outside the
// list gives null, which CloneNodeTo returns unchanged.
XmlPtr<IXMLNode> TXMLNode::CreateCopy(IXMLDocument* document) {
    const QString name = NodeName();
    const QString value = NodeValue();
    switch (NodeType()) {
        case ELEMENT_NODE:
            if (document) return document->CreateElement(name);
            return MakeXMLNode<TXMLElement>(nullptr, name)->Typed();
        case ATTRIBUTE_NODE:
            if (document) return document->CreateAttribute(name);
            return MakeXMLNode<TXMLAttr>(nullptr, name)->Typed();
        case TEXT_NODE:
            if (document) return document->CreateTextNode(value);
            return MakeXMLNode<TXMLText>(nullptr, value)->Typed();
        case CDATA_SECTION_NODE:
            if (document) return document->CreateCDATASection(value);
            return MakeXMLNode<TXMLCDATASection>(nullptr, value)->Typed();
        case PROCESSING_INSTRUCTION_NODE:
            if (document) return document->CreateProcessingInstruction(name, value);
            return MakeXMLNode<TXMLProcessingInstruction>(nullptr, value, name)->Typed();
        case COMMENT_NODE:
            if (document) return document->CreateComment(value);
            return MakeXMLNode<TXMLComment>(nullptr, value)->Typed();
        case DOCUMENT_NODE:
            return MakeXMLNode<TXMLDocument>()->Typed();
        case DOCUMENT_FRAGMENT_NODE:
            if (document) return document->CreateDocumentFragment();
            return MakeXMLNode<TXMLDocumentFragment>(nullptr)->Typed();
        case NOTATION_NODE:
            XMLRaise(QStringLiteral("Invalid operation: cannot clone Notation node"));
        case ENTITY_REFERENCE_NODE:
        case ENTITY_NODE:
        case DOCUMENT_TYPE_NODE:
            KQXML_NOT_IMPLEMENTED("CloneNode");
        default:
            return {};
    }
}

XmlPtr<IXMLNode> TXMLNode::CloneNodeTo(IXMLDocument* document, bool deep) {
    XmlPtr<IXMLNode> copy = CreateCopy(document);
    if (!copy) return copy;
    XmlPtr<IXMLNodeList> children = ChildNodes();
    // An element's deep copy takes its text from the copied children; giving it the element's
    // text as well would double every text of mixed content.
    const bool valueFromChildren = deep && children->Count() > 0;
    // An element holding just one text is left out here: its shallow copy stays without text, and
    // its deep copy gets the text node in the loop below. A shallow copy of mixed content, say
    // text x beside an element, does get x as its value.
    if (!IsTextElement() && !valueFromChildren) copy->SetNodeValue(NodeValue());
    XmlPtr<IXMLNamedNodeMap> attributes = Attributes();
    for (std::int32_t i = 0; i < attributes->Count(); ++i)
        copy->Attributes()->Add(attributes->Item(i)->CloneNodeTo(document, deep).Get());
    if (!deep) return copy;
    for (std::int32_t i = 0; i < children->Count(); ++i)
        copy->ChildNodes()->Add(children->Item(i)->CloneNodeTo(document, deep).Get());
    return copy;
}

// Typed child nodes.

void TXMLNode::RegisterChildNode(const QString& tagName, TXMLNodeClass nodeClass) {
    // A null nodeClass removes the entry for tagName, and a second call with the same name
    // replaces the first. The views themselves are built by the next ChildNodes() call.
    if (m_host) return m_host->RegisterChildNode(tagName, nodeClass);
    auto& nodeClasses = Extras().nodeClasses;
    auto entry = std::find_if(nodeClasses.begin(), nodeClasses.end(),
                              [&](const auto& pair) { return pair.first == tagName; });
    if (entry == nodeClasses.end()) {
        if (nodeClass) nodeClasses.emplace_back(tagName, nodeClass);
    } else if (nodeClass) {
        entry->second = nodeClass;
    } else {
        nodeClasses.erase(entry);
    }
    m_childListStale = true;
}

void TXMLNode::RegisterChildNodes(const QStringList& tagNames,
                                  const std::vector<TXMLNodeClass>& nodeClasses) {
    // Checked before the first registration, so a mismatch registers nothing.
    if (static_cast<std::size_t>(tagNames.size()) != nodeClasses.size())
        XMLRaise(QStringLiteral("Mismatched paramaters to RegisterChildNodes"));
    for (qsizetype i = 0; i < tagNames.size(); ++i)
        RegisterChildNode(tagNames[i], nodeClasses[static_cast<std::size_t>(i)]);
}

void TXMLNode::RebuildChildList() {
    if (m_parsed) MakeParsedContent();
    // The vector holds a reference to each source child, so none depends on the old list, which is
    // replaced at the end. A view starts from the wrapped node's children, another node from its
    // own.
    std::vector<XmlPtr<IXMLNode>> sources;
    if (m_wrapped) {
        XmlPtr<IXMLNodeList> children = m_wrapped->ChildNodes();
        for (std::int32_t i = 0; i < children->Count(); ++i) sources.push_back(children->Item(i));
    } else {
        for (std::int32_t i = 0; i < ChildCount(); ++i) sources.emplace_back(ChildAt(i));
    }
    XmlPtr<IXMLNodeList> list(new TXMLNodeList(Self()));
    for (const XmlPtr<IXMLNode>& child : sources) {
        const QString name = child->NodeName();
        const auto& nodeClasses = Extras().nodeClasses;
        auto entry = std::find_if(nodeClasses.begin(), nodeClasses.end(),
                                  [&](const auto& pair) { return XMLSameName(pair.first, name); });
        if (entry == nodeClasses.end()) {
            list->Add(child.Get());
            continue;
        }
        TXMLNode* view = entry->second(m_ownerDocument);
        XmlPtr<IXMLNode> held(view->Self());
        // A child may itself be a view from an earlier rebuild. Wrapping what it wraps, not the
        // view, keeps views from stacking up: if V wraps N, the new view wraps N.
        XmlPtr<IXMLNode> inner = child->DOMNode();
        view->m_wrapped = inner ? inner : child;
        view->m_parent = Self();
        list->Add(held.Get());
    }
    m_childListStale = false;
    SetChildNodes(list);
}

void TXMLNode::SetChildNodes(const XmlPtr<IXMLNodeList>& list) {
    if (m_host) return;
    auto* nodeList = static_cast<TXMLNodeList*>(list.Get());
    m_childNodes = ComPtr<TXMLNodeList>(nodeList);
}

XmlPtr<IXMLNode> TXMLNode::CreateHostedNode(TXMLNodeClass nodeClass,
                                            const THostedNodeRecord& record, const QString& text) {
    // Climb to the outermost host, so that m_host leads to a node that is not hosted itself: a
    // view made from view A of host H belongs to H.
    TXMLNode* host = this;
    while (host->m_host) host = host->m_host;
    TXMLNode* view = nodeClass(host->m_ownerDocument);
    XmlPtr<IXMLNode> held(view->Self());
    view->m_wrapped = host->m_wrapped;
    view->m_parent = host->m_parent;
    view->m_host = host;
    view->Extras().hostedRecord = record;
    view->Extras().hostedText = text;
    // The host's list holds plain pointers that keep nothing alive; the returned reference does
    // that, and the view's destructor removes its entry.
    host->Extras().hostedNodes.push_back(view);
    return held;
}

void TXMLNode::SetTag(std::int32_t tag) {
    Extras().tag = tag;
}

// Element.

TXMLElement::TXMLElement(TXMLDocument* ownerDocument, const QString& name)
    : TXMLNodeOf(ownerDocument, ELEMENT_NODE, name) {}

void TXMLElement::SetTagName(const QString& name) {
    m_nodeName = name;
}

// Joins the values of the direct children, leaving out elements and comments. Text a, an element
// with x, then text c give ac. CDATA sections and processing instructions count towards the value.
QString TXMLElement::GetNodeValue() {
    QString value;
    XmlPtr<IXMLNodeList> children = ChildNodes();
    for (std::int32_t i = 0; i < children->Count(); ++i) {
        XmlPtr<IXMLNode> child = children->Item(i);
        const std::uint8_t type = child->NodeType();
        if (type != ELEMENT_NODE && type != COMMENT_NODE) value += child->NodeValue();
    }
    return value;
}

// An element takes a value only when it has no children or a single text or CDATA child; anything
// else raises, so child elements are not lost this way. The single child is changed in place and
// keeps its kind, so a CDATA section stays one.
void TXMLElement::ChangeNodeValue(const QString& value) {
    XmlPtr<IXMLNodeList> children = ChildNodes();
    if (children->Count() == 0) {
        children->Add(NewTextNode(value).Get());
        return;
    }
    if (!IsTextElement()) RaiseWrongType(XML_DOM_NO_MODIFICATION_ALLOWED, ELEMENT_NODE);
    children->Item(0)->SetNodeValue(value);
}

// Attribute.

TXMLAttr::TXMLAttr(TXMLDocument* ownerDocument, const QString& name)
    : TXMLNodeOf(ownerDocument, ATTRIBUTE_NODE, name) {}

QString TXMLAttr::Name() {
    return NodeName();
}

bool TXMLAttr::Specified() {
    return m_specified;
}

// Goes through NodeValue() and not m_nodeValue, so a view made by Attributes() shows the wrapped
// attribute's value. SetValue writes by the same route.
QString TXMLAttr::Value() {
    return NodeValue();
}

void TXMLAttr::SetValue(const QString& value) {
    SetNodeValue(value);
}

// Processing instruction.

TXMLProcessingInstruction::TXMLProcessingInstruction(TXMLDocument* ownerDocument,
                                                     const QString& data, const QString& target)
    : TXMLNodeOf(ownerDocument, PROCESSING_INSTRUCTION_NODE, target), m_data(data) {}

QString TXMLProcessingInstruction::Data() {
    return m_data;
}

QString TXMLProcessingInstruction::Target() {
    return m_nodeName;
}

// The value lives in m_data, so reading and changing are overridden together; overriding one alone
// would let NodeValue() and Data() drift apart.
QString TXMLProcessingInstruction::GetNodeValue() {
    return m_data;
}

void TXMLProcessingInstruction::ChangeNodeValue(const QString& value) {
    m_data = value;
}

// Character data.

void TXMLCharacterData::SetData(const QString& data) {
    // Stored as given: ChangeNodeValue normalises line breaks, this does not.
    m_nodeValue = data;
}

void TXMLCharacterData::ChangeNodeValue(const QString& value) {
    m_nodeValue = XMLNormalizeLineBreaks(value);
}

TXMLText::TXMLText(TXMLDocument* ownerDocument, const QString& value)
    : TXMLTextOf(ownerDocument, TEXT_NODE, QStringLiteral("#text")) {
    m_nodeValue = value;
}

TXMLText::TXMLText(TXMLDocument* ownerDocument, std::uint8_t nodeType, const QString& nodeName)
    : TXMLTextOf(ownerDocument, nodeType, nodeName) {}

namespace {

// A CDATA section ends at the first such mark and has no way to escape it, so the constructor,
// SetData and ChangeNodeValue all test before storing.
void RefuseCDATAEnd(const QString& value) {
    if (value.contains(QLatin1String("]]>")))
        XMLRaise(XML_DOM_INVALID_CHARACTER, XML_ERROR_CDATA_END_IN_CONTENT);
}

}  // namespace

TXMLCDATASection::TXMLCDATASection(TXMLDocument* ownerDocument, const QString& value)
    : TXMLTextOf(ownerDocument, CDATA_SECTION_NODE, QStringLiteral("#cdata-section")) {
    // If this raises, the base class is already built, so the TXMLNode destructor runs and takes
    // the node off the document's list again.
    RefuseCDATAEnd(value);
    m_nodeValue = value;
}

void TXMLCDATASection::SetData(const QString& data) {
    RefuseCDATAEnd(data);
    TXMLCharacterData::SetData(data);
}

void TXMLCDATASection::ChangeNodeValue(const QString& value) {
    RefuseCDATAEnd(value);
    m_nodeValue = value;
}

TXMLDocumentType::TXMLDocumentType(TXMLDocument* ownerDocument, const QString& value)
    : TXMLTextOf(ownerDocument, DOCUMENT_TYPE_NODE, QStringLiteral("#doctype")) {
    m_nodeValue = value;
}

TXMLComment::TXMLComment(TXMLDocument* ownerDocument, const QString& value)
    : TXMLCharacterDataOf(ownerDocument, COMMENT_NODE, QStringLiteral("#comment")) {
    m_nodeValue = value;
}

TXMLDocumentFragment::TXMLDocumentFragment(TXMLDocument* ownerDocument)
    : TXMLNodeOf(ownerDocument, DOCUMENT_FRAGMENT_NODE, QStringLiteral("#document-fragment")) {}
