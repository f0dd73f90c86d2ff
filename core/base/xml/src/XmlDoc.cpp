#include "base/xml/XmlDoc.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <utility>

#include "base/xml/XmlEscape.h"
#include "base/xml/XmlTextFile.h"
#include "base/xml/XmlTokenReader.h"
#include "win/codepage.h"

namespace {

constexpr std::u16string_view kLineBreak = u"\r\n";

std::size_t Index(std::int32_t value) {
    return static_cast<std::size_t>(value);
}

std::int32_t Length(std::u16string_view text) {
    return static_cast<std::int32_t>(text.size());
}

bool IsPathNameCharacter(char16_t c) {
    return c != 0 && std::u16string_view(u" /=[]@'\"").find(c) == std::u16string_view::npos;
}

// Checks the text given to FindElement: a name, optionally a predicate in brackets (digits that
// start with 1 to 9, or "@" and an attribute name, optionally "=" and a quoted value), further
// "/" steps, or a final "/@attribute". False when the text breaks that syntax; `any` when it names
// no element at all.
bool IsFindableName(const char16_t* wanted, bool& any) {
    any = !wanted || !*wanted;
    if (any) return true;
    const char16_t* p = wanted;
    auto readName = [&p]() {
        const char16_t* start = p;
        while (IsPathNameCharacter(*p)) ++p;
        return p != start;
    };
    for (;;) {
        if (!readName()) return false;
        if (*p == u'[') {
            ++p;
            if (*p >= u'1' && *p <= u'9') {
                while (*p >= u'0' && *p <= u'9') ++p;
            } else if (*p == u'@') {
                ++p;
                if (!readName()) return false;
                if (*p == u'=') {
                    const char16_t quote = *++p;
                    if (quote != u'"' && quote != u'\'') return false;
                    ++p;
                    while (*p && *p != quote) ++p;
                    if (!*p) return false;
                    ++p;
                }
            } else {
                return false;
            }
            if (*p != u']') return false;
            ++p;
        }
        if (!*p) return true;
        if (*p != u'/') return false;
        ++p;
        if (*p == u'@') {
            ++p;
            return readName() && !*p;
        }
    }
}

// Whether two names are the same, compared as bytes (the standard comparison of char16_t text
// goes unit by unit).
bool SameName(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() &&
           std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0;
}

std::int32_t SkipWhitespace(std::u16string_view text, std::int32_t pos) {
    while (pos < Length(text) && IsXmlWhitespace(text[Index(pos)])) ++pos;
    return pos;
}

// The end of the element that ends at `end`, extended over the whitespace after it when that
// whitespace runs up to a "<" or to the end of the text.
std::int32_t WithTrailingWhitespace(std::u16string_view text, std::int32_t end) {
    const std::int32_t after = SkipWhitespace(text, end);
    return after >= Length(text) || text[Index(after)] == u'<' ? after : end;
}

// How many start tags the text can hold at most: every "<" followed by a name's first character.
// Reserving that many records before parsing grows the index once instead of step by step.
std::size_t MostStartTags(std::u16string_view text) {
    std::size_t count = 0;
    for (std::size_t at = FindXmlUnit(text, u'<'); at != std::u16string_view::npos;
         at = FindXmlUnit(text, u'<', at + 1)) {
        if (at + 1 < text.size() && IsXmlNameStart(text[at + 1])) ++count;
    }
    return count;
}

}  // namespace

CXmlDoc::CXmlDoc(LPCWSTR text) {
    SetDocText(text);
}

CXmlDoc::~CXmlDoc() = default;

bool CXmlDoc::SetDocText(LPCWSTR text) {
    if (!text) {
        m_index.Release();
        return SetDocString(std::u16string());
    }
    return SetDocString(std::u16string(text));
}

bool CXmlDoc::SetDocString(std::u16string text) {
    m_log.Clear();
    if (text.size() > kMaxTextLength) {
        text.clear();
        m_log.Add(u"text_too_long");
    }
    m_text = std::move(text);
    return Parse();
}

// A record for a new element: the most recently freed one, else the next unused one.
ElementPos CXmlDoc::NewRecord() {
    ElementPos pos = m_freed;
    if (pos) {
        m_freed = m_index[pos].nextSibling;
    } else {
        if (m_nextFree >= m_index.Capacity()) {
            const std::uint64_t capacity = m_index.Capacity();
            if (!m_index.Reserve(std::max(capacity + 1, capacity + capacity / 2)))
                throw std::bad_alloc();
        }
        pos = m_nextFree++;
    }
    m_index[pos] = ElementRecord{};
    return pos;
}

// Puts the record on the free list, linked through its nextSibling field.
void CXmlDoc::FreeRecord(ElementPos pos) {
    ElementRecord& record = m_index[pos];
    record.flags |= XML_RECORD_FREED;
    record.firstChild = 0;
    record.nextSibling = m_freed;
    m_freed = pos;
}

