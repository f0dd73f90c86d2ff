/*
 * Builds small ELF files in memory, changes one field per case, writes them to a scratch folder
 * and checks that the version read from the note is right, or 0 where the note cannot be reached
 * or matched. ElfFixture starts out sound; a case edits its fields and Bytes() then lays them out,
 * so edits must come before that call. The last test reads the running program itself.
 */
#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "kqcontrols/WideFileUtils.h"
#include "testsupport/ScratchFolder.h"
#include "vcltest/QtPrinters.h"

namespace {

using testsupport::ScratchFolder;
using testsupport::WriteFileBytes;

// The parts of a small ELF file with a version note, edited by each case before it is written.
struct ElfFixture {
    Elf64_Ehdr header{};
    // The length is given because the text starts with a null and holds more of them. Names are
    // found by offset: ".shstrtab" at 1 and the note's name at 11, after 1 + 9 + 1 bytes.
    std::string names = std::string("\0.shstrtab\0.note.quellary.version\0", 34);
    std::string notes;
    // The first entry stays zero, as ELF reserves it.
    Elf64_Shdr sections[3]{};
    std::size_t cutTo = 0;

    ElfFixture() {
        std::memcpy(header.e_ident, ELFMAG, SELFMAG);
        header.e_ident[EI_CLASS] = ELFCLASS64;
        header.e_ident[EI_DATA] = ELFDATA2LSB;
        header.e_ident[EI_VERSION] = EV_CURRENT;
        header.e_type = ET_EXEC;
        header.e_machine = EM_X86_64;
        header.e_ehsize = sizeof(Elf64_Ehdr);
        header.e_shentsize = sizeof(Elf64_Shdr);
        header.e_shnum = 3;
        header.e_shstrndx = 1;
        // The note's header: 9 bytes of name (eight letters and a null), 8 of description, type 1.
        // The name is padded to 12, a multiple of four, so the note takes 12 + 12 + 8 = 32 bytes.
        const std::uint32_t note[3] = {9, 8, 1};
        notes.assign(reinterpret_cast<const char*>(note), sizeof note);
        notes.append("Quellary\0\0\0\0", 12);
        const std::uint16_t parts[4] = {2, 7, 1, 1234};
        notes.append(reinterpret_cast<const char*>(parts), sizeof parts);
        sections[1].sh_name = 1;
        sections[1].sh_type = SHT_STRTAB;
        sections[1].sh_offset = 64;
        sections[1].sh_size = names.size();
        sections[2].sh_name = 11;
        sections[2].sh_type = SHT_NOTE;
        sections[2].sh_offset = 100;
        sections[2].sh_size = notes.size();
        // The note ends at 100 + 32 = 132; 136 is the next multiple of 8, and Bytes() puts the
        // section headers there.
        header.e_shoff = 136;
    }

    std::string Bytes() const {
        std::string bytes(136, '\0');
        std::memcpy(bytes.data(), &header, sizeof header);
        bytes.replace(64, names.size(), names);
        bytes.replace(100, notes.size(), notes);
        bytes.append(reinterpret_cast<const char*>(sections), sizeof sections);
        if (cutTo != 0) bytes.resize(cutTo);
        return bytes;
    }
};

TEST(GetFileVersion64, ReadsTheNoteAndChecksEverySizeAgainstTheFile) {
    constexpr std::uint64_t kVersion = (2ULL << 48) | (7ULL << 32) | (1ULL << 16) | 1234;
    struct Case {
        const char* name;
        std::function<void(ElfFixture&)> edit;
        std::uint64_t expected;
    };
    // Cutting at 200 leaves one 64-byte section header of the three. An offset of 2^64 - 11 plus
    // 192 bytes of headers wraps to 181, which would look inside the 328-byte file. A name table
    // of 33 bytes loses just its final null, so the name still matches; 20 bytes end inside the
    // name.
    const Case cases[] = {
        {"sound", [](ElfFixture&) {}, kVersion},
        {"other note name", [](ElfFixture& f) { f.notes[12] = 'q'; }, 0},
        {"section headers cut off", [](ElfFixture& f) { f.cutTo = 200; }, 0},
        {"section headers past the end", [](ElfFixture& f) { f.header.e_shoff = 1ULL << 62; }, 0},
        {"header table wraps", [](ElfFixture& f) { f.header.e_shoff = ~0ULL - 10; }, 0},
        {"note larger than the file", [](ElfFixture& f) { f.sections[2].sh_size = 1ULL << 40; }, 0},
        {"description past the note", [](ElfFixture& f) { f.notes[4] = 100; }, 0},
        {"name table index outside", [](ElfFixture& f) { f.header.e_shstrndx = 5; }, 0},
        {"name offset outside", [](ElfFixture& f) { f.sections[2].sh_name = 4000; }, 0},
        {"name table not terminated", [](ElfFixture& f) { f.sections[1].sh_size = 33; }, kVersion},
        {"name table cut inside the name", [](ElfFixture& f) { f.sections[1].sh_size = 20; }, 0},
        {"32-bit class", [](ElfFixture& f) { f.header.e_ident[EI_CLASS] = ELFCLASS32; }, 0},
        {"no sections", [](ElfFixture& f) { f.header.e_shnum = 0; }, 0},
        {"odd entry size", [](ElfFixture& f) { f.header.e_shentsize = 40; }, 0},
    };
    ScratchFolder scratch;
    for (const Case& item : cases) {
        ElfFixture fixture;
        item.edit(fixture);
        WriteFileBytes(scratch / "program", fixture.Bytes());
        EXPECT_EQ(GetFileVersion64(QString::fromStdString((scratch / "program").string())),
                  item.expected)
            << item.name;
    }
    WriteFileBytes(scratch / "text", "not a program");
    EXPECT_EQ(GetFileVersion64(QString::fromStdString((scratch / "text").string())), 0u);
    EXPECT_EQ(GetFileVersion64(QString::fromStdString((scratch / "missing").string())), 0u);
    EXPECT_EQ(GetFileVersion64(QString::fromStdString(scratch.Path().string())), 0u);
}

TEST(GetFileVersion64, ReadsTheVersionTheBuildStampedIntoThisProgram) {
    EXPECT_EQ(GetFileVersion64(WideParamStr(0)), QUELLARY_STAMPED_VERSION);
}

}  // namespace
