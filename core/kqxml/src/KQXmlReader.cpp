#include "kqcontrols/KQXmlReader.h"

#include <algorithm>
#include <string>

#include "kqcontrols/KQXmlChars.h"
#include "kqcontrols/KQXmlException.h"
#include "kqcontrols/KQXmlText.h"
#include "win/codepage.h"

namespace {

constexpr char32_t kLargestCodePoint = 0x10FFFF;
constexpr char32_t kEndOfInputCharacter = u' ';
constexpr std::uint32_t kNone = TXMLParsedNode::kNone;
// Spans count in 31 bits (the top bit tells the side text).
constexpr std::size_t kMaxTextLength = TXMLSpan::kSideText - 1;

[[noreturn]] void RaiseSyntax(std::int32_t errorCode, const QStringList& arguments = {}) {
    XMLRaise(XML_DOM_INVALID_CHARACTER, errorCode, arguments);
}

int DigitValue(char16_t c, bool hexadecimal) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (!hexadecimal) return -1;
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// The reading of references, over any reader with `bool Next(char16_t&)`.

// The digits of a numeric reference up to ";". Both radixes refuse a value past U+10FFFF as
// soon as it is read and a value that is no legal character at the end.
template <class Reader>
char32_t ReadNumber(Reader& reader, char16_t first, bool hexadecimal) {
    const char32_t radix = hexadecimal ? 16 : 10;
    char32_t value = hexadecimal ? 0 : static_cast<char32_t>(DigitValue(first, false));
    for (char16_t c = 0; reader.Next(c);) {
        if (XMLIsWhiteSpace(c)) RaiseSyntax(XML_ERROR_WHITE_SPACE);
        if (c == u';') {
            const bool legal = value > 0xFFFF || XMLIsChar(static_cast<char16_t>(value));
            if (!legal) RaiseSyntax(XML_ERROR_BAD_CHARACTER_VALUE);
            return value;
        }
        const int digit = DigitValue(c, hexadecimal);
        if (digit < 0)
            RaiseSyntax(hexadecimal ? XML_ERROR_BAD_HEX_DIGIT : XML_ERROR_BAD_DECIMAL_DIGIT);
        value = value * radix + static_cast<char32_t>(digit);
        if (value > kLargestCodePoint) RaiseSyntax(XML_ERROR_BAD_CHARACTER_VALUE);
    }
    return kEndOfInputCharacter;
}

// The name is collected in a standard string, which holds a name as short as every built-in one
// in place, without a heap block.
template <class Reader>
char32_t ReadEntityName(Reader& reader, char16_t first) {
    std::u16string name(1, first);
    for (char16_t c = 0; reader.Next(c);) {
        if (c == u';') {
            char16_t character = 0;
            if (!XMLLookupEntity(QStringView(name), character))
                RaiseSyntax(XML_ERROR_UNDEFINED_ENTITY, {QString::fromStdU16String(name)});
            return character;
        }
        if (!XMLIsNameChar(c)) RaiseSyntax(XML_ERROR_EXPECTED_SEMICOLON);
        name += c;
    }
    return kEndOfInputCharacter;
}

template <class Reader>
char32_t ReadNumericReference(Reader& reader) {
    char16_t c = 0;
    if (!reader.Next(c)) return kEndOfInputCharacter;
    if (XMLIsWhiteSpace(c)) RaiseSyntax(XML_ERROR_WHITE_SPACE);
    if (c == u'x') return ReadNumber(reader, c, true);
    if (DigitValue(c, false) >= 0) return ReadNumber(reader, c, false);
    RaiseSyntax(XML_ERROR_BAD_REFERENCE_CHAR);
}

template <class Reader>
char32_t ReadReference(Reader& reader) {
    char16_t c = 0;
    if (!reader.Next(c)) return kEndOfInputCharacter;
    if (XMLIsWhiteSpace(c)) RaiseSyntax(XML_ERROR_WHITE_SPACE);
    if (c == u'#') return ReadNumericReference(reader);
    if (XMLIsName(c, true)) return ReadEntityName(reader, c);
    RaiseSyntax(XML_ERROR_BAD_NAME_START);
}

struct StreamReader {
    IXMLTextStream* stream;
    bool Next(char16_t& c) { return stream->ReadChar(c); }
};

// The data of an XML declaration names the encoding of the rest of the input.
void SwitchToDeclaredEncoding(IXMLTextStream* stream, const QString& data) {
    const QString lowered = data.toLower();
    const qsizetype at = lowered.indexOf(QLatin1String("encoding="));
    if (at < 0) return;
    const qsizetype quote = at + 9;
    if (quote >= lowered.size() || (lowered[quote] != u'"' && lowered[quote] != u'\'')) return;
    const qsizetype end = lowered.indexOf(lowered[quote], quote + 1);
    if (end < 0) return;
    std::int32_t codePage = 0;
    if (EncodingToCodePage(lowered.mid(quote + 1, end - quote - 1), codePage))
        stream->SetCodePage(codePage);
}

// Reads the decoded text of the stream into the records of a parsed tree. Each node kind is read
// as the text stream's character reader would read it (one character of push-back, the same
// characters read again), so that a syntax error leaves the same line, column and source text.
// A name or value is a range of the decoded text; a value with references is copied to the
// side text with them replaced.
class TXMLParser {
public:
    TXMLParser(TXMLTextStream& stream, bool preserveWhiteSpace, TXMLParseResult& result)
        : m_stream(stream),
          m_preserveWhiteSpace(preserveWhiteSpace),
          m_tree(*result.tree),
          m_docTypePath(result.docTypePath) {
        Refresh(stream.Text().NextIndex());
        // About one node for every 20 characters of a typical file.
        m_tree.Reserve(m_size / 20);
        m_tree.Add(DOCUMENT_NODE);
    }

