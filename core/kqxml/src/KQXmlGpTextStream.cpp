/*
 * Converts between the bytes of a stream in some code page and UTF-16 text. Reading takes all the
 * remaining bytes at construction, lets a byte order mark choose the code page and decodes
 * everything into m_decoded, with m_next as the index of the next character. A change of code page
 * or position starts a new segment, which notes its first character, first byte and code page, so
 * that ByteOffset can lead from a character back to its byte. Writing gathers encoded bytes in
 * m_output until Flush passes them to the stream.
 */
#include "kqcontrols/KQXmlGpTextStream.h"

#include <algorithm>
#include <iterator>

#include "base/xml/XmlCodePages.h"
#include "vcl/Stream.h"

namespace {

constexpr std::size_t kFlushBytes = 64 * 1024;
constexpr char16_t kReplacement = 0xFFFD;
constexpr std::int32_t kIso2022JpCodePage = 50220;

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";
// The length is given because a view made from a plain literal ends at the first zero byte, which
// would leave only FF FE.
constexpr std::string_view kUtf32LeMark = std::string_view("\xFF\xFE\x00\x00", 4);
constexpr std::string_view kUtf32BeMark = std::string_view("\x00\x00\xFE\xFF", 4);

std::string ReadToEnd(TStream* stream) {
    std::string bytes;
    const std::int64_t position = stream->Position();
    const std::int64_t size = stream->Size() - position;
    if (size <= 0) return bytes;
    // A stream in memory is copied as it stands, without clearing the copy's memory first.
    if (const auto* memory = dynamic_cast<const TCustomMemoryStream*>(stream);
        memory && memory->Memory()) {
        bytes.assign(static_cast<const char*>(memory->Memory()) + position,
                     static_cast<std::size_t>(size));
        // Leaves the source stream at its end, as the ordinary read below does.
        stream->Seek(size, TSeekOrigin::soCurrent);
        return bytes;
    }
    bytes.resize(static_cast<std::size_t>(size));
    // Cuts the buffer down to the number of bytes that were really read.
    bytes.resize(static_cast<std::size_t>(stream->Read(bytes.data(), size)));
    return bytes;
}

}  // namespace

TGpTextStream::TGpTextStream(TStream* stream, Access access, std::int32_t codePage,
                             bool writeUtf8Mark)
    : m_stream(stream), m_codePage(codePage) {
    if (access == Access::Write) {
        // Drops what the stream held before. The mark goes into m_output and reaches the stream
        // with the first flush.
        m_stream->SetSize(0);
        m_stream->SetPosition(0);
        WriteByteOrderMark(writeUtf8Mark);
        return;
    }
    // Taken before reading moves the stream. Offsets in m_bytes count from 0, and adding this
    // turns them into positions in the stream.
    m_origin = m_stream->Position();
    m_bytes = ReadToEnd(m_stream);
    // The mark is looked for before DecodeFrom starts, so decoding already uses the code page
    // found and skips the mark's bytes.
    DecodeFrom(0, DetectByteOrderMark());
}

std::size_t TGpTextStream::DetectByteOrderMark() {
    struct Mark {
        std::string_view bytes;
        std::int32_t codePage;
    };
    // The UTF-32 marks first: FF FE 00 00 begins like the UTF-16 mark.
    constexpr Mark kMarks[] = {{kUtf32LeMark, CODEPAGE_UTF32LE},
                               {kUtf32BeMark, CODEPAGE_UTF32BE},
                               {kUtf8Mark, CODEPAGE_UTF8},
                               {kUtf16LeMark, CODEPAGE_UTF16LE},
                               {kUtf16BeMark, CODEPAGE_UTF16BE}};
    for (const Mark& mark : kMarks) {
        // substr stops at the end of the input, so input shorter than a mark simply does not
        // match.
        if (std::string_view(m_bytes).substr(0, mark.bytes.size()) == mark.bytes) {
            m_codePage = mark.codePage;
            return mark.bytes.size();
        }
    }
    return 0;
}

// The little-endian UTF-16 and UTF-32 pages get their mark without being asked, UTF-8 only on
// request, and other pages get none.
void TGpTextStream::WriteByteOrderMark(bool writeUtf8Mark) {
    if (m_codePage == CODEPAGE_UTF16LE) m_output.append(kUtf16LeMark);
    if (m_codePage == CODEPAGE_UTF32LE) m_output.append(kUtf32LeMark);
    if (m_codePage == CODEPAGE_UTF8 && writeUtf8Mark) m_output.append(kUtf8Mark);
}

void TGpTextStream::SetCodePage(std::int32_t codePage) {
    // Without input bytes, as when writing, there is nothing to decode again; the new page counts
    // for the text written from now on.
    if (m_bytes.empty()) {
        m_codePage = codePage;
        return;
    }
    if (codePage == m_codePage && DecodingAgainKeepsTheText()) return;
    // Characters already read stay as they are; the bytes from this position on are decoded again
    // in the new page.
    const std::int64_t position = Position();
    m_codePage = codePage;
    SetPosition(position);
}

bool TGpTextStream::DecodingAgainKeepsTheText() const {
    // A shifting code page decodes a character by the escapes before it.
    if (m_codePage == kIso2022JpCodePage) return false;
    // Without an undecodable character in this run the position is exact, and decoding again
    // from a character boundary gives the same characters.
    const Segment& segment = m_segments.back();
    // The next character lies before this run, so the run says nothing about the text at that
    // point.
    if (m_next < segment.firstChar) return false;
    const std::u16string_view read(m_decoded.data() + segment.firstChar,
                                   m_next - segment.firstChar);
    return read.find(kReplacement) == std::u16string_view::npos;
}

