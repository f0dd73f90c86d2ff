/*
 * Builds the document tree by recursive descent, straight from the character stream. ReadContent
 * looks at what follows each "<", creates the matching node still empty, attaches it and lets the
 * node's own ReadNodeText consume the rest; an element's reader calls back into ReadContent for
 * its children. All readers share the stream's single output buffer, so each one must take or
 * clear what it collected before the next begins. Malformed markup raises through RaiseSyntax or
 * XMLRaise, while input that simply ends lets the readers return with what they have.
 */
#include "kqcontrols/KQXmlReader.h"

#include <string>

#include "kqcontrols/KQXmlChars.h"
#include "kqcontrols/KQXmlDocument.h"
#include "kqcontrols/KQXmlException.h"
#include "kqcontrols/KQXmlLists.h"
#include "kqcontrols/KQXmlText.h"
#include "win/codepage.h"

namespace {

constexpr char32_t kLargestCodePoint = 0x10FFFF;
constexpr char32_t kEndOfInputCharacter = u' ';

// Being noreturn, this lets the reference readers end in a raise without a return value after it.
[[noreturn]] void RaiseSyntax(std::int32_t errorCode, const QStringList& arguments = {}) {
    XMLRaise(XML_DOM_INVALID_CHARACTER, errorCode, arguments);
}

// Gives -1 for anything that is no digit in the chosen radix, so "a" is 10 in hexadecimal but
// refused in decimal.
int DigitValue(char16_t c, bool hexadecimal) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (!hexadecimal) return -1;
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// The digits of a numeric reference up to ";". Both radixes refuse a value past U+10FFFF as
// soon as it is read and a value that is no legal character at the end.
char32_t ReadNumber(IXMLTextStream* stream, char16_t first, bool hexadecimal) {
    const char32_t radix = hexadecimal ? 16 : 10;
    // A decimal reference has already had its first digit read by the caller, so that digit seeds
    // the value; for hexadecimal `first` is the "x" and counts for nothing. "&#233;" goes 2, 23,
    // 233, and "&#xE9;" goes 14, then 14 * 16 + 9 = 233.
    char32_t value = hexadecimal ? 0 : static_cast<char32_t>(DigitValue(first, false));
    for (char16_t c = 0; stream->ReadChar(c);) {
        if (XMLIsWhiteSpace(c)) RaiseSyntax(XML_ERROR_WHITE_SPACE);
        if (c == u';') {
            // XMLIsChar takes a single UTF-16 unit, so only values up to U+FFFF can be put to it;
            // larger ones have already passed the upper limit below.
            const bool legal = value > 0xFFFF || XMLIsChar(static_cast<char16_t>(value));
            if (!legal) RaiseSyntax(XML_ERROR_BAD_CHARACTER_VALUE);
            return value;
        }
        const int digit = DigitValue(c, hexadecimal);
        if (digit < 0)
            RaiseSyntax(hexadecimal ? XML_ERROR_BAD_HEX_DIGIT : XML_ERROR_BAD_DECIMAL_DIGIT);
        value = value * radix + static_cast<char32_t>(digit);
        // Checking after each digit also keeps the arithmetic from wrapping: the value is at most
        // 0x10FFFF before the next step, and 0x10FFFF * 16 + 15 still fits in 32 bits.
        if (value > kLargestCodePoint) RaiseSyntax(XML_ERROR_BAD_CHARACTER_VALUE);
    }
    return kEndOfInputCharacter;
}

// The name is collected in a standard string, which holds a name as short as every built-in one
// in place, without a heap block.
char32_t ReadEntityName(IXMLTextStream* stream, char16_t first) {
    std::u16string name(1, first);
    for (char16_t c = 0; stream->ReadChar(c);) {
        if (c == u';') {
            char16_t character = 0;
            if (!XMLLookupEntity(QStringView(name), character))
                RaiseSyntax(XML_ERROR_UNDEFINED_ENTITY, {QString::fromStdU16String(name)});
            return character;
        }
        // A name must run unbroken to its ";", so a bare "&" in text, as in "a&b c", raises here
        // at the space.
        if (!XMLIsNameChar(c)) RaiseSyntax(XML_ERROR_EXPECTED_SEMICOLON);
        name += c;
    }
    return kEndOfInputCharacter;
}

char32_t ReadNumericReference(IXMLTextStream* stream) {
    char16_t c = 0;
    if (!stream->ReadChar(c)) return kEndOfInputCharacter;
    if (XMLIsWhiteSpace(c)) RaiseSyntax(XML_ERROR_WHITE_SPACE);
    // Only a lower-case "x" introduces hexadecimal; "&#X41;" falls through to the raise at the
    // end.
    if (c == u'x') return ReadNumber(stream, c, true);
    if (DigitValue(c, false) >= 0) return ReadNumber(stream, c, false);
    RaiseSyntax(XML_ERROR_BAD_REFERENCE_CHAR);
}

// The data of an XML declaration names the encoding of the rest of the input.
void SwitchToDeclaredEncoding(IXMLTextStream* stream, const QString& data) {
    // Lower-casing makes both the keyword and the encoding name independent of case. For
    // version="1.0" encoding="UTF-8" the keyword is at 14, the opening quote at 14 + 9 = 23 and
    // the closing one at 29, which leaves the 5 characters "utf-8".
    const QString lowered = data.toLower();
    const qsizetype at = lowered.indexOf(QLatin1String("encoding="));
    if (at < 0) return;
    const qsizetype quote = at + 9;
    if (quote >= lowered.size() || (lowered[quote] != u'"' && lowered[quote] != u'\'')) return;
    const qsizetype end = lowered.indexOf(lowered[quote], quote + 1);
    if (end < 0) return;
    std::int32_t codePage = 0;
    // A name that maps to no code page leaves the stream decoding as before.
    if (EncodingToCodePage(lowered.mid(quote + 1, end - quote - 1), codePage))
        stream->SetCodePage(codePage);
}

QString TakeBuffer(TXMLTextStream& stream) {
    QString text;
    stream.TakeBuffer(text);
    return text;
}

}  // namespace

