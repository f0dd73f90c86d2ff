// Files: byte-order marks, declared encodings, UTF-8 detection, NUL removal, writing back in the
// same form, the encoding-name table, and file errors.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <filesystem>
#include <string>

#include "base/xml/XmlCodePages.h"
#include "base/xml/XmlDoc.h"
#include "base/xml/XmlTextFile.h"
#include "testsupport/ScratchFolder.h"
#include "win/codepage.h"

using testsupport::ReadFileBytes;
using testsupport::ScratchFolder;
using testsupport::WidePath;
using testsupport::WriteFileBytes;

namespace {

// Text in 16- or 32-bit units of either byte order.
std::string Units(std::u16string_view text, int size, bool bigEndian) {
    // With size 2 the units go out as they stand, so a surrogate pair stays two units. With size 4
    // a high surrogate is joined with the unit after it, so the text passed in must not end in a
    // lone high surrogate.
    std::string bytes;
    std::u32string points;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // The clef D834 DD1E gives 0x10000 + (0x34 << 10) + 0x11E = 0x1D11E, one 32-bit unit. The
        // inner ++i consumes the low surrogate, which the loop would otherwise write again as a
        // unit of its own.
        if (size == 4 && c >= 0xD800 && c <= 0xDBFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        for (int k = 0; k < size; ++k) {
            // The euro sign 20AC becomes AC 20 with shifts 0 and 8, and 20 AC in big-endian order
            // with shifts 8 and 0. Shifting the value instead of copying memory keeps the result
            // independent of the byte order of the machine that runs the test.
            const int shift = bigEndian ? 8 * (size - 1 - k) : 8 * k;
            bytes.push_back(static_cast<char>((c >> shift) & 0xFF));
        }
    }
    return bytes;
}

// Data of the first top-level element. The reset comes first because a find on CXmlDoc goes on
// from the current position, and the null name matches an element of any name. The call moves the
// document's positions, so a test that relies on them must set them again.
std::u16string RootData(CXmlDoc& doc) {
    doc.ResetAll();
    doc.FindElement(nullptr);
    return doc.GetDataAt(doc.GetCurrentPos());
}

// One document in one encoding. The bytes are both what is loaded and what a save must write back.
// Flags and log are the state right after the load, before a save logs its own steps.
struct RoundTrip {
    const char* label;
    std::string bytes;
    std::u16string data;
    DWORD flags;
    std::u16string log;
};

}  // namespace

