/*
 * Makes altered copies of a font held in memory, by patching its big-endian tables. One function
 * appends a new name table and points the directory at it; the other shortens character ranges in
 * place. Both take the font by value, so the caller's bytes stay as they were, and reads outside
 * the file throw.
 */
#include "testsupport/FontFiles.h"

#include <cstdint>
#include <stdexcept>

namespace testsupport {
namespace {

// Big-endian: the bytes 01 02 give 0x0102, which is 258. A count up to 4 fits the result.
unsigned Read(const std::string& bytes, std::size_t at, int count) {
    if (at + count > bytes.size()) throw std::runtime_error("font table outside the file");
    unsigned value = 0;
    for (int i = 0; i < count; ++i) value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
    return value;
}

void Write16(std::string& bytes, std::size_t at, unsigned value) {
    bytes[at] = static_cast<char>(value >> 8);
    bytes[at + 1] = static_cast<char>(value & 0xFF);
}

// The offset of a table of the font's directory.
std::size_t TableOffset(const std::string& font, const char* tag) {
    const unsigned tables = Read(font, 4, 2);
    for (unsigned t = 0; t < tables; ++t) {
        // The directory starts after a 12-byte header and has 16 bytes a table: tag, checksum,
        // offset at 8, length at 12. Record 2 is at 44.
        const std::size_t record = 12 + 16 * t;
        if (font.compare(record, 4, tag) == 0) return Read(font, record + 8, 4);
    }
    throw std::runtime_error(std::string("no table ") + tag);
}

}  // namespace

std::string WithFullName(std::string font, const std::u16string& name) {
    // A new name table with the family and the full name (Windows, Unicode, US English), placed
    // after the file's end; the directory entry of the old table is pointed at it.
    std::string text;
    for (char16_t unit : name) {
        text += static_cast<char>(unit >> 8);
        text += static_cast<char>(unit & 0xFF);
    }
    // The length field of a name record has 16 bits, so a longer text could not be described.
    if (text.size() > 0xFFFF) throw std::runtime_error("name too long");
    std::string table(6 + 2 * 12, '\0');
    Write16(table, 2, 2);           // two records
    Write16(table, 4, 6 + 2 * 12);  // the strings follow them
    for (unsigned record = 0; record < 2; ++record) {
        const std::size_t at = 6 + 12 * record;
        Write16(table, at, 3);          // Windows
        Write16(table, at + 2, 1);      // Unicode BMP
        Write16(table, at + 4, 0x409);  // US English
        // Name 1 is the family and 4 the full name; both records use the same string at offset 0.
        Write16(table, at + 6, record == 0 ? 1 : 4);
        Write16(table, at + 8, static_cast<unsigned>(text.size()));
        Write16(table, at + 10, 0);
    }
    table += text;

    // Tables start at multiples of 4, so a font of 1001 bytes is padded to 1004 first.
    font.resize((font.size() + 3) & ~std::size_t{3}, '\0');
    const std::size_t offset = font.size();
    font += table;
    const unsigned tables = Read(font, 4, 2);
    for (unsigned t = 0; t < tables; ++t) {
        const std::size_t record = 12 + 16 * t;
        if (font.compare(record, 4, "name") != 0) continue;
        for (int i = 0; i < 4; ++i) {
            font[record + 8 + i] = static_cast<char>(offset >> (24 - 8 * i));
            font[record + 12 + i] = static_cast<char>(table.size() >> (24 - 8 * i));
        }
        return font;
    }
    throw std::runtime_error("no name table");
}

std::string WithMapEndingBefore(std::string font, char16_t code) {
    const std::size_t table = TableOffset(font, "cmap");
    const unsigned count = Read(font, table + 2, 2);
    for (unsigned k = 0; k < count; ++k) {
        const std::size_t map = table + Read(font, table + 4 + 8 * k + 4, 4);
        // Only format 4 maps have the segment layout read below; others are left unchanged.
        if (Read(font, map, 2) != 4) continue;
        const unsigned segments = Read(font, map + 6, 2) / 2;
        // Two bytes of padding separate the end codes from the start codes.
        const std::size_t ends = map + 14, starts = ends + 2 * segments + 2;
        for (unsigned s = 0; s < segments; ++s) {
            // With code 0x41, a segment 0x20 to 0x7E then ends at 0x40. A segment that starts at
            // code is not touched, as its end would fall below its start.
            if (Read(font, starts + 2 * s, 2) < code && code <= Read(font, ends + 2 * s, 2))
                Write16(font, ends + 2 * s, code - 1u);
        }
    }
    return font;
}

}  // namespace testsupport