char32_t XMLReadCharReference(IXMLTextStream* stream) {
    char16_t c = 0;
    if (!stream->ReadChar(c)) return kEndOfInputCharacter;
    if (XMLIsWhiteSpace(c)) RaiseSyntax(XML_ERROR_WHITE_SPACE);
    if (c == u'#') return ReadNumericReference(stream);
    if (XMLIsName(c, true)) return ReadEntityName(stream, c);
    RaiseSyntax(XML_ERROR_BAD_NAME_START);
}

void XMLAppendCodePoint(IXMLTextStream* stream, char32_t codePoint) {
    // A code point above U+FFFF becomes a surrogate pair: U+1F600 is appended as D83D and then
    // DE00.
    std::u16string units;
    win::AppendUtf16(codePoint, units);
    for (char16_t unit : units) stream->AppendToBuffer(unit);
}

// The content reader.

void TXMLReader::ReadNewNode(TXMLNode& parent, const XmlPtr<IXMLNode>& node) {
    // Adoption comes before reading because a text node looks up its parent to remove itself when
    // it stays empty, and because a node cut short by an error then remains in the tree. The
    // caller's pointer keeps the node alive through such a removal.
    parent.AdoptChild(node.Get());
    TXMLNode::FromInterface(node.Get())->ReadNodeText(*this);
}

void TXMLReader::ReadContent(TXMLNode& parent) {
    for (char16_t c = 0; Next(c);) {
        // White space before a text's first other character is dropped here, whatever
        // PreserveWhiteSpace says; the text reader never sees it.
        if (XMLIsWhiteSpace(c)) continue;
        if (c != u'<') {
            // The character already belongs to the text, or is the "&" of a reference, so it goes
            // back for the text reader to read again.
            Back();
            ReadNewNode(parent, m_document.CreateTextNode(QString()));
            continue;
        }
        do {
            // White space between "<" and what follows is skipped, so "< a>" reads like "<a>".
            if (!Next(c)) return;
        } while (XMLIsWhiteSpace(c));
        if (c == u'!') {
            ReadMarkupDeclaration(parent);
        } else if (c == u'/') {
            // Returning hands control back through ReadElementContent to the content loop of the
            // enclosing node.
            if (ReadEndTag(parent)) return;
        } else if (c == u'?') {
            ReadNewNode(parent, m_document.CreateProcessingInstruction(QString(), QString()));
        } else {
            if (!XMLIsLetter(c) && c != u'_') RaiseSyntax(XML_ERROR_BAD_NAME_START);
            // The first letter of the name waits in the buffer, and the element's reader appends
            // the rest to it. That reader therefore must not clear the buffer when it starts.
            m_stream.AppendToBuffer(c);
            ReadNewNode(parent, m_document.CreateElement(QString()));
        }
    }
}

