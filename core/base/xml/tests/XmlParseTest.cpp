// The text model: parsing with recovery, the result log, navigation, and reading tag names, data
// and attributes.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "base/xml/XmlCodePages.h"
#include "base/xml/XmlDoc.h"
#include "base/xml/XmlTokenReader.h"

namespace {

// The log is compared as a whole, so a case also proves that no further entries were made; an
// empty log goes with a well-formed text or with an empty one.
struct ParseCase {
    const char* label;
    std::u16string text;
    bool wellFormed;
    std::u16string log;
};

// A path of finds from the top level, "a/b" entering each element but the last.
bool FindPath(CXmlDoc& doc, std::u16string path) {
    // Starts from the top, so the result does not depend on earlier finds. On success the last
    // element is current and its parent entered. On failure the positions stay where the path
    // broke off.
    doc.ResetAll();
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = path.find(u'/', start);
        // For "a/b" this gives "a" with start 0 and slash 1, then "b" with start 2. In the last
        // step slash is npos, and the count is then so large that substr takes the rest of the
        // string.
        const std::u16string name = path.substr(start, slash - start);
        if (!doc.FindElement(name.c_str())) return false;
        if (slash == std::u16string::npos) return true;
        doc.EnterElement();
        start = slash + 1;
    }
}

std::u16string DataOf(const std::u16string& text) {
    // The text is passed as a null-terminated string, so a NUL in it would end the document there;
    // none of the cases below holds one.
    CXmlDoc doc(text.c_str());
    doc.FindElement(nullptr);
    return doc.GetDataAt(doc.GetCurrentPos());
}

}  // namespace

