// Editing: every edit must leave the text laid out as the libraries write it and the element
// index exactly as a fresh parse of the new text would build it.
#include <gtest/gtest.h>

#include <string>

#include "base/xml/XmlDoc.h"
#include "win/codepage.h"

namespace {

// Each test edits a small document through its current position and compares the whole text with a
// literal, so stray or missing line breaks count as failures. Most then compare the element index,
// which the edits update in place, with one built by parsing the edited text anew. For that, both
// documents are walked and flattened into a string of names, offsets, lengths and nesting. The
// walk uses the document's own position and puts it back afterwards, so a test can check the index
// between two edits.
std::u16string Number(int value) {
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

// The elements of a document in order, each as "name@start+length[children]".
std::u16string Outline(CXmlDoc& doc) {
    std::u16string out;
    const CXmlDoc::Positions saved = doc.GetPositions();
    doc.ResetAll();
    int depth = 0;
    // Depth-first walk: take the next element on this level, go down if it has children, and when
    // the level runs out go up and continue behind the parent. Leaves end in a space and parents
    // in brackets, so r with children a and b has the shape "r[a b ]", with the offsets left out
    // here.
    for (;;) {
        if (doc.FindElement(nullptr)) {
            ElementRecord record{};
            doc.GetRecord(doc.GetCurrentPos(), record);
            out += doc.GetTagName() + u"@" + Number(record.start) + u"+" + Number(record.length);
            if (record.firstChild) {
                out += u"[";
                doc.EnterElement();
                ++depth;
            } else {
                out += u" ";
            }
            continue;
        }
        // Depth counts the levels entered here, so the walk ends when the top level is exhausted
        // and doesn't try to leave it.
        if (depth == 0 || !doc.LeaveElement()) break;
        --depth;
        out += u"]";
    }
    doc.SetPositions(saved);
    return out;
}

// The edited document's index matches a fresh parse of its text.
void ExpectIndexMatchesText(CXmlDoc& doc) {
    // Offsets are part of the comparison, so an edit that fails to shift the elements behind it is
    // caught even when names and nesting are right.
    CXmlDoc fresh(doc.GetDocText().c_str());
    EXPECT_EQ(Outline(doc), Outline(fresh)) << win::Utf16ToUtf8(doc.GetDocText());
}

}  // namespace

TEST(XmlEdit, RootWithTwoChildrenIsWrittenLineByLine) {
    CXmlDoc doc(kXmlDeclaration);
    ASSERT_TRUE(doc.AddElement(u"Root", nullptr));
    // An added element becomes current but not the parent. Without entering it, A and B would
    // become siblings of Root.
    ASSERT_TRUE(doc.EnterElement());
    ASSERT_TRUE(doc.AddElement(u"A", u"1"));
    ASSERT_TRUE(doc.AddElement(u"B", u"2"));
    EXPECT_EQ(doc.GetDocText(),
              u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
              u"<Root>\r\n"
              u"<A>1</A>\r\n"
              u"<B>2</B>\r\n"
              u"</Root>\r\n");
    EXPECT_TRUE(doc.IsWellFormed());
    ExpectIndexMatchesText(doc);
}

TEST(XmlEdit, AddsElementsWhereTheParentHasRoomForThem) {
    // A line break goes in after the start tag only when the parent has nothing between its tags;
    // existing text or children are followed directly by the new element. The new element brings
    // its own line break behind it. A parent lacking an end tag gets one, placed before the end
    // tag of the element around it.
    const struct {
        const char* label;
        const char16_t* text;
        const char16_t* expected;
    } cases[] = {
        {"empty-element parent", u"<r/>", u"<r>\r\n<n>v</n>\r\n</r>"},
        {"empty-element parent with attribute", u"<r a='1' />", u"<r a='1' >\r\n<n>v</n>\r\n</r>"},
        // The reader takes stray slashes before the end of a tag as one.
        {"empty-element parent with two slashes", u"<r//>", u"<r>\r\n<n>v</n>\r\n</r>"},
        {"start and end tag only", u"<r></r>", u"<r>\r\n<n>v</n>\r\n</r>"},
        {"parent with text", u"<r>t</r>", u"<r>t<n>v</n>\r\n</r>"},
        {"parent with a child", u"<r>\r\n<c/>\r\n</r>", u"<r>\r\n<c/>\r\n<n>v</n>\r\n</r>"},
        {"parent without end tag", u"<x><r></x>", u"<x><r><n>v</n>\r\n</r></x>"},
    };
    for (const auto& c : cases) {
        CXmlDoc doc(c.text);
        doc.ResetAll();
        doc.FindElement(nullptr);
        // In the last row the parent to fill is one level down, inside x.
        if (doc.GetTagName() == u"x") {
            doc.EnterElement();
            doc.FindElement(u"r");
        }
        // Entering works for a parent that has no children yet, which is what allows the first one
        // to be added.
        ASSERT_TRUE(doc.EnterElement()) << c.label;
        ASSERT_TRUE(doc.AddElement(u"n", u"v")) << c.label;
        EXPECT_EQ(doc.GetDocText(), c.expected) << c.label;
        EXPECT_EQ(doc.GetTagName(), u"n") << c.label;
        EXPECT_EQ(doc.GetDataAt(doc.GetCurrentPos()), u"v") << c.label;
        ExpectIndexMatchesText(doc);
    }
}

TEST(XmlEdit, ElementAddedBesideTheRootIsASibling) {
    CXmlDoc doc(u"<r/>\r\n");
    ASSERT_TRUE(doc.AddElement(u"s", nullptr));
    EXPECT_EQ(doc.GetDocText(), u"<r/>\r\n<s/>\r\n");
    EXPECT_FALSE(doc.IsWellFormed());
    ExpectIndexMatchesText(doc);
    // The explicit parse makes the result log describe the edited text, where the second top-level
    // element is reported.
    doc.Parse();
    EXPECT_EQ(doc.GetResultLog(), u"<root_has_sibling/>");
}

TEST(XmlEdit, SetsDataEscapedAndOnlyOnElementsWithoutChildren) {
    // Data escapes <, > and & but leaves quotes alone, since they can't end text. Null and empty
    // data both give a start and end tag with nothing between. An element with children is refused
    // and its text stays unchanged, as setting data would drop the children.
    const struct {
        const char16_t* text;
        const char16_t* data;
        bool set;
        const char16_t* expected;
    } cases[] = {
        {u"<a/>", u"1 < 2 & 3", true, u"<a>1 &lt; 2 &amp; 3</a>"},
        {u"<a x='\"'/>", u"q\"'>", true, u"<a x='\"'>q\"'&gt;</a>"},
        {u"<a>old</a>", u"", true, u"<a></a>"},
        {u"<a/>", nullptr, true, u"<a></a>"},
        {u"<a //>", u"x", true, u"<a >x</a>"},
        {u"<a><b/></a>", u"x", false, u"<a><b/></a>"},
        {u"<r><a></r>", u"x", true, u"<r><a>x</a></r>"},
    };
    for (const auto& c : cases) {
        CXmlDoc doc(c.text);
        doc.FindElement(nullptr);
        if (doc.GetTagName() == u"r") {
            doc.EnterElement();
            doc.FindElement(u"a");
        }
        EXPECT_EQ(doc.SetDataAt(c.data, doc.GetCurrentPos()), c.set);
        EXPECT_EQ(doc.GetDocText(), c.expected);
        ExpectIndexMatchesText(doc);
    }
    CXmlDoc doc(u"<a/>");
    // Position 0 stands for no element, so there is nothing to set even though the document has a
    // root.
    EXPECT_FALSE(doc.SetDataAt(u"x", 0));
}

TEST(XmlEdit, SetsAttributesEscapedInDoubleQuotes) {
    // An existing value is replaced together with its quotes, or gains them if it was unquoted or
    // had no value. A new attribute goes behind the last one, and a space before the closing slash
    // is kept. Both kinds of quote are escaped here, unlike in element data.
    const struct {
        const char16_t* text;
        const char16_t* name;
        const char16_t* value;
        const char16_t* expected;
    } cases[] = {
        {u"<a/>", u"q", u"say \"hi\"", u"<a q=\"say &quot;hi&quot;\"/>"},
        {u"<a />", u"q", u"it's", u"<a q=\"it&apos;s\" />"},
        {u"<a x='1'>t</a>", u"x", u"2", u"<a x=\"2\">t</a>"},
        {u"<a x=1>t</a>", u"x", u"<&>", u"<a x=\"&lt;&amp;&gt;\">t</a>"},
        {u"<a checked/>", u"checked", u"no", u"<a checked=\"no\"/>"},
        {u"<a x='1' y='2'></a>", u"z", u"3", u"<a x='1' y='2' z=\"3\"></a>"},
    };
    for (const auto& c : cases) {
        CXmlDoc doc(c.text);
        ASSERT_TRUE(doc.FindElement(nullptr));
        ASSERT_TRUE(doc.SetAttributeAt(c.name, doc.GetCurrentPos(), c.value));
        EXPECT_EQ(doc.GetDocText(), c.expected);
        // Reading undoes the escaping, so the value comes back as it was passed in.
        EXPECT_EQ(doc.GetAttributeAt(doc.GetCurrentPos(), c.name), c.value);
        ExpectIndexMatchesText(doc);
    }
}

TEST(XmlEdit, NamesThatWouldBreakTheMarkupAreRefused) {
    // An empty name, a leading digit, or a character that would end the name or start other
    // markup: each must be refused for attributes and elements alike, leaving the text untouched.
    const char16_t* names[] = {u"", u"a b", u"a>", u"1a", u"a=b", u"a/b", u"a\"", u"a&b"};
    for (const char16_t* name : names) {
        CXmlDoc doc(u"<r/>");
        doc.FindElement(nullptr);
        EXPECT_FALSE(doc.SetAttributeAt(name, doc.GetCurrentPos(), u"v"));
        doc.EnterElement();
        EXPECT_FALSE(doc.AddElement(name, u"v"));
        EXPECT_EQ(doc.GetDocText(), u"<r/>");
    }
}

TEST(XmlEdit, RemovingTheOnlyChildLeavesStartAndEndTagLines) {
    CXmlDoc doc(u"<r>\r\n<c>x</c>\r\n</r>");
    doc.FindElement(u"r");
    doc.EnterElement();
    ASSERT_TRUE(doc.FindElement(u"c"));
    // Removal returns the element before the removed one on the same level, or 0 if there is none,
    // as here. One of the two line breaks around the child goes with it.
    EXPECT_EQ(doc.RemoveElementAt(doc.GetCurrentPos()), 0u);
    EXPECT_EQ(doc.GetDocText(), u"<r>\r\n</r>");
    ExpectIndexMatchesText(doc);
    EXPECT_EQ(doc.GetCurrentPos(), 0u);
}

TEST(XmlEdit, RemovingAnAncestorOfThePositionsMovesThemOut) {
    CXmlDoc doc(u"<r><a><b><c/></b></a><d/></r>");
    doc.FindElement(u"r");
    doc.EnterElement();
    doc.FindElement(u"a");
    // Kept because the position now moves two levels further down, leaving both the parent (b) and
    // the current element (c) inside the subtree to be removed.
    const ElementPos a = doc.GetCurrentPos();
    doc.EnterElement();
    doc.FindElement(u"b");
    doc.EnterElement();
    doc.FindElement(u"c");
    doc.RemoveElementAt(a);
    // The parent moves out to r, the nearest element that survives, with no current element, so a
    // search on that level still reaches d.
    EXPECT_EQ(doc.GetTagNameAt(doc.GetParentPos()), u"r");
    EXPECT_EQ(doc.GetCurrentPos(), 0u);
    EXPECT_TRUE(doc.FindElement(u"d"));
    EXPECT_EQ(doc.GetDocText(), u"<r><d/></r>");
    ExpectIndexMatchesText(doc);
}

TEST(XmlEdit, SubDocumentsAreInsertedAndIndexed) {
    // The markup goes into the text in every row, even when the result is false; true means it
    // held exactly one well-formed element. Blanks around the markup are dropped. Plain text and
    // ill-formed markup get no line break behind them.
    const struct {
        const char* label;
        const char16_t* markup;
        bool before;
        bool result;
        const char16_t* expected;
    } cases[] = {
        {"one element", u"  <n a='1'><m/></n>  ", false, true,
         u"<r><a/><n a='1'><m/></n>\r\n<b/></r>"},
        {"one element before", u"<n/>", true, true, u"<r><a/><n/>\r\n<b/></r>"},
        {"two elements", u"<n/><o/>", false, false, u"<r><a/><n/><o/>\r\n<b/></r>"},
        {"no element", u"text", false, false, u"<r><a/>text<b/></r>"},
        {"ill-formed", u"<n><o></n>", false, false, u"<r><a/><n><o></n><b/></r>"},
    };
    for (const auto& c : cases) {
        CXmlDoc doc(u"<r><a/><b/></r>");
        doc.FindElement(u"r");
        doc.EnterElement();
        doc.FindElement(u"a");
        // Inserting before b and inserting after a address the same gap, so the rows share one
        // layout.
        if (c.before) doc.FindElement(u"b");
        EXPECT_EQ(doc.AddSubDocument(c.markup, c.before), c.result) << c.label;
        EXPECT_EQ(doc.GetDocText(), c.expected) << c.label;
        ExpectIndexMatchesText(doc);
    }
}

TEST(XmlEdit, SubDocumentWithoutCurrentElementGoesAfterTheLastOne) {
    CXmlDoc doc(u"<r>\r\n<a/>\r\n</r>");
    doc.FindElement(u"r");
    doc.EnterElement();
    ASSERT_TRUE(doc.AddSubDocument(u"<n/>", false));
    EXPECT_EQ(doc.GetDocText(), u"<r>\r\n<a/>\r\n<n/>\r\n</r>");
    EXPECT_EQ(doc.GetTagName(), u"n");
    ExpectIndexMatchesText(doc);
}

TEST(XmlEdit, ElementContentIsReplacedAndIndexed) {
    CXmlDoc doc(u"<r><a><old><x/></old></a><b/></r>");
    doc.FindElement(u"r");
    doc.EnterElement();
    doc.FindElement(u"a");
    EXPECT_TRUE(doc.SetElementContent(u"<p>1</p><q/>"));
    EXPECT_EQ(doc.GetDocText(), u"<r><a><p>1</p><q/></a><b/></r>");
    ExpectIndexMatchesText(doc);
    // A false result doesn't mean the content was left alone: the ill-formed markup has replaced
    // it, and the log names the problem.
    EXPECT_FALSE(doc.SetElementContent(u"<p>"));
    EXPECT_EQ(doc.GetDocText(), u"<r><a><p></a><b/></r>");
    EXPECT_NE(doc.GetResultLog().find(u"unended_start_tag"), std::u16string::npos);
    // The unclosed p must not swallow what follows: b is still found as the sibling of a.
    doc.FindElement(u"b");
    EXPECT_TRUE(doc.SetElementContent(u"<c/>"));
    EXPECT_EQ(doc.GetDocText(), u"<r><a><p></a><b><c/></b></r>");
    doc.EnterElement();
    EXPECT_TRUE(doc.FindElement(u"c"));
}

TEST(XmlEdit, LongSequenceOfEditsKeepsTheIndexInStep) {
    CXmlDoc doc(kXmlDeclaration);
    doc.AddElement(u"List", nullptr);
    doc.EnterElement();
    for (int i = 0; i < 40; ++i) {
        // Clears the current element, so the new Item is appended behind the last child of List.
        doc.ResetLevel();
        doc.AddElement(u"Item", nullptr);
        doc.EnterElement();
        doc.AddElement(u"Name", u"n&m");
        doc.SetAttributeAt(u"k", doc.GetCurrentPos(), u"v");
        // Back on the Item, so that the removal below takes it whole, Name included.
        doc.LeaveElement();
        // Removals and insertions run at different intervals and coincide at passes 0, 15 and 30.
        // Of 40 Items 14 are removed, and 8 Extra elements go in. The index is compared only after
        // the loop, so even a small drift in any pass would surface there.
        if (i % 3 == 0) doc.RemoveElementAt(doc.GetCurrentPos());
        if (i % 5 == 0) doc.AddSubDocument(u"<Extra><E/></Extra>", i % 2 == 0);
    }
    EXPECT_TRUE(doc.IsWellFormed());
    ExpectIndexMatchesText(doc);
}

TEST(XmlEdit, EditingSessionReusesTheRecordsOfRemovedElements) {
    const std::u16string original = u"<r>\r\n<a k=\"1\">t</a>\r\n</r>";
    CXmlDoc doc(original.c_str());
    ASSERT_TRUE(doc.FindElement(u"r"));
    ASSERT_TRUE(doc.EnterElement());
    // Every edit that makes records, then removals that bring the text back.
    const auto cycle = [&doc, &original] {
        doc.ResetLevel();
        ASSERT_TRUE(doc.FindElement(u"a"));
        ASSERT_TRUE(doc.AddSubDocument(u"<n><m/><m/></n>", false));
        // The inserted n is current, so its two m children give way to p and q, which frees
        // records in the middle of the cycle as well as at its end.
        ASSERT_TRUE(doc.SetElementContent(u"<p><q/></p>"));
        ASSERT_TRUE(doc.AddElement(u"e", u"v"));
        EXPECT_EQ(doc.GetDocText(),
                  u"<r>\r\n<a k=\"1\">t</a>\r\n<n><p><q/></p></n>\r\n<e>v</e>\r\n</r>");
        // The removals run from back to front, each returning the element before: e gives n, and n
        // gives a.
        const ElementPos n = doc.RemoveElementAt(doc.GetCurrentPos());
        ASSERT_EQ(doc.GetTagNameAt(n), u"n");
        EXPECT_EQ(doc.GetTagNameAt(doc.RemoveElementAt(n)), u"a");
        EXPECT_EQ(doc.GetDocText(), original);
    };
    cycle();
    // Taken after one full cycle, when the index has grown as far as a cycle needs. From here on,
    // each cycle must get by with the records that removals released.
    const std::uint32_t records = doc.GetIndexCapacity();
    // A failed ASSERT inside the lambda returns only from the lambda, so the loop checks for
    // failures itself and doesn't repeat the same message 2000 times.
    for (int i = 0; i < 2000 && !testing::Test::HasFailure(); ++i) cycle();
    EXPECT_EQ(doc.GetIndexCapacity(), records);
    ExpectIndexMatchesText(doc);
    // After all the reuse, an ordinary edit must still land in the right place and index
    // correctly.
    ASSERT_TRUE(doc.AddElement(u"z", nullptr));
    EXPECT_EQ(doc.GetDocText(), u"<r>\r\n<a k=\"1\">t</a>\r\n<z/>\r\n</r>");
    ExpectIndexMatchesText(doc);
}
