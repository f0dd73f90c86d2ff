/*
 * Implements the document node of an XML tree: it makes nodes, loads and saves text, and reads and
 * edits the XML declaration. Loading from a file, a string or UTF-8 bytes ends in LoadFromStream,
 * which parses the text and takes the result over as the document's children, while saving goes
 * through SaveToStream. The node classes set in the constructor make the typed nodes, and a linked
 * list through the nodes lets the document reach those that are left when it goes away. A parse
 * error gives false and fills one shared error record, but a file that cannot be opened or created
 * throws.
 */
#include "kqcontrols/KQXmlDocument.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "kqcontrols/AnsiStringStream.h"
#include "kqcontrols/KQXmlLists.h"
#include "kqcontrols/KQXmlReader.h"
#include "kqcontrols/KQXmlText.h"
#include "kqcontrols/KQXmlTextStream.h"
#include "kqcontrols/WideFileUtils.h"
#include "vcl/Stream.h"
#include "win/filecontents.h"

namespace {

constexpr std::int32_t kUtf16CodePage = 1200;
constexpr std::int32_t kUtf8CodePage = 65001;

// The default maker for one kind of node, stored by the document's constructor. The strings start
// empty; the Create methods below fill in the name or data afterwards.
template <class Node>
TXMLNode* NewNodeOf(TXMLDocument* owner) {
    // Decided at compile time: the branch not taken is dropped for that Node, so a class with only
    // one of the two constructors still compiles.
    if constexpr (std::is_constructible_v<Node, TXMLDocument*, QString>)
        return new Node(owner, QString());
    else
        return new Node(owner, QString(), QString());
}

QString SystemErrorText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// The value of `name` in the data of an XML declaration: after the first quote (of either kind)
// that follows the name, up to the next quote of either kind.
QString DeclarationValue(const QString& data, const QString& name) {
    const qsizetype at = data.indexOf(name);
    if (at < 0) return {};
    // In version="1.0" encoding="UTF-8" the name encoding is found at 14, so the search starts at
    // 22, the equals sign. The quotes are at 23 and 29, and the value is the 5 characters from 24.
    qsizetype start = at + name.size();
    while (start < data.size() && data[start] != u'"' && data[start] != u'\'') ++start;
    if (start >= data.size()) return {};
    // Without a closing quote, end stops at the size of the data and the rest of the text is the
    // value.
    qsizetype end = start + 1;
    while (end < data.size() && data[end] != u'"' && data[end] != u'\'') ++end;
    return data.mid(start + 1, end - start - 1);
}

// Indexed by DeclarationPart cast to int and by the slots of the array in SetDeclarationPart, so
// the order here must match both. It is also the order in which the parts are written.
const QString& DeclarationName(int part) {
    static const QString kNames[] = {QStringLiteral("version"), QStringLiteral("encoding"),
                                     QStringLiteral("standalone")};
    return kNames[part];
}

}  // namespace

HRESULT TXMLParseError::QueryInterface(REFIID iid, void** out) {
    // The result is cleared before the interface is checked, so a refused request leaves a null
    // pointer and not a stale one.
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!IsSameGuid(iid, IID_IUnknown) && !IsSameGuid(iid, IID_IXMLParseError))
        return E_NOINTERFACE;
    *out = static_cast<IXMLParseError*>(this);
    // The pointer handed out carries its own reference, which the caller has to release.
    AddRef();
    return S_OK;
}

TXMLDocument::TXMLDocument()
    : TXMLNodeOf(nullptr, DOCUMENT_NODE, QStringLiteral("#document")),
      m_parseError(new TXMLParseError),
      m_attrClass(NewNodeOf<TXMLAttr>),
      m_cdataClass(NewNodeOf<TXMLCDATASection>),
      m_commentClass(NewNodeOf<TXMLComment>),
      m_docTypeClass(NewNodeOf<TXMLDocumentType>),
      m_elementClass(NewNodeOf<TXMLElement>),
      m_processingInstructionClass(NewNodeOf<TXMLProcessingInstruction>),
      m_textClass(NewNodeOf<TXMLText>) {
    // The base is built without an owner; from here on the document is its own owner document.
    m_ownerDocument = this;
}