TEST(XmlParse, ReportsWellFormednessAndLogEntries) {
    // Offsets count UTF-16 units from the start of the text. For an unended tag, offset is its '<'
    // and offset2 the place where the parser gave up waiting: the text length if the text ran out,
    // or, in "<a><b></a>", 7, just past the '<' of the end tag that closes a. A markup_entity
    // entry points at the reference, not at the declaration: 38 units of document type and 3 of
    // "<d>" put it at 41. It names the entity used in the text, even when the markup comes in
    // through another one.
    const ParseCase cases[] = {
        {"empty text", u"", false, u""},
        {"declaration and root", u"<?xml version=\"1.0\"?>\r\n<a x='1'>t</a>\r\n", true, u""},
        {"comment only inside", u"<a><!-- c --></a>", true, u""},
        {"no element", u"just text", false, u"<no_root_element/>"},
        {"unended child", u"<a><b></a>", false,
         u"<unended_start_tag tagname=\"b\" offset=\"3\" offset2=\"7\"/>"},
        {"unended at end of text", u"<a>", false,
         u"<unended_start_tag tagname=\"a\" offset=\"0\" offset2=\"3\"/>"},
        {"lone end tag before root", u"</x><a/>", false,
         u"<lone_end_tag tagname=\"x\" offset=\"0\"/>"},
        {"two roots", u"<a/><b/>", false, u"<root_has_sibling/>"},
        {"bad tag start", u"<a>< b</a>", false, u"<first_tag_syntax offset=\"3\"/>"},
        {"bad exclamation", u"<!x><a/>", false, u"<exclamation_tag_syntax offset=\"0\"/>"},
        {"bad comment", u"<a><!-x--></a>", false, u"<comment_tag_syntax offset=\"3\"/>"},
        {"bad CDATA", u"<a><![X[ ]]></a>", false, u"<cdata_section_syntax offset=\"3\"/>"},
        {"bad declaration in type", u"<!DOCTYPE a [<!x>]><a/>", false,
         u"<doctype_tag_syntax offset=\"13\"/>"},
        {"type with nested markup", u"<!DOCTYPE a [<!-- > --><!ENTITY x \"y\"><?p > ?>]><a/>", true,
         u""},
        {"'>' in entity values, a markup entity declared but not used",
         u"<!DOCTYPE d [<!ENTITY t \"<a/>,<b/>\"><!ENTITY u '>'>]><d>&u;</d>", true, u""},
        {"a used entity holding markup is refused, not dropped",
         u"<!DOCTYPE d [<!ENTITY t \"<a/>,<b/>\">]><d>&t;</d>", false,
         u"<markup_entity name=\"t\" offset=\"41\"/>"},
        {"markup through a character reference and another entity",
         u"<!DOCTYPE d [<!ENTITY l \"&#60;x/>\"><!ENTITY t \"[&l;]\">]><d>x &t;</d>", false,
         u"<markup_entity name=\"t\" offset=\"61\"/>"},
        {"text entities and parameter entities pass",
         u"<!DOCTYPE d [<!ENTITY % p \"<!ENTITY q 'x'>\"><!ENTITY t \"text\">]><d>&t;&lt;</d>",
         true, u""},
        {"']>' in values and a comment",
         u"<!DOCTYPE d [<!ENTITY a \"]>\"><!ENTITY b ']>'><!--> ]> -->]    ><d/>", true, u""},
        {"'>' in the external identifier", u"<!DOCTYPE d SYSTEM \"a>b.dtd\"><d/>", true, u""},
        {"nested conditional section", u"<!DOCTYPE d [<![INCLUDE[<!ENTITY a \"]]>\">]]>]><d/>",
         true, u""},
        {"unterminated entity value", u"<!DOCTYPE d [<!ENTITY a \"><d/>", false,
         u"<unterminated_tag_syntax type=\"document_type\" offset=\"0\"/><no_root_element/>"},
        {"unterminated comment", u"<a/><!-- never", false,
         u"<unterminated_tag_syntax type=\"comment\" offset=\"4\"/>"},
        {"unterminated quote", u"<a b=\"1></a>", false,
         u"<unterminated_tag_syntax type=\"start_tag\" offset=\"0\"/><no_root_element/>"},
        {"unterminated end tag", u"<a></a", false,
         u"<unterminated_tag_syntax type=\"end_tag\" offset=\"3\"/>"
         u"<unended_start_tag tagname=\"a\" offset=\"0\" offset2=\"6\"/>"},
        {"lone less-than at end", u"<a/><", false,
         u"<unterminated_tag_syntax type=\"tag\" offset=\"4\"/>"},
        {"slash of an unquoted value", u"<a href=x/>", false,
         u"<unended_start_tag tagname=\"a\" offset=\"0\" offset2=\"11\"/>"},
        {"quoted value before slash", u"<a href='x'/>", true, u""},
        {"names differ in case", u"<a></A>", false,
         u"<lone_end_tag tagname=\"A\" offset=\"3\"/>"
         u"<unended_start_tag tagname=\"a\" offset=\"0\" offset2=\"7\"/>"},
    };
    for (const ParseCase& c : cases) {
        CXmlDoc doc(c.text.c_str());
        EXPECT_EQ(doc.IsWellFormed(), c.wellFormed) << c.label;
        EXPECT_EQ(doc.GetResultLog(), c.log) << c.label;
    }
}

TEST(XmlParse, UnendedElementKeepsOnlyItsStartTagAndItsChildrenMoveUp) {
    CXmlDoc doc(u"<a><b><c/>x<d/></a>");
    // The missing end tag does not hide b: it is still found as a child of a.
    ASSERT_TRUE(FindPath(doc, u"a/b"));
    ElementRecord b{};
    ASSERT_TRUE(doc.GetRecord(doc.GetCurrentPos(), b));
    EXPECT_EQ(b.start, 3);
    // The record covers the three units of "<b>" alone, and with no end tag and no first child it
    // is an empty element.
    EXPECT_EQ(b.length, 3);
    EXPECT_EQ(b.endTagLength, 0);
    EXPECT_TRUE(b.flags & XML_RECORD_NO_END_TAG);
    EXPECT_EQ(b.firstChild, 0u);
    // c and d are now children of a, after b.
    EXPECT_TRUE(doc.FindElement(u"c"));
    EXPECT_TRUE(doc.FindElement(u"d"));
    // Leaving makes the parent current. Its length 19 is the whole text, since a has its own end
    // tag at 15 and is not affected by the broken child.
    ASSERT_TRUE(doc.LeaveElement());
    EXPECT_EQ(doc.GetTagName(), u"a");
    ElementRecord a{};
    ASSERT_TRUE(doc.GetRecord(doc.GetCurrentPos(), a));
    EXPECT_EQ(a.length, 19);
    EXPECT_FALSE(a.flags & XML_RECORD_NO_END_TAG);
}