// Data, flags, log and rewritten bytes are checked together because a wrongly chosen encoding can
// stay hidden in one of them: plain ASCII markup, for example, reads the same as UTF-8 and as
// ISO-8859-1.
TEST(XmlFiles, EveryEncodingReadsAndWritesBackTheSameBytes) {
    // The three characters take 2, 3 and 4 bytes in UTF-8 but 1, 1 and 2 units in UTF-16, 9
    // against 4 in total, so a length counted in the wrong unit shows up in the log.
    const std::u16string music = u"\u00E9\u20AC\xD834\xDD1E";  // é, €, a clef (surrogate pair)
    // Shared by the little-endian and the big-endian case: the declaration says plain UTF-16, and
    // the byte order is told by the mark in front.
    const std::u16string utf16Text =
        u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<a>" + music + u"</a>\r\n";
    const std::u16string utf32Text =
        u"<?xml version=\"1.0\" encoding=\"UTF-32\"?>\r\n<a>" + music + u"</a>\r\n";
    // The logged lengths leave out the mark and count units of the encoding named beside them. The
    // first case has 38 units of declaration, 2 of line break, 7 of tags, 9 bytes of data and 2 of
    // line break, 58 in all; as UTF-16 the data is 4 units, which gives 53. UTF-32 counts the clef
    // once, hence 53 there against 54 in UTF-16. A declared name is logged before the length and
    // in its own spelling, a detected UTF-8 after it.
    const RoundTrip cases[] = {
        {"UTF-8 with mark",
         "\xEF\xBB\xBF<?xml version=\"1.0\" "
         "encoding=\"UTF-8\"?>\r\n<a>\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E</a>\r\n",
         music, XML_DOC_UTF8_BOM,
         u"<bom/><read encoding=\"UTF-8\" length=\"58\"/><converted_to encoding=\"UTF-16\" "
         u"length=\"53\"/>"},
        {"UTF-8 declared, no mark",
         "<?xml version=\"1.0\" encoding=\"utf-8\"?><a>\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E</a>",
         music, 0,
         u"<read encoding=\"utf-8\" length=\"54\"/><converted_to encoding=\"UTF-16\" "
         u"length=\"49\"/>"},
        {"UTF-8 starting with '<', nothing declared", "<a>\xC3\xA9</a>", u"\u00E9", 0,
         u"<read length=\"9\" encoding=\"UTF-8\"/><converted_to encoding=\"UTF-16\" "
         u"length=\"8\"/>"},
        {"UTF-16LE with mark", "\xFF\xFE" + Units(utf16Text, 2, false), music, XML_DOC_UTF16LE_BOM,
         u"<bom/><read encoding=\"UTF-16LE\" length=\"54\"/>"},
        {"UTF-16BE with mark", "\xFE\xFF" + Units(utf16Text, 2, true), music, XML_DOC_UTF16BE_BOM,
         u"<bom/><read encoding=\"UTF-16BE\" length=\"54\"/><endian_swap/>"},
        {"ISO-8859-1 declared in lower case",
         "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><a>caf\xE9</a>", u"caf\u00E9", 0,
         u"<read encoding=\"iso-8859-1\" length=\"54\"/><converted_to encoding=\"UTF-16\" "
         u"length=\"54\"/>"},
        {"ISO-8859-1 declared in upper case",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xE9</a>", u"\u00E9", 0,
         u"<read encoding=\"ISO-8859-1\" length=\"51\"/><converted_to encoding=\"UTF-16\" "
         u"length=\"51\"/>"},
        {"UTF-32 declared", Units(utf32Text, 4, false), music, 0,
         u"<read encoding=\"UTF-32\" length=\"53\"/><converted_to encoding=\"UTF-16\" "
         u"length=\"54\"/>"},
    };
    for (const RoundTrip& c : cases) {
        ScratchFolder scratch;
        const auto file = scratch / "doc.xml";
        WriteFileBytes(file, c.bytes);
        CXmlDoc doc;
        // The checks below need a loaded document, so a failed load ends the test here and prints
        // the readable log with the label.
        ASSERT_TRUE(doc.LoadFile(WidePath(file).c_str()))
            << c.label << ": " << win::Utf16ToUtf8(doc.GetResultText());
        EXPECT_EQ(RootData(doc), c.data) << c.label;
        EXPECT_EQ(doc.GetDocFlags(), c.flags) << c.label;
        // The log has to be compared before the save, which puts its own entries, such as the
        // write step, into what GetResultLog returns.
        EXPECT_EQ(doc.GetResultLog(), c.log) << c.label;
        // The save is given no encoding, so the mark, the byte order and the code page must come
        // from what the document kept from its load. Writing over the file just read makes the
        // comparison below a true round trip.
        ASSERT_TRUE(doc.SaveFile(WidePath(file).c_str())) << c.label;
        EXPECT_EQ(ReadFileBytes(file), c.bytes) << c.label;
        // The same bytes already in memory read the same.
        CXmlDoc inMemory;
        // A flag that is wrong for most of the cases is set beforehand. LoadBytes must replace it
        // with what the bytes show, down to 0 where there is no mark; a flag left over would fail
        // the comparison with c.flags below.
        inMemory.SetDocFlags(XML_DOC_UTF16LE_BOM);
        ASSERT_TRUE(inMemory.LoadBytes(c.bytes)) << c.label;
        EXPECT_EQ(RootData(inMemory), c.data) << c.label;
        EXPECT_EQ(inMemory.GetDocFlags(), c.flags) << c.label;
        EXPECT_EQ(inMemory.GetResultLog(), c.log) << c.label;
    }
}