// Decodes the input from byteOffset to its end and places the text at charIndex. Segments that
// start there or later are dropped because the new one replaces them; the text before charIndex
// and its segments stay valid.
void TGpTextStream::DecodeFrom(std::size_t charIndex, std::size_t byteOffset) {
    while (!m_segments.empty() && m_segments.back().firstChar >= charIndex) m_segments.pop_back();
    m_segments.push_back({charIndex, byteOffset, m_codePage});
    const std::string_view rest = std::string_view(m_bytes).substr(byteOffset);
    const std::size_t unit = static_cast<std::size_t>(CodePageUnitSize(m_codePage));
    // Only whole units are decoded: with 7 bytes and 2-byte units, 7 / 2 * 2 = 6 bytes go through,
    // and the last one becomes a single replacement character.
    const std::string_view whole = rest.substr(0, rest.size() / unit * unit);
    if (charIndex == 0) {
        DecodeCodePage(m_codePage, whole, m_decoded);
    } else {
        std::u16string tail;
        DecodeCodePage(m_codePage, whole, tail);
        // Cuts off what the earlier decoding gave from charIndex on, before the new text is added.
        m_decoded.resize(charIndex);
        m_decoded += tail;
    }
    // A trailing partial unit is decoded on its own, as a replacement character.
    if (whole.size() < rest.size()) m_decoded += kReplacement;
    m_next = charIndex;
}

std::int64_t TGpTextStream::ByteOffset(std::size_t index) const {
    if (index >= m_decoded.size() || m_segments.empty())
        return m_origin + static_cast<std::int64_t>(m_bytes.size());
    // The segment before the first one that starts after index is the one that holds it. There is
    // always one, because the first segment starts at character 0.
    const Segment& segment = *std::prev(
        std::upper_bound(m_segments.begin(), m_segments.end(), index,
                         [](std::size_t i, const Segment& run) { return i < run.firstChar; }));
    const std::u16string_view read(m_decoded.data() + segment.firstChar, index - segment.firstChar);
    std::size_t offset = segment.firstByte;
    switch (CodePageUnitSize(segment.codePage)) {
        case 2:
            offset += read.size() * 2;
            break;
        case 4:
            // A surrogate pair is two characters but one 4-byte unit, so its second half is not
            // counted: a letter and a pair are 3 characters and 8 bytes.
            offset += 4 * static_cast<std::size_t>(
                              std::count_if(read.begin(), read.end(),
                                            [](char16_t c) { return c < 0xDC00 || c > 0xDFFF; }));
            break;
        default: {
            // Every line feed of the text is a line-feed byte of the input: line starts are found
            // by counting them; inside the line, the text read is encoded again.
            const std::size_t lineFeed = read.rfind(u'\n');
            const std::size_t lineStart = lineFeed == std::u16string_view::npos ? 0 : lineFeed + 1;
            // In "ab\ncd" with index 4, one line feed is counted and offset becomes 3; the "c"
            // read after it adds 1, giving 4. When no line feed is left, find gives npos and the
            // minimum leads to the end of the input.
            for (auto lines = std::count(read.begin(), read.begin() + lineStart, u'\n');
                 lines > 0 && offset < m_bytes.size(); --lines)
                offset = std::min(m_bytes.find('\n', offset), m_bytes.size() - 1) + 1;
            std::string bytes;
            bool lossy = false;
            EncodeCodePage(segment.codePage, read.substr(lineStart), bytes, lossy);
            const std::size_t lineEnd = std::min(m_bytes.find('\n', offset), m_bytes.size() - 1);
            // Kept within the line, since a replacement character may encode to more bytes than it
            // came from: in UTF-8 it takes 3.
            offset = std::min(offset + bytes.size(), lineEnd + 1);
        }
    }
    return m_origin + static_cast<std::int64_t>(std::min(offset, m_bytes.size()));
}

void TGpTextStream::SetPosition(std::int64_t position) {
    // Positions outside the input are moved to its nearest end.
    const std::int64_t offset =
        std::clamp<std::int64_t>(position - m_origin, 0, static_cast<std::int64_t>(m_bytes.size()));
    DecodeFrom(m_next, static_cast<std::size_t>(offset));
}

std::int64_t TGpTextStream::EncodedSize(char16_t character) const {
    const int unit = CodePageUnitSize(m_codePage);
    // In pages of 2-byte or 4-byte units the unit is the answer; in the others the character is
    // encoded to count its bytes, so é gives 2 in UTF-8.
    if (unit > 1) return unit;
    std::string bytes;
    bool lossy = false;
    EncodeCodePage(m_codePage, std::u16string_view(&character, 1), bytes, lossy);
    return static_cast<std::int64_t>(bytes.size());
}

void TGpTextStream::WriteText(std::u16string_view text) {
    if (m_codePage == CODEPAGE_UTF16LE) {
        // The characters are copied as they lie in memory, which is UTF-16LE on a little-endian
        // machine.
        m_output.append(reinterpret_cast<const char*>(text.data()), text.size() * 2);
    } else {
        std::string bytes;
        bool lossy = false;
        EncodeCodePage(m_codePage, text, bytes, lossy);
        m_output += bytes;
    }
    // Below this size the bytes stay in m_output, so the last piece needs a call to Flush.
    if (m_output.size() >= kFlushBytes) Flush();
}

void TGpTextStream::Flush() {
    if (m_output.empty()) return;
    m_stream->WriteBuffer(m_output.data(), static_cast<std::int64_t>(m_output.size()));
    m_output.clear();
}