TEST(XmlParse, IllFormedTextStaysNavigable) {
    // One stray end tag stands before the root and one between two children. Neither may close an
    // element or stop the parser, so c stays reachable behind both.
    CXmlDoc doc(u"</x><a><b>1</b></y><c>2</c></a>");
    EXPECT_FALSE(doc.IsWellFormed());
    ASSERT_TRUE(FindPath(doc, u"a/c"));
    EXPECT_EQ(doc.GetDataAt(doc.GetCurrentPos()), u"2");
}

TEST(XmlParse, ReadsCharacterData) {
    // A reference that cannot be resolved stays in the data as written, so nothing is lost
    // silently. That covers code 0, surrogates, values past U+10FFFF and a reference with too many
    // digits, even though its value would be 65. Entity names are looked up with their case first
    // and only then without it: "&rarr;" and "&rArr;" differ, while "&AMP;" still gives an
    // ampersand. Pieces of pure whitespace around the comment and the instruction drop out, but
    // the piece with x keeps its blanks. An element with a child has no data, even if it also
    // holds text.
    const struct {
        const char* label;
        std::u16string text;
        std::u16string data;
    } cases[] = {
        {"text, reference and CDATA", u"<a>x&amp;y<![CDATA[<z]]></a>", u"x&y<z"},
        {"reference to code 0 stays", u"<a>&#0;</a>", u"&#0;"},
        {"unknown entity stays", u"<a>&bogus;</a>", u"&bogus;"},
        {"reference without semicolon stays", u"<a>&amp x</a>", u"&amp x"},
        {"reference too long stays", u"<a>&#0000000065;</a>", u"&#0000000065;"},
        {"surrogate pair", u"<a>&#x1D11E;</a>", u"\xD834\xDD1E"},
        {"capital X is hexadecimal", u"<a>&#X41;&#65;</a>", u"AA"},
        {"reference to a surrogate stays", u"<a>&#xD800;</a>", u"&#xD800;"},
        {"reference past U+10FFFF stays", u"<a>&#x110000;</a>", u"&#x110000;"},
        {"five XML entities", u"<a>&lt;&gt;&quot;&apos;&amp;</a>", u"<>\"'&"},
        {"entity names keep their case", u"<a>&eacute;&Eacute;&rarr;&rArr;</a>",
         u"\u00E9\u00C9\u2192\u21D2"},
        {"other cases fall back", u"<a>&AMP;&EACUTE;</a>", u"&\u00C9"},
        {"comments and instructions give nothing", u"<a> <!--c--> x <?p?> </a>", u" x "},
        {"element with a child", u"<a>t<b/></a>", u""},
        {"empty element", u"<a/>", u""},
        {"lone end tag inside", u"<a>x</b>y</a>", u"xy"},
        {"line breaks kept", u"<a>1\r\n2</a>", u"1\r\n2"},
    };
    for (const auto& c : cases) EXPECT_EQ(DataOf(c.text), c.data) << c.label;
}