void TXMLReader::ReadElementContent(TXMLNode& element) {
    // Only an element with an open start tag gets here, so "<a/>" adds no level. The limit bounds
    // the recursion: nesting 4096 deep is accepted, one more raises.
    if (++m_depth > kMaxXMLNesting) XMLRaise(QStringLiteral("Elements nested too deeply"));
    ReadContent(element);
    --m_depth;
}

bool TXMLReader::ReadEndTag(TXMLNode& parent) {
    m_stream.ClearBuffer();
    for (char16_t c = 0; Next(c);) {
        if (c != u'>') {
            m_stream.AppendToBuffer(c);
            continue;
        }
        const QString name = TakeBuffer(m_stream);
        const QString parentName = parent.NodeName();
        // The comparison is exact and case counts: "</A>" does not close "<a>".
        if (name != parentName)
            XMLRaise(XML_DOM_HIERARCHY_REQUEST, XML_ERROR_END_TAG_MISMATCH, {name, parentName});
        return true;
    }
    return true;
}

// After "<!": a comment, a document type or a CDATA section; other characters are passed over.
void TXMLReader::ReadMarkupDeclaration(TXMLNode& parent) {
    for (char16_t c = 0; Next(c);) {
        QString keyword;
        if (c == u'-') {
            if (!Next(c)) return;
            if (c != u'-') XMLRaise(QStringLiteral("Invalid node %1").arg(TakeBuffer(m_stream)));
            ReadNewNode(parent, m_document.CreateComment(QString()));
            return;
        }
        // The first letter is already consumed, so six more characters complete "DOCTYPE";
        // "[CDATA[" below is split the same way.
        if (c == u'D' && m_stream.ReadString(keyword, 6) && keyword == QLatin1String("OCTYPE")) {
            m_stream.ClearBuffer();
            XmlPtr<IXMLDocumentType> docType = m_document.CreateDocType(QString());
            ReadNewNode(parent, docType);
            m_document.SetDocType(docType.Get());
            return;
        }
        if (c == u'[' && m_stream.ReadString(keyword, 6) && keyword == QLatin1String("CDATA[")) {
            m_stream.ClearBuffer();
            ReadNewNode(parent, m_document.CreateCDATASection(QString()));
            return;
        }
    }
}

// Node readers.

void TXMLDocument::ReadNodeText(TXMLReader& reader) {
    reader.ReadContent(*this);
}

void TXMLDocumentFragment::ReadNodeText(TXMLReader& reader) {
    reader.ReadContent(*this);
}

// Node kinds without a reader of their own consume nothing from the stream.
void TXMLNode::ReadNodeText(TXMLReader&) {}

void TXMLText::ReadNodeText(TXMLReader& reader) {
    TXMLTextStream& stream = reader.Stream();
    stream.ClearBuffer();
    // Text that the end of the input cuts off is kept like text before a tag.
    for (char16_t c = 0; reader.Next(c);) {
        if (c == u'<') {
            // The "<" is put back because ReadContent must see it to recognise the next tag.
            reader.Back();
            break;
        }
        if (c == u'&')
            XMLAppendCodePoint(&stream, XMLReadCharReference(&stream));
        else
            stream.AppendToBuffer(c);
    }
    if (stream.BufferLength() > 0) {
        const QString read = TakeBuffer(stream);
        const QString text = m_nodeValue.isEmpty() ? read : m_nodeValue + read;
        // Trimming covers the joined value, including characters that came from references such as
        // "&#32;".
        SetNodeValue(reader.Document().PreserveWhiteSpace() ? text : XMLTrim(text));
    }
    // A node left without text takes itself out of the tree again, so no empty text nodes remain
    // between the elements.
    if (XmlPtr<IXMLNode> parent = ParentNode(); parent && m_nodeValue.isEmpty())
        parent->RemoveChild(Self());
}