bool CXmlDoc::Parse() {
    m_parent = m_current = m_child = 0;
    m_nextFree = 1;
    m_freed = 0;
    // Record 0 stands for the document itself.
    if (!m_index.Reserve(MostStartTags(m_text) + 1)) throw std::bad_alloc();
    m_index[0] = ElementRecord{};
    if (m_text.empty()) return false;
    const ElementPos root = ParseElements(0, m_text);
    m_index[0].length = Length(m_text);
    if (!root) {
        m_log.Add(u"no_root_element");
    } else if (m_index[root].nextSibling) {
        m_log.Add(u"root_has_sibling");
    }
    m_parent = m_current = m_child = 0;
    return IsWellFormed();
}

bool CXmlDoc::IsWellFormed() const {
    const ElementRecord& document = m_index[0];
    return !(document.flags & XML_RECORD_ILL_FORMED) && document.firstChild &&
           !m_index[document.firstChild].nextSibling;
}

ElementPos CXmlDoc::ParseElements(ElementPos under, std::u16string_view text) {
    std::vector<OpenElement> open;
    open.reserve(7);
    ElementPos current = under;
    const std::int32_t baseLevel = m_index[under].level;
    XmlTokenReader reader(text, &m_log);
    XmlNode node;
    for (;;) {
        switch (reader.NextNode(node)) {
            case XML_NODE_START_TAG: {
                const ElementPos pos = NewRecord();
                ElementRecord& record = m_index[pos];
                record.start = node.start;
                record.length = record.startTagLength = node.length;
                record.parent = current;
                record.level = baseLevel + static_cast<std::int32_t>(open.size());
                LinkChain(current, LastChild(current), pos, pos);
                if (!node.isEmptyElement) {
                    open.push_back({pos, node.nameStart, node.nameLength});
                    current = pos;
                }
                break;
            }
            case XML_NODE_END_TAG: {
                const auto name = text.substr(Index(node.nameStart), Index(node.nameLength));
                std::size_t depth = open.size();
                while (depth > 0 && !SameName(text.substr(Index(open[depth - 1].nameStart),
                                                          Index(open[depth - 1].nameLength)),
                                              name))
                    --depth;
                if (depth == 0) {
                    m_index[under].flags |= XML_RECORD_ILL_FORMED;
                    m_index[current].flags |= XML_RECORD_ERROR_INSIDE;
                    m_log.Add(u"lone_end_tag", name, 0, node.start);
                    break;
                }
                ElementRecord& closed = m_index[open[depth - 1].pos];
                closed.length = node.start + node.length - closed.start;
                closed.endTagLength = node.length;
                CloseUnended(text, open, depth, under, node.start + 1);
                open.resize(depth - 1);
                current = open.empty() ? under : open.back().pos;
                break;
            }
            case XML_NODE_ERROR:
                m_index[under].flags |= XML_RECORD_ILL_FORMED;
                m_index[current].flags |= XML_RECORD_ERROR_INSIDE;
                break;
            case XML_NODE_END_OF_TEXT:
                CloseUnended(text, open, 0, under, Length(text));
                return m_index[under].firstChild;
            default:
                break;
        }
    }
}

// Closes open[from..] as elements without end tag: each keeps only its start tag, and its
// children become its following siblings. Every child moves once, straight to the element that
// ends up as its parent, so closing a deep run of unended elements stays linear.
void CXmlDoc::CloseUnended(std::u16string_view text, const std::vector<OpenElement>& open,
                           std::size_t from, ElementPos under, std::int32_t offset2) {
    if (from >= open.size()) return;
    for (std::size_t k = open.size(); k-- > from;) {
        ElementRecord& record = m_index[open[k].pos];
        m_log.Add(u"unended_start_tag",
                  text.substr(Index(open[k].nameStart), Index(open[k].nameLength)), 0, record.start,
                  offset2);
        m_index[under].flags |= XML_RECORD_ILL_FORMED;
        record.length = record.startTagLength;
        record.endTagLength = 0;
        record.flags |= XML_RECORD_NO_END_TAG;
        if (record.flags & XML_RECORD_ERROR_INSIDE) {
            record.flags &= ~XML_RECORD_ERROR_INSIDE;
            m_index[record.parent].flags |= XML_RECORD_ERROR_INSIDE;
        }
    }
    const ElementPos target = from == 0 ? under : open[from - 1].pos;
    const std::int32_t level = target == under ? m_index[under].level : m_index[target].level + 1;
    for (std::size_t k = from; k < open.size(); ++k) {
        const ElementPos first = m_index[open[k].pos].firstChild;
        if (!first) continue;
        const ElementPos last = m_index[first].previousSibling;
        for (ElementPos child = first; child; child = m_index[child].nextSibling) {
            m_index[child].parent = target;
            m_index[child].level = level;
        }
        m_index[open[k].pos].firstChild = 0;
        LinkChain(target, LastChild(target), first, last);
    }
}