TEST(XmlParse, ReadsAttributes) {
    // The attributes cover the forms the reader accepts: a bare name, whose value is the name
    // itself, either kind of quote, blanks around '=', and a value without quotes. x and X are two
    // attributes, since names keep their case.
    CXmlDoc doc(u"<a checked x='1' y = \"&lt;2\" z=3 X=\"upper\"/>");
    ASSERT_TRUE(doc.FindElement(u"a"));
    const ElementPos a = doc.GetCurrentPos();
    const struct {
        const char16_t* name;
        const char16_t* value;
    } cases[] = {{u"checked", u"checked"}, {u"x", u"1"}, {u"y", u"<2"}, {u"z", u"3"},
                 {u"X", u"upper"},         {u"w", u""}};
    for (const auto& c : cases) EXPECT_EQ(doc.GetAttributeAt(a, c.name), c.value);
    // The index follows the order in the tag. The sixth entry asks for one past the last attribute
    // and gets an empty string, which is how a caller can see the end of the list.
    const char16_t* names[] = {u"checked", u"x", u"y", u"z", u"X", u""};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(doc.GetAttributeName(i), names[i]) << i;
}

TEST(XmlParse, FindElementReadsOnlyTheFirstStepOfAValidPath) {
    // The whole path must be valid, but only the name of the first step is used. "a/b/@c" finds a
    // although it has no b inside, and "a[2]" finds it although there is just one. An index of 0,
    // an unquoted value, an empty step, a leading slash or '@' without a name makes the path
    // invalid, and nothing is found. An empty or null name matches any element.
    const struct {
        const char16_t* name;
        bool found;
    } cases[] = {
        {u"a", true},        {u"a[2]", true},     {u"a[@x]", true}, {u"a[@x='1']", true},
        {u"a/b/@c", true},   {u"a/b[3]/c", true}, {u"", true},      {nullptr, true},
        {u"/a", false},      {u"//a", false},     {u"a[0]", false}, {u"a[", false},
        {u"a[@x=1]", false}, {u"a//b", false},    {u"a/@", false},  {u"A", false},
        {u"ab", false},
    };
    CXmlDoc doc(u"<r><a x='1'/><b/></r>");
    int row = 0;
    for (const auto& c : cases) {
        // The positions are set anew for each row, because a find goes on from the current element
        // and would miss the only a once it was current.
        ASSERT_TRUE(FindPath(doc, u"r"));
        doc.EnterElement();
        EXPECT_EQ(doc.FindElement(c.name), c.found) << "row " << row;
        if (c.found) {
            EXPECT_EQ(doc.GetTagName(), u"a") << "row " << row;
        }
        ++row;
    }
}

TEST(XmlParse, NavigatesChildrenAndLevels) {
    CXmlDoc doc(u"<r><a><x/><y/></a><b/></r>");
    ASSERT_TRUE(doc.FindElement(u"r"));
    // Looks among the children of r without entering it: r stays current and only the child
    // position moves.
    EXPECT_TRUE(doc.FindChildElement(u"b"));
    EXPECT_EQ(doc.GetTagNameAt(doc.GetChildPos()), u"b");
    EXPECT_FALSE(doc.FindChildElement(u"a"));  // after the current child only
    ASSERT_TRUE(doc.EnterElement());           // the child becomes current
    EXPECT_EQ(doc.GetTagName(), u"b");
    // Without the reset the search for a would go on after b and fail, since a comes before it.
    doc.ResetLevel();
    ASSERT_TRUE(doc.FindElement(u"a"));
    ASSERT_TRUE(doc.FindChildElement(nullptr));
    EXPECT_EQ(doc.GetTagNameAt(doc.GetChildPos()), u"x");
    // Leaving makes the parent r current and keeps the element just left, a, as the child
    // position, so entering again would return to it. A second call fails because r is at the top
    // level.
    ASSERT_TRUE(doc.LeaveElement());
    EXPECT_EQ(doc.GetTagName(), u"r");
    EXPECT_EQ(doc.GetTagNameAt(doc.GetChildPos()), u"a");
    EXPECT_FALSE(doc.LeaveElement());
    doc.ResetAll();
    EXPECT_FALSE(doc.EnterElement());
}