TEST(XmlFiles, UndeclaredTextFallsBackToDetection) {
    // With no usable declaration the bytes decide. E9 opens a three-byte UTF-8 sequence, so E9 80
    // followed by '<' is not valid UTF-8 and is read as ANSI, where 80 is the euro sign. The
    // utf8_detection entry appears for text that starts with a space or is not valid UTF-8, but
    // not after an unknown declared name, which goes straight to ANSI. The NUL case needs the
    // explicit length 11, since a plain literal would end at the first NUL; 11 bytes less 2 NULs
    // leave the 9 units logged.
    const struct {
        const char* label;
        std::string bytes;
        std::u16string data;
        std::u16string log;
    } cases[] = {
        {"valid UTF-8 after a space", " <a>\xC3\xA9</a>", u"\u00E9",
         u"<read length=\"10\" encoding=\"UTF-8\"/><utf8_detection/>"
         u"<converted_to encoding=\"UTF-16\" length=\"9\"/>"},
        {"ANSI after a space", " <a>\xE9\x80</a>", u"\u00E9\u20AC",
         u"<read length=\"10\"/><utf8_detection/><converted_to encoding=\"UTF-16\" "
         u"length=\"10\"/>"},
        {"ANSI starting with '<'", "<a>\xE9</a>", u"\u00E9",
         u"<read length=\"8\"/><utf8_detection/><converted_to encoding=\"UTF-16\" length=\"8\"/>"},
        {"unknown declared name means ANSI",
         "<?xml version=\"1.0\" encoding=\"x-no-such\"?><a>\xE9</a>", u"\u00E9",
         u"<read encoding=\"x-no-such\" length=\"50\"/><converted_to encoding=\"UTF-16\" "
         u"length=\"50\"/>"},
        {"NUL bytes are removed", std::string("<a>x\0y\0</a>", 11), u"xy",
         u"<read length=\"11\" encoding=\"UTF-8\"/><nulls_removed count=\"2\"/>"
         u"<converted_to encoding=\"UTF-16\" length=\"9\"/>"},
        {"UTF-16 without mark", Units(u"<?xml version=\"1.0\"?><a>\u00E9</a>", 2, false), u"\u00E9",
         u"<read encoding=\"UTF-16LE\" length=\"29\"/>"},
        {"UTF-16BE without mark", Units(u"<?xml version=\"1.0\"?><a>\u00E9</a>", 2, true),
         u"\u00E9", u"<read encoding=\"UTF-16BE\" length=\"29\"/><endian_swap/>"},
    };
    for (const auto& c : cases) {
        ScratchFolder scratch;
        WriteFileBytes(scratch / "doc.xml", c.bytes);
        CXmlDoc doc;
        ASSERT_TRUE(doc.LoadFile(WidePath(scratch / "doc.xml").c_str())) << c.label;
        // RootData changes positions but not the log, so the order of these two checks does not
        // matter.
        EXPECT_EQ(RootData(doc), c.data) << c.label;
        EXPECT_EQ(doc.GetResultLog(), c.log) << c.label;
    }
}

TEST(XmlFiles, ReadableLogNamesEachStep) {
    ScratchFolder scratch;
    // Ten bytes: a space, the start tag, x, a NUL and the end tag. The explicit count keeps the
    // NUL in the string. The leading space brings in the detection step, so one short file shows
    // the removal, the detection and the conversion in one sentence.
    WriteFileBytes(scratch / "doc.xml", std::string(" <a>x\0</a>", 10));
    CXmlDoc doc;
    doc.LoadFile(WidePath(scratch / "doc.xml").c_str());
    EXPECT_EQ(doc.GetResultText(),
              u"UTF-8 length 10 removed 1 nulls (used UTF-8 detection) to UTF-16 length 9");
    WriteFileBytes(scratch / "bom.xml", "\xEF\xBB\xBF<a/>");
    // The same document is loaded again, so this also checks that the second load starts a new
    // result instead of adding to the first. The length is 4 because the three bytes of the mark
    // are not counted.
    doc.LoadFile(WidePath(scratch / "bom.xml").c_str());
    EXPECT_EQ(doc.GetResultText(), u"BOM + UTF-8 length 4 to UTF-16 length 4");
}