void TXMLElement::ReadNodeText(TXMLReader& reader) {
    TXMLTextStream& stream = reader.Stream();
    char16_t c = 0;
    bool inName = true;
    while (reader.Next(c)) {
        if (inName) {
            if (XMLIsNameChar(c)) {
                stream.AppendToBuffer(c);
                continue;
            }
            if (!XMLIsWhiteSpace(c) && c != u'/' && c != u'>') RaiseSyntax(XML_ERROR_BAD_NAME_CHAR);
            // The character that ended the name is not consumed here; the same pass goes on to
            // judge it below. In "<a>" the ">" both ends the name and opens the content.
            stream.TakeName(m_nodeName);
            inName = false;
        }
        if (XMLIsWhiteSpace(c)) continue;
        if (c == u'/') {
            if (!reader.Next(c)) return;
            if (XMLIsWhiteSpace(c)) RaiseSyntax(XML_ERROR_WHITE_SPACE);
            if (c != u'>') RaiseSyntax(XML_ERROR_EXPECTED_GREATER_THAN);
            return;
        }
        if (c == u'>') return reader.ReadElementContent(*this);
        if (!XMLIsLetter(c) && c != u'_') RaiseSyntax(XML_ERROR_BAD_NAME_START);
        stream.ClearBuffer();
        stream.AppendToBuffer(c);
        XmlPtr<IXMLAttr> attribute = reader.Document().CreateAttribute(QString());
        // The attribute joins the element while still unnamed; its own reader fills in name and
        // value afterwards.
        AttributeMap().SetNamedItem(attribute.Get());
        TXMLNode::FromInterface(attribute.Get())->ReadNodeText(reader);
    }
    // Input that ends inside the name still gives the element the part that was read.
    if (inName) stream.TakeName(m_nodeName);
}

void TXMLAttr::ReadNodeText(TXMLReader& reader) {
    TXMLTextStream& stream = reader.Stream();
    char16_t c = 0;
    bool more = false;
    // `more` tells whether `c` holds a fresh character, which the steps below need to tell the end
    // of the input from a wrong character. The name's first letter is already in the buffer, put
    // there by the element's reader.
    while ((more = reader.Next(c)) && !XMLIsWhiteSpace(c) && c != u'=') {
        if (!XMLIsNameChar(c)) RaiseSyntax(XML_ERROR_BAD_NAME_CHAR);
        stream.AppendToBuffer(c);
    }
    stream.TakeName(m_nodeName);
    while (more && XMLIsWhiteSpace(c)) more = reader.Next(c);
    if (!more) return;
    if (c != u'=') RaiseSyntax(XML_ERROR_MISSING_EQUALS);
    while ((more = reader.Next(c)) && XMLIsWhiteSpace(c)) {
    }
    if (!more) return;
    if (c != u'"' && c != u'\'') RaiseSyntax(XML_ERROR_MISSING_QUOTE);
    const char16_t quote = c;
    // Only the quote that opened the value closes it, so the other kind is ordinary data, as in
    // "it's" between double quotes.
    while (reader.Next(c) && c != quote) {
        if (c == u'<') RaiseSyntax(XML_ERROR_LESS_THAN_IN_ATTRIBUTE);
        if (c == u'&')
            XMLAppendCodePoint(&stream, XMLReadCharReference(&stream));
        else
            stream.AppendToBuffer(c);
    }
    m_nodeValue = TakeBuffer(stream);
}