ElementPos CXmlDoc::LastChild(ElementPos parent) const {
    const ElementPos first = m_index[parent].firstChild;
    return first ? m_index[first].previousSibling : 0;
}

ElementPos CXmlDoc::PreviousSibling(ElementPos pos) const {
    const ElementRecord& record = m_index[pos];
    return record.flags & XML_RECORD_FIRST_CHILD ? 0 : record.previousSibling;
}

// Links the sibling chain first..last under `parent`, after `after` (0: as the first children).
// The chain's parent fields are the caller's business.
void CXmlDoc::LinkChain(ElementPos parent, ElementPos after, ElementPos first, ElementPos last) {
    const ElementPos head = m_index[parent].firstChild;
    if (!after) {
        m_index[first].flags |= XML_RECORD_FIRST_CHILD;
        if (head) {
            m_index[last].nextSibling = head;
            m_index[first].previousSibling = m_index[head].previousSibling;
            m_index[head].previousSibling = last;
            m_index[head].flags &= ~XML_RECORD_FIRST_CHILD;
        } else {
            m_index[first].previousSibling = last;
            m_index[last].nextSibling = 0;
        }
        m_index[parent].firstChild = first;
        return;
    }
    const ElementPos next = m_index[after].nextSibling;
    m_index[after].nextSibling = first;
    m_index[first].previousSibling = after;
    m_index[first].flags &= ~XML_RECORD_FIRST_CHILD;
    m_index[last].nextSibling = next;
    if (next) {
        m_index[next].previousSibling = last;
    } else {
        m_index[head].previousSibling = last;
    }
}

void CXmlDoc::UnlinkElement(ElementPos pos) {
    const ElementRecord record = m_index[pos];
    const ElementPos next = record.nextSibling;
    if (record.flags & XML_RECORD_FIRST_CHILD) {
        m_index[record.parent].firstChild = next;
        if (next) {
            m_index[next].flags |= XML_RECORD_FIRST_CHILD;
            m_index[next].previousSibling = record.previousSibling;
        }
        return;
    }
    m_index[record.previousSibling].nextSibling = next;
    if (next) {
        m_index[next].previousSibling = record.previousSibling;
    } else {
        m_index[m_index[record.parent].firstChild].previousSibling = record.previousSibling;
    }
}

// Visits every element below `top` in document order along the child, sibling and parent links.
// It needs no memory, so an edit that has changed the text cannot fail half-way through it.
template <class Visit>
void CXmlDoc::ForEachDescendant(ElementPos top, Visit visit) {
    ElementPos pos = m_index[top].firstChild;
    while (pos) {
        visit(pos);
        if (m_index[pos].firstChild) {
            pos = m_index[pos].firstChild;
            continue;
        }
        while (pos != top && !m_index[pos].nextSibling) pos = m_index[pos].parent;
        pos = pos == top ? 0 : m_index[pos].nextSibling;
    }
}

// Frees every element below `pos`, each after its children. Like ForEachDescendant it needs no
// memory, so a removal cannot fail once it has begun.
void CXmlDoc::FreeDescendants(ElementPos pos) {
    ElementPos node = m_index[pos].firstChild;
    while (node) {
        if (m_index[node].firstChild) {
            node = m_index[node].firstChild;
            continue;
        }
        const ElementPos next = m_index[node].nextSibling;
        const ElementPos parent = m_index[node].parent;
        FreeRecord(node);
        if (next) {
            node = next;
        } else if (parent == pos) {
            node = 0;
        } else {
            m_index[parent].firstChild = 0;  // every child freed: the parent goes next
            node = parent;
        }
    }
    m_index[pos].firstChild = 0;
}

std::u16string_view CXmlDoc::TagNameView(const ElementRecord& record) const {
    const std::int32_t end = std::min(record.start + record.startTagLength, Length(m_text));
    const std::int32_t nameEnd = XmlTagNameEnd(m_text, record.start + 1, end);
    return std::u16string_view(m_text).substr(Index(record.start + 1),
                                              Index(std::max(nameEnd - record.start - 1, 0)));
}

std::u16string_view CXmlDoc::ContentView(const ElementRecord& record) const {
    const std::int32_t length = record.length - record.startTagLength - record.endTagLength;
    if (length <= 0) return {};
    return std::u16string_view(m_text).substr(Index(record.start + record.startTagLength),
                                              Index(length));
}

ElementPos CXmlDoc::FindSibling(ElementPos from, LPCWSTR name) const {
    bool any = false;
    if (!IsFindableName(name, any)) return 0;
    for (ElementPos pos = from; pos; pos = m_index[pos].nextSibling)
        if (any || XmlNameMatches(TagNameView(m_index[pos]), name)) return pos;
    return 0;
}

