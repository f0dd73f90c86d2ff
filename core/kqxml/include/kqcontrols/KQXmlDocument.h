// TXMLDocument: the root node of the main program's document model, with the parser, the writer
// in three output formats, the XML declaration and the parse-error record; and the free routines
// through which the program loads and saves its XML files.
//
// Files are read whole (regular files up to 256 MiB); a UTF-16 or UTF-8 byte-order mark decides
// the encoding, otherwise the caller's code page (UTF-8 for files), and an encoding named in the
// XML declaration switches the decoding for the rest of the input. A syntax error is no
// exception for the caller: the load answers false and ParseError tells where and why, while the
// tree keeps what was read. Saving writes a temporary file beside the target and renames it over
// the target, so a failed save leaves the old file as it was.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

#include "kqcontrols/KQXmlNode.h"

class TXMLParseError final : private TXMLRefCounted, public IXMLParseError {
public:
    HRESULT QueryInterface(REFIID iid, void** out) override;
    KQXML_REFERENCE_COUNTING
    std::int32_t ErrorCode() override { return m_errorCode; }
    std::int32_t FilePos() override { return m_filePos; }
    std::int32_t Line() override { return m_line; }
    std::int32_t LinePos() override { return m_linePos; }
    QString Reason() override { return m_reason; }
    QString SrcText() override { return m_srcText; }
    QString URL() override { return m_url; }

private:
    friend class TXMLDocument;
    std::int32_t m_errorCode = 0;
    std::int32_t m_filePos = 0;
    std::int32_t m_line = 0;
    std::int32_t m_linePos = 0;
    QString m_reason;
    QString m_srcText;
    QString m_url;
};

class TXMLDocument : public TXMLNodeOf<IXMLDocument, TXMLNode> {
public:
    TXMLDocument();
    ~TXMLDocument() override;
    // An empty document whose child list holds one new element of that name.
    static XmlPtr<IXMLDocument> CreateWithRoot(const QString& tagName);

    XmlPtr<IXMLDocumentType> DocType() override;
    XmlPtr<IXMLElement> GetDocumentElement() override;
    void SetDocumentElement(IXMLElement* element) override;
    bool PreserveWhiteSpace() override { return m_preserveWhiteSpace; }
    void SetPreserveWhiteSpace(bool preserve) override { m_preserveWhiteSpace = preserve; }
    XmlPtr<IXMLAttr> CreateAttribute(const QString& name) override;
    XmlPtr<IXMLCDATASection> CreateCDATASection(const QString& data) override;
    XmlPtr<IXMLComment> CreateComment(const QString& data) override;
    XmlPtr<IXMLDocumentType> CreateDocType(const QString& value) override;
    XmlPtr<IXMLDocumentFragment> CreateDocumentFragment() override;
    XmlPtr<IXMLElement> CreateElement(const QString& tagName) override;
    void CreateEntityReference(const QString& name) override;
    XmlPtr<IXMLProcessingInstruction> CreateProcessingInstruction(const QString& target,
                                                                  const QString& data) override;
    XmlPtr<IXMLText> CreateTextNode(const QString& data) override;
    bool Load(const QString& fileName) override;
    bool LoadFromStream(TStream* stream, std::int32_t codePage) override;
    void SaveToFile(const QString& fileName, std::uint8_t outputFormat,
                    std::int32_t codePage) override;
    void SaveToStream(TStream* stream, std::uint8_t outputFormat, std::int32_t codePage) override;
    bool LoadXML(const QString& text) override;
    XmlPtr<IXMLNode> GetDocBinding(const QString& tagName, TXMLNodeClass nodeClass) override;
    XmlPtr<IXMLParseError> ParseError() override;
    QString GetVersion() override;
    QString GetEncoding() override;
    QString GetStandalone() override;
    void SetVersion(const QString& value) override;
    void SetEncoding(const QString& value) override;
    void SetStandalone(const QString& value) override;

    TXMLDocument* GetOwnerDocument() override { return m_ownerDocument; }
    QString GetText() override;
    void WriteNodeText(IXMLTextStream* stream) override;

    // The list of the document's nodes (see TXMLNode).
    void ListNode(TXMLNode* node);
    void UnlistNode(TXMLNode* node);

    // The document type a parsed "<!DOCTYPE" node becomes.
    void SetDocType(IXMLDocumentType* docType) { m_docType = XmlPtr<IXMLDocumentType>(docType); }

private:
    enum class DeclarationPart { Version, Encoding, Standalone };

    XmlPtr<IXMLProcessingInstruction> Declaration();
    // The last document type a load read becomes the document's (the nodes around it are made;
    // `path` holds their records, the document's first).
    void TakeParsedDocType(const std::vector<std::uint32_t>& path);
    QString GetDeclarationPart(DeclarationPart part);
    void SetDeclarationPart(DeclarationPart part, const QString& value);
    void RecordParseError(const EXMLException& error, class TXMLTextStream& stream);
    void RecordParseError(std::int32_t errorCode, const QString& reason);

    TXMLNode* m_firstNode = nullptr;
    XmlPtr<IXMLDocumentType> m_docType;
    XmlPtr<TXMLParseError> m_parseError;
    bool m_preserveWhiteSpace = true;
    QString m_url;
    TXMLNodeClass m_attrClass;
    TXMLNodeClass m_cdataClass;
    TXMLNodeClass m_commentClass;
    TXMLNodeClass m_docTypeClass;
    TXMLNodeClass m_elementClass;
    TXMLNodeClass m_processingInstructionClass;
    TXMLNodeClass m_textClass;
};

// The largest file Load reads.
inline constexpr std::int64_t kMaxXMLFileSize = 256ll * 1024 * 1024;

// The document of a file, or empty when no file exists at the path. A document is returned also
// when loading failed; its ParseError tells why. A file that exists but cannot be read raises
// EFOpenError.
XmlPtr<IXMLDocument> LoadXMLDocument(const QString& fileName);
// Saves indented (format 2) as UTF-8 with a byte-order mark; false when the file could not be
// written (the old file is then unchanged).
bool SaveXMLDocument(IXMLDocument* document, const QString& fileName);
// A new document parsed from UTF-16 text.
XmlPtr<IXMLDocument> XMLDocumentFromString(const QString& text);
// A new document parsed from 8-bit data, UTF-8 unless a mark or the declaration says otherwise.
XmlPtr<IXMLDocument> XMLDocumentFromUTF8(const QByteArray& data);