// An empty text has no root element, so the load returns false although the file was read without
// an error. The log therefore holds the usual read steps and no file_error entry; a file of
// nothing but a mark still reports the encoding that the mark names.
TEST(XmlFiles, EmptyFilesReadAsEmptyText) {
    const struct {
        std::string bytes;
        std::u16string log;
    } cases[] = {
        {"",
         u"<read length=\"0\" encoding=\"UTF-8\"/><utf8_detection/>"
         u"<converted_to encoding=\"UTF-16\" length=\"0\"/>"},
        {"\xFF\xFE", u"<bom/><read encoding=\"UTF-16LE\" length=\"0\"/>"},
    };
    for (const auto& c : cases) {
        ScratchFolder scratch;
        WriteFileBytes(scratch / "doc.xml", c.bytes);
        CXmlDoc doc;
        EXPECT_FALSE(doc.LoadFile(WidePath(scratch / "doc.xml").c_str()));
        EXPECT_TRUE(doc.GetDocText().empty());
        EXPECT_EQ(doc.GetResultLog(), c.log);
    }
}

TEST(XmlFiles, UnencodableCharactersAreReportedAsLost) {
    ScratchFolder scratch;
    // ISO-8859-1 has E9 for the accented letter but no euro sign.
    CXmlDoc doc(u"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\u00E9\u20AC</a>");
    // A lost character does not make the save fail. The caller learns of it from the
    // conversion_loss entry, so a true result alone does not mean that the file holds the whole
    // text.
    ASSERT_TRUE(doc.SaveFile(WidePath(scratch / "doc.xml").c_str()));
    EXPECT_EQ(ReadFileBytes(scratch / "doc.xml"),
              "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xE9?</a>");
    // Both lengths are 52 because the question mark stands in for the euro sign one for one: 43
    // units of declaration, 7 of tags and 2 of data.
    EXPECT_EQ(doc.GetResultLog(),
              u"<converted_from encoding=\"UTF-16\" length=\"52\"/><conversion_loss/>"
              u"<write encoding=\"ISO-8859-1\" length=\"52\"/>");
    EXPECT_EQ(doc.GetResultText(),
              u"UTF-16 length 52 to (chars lost in conversion!) ISO-8859-1 length 52");
}

TEST(XmlFiles, MissingFileLeavesAnEmptyDocumentAndTheSystemsWords) {
    ScratchFolder scratch;
    // The document starts with content so that the check for empty text proves that a failed load
    // drops the old text.
    CXmlDoc doc(u"<old/>");
    EXPECT_FALSE(doc.LoadFile(WidePath(scratch / "missing.xml").c_str()));
    EXPECT_TRUE(doc.GetDocText().empty());
    EXPECT_EQ(doc.GetResultLog(), u"<file_error msg=\"No such file or directory\" n=\"2\"/>");
    // A folder can be opened on some systems and fails at the read instead, so it is a case of its
    // own beside the missing file.
    EXPECT_FALSE(doc.LoadFile(WidePath(scratch.Path()).c_str()));
    EXPECT_EQ(doc.GetResultText(), u"Is a directory");
    const auto fifo = scratch / "fifo";
    // Opening a FIFO for reading normally waits until a writer opens the other end. Nothing writes
    // here, so a load that waited would hang the test instead of failing it.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(doc.LoadFile(WidePath(fifo).c_str()))
        << "a FIFO without writer is refused at once";
    EXPECT_EQ(doc.GetResultText(), u"Invalid argument");
}

