// CXmlHandle: finding by name and index, counting, reading and the set-or-add writers.
#include <gtest/gtest.h>

#include "base/xml/XmlHandle.h"
#include "testsupport/ScratchFolder.h"
#include "win/codepage.h"

using testsupport::ReadFileBytes;
using testsupport::ScratchFolder;

namespace {

// A handle over `text`, inside its root.
void EnterRoot(CXmlHandle& xml, const char16_t* text) {
    // The function returns void because the ASSERT macros need that. A failed ASSERT leaves this
    // helper but not the test that called it. On success the root is the parent and none of its
    // children is current yet.
    xml.SetDocText(text);
    ASSERT_TRUE(xml.FindElement());
    ASSERT_TRUE(xml.EnterElement());
}

}  // namespace

TEST(XmlHandle, FindElementAtCountsNamesakesFromTheStartOfTheLevel) {
    CXmlHandle xml;
    // The b between the namesakes must not be counted. The order 0, 2, 1 makes the search go back,
    // which works only if it starts again from the beginning of the level. Index 3 fails after
    // passing the three namesakes and leaves the last of them current, hence "2"; index -1 fails
    // and leaves that one in place.
    EnterRoot(xml, u"<r><a i='0'/><b/><a i='1'/><a i='2'/></r>");
    const struct {
        int index;
        bool found;
        const char16_t* current;
    } cases[] = {
        {0, true, u"0"}, {2, true, u"2"}, {1, true, u"1"}, {3, false, u"2"}, {-1, false, u"2"}};
    for (const auto& c : cases) {
        EXPECT_EQ(xml.FindElementAt(u"a", c.index), c.found) << c.index;
        EXPECT_EQ(xml.GetAttribute(u"i"), c.current) << c.index;
    }
    ASSERT_TRUE(xml.FindElementAt(u"a", 0));
    const ElementPos byIndex = xml.Doc().GetCurrentPos();
    // The handle's FindElement also starts from the beginning of the level, so it finds the same
    // element again and not the next a, as the find on CXmlDoc would.
    ASSERT_TRUE(xml.FindElement(u"a"));
    EXPECT_EQ(xml.Doc().GetCurrentPos(), byIndex);
}

TEST(XmlHandle, CountingLeavesTheLastOneCurrent) {
    CXmlHandle xml;
    EnterRoot(xml, u"<r><a i='0'><x/><y/></a><a i='1'/></r>");
    EXPECT_EQ(xml.CountElements(u"a"), 2);
    EXPECT_EQ(xml.GetAttribute(u"i"), u"1");
    // Counting a name that does not occur ends with no current element, so a caller must find one
    // again before entering or reading.
    EXPECT_EQ(xml.CountElements(u"none"), 0);
    EXPECT_FALSE(xml.EnterElement()) << "no element is current after counting none";
    ASSERT_TRUE(xml.FindElement(u"a"));
    // The current element is the first a, found from the start of the level. Counting its children
    // leaves it current and moves the child position to the last one, y.
    EXPECT_EQ(xml.CountChildren(), 2);
    EXPECT_EQ(xml.Doc().GetTagNameAt(xml.Doc().GetChildPos()), u"y");
}

TEST(XmlHandle, FailedFindLeavesThePositions) {
    CXmlHandle xml;
    EnterRoot(xml, u"<r><a/><b/></r>");
    ASSERT_TRUE(xml.FindElement(u"b"));
    const CXmlDoc::Positions before = xml.Doc().GetPositions();
    EXPECT_FALSE(xml.FindElement(u"c"));
    // Reading by a name that is not there gives an empty string and, like the failed find, must
    // not move the positions compared below.
    EXPECT_EQ(xml.GetElementDataByName(u"c"), u"");
    const CXmlDoc::Positions after = xml.Doc().GetPositions();
    EXPECT_EQ(after.parent, before.parent);
    EXPECT_EQ(after.current, before.current);
    EXPECT_EQ(xml.GetTagName(), u"b");
}

TEST(XmlHandle, ReadsDataByNameAndOnward) {
    CXmlHandle xml;
    EnterRoot(xml, u"<r><k>1</k><p><c/></p><k>2</k></r>");
    EXPECT_EQ(xml.GetElementDataByName(u"k"), u"1");
    // Goes on from the first k and passes over p. After the second k there is none left, so the
    // next call gives an empty string.
    EXPECT_EQ(xml.GetNextElementData(u"k"), u"2");
    EXPECT_EQ(xml.GetNextElementData(u"k"), u"");
    EXPECT_EQ(xml.GetElementDataByName(u"p"), u"") << "an element with children has no data";
    // The read by name above made p current although its data is empty, so content and subdocument
    // are those of p.
    EXPECT_EQ(xml.GetElementContent(), u"<c/>");
    EXPECT_EQ(xml.GetSubDocument(), u"<p><c/></p>");
}