    void Run() {
        try {
            ReadContent();
        } catch (const EXMLException&) {
            m_stream.ContinueAfter(State());
            throw;
        }
    }

    // The reference reader's character source.
    bool Next(char16_t& c) {
        if (m_pos >= m_size) {
            c = 0;
            return false;
        }
        c = m_text[m_pos++];
        return true;
    }

private:
    void Back() { m_backs.push_back(static_cast<std::uint32_t>(--m_pos)); }
    bool SkipWhiteSpace(char16_t& c) {
        while (m_pos < m_size && XMLIsWhiteSpace(m_text[m_pos])) ++m_pos;
        return Next(c);
    }
    void SkipNameChars() {
        while (m_pos < m_size && XMLIsNameChar(m_text[m_pos])) ++m_pos;
    }

    // Reads the decoded text again from `next` on (after a switch of code page).
    void Refresh(std::size_t next) {
        std::u16string& text = m_stream.Text().Decoded();
        if (text.size() > kMaxTextLength) XMLRaise(QStringLiteral("File too large"));
        m_text = text.data();
        m_size = text.size();
        m_pos = next;
    }

    static TXMLSpan Span(std::size_t start, std::size_t end) {
        return {static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(end - start)};
    }
    std::u16string_view Text(TXMLSpan span) const {
        return XMLSpanText(span, {m_text, m_size}, m_tree.SideText());
    }
    // A name or value taken: the last text taken is what a parse error shows when the line is
    // empty.
    TXMLSpan Taken(TXMLSpan span) {
        m_previous = span;
        return span;
    }

    std::uint32_t NewChild(std::uint32_t parent, std::uint32_t& last, std::uint8_t type) {
        const std::uint32_t node = m_tree.Add(type);
        if (last == kNone)
            m_tree.Node(parent).firstChild = node;
        else
            m_tree.Node(last).nextSibling = node;
        last = node;
        return node;
    }