// What kept a file from loading, told from the result log, for the callers' messages.
TEST(XmlFiles, TheLoadFaultNamesWhatKeptTheFileFromLoading) {
    ScratchFolder scratch;
    const auto file = scratch / "doc.xml";
    // CutShort stands for text that stops while something is still open. That is an element
    // without its end tag, or, before any root, a text that begins with an XML declaration and
    // then ends or breaks off inside a tag. Without the declaration an unfinished first tag, as in
    // "<nothing", counts as not well formed, since the file may be no XML at all. An end tag that
    // does not match, as in "<a><b></a>", is not a cut.
    const struct {
        const char* text;
        XmlLoadFault fault;
    } cases[] = {
        {"<a><b/></a>", XmlLoadFault::None},
        {"", XmlLoadFault::Empty},
        {" \r\n\t", XmlLoadFault::Empty},
        {"<a><b/>", XmlLoadFault::CutShort},
        {"<a><b><c x=\"1\"", XmlLoadFault::CutShort},
        {"<a><b/></a><a><b>", XmlLoadFault::CutShort},
        // Cut before the root element: after the declaration, or inside it or the root's tag.
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n", XmlLoadFault::CutShort},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", XmlLoadFault::CutShort},
        {"<?xml version=\"1.0\" enco", XmlLoadFault::CutShort},
        {"<?xml version=\"1.0\"?>\n<!-- made by hand -->\n<TimeLine", XmlLoadFault::CutShort},
        {"<?xml version=\"1.0\"?>\nhello, world", XmlLoadFault::NotWellFormed},
        {"<?xml version=\"1.0\"?>\n</a>", XmlLoadFault::NotWellFormed},
        {"<nothing", XmlLoadFault::NotWellFormed},
        {"hello, world", XmlLoadFault::NotWellFormed},
        {"\xFF\xD8\xFF\xE0 JFIF <a b=\"", XmlLoadFault::NotWellFormed},
        {"not xml <<<", XmlLoadFault::NotWellFormed},
        {"<a><b></a>", XmlLoadFault::NotWellFormed},
        {"<a/><b/>", XmlLoadFault::NotWellFormed},
    };
    for (const auto& c : cases) {
        WriteFileBytes(file, c.text);
        CXmlDoc doc;
        // The return value and the fault must agree: a load succeeds exactly where the fault is
        // None.
        EXPECT_EQ(doc.LoadFile(WidePath(file).c_str()), c.fault == XmlLoadFault::None) << c.text;
        EXPECT_EQ(doc.GetLoadFault(), c.fault) << c.text;
    }
    // A file that cannot be read keeps the reader's error number, so callers can name the cause.
    const auto fifo = scratch / "fifo.xml";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The second path uses doc.xml, left on disk by the loop above, as if it were a folder.
    // Reading /dev/zero never reaches an end, so it has to be refused for not being a regular
    // file, with the same error number as the FIFO.
    const struct {
        std::filesystem::path path;
        int error;
    } unreadable[] = {
        {scratch / "missing.xml", ENOENT},
        {file / "below", ENOTDIR},
        {scratch.Path(), EISDIR},
        {fifo, EINVAL},
        {"/dev/zero", EINVAL},
    };
    // One document takes the failures in turn, so each error number has to replace the one before
    // it.
    CXmlDoc doc;
    for (const auto& c : unreadable) {
        EXPECT_FALSE(doc.LoadFile(WidePath(c.path).c_str())) << c.path;
        EXPECT_EQ(doc.GetLoadFault(), XmlLoadFault::Unreadable) << c.path;
        EXPECT_EQ(doc.GetFileError(), c.error) << c.path;
    }
    WriteFileBytes(file, "<a/>");
    EXPECT_TRUE(doc.LoadFile(WidePath(file).c_str()));
    // A load that succeeds clears the number left by the failures above.
    EXPECT_EQ(doc.GetFileError(), 0);
    EXPECT_FALSE(doc.SaveFile(WidePath(scratch / "none" / "doc.xml").c_str()));
    EXPECT_EQ(doc.GetFileError(), ENOENT) << "a write keeps its error number too";
    // A sparse file past the cap: refused from its size, nothing is read.
    WriteFileBytes(file, "<a/>");
    // Growing the file this way puts it one byte over the cap without writing that much data.
    std::filesystem::resize_file(file, XmlTextFile::kMaxFileBytes + 1);
    EXPECT_FALSE(doc.LoadFile(WidePath(file).c_str()));
    EXPECT_EQ(doc.GetLoadFault(), XmlLoadFault::TooLarge);
}

TEST(XmlFiles, SaveReplacesTheFileWholeOrNotAtAll) {
    ScratchFolder scratch;
    const auto file = scratch / "doc.xml";
    WriteFileBytes(file, "old");
    CXmlDoc doc(u"<a>new</a>");
    ASSERT_TRUE(doc.SaveFile(WidePath(file).c_str()));
    EXPECT_EQ(ReadFileBytes(file), "<a>new</a>");
    // The scratch folder held one file before the save, so a second entry could only come from the
    // save itself.
    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(scratch.Path())) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 1) << "no temporary file is left behind";

    // A target that cannot be replaced: the write fails and the old content stays.
    const auto folder = scratch / "folder";
    std::filesystem::create_directory(folder);
    WriteFileBytes(folder / "inside", "kept");
    EXPECT_FALSE(doc.SaveFile(WidePath(folder).c_str()));
    EXPECT_EQ(ReadFileBytes(folder / "inside"), "kept");
    EXPECT_NE(doc.GetResultLog().find(u"<file_error"), std::u16string::npos);
    EXPECT_FALSE(doc.SaveFile(WidePath(scratch / "no-such-folder" / "doc.xml").c_str()));
    entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(scratch.Path())) {
        (void)entry;
        ++entries;
    }
    // The two entries are doc.xml and the folder; the iterator does not descend, so the file
    // inside is not counted. A third entry would be something that one of the two failed saves
    // left behind.
    EXPECT_EQ(entries, 2);
}