bool CXmlDoc::FindElement(LPCWSTR name) {
    const ElementPos from =
        m_current ? m_index[m_current].nextSibling : m_index[m_parent].firstChild;
    const ElementPos found = FindSibling(from, name);
    if (!found) return false;
    m_current = found;
    m_parent = m_index[found].parent;
    m_child = 0;
    return true;
}

bool CXmlDoc::FindChildElement(LPCWSTR name) {
    if (!m_current) {
        m_current = m_index[m_parent].firstChild;
        if (!m_current) return false;
    }
    const ElementPos from = m_child ? m_index[m_child].nextSibling : m_index[m_current].firstChild;
    const ElementPos found = FindSibling(from, name);
    if (!found) return false;
    m_child = found;
    return true;
}

bool CXmlDoc::EnterElement() {
    if (!m_current) return false;
    m_parent = m_current;
    m_current = m_child;
    m_child = 0;
    return true;
}

bool CXmlDoc::LeaveElement() {
    if (!m_parent) return false;
    m_child = m_current;
    m_current = m_parent;
    m_parent = m_index[m_parent].parent;
    return true;
}

void CXmlDoc::SetPositions(const Positions& positions) {
    for (ElementPos pos : {positions.parent, positions.current, positions.child})
        if (pos && !IsLive(pos)) return;
    m_parent = positions.parent;
    m_current = positions.current;
    m_child = positions.child;
}

bool CXmlDoc::GetRecord(ElementPos pos, ElementRecord& record) const {
    if (!IsLive(pos)) return false;
    record = m_index[pos];
    return true;
}

std::u16string CXmlDoc::GetTagNameAt(ElementPos pos) const {
    return IsLive(pos) ? std::u16string(TagNameView(m_index[pos])) : std::u16string();
}

std::u16string CXmlDoc::GetDataAt(ElementPos pos) const {
    if (!IsLive(pos) || m_index[pos].firstChild) return {};
    const std::u16string_view content = ContentView(m_index[pos]);
    if (FindXmlUnit(content, u'<') == std::u16string_view::npos) return UnescapeXmlText(content);
    std::u16string data;
    XmlTokenReader reader(content);
    XmlNode node;
    for (int kind = reader.NextNode(node); kind != XML_NODE_END_OF_TEXT;
         kind = reader.NextNode(node)) {
        const auto piece = content.substr(Index(node.start), Index(node.length));
        if (kind == XML_NODE_TEXT) AppendUnescapedXmlText(piece, data);
        if (kind == XML_NODE_CDATA) {
            const std::size_t open = piece.rfind(u'[', 9);  // "<![CDATA[" in the usual spelling
            const std::size_t innerStart = open == std::u16string_view::npos ? 3 : open + 1;
            data.append(piece.substr(innerStart, piece.size() - 3 - innerStart));
        }
    }
    return data;
}

std::u16string CXmlDoc::GetAttributeAt(ElementPos pos, LPCWSTR name) const {
    if (!IsLive(pos)) return {};
    const ElementRecord& record = m_index[pos];
    const std::int32_t tagEnd = record.start + record.startTagLength;
    const std::int32_t nameEnd = XmlTagNameEnd(m_text, record.start + 1, tagEnd);
    return UnescapeXmlText(XmlAttributeReader::FindRaw(m_text, nameEnd, tagEnd, name, nullptr));
}

std::u16string CXmlDoc::GetAttributeName(int n) const {
    if (!IsLive(m_current) || n < 0) return {};
    const ElementRecord& record = m_index[m_current];
    const std::int32_t tagEnd = record.start + record.startTagLength;
    XmlAttributeReader reader(m_text, XmlTagNameEnd(m_text, record.start + 1, tagEnd), tagEnd);
    XmlAttribute attribute;
    for (int i = 0; reader.Next(attribute); ++i) {
        if (i == n) return m_text.substr(Index(attribute.nameStart), Index(attribute.nameLength));
    }
    return {};
}

std::u16string CXmlDoc::GetElementContentAt(ElementPos pos) const {
    return IsLive(pos) ? std::u16string(ContentView(m_index[pos])) : std::u16string();
}

std::u16string CXmlDoc::GetSubDocumentAt(ElementPos pos) const {
    if (!IsLive(pos)) return {};
    const ElementRecord& record = m_index[pos];
    const std::int32_t end = WithTrailingWhitespace(m_text, record.start + record.length);
    return m_text.substr(Index(record.start), Index(end - record.start));
}

