// The main program's XML document model: the interfaces through which every unit reads and writes
// XML files (skins, form files, language files, the resource configuration, theme descriptions,
// output catalogues, server replies).
//
// Interfaces are COM-style (IUnknown first, then each operation in its fixed slot, a parent's
// operations before the child's); objects count references atomically and free themselves when
// the last reference goes. Operations hand out counted references in XmlPtr holders, so callers
// never call Release by hand. Texts are QString (UTF-16). Element and attribute names are found
// without regard to ASCII letter case. Errors are exceptions: EXMLException (KQXmlException.h)
// for document errors, the platform's assertion failure for operations that are not built.
//
//   XmlPtr<IXMLDocument> document = LoadXMLDocument(u"Skin/Skin.xml"_s);
//   if (document) QString title = document->GetDocumentElement()->ChildValue(u"Title"_s);
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <type_traits>
#include <vector>

#include "base/com/ComPtr.h"
#include "base/com/Guid.h"
#include "win/comlite.h"

class TStream;

struct IXMLNode;
struct IXMLNodeInternal;
struct IXMLElement;
struct IXMLAttr;
struct IXMLProcessingInstruction;
struct IXMLCharacterData;
struct IXMLText;
struct IXMLCDATASection;
struct IXMLDocumentType;
struct IXMLComment;
struct IXMLDocumentFragment;
struct IXMLCustomList;
struct IXMLNodeList;
struct IXMLNamedNodeMap;
struct IXMLNodeListEnumerator;
struct IXMLDocument;
struct IXMLParseError;
struct IXMLTextStream;
class TXMLNode;
class TXMLDocument;

// The identifier of an interface (and the interface it derives from), for XmlPtr::Query.
template <class Interface>
struct XmlIid;

#define KQXML_INTERFACE_ID(Interface, ParentInterface, text) \
    inline constexpr IID IID_##Interface = MakeGuid(text);   \
    template <>                                              \
    struct XmlIid<Interface> {                               \
        using Parent = ParentInterface;                      \
        static constexpr const IID& value = IID_##Interface; \
    };

// A counted reference to an interface object. Converts to a reference of a parent interface of
// the same object; Query asks the object for another interface. Two references to one node may
// hold different pointers (one per interface): compare nodes with SameXMLNode.
template <class T>
class XmlPtr : public ComPtr<T> {
public:
    using ComPtr<T>::ComPtr;
    XmlPtr() noexcept = default;
    template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
    XmlPtr(const XmlPtr<U>& other) noexcept : ComPtr<T>(other.Get()) {}

    // The object's interface U, or an empty holder when the object has none.
    template <class U>
    XmlPtr<U> Query() const {
        XmlPtr<U> other;
        if (this->Get()) this->Get()->QueryInterface(XmlIid<U>::value, other.PutVoid());
        return other;
    }
};

// Node type codes (W3C DOM Level 1).
enum : std::uint8_t {
    ELEMENT_NODE = 1,
    ATTRIBUTE_NODE = 2,
    TEXT_NODE = 3,
    CDATA_SECTION_NODE = 4,
    ENTITY_REFERENCE_NODE = 5,
    ENTITY_NODE = 6,
    PROCESSING_INSTRUCTION_NODE = 7,
    COMMENT_NODE = 8,
    DOCUMENT_NODE = 9,
    DOCUMENT_TYPE_NODE = 10,
    DOCUMENT_FRAGMENT_NODE = 11,
    NOTATION_NODE = 12,
};

// Output formats of the writers.
enum : std::uint8_t {
    XML_OUTPUT_COMPACT = 0,      // one line, no indentation
    XML_OUTPUT_LINE_BREAKS = 1,  // a CR LF before every element
    XML_OUTPUT_INDENTED = 2,     // CR LF and two spaces per level
};

// What a typed child node is made by: a new node of some class of the model with the given owner
// document. The system registers no classes of its own; the extension is kept for callers.
using TXMLNodeClass = TXMLNode* (*)(TXMLDocument* ownerDocument);

// The four integers a hosted node receives (CreateHostedNode).
struct THostedNodeRecord {
    std::int32_t values[4];
};