// Nodes held elsewhere can outlive the document, so those still listed are told to forget it. The
// loop takes the head each time and therefore relies on ForgetOwnerDocument to take the node off
// the list.
TXMLDocument::~TXMLDocument() {
    m_parseError.Reset();
    m_docType.Reset();
    ClearOwnerDocument();
    while (m_firstNode) m_firstNode->ForgetOwnerDocument();
}

// Puts the node at the head, so the cost does not grow with the list. The node's previous link is
// not set here: it must be null on entry, which means the node may not be listed already.
void TXMLDocument::ListNode(TXMLNode* node) {
    node->m_nextOfDocument = m_firstNode;
    if (m_firstNode) m_firstNode->m_previousOfDocument = node;
    m_firstNode = node;
}

// Only for a node that is on the list: one without a previous node is taken to be the head, and
// m_firstNode moves to its successor.
void TXMLDocument::UnlistNode(TXMLNode* node) {
    if (node->m_previousOfDocument)
        node->m_previousOfDocument->m_nextOfDocument = node->m_nextOfDocument;
    else
        m_firstNode = node->m_nextOfDocument;
    if (node->m_nextOfDocument)
        node->m_nextOfDocument->m_previousOfDocument = node->m_previousOfDocument;
    // With both links null the node can be listed again.
    node->m_previousOfDocument = node->m_nextOfDocument = nullptr;
}

XmlPtr<IXMLDocument> TXMLDocument::CreateWithRoot(const QString& tagName) {
    auto document = MakeXMLNode<TXMLDocument>();
    // Named with its class, so that the base list's Add runs whatever TXMLNodeList has under the
    // same name.
    document->ChildList().TXMLCustomList::Add(document->CreateElement(tagName).Get());
    return document->Typed();
}

// The element is used without a null check because GetDocumentElement makes one when there is
// none. Reading the text of an empty document therefore adds a child to it.
QString TXMLDocument::GetText() {
    return GetDocumentElement()->Text();
}

XmlPtr<IXMLDocumentType> TXMLDocument::DocType() {
    return m_docType;
}

// Gives the first child that is an element, whatever stands before it, such as a declaration or a
// comment. If there is none, an element with an empty name is appended and returned, so this
// getter can change the document.
XmlPtr<IXMLElement> TXMLDocument::GetDocumentElement() {
    XmlPtr<IXMLNodeList> children = ChildNodes();
    for (std::int32_t i = 0; i < children->Count(); ++i) {
        XmlPtr<IXMLNode> child = children->Item(i);
        if (child->NodeType() == ELEMENT_NODE) return child.Query<IXMLElement>();
    }
    XmlPtr<IXMLElement> element = CreateElement(QString());
    AppendChild(element.Get());
    return element;
}

void TXMLDocument::SetDocumentElement(IXMLElement* element) {
    XmlPtr<IXMLNodeList> children = ChildNodes();
    for (std::int32_t i = 0; i < children->Count(); ++i) {
        if (children->Item(i)->NodeType() != ELEMENT_NODE) continue;
        // The new element goes in first and pushes the old one up by one. With a declaration at 0
        // and the root at 1, the new root lands at 1 and the old one is deleted at 2, so the other
        // children keep their places.
        children->Insert(i, element);
        children->Delete(i + 1);
        return;
    }
    AppendChild(element);
}

namespace {

// A node made through one of the document's node classes, as the interface of its kind.
template <class Interface>
XmlPtr<Interface> Made(TXMLNode* node) {
    // The raw node is put under a counted pointer before the query. The result holds a reference
    // of its own, and this one is let go on return.
    XmlPtr<IXMLNode> held(node->Self());
    return held.Query<Interface>();
}

}  // namespace

XmlPtr<IXMLAttr> TXMLDocument::CreateAttribute(const QString& name) {
    TXMLNode* node = m_attrClass(this);
    // The name is set through the node class, before the node is turned into its interface.
    node->InitName(name);
    return Made<IXMLAttr>(node);
}

XmlPtr<IXMLCDATASection> TXMLDocument::CreateCDATASection(const QString& data) {
    XmlPtr<IXMLCDATASection> node = Made<IXMLCDATASection>(m_cdataClass(this));
    node->SetData(data);
    return node;
}

XmlPtr<IXMLComment> TXMLDocument::CreateComment(const QString& data) {
    XmlPtr<IXMLComment> node = Made<IXMLComment>(m_commentClass(this));
    node->SetData(data);
    return node;
}

