/*
 * Splits XML text into nodes without copying it: XmlTokenReader returns one node per NextNode
 * call, described by offsets into the caller's text, and XmlAttributeReader does the same for the
 * attributes inside a tag. The position m_pos is the state between calls, and each reading method
 * moves it behind what it has read. After an error the reader either goes on at the next '<' or
 * gives up the rest of the text. Entities declared with markup in their value are remembered from
 * the document type, and later text that refers to them is refused. The text must outlive the
 * readers.
 */
#include "base/xml/XmlTokenReader.h"

#include <emmintrin.h>

#include <algorithm>

#include "base/xml/XmlResultLog.h"

namespace {

constexpr std::u16string_view kCommentEnd = u"-->";
constexpr std::u16string_view kCdataEnd = u"]]>";
constexpr std::u16string_view kInstructionEnd = u"?>";

std::int32_t Size(std::u16string_view text) {
    return static_cast<std::int32_t>(text.size());
}

bool IsAsciiLetter(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// The characters that end a name token of the attribute reader.
constexpr std::uint64_t kAttributeNameEnds = kXmlTagNameEnds | 1ull << u'=' | 1ull << u'?';

}  // namespace

// Compares eight units at a time and the remaining ones singly. A start at or past the end gives
// npos.
std::size_t FindXmlUnit(std::u16string_view text, char16_t unit, std::size_t from) {
    const char16_t* data = text.data();
    const std::size_t size = text.size();
    if (from >= size) return std::u16string_view::npos;
    std::size_t i = from;
    const __m128i wanted = _mm_set1_epi16(static_cast<short>(unit));
    // The bound keeps each 16-byte load inside the text; up to seven units are left for the loop
    // below.
    for (; i + 8 <= size; i += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        const auto found = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(units, wanted)));
        // The mask has two bits per unit, so the lowest set bit is halved: a match in unit 3 sets
        // bits 6 and 7, and 6 / 2 = 3.
        if (found) return i + static_cast<std::size_t>(__builtin_ctz(found)) / 2;
    }
    for (; i < size; ++i)
        if (data[i] == unit) return i;
    return std::u16string_view::npos;
}

// Returns the place of the first unit in the set, or `end` when there is none. `end` must not
// exceed the size of the text, because the last loop reads up to it without a further test.
std::int32_t FindInXmlSet(std::u16string_view text, std::int32_t pos, std::int32_t end,
                          std::uint64_t set) {
    // Every character of a set is below 64: a vector finds the units below 64, and each of those
    // is looked up in the set on its own. A vector may read past `end`, never past the text.
    if (pos >= end) return pos;
    const char16_t* data = text.data();
    const auto size = static_cast<std::int32_t>(text.size());
    const __m128i highest = _mm_set1_epi16(63);
    const __m128i zero = _mm_setzero_si128();
    std::int32_t i = pos;
    for (; i < end && i + 8 <= size; i += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        // The saturating subtraction turns units up to 63 into 0 and leaves larger ones above 0:
        // 62 ('>') gives 0, 64 gives 1. It is unsigned, so units from 0x8000 up are not mistaken
        // for small ones.
        auto below64 = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_subs_epu16(units, highest), zero)));
        while (below64) {
            const std::int32_t at = i + __builtin_ctz(below64) / 2;
            // The vector may reach past `end`, and a hit there does not count.
            if (at >= end) return end;
            if (IsInXmlSet(data[at], set)) return at;
            below64 &= below64 - 1;  // both bits of the unit's mask
            below64 &= below64 - 1;
        }
    }
    for (; i < end; ++i)
        if (IsInXmlSet(data[i], set)) return i;
    return end;
}

std::int32_t XmlTagNameEnd(std::u16string_view text, std::int32_t pos, std::int32_t end) {
    return FindInXmlSet(text, pos, end, kXmlTagNameEnds);
}

// Looser than the XML grammar: a unit above 'z' passes, so letters outside ASCII and surrogates
// are accepted without a table.
bool IsXmlNameStart(char16_t c) {
    return IsAsciiLetter(c) || c == u'_' || c == u':' || c > u'z';
}

