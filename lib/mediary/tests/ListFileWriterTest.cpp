// The media list written entry by entry: the same file as the XML handle writes for a document of
// those entries, and a list not written whole leaves the old file as it was.
#include "ListFileWriter.h"
#include "MediaryFixtures.h"
#include "base/xml/XmlHandle.h"

namespace mediarytest {
namespace {

// The file the XML handle writes for a list of the entries.
std::string HandleWritten(const fs::path& path, const std::vector<std::u16string>& entries) {
    CXmlHandle xml;
    EXPECT_TRUE(xml.SetElementDataByName(u"AVFileResource", nullptr) && xml.EnterElement() &&
                xml.SetElementDataByName(u"AVFileResArray", nullptr) && xml.EnterElement());
    for (const std::u16string& entry : entries) xml.AddSubDocument(entry.c_str());
    EXPECT_TRUE(xml.SaveFile(WidePath(path).c_str()));
    return testsupport::ReadFileBytes(path);
}

TEST(ListFileWriter, WritesTheFileTheHandleWritesForTheEntries) {
    testsupport::ScratchFolder scratch;
    const std::u16string entry =
        u"<ResourceItem>\r\n<FilePath>/m/\u00e9t\u00e9 &amp; \U0001F600.jpg"
        u"</FilePath>\r\n<Alias>\u00e9t\u00e9</Alias>\r\n</ResourceItem>";
    const std::vector<std::vector<std::u16string>> lists = {
        {},
        {entry},
        {entry, u"\r\n  " + entry + u"\r\n", u"<ResourceItem><Alias>b</Alias></ResourceItem>"},
    };
    for (const std::vector<std::u16string>& entries : lists) {
        SCOPED_TRACE(std::to_string(entries.size()) + " entries");
        const fs::path file = scratch / "AVFileResource.xml";
        CListFileWriter writer;
        ASSERT_EQ(writer.Open(file.string()), 0);
        for (const std::u16string& text : entries) ASSERT_EQ(writer.Add(text), 0);
        ASSERT_EQ(writer.Commit(), 0);
        EXPECT_EQ(testsupport::ReadFileBytes(file), HandleWritten(scratch / "handle.xml", entries));
    }
}

// A list not written whole (here never committed) is not put in place, and leaves nothing beside
// the old list.
TEST(ListFileWriter, AListNotWrittenWholeLeavesTheOldFile) {
    testsupport::ScratchFolder scratch;
    const fs::path file = scratch / "AVFileResource.xml";
    testsupport::WriteFileBytes(file, "the old list");
    {
        CListFileWriter writer;
        ASSERT_EQ(writer.Open(file.string()), 0);
        ASSERT_EQ(writer.Add(u"<ResourceItem/>"), 0);
    }
    EXPECT_EQ(testsupport::ReadFileBytes(file), "the old list");
    EXPECT_EQ(std::distance(fs::directory_iterator(scratch.Path()), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace mediarytest