TEST(XmlParse, SubDocumentTakesTrailingWhitespaceUpToTheNextTag) {
    // Behind a there is only whitespace before the next tag, so its line break belongs to it.
    // Behind b the blank is followed by the character x, so the blank is text of r and is not
    // taken.
    CXmlDoc doc(u"<r>\r\n<a>1</a>\r\n<b/> x</r>");
    ASSERT_TRUE(FindPath(doc, u"r/a"));
    EXPECT_EQ(doc.GetSubDocumentAt(doc.GetCurrentPos()), u"<a>1</a>\r\n");
    EXPECT_EQ(doc.GetElementContentAt(doc.GetCurrentPos()), u"1");
    ASSERT_TRUE(doc.FindElement(u"b"));
    EXPECT_EQ(doc.GetSubDocumentAt(doc.GetCurrentPos()), u"<b/>");
    EXPECT_EQ(doc.GetElementContentAt(doc.GetCurrentPos()), u"");
}

TEST(XmlParse, ReadableResultKeepsTheFirstErrorOnly) {
    // The text has several faults: the stray end tag, the b left open and a second root. The
    // readable form names the first one, while the log is where later ones can be found.
    CXmlDoc doc(u"</x><a><b></a><c/>");
    EXPECT_EQ(doc.GetResultText(), u"lone end tag 'x' at offset 0");
    CXmlDoc unended(u"<a><b></a>");
    EXPECT_EQ(unended.GetResultText(), u"start tag 'b' at offset 3 expecting end tag at offset 7");
}

// Where an ill-formed text first breaks the rules, and on which line: the earliest place the
// parse's errors name (a misspelt start tag's element, though its end tag is met first; the
// root's end, not its start, when the root is left open), or a second element beside the root;
// nowhere for a well-formed text.
TEST(XmlParse, TheFirstFaultIsFoundWithItsLine) {
    const struct {
        std::u16string text;
        std::int32_t offset;
        std::int32_t line;
    } cases[] = {
        {u"<a>\r\n<b/>\r\n</a>\r\n", -1, 0},
        {u"<a>\r\n<b>\r\n</c>\r\n</b>\r\n</a>", 10, 3},
        {u"<a>\n<b>\n</a>", 4, 2},
        {u"<a>\n<bx>\n<c/>\n</b>\n</a>", 2 + 2, 2},
        {u"<a>\n<b/>\n</a>\n<c/>", 14, 4},
        {u"<a>\n<b/>\n<!x>\n</a>", 9, 3},
        {u"<a>\n<b/>\n<c", 9, 3},
        {u"<a>\n<b/>\n</x>", 9, 3},
    };
    for (const auto& c : cases) {
        CXmlDoc doc(c.text.c_str());
        EXPECT_EQ(doc.GetFaultOffset(), c.offset) << std::string(c.text.begin(), c.text.end());
        // LineAt is asked only for a real offset; the -1 of a well-formed text is no place in it.
        if (c.offset >= 0) {
            EXPECT_EQ(doc.LineAt(c.offset), c.line) << std::string(c.text.begin(), c.text.end());
        }
    }
    CXmlDoc doc(u"x\ny\r\nz");
    EXPECT_EQ(doc.LineAt(0), 1);
    EXPECT_EQ(doc.LineAt(2), 2);
    EXPECT_EQ(doc.LineAt(5), 3);
    EXPECT_EQ(doc.LineAt(99), 3) << "past the end: the last line";
}

TEST(XmlParse, ResultLogStopsGrowingPastItsLimit) {
    std::u16string text = u"<r>";
    // An entry for one of these end tags takes about 41 units, so 500 of them would come to some
    // 20000.
    for (int i = 0; i < 500; ++i) text += u"</x>";
    text += u"</r>";
    CXmlDoc doc(text.c_str());
    const std::size_t length = doc.GetResultLog().size();
    // The log may pass its limit by the entry that crosses it, because an entry is written whole
    // and not cut. With entries of about 41 units the overshoot stays below 64.
    EXPECT_GT(length, CXmlResultLog::kFullLength);
    EXPECT_LT(length, CXmlResultLog::kFullLength + 64);
}