// Stricter than what the reader accepts, since a name that is to be written must not hold a
// character that would end the name or read as other markup. Digits, '-' and '.' are allowed after
// the first character.
bool IsWritableXmlName(std::u16string_view name) {
    if (name.empty() || !IsXmlNameStart(name[0])) return false;
    for (char16_t c : name) {
        if (IsXmlWhitespace(c) || c == 0) return false;
        if (std::u16string_view(u"!\"'/;<=>?\\[]&").find(c) != std::u16string_view::npos)
            return false;
    }
    return true;
}

// `wanted` may go on after the name, as in a path: "item" matches "item", "item[2]" and
// "item/sub", but not "items", because 's' is not among the characters that may follow. Case
// matters, and a null `wanted` matches nothing.
bool XmlNameMatches(std::u16string_view actual, const char16_t* wanted) {
    if (!wanted) return false;
    for (char16_t c : actual) {
        if (*wanted == 0 || *wanted != c) return false;
        ++wanted;
    }
    const char16_t next = *wanted;
    return next == 0 || next == u' ' || next == u'/' || next == u'=' || next == u'[' ||
           next == u']';
}

// A quoted token ends one past its closing quote, or at `end` when it is not closed. If the
// character at `pos` itself ends a name, such as '=', the result is `pos`, so callers that loop
// must make sure they move on.
std::int32_t XmlAttributeTokenEnd(std::u16string_view text, std::int32_t pos, std::int32_t end) {
    if (pos >= end) return end;
    const char16_t quote = text[pos];
    if (quote == u'"' || quote == u'\'') {
        for (std::int32_t i = pos + 1; i < end; ++i)
            if (text[i] == quote) return i + 1;
        return end;
    }
    return FindInXmlSet(text, pos, end, kAttributeNameEnds);
}

// A '/' does not end an unquoted value: in <a href=x/y> the value is "x/y".
std::int32_t XmlUnquotedValueEnd(std::u16string_view text, std::int32_t pos, std::int32_t end) {
    return FindInXmlSet(text, pos, end, kXmlWhitespace | 1ull << u'>');
}

XmlTokenReader::XmlTokenReader(std::u16string_view text, CXmlResultLog* log)
    : m_text(text), m_log(log) {}

// Looks for the first unit with the vector search and compares the rest only where it occurs.
// `what` must not be empty. The result is -1 when there is no match.
std::int32_t XmlTokenReader::Find(std::u16string_view what, std::int32_t from) const {
    for (std::size_t at = FindXmlUnit(m_text, what[0], static_cast<std::size_t>(from));
         at != std::u16string_view::npos; at = FindXmlUnit(m_text, what[0], at + 1))
        if (what.size() == 1 || m_text.substr(at, what.size()) == what)
            return static_cast<std::int32_t>(at);
    return -1;
}

// Used for errors that leave the following text readable. In "<1><b>" the error is logged at
// offset 0 and reading goes on at 3, with <b>.
int XmlTokenReader::Fail(const char16_t* event, std::int32_t offset) {
    if (m_log) m_log->Add(event, {}, 0, offset);
    const std::int32_t next = Find(u"<", offset + 1);
    m_pos = next < 0 ? Size(m_text) : next;
    return XML_NODE_ERROR;
}

// The end of the construct is missing, so the rest of the text cannot be split with certainty. The
// position goes to the end, and the next call reports the end of the text.
int XmlTokenReader::FailUnterminated(const char16_t* type, std::int32_t offset) {
    if (m_log)
        m_log->Add(u"unterminated_tag_syntax", type, CXmlResultLog::LOG_TEXT_IS_TYPE, offset);
    m_pos = Size(m_text);
    return XML_NODE_ERROR;
}