struct IXMLNode : IUnknown {
    virtual XmlPtr<IXMLNamedNodeMap> Attributes() = 0;  // 3: the attribute map
    virtual XmlPtr<IXMLNodeList> ChildNodes() = 0;      // 4: the child list
    virtual XmlPtr<IXMLNode> FirstChild() = 0;          // 5: or empty
    virtual XmlPtr<IXMLNode> LastChild() = 0;           // 6: or empty
    virtual XmlPtr<IXMLNode> NextSibling() = 0;         // 7: or empty
    virtual QString NodeName() = 0;                     // 8: tag name, attribute name, "#text", ...
    virtual std::uint8_t NodeType() = 0;                // 9: ELEMENT_NODE ...
    // 10: an element's value is its children's values that are neither elements nor comments.
    virtual QString NodeValue() = 0;
    virtual XmlPtr<IXMLDocument> OwnerDocument() = 0;     // 11: or empty
    virtual XmlPtr<IXMLNode> ParentNode() = 0;            // 12: or empty
    virtual XmlPtr<IXMLNode> PreviousSibling() = 0;       // 13: or empty
    virtual void SetNodeValue(const QString& value) = 0;  // 14
    virtual void SetParentNode(IXMLNode* parent) = 0;     // 15: the uncounted parent link
    // 16: inserts before refChild (appends when it is empty); answers newChild.
    virtual XmlPtr<IXMLNode> InsertBefore(IXMLNode* newChild, IXMLNode* refChild) = 0;
    // 17: answers oldChild, or empty when it is no child.
    virtual XmlPtr<IXMLNode> ReplaceChild(IXMLNode* newChild, IXMLNode* oldChild) = 0;
    virtual XmlPtr<IXMLNode> RemoveChild(IXMLNode* oldChild) = 0;  // 18: oldChild or empty
    virtual XmlPtr<IXMLNode> AppendChild(IXMLNode* newChild) = 0;  // 19: answers newChild
    virtual bool HasChildNodes() = 0;                              // 20
    virtual bool IsTextElement() = 0;  // 21: an element with one text or CDATA child
    virtual XmlPtr<IXMLNode> CloneNode(bool deep) = 0;  // 22: a copy without parent
    virtual XmlPtr<IXMLNode> CloneNodeTo(IXMLDocument* document, bool deep) = 0;  // 23
    virtual QString GetAttribute(const QString& name) = 0;  // 24: empty when absent
    virtual void SetAttribute(const QString& name, const QString& value) = 0;  // 25
    virtual void RemoveAttribute(const QString& name) = 0;                     // 26: not built
    virtual XmlPtr<IXMLAttr> GetAttributeNode(const QString& name) = 0;        // 27: or empty
    virtual void SetAttributeNode(IXMLAttr* attribute) = 0;                    // 28: no effect
    virtual void RemoveAttributeNode(IXMLAttr* attribute) = 0;                 // 29: not built
    // 30: the descendant elements of that name, in document order.
    virtual XmlPtr<IXMLNodeList> GetElementsByTagName(const QString& name) = 0;
    virtual QString Text() = 0;  // 31: NodeValue, trimmed unless white space is kept
    virtual void SetText(const QString& text) = 0;  // 32: replaces the children by one text
    virtual QString XML() = 0;                      // 33: the node as compact markup
    virtual void WriteToStream(IXMLTextStream* stream) = 0;  // 34
    virtual bool IsEmpty() = 0;                              // 35: no children, no attributes
    virtual XmlPtr<IXMLNode> DOMNode() = 0;                  // 36: the wrapped node or empty
    virtual XmlPtr<IXMLNode> SelectSingleNode(const QString& path) = 0;  // 37
    virtual XmlPtr<IXMLNodeList> SelectNodes(const QString& path) = 0;   // 38: a new list
    virtual QString ChildValue(const QString& name) = 0;  // 39: empty when there is no such child
    virtual void SetChildValue(const QString& name, const QString& value) = 0;  // 40
    virtual XmlPtr<IXMLElement> AddChild(const QString& name) = 0;              // 41
    virtual XmlPtr<IXMLElement> AddElement(const QString& name) = 0;            // 42
    virtual XmlPtr<IXMLElement> ChildNode(const QString& name) = 0;  // 43: found or added
    // 44: the attribute of that name, made when missing; a non-empty value is set.
    virtual XmlPtr<IXMLAttr> AttributeNode(const QString& name, const QString& value) = 0;
};