TEST(XmlParse, LongTextWithOneElementIsReadWholeAndTakesElementsAddedLater) {
    const std::u16string data(100000, u'x');
    // The text is long but has only two '<', so an index sized from its tags starts out tiny. The
    // 3000 elements added below then cannot fit without growing it.
    CXmlDoc doc((u"<a>" + data + u"</a>").c_str());
    EXPECT_TRUE(doc.IsWellFormed());
    ASSERT_TRUE(doc.FindElement(u"a"));
    EXPECT_EQ(doc.GetDataAt(doc.GetCurrentPos()), data);
    ASSERT_TRUE(doc.EnterElement());
    constexpr int kAdded = 3000;
    for (int i = 0; i < kAdded; ++i) ASSERT_TRUE(doc.AddElement(u"e", u"v"));
    // Back to the start of the level, since the last added element is current and a find from
    // there would see nothing more.
    doc.ResetLevel();
    int found = 0;
    while (doc.FindElement(u"e") && doc.GetDataAt(doc.GetCurrentPos()) == u"v") ++found;
    EXPECT_EQ(found, kAdded);
    EXPECT_TRUE(doc.IsWellFormed());
}

TEST(XmlParse, IndexGrowsPastOneSegment) {
    std::u16string text = u"<r>";
    // With the root this makes 150001 elements, all siblings, so the walk below follows one long
    // chain of records and must meet each e once.
    for (int i = 0; i < 150000; ++i) text += u"<e/>";
    text += u"</r>";
    CXmlDoc doc(text.c_str());
    ASSERT_TRUE(doc.IsWellFormed());
    ASSERT_TRUE(FindPath(doc, u"r"));
    doc.EnterElement();
    int count = 0;
    while (doc.FindElement(u"e")) ++count;
    EXPECT_EQ(count, 150000);
}

// Parsing sizes the index once, from the text: it never holds more records than the text has
// "<" (one record stands for the document), however the elements are nested or broken.
TEST(XmlParse, IndexHoldsNoMoreRecordsThanTheTextHasTags) {
    auto repeated = [](std::u16string_view part, int times) {
        std::u16string text;
        for (int i = 0; i < times; ++i) text += part;
        return text;
    };
    // The expected number includes the root where there is one. In the last case each repeat has
    // five '<' but a single element, as the tags inside the comment and the CDATA section are
    // plain text; the bound stays far above what is used there. In the unended case every '<' is
    // an element, so that one comes closest to the bound.
    const struct {
        const char* label;
        std::u16string text;
        int elements;
    } cases[] = {
        {"siblings", u"<r>" + repeated(u"<e/>", 1000) + u"</r>", 1001},
        {"siblings with data and attributes",
         u"<r>" + repeated(u"<e a='1' b=\"2\">data</e>\r\n", 700) + u"</r>", 701},
        {"nested", repeated(u"<a>", 900) + repeated(u"</a>", 900), 900},
        {"unended", u"<r>" + repeated(u"<a><b>", 600), 1201},
        {"comments and sections",
         u"<r>" + repeated(u"<!-- <x> --><![CDATA[<y>]]><e/>", 500) + u"</r>", 501},
    };
    for (const auto& c : cases) {
        CXmlDoc doc(c.text.c_str());
        const auto tags =
            static_cast<std::uint32_t>(std::count(c.text.begin(), c.text.end(), u'<'));
        // The one added to the number of tags is the record for the document itself.
        EXPECT_LE(doc.GetIndexCapacity(), tags + 1) << c.label;
        int elements = 0;
        // Position 0 is not an element, so the walk starts at 1. GetRecord returns false for a
        // slot that holds none, which makes the sum the number of elements really stored.
        for (ElementPos pos = 1; pos < doc.GetIndexCapacity(); ++pos) {
            ElementRecord record;
            if (doc.GetRecord(pos, record)) ++elements;
        }
        EXPECT_EQ(elements, c.elements) << c.label;
    }
}