// Each call moves m_pos forward, also after an error, until the text is used up, so a loop up to
// XML_NODE_END_OF_TEXT ends on malformed input too. Calls after that return the end again. Nesting
// is not checked here.
int XmlTokenReader::NextNode(XmlNode& node) {
    node = XmlNode{};
    const std::int32_t size = Size(m_text);
    if (m_pos >= size) {
        node.start = size;
        return node.kind = XML_NODE_END_OF_TEXT;
    }
    node.start = m_pos;
    if (m_text[m_pos] != u'<') return node.kind = ReadTextNode(node);
    if (m_pos + 1 >= size) return node.kind = FailUnterminated(u"tag", m_pos);
    const char16_t next = m_text[m_pos + 1];
    if (next == u'/') return node.kind = ReadEndTag(node);
    if (next == u'?')
        return node.kind = ReadDelimited(node, XML_NODE_PROCESSING_INSTRUCTION, kInstructionEnd,
                                         u"processing_instruction");
    if (next == u'!') return node.kind = ReadExclamationNode(node);
    if (IsXmlNameStart(next)) return node.kind = ReadStartTag(node);
    return node.kind = Fail(u"first_tag_syntax", m_pos);
}

int XmlTokenReader::ReadTextNode(XmlNode& node) {
    const std::int32_t size = Size(m_text);
    std::int32_t i = m_pos;
    while (i < size && IsXmlWhitespace(m_text[i])) ++i;
    // Text counts as whitespace only if nothing else comes before the next '<' or the end.
    // Otherwise the node includes its leading whitespace.
    const bool whitespaceOnly = i >= size || m_text[i] == u'<';
    if (!whitespaceOnly) {
        const std::int32_t next = Find(u"<", i);
        i = next < 0 ? size : next;
    }
    node.length = i - m_pos;
    // Has to run before m_pos moves, since that is still the start of the text. Refused text is
    // passed over all the same, so the next call continues behind it.
    const bool refused = !whitespaceOnly && ReferencesMarkupEntity(m_pos, i);
    m_pos = i;
    if (refused) return XML_NODE_ERROR;
    return whitespaceOnly ? XML_NODE_WHITESPACE : XML_NODE_TEXT;
}

int XmlTokenReader::ReadStartTag(XmlNode& node) {
    const std::int32_t size = Size(m_text);
    node.nameStart = m_pos + 1;
    std::int32_t i = XmlTagNameEnd(m_text, node.nameStart, size);
    node.nameLength = i - node.nameStart;
    bool lastWasUnquotedValue = false;
    // Goes from token to token instead of searching for '>', because a quoted value may hold that
    // character: <a b="x>y"> is one tag.
    for (;;) {
        while (i < size && IsXmlWhitespace(m_text[i])) ++i;
        if (i >= size) return FailUnterminated(u"start_tag", node.start);
        const char16_t c = m_text[i];
        if (c == u'>') break;
        lastWasUnquotedValue = false;
        if (c == u'"' || c == u'\'') {
            const std::int32_t close = Find(std::u16string_view(&m_text[i], 1), i + 1);
            if (close < 0) return FailUnterminated(u"start_tag", node.start);
            i = close + 1;
        } else if (c == u'=') {
            ++i;
            while (i < size && IsXmlWhitespace(m_text[i])) ++i;
            // A quoted value is left for the quote branch in the next round; only an unquoted one
            // is read here.
            if (i < size && m_text[i] != u'"' && m_text[i] != u'\'') {
                const std::int32_t end = XmlUnquotedValueEnd(m_text, i, size);
                lastWasUnquotedValue = end > i;
                i = end;
            }
        } else {
            const std::int32_t end = XmlAttributeTokenEnd(m_text, i, size);
            // A character that ends a name, such as '?', gives an empty token. Stepping over it
            // keeps the loop from standing still.
            i = end > i ? end : i + 1;
        }
    }
    node.length = i + 1 - node.start;
    // In <a b=c/> the slash belongs to the value "c/", so the tag is not an empty element. In <a
    // b=c /> the slash is a token of its own, which has reset the flag, and the element is empty.
    node.isEmptyElement = !lastWasUnquotedValue && m_text[i - 1] == u'/';
    m_pos = i + 1;
    return XML_NODE_START_TAG;
}