struct IXMLNodeInternal : IXMLNode {
    virtual void ClearOwnerDocument() = 0;  // 45: of the node and its whole subtree
    virtual void ClearParentNode() = 0;     // 46
    virtual void RegisterChildNode(const QString& tagName, TXMLNodeClass nodeClass) = 0;  // 47
    virtual void RegisterChildNodes(const QStringList& tagNames,
                                    const std::vector<TXMLNodeClass>& nodeClasses) = 0;  // 48
    virtual XmlPtr<IXMLNode> CreateHostedNode(TXMLNodeClass nodeClass,
                                              const THostedNodeRecord& record,
                                              const QString& text) = 0;  // 49
    virtual void SetTag(std::int32_t tag) = 0;                           // 50
};

struct IXMLElement : IXMLNode {
    virtual void SetTagName(const QString& name) = 0;  // 45
};

struct IXMLAttr : IXMLNode {
    virtual QString Name() = 0;                       // 45
    virtual bool Specified() = 0;                     // 46
    virtual QString Value() = 0;                      // 47
    virtual void SetValue(const QString& value) = 0;  // 48
};

struct IXMLProcessingInstruction : IXMLNode {
    virtual QString Data() = 0;    // 45
    virtual QString Target() = 0;  // 46
};

// Text, CDATA, comments and document types keep their data in the node value. The editing
// operations 48 to 53 are not built: they raise the "NYI - " assertion.
struct IXMLCharacterData : IXMLNode {
    virtual QString Data() = 0;                                                  // 45
    virtual std::int32_t Length() = 0;                                           // 46
    virtual void SetData(const QString& data) = 0;                               // 47
    virtual QString SubstringData(std::int32_t offset, std::int32_t count) = 0;  // 48
    virtual void AppendData(const QString& data) = 0;                            // 49
    virtual void InsertData(std::int32_t offset, const QString& data) = 0;       // 50
    virtual void DeleteData(std::int32_t offset, std::int32_t count) = 0;        // 51
    virtual void ReplaceData(std::int32_t offset, std::int32_t count, const QString& data) = 0;
};

struct IXMLText : IXMLCharacterData {
    virtual XmlPtr<IXMLText> SplitText(std::int32_t offset) = 0;  // 53
};

struct IXMLCDATASection : IXMLText {};
struct IXMLDocumentType : IXMLText {};
struct IXMLComment : IXMLCharacterData {};
struct IXMLDocumentFragment : IXMLNode {};

struct IXMLNodeListEnumerator : IUnknown {
    virtual XmlPtr<IXMLNode> GetCurrent() = 0;  // 3: the node at the position
    virtual bool MoveNext() = 0;                // 4: advances while an item follows
};

// Lists find nodes by identity (IndexOf, Remove) or by name without regard to ASCII case.
// An index outside the list raises the list index error.
struct IXMLCustomList : IUnknown {
    virtual std::int32_t Count() = 0;                              // 3
    virtual XmlPtr<IXMLNode> Item(std::int32_t index) = 0;         // 4
    virtual XmlPtr<IXMLNode> ItemByName(const QString& name) = 0;  // 5: raises when missing
    virtual std::int32_t Add(IXMLNode* node) = 0;                  // 6: the new index
    virtual std::int32_t IndexOf(IXMLNode* node) = 0;              // 7: or -1
    virtual void Insert(std::int32_t index, IXMLNode* node) = 0;   // 8
    virtual std::int32_t Remove(IXMLNode* node) = 0;               // 9: former index or -1
    virtual void Delete(std::int32_t index) = 0;                   // 10
    virtual void Clear() = 0;                                      // 11
    virtual XmlPtr<IXMLNode> FindNode(const QString& name) = 0;    // 12: first match or empty
    virtual std::int32_t IndexOfName(const QString& name) = 0;     // 13: or -1
    virtual std::int32_t RemoveByName(const QString& name) = 0;    // 14: former index or -1
    virtual XmlPtr<IXMLNodeListEnumerator> GetEnumerator() = 0;    // 15
};

