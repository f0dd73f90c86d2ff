#include "TextLineReader.h"

#include <uchardet/uchardet.h>

#include <memory>

#include "win/codepage.h"

namespace {

struct DetectorDeleter {
    void operator()(uchardet_t detector) const { uchardet_delete(detector); }
};
using Detector = std::unique_ptr<std::remove_pointer_t<uchardet_t>, DetectorDeleter>;

// The code page uchardet finds for 8-bit text that is not UTF-8 (an iconv name such as
// "WINDOWS-1251" or "BIG5"); empty when it is unsure. A Unicode answer is no answer for bytes
// without a byte-order mark that are not valid UTF-8.
std::string DetectedCodePage(std::string_view bytes) {
    const Detector detector(uchardet_new());
    if (!detector || uchardet_handle_data(detector.get(), bytes.data(), bytes.size()) != 0)
        return {};
    uchardet_data_end(detector.get());
    const char* name = uchardet_get_charset(detector.get());
    const std::string found = name ? name : "";
    return found.starts_with("UTF") ? std::string() : found;
}

// 8-bit text: UTF-8 when the bytes are valid UTF-8, else the code page uchardet finds (a file
// written in its author's Windows code page), else Windows-1252.
std::u16string DecodeEightBit(std::string_view bytes) {
    if (win::IsValidUtf8(bytes)) return win::Utf8ToUtf16(bytes);
    std::u16string text;
    const std::string codePage = DetectedCodePage(bytes);
    if (!codePage.empty() && win::DecodeText(codePage, bytes, text)) return text;
    return win::AnsiToUtf16(bytes);
}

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
    using namespace std::string_view_literals;
    // The UTF-32 marks first: the little-endian one begins with the UTF-16 one.
    if (StartsWith(bytes, "\xFF\xFE\0\0"sv) || StartsWith(bytes, "\0\0\xFE\xFF"sv)) {
        m_wide = true;
        win::DecodeText(bytes[0] == '\0' ? "UTF-32BE" : "UTF-32LE", bytes.substr(4), m_text);
    } else if (StartsWith(bytes, "\xFF\xFE") || StartsWith(bytes, "\xFE\xFF")) {
        m_wide = true;
        m_text = DecodeUtf16(bytes.substr(2), bytes[0] == '\xFE');
    } else {
        if (StartsWith(bytes, "\xEF\xBB\xBF")) bytes.remove_prefix(3);
        m_text = DecodeEightBit(bytes);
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