    // The content of the document, with the content of every element in it: the open elements
    // are a stack, so any depth up to the limit takes constant stack.
    void ReadContent();
    void ReadEndTag(std::uint32_t parent);
    void ReadMarkupDeclaration(std::uint32_t parent, std::uint32_t& last);
    bool ReadKeyword(std::u16string_view keyword);
    void ReadText(std::uint32_t parent, std::uint32_t& last);
    // True when the start tag ended with ">" (content follows).
    bool ReadElement(std::uint32_t element, std::size_t nameStart);
    void ReadAttribute(std::uint32_t attribute, std::size_t nameStart);
    void ReadProcessingInstruction(std::uint32_t node);
    void ReadComment(std::uint32_t node);
    void ReadCDATASection(std::uint32_t node);
    void ReadDocumentType(std::uint32_t node);
    // From `start` on, the characters read up to here with the rest up to `stop` read through
    // the reference reader into the side text; false when the input ended first.
    TXMLSpan CollectWithReferences(std::size_t start, char16_t stop, bool& stopped);
    TXMLReadState State() const;

    TXMLTextStream& m_stream;
    const bool m_preserveWhiteSpace;
    TXMLParsedTree& m_tree;
    std::vector<std::uint32_t>& m_docTypePath;
    const char16_t* m_text = nullptr;
    std::size_t m_size = 0;
    std::size_t m_pos = 0;
    // The positions of the characters pushed back, in order.
    std::vector<std::uint32_t> m_backs;
    TXMLSpan m_previous;
    // The open elements, the document first, each with its last child so far.
    struct OpenElement {
        std::uint32_t record;
        std::uint32_t lastChild;
    };
    std::vector<OpenElement> m_open{{0, kNone}};
};

void TXMLParser::ReadContent() {
    for (char16_t c = 0; SkipWhiteSpace(c);) {
        const std::uint32_t parent = m_open.back().record;
        std::uint32_t& last = m_open.back().lastChild;
        if (c != u'<') {
            Back();
            ReadText(parent, last);
            continue;
        }
        if (!SkipWhiteSpace(c)) return;
        if (c == u'!') {
            ReadMarkupDeclaration(parent, last);
        } else if (c == u'/') {
            // An end tag closes the open element; at the top it ends the document.
            ReadEndTag(parent);
            if (m_open.size() == 1) return;
            m_open.pop_back();
        } else if (c == u'?') {
            ReadProcessingInstruction(NewChild(parent, last, PROCESSING_INSTRUCTION_NODE));
        } else {
            if (!XMLIsLetter(c) && c != u'_') RaiseSyntax(XML_ERROR_BAD_NAME_START);
            const std::uint32_t element = NewChild(parent, last, ELEMENT_NODE);
            if (!ReadElement(element, m_pos - 1)) continue;
            if (m_open.size() > static_cast<std::size_t>(kMaxXMLNesting))
                XMLRaise(QStringLiteral("Elements nested too deeply"));
            m_open.push_back({element, kNone});
        }
    }
}

void TXMLParser::ReadEndTag(std::uint32_t parent) {
    const std::u16string_view rest(m_text + m_pos, m_size - m_pos);
    const std::size_t end = rest.find(u'>');
    if (end == std::u16string_view::npos) {
        m_pos = m_size;
        return;
    }
    const std::u16string_view name = Text(Taken(Span(m_pos, m_pos + end)));
    m_pos += end + 1;
    const std::u16string_view parentName =
        parent == 0 ? std::u16string_view(u"#document") : Text(m_tree.Node(parent).name);
    if (name != parentName)
        XMLRaise(XML_DOM_HIERARCHY_REQUEST, XML_ERROR_END_TAG_MISMATCH,
                 {XMLSpanString(name), XMLSpanString(parentName)});
}

bool TXMLParser::ReadKeyword(std::u16string_view keyword) {
    std::u16string read;
    for (std::size_t i = 0; i < keyword.size(); ++i) {
        char16_t c = 0;
        if (!Next(c)) return false;
        read += c;
    }
    return read == keyword;
}

// After "<!": a comment, a document type or a CDATA section; other characters are passed over.
void TXMLParser::ReadMarkupDeclaration(std::uint32_t parent, std::uint32_t& last) {
    for (char16_t c = 0; Next(c);) {
        if (c == u'-') {
            if (!Next(c)) return;
            if (c != u'-') {
                Taken({});
                XMLRaise(QStringLiteral("Invalid node "));
            }
            ReadComment(NewChild(parent, last, COMMENT_NODE));
            return;
        }
        if (c == u'D' && ReadKeyword(u"OCTYPE")) {
            const std::uint32_t docType = NewChild(parent, last, DOCUMENT_TYPE_NODE);
            m_docTypePath.clear();
            for (const OpenElement& open : m_open) m_docTypePath.push_back(open.record);
            m_docTypePath.push_back(docType);
            ReadDocumentType(docType);
            return;
        }
        if (c == u'[' && ReadKeyword(u"CDATA[")) {
            ReadCDATASection(NewChild(parent, last, CDATA_SECTION_NODE));
            return;
        }
    }
}

TXMLSpan TXMLParser::CollectWithReferences(std::size_t start, char16_t stop, bool& stopped) {
    std::u16string& side = m_tree.SideText();
    const std::size_t sideStart = side.size();
    side.append(m_text + start, m_pos - start);
    stopped = false;
    for (char16_t c = 0; Next(c);) {
        if (c == stop) {
            stopped = true;
            break;
        }
        if (c == u'<') RaiseSyntax(XML_ERROR_LESS_THAN_IN_ATTRIBUTE);
        if (c == u'&') {
            win::AppendUtf16(ReadReference(*this), side);
            continue;
        }
        // This character and those after it up to the next one that matters, in one piece.
        const std::size_t run = m_pos - 1;
        while (m_pos < m_size && m_text[m_pos] != stop && m_text[m_pos] != u'<' &&
               m_text[m_pos] != u'&')
            ++m_pos;
        side.append(m_text + run, m_pos - run);
    }
    if (side.size() > kMaxTextLength) XMLRaise(QStringLiteral("File too large"));
    return {static_cast<std::uint32_t>(sideStart) | TXMLSpan::kSideText,
            static_cast<std::uint32_t>(side.size() - sideStart)};
}

void TXMLParser::ReadText(std::uint32_t parent, std::uint32_t& last) {
    const std::uint32_t before = last;
    const std::uint32_t node = NewChild(parent, last, TEXT_NODE);
    // Text that the end of the input cuts off is kept like text before a tag.
    const std::size_t start = m_pos;
    while (m_pos < m_size && m_text[m_pos] != u'<' && m_text[m_pos] != u'&') ++m_pos;
    TXMLSpan value = Span(start, m_pos);
    if (m_pos < m_size && m_text[m_pos] == u'&') {
        // A "<" ends the text; it is read again as the start of the next node.
        bool stopped = false;
        value = CollectWithReferences(start, u'<', stopped);
        if (stopped) Back();
    } else if (m_pos < m_size) {
        ++m_pos;
        Back();
    }
    if (value.length > 0) {
        Taken(value);
        if (!m_preserveWhiteSpace) {
            const std::u16string_view text = Text(value);
            std::size_t first = 0;
            std::size_t end = text.size();
            while (first < end && XMLIsWhiteSpace(text[first])) ++first;
            while (end > first && XMLIsWhiteSpace(text[end - 1])) --end;
            value = {value.start + static_cast<std::uint32_t>(first),
                     static_cast<std::uint32_t>(end - first)};
        }
    }
    if (value.length > 0) {
        m_tree.Node(node).value = value;
        return;
    }
    // An empty text is no node.
    if (before == kNone)
        m_tree.Node(parent).firstChild = kNone;
    else
        m_tree.Node(before).nextSibling = kNone;
    last = before;
}

bool TXMLParser::ReadElement(std::uint32_t element, std::size_t nameStart) {
    std::uint32_t lastAttribute = kNone;
    char16_t c = 0;
    bool inName = true;
    while (true) {
        if (inName) SkipNameChars();
        if (!Next(c)) break;
        if (inName) {
            if (!XMLIsWhiteSpace(c) && c != u'/' && c != u'>') RaiseSyntax(XML_ERROR_BAD_NAME_CHAR);
            m_tree.Node(element).name = Taken(Span(nameStart, m_pos - 1));
            inName = false;
        }
        if (XMLIsWhiteSpace(c)) continue;
        if (c == u'/') {
            if (!Next(c)) return false;
            if (XMLIsWhiteSpace(c)) RaiseSyntax(XML_ERROR_WHITE_SPACE);
            if (c != u'>') RaiseSyntax(XML_ERROR_EXPECTED_GREATER_THAN);
            return false;
        }
        if (c == u'>') return true;
        if (!XMLIsLetter(c) && c != u'_') RaiseSyntax(XML_ERROR_BAD_NAME_START);
        const std::uint32_t attribute = m_tree.Add(ATTRIBUTE_NODE);
        if (lastAttribute == kNone)
            m_tree.Node(element).firstAttribute = attribute;
        else
            m_tree.Node(lastAttribute).nextSibling = attribute;
        lastAttribute = attribute;
        ReadAttribute(attribute, m_pos - 1);
    }
    if (inName) m_tree.Node(element).name = Taken(Span(nameStart, m_pos));
    return false;
}

void TXMLParser::ReadAttribute(std::uint32_t attribute, std::size_t nameStart) {
    char16_t c = 0;
    bool more = false;
    while ((more = Next(c)) && !XMLIsWhiteSpace(c) && c != u'=')
        if (!XMLIsNameChar(c)) RaiseSyntax(XML_ERROR_BAD_NAME_CHAR);
    m_tree.Node(attribute).name = Taken(Span(nameStart, more ? m_pos - 1 : m_pos));
    while (more && XMLIsWhiteSpace(c)) more = Next(c);
    if (!more) return;
    if (c != u'=') RaiseSyntax(XML_ERROR_MISSING_EQUALS);
    while ((more = Next(c)) && XMLIsWhiteSpace(c)) {
    }
    if (!more) return;
    if (c != u'"' && c != u'\'') RaiseSyntax(XML_ERROR_MISSING_QUOTE);
    const char16_t quote = c;
    const std::size_t start = m_pos;
    while (m_pos < m_size && m_text[m_pos] != quote && m_text[m_pos] != u'<' &&
           m_text[m_pos] != u'&')
        ++m_pos;
    TXMLSpan value = Span(start, m_pos);
    if (m_pos == m_size) {
    } else if (m_text[m_pos] == quote) {
        ++m_pos;
    } else if (m_text[m_pos] == u'<') {
        ++m_pos;
        RaiseSyntax(XML_ERROR_LESS_THAN_IN_ATTRIBUTE);
    } else {
        bool stopped = false;
        value = CollectWithReferences(start, quote, stopped);
    }
    m_tree.Node(attribute).value = Taken(value);
}

void TXMLParser::ReadProcessingInstruction(std::uint32_t node) {
    char16_t c = 0;
    if (!Next(c)) return;
    if (!XMLIsName(c, true)) RaiseSyntax(XML_ERROR_BAD_NAME_START);
    const std::size_t nameStart = m_pos - 1;
    bool more = false;
    while ((more = Next(c)) && !XMLIsWhiteSpace(c))
        if (!XMLIsNameChar(c)) RaiseSyntax(XML_ERROR_BAD_NAME_CHAR);
    const TXMLSpan name = Taken(Span(nameStart, more ? m_pos - 1 : m_pos));
    m_tree.Node(node).name = name;
    while (more && XMLIsWhiteSpace(c)) more = Next(c);
    // The data runs up to "?>"; a "?" with another character after it belongs to the data.
    const std::size_t dataStart = more ? m_pos - 1 : m_pos;
    std::size_t dataEnd = dataStart;
    for (; more; more = Next(c)) {
        if (c == u'?') {
            if (!Next(c) || c == u'>') break;
        } else if (!XMLIsChar(c)) {
            RaiseSyntax(XML_ERROR_BAD_NAME_CHAR);
        }
        dataEnd = m_pos;
    }
    const TXMLSpan data = Taken(Span(dataStart, dataEnd));
    m_tree.Node(node).value = data;
    if (XMLSameName(XMLSpanString(Text(name)), QStringLiteral("xml"))) {
        m_stream.Text().SetNextIndex(m_pos);
        SwitchToDeclaredEncoding(&m_stream, XMLSpanString(Text(data)));
        Refresh(m_pos);
    }
}

// The data runs up to the first "--" (after which everything up to ">" is passed over); at the
// end of the input, a last single "-" is left out.
void TXMLParser::ReadComment(std::uint32_t node) {
    const std::size_t start = m_pos;
    const std::u16string_view rest(m_text + m_pos, m_size - m_pos);
    const std::size_t dashes = rest.find(u"--");
    std::size_t end = m_size;
    if (dashes != std::u16string_view::npos) {
        end = start + dashes;
        const std::size_t close = rest.find(u'>', dashes + 2);
        m_pos = close == std::u16string_view::npos ? m_size : start + close + 1;
    } else {
        if (!rest.empty() && rest.back() == u'-') --end;
        m_pos = m_size;
    }
    m_tree.Node(node).value = Taken(Span(start, end));
}

// The data runs up to the first "]]>"; at the end of the input, one "]" or the last two of more
// are left out.
void TXMLParser::ReadCDATASection(std::uint32_t node) {
    const std::size_t start = m_pos;
    const std::u16string_view rest(m_text + m_pos, m_size - m_pos);
    const std::size_t close = rest.find(u"]]>");
    std::size_t end = m_size;
    if (close != std::u16string_view::npos) {
        end = start + close;
        m_pos = end + 3;
    } else {
        std::size_t brackets = 0;
        while (brackets < rest.size() && rest[rest.size() - 1 - brackets] == u']') ++brackets;
        end -= std::min<std::size_t>(brackets, 2);
        m_pos = m_size;
    }
    m_tree.Node(node).value = Taken(Span(start, end));
}

// The value runs up to a ">" outside quotes and brackets.
void TXMLParser::ReadDocumentType(std::uint32_t node) {
    char16_t c = 0;
    bool more = SkipWhiteSpace(c);
    const std::size_t start = more ? m_pos - 1 : m_pos;
    std::size_t end = start;
    char16_t quote = 0;
    std::int32_t brackets = 0;
    for (; more; more = Next(c)) {
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'[') {
            ++brackets;
        } else if (c == u']') {
            brackets = std::max(0, brackets - 1);
        } else if (c == u'>' && brackets == 0) {
            break;
        }
        end = m_pos;
    }
    m_tree.Node(node).value = Taken(Span(start, end));
}

