/*
 * Writes small customization files into a scratch folder, loads them through LoadCustomizeXMLFileW
 * and checks what ReadCustomizeInfoW then returns. The loaded table is shared by the whole
 * process, so each test loads its own file before it reads and relies on no earlier test. Lookups
 * go mostly through ReadKey, whose pre-filled buffers reveal a call that failed to clear them.
 */
#include <gtest/gtest.h>

#include <string>

#include "testsupport/ScratchFolder.h"
#include "toolbin/Toolbin.h"

namespace {

using testsupport::ScratchFolder;
using testsupport::WidePath;
using testsupport::WriteFileBytes;

// Several entries exercise a parsing rule: the second PID (9999) must lose to the first, the
// blanks and line break around the ENG address are trimmed, and a key without Type reads back as
// "string". The bytes c3 bc are UTF-8 for U+00FC.
const char kTwoLanguages[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<Customization>\n"
    "  <Language Name=\"ENG\">\n"
    "    <Key Name=\"PID\">1001</Key>\n"
    "    <Key Name=\"HomePage\" Type=\"String\">  https://example.com/home?a=1&amp;b=2\n  </Key>\n"
    "    <Key Name=\"Count\" Type=\"dword\">7</Key>\n"
    "    <Key Name=\"PID\">9999</Key>\n"
    "  </Language>\n"
    "  <Language Name=\"deu\">\n"
    "    <Key Name=\"HomePage\">https://example.de/\xc3\xbc</Key>\n"
    "  </Language>\n"
    "</Customization>\n";

struct Read {
    bool found;
    std::u16string value;
    std::u16string type;
};

// The sizes are only what the callee is told; the arrays stay at 1024 and 128 characters, so
// larger arguments would let it write past them.
Read ReadKey(const char16_t* key, const char16_t* language, DWORD valueSize = 1024,
             DWORD typeSize = 128) {
    char16_t value[1024] = u"stale";
    char16_t type[128] = u"stale";
    const bool found = ReadCustomizeInfoW(key, language, value, valueSize, type, typeSize);
    return {found, value, type};
}

TEST(CustomizeFile, ReadsValuesAndTypesByLanguageWithoutRegardToCase) {
    ScratchFolder scratch;
    WriteFileBytes(scratch / "Customization.xml", kTwoLanguages);
    ASSERT_TRUE(LoadCustomizeXMLFileW(WidePath(scratch / "Customization.xml").c_str()));

    struct Case {
        const char16_t* key;
        const char16_t* language;
        bool found;
        std::u16string value;
        std::u16string type;
    };
    // There is no fallback between languages: PID exists under ENG, yet asking for it under DEU
    // finds nothing.
    const Case cases[] = {
        {u"PID", u"ENG", true, u"1001", u"string"},  // the first of two keys wins
        {u"pid", u"eng", true, u"1001", u"string"},
        {u"HomePage", u"ENG", true, u"https://example.com/home?a=1&b=2", u"String"},
        {u"Count", u"ENG", true, u"7", u"dword"},
        {u"HOMEPAGE", u"DEU", true, u"https://example.de/\u00fc", u"string"},
        {u"PID", u"DEU", false, u"", u""},
        {u"HomePage", u"FRA", false, u"", u""},
        {u"Missing", u"ENG", false, u"", u""},
    };
    for (const Case& c : cases) {
        const Read read = ReadKey(c.key, c.language);
        EXPECT_EQ(read.found, c.found) << std::u16string(c.key).size();
        EXPECT_EQ(read.value, c.value);
        EXPECT_EQ(read.type, c.type);
    }
    // Without a type buffer only the value is copied.
    char16_t value[16] = {};
    EXPECT_TRUE(ReadCustomizeInfoW(u"PID", u"ENG", value, 16, nullptr, 0));
    EXPECT_EQ(std::u16string(value), u"1001");
}

TEST(CustomizeFile, AValueOrTypeThatDoesNotFitIsNotCut) {
    ScratchFolder scratch;
    WriteFileBytes(scratch / "Customization.xml", kTwoLanguages);
    ASSERT_TRUE(LoadCustomizeXMLFileW(WidePath(scratch / "Customization.xml").c_str()));
    // "1001" needs 5 characters with its terminating 0, so 5 is the smallest size that works and 4
    // fails.
    EXPECT_EQ(ReadKey(u"PID", u"ENG", 5).value, u"1001");
    const Read shortValue = ReadKey(u"PID", u"ENG", 4);
    EXPECT_FALSE(shortValue.found);
    EXPECT_EQ(shortValue.value, u"");
    // "string" needs 7 characters. The value has already been copied when the type fails to fit in
    // 6, so this checks that it is emptied again.
    const Read shortType = ReadKey(u"PID", u"ENG", 1024, 6);
    EXPECT_FALSE(shortType.found);
    EXPECT_EQ(shortType.value, u"");
    EXPECT_EQ(shortType.type, u"");
    char16_t value[8];
    // Size 0 is refused before anything is written, so the uninitialised buffer is never touched.
    EXPECT_FALSE(ReadCustomizeInfoW(u"PID", u"ENG", value, 0, nullptr, 0));
    EXPECT_FALSE(ReadCustomizeInfoW(nullptr, u"ENG", value, 8, nullptr, 0));
}

// A failed load leaves nothing of the file loaded before.
TEST(CustomizeFile, RefusedFilesLeaveNothingLoaded) {
    ScratchFolder scratch;
    const auto good = scratch / "good.xml";
    WriteFileBytes(good, kTwoLanguages);
    WriteFileBytes(scratch / "broken.xml",
                   "<Customization><Language Name=\"ENG\"><Key Name=\"PID\">1");
    WriteFileBytes(
        scratch / "other-root.xml",
        "<Settings><Language Name=\"ENG\"><Key Name=\"PID\">1</Key></Language></Settings>");
    // Well formed, so only its size can get it refused: the filler alone equals the cap and the
    // tags push it over.
    std::string large = "<Customization><Language Name=\"ENG\"><Key Name=\"PID\">";
    large += std::string(kCustomizeFileCap, 'x');
    large += "</Key></Language></Customization>";
    WriteFileBytes(scratch / "large.xml", large);
    std::filesystem::create_directory(scratch / "folder.xml");

    for (const char* name :
         {"missing.xml", "broken.xml", "other-root.xml", "large.xml", "folder.xml"}) {
        // Reloaded on every pass, because the previous refusal emptied the table and the next one
        // needs something to clear.
        ASSERT_TRUE(LoadCustomizeXMLFileW(WidePath(good).c_str()));
        ASSERT_TRUE(ReadKey(u"PID", u"ENG").found);
        EXPECT_FALSE(LoadCustomizeXMLFileW(WidePath(scratch / name).c_str())) << name;
        EXPECT_FALSE(ReadKey(u"PID", u"ENG").found) << name;
    }
    EXPECT_FALSE(LoadCustomizeXMLFileW(u""));
    EXPECT_FALSE(LoadCustomizeXMLFileW(nullptr));
}

}  // namespace
