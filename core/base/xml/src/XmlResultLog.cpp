/*
 * Keeps events as a run of small XML tags in the single string m_text, and answers questions by
 * reading that string again with XmlTokenReader. Add appends a tag, or changes the first one with
 * the same name. The queries and ReadableText go through ForEachEntry, which hands each start tag
 * to a callback until that returns false, and ReadEntry then parses the attributes where they are
 * needed. Node offsets and name views refer to m_text as it was when read, so they must not be
 * used after it has changed.
 */
#include "base/xml/XmlResultLog.h"

#include <charconv>
#include <map>

#include "base/xml/XmlEscape.h"
#include "base/xml/XmlTokenReader.h"

namespace {

void AppendNumber(std::int64_t number, std::u16string& out) {
    // The longest 64-bit value, "-9223372036854775808", takes 20 characters, so to_chars always
    // has room here and its error code need not be tested.
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, number);
    out.append(digits, result.ptr);
}

constexpr std::size_t kFirstRoom = 256;

std::u16string NumberText(std::int64_t number) {
    std::u16string text;
    AppendNumber(number, text);
    return text;
}

// The first flag that matches wins when several are set, and a text without such a flag is taken
// as a tag name.
std::u16string_view TextAttributeName(unsigned flags) {
    if (flags & CXmlResultLog::LOG_TEXT_IS_TYPE) return u"type";
    if (flags & CXmlResultLog::LOG_TEXT_IS_ENCODING) return u"encoding";
    if (flags & CXmlResultLog::LOG_TEXT_IS_MESSAGE) return u"msg";
    if (flags & CXmlResultLog::LOG_TEXT_IS_NAME) return u"name";
    return u"tagname";
}

std::u16string_view NumberAttributeName(unsigned flags) {
    if (flags & CXmlResultLog::LOG_NUMBER_IS_N) return u"n";
    if (flags & CXmlResultLog::LOG_NUMBER_IS_COUNT) return u"count";
    if (flags & CXmlResultLog::LOG_NUMBER_IS_LENGTH) return u"length";
    return u"offset";
}

// Without a number flag the number is an offset, and kNoNumber leaves the attribute out. With one
// of the flags the number is written whatever its value.
bool NumberIsWritten(unsigned flags, std::int64_t number) {
    const unsigned numberFlags = CXmlResultLog::LOG_NUMBER_IS_N |
                                 CXmlResultLog::LOG_NUMBER_IS_COUNT |
                                 CXmlResultLog::LOG_NUMBER_IS_LENGTH;
    return (flags & numberFlags) || number != CXmlResultLog::kNoNumber;
}

// One entry read back: its name and attribute values.
struct Entry {
    // A view into the log text, so an Entry must not outlive a change to that text. The values are
    // unescaped copies.
    std::u16string_view name;
    // std::less<> lets Value look up a string_view without building a string for the key.
    std::map<std::u16string, std::u16string, std::less<>> values;

    std::u16string Value(std::u16string_view attribute) const {
        const auto found = values.find(attribute);
        return found == values.end() ? std::u16string() : found->second;
    }
};

// The decimal number `value` holds whole; kNoNumber when it holds none.
std::int64_t NumberIn(const std::u16string& value) {
    const std::string digits(value.begin(), value.end());
    std::int64_t parsed = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), parsed);
    // The parse has to use up the whole value: "12" gives 12, while "12a", an empty value or a
    // number beyond 64 bits gives kNoNumber.
    const bool whole = error == std::errc() && end == digits.data() + digits.size();
    return whole && !value.empty() ? parsed : CXmlResultLog::kNoNumber;
}

// Works by exclusion: a name that is not in the list counts as an error. A new event about reading
// or writing files has to be added here, or ReadableText will treat it as an error and may hide it
// or the real error after it.
bool IsErrorEntry(std::u16string_view name) {
    static constexpr std::u16string_view kFileEntries[] = {u"file_error",     u"bom",
                                                           u"read",           u"write",
                                                           u"converted_to",   u"converted_from",
                                                           u"nulls_removed",  u"conversion_loss",
                                                           u"utf8_detection", u"endian_swap"};
    for (auto file : kFileEntries)
        if (name == file) return false;
    return true;
}

std::u16string OffsetPhrase(const Entry& e, std::u16string_view before, std::u16string_view after) {
    return std::u16string(before) + e.Value(u"offset") + std::u16string(after);
}