// What stands between the name and '>' is passed over, so </a > and </a x> both have the name "a".
int XmlTokenReader::ReadEndTag(XmlNode& node) {
    const std::int32_t size = Size(m_text);
    node.nameStart = m_pos + 2;
    const std::int32_t nameEnd = XmlTagNameEnd(m_text, node.nameStart, size);
    node.nameLength = nameEnd - node.nameStart;
    // A name holds no '>'; it mostly ends there.
    const std::int32_t close =
        nameEnd < size && m_text[nameEnd] == u'>' ? nameEnd : Find(u">", nameEnd);
    if (close < 0) return FailUnterminated(u"end_tag", node.start);
    node.length = close + 1 - node.start;
    m_pos = close + 1;
    return XML_NODE_END_TAG;
}

int XmlTokenReader::ReadExclamationNode(XmlNode& node) {
    const std::int32_t size = Size(m_text);
    // Units past the end read as 0. The length tests below then tell a text that is cut off, which
    // is unterminated, from a wrong character, which is a syntax error with reading resumed at the
    // next '<'.
    const char16_t third = m_pos + 2 < size ? m_text[m_pos + 2] : 0;
    const char16_t fourth = m_pos + 3 < size ? m_text[m_pos + 3] : 0;
    if (m_pos + 2 >= size) return FailUnterminated(u"tag", node.start);
    if (third == u'-') {
        if (m_pos + 3 >= size) return FailUnterminated(u"comment", node.start);
        if (fourth != u'-') return Fail(u"comment_tag_syntax", node.start);
        return ReadDelimited(node, XML_NODE_COMMENT, kCommentEnd, u"comment");
    }
    if (third == u'[') {
        if (m_pos + 3 >= size) return FailUnterminated(u"cdata_section", node.start);
        if (fourth != u'C') return Fail(u"cdata_section_syntax", node.start);
        return ReadDelimited(node, XML_NODE_CDATA, kCdataEnd, u"cdata_section");
    }
    if (third == u'D') return ReadDocumentType(node);
    return Fail(u"exclamation_tag_syntax", node.start);
}

int XmlTokenReader::ReadDelimited(XmlNode& node, int kind, std::u16string_view terminator,
                                  const char16_t* type) {
    // Comments and CDATA sections open with four characters, instructions with two.
    const std::int32_t bodyStart = m_pos + (kind == XML_NODE_PROCESSING_INSTRUCTION ? 2 : 4);
    if (kind == XML_NODE_PROCESSING_INSTRUCTION) {
        node.nameStart = bodyStart;
        node.nameLength = XmlAttributeTokenEnd(m_text, bodyStart, Size(m_text)) - bodyStart;
    }
    // The search starts behind the opening characters so that they cannot serve as the end too: in
    // "<!-->" the "-->" at offset 2 does not close the comment. "<?>" is not a complete
    // instruction for the same reason.
    const std::int32_t close = Find(terminator, bodyStart);
    if (close < 0) return FailUnterminated(type, node.start);
    node.length = close + static_cast<std::int32_t>(terminator.size()) - node.start;
    m_pos = node.start + node.length;
    return kind;
}

int XmlTokenReader::ReadDocumentType(XmlNode& node) {
    // "<!DOCTYPE name", an external identifier whose quoted literals may hold '>', an optional
    // internal subset in brackets, then '>'.
    const std::int32_t size = Size(m_text);
    std::int32_t i = m_pos + 2;
    while (i < size && m_text[i] != u'>') {
        const char16_t c = m_text[i];
        if (c == u'"' || c == u'\'') {
            i = QuotedEnd(i);
        } else if (c == u'[') {
            i = InternalSubsetEnd(i + 1);
            // This has to come before the general test for a negative value: the error is already
            // logged and m_pos already stands where reading goes on, so nothing more may be
            // reported or moved.
            if (i == kDeclarationError) return XML_NODE_ERROR;
        } else {
            ++i;
        }
        if (i < 0) return FailUnterminated(u"document_type", node.start);
    }
    if (i >= size) return FailUnterminated(u"document_type", node.start);
    node.length = i + 1 - node.start;
    m_pos = i + 1;
    return XML_NODE_DOCTYPE;
}

