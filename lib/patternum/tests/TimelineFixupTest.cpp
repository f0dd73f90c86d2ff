/*
 * Checks how the "|?" markers of a timeline template become a folder path and how the file is
 * rewritten in place. The first test hands text straight to the replacement. The others put a file
 * into a scratch folder, run PrepareTimeline on it and compare the returned result, and mostly the
 * bytes left on disk, with what is expected. The last test locks its folder through two helpers
 * and has to unlock it again on both of its ways out.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "TemplateFolders.h"
#include "TimelineFixup.h"
#include "base/xml/XmlHandle.h"

using testsupport::ReadFileBytes;
using testsupport::ScratchFolder;
using testsupport::WriteFileBytes;

TEST(ReplaceFolderMarkers, ReplacesTheFirstMarkerOfEachLineAndEndsLinesWithCrLf) {
    struct Case {
        const char16_t* text;
        const char16_t* expected;
    };
    // A line may end in LF or CRLF and comes out with CRLF, while a last line without an end gets
    // none: "1|?\n2|?\r\n3" gives "1X\r\n2X\r\n3". A lone "|" is no marker and stays.
    const Case cases[] = {
        {u"a|?b", u"aXb"},
        {u"|?|?", u"X|?"},
        {u"1|?\n2|?\r\n3", u"1X\r\n2X\r\n3"},
        {u"last\n", u"last\r\n"},
        {u"\n\n", u"\r\n\r\n"},
        {u"no marker", u"no marker"},
        {u"|", u"|"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReplaceFolderMarkers(c.text, u"X"), c.expected) << win::Utf16ToUtf8(c.text);
}

TEST(PrepareTimeline, WritesTheEscapedFolderOnceAndMarksTheFile) {
    ScratchFolder scratch;
    // "&", "<" and ">" must be escaped inside an XML attribute, and the two bytes C3 A9 are one
    // non-ASCII letter in UTF-8, so this name exercises both escaping and encoding.
    const auto folder = scratch / "A&B <Caf\xC3\xA9>";
    std::filesystem::create_directories(folder);
    const auto timeline = folder / "Template.xml";
    WriteFileBytes(timeline, kTimeline);

    ASSERT_EQ(PrepareTimeline(WidePath(timeline), WidePath(folder)), FixupResult::Prepared);
    const std::string prepared = ReadFileBytes(timeline);
    EXPECT_NE(prepared.find("<Template>AbsPath</Template>"), std::string::npos);
    EXPECT_EQ(prepared.find("|?Music"), std::string::npos);
    EXPECT_NE(prepared.find("|?b.jpg"), std::string::npos);  // a line's second marker stays
    // Holds only when the first LF directly follows a CR, say LF at 10 and CRLF at 9. Without any
    // line end the right side wraps from npos to 0 and the check fails too.
    EXPECT_EQ(prepared.find('\n'), prepared.find("\r\n") + 1);

    CXmlHandle reread;
    ASSERT_TRUE(reread.LoadFile(WidePath(timeline).c_str()))
        << win::Utf16ToUtf8(reread.GetResultText());
    reread.ResetAll();
    ASSERT_TRUE(reread.FindElement(u"TimeLineProgram") && reread.EnterElement());
    ASSERT_TRUE(reread.FindElement(u"Clip"));
    // Read back through the parser, the escapes are undone, so the attribute has to equal the
    // plain folder name.
    EXPECT_EQ(reread.GetAttribute(u"Path"), WidePath(folder) + u"/Music.mp3");

    EXPECT_EQ(PrepareTimeline(WidePath(timeline), WidePath(folder)), FixupResult::AlreadyPrepared);
    EXPECT_EQ(ReadFileBytes(timeline), prepared);
}

TEST(PrepareTimeline, KeepsTheFilesOwnEncoding) {
    ScratchFolder scratch;
    const auto timeline = scratch / "Template.xml";
    std::string utf16 = "\xFF\xFE";
    // The braces build a two-character string, the letter and then a zero byte, which is UTF-16
    // with the low byte first: 'A' becomes 41 00. This widening is right for ASCII text only.
    for (char c : std::string(kTimeline)) utf16 += std::string{c, '\0'};
    WriteFileBytes(timeline, utf16);
    ASSERT_EQ(PrepareTimeline(WidePath(timeline), u"/t\u00E9"), FixupResult::Prepared);
    const std::string written = ReadFileBytes(timeline);
    // Stops here on a file too short for the byte order mark and one unit; below two bytes, the
    // size arithmetic further down would wrap around.
    ASSERT_GE(written.size(), 4u);
    EXPECT_EQ(written.substr(0, 2), "\xFF\xFE");
    const std::u16string text(reinterpret_cast<const char16_t*>(written.data() + 2),
                              (written.size() - 2) / 2);
    EXPECT_NE(text.find(u"Path=\"/t\u00E9/Music.mp3\""), std::u16string::npos);
}

TEST(PrepareTimeline, LeavesUnreadableAndForeignFilesAlone) {
    ScratchFolder scratch;
    EXPECT_EQ(PrepareTimeline(WidePath(scratch / "missing.xml"), u"/t"), FixupResult::NotReadable);
    const auto broken = scratch / "broken.xml";
    // Neither element is closed, so the text is not well-formed.
    WriteFileBytes(broken, "<TimeLineProgram><Clip Path=\"|?a\">");
    EXPECT_EQ(PrepareTimeline(WidePath(broken), u"/t"), FixupResult::NotReadable);
    const auto foreign = scratch / "foreign.xml";
    // Well-formed, but the root is not TimeLineProgram; the marker inside must survive.
    WriteFileBytes(foreign, "<Other><Clip Path=\"|?a\"/></Other>");
    EXPECT_EQ(PrepareTimeline(WidePath(foreign), u"/t"), FixupResult::NotReadable);
    EXPECT_EQ(ReadFileBytes(foreign), "<Other><Clip Path=\"|?a\"/></Other>");
    // The marker closing the declaration: replaced, it would leave the declaration unended.
    const auto markup = scratch / "markup.xml";
    // With "/t" put in, the start would read "<?/t>", which has no "?>" left.
    WriteFileBytes(markup, "<?|?><TimeLineProgram/>");
    EXPECT_EQ(PrepareTimeline(WidePath(markup), u"/t"), FixupResult::NotReadable);
    EXPECT_EQ(ReadFileBytes(markup), "<?|?><TimeLineProgram/>");
}

namespace {

// Makes a folder refuse new files, also for root where the file system allows it. False when
// that cannot be arranged here.
bool MakeReadOnly(const std::filesystem::path& folder) {
    ::chmod(folder.c_str(), 0555);
    // Permission bits do not stop root, so root needs the immutable attribute as well.
    if (::geteuid() == 0) {
        const std::string command = "chattr +i '" + folder.string() + "' 2>/dev/null";
        if (std::system(command.c_str()) != 0) return false;
    }
    // Only an attempt to create a file shows whether the lock works, since some file systems
    // ignore the mode.
    const std::string probe = (folder / "probe").string();
    FILE* file = std::fopen(probe.c_str(), "w");
    if (file) {
        std::fclose(file);
        std::remove(probe.c_str());
    }
    return file == nullptr;
}

void MakeWritable(const std::filesystem::path& folder) {
    // The attribute has to go first: while a folder is immutable, its mode cannot be changed
    // either.
    if (::geteuid() == 0) {
        const std::string command = "chattr -i '" + folder.string() + "' 2>/dev/null";
        [[maybe_unused]] const int ignored = std::system(command.c_str());
    }
    ::chmod(folder.c_str(), 0755);
}

}  // namespace

TEST(PrepareTimeline, ReadOnlyFolderReportsTheFailedWriteAndKeepsTheFile) {
    ScratchFolder scratch;
    const auto folder = scratch / "locked";
    std::filesystem::create_directories(folder);
    WriteFileBytes(folder / "Template.xml", kTimeline);
    if (!MakeReadOnly(folder)) {
        // The mode was already changed before the helper gave up, so it is undone before skipping.
        MakeWritable(folder);
        GTEST_SKIP() << "this file system cannot make a folder read-only for this user";
    }
    // Only the folder is locked, not the file in it, so the expected failure relies on the write
    // needing a new entry in the folder. Result and bytes are collected first and the folder is
    // unlocked before anything is compared.
    const FixupResult result = PrepareTimeline(WidePath(folder / "Template.xml"), WidePath(folder));
    const std::string after = ReadFileBytes(folder / "Template.xml");
    MakeWritable(folder);
    EXPECT_EQ(result, FixupResult::WriteFailed);
    EXPECT_EQ(after, kTimeline);
}