namespace {

// The text of a file's bytes, none when they could not be read or are too long for a document.
void DecodeRead(bool read, std::string_view bytes, std::u16string& text, DWORD& flags,
                CXmlResultLog& log) {
    if (read) XmlTextFile::Decode(bytes, text, flags, log);
    if (text.size() > CXmlDoc::kMaxTextLength) text.clear();
}

// Whether a text without a root element was cut before its root was whole: past white space it
// opens with the prolog's markup (the declaration, processing instructions, comments, a document
// type) and holds nothing else, the last piece of it or the root's start tag possibly cut off. A
// text that opens with a tag is not judged so: no prolog tells that it was meant as XML.
bool EndsBeforeRoot(std::u16string_view text) {
    bool prolog = false;
    for (std::size_t at = 0;;) {
        at = text.find_first_not_of(u" \t\r\n", at);
        if (at == std::u16string_view::npos) return prolog;
        const std::u16string_view rest = text.substr(at);
        if (rest.front() != u'<') return false;
        std::u16string_view close = u">";
        if (rest.starts_with(u"<?"))
            close = u"?>";
        else if (rest.starts_with(u"<!--"))
            close = u"-->";
        else if (!rest.starts_with(u"<!"))
            return prolog && rest.find(u'>') == std::u16string_view::npos;
        const std::size_t end = text.find(close, at + 2);
        if (end == std::u16string_view::npos) return true;
        prolog = true;
        at = end + close.size();
    }
}

}  // namespace

bool CXmlDoc::LoadFile(LPCWSTR path) {
    CXmlResultLog log;
    std::string bytes;
    const bool read = XmlTextFile::ReadBytes(win::Utf16ToUtf8(path ? path : u""), bytes, log);
    const bool wellFormed = LoadRead(read, bytes, std::move(log));
    return read && wellFormed;
}

std::int32_t CXmlDoc::GetFaultOffset() const {
    if (IsWellFormed()) return -1;
    const ElementPos root = m_index[0].firstChild;
    // An element left without its end tag is logged where it starts, once its parent ends; the
    // root's own is where the text ended (or its end tag was broken), not where it starts.
    const std::int64_t rootStart = root ? m_index[root].start : -1;
    std::int64_t earliest = -1;
    for (const CXmlResultLog::ErrorPlace& place : m_log.ErrorPlaces()) {
        const bool unendedRoot = place.event == u"unended_start_tag" && place.offset == rootStart;
        const std::int64_t offset = unendedRoot ? place.offset2 : place.offset;
        if (offset >= 0 && offset <= Length(m_text) && (earliest < 0 || offset < earliest))
            earliest = offset;
    }
    if (earliest >= 0) return static_cast<std::int32_t>(earliest);
    if (root && m_index[root].nextSibling) return m_index[m_index[root].nextSibling].start;
    return -1;
}

std::int32_t CXmlDoc::LineAt(std::int32_t offset) const {
    const auto end = m_text.begin() + std::clamp<std::int32_t>(offset, 0, Length(m_text));
    return 1 + static_cast<std::int32_t>(std::count(m_text.begin(), end, u'\n'));
}

int CXmlDoc::GetFileError() const {
    const std::int64_t error = m_log.NumberOf(u"file_error", u"n");
    return error > 0 && error <= INT32_MAX ? static_cast<int>(error) : 0;
}

XmlLoadFault CXmlDoc::GetLoadFault() const {
    if (const int error = GetFileError())
        return error == EFBIG ? XmlLoadFault::TooLarge : XmlLoadFault::Unreadable;
    if (IsWellFormed()) return XmlLoadFault::None;
    const auto text = std::find_if_not(m_text.begin(), m_text.end(), [](char16_t c) {
        return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
    });
    if (text == m_text.end()) return XmlLoadFault::Empty;
    if (m_log.Has(u"no_root_element"))
        return EndsBeforeRoot(m_text) ? XmlLoadFault::CutShort : XmlLoadFault::NotWellFormed;
    // A document begun (its text opens with markup, as no picture or other binary file does):
    // elements still open where the text ends, or a tag cut off by its end.
    const bool begun = *text == u'<';
    if (begun &&
        (m_log.Has(u"unterminated_tag_syntax") ||
         m_log.HasWith(u"unended_start_tag", u"offset2", static_cast<std::int64_t>(m_text.size()))))
        return XmlLoadFault::CutShort;
    return XmlLoadFault::NotWellFormed;
}

bool CXmlDoc::LoadBytes(std::string_view bytes) {
    CXmlResultLog log;
    return LoadRead(true, bytes, std::move(log));
}

bool CXmlDoc::LoadRead(bool read, std::string_view bytes, CXmlResultLog log) {
    DWORD flags = m_flags & ~XML_DOC_BOM_FLAGS;
    std::u16string text;
    DecodeRead(read, bytes, text, flags, log);
    m_flags = flags & XML_DOC_BOM_FLAGS;
    m_text = std::move(text);
    m_log = std::move(log);
    return Parse();
}

