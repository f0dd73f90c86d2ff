// CTextLineReader: the lines of a subtitle file image, for the format readers.
//
// The reader decodes the whole image once: UTF-32 or UTF-16 when it begins with a byte-order mark
// (FF FE 00 00 and 00 00 FE FF, FF FE little-endian and FE FF big-endian), else UTF-8 when the
// bytes are valid UTF-8 (a UTF-8 byte-order mark is skipped), else the code page uchardet detects
// (files saved in their author's Windows code page: Cyrillic, Greek, Arabic, Chinese, ...), and
// Windows-1252 when it is unsure. Lines end at CR LF, LF or a lone CR, in every encoding, and
// are handed out without their line end; a last line without a line break is a line too. NUL
// characters are dropped (they would end the text fields of the items). A line
// longer than kMaxLineUnits continues in the next call. PutBack returns to the start of the line
// handed out last, so a section reader can leave the next section's header to its caller.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class CTextLineReader {
public:
    static constexpr std::size_t kMaxLineUnits = 1023;

    explicit CTextLineReader(std::string_view bytes);

    // True when the image began with a UTF-16 or UTF-32 byte-order mark.
    bool IsWide() const { return m_wide; }

    // The next line into `line`; false at the end of the text.
    bool ReadLine(std::u16string& line);

    // Makes the next ReadLine return the line that the last one returned.
    void PutBack() { m_position = m_lineStart; }

private:
    std::u16string m_text;
    std::size_t m_position = 0;
    std::size_t m_lineStart = 0;
    bool m_wide = false;
};