TEST(XmlFiles, ReadAndWriteTextFileWorkOnATextOfTheirOwn) {
    ScratchFolder scratch;
    const auto file = WidePath(scratch / "doc.xml");
    // The flags go both ways: WriteTextFile takes from them which mark and byte order to write,
    // and ReadTextFile stores in them what it found.
    DWORD flags = XML_DOC_UTF16LE_BOM;
    std::u16string log;
    ASSERT_TRUE(CXmlDoc::WriteTextFile(file.c_str(), u"<a>\u00E9</a>", &flags, &log));
    EXPECT_EQ(ReadFileBytes(scratch / "doc.xml"), "\xFF\xFE" + Units(u"<a>\u00E9</a>", 2, false));
    EXPECT_EQ(log, u"<bom/><write encoding=\"UTF-16LE\" length=\"8\"/>");
    std::u16string text;
    // Cleared so that the value checked below can only come from the read. The null log shows that
    // a caller may do without one.
    flags = 0;
    ASSERT_TRUE(CXmlDoc::ReadTextFile(file.c_str(), text, &flags, nullptr));
    EXPECT_EQ(text, u"<a>\u00E9</a>");
    EXPECT_EQ(flags, XML_DOC_UTF16LE_BOM);
}

TEST(XmlFiles, EncodingNamesMapToCodePages) {
    // An empty name and an unknown name give different results: the first means ANSI, the second
    // is reported as unknown and left to the caller. The last case is "utf-8" padded with 95
    // spaces to 100 units. One trailing space is accepted, as in "cp1256 ", but a name of this
    // length is refused and not trimmed down to a known one.
    const struct {
        std::u16string name;
        int codePage;
    } cases[] = {
        {u"", CODEPAGE_ANSI},
        {u"UTF-8", 65001},
        {u"utf8", 65001},
        {u"ISO-8859-1", 28591},
        {u"Latin1", 28591},
        {u"windows-1252", 1252},
        {u"cp1256 ", 1256},
        {u"Shift_JIS", 932},
        {u"UTF-16", 1200},
        {u"UTF-32", 12000},
        {u"UTF-32BE", 12001},
        {u"UTF-32-odd", 12000},
        {u"no-such-name", CODEPAGE_UNKNOWN},
        {u"x-iscii-de", CODEPAGE_UNKNOWN},  // in the table, unknown to iconv
        {std::u16string(99, u'a'), CODEPAGE_UNKNOWN},
        {u"utf-8" + std::u16string(95, u' '), CODEPAGE_UNKNOWN},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CodePageFromName(c.name), c.codePage) << win::Utf16ToUtf8(c.name);
}

TEST(XmlFiles, DeclaredEncodingComesFromTheDeclarationOrAnHtmlHead) {
    // The declaration counts only at the very first unit: one space before it, or an element, and
    // the result is empty. For HTML the charset is taken from a meta element inside the head; one
    // that comes after the head has been closed, or without a head, gives nothing.
    const struct {
        std::u16string text;
        std::u16string encoding;
    } cases[] = {
        {u"<?xml version='1.0' encoding='ISO-8859-1'?><a/>", u"ISO-8859-1"},
        {u"<?xml version='1.0'?><a/>", u""},
        {u" <?xml version='1.0' encoding='x'?><a/>", u""},
        {u"<a/><?xml encoding='x'?>", u""},
        {u"<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
         u"charset=windows-1251\">"
         u"</head></html>",
         u"windows-1251"},
        {u"<html><head></head><meta http-equiv=\"Content-Type\" content=\"charset=x\"></html>",
         u""},
        {u"<html><meta http-equiv=\"content-type\" content=\"charset=x\"></html>", u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetDeclaredEncoding(c.text), c.encoding) << win::Utf16ToUtf8(c.text);
}
