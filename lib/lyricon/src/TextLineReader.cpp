#include "TextLineReader.h"

#include "win/codepage.h"

namespace {

std::u16string DecodeUtf16(std::string_view bytes, bool bigEndian) {
    std::u16string text(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto first = static_cast<unsigned char>(bytes[2 * i]);
        const auto second = static_cast<unsigned char>(bytes[2 * i + 1]);
        text[i] = static_cast<char16_t>(bigEndian ? (first << 8) | second : (second << 8) | first);
    }
    return text;
}

bool StartsWith(std::string_view bytes, std::string_view prefix) {
    return bytes.substr(0, prefix.size()) == prefix;
}

}  // namespace

CTextLineReader::CTextLineReader(std::string_view bytes) {
    if (StartsWith(bytes, "\xFF\xFE") || StartsWith(bytes, "\xFE\xFF")) {
        m_wide = true;
        m_text = DecodeUtf16(bytes.substr(2), bytes[0] == '\xFE');
    } else {
        if (StartsWith(bytes, "\xEF\xBB\xBF")) bytes.remove_prefix(3);
        m_text = win::IsValidUtf8(bytes) ? win::Utf8ToUtf16(bytes) : win::AnsiToUtf16(bytes);
    }
    // Text fields end at their first NUL, so a NUL inside a line would silently cut it.
    std::erase(m_text, u'\0');
}

bool CTextLineReader::ReadLine(std::u16string& line) {
    line.clear();
    m_lineStart = m_position;
    if (m_position >= m_text.size()) return false;
    std::size_t end = m_position;
    while (end < m_text.size() && end - m_position < kMaxLineUnits && m_text[end] != u'\r' &&
           m_text[end] != u'\n') {
        ++end;
    }
    if (end - m_position == kMaxLineUnits && end < m_text.size())
        end = m_position +
              win::CutLength(std::u16string_view(m_text).substr(m_position), end - m_position);
    line.assign(m_text, m_position, end - m_position);
    m_position = end;
    if (end < m_text.size() && m_text[end] == u'\r') {
        ++m_position;
        if (m_position < m_text.size() && m_text[m_position] == u'\n') ++m_position;
    } else if (end < m_text.size() && m_text[end] == u'\n') {
        ++m_position;
    }
    return true;
}