struct IXMLNodeList : IXMLCustomList {
    virtual XmlPtr<IXMLNode> AddNode(IXMLNode* node) = 0;  // 16: appends, answers the node
    virtual void Reset() = 0;                              // 17: read position to 0
    virtual XmlPtr<IXMLNode> NextNode() = 0;               // 18: empty at the end
};

struct IXMLNamedNodeMap : IXMLCustomList {
    virtual XmlPtr<IXMLNode> GetNamedItem(const QString& name) = 0;  // 16
    virtual void SetNamedItem(IXMLNode* node) = 0;  // 17: replaces a namesake in place or appends
    virtual XmlPtr<IXMLNode> RemoveNamedItem(const QString& name) = 0;  // 18
};

// Where and why the last failed load stopped.
struct IXMLParseError : IUnknown {
    virtual std::int32_t ErrorCode() = 0;  // 3: row of the parse-error table
    virtual std::int32_t FilePos() = 0;    // 4: byte position in the input
    virtual std::int32_t Line() = 0;       // 5: from 1
    virtual std::int32_t LinePos() = 0;    // 6: column
    virtual QString Reason() = 0;          // 7: the row's text, unformatted
    virtual QString SrcText() = 0;         // 8: the line read so far
    virtual QString URL() = 0;             // 9: the file being loaded
};

struct IXMLDocument : IXMLNode {
    virtual XmlPtr<IXMLDocumentType> DocType() = 0;                     // 45
    virtual XmlPtr<IXMLElement> GetDocumentElement() = 0;               // 46: made when missing
    virtual void SetDocumentElement(IXMLElement* element) = 0;          // 47
    virtual bool PreserveWhiteSpace() = 0;                              // 48
    virtual void SetPreserveWhiteSpace(bool preserve) = 0;              // 49
    virtual XmlPtr<IXMLAttr> CreateAttribute(const QString& name) = 0;  // 50
    virtual XmlPtr<IXMLCDATASection> CreateCDATASection(const QString& data) = 0;  // 51
    virtual XmlPtr<IXMLComment> CreateComment(const QString& data) = 0;            // 52
    virtual XmlPtr<IXMLDocumentType> CreateDocType(const QString& value) = 0;      // 53
    virtual XmlPtr<IXMLDocumentFragment> CreateDocumentFragment() = 0;             // 54
    virtual XmlPtr<IXMLElement> CreateElement(const QString& tagName) = 0;         // 55
    virtual void CreateEntityReference(const QString& name) = 0;                   // 56: not built
    virtual XmlPtr<IXMLProcessingInstruction> CreateProcessingInstruction(
        const QString& target, const QString& data) = 0;                      // 57
    virtual XmlPtr<IXMLText> CreateTextNode(const QString& data) = 0;         // 58
    virtual bool Load(const QString& fileName) = 0;                           // 59
    virtual bool LoadFromStream(TStream* stream, std::int32_t codePage) = 0;  // 60
    virtual void SaveToFile(const QString& fileName, std::uint8_t outputFormat,
                            std::int32_t codePage) = 0;  // 61
    virtual void SaveToStream(TStream* stream, std::uint8_t outputFormat,
                              std::int32_t codePage) = 0;  // 62
    virtual bool LoadXML(const QString& text) = 0;         // 63
    virtual XmlPtr<IXMLNode> GetDocBinding(const QString& tagName, TXMLNodeClass nodeClass) = 0;
    virtual XmlPtr<IXMLParseError> ParseError() = 0;       // 65
    virtual QString GetVersion() = 0;                      // 66
    virtual QString GetEncoding() = 0;                     // 67
    virtual QString GetStandalone() = 0;                   // 68
    virtual void SetVersion(const QString& value) = 0;     // 69
    virtual void SetEncoding(const QString& value) = 0;    // 70
    virtual void SetStandalone(const QString& value) = 0;  // 71
};