// Returns the place one past the matching quote, or -1 when the literal is not closed.
std::int32_t XmlTokenReader::QuotedEnd(std::int32_t quote) const {
    const std::int32_t close = Find(std::u16string_view(&m_text[quote], 1), quote + 1);
    return close < 0 ? -1 : close + 1;
}

std::int32_t XmlTokenReader::InternalSubsetEnd(std::int32_t i) {
    // Skipped by its grammar, so that a '>' or ']' inside a quoted entity value, a comment or a
    // processing instruction ends nothing: declarations up to their '>' with their quoted
    // literals, comments, instructions, and brackets nested in conditional sections.
    const std::int32_t size = Size(m_text);
    int depth = 0;
    while (i < size) {
        const char16_t c = m_text[i];
        // Only a bracket outside conditional sections closes the subset. In "<![INCLUDE[ ... ]]>"
        // the two opening brackets raise the depth to 2 and the two closing ones bring it back to
        // 0, so the subset goes on behind them.
        if (c == u']' && depth == 0) return i + 1;
        if (c == u'[' || c == u']') {
            depth += c == u'[' ? 1 : -1;
            ++i;
        } else if (c == u'<' && i + 1 < size && (m_text[i + 1] == u'!' || m_text[i + 1] == u'?')) {
            const std::int32_t at = i;
            i = MarkupInSubsetEnd(i);
            if (i == kDeclarationError) {
                // Fail sets m_pos to the next '<' after the bad declaration, so the rest of the
                // subset is then read as ordinary nodes.
                Fail(u"doctype_tag_syntax", at);
                return kDeclarationError;
            }
            // For an unterminated declaration `i` is -1, so only complete ones are examined.
            if (i > at) NoteMarkupEntity(at, i);
        } else {
            ++i;
        }
        if (i < 0) return i;
    }
    return -1;
}

std::int32_t XmlTokenReader::MarkupInSubsetEnd(std::int32_t i) const {
    // `i` stands on "<!" or "<?".
    const std::int32_t size = Size(m_text);
    if (m_text[i + 1] == u'?') {
        const std::int32_t close = Find(kInstructionEnd, i + 2);
        return close < 0 ? -1 : close + 2;
    }
    if (i + 2 >= size) return -1;
    const char16_t kind = m_text[i + 2];
    if (kind == u'-') {
        const std::int32_t close = Find(kCommentEnd, i + 2);
        return close < 0 ? -1 : close + 3;
    }
    if (kind == u'[') return i + 2;  // a conditional section: its brackets nest
    // ELEMENT, ATTLIST, ENTITY or NOTATION.
    if (kind != u'A' && kind != u'E' && kind != u'N') return kDeclarationError;
    // A quoted literal is skipped as a whole, so a '>' in an entity value does not end the
    // declaration.
    for (i += 2; i < size && m_text[i] != u'>';) {
        if (m_text[i] == u'"' || m_text[i] == u'\'') {
            i = QuotedEnd(i);
            if (i < 0) return -1;
        } else {
            ++i;
        }
    }
    return i < size ? i + 1 : -1;
}

namespace {

// The name of the reference "&name;" at `at` (standing on '&'), empty for a character
// reference or text that is no reference.
std::u16string_view ReferencedName(std::u16string_view text, std::size_t at) {
    const std::size_t close = text.find(u';', at + 1);
    if (close == std::u16string_view::npos || at + 1 >= text.size() ||
        !IsXmlNameStart(text[at + 1]))
        return {};
    const std::u16string_view name = text.substr(at + 1, close - at - 1);
    for (const char16_t c : name)
        if (IsXmlWhitespace(c) || c == u'&' || c == u'<') return {};
    return name;
}

// A character reference in an entity value is replaced when the entity is declared, so "&#60;b>"
// yields a real '<' where the entity is used. That makes it markup just like a literal '<'.
bool HoldsCharacterLessThan(std::u16string_view literal) {
    for (const std::u16string_view reference : {u"&#60;", u"&#x3C;", u"&#x3c;"})
        if (literal.find(reference) != std::u16string_view::npos) return true;
    return false;
}

}  // namespace