std::u16string Phrase(const Entry& e) {
    const std::u16string_view n = e.name;
    const std::u16string_view syntax = u"tag syntax error at offset ";
    if (n == u"root_has_sibling") return u"root element has sibling";
    if (n == u"no_root_element") return u"no root element";
    if (n == u"lone_end_tag")
        return u"lone end tag '" + e.Value(u"tagname") + u"' at offset " + e.Value(u"offset");
    if (n == u"unended_start_tag")
        return u"start tag '" + e.Value(u"tagname") + u"' at offset " + e.Value(u"offset") +
               u" expecting end tag at offset " + e.Value(u"offset2");
    if (n == u"first_tag_syntax") return OffsetPhrase(e, syntax, u" expecting tag name / ! or ?");
    if (n == u"exclamation_tag_syntax")
        return OffsetPhrase(e, syntax, u" expecting 'DOCTYPE' [ or -");
    if (n == u"doctype_tag_syntax")
        return OffsetPhrase(e, syntax, u" expecting markup declaration");
    if (n == u"comment_tag_syntax")
        return OffsetPhrase(e, syntax, u" expecting - to begin comment");
    if (n == u"cdata_section_syntax") return OffsetPhrase(e, syntax, u" expecting 'CDATA'");
    if (n == u"markup_entity")
        return u"entity '" + e.Value(u"name") + u"' at offset " + e.Value(u"offset") +
               u" holds markup, which is not expanded";
    if (n == u"unterminated_tag_syntax")
        return OffsetPhrase(e, u"unterminated tag at offset ", u"");
    if (n == u"file_error") return e.Value(u"msg");
    if (n == u"bom") return u"BOM +";
    if (n == u"read" || n == u"write") {
        const std::u16string encoding = e.Value(u"encoding");
        // The space goes with the encoding, so an entry without one reads "length 12" and not "
        // length 12".
        return encoding + (encoding.empty() ? u"" : u" ") + u"length " + e.Value(u"length");
    }
    if (n == u"converted_to")
        return u"to " + e.Value(u"encoding") + u" length " + e.Value(u"length");
    if (n == u"converted_from")
        return e.Value(u"encoding") + u" length " + e.Value(u"length") + u" to";
    if (n == u"nulls_removed") return u"removed " + e.Value(u"count") + u" nulls";
    if (n == u"conversion_loss") return u"(chars lost in conversion!)";
    if (n == u"utf8_detection") return u"(used UTF-8 detection)";
    if (n == u"endian_swap") return u"endian swap";
    // An event without a phrase of its own is shown by its name.
    return std::u16string(n);
}

// Calls `visit`(node, name) for every entry of the log text.
template <class Visit>
void ForEachEntry(std::u16string_view text, Visit visit) {
    // The reader gets no log, so walking the entries cannot add entries to the text being walked.
    XmlTokenReader reader(text);
    XmlNode node;
    for (int kind = reader.NextNode(node); kind != XML_NODE_END_OF_TEXT;
         kind = reader.NextNode(node)) {
        if (kind != XML_NODE_START_TAG) continue;
        const auto name = text.substr(static_cast<std::size_t>(node.nameStart),
                                      static_cast<std::size_t>(node.nameLength));
        if (!visit(node, name)) return;
    }
}

Entry ReadEntry(std::u16string_view text, const XmlNode& node, std::u16string_view name) {
    Entry entry{name, {}};
    // The attributes lie between the end of the name and the end of the tag, so the reader starts
    // after the name and would otherwise return it as an attribute.
    XmlAttributeReader reader(text, node.nameStart + node.nameLength, node.start + node.length);
    XmlAttribute a;
    while (reader.Next(a)) {
        // emplace keeps the first value when an attribute name occurs twice.
        entry.values.emplace(text.substr(static_cast<std::size_t>(a.nameStart),
                                         static_cast<std::size_t>(a.nameLength)),
                             UnescapeXmlText(text.substr(static_cast<std::size_t>(a.valueStart),
                                                         static_cast<std::size_t>(a.valueLength))));
    }
    return entry;
}

}  // namespace

void CXmlResultLog::Add(std::u16string_view event, std::u16string_view text, unsigned flags,
                        std::int64_t number, std::int64_t number2) {
    // Once the log has grown past kFullLength, new entries and changes to existing ones are both
    // dropped. The test comes before an entry is written, so the last one may run past the limit
    // but is complete.
    if (m_text.size() > kFullLength) return;
    // With this flag only the text attribute of the first entry with this name is changed; the
    // numbers are ignored. After <read length="5"/>, a change with the text UTF-8 and the encoding
    // flag gives <read length="5" encoding="UTF-8"/>. If there is no such entry, a new one is
    // appended below.
    if (flags & LOG_CHANGE_EXISTING) {
        bool changed = false;
        ForEachEntry(m_text, [&](const XmlNode& node, std::u16string_view name) {
            if (name != event) return true;
            if (!text.empty()) ChangeEntry(node.start, node.length, TextAttributeName(flags), text);
            changed = true;
            // The walk has to stop here: ChangeEntry has altered m_text, and the reader in
            // ForEachEntry still holds a view of the text before the change.
            return false;
        });
        if (changed) return;
    }
    // The entry is written straight into the log: it is built from short pieces, and a temporary
    // text for each of them would cost more than the writing. The first entry makes room for
    // the few entries of a file that reads well, so that such a log grows once.
    if (m_text.capacity() < kFirstRoom) m_text.reserve(kFirstRoom);
    // For example, the event first_tag_syntax with no text, no flags and the number 7 becomes
    // <first_tag_syntax offset="7"/>. Event names go in unescaped, so they must be plain XML
    // names.
    m_text += u'<';
    m_text += event;
    auto addAttribute = [this](std::u16string_view name) {
        m_text += u' ';
        m_text += name;
        m_text += u"=\"";
    };
    if (!text.empty()) {
        addAttribute(TextAttributeName(flags));
        AppendEscapedXmlText(text, true, m_text);
        m_text += u'"';
    }
    if (NumberIsWritten(flags, number)) {
        addAttribute(NumberAttributeName(flags));
        AppendNumber(number, m_text);
        m_text += u'"';
    }
    // There is no flag for the second number, so kNoNumber always leaves it out.
    if (number2 != kNoNumber) {
        addAttribute(u"offset2");
        AppendNumber(number2, m_text);
        m_text += u'"';
    }
    m_text += u"/>";
}

