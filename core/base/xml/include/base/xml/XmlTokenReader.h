// XmlTokenReader: the cursor that splits the libraries' XML text into nodes (tags, text,
// comments, CDATA sections, processing instructions, the document type), and XmlAttributeReader,
// which walks the attributes of one start tag or processing instruction.
//
// CXmlDoc parses and reads element data with them, the file code finds a declared encoding with
// them, and the result log reads its own entries back with them. Neither owns the text: both work
// on a view that must outlive them. Errors go to the result log given to the token reader (none:
// errors are only skipped).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

class CXmlResultLog;

// The kinds NextNode reports.
enum XmlNodeKind : int {
    XML_NODE_END_OF_TEXT = -2,
    XML_NODE_ERROR = -1,
    XML_NODE_END_TAG = 0,
    XML_NODE_START_TAG = 1,
    XML_NODE_TEXT = 2,
    XML_NODE_WHITESPACE = 4,
    XML_NODE_CDATA = 8,
    XML_NODE_PROCESSING_INSTRUCTION = 16,
    XML_NODE_COMMENT = 32,
    XML_NODE_DOCTYPE = 64,
};

struct XmlNode {
    int kind = XML_NODE_END_OF_TEXT;
    std::int32_t start = 0;      // offset of the node's first character
    std::int32_t length = 0;     // characters up to and including the node's last one
    std::int32_t nameStart = 0;  // tags and processing instructions: the name after "<", "</", "<?"
    std::int32_t nameLength = 0;
    bool isEmptyElement = false;  // a start tag written "<name .../>"
};

// Sets of characters below 64, one bit each, that end the parser's tokens: each is tested with
// one shift, as the parser asks of nearly every character.
inline constexpr std::uint64_t kXmlWhitespace =
    1ull << u' ' | 1ull << u'\t' | 1ull << u'\n' | 1ull << u'\r';
inline constexpr std::uint64_t kXmlTagNameEnds = kXmlWhitespace | 1ull << u'/' | 1ull << u'>';

inline bool IsInXmlSet(char16_t c, std::uint64_t set) {
    return c < 64 && (set >> c & 1);
}

// Space, tab, line feed or carriage return.
inline bool IsXmlWhitespace(char16_t c) {
    return IsInXmlSet(c, kXmlWhitespace);
}

// The first position in [pos, end) whose character is in `set`, else `end` (`pos` when that is
// past `end`). Eight units at a time; `end` may not pass the end of `text`. Names and unquoted
// values are scanned with it.
std::int32_t FindInXmlSet(std::u16string_view text, std::int32_t pos, std::int32_t end,
                          std::uint64_t set);

// The first `unit` in `text` at or after `from`, or npos: what std::u16string_view::find gives,
// eight units at a time. Markup, references and the ends of long text and base64 values are
// found with it.
std::size_t FindXmlUnit(std::u16string_view text, char16_t unit, std::size_t from = 0);

// A character that may follow "<" to begin an element name.
bool IsXmlNameStart(char16_t c);
// True when `name` can stand as an element or attribute name in text this code writes: it begins
// with a name start and holds no whitespace and none of ! " ' / ; < = > ? \ [ ] & characters.
bool IsWritableXmlName(std::u16string_view name);
// The rule every name lookup uses: `actual` matches when it equals the first characters of
// `wanted` exactly (case counts) and `wanted` ends there or goes on with ' ', '/', '=', '[' or ']'.
bool XmlNameMatches(std::u16string_view actual, const char16_t* wanted);

class XmlTokenReader {
public:
    // `log` (optional) receives one entry per syntax error, with offsets into `text`.
    explicit XmlTokenReader(std::u16string_view text, CXmlResultLog* log = nullptr);

    // Reads the node at the cursor and moves past it. Returns its kind: XML_NODE_ERROR after a
    // syntax error (the cursor then stands on the next "<"), XML_NODE_END_OF_TEXT at the end.
    // Entities are not expanded: a reference in text to an entity of the internal subset whose
    // replacement holds markup is an error (its elements would otherwise be lost unseen).
    int NextNode(XmlNode& node);

