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
// hold is written as "?". The input is read into memory and decoded whole when the stream is
// made (a switch of code page decodes the rest again): the position is a byte position of the
// underlying stream, worked out from the index in the decoded text when it is asked for.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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
        if (m_next == m_decoded.size()) return false;
        character = m_decoded[m_next++];
        return true;
    }

    // Reading: the decoded text and the index of the next character to read in it. A parser may
    // read from the text directly and move the index; it may rewrite characters it has read.
    std::u16string& Decoded() { return m_decoded; }
    std::size_t NextIndex() const { return m_next; }
    void SetNextIndex(std::size_t index) { m_next = std::min(index, m_decoded.size()); }
    // Gives the decoded text away (reading is over).
    std::u16string TakeDecoded() { return std::move(m_decoded); }

    std::int64_t Position() const { return ByteOffset(m_next); }
    // The byte position of the character at `index` of the decoded text: exact at the start of
    // every line; inside a line of an 8-bit code page the size of the text read in it encoded.
    std::int64_t ByteOffset(std::size_t index) const;
    void SetPosition(std::int64_t position);
    // The number of bytes `character` takes in the current code page.
    std::int64_t EncodedSize(char16_t character) const;

    void WriteText(std::u16string_view text);
    // Writes what is buffered to the byte stream.
    void Flush();

private:
    // A run of the decoded text decoded in one code page, from a byte offset of the input.
    struct Segment {
        std::size_t firstChar;
        std::size_t firstByte;
        std::int32_t codePage;
    };

    // Decodes the input from `byteOffset` on in the current code page, in place of the decoded
    // text from `charIndex` on.
    void DecodeFrom(std::size_t charIndex, std::size_t byteOffset);
    // True when decoding the rest again in the same code page from the position would give the
    // text already decoded.
    bool DecodingAgainKeepsTheText() const;
    std::size_t DetectByteOrderMark();
    void WriteByteOrderMark(bool writeUtf8Mark);

    TStream* m_stream;
    std::int32_t m_codePage;
    // Reading: the input after the stream's start position, its decoded text with the index of
    // the next character, and the runs of that text by code page (in order).
    std::int64_t m_origin = 0;
    std::string m_bytes;
    std::u16string m_decoded;
    std::size_t m_next = 0;
    std::vector<Segment> m_segments;
    // Writing: encoded bytes not yet handed to the stream.
    std::string m_output;
};