void TXMLProcessingInstruction::ReadNodeText(TXMLReader& reader) {
    TXMLTextStream& stream = reader.Stream();
    stream.ClearBuffer();
    char16_t c = 0;
    if (!reader.Next(c)) return;
    if (!XMLIsName(c, true)) RaiseSyntax(XML_ERROR_BAD_NAME_START);
    stream.AppendToBuffer(c);
    bool more = false;
    while ((more = reader.Next(c)) && !XMLIsWhiteSpace(c)) {
        if (!XMLIsNameChar(c)) RaiseSyntax(XML_ERROR_BAD_NAME_CHAR);
        stream.AppendToBuffer(c);
    }
    m_nodeName = TakeBuffer(stream);
    while (more && XMLIsWhiteSpace(c)) more = reader.Next(c);
    for (; more; more = reader.Next(c)) {
        if (c == u'?') {
            if (!reader.Next(c) || c == u'>') break;
            // A "?" without ">" after it is data, so it is restored ahead of the character read to
            // check it: "a?b" stays whole.
            stream.AppendToBuffer(u'?');
        } else if (!XMLIsChar(c)) {
            RaiseSyntax(XML_ERROR_BAD_NAME_CHAR);
        }
        stream.AppendToBuffer(c);
    }
    m_data = TakeBuffer(stream);
    // This comes after the closing "?>" has been consumed, so the new code page applies to what
    // follows the declaration.
    if (XMLSameName(m_nodeName, QStringLiteral("xml"))) SwitchToDeclaredEncoding(&stream, m_data);
}

void TXMLComment::ReadNodeText(TXMLReader& reader) {
    TXMLTextStream& stream = reader.Stream();
    stream.ClearBuffer();
    char16_t c = 0;
    while (reader.Next(c)) {
        if (c != u'-') {
            stream.AppendToBuffer(c);
            continue;
        }
        if (!reader.Next(c)) break;
        if (c == u'-') {
            // Two hyphens end the comment's text; whatever stands between them and the next ">" is
            // discarded.
            while (reader.Next(c) && c != u'>') {
            }
            break;
        }
        // A single hyphen is held back until the next character shows it is data, so "a-b" is kept
        // unchanged.
        stream.AppendToBuffer(u'-');
        stream.AppendToBuffer(c);
    }
    SetNodeValue(TakeBuffer(stream));
}

void TXMLCDATASection::ReadNodeText(TXMLReader& reader) {
    TXMLTextStream& stream = reader.Stream();
    stream.ClearBuffer();
    char16_t c = 0;
    while (reader.Next(c)) {
        if (c != u']') {
            stream.AppendToBuffer(c);
            continue;
        }
        if (!reader.Next(c)) break;
        if (c != u']') {
            stream.AppendToBuffer(u']');
            stream.AppendToBuffer(c);
            continue;
        }
        // After "]]" more "]" belong to the data, so "]]]>" ends the section after one "]".
        bool more = reader.Next(c);
        // Two brackets are always held back, and each further one releases one as data. For "]]]x"
        // the loop appends one, and the lines below restore the other two before the "x".
        for (; more && c == u']'; more = reader.Next(c)) stream.AppendToBuffer(u']');
        if (!more || c == u'>') break;
        stream.AppendToBuffer(u']');
        stream.AppendToBuffer(u']');
        stream.AppendToBuffer(c);
    }
    m_nodeValue = TakeBuffer(stream);
}

void TXMLDocumentType::ReadNodeText(TXMLReader& reader) {
    TXMLTextStream& stream = reader.Stream();
    stream.ClearBuffer();
    char16_t c = 0;
    bool more = reader.Next(c);
    while (more && XMLIsWhiteSpace(c)) more = reader.Next(c);
    char16_t quote = 0;
    std::int32_t brackets = 0;
    for (; more; more = reader.Next(c)) {
        // Inside quotes neither brackets nor ">" count. In a [<!ENTITY b "]>">]> the quoted "]>"
        // is passed over, the next ">" still lies within the bracket, and only the last one ends
        // the declaration. The text is stored raw, with its quotes and brackets.
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'[') {
            ++brackets;
        } else if (c == u']') {
            // The floor of zero keeps a stray "]" from driving the count negative, after which no
            // ">" could match zero.
            brackets = std::max(0, brackets - 1);
        } else if (c == u'>' && brackets == 0) {
            break;
        }
        stream.AppendToBuffer(c);
    }
    SetNodeValue(TakeBuffer(stream));
}