// Sets one attribute of the tag at the given place: an existing value is replaced, otherwise the
// attribute is added. Offsets taken from m_text before the call no longer hold behind the changed
// spot.
void CXmlResultLog::ChangeEntry(std::int32_t tagStart, std::int32_t tagLength,
                                std::u16string_view attribute, std::u16string_view value) {
    std::u16string quoted(u"\"");
    quoted.append(EscapeXmlText(value, true)).append(u"\"");
    // The name starts one unit after tagStart, behind the '<'.
    const std::int32_t nameEnd = XmlTagNameEnd(m_text, tagStart + 1, tagStart + tagLength);
    XmlAttributeReader reader(m_text, nameEnd, tagStart + tagLength);
    XmlAttribute found;
    while (reader.Next(found)) {
        if (std::u16string_view(m_text).substr(static_cast<std::size_t>(found.nameStart),
                                               static_cast<std::size_t>(found.nameLength)) !=
            attribute)
            continue;
        // The token includes its old quotes, which is why the new value brings its own. The return
        // must follow at once, because the reader's view no longer fits the changed text.
        m_text.replace(static_cast<std::size_t>(found.valueTokenStart),
                       static_cast<std::size_t>(found.tokenEnd - found.valueTokenStart), quoted);
        return;
    }
    std::u16string added(u" ");
    added.append(attribute).append(u"=").append(quoted);
    // LastTokenEnd is the end of the last attribute, or of the name when there is none, so the new
    // attribute lands in front of "/>": <bom/> would become <bom encoding="UTF-8"/>.
    m_text.insert(static_cast<std::size_t>(reader.LastTokenEnd()), added);
}

bool CXmlResultLog::Has(std::u16string_view event) const {
    bool found = false;
    ForEachEntry(m_text, [&](const XmlNode&, std::u16string_view name) {
        found = name == event;
        return !found;
    });
    return found;
}

bool CXmlResultLog::HasWith(std::u16string_view event, std::u16string_view attribute,
                            std::int64_t number) const {
    // The comparison is between texts, in the form AppendNumber writes, so a stored "007" would
    // not equal 7.
    const std::u16string wanted = NumberText(number);
    bool found = false;
    ForEachEntry(m_text, [&](const XmlNode& node, std::u16string_view name) {
        // The attributes are parsed only when the name fits, and an entry with another number does
        // not end the search.
        found = name == event && ReadEntry(m_text, node, name).Value(attribute) == wanted;
        return !found;
    });
    return found;
}

// Only the first entry with this name counts. kNoNumber is returned when there is no such entry,
// and also when its attribute is missing or is not a number.
std::int64_t CXmlResultLog::NumberOf(std::u16string_view event,
                                     std::u16string_view attribute) const {
    std::int64_t number = kNoNumber;
    ForEachEntry(m_text, [&](const XmlNode& node, std::u16string_view name) {
        if (name != event) return true;
        number = NumberIn(ReadEntry(m_text, node, name).Value(attribute));
        return false;
    });
    return number;
}

std::vector<CXmlResultLog::ErrorPlace> CXmlResultLog::ErrorPlaces() const {
    std::vector<ErrorPlace> places;
    ForEachEntry(m_text, [&](const XmlNode& node, std::u16string_view name) {
        if (!IsErrorEntry(name)) return true;
        const Entry entry = ReadEntry(m_text, node, name);
        const std::int64_t offset = NumberIn(entry.Value(u"offset"));
        // An error without an offset has no place to report and is left out. The second offset may
        // still be kNoNumber in the result.
        if (offset != kNoNumber)
            places.push_back({std::u16string(name), offset, NumberIn(entry.Value(u"offset2"))});
        return true;
    });
    return places;
}

std::u16string CXmlResultLog::ReadableText() const {
    std::u16string result;
    bool errorShown = false;
    ForEachEntry(m_text, [&](const XmlNode& node, std::u16string_view name) {
        const bool error = IsErrorEntry(name);
        // Only the first error is put into words, since later ones often follow from it, but file
        // entries after it are still shown. A read entry, two syntax errors and a write entry give
        // three phrases.
        if (error && errorShown) return true;
        errorShown = errorShown || error;
        if (!result.empty()) result += u' ';
        result += Phrase(ReadEntry(m_text, node, name));
        return true;
    });
    return result;
}
