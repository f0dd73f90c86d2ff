// GetFileVersion64 and GetFileVersionText: the version the build stamps into its programs as the
// ELF note ".note.quellary.version" (name "Quellary", four 16-bit parts). Every size and offset
// read from the file is checked against the file's real size before it is used.
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "kqcontrols/SystemText.h"
#include "kqcontrols/WideFileUtils.h"

namespace {

constexpr char kSectionName[] = ".note.quellary.version";
constexpr char kNoteName[] = "Quellary";
// Section name tables and notes larger than this are not read.
constexpr std::uint64_t kMaxTable = 16u << 20;

// Bounded reads from a descriptor that the caller keeps open and closes. The size stays 0 when
// fstat fails or the handle is not a regular file, so the header read then fails.
class ElfFile {
public:
    explicit ElfFile(int handle) : m_handle(handle) {
        struct stat info {};
        if (::fstat(handle, &info) == 0 && S_ISREG(info.st_mode))
            m_size = static_cast<std::uint64_t>(info.st_size);
    }

    // Reads `length` bytes at `offset` when they lie inside the file.
    bool ReadAt(std::uint64_t offset, std::uint64_t length, void* out) const {
        // Comparing with the space left, instead of adding offset and length, avoids wrap-around
        // for huge values from the file.
        if (offset > m_size || length > m_size - offset) return false;
        return ::pread(m_handle, out, length, static_cast<off_t>(offset)) ==
               static_cast<ssize_t>(length);
    }
    bool ReadBlock(std::uint64_t offset, std::uint64_t length,
                   std::vector<unsigned char>& out) const {
        // Checked before the resize, so a false size in the file cannot force a huge allocation.
        if (length > kMaxTable) return false;
        out.resize(length);
        return ReadAt(offset, length, out.data());
    }

private:
    int m_handle;
    std::uint64_t m_size = 0;
};

// Copies the bytes because the position may not be aligned for a 32-bit read. The caller makes
// sure that four bytes are there.
std::uint32_t Word(const std::vector<unsigned char>& bytes, std::size_t at) {
    std::uint32_t value;
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}

std::uint64_t Align4(std::uint64_t value) {
    return (value + 3) & ~std::uint64_t{3};
}

// The version in a note section's notes, 0 when none of them is ours.
std::uint64_t VersionInNotes(const std::vector<unsigned char>& notes) {
    std::uint64_t at = 0;
    // A note starts with three 32-bit words: name size, descriptor size and type. Testing for 12
    // bytes first keeps the unsigned subtraction from wrapping.
    while (notes.size() >= 12 && at <= notes.size() - 12) {
        const std::uint64_t nameSize = Word(notes, at);
        const std::uint64_t descSize = Word(notes, at + 4);
        const std::uint64_t name = at + 12;
        // Names are padded to four bytes: "Quellary" with its null takes 9 bytes, padded to 12, so
        // for a note at 0 the descriptor starts at 24. The sizes are 32-bit values widened to 64,
        // so these sums cannot overflow.
        const std::uint64_t desc = name + Align4(nameSize);
        if (desc > notes.size() || descSize > notes.size() - desc) return 0;
        if (nameSize == sizeof kNoteName &&
            std::memcmp(notes.data() + name, kNoteName, nameSize) == 0 && descSize >= 8) {
            std::uint16_t parts[4];
            std::memcpy(parts, notes.data() + desc, sizeof parts);
            return (std::uint64_t{parts[0]} << 48) | (std::uint64_t{parts[1]} << 32) |
                   (std::uint64_t{parts[2]} << 16) | parts[3];
        }
        at = desc + Align4(descSize);
    }
    return 0;
}

std::uint64_t VersionOf(const ElfFile& file) {
    Elf64_Ehdr header{};
    // The structures are read straight into memory, so only 64-bit little-endian files with the
    // expected section entry size pass. The last test makes the index of the name table valid for
    // the sections vector.
    if (!file.ReadAt(0, sizeof header, &header) ||
        std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB ||
        header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shnum == 0 ||
        header.e_shstrndx >= header.e_shnum) {
        return 0;
    }
    std::vector<Elf64_Shdr> sections(header.e_shnum);
    if (!file.ReadAt(header.e_shoff, sizeof(Elf64_Shdr) * sections.size(), sections.data()))
        return 0;
    const Elf64_Shdr& namesSection = sections[header.e_shstrndx];
    std::vector<unsigned char> names;
    if (!file.ReadBlock(namesSection.sh_offset, namesSection.sh_size, names)) return 0;
    for (const Elf64_Shdr& section : sections) {
        // SHT_NOBITS sections occupy no bytes in the file. The name offset must lie inside the
        // table before a pointer is formed from it.
        if (section.sh_type == SHT_NOBITS || section.sh_name >= names.size()) continue;
        const auto* name = reinterpret_cast<const char*>(names.data() + section.sh_name);
        // The bound stops the scan at the table's end when a name has no terminating null.
        if (::strnlen(name, names.size() - section.sh_name) != sizeof kSectionName - 1 ||
            std::memcmp(name, kSectionName, sizeof kSectionName - 1) != 0) {
            continue;
        }
        std::vector<unsigned char> notes;
        // The first section with this name decides; if it cannot be read, the search does not go
        // on.
        if (!file.ReadBlock(section.sh_offset, section.sh_size, notes)) return 0;
        return VersionInNotes(notes);
    }
    return 0;
}

}  // namespace

std::uint64_t GetFileVersion64(const QString& path) {
    std::string bytes;
    if (!systemtext::ToSystemPath(path, bytes)) return 0;
    // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer; ElfFile then treats it
    // as empty.
    const int handle = ::open(bytes.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (handle < 0) return 0;
    const std::uint64_t version = VersionOf(ElfFile(handle));
    ::close(handle);
    return version;
}

QString GetFileVersionText(const QString& path) {
    const std::uint64_t version = GetFileVersion64(path);
    if (version == 0) return {};
    return QStringLiteral("%1.%2.%3.%4")
        .arg((version >> 48) & 0xFFFF)
        .arg((version >> 32) & 0xFFFF)
        .arg((version >> 16) & 0xFFFF)
        .arg(version & 0xFFFF);
}