bool CXmlDoc::SaveFile(LPCWSTR path) {
    std::u16string log;
    const bool written = WriteTextFile(path, m_text, &m_flags, &log);
    m_log.Assign(std::move(log));
    return written;
}

bool CXmlDoc::ReadTextFile(LPCWSTR path, std::u16string& text, DWORD* flags, std::u16string* log) {
    CXmlResultLog entries;
    DWORD documentFlags = flags ? *flags & ~XML_DOC_BOM_FLAGS : 0;
    std::string bytes;
    text.clear();
    const bool read = XmlTextFile::ReadBytes(win::Utf16ToUtf8(path ? path : u""), bytes, entries);
    DecodeRead(read, bytes, text, documentFlags, entries);
    if (flags) *flags = documentFlags;
    if (log) *log = entries.Text();
    return read;
}

bool CXmlDoc::WriteTextFile(LPCWSTR path, std::u16string_view text, DWORD* flags,
                            std::u16string* log) {
    CXmlResultLog entries;
    std::string bytes;
    XmlTextFile::Encode(text, flags ? *flags : 0, bytes, entries);
    const bool written =
        XmlTextFile::WriteBytes(win::Utf16ToUtf8(path ? path : u""), bytes, entries);
    if (log) *log = entries.Text();
    return written;
}

// --- editing ---

bool CXmlDoc::HasRoomFor(std::size_t added) const {
    return m_text.size() + added + 64 <= kMaxTextLength;
}

// Replaces `removed` characters at `offset` by `inserted` and keeps the index in step: elements
// of the document that start at or after the end of the replaced stretch move, and `container`
// with each of its ancestors grows or shrinks. Elements parsed for the inserted text hang below
// a scratch record outside the document until they are linked in, so they are left alone.
bool CXmlDoc::ReplaceText(std::int32_t offset, std::int32_t removed, std::u16string_view inserted,
                          ElementPos container) {
    if (!HasRoomFor(inserted.size())) return false;
    const std::int32_t delta = Length(inserted) - removed;
    m_text.replace(Index(offset), Index(removed), inserted);
    const std::int32_t threshold = offset + removed;
    if (delta != 0) {
        ForEachDescendant(0, [&](ElementPos pos) {
            if (m_index[pos].start >= threshold) m_index[pos].start += delta;
        });
        for (ElementPos pos = container; pos; pos = m_index[pos].parent)
            m_index[pos].length += delta;
    }
    m_index[0].length = Length(m_text);
    return true;
}

void CXmlDoc::ShiftDescendants(ElementPos top, std::int32_t delta) {
    ForEachDescendant(top, [&](ElementPos pos) { m_index[pos].start += delta; });
}

// Puts `markup` into the text at the place an element added under `parent` after (or before)
// `sibling` belongs, with the line breaks the libraries' files use, and turns a parent without
// content into one with start and end tag. Returns the offset where the markup now starts, or
// -1 when the text would grow too long.
std::int32_t CXmlDoc::InsertMarkup(std::u16string_view markup, ElementPos parent,
                                   ElementPos sibling, bool before, bool lineBreaks) {
    const std::u16string_view breakAfter = lineBreaks ? kLineBreak : u"";
    std::u16string inserted;
    std::int32_t offset = Length(m_text);
    std::int32_t removed = 0;
    std::int32_t markupAt = 0;
    const ElementRecord owner = m_index[parent];
    std::int32_t newStartTagLength = owner.startTagLength;
    std::int32_t newEndTagLength = owner.endTagLength;
    if (sibling) {
        const ElementRecord& near = m_index[sibling];
        offset = before ? near.start : near.start + near.length;
        if (!before) {
            const std::int32_t after = SkipWhitespace(m_text, offset);
            if (after < Length(m_text) && m_text[Index(after)] == u'<') offset = after;
        }
        inserted.append(markup).append(breakAfter);
    } else if (!parent) {
        inserted.append(markup).append(breakAfter);
    } else {
        const std::u16string name(TagNameView(owner));
        const std::int32_t contentLength = owner.length - owner.startTagLength - owner.endTagLength;
        const std::int32_t tagEnd = owner.start + owner.startTagLength;
        if (owner.endTagLength > 0 && contentLength > 0) {
            offset = before ? tagEnd : owner.start + owner.length - owner.endTagLength;
            inserted.append(markup).append(breakAfter);
        } else if (owner.endTagLength > 0) {
            offset = tagEnd;
            inserted.append(breakAfter).append(markup).append(breakAfter);
            markupAt = Length(breakAfter);
        } else if (const std::int32_t slashes = EmptyTagSlashes(owner); slashes > 0) {
            // The slashes give way to the start tag's ">"; its own ">" then ends the end tag.
            offset = tagEnd - 1 - slashes;
            removed = slashes;
            inserted.append(u">").append(breakAfter).append(markup).append(breakAfter);
            inserted.append(u"</").append(name);
            markupAt = 1 + Length(breakAfter);
            newStartTagLength = owner.startTagLength - slashes;
            newEndTagLength = Length(name) + 3;
        } else {
            offset = tagEnd;
            inserted.append(markup).append(breakAfter).append(u"</").append(name).append(u">");
            newEndTagLength = Length(name) + 3;
        }
    }
    if (!ReplaceText(offset, removed, inserted, parent)) return -1;
    if (parent) {
        ElementRecord& changed = m_index[parent];
        changed.startTagLength = newStartTagLength;
        changed.endTagLength = newEndTagLength;
        changed.flags &= ~XML_RECORD_NO_END_TAG;
    }
    return offset + markupAt;
}