    std::int32_t Position() const { return m_pos; }

private:
    int ReadTextNode(XmlNode& node);
    int ReadStartTag(XmlNode& node);
    int ReadEndTag(XmlNode& node);
    int ReadExclamationNode(XmlNode& node);
    int ReadDocumentType(XmlNode& node);
    // Where the parts of a document type end: just past the closing quote of the literal whose
    // quote stands at `quote`, past the ']' of the internal subset that starts at `i`, past the
    // declaration, comment or instruction at `i` in the subset. -1 when the text ends first;
    // kDeclarationError, logged, for a "<!" that opens no declaration.
    static constexpr std::int32_t kDeclarationError = -2;
    std::int32_t QuotedEnd(std::int32_t quote) const;
    std::int32_t InternalSubsetEnd(std::int32_t i);
    std::int32_t MarkupInSubsetEnd(std::int32_t i) const;
    // Notes the general entity declared by "<!ENTITY" at [`begin`, `end`) when its literal holds
    // markup, directly or through an entity noted before.
    void NoteMarkupEntity(std::int32_t begin, std::int32_t end);
    // The first reference in [`begin`, `end`) to a noted entity, logged; false when none.
    bool ReferencesMarkupEntity(std::int32_t begin, std::int32_t end);
    int ReadDelimited(XmlNode& node, int kind, std::u16string_view terminator,
                      const char16_t* type);
    int Fail(const char16_t* event, std::int32_t offset);
    int FailUnterminated(const char16_t* type, std::int32_t offset);
    std::int32_t Find(std::u16string_view what, std::int32_t from) const;

    std::u16string_view m_text;
    std::int32_t m_pos = 0;
    CXmlResultLog* m_log;
    std::vector<std::u16string_view> m_markupEntities;
};

// One attribute of a start tag. A name written without "=" has itself as its value.
struct XmlAttribute {
    std::int32_t nameStart = 0;
    std::int32_t nameLength = 0;
    std::int32_t valueStart = 0;  // the value without quotes
    std::int32_t valueLength = 0;
    std::int32_t tokenEnd = 0;  // just past the value token (quotes included), or past the name
    std::int32_t valueTokenStart = 0;  // the value token with its quotes
    bool hasValue = false;             // written with "="
};

class XmlAttributeReader {
public:
    // Reads the attributes in `text` from `begin` (just after the tag or target name) up to `end`.
    XmlAttributeReader(std::u16string_view text, std::int32_t begin, std::int32_t end);

    // The next attribute; false at the first "/", ">" or "?" token or at the end.
    bool Next(XmlAttribute& attribute);

    // Where the last token read ended: attributes added to the tag go here.
    std::int32_t LastTokenEnd() const { return m_lastTokenEnd; }

    // The value of attribute `wanted` (name rule of XmlNameMatches) as written, without quotes;
    // empty when absent.
    static std::u16string_view FindRaw(std::u16string_view text, std::int32_t begin,
                                       std::int32_t end, const char16_t* wanted, bool* found);

private:
    std::int32_t SkipWhitespace(std::int32_t pos) const;
    std::int32_t ReadValueToken(std::int32_t pos, XmlAttribute& attribute) const;

    std::u16string_view m_text;
    std::int32_t m_pos;
    std::int32_t m_end;
    std::int32_t m_lastTokenEnd;
};

// Helpers shared by the token reader and the attribute reader: where a name token, a quoted token
// and an unquoted value end.
std::int32_t XmlAttributeTokenEnd(std::u16string_view text, std::int32_t pos, std::int32_t end);
std::int32_t XmlUnquotedValueEnd(std::u16string_view text, std::int32_t pos, std::int32_t end);
// The end of the tag name that starts at `pos`: whitespace, '/' or '>' (or `end`).
std::int32_t XmlTagNameEnd(std::u16string_view text, std::int32_t pos, std::int32_t end);