// Remembers the names of entities whose value would bring markup into the content. For <!ENTITY a
// "<b/>"> the name is "a" and the literal "<b/>", so "a" is noted. The stored names are views into
// the text.
void XmlTokenReader::NoteMarkupEntity(std::int32_t begin, std::int32_t end) {
    // "<!ENTITY" S Name S literal; parameter entities ("<!ENTITY %") and external ones (no
    // literal) never reach the content.
    std::u16string_view declaration = m_text.substr(begin, end - begin);
    constexpr std::u16string_view kEntity = u"<!ENTITY";
    if (declaration.substr(0, kEntity.size()) != kEntity) return;
    std::size_t at = kEntity.size();
    while (at < declaration.size() && IsXmlWhitespace(declaration[at])) ++at;
    if (at >= declaration.size() || declaration[at] == u'%') return;
    const std::size_t nameStart = at;
    while (at < declaration.size() && !IsXmlWhitespace(declaration[at]) &&
           declaration[at] != u'"' && declaration[at] != u'\'' && declaration[at] != u'>')
        ++at;
    const std::u16string_view name = declaration.substr(nameStart, at - nameStart);
    while (at < declaration.size() && IsXmlWhitespace(declaration[at])) ++at;
    // An external entity has SYSTEM or PUBLIC here instead of a quote and is left out. This test
    // also keeps empty names out of the list, which the lookup below relies on.
    if (name.empty() || at >= declaration.size() ||
        (declaration[at] != u'"' && declaration[at] != u'\''))
        return;
    const std::size_t close = declaration.find(declaration[at], at + 1);
    if (close == std::u16string_view::npos) return;
    const std::u16string_view literal = declaration.substr(at + 1, close - at - 1);
    bool markup =
        literal.find(u'<') != std::u16string_view::npos || HoldsCharacterLessThan(literal);
    // An entity that refers to one already noted brings in its markup as well: after "a" has been
    // noted, <!ENTITY c "&a;"> adds "c".
    for (std::size_t amp = literal.find(u'&'); !markup && amp != std::u16string_view::npos;
         amp = literal.find(u'&', amp + 1)) {
        // An empty name, from a character reference or a bare '&', matches nothing because the
        // list holds no empty names.
        const std::u16string_view referenced = ReferencedName(literal, amp);
        markup = std::find(m_markupEntities.begin(), m_markupEntities.end(), referenced) !=
                 m_markupEntities.end();
    }
    if (markup) m_markupEntities.push_back(name);
}

bool XmlTokenReader::ReferencesMarkupEntity(std::int32_t begin, std::int32_t end) {
    // Without noted entities the text need not be searched at all, which is the usual case.
    if (m_markupEntities.empty()) return false;
    // The text is cut at `end` but not at `begin`: a reference cannot reach past the node, and the
    // offsets found still count from the start of the whole text, as the log needs them.
    const std::u16string_view text = m_text.substr(0, end);
    for (std::size_t amp = text.find(u'&', begin); amp != std::u16string_view::npos;
         amp = text.find(u'&', amp + 1)) {
        const std::u16string_view name = ReferencedName(text, amp);
        if (name.empty() || std::find(m_markupEntities.begin(), m_markupEntities.end(), name) ==
                                m_markupEntities.end())
            continue;
        if (m_log)
            m_log->Add(u"markup_entity", name, CXmlResultLog::LOG_TEXT_IS_NAME,
                       static_cast<std::int64_t>(amp));
        // The first such reference decides, so a text node gives at most one log entry.
        return true;
    }
    return false;
}

// `begin` should lie behind the tag name. LastTokenEnd starts there too, so that a tag without
// attributes still gives a place to insert one. `end` is cut to the size of the text.
XmlAttributeReader::XmlAttributeReader(std::u16string_view text, std::int32_t begin,
                                       std::int32_t end)
    : m_text(text),
      m_pos(begin),
      m_end(end < static_cast<std::int32_t>(text.size()) ? end
                                                         : static_cast<std::int32_t>(text.size())),
      m_lastTokenEnd(begin) {}