TEST(XmlParse, DeepNestingNeedsNoStack) {
    // Code that called itself once per level would run out of call stack long before this depth,
    // in parsing or in freeing the document.
    constexpr int kDepth = 200000;
    std::u16string nested;
    for (int i = 0; i < kDepth; ++i) nested += u"<a>";
    nested += u"x";
    // Copied before nested gets its last elements further down, so the two texts differ from here
    // on.
    std::u16string closed = nested;
    for (int i = 0; i < kDepth; ++i) closed += u"</a>";

    CXmlDoc doc(closed.c_str());
    ASSERT_TRUE(doc.IsWellFormed());
    int depth = 0;
    while (doc.FindElement(u"a") && doc.EnterElement()) ++depth;
    // The loop enters one level per find and stops at the innermost a, which has only text inside.
    EXPECT_EQ(depth, kDepth);

    // The same without end tags: every element is closed as unended, in linear time.
    nested += u"<b/><b/>";
    CXmlDoc unended(nested.c_str());
    EXPECT_FALSE(unended.IsWellFormed());
    // The slack is larger than in the test with lone end tags because an entry here has two
    // offsets of six digits and takes about 65 units.
    EXPECT_LT(unended.GetResultLog().size(), CXmlResultLog::kFullLength + 128);
    // Found without entering an a.
    ASSERT_TRUE(unended.FindElement(u"b"));  // everything ended up at the top level
    EXPECT_TRUE(unended.FindElement(u"b"));
}

// Markup inside the internal subset's entity values is not taken for the document's elements.
TEST(XmlParse, InternalSubsetMarkupIsNoElement) {
    // The entity is declared but not used: its markup is no element of the document.
    CXmlDoc doc(u"<!DOCTYPE doc [\n<!ENTITY test1 \"<a/>,<b/>\">\n]>\n<doc><ent>x</ent></doc>");
    EXPECT_TRUE(doc.IsWellFormed());
    // The real root and its child are reachable in the usual way behind the document type.
    ASSERT_TRUE(FindPath(doc, u"doc/ent"));
    EXPECT_EQ(doc.GetTagName(), u"ent");
    EXPECT_FALSE(FindPath(doc, u"a"));
}

TEST(XmlParse, EveryTruncationOfADocumentParsesSafely) {
    const std::u16string text =
        u"<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY e \"v\">]><r a=\"1\" b='2'><!-- c -->"
        u"<x>t&amp;<![CDATA[<d>]]></x><?pi x?><y/></r>";
    // The range runs from the empty text to the full one. The root's end tag closes the text, so
    // no shorter piece is well formed, and the cuts fall inside the declaration, the document
    // type, quotes, the comment, the reference and the CDATA section.
    for (std::size_t length = 0; length <= text.size(); ++length) {
        CXmlDoc doc(text.substr(0, length).c_str());
        EXPECT_EQ(doc.IsWellFormed(), length == text.size()) << length;
        // The results are not compared: what counts is that walking over the remains of a cut text
        // ends and reads no place outside it.
        doc.FindElement(nullptr);
        doc.EnterElement();
        while (doc.FindElement(nullptr)) doc.GetDataAt(doc.GetCurrentPos());
    }
}

TEST(XmlParse, NamesHoldingNulUnitsNeverMatchAShorterName) {
    CXmlDoc doc;
    // SetDocString takes the length from the string, so the NUL stays in the text; a
    // null-terminated argument would stop after "<a". The tag name is then a, NUL, b, and a
    // comparison that stopped at the NUL would wrongly match "a".
    doc.SetDocString(std::u16string(u"<a\0b/>", 6));
    EXPECT_FALSE(doc.FindElement(u"a"));
    // The view needs its explicit length of 21 for the same reason. With a NUL behind it "<?xml"
    // is no longer the start of a declaration, so no encoding is read from it.
    EXPECT_EQ(GetDeclaredEncoding(std::u16string_view(u"<?xml\0 encoding='x'?>", 21)), u"");
}

