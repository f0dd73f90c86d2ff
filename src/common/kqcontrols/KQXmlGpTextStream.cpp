/*
 * Converts between a byte stream and UTF-16 text in a chosen code page. For reading, the rest of
 * the stream is loaded into memory and decoded piece by piece; m_pieceStart and m_pieceEnd bound
 * the bytes behind m_decoded, and m_next marks how much of it has been read. Position turns that
 * mark back into a byte offset, and SetPosition drops the decoded piece so decoding restarts at
 * the given byte. For writing, encoded bytes gather in m_output until a size threshold or a call
 * to Flush.
 */
#include "kqcontrols/KQXmlGpTextStream.h"

#include <algorithm>

#include "base/xml/XmlCodePages.h"
#include "vcl/Stream.h"

namespace {

// Bytes decoded at a time; an 8-bit text is also cut after every LF, so the position of a line
// start is always exact.
constexpr std::size_t kPieceBytes = 64 * 1024;
constexpr std::size_t kFlushBytes = 64 * 1024;
constexpr char16_t kReplacement = 0xFFFD;

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";
constexpr std::string_view kUtf32LeMark = std::string_view("\xFF\xFE\x00\x00", 4);
constexpr std::string_view kUtf32BeMark = std::string_view("\x00\x00\xFE\xFF", 4);

bool IsUtf8ContinuationByte(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

std::string ReadToEnd(TStream* stream) {
    std::string bytes;
    const std::int64_t size = stream->Size() - stream->Position();
    if (size <= 0) return bytes;
    bytes.resize(static_cast<std::size_t>(size));
    bytes.resize(static_cast<std::size_t>(stream->Read(bytes.data(), size)));
    return bytes;
}

}  // namespace

TGpTextStream::TGpTextStream(TStream* stream, Access access, std::int32_t codePage,
                             bool writeUtf8Mark)
    : m_stream(stream), m_codePage(codePage) {
    if (access == Access::Write) {
        // Writing replaces the stream's whole content, wherever its position was.
        m_stream->SetSize(0);
        m_stream->SetPosition(0);
        WriteByteOrderMark(writeUtf8Mark);
        return;
    }
    m_origin = m_stream->Position();
    m_bytes = ReadToEnd(m_stream);
    DetectByteOrderMark();
}

void TGpTextStream::DetectByteOrderMark() {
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
        if (std::string_view(m_bytes).substr(0, mark.bytes.size()) == mark.bytes) {
            m_codePage = mark.codePage;
            // The mark overrides the code page given, and the first piece starts behind it, so it
            // is not decoded as text.
            m_pieceStart = m_pieceEnd = mark.bytes.size();
            return;
        }
    }
}

void TGpTextStream::WriteByteOrderMark(bool writeUtf8Mark) {
    // The mark is queued ahead of any text and reaches the stream with the first Flush.
    if (m_codePage == CODEPAGE_UTF16LE) m_output.append(kUtf16LeMark);
    if (m_codePage == CODEPAGE_UTF32LE) m_output.append(kUtf32LeMark);
    if (m_codePage == CODEPAGE_UTF8 && writeUtf8Mark) m_output.append(kUtf8Mark);
}

void TGpTextStream::SetCodePage(std::int32_t codePage) {
    if (m_bytes.empty()) {
        m_codePage = codePage;
        return;
    }
    // Taken before the switch, because Position counts bytes in the code page the text was decoded
    // with. SetPosition then discards that text, and the rest is decoded in the new page.
    const std::int64_t position = Position();
    m_codePage = codePage;
    SetPosition(position);
}

std::size_t TGpTextStream::PieceEnd() const {
    const std::size_t start = m_pieceEnd;
    const std::size_t unit = static_cast<std::size_t>(CodePageUnitSize(m_codePage));
    std::size_t end = std::min(m_bytes.size(), start + kPieceBytes);
    if (unit > 1) {
        // With 4-byte units and 10 bytes left, the first piece takes 8 and the next call finds 2,
        // less than a unit.
        const std::size_t whole = start + (end - start) / unit * unit;
        // A trailing partial unit is decoded on its own, as a replacement character.
        return whole > start ? whole : end;
    }
    const std::size_t lineFeed = m_bytes.find('\n', start);
    if (lineFeed != std::string::npos && lineFeed < end) return lineFeed + 1;
    if (m_codePage == CODEPAGE_UTF8 && end < m_bytes.size()) {
        // Steps back while the next piece would begin inside a character: if a three-byte
        // character starts at end - 1, the cut moves there. The bound start + 1 keeps the piece
        // from becoming empty.
        std::size_t cut = end;
        while (cut > start + 1 && cut > end - 4 && IsUtf8ContinuationByte(m_bytes[cut])) --cut;
        end = cut;
    }
    return end;
}

