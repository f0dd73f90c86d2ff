/*
 * Builds timeline-file XML as UTF-16 strings whose lines end in CR LF. A CElementLine gathers one
 * start tag in m_text while attributes are chained on, and a Close call returns the finished line
 * without changing the object. DescriptionLines works on ready-made XML instead: it drops the
 * declaration, walks from tag to tag and puts line breaks between them, leaving element data
 * alone.
 */
#include "TimelineText.h"

#include "base/xml/XmlEscape.h"

namespace {

constexpr std::u16string_view kLineEnd = u"\r\n";

bool IsSpace(char16_t unit) {
    return unit == u' ' || unit == u'\t' || unit == u'\r' || unit == u'\n';
}

std::u16string_view Trimmed(std::u16string_view text) {
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
    return text;
}

// A declaration that is never closed by `?>` makes the whole text empty, and DescriptionLines then
// returns an empty string without a line end.
std::u16string_view WithoutDeclaration(std::u16string_view text) {
    text = Trimmed(text);
    if (text.substr(0, 5) == u"<?xml") {
        const std::size_t end = text.find(u"?>");
        text = end == std::u16string_view::npos ? std::u16string_view{} : text.substr(end + 2);
    }
    return Trimmed(text);
}

}  // namespace

CElementLine::CElementLine(std::u16string_view name) : m_text(u"<") {
    m_text.append(name);
}

CElementLine& CElementLine::Attribute(std::u16string_view name, std::u16string_view value) {
    m_text.append(u" ").append(name).append(u"=\"");
    m_text.append(EscapeXmlText(std::u16string(value), true)).append(u"\"");
    return *this;
}

std::u16string CElementLine::CloseEmpty() const {
    return m_text + u"/>" + std::u16string(kLineEnd);
}

std::u16string CElementLine::CloseStart() const {
    return m_text + u">" + std::u16string(kLineEnd);
}

std::u16string TextElementLine(std::u16string_view name, std::u16string_view text) {
    std::u16string line(u"<");
    line.append(name).append(u">").append(EscapeXmlText(std::u16string(text), false));
    line.append(u"</").append(name).append(u">").append(kLineEnd);
    return line;
}

std::u16string EndLine(std::u16string_view name) {
    std::u16string line(u"</");
    line.append(name).append(u">").append(kLineEnd);
    return line;
}

std::u16string DescriptionLines(std::u16string_view description) {
    const std::u16string_view text = WithoutDeclaration(description);
    std::u16string laidOut;
    bool afterStartTag = false;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t open = text.find(u'<', at);
        const std::size_t close = open == std::u16string_view::npos ? open : text.find(u'>', open);
        if (close == std::u16string_view::npos) {
            laidOut.append(text.substr(at));  // text the parser of the reader will judge
            break;
        }
        const std::u16string_view between = text.substr(at, open - at);
        const std::u16string_view tag = text.substr(open, close + 1 - open);
        const bool endTag = tag.size() > 1 && tag[1] == u'/';
        // Spaces between tags only lay the text out, except inside an element that holds
        // nothing else: there they are its data, as every other text is, and stay as they are.
        if (Trimmed(between).empty() && !(afterStartTag && endTag)) {
            // The first tag gets no break before it. `<a> <b></b></a>` becomes `<a>`, `<b></b>`
            // and `</a>` on three lines: the empty text inside `<b>` follows a start tag and
            // precedes an end tag, so it takes the other branch.
            if (!laidOut.empty()) laidOut.append(kLineEnd);
        } else {
            laidOut.append(between);
        }
        laidOut.append(tag);
        // A tag holds at least `<` and `>`, so index 1 and the last two characters exist.
        afterStartTag =
            !endTag && tag[1] != u'?' && tag[1] != u'!' && tag.substr(tag.size() - 2) != u"/>";
        at = close + 1;
    }
    if (!laidOut.empty()) laidOut.append(kLineEnd);
    return laidOut;
}