XmlPtr<IXMLDocumentType> TXMLDocument::CreateDocType(const QString& value) {
    XmlPtr<IXMLDocumentType> node = Made<IXMLDocumentType>(m_docTypeClass(this));
    node->SetData(value);
    // The new node becomes the document's doc type at once, without being put among the children;
    // a later call replaces it.
    m_docType = node;
    return node;
}

XmlPtr<IXMLDocumentFragment> TXMLDocument::CreateDocumentFragment() {
    return MakeXMLNode<TXMLDocumentFragment>(this)->Typed();
}

XmlPtr<IXMLElement> TXMLDocument::CreateElement(const QString& tagName) {
    TXMLNode* node = m_elementClass(this);
    node->InitName(tagName);
    return Made<IXMLElement>(node);
}

void TXMLDocument::CreateEntityReference(const QString&) {
    KQXML_NOT_IMPLEMENTED("CreateEntityReference");
}

XmlPtr<IXMLProcessingInstruction> TXMLDocument::CreateProcessingInstruction(const QString& target,
                                                                            const QString& data) {
    TXMLNode* node = m_processingInstructionClass(this);
    node->InitName(target);
    node->ChangeNodeValue(data);
    return Made<IXMLProcessingInstruction>(node);
}

XmlPtr<IXMLText> TXMLDocument::CreateTextNode(const QString& data) {
    XmlPtr<IXMLText> node = Made<IXMLText>(m_textClass(this));
    node->SetData(data);
    return node;
}

// The class is registered before the children are looked at, so it is in place for whatever
// happens next. The first element is returned whatever its tag name is; tagName names a new
// element only when the document has none.
XmlPtr<IXMLNode> TXMLDocument::GetDocBinding(const QString& tagName, TXMLNodeClass nodeClass) {
    RegisterChildNode(tagName, nodeClass);
    XmlPtr<IXMLNodeList> children = ChildNodes();
    for (std::int32_t i = 0; i < children->Count(); ++i)
        if (children->Item(i)->NodeType() == ELEMENT_NODE) return children->Item(i);
    return AppendChild(CreateElement(tagName).Get());
}

XmlPtr<IXMLParseError> TXMLDocument::ParseError() {
    return m_parseError;
}

// Loading.

bool TXMLDocument::Load(const QString& fileName) {
    // Set before the first step that can fail, because RecordParseError copies it into the error
    // record. For the same reason it is cleared only after the record is written.
    m_url = fileName;
    std::string bytes;
    const int error = win::ReadFileContents(fileName.toStdString(),
                                            static_cast<std::size_t>(kMaxXMLFileSize), bytes);
    // A file over the size limit is reported like a parse error, with false and a record; other
    // failures to read throw.
    if (error == EFBIG) {
        RecordParseError(XML_ERROR_MESSAGE, QStringLiteral("File too large"));
        m_url.clear();
        return false;
    }
    if (error != 0) {
        m_url.clear();
        throw EFOpenError(
            QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, SystemErrorText(error)));
    }
    TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    // Writing left the position at the end, and the reader starts from the current position.
    stream.SetPosition(0);
    return LoadFromStream(&stream, kUtf8CodePage);
}

bool TXMLDocument::LoadXML(const QString& text) {
    TMemoryStream stream;
    // The mark and the text are both written in the machine's byte order, 2 bytes for each UTF-16
    // unit. On a little-endian machine the stream starts with FF FE, which agrees with the code
    // page passed below.
    const char16_t mark = 0xFEFF;
    stream.WriteBuffer(&mark, sizeof mark);
    stream.WriteBuffer(text.utf16(), static_cast<std::int64_t>(text.size()) * 2);
    stream.SetPosition(0);
    return LoadFromStream(&stream, kUtf16CodePage);
}

bool TXMLDocument::LoadFromStream(TStream* stream, std::int32_t codePage) {
    // Nodes of an earlier load not made yet are held by no one: they are let go unmade.
    m_parsed.reset();
    ChildList().Clear();
    XmlPtr<TXMLTextStream> text(new TXMLTextStream(stream, codePage, TXMLTextStream::Mode::Read));
    TXMLParseResult parsed;
    bool loaded = true;
    try {
        // The result is passed in and filled as parsing goes on, so after an exception the part
        // read before the error is still there and becomes the content below.
        XMLParse(*text.Get(), m_preserveWhiteSpace, parsed);
    } catch (const EXMLException& error) {
        // Must come before the decoded text is taken from the stream: the record reads the
        // position and the current line from it.
        RecordParseError(error, *text.Get());
        loaded = false;
    }
    parsed.tree->SetText(text->Text().TakeDecoded());
    SetParsedContent(parsed.tree, 0);
    // Looks through the children, so it has to follow SetParsedContent.
    if (!parsed.docTypePath.empty()) TakeParsedDocType(parsed.docTypePath);
    m_url.clear();
    return loaded;
}