TXMLReadState TXMLParser::State() const {
    TXMLReadState state;
    state.pushedBack = !m_backs.empty() && m_backs.back() == m_pos;
    state.next = state.pushedBack ? m_pos + 1 : m_pos;
    const std::u16string_view read(m_text, state.next);
    state.line = static_cast<std::int32_t>(std::count(read.begin(), read.end(), u'\n'));
    const std::size_t lineFeed = read.rfind(u'\n');
    state.lineStart = lineFeed == std::u16string_view::npos ? 0 : lineFeed + 1;
    // Every character pushed back on this line was read twice (once so far when it is pushed
    // back now).
    const auto backsOnLine = std::count_if(m_backs.begin(), m_backs.end(),
                                           [&](std::uint32_t at) { return at >= state.lineStart; });
    state.column = static_cast<std::int32_t>(state.next - state.lineStart + backsOnLine) -
                   (state.pushedBack ? 1 : 0);
    const bool lastReadAgain = !m_backs.empty() && m_backs.back() + 1 == m_pos;
    state.canPushBack = state.next > 0 && !lastReadAgain;
    state.previousChar = state.next > 0 ? m_text[state.next - 1] : 0;
    state.previousBuffer = XMLSpanString(Text(m_previous));
    return state;
}

}  // namespace

char32_t XMLReadCharReference(IXMLTextStream* stream) {
    StreamReader reader{stream};
    return ReadReference(reader);
}

void XMLParse(TXMLTextStream& stream, bool preserveWhiteSpace, TXMLParseResult& result) {
    TXMLParser(stream, preserveWhiteSpace, result).Run();
}
