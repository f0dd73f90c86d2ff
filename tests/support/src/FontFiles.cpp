#include "testsupport/FontFiles.h"

#include <cstdint>
#include <stdexcept>

namespace testsupport {
namespace {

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
        const std::size_t record = 12 + 16 * t;
        if (font.compare(record, 4, tag) == 0) return Read(font, record + 8, 4);
    }
    throw std::runtime_error(std::string("no table ") + tag);
}

}  // namespace

std::string WithFullName(std::string font, const std::u16string& name) {
    const std::size_t table = TableOffset(font, "name");
    const unsigned count = Read(font, table + 2, 2);
    const std::size_t strings = table + Read(font, table + 4, 2);
    for (unsigned n = 0; n < count; ++n) {
        const std::size_t entry = table + 6 + 12 * n;
        if (Read(font, entry, 2) != 3 || Read(font, entry + 6, 2) != 4) continue;
        if (Read(font, entry + 8, 2) != 2 * name.size())
            throw std::runtime_error("the new name must be as long as the old one");
        const std::size_t text = strings + Read(font, entry + 10, 2);
        for (std::size_t i = 0; i < name.size(); ++i) Write16(font, text + 2 * i, name[i]);
    }
    return font;
}

std::string WithMapEndingBefore(std::string font, char16_t code) {
    const std::size_t table = TableOffset(font, "cmap");
    const unsigned count = Read(font, table + 2, 2);
    for (unsigned k = 0; k < count; ++k) {
        const std::size_t map = table + Read(font, table + 4 + 8 * k + 4, 4);
        if (Read(font, map, 2) != 4) continue;
        const unsigned segments = Read(font, map + 6, 2) / 2;
        const std::size_t ends = map + 14, starts = ends + 2 * segments + 2;
        for (unsigned s = 0; s < segments; ++s) {
            if (Read(font, starts + 2 * s, 2) < code && code <= Read(font, ends + 2 * s, 2))
                Write16(font, ends + 2 * s, code - 1u);
        }
    }
    return font;
}

}  // namespace testsupport