// How many slashes end the tag of an element written as an empty-element tag, 0 for any other
// element: the reader takes "<a//>" as "<a/>", so every one of them goes when the element gets
// content, or the start tag would still end in "/>".
std::int32_t CXmlDoc::EmptyTagSlashes(const ElementRecord& record) const {
    if (record.flags & XML_RECORD_NO_END_TAG) return 0;
    const std::int32_t tagEnd = record.start + record.startTagLength;
    std::int32_t slashes = 0;
    while (tagEnd - 2 - slashes > record.start && m_text[Index(tagEnd - 2 - slashes)] == u'/')
        ++slashes;
    return slashes;
}

// Replaces the content of element `pos` by `content` as given, giving an empty-element tag or a
// start tag without end tag a proper end tag. Returns where the content now starts, or -1.
std::int32_t CXmlDoc::ReplaceContent(ElementPos pos, std::u16string_view content) {
    const ElementRecord record = m_index[pos];
    const std::u16string name(TagNameView(record));
    const std::int32_t tagEnd = record.start + record.startTagLength;
    if (record.endTagLength > 0) {
        const std::int32_t removed = record.length - record.startTagLength - record.endTagLength;
        return ReplaceText(tagEnd, removed, content, pos) ? tagEnd : -1;
    }
    const std::u16string endTag = u"</" + name + u">";
    const std::int32_t slashes = EmptyTagSlashes(record);
    const bool emptyElement = slashes > 0;
    std::u16string replacement = emptyElement ? u">" : u"";
    replacement.append(content).append(endTag);
    const std::int32_t offset = emptyElement ? tagEnd - 1 - slashes : tagEnd;
    if (!ReplaceText(offset, emptyElement ? slashes + 1 : 0, replacement, pos)) return -1;
    ElementRecord& changed = m_index[pos];
    if (emptyElement) changed.startTagLength -= slashes;
    changed.endTagLength = Length(endTag);
    changed.flags &= ~XML_RECORD_NO_END_TAG;
    return emptyElement ? offset + 1 : offset;
}

bool CXmlDoc::AddElement(LPCWSTR name, LPCWSTR data) {
    if (!name || !IsWritableXmlName(name)) return false;
    const std::u16string_view tag(name);
    const bool hasData = data && *data;
    std::u16string markup(u"<");
    markup.append(tag);
    if (hasData) {
        markup.append(u">").append(EscapeXmlText(data, false)).append(u"</").append(tag);
        markup.append(u">");
    } else {
        markup.append(u"/>");
    }
    const std::int32_t at = InsertMarkup(markup, m_parent, m_current, false, true);
    if (at < 0) return false;
    const ElementPos after = m_current ? m_current : LastChild(m_parent);
    const ElementPos pos = NewRecord();
    ElementRecord& record = m_index[pos];
    record.start = at;
    record.length = Length(markup);
    record.startTagLength = hasData ? Length(tag) + 2 : Length(markup);
    record.endTagLength = hasData ? Length(tag) + 3 : 0;
    record.parent = m_parent;
    record.level = m_parent ? m_index[m_parent].level + 1 : 0;
    LinkChain(m_parent, after, pos, pos);
    m_current = pos;
    m_child = 0;
    return true;
}

bool CXmlDoc::SetDataAt(LPCWSTR text, ElementPos pos) {
    if (!IsLive(pos) || m_index[pos].firstChild) return false;
    const std::u16string escaped = EscapeXmlText(text ? text : u"", false);
    if (ReplaceContent(pos, escaped) < 0) return false;
    m_index[pos].flags &= ~XML_RECORD_ERROR_INSIDE;
    return true;
}