// Follows the path down from the document. The entry at 0 stands for the document itself and is
// skipped; each later entry is compared with a child's ParsedIndex, not with its place in the
// list. With the path {0, 3}, the child of the document whose ParsedIndex is 3 is taken. If a
// level has no match, node becomes null and m_docType stays as it was.
void TXMLDocument::TakeParsedDocType(const std::vector<std::uint32_t>& path) {
    TXMLNode* node = this;
    for (std::size_t level = 1; level < path.size() && node; ++level) {
        TXMLNodeList& children = node->ChildList();
        TXMLNode* next = nullptr;
        for (std::int32_t i = 0; i < children.TXMLCustomList::Count() && !next; ++i) {
            TXMLNode* child = FromInterface(children.At(i));
            if (child && child->ParsedIndex() == path[level]) next = child;
        }
        node = next;
    }
    if (node && node != this) m_docType = XmlPtr<IXMLNode>(node->Self()).Query<IXMLDocumentType>();
}

void TXMLDocument::RecordParseError(std::int32_t errorCode, const QString& reason) {
    // The same object is filled again each time, so a caller who kept the result of ParseError
    // sees the new values.
    TXMLParseError& record = *m_parseError.Get();
    record.m_errorCode = errorCode;
    // A plain reason has no place in the text. The overload for exceptions calls this one first
    // and then fills in the position.
    record.m_filePos = record.m_line = record.m_linePos = 0;
    record.m_srcText.clear();
    record.m_reason = reason;
    record.m_url = m_url;
}

void TXMLDocument::RecordParseError(const EXMLException& error, TXMLTextStream& stream) {
    // A plain message has no table row of its own: its reason is the message itself.
    RecordParseError(error.ErrorCode(), error.ErrorCode() == XML_ERROR_MESSAGE
                                            ? error.Message()
                                            : XMLErrorText(error.ErrorCode()));
    TXMLParseError& record = *m_parseError.Get();
    record.m_filePos = static_cast<std::int32_t>(stream.GetPosition());
    record.m_line = stream.Line() + 1;
    record.m_linePos = stream.Column();
    record.m_srcText = stream.CurrentLineText();
    if (record.m_srcText.isEmpty()) record.m_srcText = stream.PreviousBuffer();
    // With no character left to give back, the source text stays empty.
    if (record.m_srcText.isEmpty() && stream.CanGivePreviousChar())
        record.m_srcText = QChar(stream.GetPreviousChar());
}

// Saving.

void TXMLDocument::SaveToFile(const QString& fileName, std::uint8_t outputFormat,
                              std::int32_t codePage) {
    // The whole output is built in memory first, so an exception while the nodes are written
    // leaves the file untouched.
    TMemoryStream stream;
    SaveToStream(&stream, outputFormat, codePage);
    const auto* bytes = static_cast<const char*>(stream.Memory());
    const int error = win::ReplaceFileContents(
        fileName.toStdString(), std::string_view(bytes, static_cast<std::size_t>(stream.Size())));
    if (error != 0)
        throw EFCreateError(
            QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, SystemErrorText(error)));
}

void TXMLDocument::SaveToStream(TStream* stream, std::uint8_t outputFormat, std::int32_t codePage) {
    // Works through codePage, which the declared encoding can change, so it must run before the
    // text stream is built with that value.
    EncodingToCodePage(GetEncoding(), codePage);
    XmlPtr<TXMLTextStream> text(new TXMLTextStream(stream, codePage, TXMLTextStream::Mode::Write));
    text->SetOutputFormat(outputFormat);
    WriteNodeText(text.Get());
    // Hands over what the text stream still holds, before a caller such as SaveToFile uses the
    // stream's contents.
    text->Flush();
}

// The XML declaration.

