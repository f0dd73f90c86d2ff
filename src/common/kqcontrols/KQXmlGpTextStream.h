// TGpTextStream: the platform text stream under the document model's text stream. It reads and
// writes UTF-16 characters over a byte stream (TStream) in a code page:
//
// - Reading detects a byte-order mark at the start (FF FE UTF-16 little-endian, FE FF big-endian,
//   EF BB BF UTF-8, FF FE 00 00 and 00 00 FE FF UTF-32), consumes it and decodes in that encoding;
//   without a mark the given code page applies. The code page can be switched at any character.
// - Writing truncates the stream and writes FF FE for 1200, FF FE 00 00 for 12000 and, when asked,
//   EF BB BF for 65001; other code pages get no mark.
//
// Code page 0 is "the ANSI code page", Windows-1252. UTF-16 and UTF-32 are decoded here; UTF-8
// and the Windows and ISO code pages go through the libraries' code-page conversions (the strict
// UTF-8 codec and iconv). An undecodable byte becomes U+FFFD; a character the code page cannot
// hold is written as "?". The input is read into memory when the stream is made: the position is
// a byte position of the underlying stream.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class TStream;

class TGpTextStream {
public:
    enum class Access { Read, Write };

    TGpTextStream(TStream* stream, Access access, std::int32_t codePage, bool writeUtf8Mark);
    TGpTextStream(const TGpTextStream&) = delete;
    TGpTextStream& operator=(const TGpTextStream&) = delete;

    std::int32_t CodePage() const { return m_codePage; }
    // Takes effect from the current position on, for reading and writing.
    void SetCodePage(std::int32_t codePage);

    // The next character; false at the end of the input.
    bool ReadChar(char16_t& character) {
        if (m_next == m_decoded.size() && !DecodeNextPiece()) return false;
        character = m_decoded[m_next++];
        return true;
    }

    std::int64_t Position() const;
    void SetPosition(std::int64_t position);
    // The number of bytes `character` takes in the current code page.
    std::int64_t EncodedSize(char16_t character) const;

    void WriteText(std::u16string_view text);
    // Writes what is buffered to the byte stream.
    void Flush();

private:
    bool DecodeNextPiece();
    std::size_t PieceEnd() const;
    void DetectByteOrderMark();
    void WriteByteOrderMark(bool writeUtf8Mark);

    TStream* m_stream;
    std::int32_t m_codePage;
    // Reading: the input after the stream's start position, the decoded piece that ReadChar
    // delivers from, and the byte range that piece came from.
    std::int64_t m_origin = 0;
    std::string m_bytes;
    std::u16string m_decoded;
    std::size_t m_next = 0;
    std::size_t m_pieceStart = 0;
    std::size_t m_pieceEnd = 0;
    // Writing: encoded bytes not yet handed to the stream.
    std::string m_output;
};