bool CXmlDoc::SetAttributeAt(LPCWSTR name, ElementPos pos, LPCWSTR value) {
    if (!IsLive(pos) || !name || !IsWritableXmlName(name)) return false;
    const ElementRecord record = m_index[pos];
    const std::int32_t tagEnd = record.start + record.startTagLength;
    XmlAttributeReader reader(m_text, XmlTagNameEnd(m_text, record.start + 1, tagEnd), tagEnd);
    std::u16string quoted(u"\"");
    quoted.append(EscapeXmlText(value ? value : u"", true)).append(u"\"");
    XmlAttribute attribute;
    std::int32_t offset = -1;
    std::int32_t removed = 0;
    std::u16string inserted;
    while (reader.Next(attribute)) {
        const auto found = std::u16string_view(m_text).substr(Index(attribute.nameStart),
                                                              Index(attribute.nameLength));
        if (!XmlNameMatches(found, name)) continue;
        if (attribute.hasValue) {
            offset = attribute.valueTokenStart;
            removed = attribute.tokenEnd - attribute.valueTokenStart;
            inserted = quoted;
        } else {
            offset = attribute.nameStart;
            removed = attribute.nameLength;
            inserted = std::u16string(name) + u"=" + quoted;
        }
        break;
    }
    if (offset < 0) {
        offset = reader.LastTokenEnd();
        inserted.assign(u" ").append(name).append(u"=").append(quoted);
    }
    if (!ReplaceText(offset, removed, inserted, pos)) return false;
    m_index[pos].startTagLength += Length(inserted) - removed;
    return true;
}

bool CXmlDoc::SetElementContent(LPCWSTR markup) {
    m_log.Clear();
    const std::u16string_view fragment = markup ? markup : u"";
    const ElementPos pos = m_current;
    if (!IsLive(pos) || !HasRoomFor(fragment.size() + TagNameView(m_index[pos]).size() + 8))
        return false;
    FreeDescendants(pos);
    m_child = 0;
    const ElementPos scratch = NewRecord();
    m_index[scratch].level = m_index[pos].level + 1;
    ParseElements(scratch, fragment);
    const bool wellFormed = !(m_index[scratch].flags & XML_RECORD_ILL_FORMED);
    const std::int32_t at = ReplaceContent(pos, fragment);
    ShiftDescendants(scratch, at);
    const ElementPos first = m_index[scratch].firstChild;
    for (ElementPos child = first; child; child = m_index[child].nextSibling)
        m_index[child].parent = pos;
    m_index[pos].firstChild = first;
    FreeRecord(scratch);
    return wellFormed;
}

bool CXmlDoc::AddSubDocument(LPCWSTR markup, bool before) {
    m_log.Clear();
    const std::u16string_view fragment = markup ? markup : u"";
    const std::size_t parentName = m_parent ? TagNameView(m_index[m_parent]).size() : 0;
    if (!HasRoomFor(fragment.size() + parentName + 8)) return false;
    const ElementPos scratch = NewRecord();
    m_index[scratch].level = m_parent ? m_index[m_parent].level + 1 : 0;
    ParseElements(scratch, fragment);
    const ElementRecord parsed = m_index[scratch];
    const ElementPos first = parsed.firstChild;
    const ElementPos last = first ? m_index[first].previousSibling : 0;
    const bool clean = first && !(parsed.flags & XML_RECORD_ILL_FORMED);
    std::u16string_view piece = fragment;
    std::int32_t base = 0;
    if (clean) {
        base = m_index[first].start;
        const std::int32_t end = m_index[last].start + m_index[last].length;
        piece = fragment.substr(Index(base), Index(end - base));
    }
    const ElementPos sibling =
        m_current ? m_current : (before ? m_index[m_parent].firstChild : LastChild(m_parent));
    const std::int32_t at = InsertMarkup(piece, m_parent, sibling, before, clean);
    ShiftDescendants(scratch, at - base);
    if (first) {
        for (ElementPos child = first; child; child = m_index[child].nextSibling)
            m_index[child].parent = m_parent;
        const ElementPos after = before ? (sibling ? PreviousSibling(sibling) : 0) : sibling;
        LinkChain(m_parent, after, first, last);
        m_current = first;
        m_child = 0;
    }
    FreeRecord(scratch);
    return clean && first == last;
}

ElementPos CXmlDoc::RemoveElementAt(ElementPos pos) {
    if (!IsLive(pos)) return 0;
    const ElementRecord record = m_index[pos];
    const ElementPos previous = PreviousSibling(pos);
    const std::int32_t end = WithTrailingWhitespace(m_text, record.start + record.length);
    UnlinkElement(pos);
    FreeDescendants(pos);
    FreeRecord(pos);
    ReplaceText(record.start, end - record.start, u"", record.parent);
    KeepPositionsLive(record.parent, previous);
    return previous;
}

// After a removal, no position may name a freed record: a position inside the removed element
// falls back to the removed element's level.
void CXmlDoc::KeepPositionsLive(ElementPos parent, ElementPos previous) {
    if (m_parent && !IsLive(m_parent)) {
        m_parent = parent;
        m_current = previous;
        m_child = 0;
    } else if (m_current && !IsLive(m_current)) {
        m_current = previous;
        m_child = 0;
    } else if (m_child && !IsLive(m_child)) {
        m_child = 0;
    }
}