// The character reader and writer through which nodes parse and write themselves.
struct IXMLTextStream : IUnknown {
    virtual std::int32_t GetCodePage() = 0;                 // 3
    virtual void SetCodePage(std::int32_t codePage) = 0;    // 4: for all following reads/writes
    virtual std::uint8_t GetOutputFormat() = 0;             // 5
    virtual void SetOutputFormat(std::uint8_t format) = 0;  // 6
    virtual void IncreaseIndent() = 0;                      // 7
    virtual void DecreaseIndent() = 0;                      // 8
    virtual void WriteIndent(bool force) = 0;               // 9
    virtual void UndoRead() = 0;                            // 10: one character of push-back
    virtual bool ReadChar(char16_t& character) = 0;         // 11: false at the end
    virtual bool ReadString(QString& text, std::int32_t count) = 0;  // 12: true when all read
    virtual void AppendToBuffer(char16_t character) = 0;             // 13
    virtual void TakeBuffer(QString& text) = 0;                      // 14: and empties the buffer
    virtual std::int32_t BufferLength() = 0;                         // 15
    virtual void ClearBuffer() = 0;                                  // 16
    virtual void WriteString(const QString& text) = 0;               // 17
};

KQXML_INTERFACE_ID(IXMLNode, IUnknown, "F4D7D3DE-C6EC-4191-8E35-F652C2705E81")
KQXML_INTERFACE_ID(IXMLNodeInternal, IXMLNode, "CFE0CB93-AA1A-45AF-9C0F-43396120859A")
KQXML_INTERFACE_ID(IXMLElement, IXMLNode, "C858C4E1-FB3F-4C98-8BDE-671E060D17B9")
KQXML_INTERFACE_ID(IXMLAttr, IXMLNode, "10796B8E-FBAC-4ADF-BDD8-E4BBC5A5196F")
KQXML_INTERFACE_ID(IXMLProcessingInstruction, IXMLNode, "AF449E32-2615-4EF7-82B6-B2E9DCCE9FC3")
KQXML_INTERFACE_ID(IXMLCharacterData, IXMLNode, "613A6538-A0DC-49BC-AFA6-D8E611176B86")
KQXML_INTERFACE_ID(IXMLText, IXMLCharacterData, "0EC46ED2-AB58-4DC9-B964-965615248564")
KQXML_INTERFACE_ID(IXMLCDATASection, IXMLText, "CF58778D-775D-4299-884C-F1DC61925D54")
KQXML_INTERFACE_ID(IXMLDocumentType, IXMLText, "E956F945-E8F6-4589-BF8D-D4DC23DE1089")
KQXML_INTERFACE_ID(IXMLComment, IXMLCharacterData, "B094A54C-039F-4ED7-9331-F7CF5A711EDA")
KQXML_INTERFACE_ID(IXMLDocumentFragment, IXMLNode, "A21A11BF-E489-4416-9607-172EFA2CFE45")
KQXML_INTERFACE_ID(IXMLCustomList, IUnknown, "6520A0BC-8738-4E40-8CDB-33713DED32ED")
KQXML_INTERFACE_ID(IXMLNodeList, IXMLCustomList, "66AF674E-4697-4356-ACCC-4258DA138EA1")
KQXML_INTERFACE_ID(IXMLNamedNodeMap, IXMLCustomList, "87964B1D-F6CC-46D2-A602-67E198C8BFF5")
KQXML_INTERFACE_ID(IXMLDocument, IXMLNode, "59A76970-451C-4343-947C-242EFF17413C")
KQXML_INTERFACE_ID(IXMLParseError, IUnknown, "546E9AE4-4E1E-4014-B0B8-4F024C797544")
KQXML_INTERFACE_ID(IXMLTextStream, IUnknown, "F3ECA11F-EA18-491C-B59A-4203D5DC8CCA")
template <>
struct XmlIid<IUnknown> {
    static constexpr const IID& value = IID_IUnknown;
};