TEST(XmlParse, UnitFinderAgreesWithTheStandardFindAtEveryAlignmentAndStart) {
    // Units that share a byte with '<' or '&' must not match them.
    const char16_t alphabet[] = {u'a', u'<', u'&', 0x3C00, 0x013C, 0x2600, 0xFF3C, 0};
    // The fixed seed gives the same texts on every run, so a failure can be repeated from the
    // round, offset and start in its message.
    std::mt19937 random(3);
    for (int round = 0; round < 300; ++round) {
        std::u16string text(40 + random() % 40, u'x');
        // In round 0 the divisor is 1 and each unit is replaced; in round 19 it is about one in
        // twenty. Dense texts test the choice of the first match, sparse ones long stretches
        // without any.
        for (char16_t& unit : text)  // from dense to sparse
            if (random() % (1 + round % 20) == 0) unit = alphabet[random() % std::size(alphabet)];
        for (std::size_t offset = 0; offset < 16; ++offset) {
            // Lengths run from 1 to 37 and offsets from 0 to 15, so a match can lie anywhere in a
            // block or in the rest behind it. The text has at least 40 units, so the offset is
            // always valid, and substr shortens a view that would run past the end.
            const std::u16string_view view =
                std::u16string_view(text).substr(offset, 1 + round % 37);
            for (char16_t wanted : {u'<', u'&', char16_t{0x3C00}}) {
                // Starts at the end and one past it are included: the result must be npos there,
                // as with the standard find.
                for (std::size_t from = 0; from <= view.size() + 1; ++from)
                    ASSERT_EQ(FindXmlUnit(view, wanted, from), view.find(wanted, from))
                        << "round " << round << " offset " << offset << " from " << from;
            }
        }
    }
}

TEST(XmlParse, SetFinderAgreesWithAPlainScanAtEveryAlignmentAndBound) {
    // Names, whitespace and the characters that end tokens, with units whose low byte is one of
    // them.
    const char16_t alphabet[] = {u'a', u'Z', u'-', u'0', u' ',   u'\t',  u'\r',  u'\n',
                                 u'/', u'>', u'=', u'?', 0x203E, 0x3E00, 0xFF20, 0x0120};
    // A set is a 64-bit mask in which bit n stands for the character with code n. The '>' is 62
    // and still fits; units of 64 and above cannot be members, so 0x203E must not match by its low
    // byte 3E.
    const std::uint64_t sets[] = {kXmlTagNameEnds, kXmlWhitespace, kXmlWhitespace | 1ull << u'>',
                                  kXmlTagNameEnds | 1ull << u'=' | 1ull << u'?'};
    std::mt19937 random(5);
    for (int round = 0; round < 300; ++round) {
        // 48 units leave room for the largest offset, 7, plus the view of 40, so the view always
        // has its full length.
        std::u16string text(48, u'n');
        for (char16_t& unit : text)  // from dense to sparse
            if (random() % (1 + round % 24) == 0) unit = alphabet[random() % std::size(alphabet)];
        for (std::size_t offset = 0; offset < 8; ++offset) {
            const std::u16string_view view = std::u16string_view(text).substr(offset, 40);
            for (std::uint64_t set : sets) {
                for (std::int32_t pos = 0; pos <= 40; ++pos) {
                    // The ends lie just before, at and after the start, and around eight units
                    // from it, where a search working in blocks would change over to single units.
                    // With the end before the start the plain loop does not run, and the expected
                    // result is the start itself.
                    for (std::int32_t end :
                         {pos - 1, pos, pos + 1, pos + 7, pos + 8, pos + 9, 40}) {
                        // An end past 40 would lie outside the view, which the search must not be
                        // asked to read.
                        if (end > 40) continue;
                        // The reference result is the first position in the set, or the end if
                        // there is none, so a caller tells a miss by comparing with the end and
                        // not with npos.
                        std::int32_t plain = pos;
                        while (plain < end && !IsInXmlSet(view[plain], set)) ++plain;
                        ASSERT_EQ(FindInXmlSet(view, pos, end, set), plain)
                            << "round " << round << " offset " << offset << " pos " << pos
                            << " end " << end;
                    }
                }
            }
        }
    }
}