std::int32_t XmlAttributeReader::SkipWhitespace(std::int32_t pos) const {
    while (pos < m_end && IsXmlWhitespace(m_text[pos])) ++pos;
    return pos;
}

std::int32_t XmlAttributeReader::ReadValueToken(std::int32_t pos, XmlAttribute& attribute) const {
    attribute.valueTokenStart = pos;
    if (pos < m_end && (m_text[pos] == u'"' || m_text[pos] == u'\'')) {
        const std::int32_t end = XmlAttributeTokenEnd(m_text, pos, m_end);
        // At least two characters are needed, or a lone opening quote at the end would pass as its
        // own closing quote. For "ab" in quotes the token has 4 characters and the value 4 - 1 - 1
        // = 2; without the closing quote it is 3 - 1 = 2.
        const bool closed = end - pos >= 2 && m_text[end - 1] == m_text[pos];
        attribute.valueStart = pos + 1;
        attribute.valueLength = end - pos - 1 - (closed ? 1 : 0);
        return end;
    }
    const std::int32_t end = XmlUnquotedValueEnd(m_text, pos, m_end);
    attribute.valueStart = pos;
    attribute.valueLength = end - pos;
    return end;
}

bool XmlAttributeReader::Next(XmlAttribute& attribute) {
    for (;;) {
        m_pos = SkipWhitespace(m_pos);
        if (m_pos >= m_end) return false;
        const char16_t c = m_text[m_pos];
        // These characters mark the end of the tag or instruction. m_pos stays on them, so further
        // calls return false again.
        if (c == u'/' || c == u'>' || c == u'?') return false;
        if (c == u'=') {  // a value without a name: passed over
            XmlAttribute ignored;
            m_pos = m_lastTokenEnd = ReadValueToken(SkipWhitespace(m_pos + 1), ignored);
            continue;
        }
        attribute = XmlAttribute{};
        attribute.nameStart = m_pos;
        // A quoted string without a '=' before it is read as a name, with its quotes included.
        const std::int32_t nameEnd = XmlAttributeTokenEnd(m_text, m_pos, m_end);
        attribute.nameLength = nameEnd - m_pos;
        const std::int32_t afterName = SkipWhitespace(nameEnd);
        if (afterName < m_end && m_text[afterName] == u'=') {
            attribute.hasValue = true;
            attribute.tokenEnd = ReadValueToken(SkipWhitespace(afterName + 1), attribute);
        } else {
            // An attribute without a value gets its own name as the value, so `checked` reads as
            // "checked". The value token is then the name itself, and hasValue tells this case
            // apart.
            attribute.valueStart = attribute.valueTokenStart = attribute.nameStart;
            attribute.valueLength = attribute.nameLength;
            attribute.tokenEnd = nameEnd;
        }
        m_pos = m_lastTokenEnd = attribute.tokenEnd;
        return true;
    }
}

// Returns the value as it stands in the text, with its escapes. An absent attribute and an empty
// value both give an empty view, so a caller that must tell them apart passes `found`, which may
// be null. The first match wins when a name is repeated.
std::u16string_view XmlAttributeReader::FindRaw(std::u16string_view text, std::int32_t begin,
                                                std::int32_t end, const char16_t* wanted,
                                                bool* found) {
    XmlAttributeReader reader(text, begin, end);
    XmlAttribute attribute;
    if (found) *found = false;
    while (reader.Next(attribute)) {
        const auto name = text.substr(static_cast<std::size_t>(attribute.nameStart),
                                      static_cast<std::size_t>(attribute.nameLength));
        if (!XmlNameMatches(name, wanted)) continue;
        if (found) *found = true;
        return text.substr(static_cast<std::size_t>(attribute.valueStart),
                           static_cast<std::size_t>(attribute.valueLength));
    }
    return {};
}