bool TGpTextStream::DecodeNextPiece() {
    if (m_pieceEnd >= m_bytes.size()) return false;
    m_pieceStart = m_pieceEnd;
    m_pieceEnd = PieceEnd();
    const std::string_view piece(m_bytes.data() + m_pieceStart, m_pieceEnd - m_pieceStart);
    const std::size_t unit = static_cast<std::size_t>(CodePageUnitSize(m_codePage));
    if (piece.size() < unit)
        m_decoded.assign(1, kReplacement);
    else
        DecodeCodePage(m_codePage, piece, m_decoded);
    m_next = 0;
    // A piece that decodes to nothing (an escape sequence alone) is passed over.
    return !m_decoded.empty() || DecodeNextPiece();
}

std::int64_t TGpTextStream::Position() const {
    // A piece read to its end needs no counting: its end offset is exact.
    if (m_next >= m_decoded.size()) return m_origin + static_cast<std::int64_t>(m_pieceEnd);
    const std::u16string_view read(m_decoded.data(), m_next);
    std::int64_t consumed = 0;
    switch (CodePageUnitSize(m_codePage)) {
        case 2:
            consumed = static_cast<std::int64_t>(read.size()) * 2;
            break;
        case 4:
            // Low surrogates are not counted, so a pair takes 4 bytes: one plain character and one
            // pair are three code units but 8 bytes.
            consumed = 4 * std::count_if(read.begin(), read.end(),
                                         [](char16_t c) { return c < 0xDC00 || c > 0xDFFF; });
            break;
        default: {
            std::string bytes;
            bool lossy = false;
            // Variable-length text is measured by encoding the characters read so far again. The
            // result can exceed the original, as a replacement character takes three UTF-8 bytes,
            // hence the limit to the piece's size below.
            EncodeCodePage(m_codePage, read, bytes, lossy);
            consumed = static_cast<std::int64_t>(bytes.size());
        }
    }
    const std::int64_t inPiece =
        std::min<std::int64_t>(consumed, static_cast<std::int64_t>(m_pieceEnd - m_pieceStart));
    return m_origin + static_cast<std::int64_t>(m_pieceStart) + inPiece;
}

void TGpTextStream::SetPosition(std::int64_t position) {
    const std::int64_t offset =
        std::clamp<std::int64_t>(position - m_origin, 0, static_cast<std::int64_t>(m_bytes.size()));
    m_pieceStart = m_pieceEnd = static_cast<std::size_t>(offset);
    m_decoded.clear();
    m_next = 0;
}

std::int64_t TGpTextStream::EncodedSize(char16_t character) const {
    const int unit = CodePageUnitSize(m_codePage);
    if (unit > 1) return unit;
    std::string bytes;
    bool lossy = false;
    EncodeCodePage(m_codePage, std::u16string_view(&character, 1), bytes, lossy);
    return static_cast<std::int64_t>(bytes.size());
}

void TGpTextStream::WriteText(std::u16string_view text) {
    if (m_codePage == CODEPAGE_UTF16LE) {
        // On a little-endian machine the characters already have the wanted byte order and are
        // copied as they are.
        m_output.append(reinterpret_cast<const char*>(text.data()), text.size() * 2);
    } else {
        std::string bytes;
        bool lossy = false;
        EncodeCodePage(m_codePage, text, bytes, lossy);
        m_output += bytes;
    }
    if (m_output.size() >= kFlushBytes) Flush();
}

void TGpTextStream::Flush() {
    if (m_output.empty()) return;
    m_stream->WriteBuffer(m_output.data(), static_cast<std::int64_t>(m_output.size()));
    m_output.clear();
}
