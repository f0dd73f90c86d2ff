#include "ListFileWriter.h"

#include "base/xml/XmlCodePages.h"
#include "base/xml/XmlHandle.h"

namespace {

// An entry standing for any entry in the documents the layout is read off.
constexpr std::u16string_view kAnyEntry = u"<ResourceItem/>";

// The text of a list file around its entries, as the XML handle writes it: the whole text of a
// list without entries, and for a list with entries the text before the first entry, between two
// entries and after the last.
struct ListLayout {
    std::u16string empty;
    std::u16string head;
    std::u16string between;
    std::u16string tail;
};

// The handle's document of a list with `entries` entries of kAnyEntry.
std::u16string ListText(int entries) {
    CXmlHandle xml;
    if (!xml.SetElementDataByName(u"AVFileResource", nullptr) || !xml.EnterElement() ||
        !xml.SetElementDataByName(u"AVFileResArray", nullptr) || !xml.EnterElement())
        return {};
    for (int entry = 0; entry < entries; ++entry)
        if (!xml.AddSubDocument(kAnyEntry.data())) return {};
    return xml.GetDocText();
}

ListLayout ReadLayout() {
    ListLayout layout;
    layout.empty = ListText(0);
    const std::u16string two = ListText(2);
    const std::size_t first = two.find(kAnyEntry);
    const std::size_t second = two.find(kAnyEntry, first + kAnyEntry.size());
    if (first == std::u16string::npos || second == std::u16string::npos) return {};
    layout.head = two.substr(0, first);
    layout.between = two.substr(first + kAnyEntry.size(), second - first - kAnyEntry.size());
    layout.tail = two.substr(second + kAnyEntry.size());
    return layout;
}

const ListLayout& Layout() {
    static const ListLayout layout = ReadLayout();
    return layout;
}

std::u16string_view WithoutSpaceAround(std::u16string_view text) {
    constexpr std::u16string_view kSpace = u" \t\r\n";
    const std::size_t start = text.find_first_not_of(kSpace);
    if (start == std::u16string_view::npos) return {};
    return text.substr(start, text.find_last_not_of(kSpace) + 1 - start);
}

}  // namespace

int CListFileWriter::Open(const std::string& file) {
    m_anyEntry = false;
    if (Layout().empty.empty()) return EINVAL;
    return m_file.Open(file);
}

int CListFileWriter::Add(std::u16string_view entry) {
    const int error = Write(m_anyEntry ? Layout().between : Layout().head);
    m_anyEntry = true;
    return error ? error : Write(WithoutSpaceAround(entry));
}

int CListFileWriter::Commit() {
    const int error = Write(m_anyEntry ? Layout().tail : Layout().empty);
    return error ? error : m_file.Commit();
}

int CListFileWriter::Write(std::u16string_view text) {
    bool lossy = false;
    EncodeCodePage(CODEPAGE_UTF8, text, m_bytes, lossy);
    return m_file.Write(m_bytes);
}