TEST(XmlHandle, EnterAfterResetLevelFails) {
    CXmlHandle xml;
    EnterRoot(xml, u"<r><a/></r>");
    ASSERT_TRUE(xml.FindElement(u"a"));
    // After the reset no element is current, so there is nothing to enter, although a was found
    // just before.
    xml.ResetLevel();
    EXPECT_FALSE(xml.EnterElement());
}

TEST(XmlHandle, SetByNameUpdatesOneElementAndOnwardFillsASequence) {
    CXmlHandle xml;
    EnterRoot(xml, u"<r><k>old</k></r>");
    ASSERT_TRUE(xml.SetElementDataByName(u"k", u"1"));
    // Setting by name looks from the start of the level and so meets the k written by the line
    // before; the value is replaced and no second k appears.
    ASSERT_TRUE(xml.SetElementDataByName(u"k", u"2"));
    EXPECT_EQ(xml.GetDocText(), u"<r><k>2</k></r>");
    xml.ResetLevel();
    // From the reset level the first call finds the existing k and overwrites it. The second finds
    // no k after that one and adds a new element, which brings its own line break.
    ASSERT_TRUE(xml.SetNextElementData(u"k", u"a"));
    ASSERT_TRUE(xml.SetNextElementData(u"k", u"b"));
    EXPECT_EQ(xml.GetDocText(), u"<r><k>a</k><k>b</k>\r\n</r>");
    EXPECT_EQ(xml.CountElements(u"k"), 2);
    ASSERT_TRUE(xml.SetElementIntByName(u"n", -5));
    EXPECT_EQ(xml.GetElementDataByName(u"n"), u"-5");
    // The attribute goes to the current element, the n that was just added.
    ASSERT_TRUE(xml.SetIntAttribute(u"v", 42));
    EXPECT_EQ(xml.GetAttribute(u"v"), u"42");
}

TEST(XmlHandle, SetByNameRefusesAnElementWithChildren) {
    CXmlHandle xml;
    EnterRoot(xml, u"<r><t><g/></t></r>");
    // Writing data here would wipe out the child g, so the call is refused even for null data, and
    // the text stays as it was.
    EXPECT_FALSE(xml.SetElementDataByName(u"t", nullptr));
    EXPECT_EQ(xml.GetDocText(), u"<r><t><g/></t></r>");
}

TEST(XmlHandle, RemoveMakesThePreviousSiblingCurrent) {
    CXmlHandle xml;
    EnterRoot(xml, u"<r>\r\n<a/>\r\n<b/>\r\n<c/>\r\n</r>");
    ASSERT_TRUE(xml.FindElement(u"b"));
    ASSERT_TRUE(xml.RemoveElement());
    EXPECT_EQ(xml.GetTagName(), u"a");
    EXPECT_EQ(xml.GetDocText(), u"<r>\r\n<a/>\r\n<c/>\r\n</r>");
    // This removes a, the first child, so no sibling before it can become current. The next
    // removal then has no element to work on, and c alone remains.
    ASSERT_TRUE(xml.RemoveElement());
    EXPECT_FALSE(xml.RemoveElement()) << "a first child has no previous sibling";
    EXPECT_EQ(xml.CountElements(nullptr), 1);
}

TEST(XmlHandle, NewDocumentIsSavedAsUtf8WithoutMark) {
    ScratchFolder scratch;
    CXmlHandle xml;
    // False is no failure here: the new document has no root element yet, so it is not well formed
    // until one is added below.
    EXPECT_FALSE(xml.NewDocument());
    // No element is current at the top level, so this adds the root. It has to be entered before
    // Name is set, or Name would become its sibling.
    ASSERT_TRUE(xml.SetElementDataByName(u"Root", nullptr));
    ASSERT_TRUE(xml.EnterElement());
    ASSERT_TRUE(xml.SetElementDataByName(u"Name", u"caf\u00E9"));
    const std::u16string path = win::Utf8ToUtf16((scratch / "new.xml").string());
    ASSERT_TRUE(xml.SaveFile(path.c_str()));
    EXPECT_EQ(ReadFileBytes(scratch / "new.xml"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Root>\r\n<Name>caf\xC3\xA9</Name>\r\n"
              "</Root>\r\n");
    CXmlHandle back;
    ASSERT_TRUE(back.LoadFile(path.c_str()));
    ASSERT_TRUE(back.FindElement(u"Root"));
    ASSERT_TRUE(back.EnterElement());
    EXPECT_EQ(back.GetElementDataByName(u"Name"), u"caf\u00E9");
}