XmlPtr<IXMLProcessingInstruction> TXMLDocument::Declaration() {
    XmlPtr<IXMLNode> first = FirstChild();
    // Only the very first child counts, and the name must be exactly xml in lower case.
    if (!first || first->NodeType() != PROCESSING_INSTRUCTION_NODE || first->NodeName() != u"xml")
        return {};
    return first.Query<IXMLProcessingInstruction>();
}

QString TXMLDocument::GetDeclarationPart(DeclarationPart part) {
    XmlPtr<IXMLProcessingInstruction> declaration = Declaration();
    if (!declaration) return {};
    return DeclarationValue(declaration->Data(), DeclarationName(static_cast<int>(part)));
}

// Builds the whole declaration anew from its three parts, since the data is one string. Setting
// standalone to yes on version="1.0" encoding="UTF-8" keeps both and adds standalone="yes". An
// empty part is left out, so an empty value removes it.
void TXMLDocument::SetDeclarationPart(DeclarationPart part, const QString& value) {
    XmlPtr<IXMLProcessingInstruction> declaration = Declaration();
    QString values[3] = {QStringLiteral("1.0"), QString(), QString()};
    if (declaration) {
        for (int i = 0; i < 3; ++i) values[i] = GetDeclarationPart(static_cast<DeclarationPart>(i));
        if (values[0].isEmpty()) values[0] = QStringLiteral("1.0");
    }
    // Stored after the old parts are read, or the old value would overwrite the new one.
    values[static_cast<int>(part)] = value;
    QStringList data;
    for (int i = 0; i < 3; ++i)
        if (!values[i].isEmpty())
            data << DeclarationName(i) + QStringLiteral("=\"") + values[i] + QStringLiteral("\"");
    XmlPtr<IXMLProcessingInstruction> replacement =
        CreateProcessingInstruction(QStringLiteral("xml"), data.join(u' '));
    if (declaration) {
        ReplaceChild(replacement.Get(), declaration.Get());
        return;
    }
    // Goes in at 0 because Declaration looks at the first child only.
    ChildNodes()->Insert(0, replacement.Get());
    replacement->SetParentNode(Self());
}

QString TXMLDocument::GetVersion() {
    return GetDeclarationPart(DeclarationPart::Version);
}

QString TXMLDocument::GetEncoding() {
    return GetDeclarationPart(DeclarationPart::Encoding);
}

QString TXMLDocument::GetStandalone() {
    return GetDeclarationPart(DeclarationPart::Standalone);
}

void TXMLDocument::SetVersion(const QString& value) {
    SetDeclarationPart(DeclarationPart::Version, value);
}

void TXMLDocument::SetEncoding(const QString& value) {
    SetDeclarationPart(DeclarationPart::Encoding, value);
}

void TXMLDocument::SetStandalone(const QString& value) {
    SetDeclarationPart(DeclarationPart::Standalone, value);
}

// The free routines.

XmlPtr<IXMLDocument> LoadXMLDocument(const QString& fileName) {
    // A missing file gives a null pointer. A file with a parse error still gives a document, with
    // the details in ParseError, and one that exists but cannot be opened throws from Load.
    if (!WideFileExists(fileName)) return {};
    XmlPtr<IXMLDocument> document = MakeXMLNode<TXMLDocument>()->Typed();
    document->Load(fileName);
    return document;
}

bool SaveXMLDocument(IXMLDocument* document, const QString& fileName) {
    try {
        document->SaveToFile(fileName, XML_OUTPUT_INDENTED, kUtf8CodePage);
        return true;
    } catch (const EFCreateError&) {
        return false;
    }
}

XmlPtr<IXMLDocument> XMLDocumentFromString(const QString& text) {
    XmlPtr<IXMLDocument> document = MakeXMLNode<TXMLDocument>()->Typed();
    // The result is dropped, so callers learn of a parse error from ParseError. The document is
    // new, so its record can only speak of this load.
    document->LoadXML(text);
    return document;
}

XmlPtr<IXMLDocument> XMLDocumentFromUTF8(const QByteArray& data) {
    XmlPtr<IXMLDocument> document = MakeXMLNode<TXMLDocument>()->Typed();
    // The bytes go to the decoder as they are, without a detour through QString.
    TAnsiStringStream stream(data);
    document->LoadFromStream(&stream, kUtf8CodePage);
    return document;
}
