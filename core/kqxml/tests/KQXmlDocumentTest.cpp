// Loading and saving documents: encodings, the parse-error record, the layout of the three
// output formats, round trips through files, and the limits that keep bad input harmless.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "kqcontrols/KQXmlDocument.h"
#include "kqcontrols/KQXmlException.h"
#include "kqcontrols/KQXmlLists.h"
#include "testsupport/ScratchFolder.h"
#include "vcl/Stream.h"

namespace {

using testsupport::ReadFileBytes;
using testsupport::ScratchFolder;
using testsupport::WriteFileBytes;

QString PathText(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

XmlPtr<IXMLDocument> NewDocument() {
    return MakeXMLNode<TXMLDocument>()->Typed();
}

// The document comes back even when loading fails, so that a test can look at its error record and
// the partial tree. Writing leaves the stream at its end, hence the rewind before the load.
XmlPtr<IXMLDocument> FromBytes(const std::string& bytes, std::int32_t codePage, bool* loaded) {
    XmlPtr<IXMLDocument> document = NewDocument();
    TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    stream.SetPosition(0);
    *loaded = document->LoadFromStream(&stream, codePage);
    return document;
}

// Returns the raw bytes with any byte-order mark. The length comes from the stream, so the zero
// bytes of UTF-16 output are kept.
std::string Saved(IXMLDocument* document, std::uint8_t format, std::int32_t codePage) {
    TMemoryStream stream;
    document->SaveToStream(&stream, format, codePage);
    return std::string(static_cast<const char*>(stream.Memory()),
                       static_cast<std::size_t>(stream.Size()));
}

TEST(XMLDocumentLoad, EncodingsOfTheInput) {
    bool loaded = false;
    XmlPtr<IXMLDocument> utf8 = FromBytes("<r>\xC3\xA9</r>", 65001, &loaded);
    EXPECT_TRUE(loaded);
    EXPECT_EQ(utf8->GetDocumentElement()->Text(), u"\u00E9"_qs);

    // The explicit length is needed because the literal holds zero bytes: 2 for the mark and 8
    // characters of 2 bytes each make 18. The mark must win over the code page 1252 passed in.
    const std::string utf16("\xFF\xFE<\0r\0>\0\xE9\0<\0/\0r\0>\0", 18);
    XmlPtr<IXMLDocument> marked = FromBytes(utf16, 1252, &loaded);
    EXPECT_TRUE(loaded);
    EXPECT_EQ(marked->GetDocumentElement()->Text(), u"\u00E9"_qs);

    // Reading starts as UTF-8 and changes to windows-1252 at the declaration. The lone E9 in the
    // attribute is then an e-acute, and the bytes C3 A9 in the text are two characters instead of
    // one.
    XmlPtr<IXMLDocument> declared =
        FromBytes("<?xml version=\"1.0\" encoding=\"windows-1252\"?><r a=\"\xE9\">\xC3\xA9</r>",
                  65001, &loaded);
    EXPECT_TRUE(loaded);
    EXPECT_EQ(declared->GetDocumentElement()->Text(), u"\u00C3\u00A9"_qs);
    EXPECT_EQ(declared->GetDocumentElement()->GetAttribute(u"a"_qs), u"\u00E9"_qs);
    EXPECT_EQ(declared->GetEncoding(), u"windows-1252"_qs);
    // Saved in the declared code page, without a byte-order mark, whatever the caller asks.
    EXPECT_EQ(Saved(declared.Get(), 0, 65001),
              "<?xml version=\"1.0\" encoding=\"windows-1252\"?><r a=\"\xE9\">\xC3\xA9</r>");
}

TEST(XMLDocumentLoad, EndTagMustRepeatTheStartTagExactly) {
    XmlPtr<IXMLDocument> document = NewDocument();
    // End tags are matched with case, although attribute lookup ignores it.
    EXPECT_FALSE(document->LoadXML(u"<Root>x</root>"_qs));
    XmlPtr<IXMLParseError> error = document->ParseError();
    EXPECT_EQ(error->ErrorCode(), 67);
    EXPECT_EQ(error->Line(), 1);
    // The reason is the bare message pattern; its placeholders are not filled in.
    EXPECT_EQ(error->Reason(), u"End tag %s does not match the start tag %s."_qs);
    EXPECT_EQ(error->SrcText(), u"<Root>x</root>"_qs);
    // What was read before the error stays in the document.
    EXPECT_EQ(document->GetDocumentElement()->NodeName(), u"Root"_qs);
}

TEST(XMLDocumentLoad, ParseErrorsAndWhereTheyStop) {
    struct Case {
        QString text;
        std::int32_t errorCode;
        std::int32_t line;
    };
    // Each text has one error, so its code can be told from the others. The fourth row breaks the
    // line inside a tag to show that lines are counted there too. In the last rows the reference
    // lacks its semicolon, has a capital X, names an entity in the wrong case, and lies one past
    // the highest code point, 0x10FFFF.
    const Case cases[] = {
        {u"<a b \"c\"/>"_qs, 4, 1},
        {u"<a b=c/>"_qs, 7, 1},
        {u"<1a/>"_qs, 9, 1},
        {u"<a\n b%=\"1\"/>"_qs, 10, 2},
        {u"<a b=\"<\"/>"_qs, 11, 1},
        {u"<a/ >"_qs, 24, 1},
        {u"<a/x>"_qs, 15, 1},
        {u"<a>&amp</a>"_qs, 18, 1},
        {u"<a>&#X41;</a>"_qs, 19, 1},
        {u"<a>&AMP;</a>"_qs, 91, 1},
        {u"<a>&#x110000;</a>"_qs, 36, 1},
    };
    for (const Case& c : cases) {
        XmlPtr<IXMLDocument> document = NewDocument();
        EXPECT_FALSE(document->LoadXML(c.text)) << c.text.toStdString();
        EXPECT_EQ(document->ParseError()->ErrorCode(), c.errorCode) << c.text.toStdString();
        EXPECT_EQ(document->ParseError()->Line(), c.line) << c.text.toStdString();
    }
}

TEST(XMLDocumentLoad, LenientInputIsAccepted) {
    // The end of input closes whatever is still open, be it an element, a comment or a CDATA
    // section. Several top-level elements, bare text and an empty string load as well. In the last
    // text the quoted ">" must not end the document type.
    const QString texts[] = {u""_qs,
                             u"text only"_qs,
                             u"<a/><b/>"_qs,
                             u"<a><b>unclosed"_qs,
                             u"<a><!-- open comment"_qs,
                             u"<a><![CDATA[open"_qs,
                             u"<!DOCTYPE r [<!ENTITY x \">\">]><r/>"_qs};
    for (const QString& text : texts) {
        XmlPtr<IXMLDocument> document = NewDocument();
        EXPECT_TRUE(document->LoadXML(text)) << text.toStdString();
    }
    XmlPtr<IXMLDocument> document = XMLDocumentFromString(u"<a><b>unclosed"_qs);
    EXPECT_EQ(document->GetDocumentElement()->ChildValue(u"b"_qs), u"unclosed"_qs);
    XmlPtr<IXMLDocument> typed = XMLDocumentFromString(u"<!DOCTYPE r [<!ENTITY x \">\">]><r/>"_qs);
    ASSERT_TRUE(typed->DocType());
    EXPECT_EQ(typed->DocType()->NodeValue(), u"r [<!ENTITY x \">\">]"_qs);
}

TEST(XMLDocumentLoad, WhiteSpaceAroundText) {
    // White space before the root makes no node, so the first child is the root itself. Inside an
    // element, the spaces before the text are dropped and those after it are kept.
    XmlPtr<IXMLDocument> document = XMLDocumentFromString(u" \r\n  <root>  a  </root>"_qs);
    XmlPtr<IXMLNode> first = document->FirstChild();
    EXPECT_EQ(first->NodeName(), u"root"_qs);
    EXPECT_EQ(document->GetDocumentElement()->Text(), u"a  "_qs);

    XmlPtr<IXMLDocument> trimmed = NewDocument();
    // Set before loading, because it governs how the text is read; now the trailing spaces go too.
    trimmed->SetPreserveWhiteSpace(false);
    trimmed->LoadXML(u"<root>  a  </root>"_qs);
    EXPECT_EQ(trimmed->GetDocumentElement()->Text(), u"a"_qs);
    EXPECT_EQ(trimmed->Text(), u"a"_qs);
}

TEST(XMLDocumentLoad, DuplicateAttributesAreAllKept) {
    // Names that are equal or differ only in case do not replace one another, and a lookup returns
    // the first: "1" and neither "2" nor "3".
    XmlPtr<IXMLDocument> document = XMLDocumentFromString(u"<r a=\"1\" A='2' a=\"3\"/>"_qs);
    XmlPtr<IXMLElement> root = document->GetDocumentElement();
    EXPECT_EQ(root->Attributes()->Count(), 3);
    EXPECT_EQ(root->GetAttribute(u"a"_qs), u"1"_qs);
}

// An element whose attributes were not asked for answers GetAttribute from what the load read;
// it must answer as its attribute nodes do once they are made.
TEST(XMLDocumentLoad, AttributesReadBeforeAndAfterTheirNodesAreMadeAgree) {
    const QString text =
        u"<r a=\"1\" B='x &amp; &#x1F600;' a=\"3\" e=\"\" n:s=\"ns\"><c a=\"child\"/></r>"_qs;
    const struct {
        QString name;
        QString value;
    } cases[] = {
        {u"a"_qs, u"1"_qs},  // the first of equal names
        {u"A"_qs, u"1"_qs},  // names without case
        {u"b"_qs, u"x & \U0001F600"_qs},
        {u"e"_qs, QString()},
        {u"n:s"_qs, u"ns"_qs},
        {u"c"_qs, QString()},  // a child's name is no attribute
        {u"missing"_qs, QString()},
    };
    // Two separate loads are needed, because asking one element for Attributes() would make its
    // nodes and end the state that the first check is about. The count of 5 includes both
    // attributes named "a". Each document is a temporary that is gone after its line, so the root
    // answers without it.
    for (const auto& c : cases) {
        XmlPtr<IXMLElement> fresh = XMLDocumentFromString(text)->GetDocumentElement();
        EXPECT_EQ(fresh->GetAttribute(c.name), c.value) << c.name.toStdString();
        XmlPtr<IXMLElement> made = XMLDocumentFromString(text)->GetDocumentElement();
        ASSERT_EQ(made->Attributes()->Count(), 5);
        EXPECT_EQ(made->GetAttribute(c.name), c.value) << c.name.toStdString();
    }
}

TEST(XMLDocumentLoad, EqualNamesShareTheirText) {
    XmlPtr<IXMLDocument> document =
        XMLDocumentFromString(u"<r><Control a='1'/><Control a='2'/><Other/></r>"_qs);
    XmlPtr<IXMLNodeList> children = document->GetDocumentElement()->ChildNodes();
    ASSERT_EQ(children->Count(), 3);
    const QString first = children->Item(0)->NodeName();
    EXPECT_EQ(first, u"Control"_qs);
    // Asks for the same string storage, not just equal characters: repeated element and attribute
    // names must not each take their own copy.
    EXPECT_TRUE(children->Item(1)->NodeName().isSharedWith(first));
    EXPECT_TRUE(children->Item(1)->Attributes()->Item(0)->NodeName().isSharedWith(
        children->Item(0)->Attributes()->Item(0)->NodeName()));
    EXPECT_EQ(children->Item(2)->NodeName(), u"Other"_qs);
}

TEST(XMLDocumentLoad, ErrorsKeepTheTreeAndThePositionAfterSwitchesAndReferences) {
    struct Case {
        std::string bytes;
        std::int32_t errorCode, filePos, line, linePos;
        QString srcText;
    };
    // File positions count bytes, line positions count reads. In the first case all 69 bytes are
    // used, each e-acute being one byte after the switch; the last line has 6 characters, and two
    // of them are read twice, which gives 8. In the second case the "<" in the value ends at byte
    // 47 with the mark and the two-byte letters counted. It is the 15th character of its line, but
    // again two repeats make 17, so the source text runs two characters past the error.
    const Case cases[] = {
        // Decoded as UTF-8 up to the declaration, as windows-1252 after it.
        {"<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n<r a=\"\xE9&amp;\">\r\n\xE9\xE9</x>",
         67, 69, 3, 8, u"\u00E9\u00E9</x>"_qs},
        // A text is read twice at its first character and at the "<" after it.
        {"\xEF\xBB\xBF<r>\r\n  <a b=\"\xC3\xA9\">x&lt;y</a>\n \xC3\xA9<c d=\"2\" e=\"<\"/></r>", 11,
         47, 3, 17, u" \u00E9<c d=\"2\" e=\"<\"/"_qs},
    };
    for (const Case& c : cases) {
        bool loaded = true;
        XmlPtr<IXMLDocument> document = FromBytes(c.bytes, 65001, &loaded);
        EXPECT_FALSE(loaded);
        XmlPtr<IXMLParseError> error = document->ParseError();
        EXPECT_EQ(error->ErrorCode(), c.errorCode) << c.bytes;
        EXPECT_EQ(error->FilePos(), c.filePos) << c.bytes;
        EXPECT_EQ(error->Line(), c.line) << c.bytes;
        EXPECT_EQ(error->LinePos(), c.linePos) << c.bytes;
        EXPECT_EQ(error->SrcText(), c.srcText) << c.bytes;
    }
    bool loaded = true;
    XmlPtr<IXMLDocument> document = FromBytes(cases[1].bytes, 65001, &loaded);
    // The attribute that failed is kept with an empty value, and the white space before the
    // e-acute is dropped as in any text.
    EXPECT_EQ(document->GetDocumentElement()->XML(),
              u"<r><a b=\"\u00E9\">x&lt;y</a>\u00E9<c d=\"2\" e=\"\"/></r>"_qs);
}

TEST(XMLDocumentLoad, NodesAreMadeWhenFirstAskedFor) {
    XmlPtr<IXMLElement> root;
    XmlPtr<IXMLDocument> document =
        XMLDocumentFromString(u"<r><a x='1'>t&amp;u</a><!--c--><b/></r>"_qs);
    root = document->GetDocumentElement();
    // Both ways of asking must yield one and the same node, not a second one made for the same
    // element.
    EXPECT_TRUE(SameXMLNode(root->FirstChild().Get(), root->ChildNodes()->Item(0).Get()));
    // The document goes before the root's children are asked for: they come without it.
    XmlPtr<IXMLElement> held = root->ChildNodes()->Item(0).Query<IXMLElement>();
    // This drops the only reference to the document. Nodes do not keep it alive, so the owner is
    // null from here on, yet the children of held are still to be made.
    document.Reset();
    EXPECT_FALSE(root->OwnerDocument());
    EXPECT_FALSE(held->OwnerDocument());
    XmlPtr<IXMLNode> text = held->FirstChild();
    EXPECT_FALSE(text->OwnerDocument());
    // The text made late is attached to the element that was asked for it.
    EXPECT_TRUE(SameXMLNode(text->ParentNode().Get(), held.Get()));
    EXPECT_EQ(held->GetAttribute(u"x"_qs), u"1"_qs);
    EXPECT_EQ(root->XML(), u"<r><a x=\"1\">t&amp;u</a><!--c--><b/></r>"_qs);

    // A reload lets the root go; a node held from the former load keeps its own children.
    XmlPtr<IXMLDocument> reloaded = XMLDocumentFromString(u"<a><b><c/></b></a>"_qs);
    XmlPtr<IXMLNode> b = reloaded->GetDocumentElement()->FirstChild();
    EXPECT_TRUE(reloaded->LoadXML(u"<d/>"_qs));
    // Only b is held, so the element a above it went with the reload and the parent is null.
    EXPECT_FALSE(b->ParentNode());
    EXPECT_EQ(b->XML(), u"<b><c/></b>"_qs);
    EXPECT_EQ(reloaded->GetDocumentElement()->NodeName(), u"d"_qs);
}

TEST(XMLDocumentLoad, TheLastDocumentTypeReadIsTheDocuments) {
    // One declaration sits in a nested element and one directly in the root. The later one becomes
    // the document's, and the earlier remains as an ordinary child of its element.
    XmlPtr<IXMLDocument> document =
        XMLDocumentFromString(u"<r><a><!DOCTYPE x></a><!DOCTYPE y [<!ENTITY e \">\">]></r>"_qs);
    ASSERT_TRUE(document->DocType());
    EXPECT_EQ(document->DocType()->NodeValue(), u"y [<!ENTITY e \">\">]"_qs);
    XmlPtr<IXMLNodeList> children = document->GetDocumentElement()->ChildNodes();
    ASSERT_EQ(children->Count(), 2);
    EXPECT_TRUE(SameXMLNode(document->DocType().Get(), children->Item(1).Get()));
    EXPECT_EQ(children->Item(0)->FirstChild()->NodeValue(), u"x"_qs);
}

TEST(XMLDocumentLoad, NodeKindsAreRead) {
    // The CDATA section ends at the first "]]>", so its value is "a]]b]]": brackets inside it, and
    // the pair before the closing mark, belong to the text. The "x" and the reference after it
    // form a single text node, which leaves four children in the root.
    XmlPtr<IXMLDocument> document = XMLDocumentFromString(
        u"<?xml version='1.0'?><!--c--><r><?pi data?>x&lt;<![CDATA[a]]b]]]]><e/></r>"_qs);
    XmlPtr<IXMLNodeList> top = document->ChildNodes();
    // The declaration counts as a processing instruction and is the first of the three top-level
    // nodes.
    ASSERT_EQ(top->Count(), 3);
    EXPECT_EQ(top->Item(0)->NodeType(), PROCESSING_INSTRUCTION_NODE);
    EXPECT_EQ(document->GetVersion(), u"1.0"_qs);
    EXPECT_EQ(top->Item(1)->NodeValue(), u"c"_qs);
    XmlPtr<IXMLNodeList> children = document->GetDocumentElement()->ChildNodes();
    ASSERT_EQ(children->Count(), 4);
    EXPECT_EQ(children->Item(0)->NodeName(), u"pi"_qs);
    EXPECT_EQ(children->Item(0)->NodeValue(), u"data"_qs);
    EXPECT_EQ(children->Item(1)->NodeValue(), u"x<"_qs);
    EXPECT_EQ(children->Item(2)->NodeValue(), u"a]]b]]"_qs);
    EXPECT_EQ(children->Item(3)->NodeName(), u"e"_qs);
}

TEST(XMLDocumentSave, LayoutOfTheThreeFormats) {
    // The tree has an empty element, a text element and a nested pair, so each layout branch of
    // the element writer runs. Name stays on one line in all formats, because its content is text.
    XmlPtr<IXMLDocument> document = TXMLDocument::CreateWithRoot(u"Root"_qs);
    document->SetEncoding(u"utf-8"_qs);
    XmlPtr<IXMLElement> root = document->GetDocumentElement();
    root->AddChild(u"Item"_qs)->SetAttribute(u"a"_qs, u"1"_qs);
    root->SetChildValue(u"Name"_qs, u"x"_qs);
    root->AddChild(u"Group"_qs)->AddChild(u"Sub"_qs);
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
    // Level 1 gets two spaces and level 2 four. "</Root>" gets a line break but no spaces, and
    // only this format puts a space before "/>".
    EXPECT_EQ(Saved(document.Get(), 2, 65001),
              "\xEF\xBB\xBF" + declaration +
                  "\r\n<Root>\r\n  <Item a=\"1\" />\r\n  <Name>x</Name>\r\n  <Group>\r\n"
                  "    <Sub />\r\n  </Group>\r\n</Root>");
    // The same line breaks as above with no spaces after them.
    EXPECT_EQ(Saved(document.Get(), 1, 65001),
              "\xEF\xBB\xBF" + declaration +
                  "\r\n<Root>\r\n<Item a=\"1\"/>\r\n<Name>x</Name>\r\n<Group>\r\n<Sub/>\r\n"
                  "</Group>\r\n</Root>");
    EXPECT_EQ(Saved(document.Get(), 0, 65001),
              "\xEF\xBB\xBF" + declaration +
                  "<Root><Item a=\"1\"/><Name>x</Name><Group><Sub/></Group></Root>");
}

TEST(XMLDocumentSave, SpecialShapes) {
    XmlPtr<IXMLDocument> unnamed = NewDocument();
    // Asking an empty document for its root creates one without a name, which is why the output is
    // "< />".
    unnamed->GetDocumentElement();
    EXPECT_EQ(Saved(unnamed.Get(), 2, 1252), "< />");

    XmlPtr<IXMLDocument> emptyText = TXMLDocument::CreateWithRoot(u"r"_qs);
    // An empty text node counts as no content, so the element still closes itself.
    emptyText->GetDocumentElement()->AppendChild(emptyText->CreateTextNode(QString()).Get());
    EXPECT_EQ(Saved(emptyText.Get(), 2, 1252), "<r />");

    XmlPtr<IXMLDocument> commented = NewDocument();
    commented->AppendChild(commented->CreateComment(u"note"_qs).Get());
    commented->AppendChild(commented->CreateElement(u"r"_qs).Get());
    // The leading line break is the comment's own forced one; the second comes from the document,
    // which puts one before every top-level node but the first.
    EXPECT_EQ(Saved(commented.Get(), 2, 1252), "\r\n<!--note-->\r\n<r />");

    XmlPtr<IXMLDocument> cdata = TXMLDocument::CreateWithRoot(u"r"_qs);
    XmlPtr<IXMLElement> holder = cdata->GetDocumentElement()->AddChild(u"c"_qs);
    holder->AppendChild(cdata->CreateCDATASection(u"a<b"_qs).Get());
    // The section starts a line of its own at level 2, but the end tag follows it directly, since
    // a break there would add to the text.
    EXPECT_EQ(Saved(cdata.Get(), 2, 1252), "<r>\r\n  <c>\r\n    <![CDATA[a<b]]></c>\r\n</r>");

    XmlPtr<IXMLDocument> utf16 = TXMLDocument::CreateWithRoot(u"r"_qs);
    // A mark of 2 bytes and four characters of 2 bytes each, again with the length given because
    // of the zero bytes.
    EXPECT_EQ(Saved(utf16.Get(), 0, 1200), std::string("\xFF\xFE<\0r\0/\0>\0", 10));
}

TEST(XMLDocumentFiles, AttributeValuesRoundTrip) {
    ScratchFolder folder;
    const QString path = PathText(folder / "values.xml");
    XmlPtr<IXMLDocument> document = TXMLDocument::CreateWithRoot(u"r"_qs);
    XmlPtr<IXMLElement> root = document->GetDocumentElement();
    struct Case {
        QString written;
        QString read;
    };
    // Attribute breaks do not all survive: CR LF and LF LF are both written as one reference, so
    // each reads back as a single LF. The last row needs several bytes a character in UTF-8 and a
    // surrogate pair in memory.
    const Case cases[] = {
        {u"say \"hi\" & 'bye' <now>"_qs, u"say \"hi\" & 'bye' <now>"_qs},
        {u"a\nb"_qs, u"a\nb"_qs},
        {u"a\r\nb"_qs, u"a\nb"_qs},
        {u"a\n\nb"_qs, u"a\nb"_qs},
        {u"\u00E9\u4E2D\U0001F600"_qs, u"\u00E9\u4E2D\U0001F600"_qs},
    };
    for (qsizetype i = 0; i < std::ssize(cases); ++i)
        root->SetAttribute(u"v"_qs + QString::number(i), cases[i].written);
    // In text the line feed is written as a reference as well, so it returns unchanged.
    root->SetChildValue(u"text"_qs, u"line\nbreak & more"_qs);
    ASSERT_TRUE(SaveXMLDocument(document.Get(), path));
    EXPECT_EQ(ReadFileBytes(folder / "values.xml").substr(0, 3), "\xEF\xBB\xBF");

    XmlPtr<IXMLDocument> loaded = LoadXMLDocument(path);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->ParseError()->ErrorCode(), 0);
    XmlPtr<IXMLElement> back = loaded->GetDocumentElement();
    for (qsizetype i = 0; i < std::ssize(cases); ++i)
        EXPECT_EQ(back->GetAttribute(u"v"_qs + QString::number(i)), cases[i].read) << i;
    EXPECT_EQ(back->ChildValue(u"text"_qs), u"line\nbreak & more"_qs);
}

TEST(XMLDocumentFiles, MissingFileGivesNoDocument) {
    ScratchFolder folder;
    // Neither a path that does not exist nor a folder raises; the caller gets a null pointer.
    EXPECT_FALSE(LoadXMLDocument(PathText(folder / "missing.xml")));
    EXPECT_FALSE(LoadXMLDocument(PathText(folder.Path())));
}

TEST(XMLDocumentFiles, ParseErrorRecordNamesTheFile) {
    ScratchFolder folder;
    WriteFileBytes(folder / "bad.xml", "<a>\r\n<b></c>");
    const QString path = PathText(folder / "bad.xml");
    XmlPtr<IXMLDocument> document = LoadXMLDocument(path);
    // A file that opens but does not parse still gives a document, which carries the error record.
    ASSERT_TRUE(document);
    XmlPtr<IXMLParseError> error = document->ParseError();
    EXPECT_EQ(error->ErrorCode(), 67);
    EXPECT_EQ(error->Line(), 2);
    EXPECT_EQ(error->URL(), path);
    EXPECT_EQ(error->SrcText(), u"<b></c>"_qs);
    // The error is noticed when the end tag is complete: 3 bytes for the first tag, 2 for the line
    // break and 7 for the second line make 12.
    EXPECT_EQ(error->FilePos(), 12);
}

// Mends of the original behaviour.

TEST(XMLDocumentMends, NestingDeeperThanTheLimitIsAParseError) {
    // Must equal the loader's own limit, as one test document has exactly this depth and the next
    // is one level deeper.
    const int limit = 4096;
    auto nested = [](int depth) {
        return QString(u"<a>"_qs).repeated(depth) + QString(u"</a>"_qs).repeated(depth);
    };
    XmlPtr<IXMLDocument> deepest = NewDocument();
    EXPECT_TRUE(deepest->LoadXML(nested(limit)));
    EXPECT_EQ(deepest->GetElementsByTagName(u"a"_qs)->Count(), limit);
    // Cloning and writing must also cope with the deepest tree that loading lets through.
    EXPECT_EQ(deepest->CloneNode(true)->XML().size(), deepest->XML().size());

    XmlPtr<IXMLDocument> tooDeep = NewDocument();
    EXPECT_FALSE(tooDeep->LoadXML(nested(limit + 1)));
    // This error has no number of its own, so a code of 0 does not mean success; the result of
    // LoadXML and the reason tell.
    EXPECT_EQ(tooDeep->ParseError()->ErrorCode(), 0);
    EXPECT_EQ(tooDeep->ParseError()->Reason(), u"Elements nested too deeply"_qs);
    // A million open tags must end at the limit too, before the depth can use up the call stack.
    EXPECT_FALSE(tooDeep->LoadXML(QString(u"<a>"_qs).repeated(1000000)));
}

TEST(XMLDocumentMends, InvalidMarkupDeclarationIsAParseError) {
    XmlPtr<IXMLDocument> document = NewDocument();
    // "<!-x" starts neither a comment nor a CDATA section nor a document type.
    EXPECT_FALSE(document->LoadXML(u"<r><!-x--></r>"_qs));
    EXPECT_EQ(document->ParseError()->ErrorCode(), 0);
    EXPECT_TRUE(document->ParseError()->Reason().startsWith(u"Invalid node"_qs));
}

TEST(XMLDocumentMends, SourceTextFallsBackToThePreviousCharacter) {
    // The error comes right after a line break: the line read so far and the buffer are empty,
    // so the record takes the last character read. Filling the record never raises.
    XmlPtr<IXMLDocument> document = NewDocument();
    EXPECT_FALSE(document->LoadXML(u"x&\n"_qs));
    XmlPtr<IXMLParseError> error = document->ParseError();
    EXPECT_EQ(error->ErrorCode(), 24);
    // The line feed has been read, so the count is already 2 and the new line is still empty.
    EXPECT_EQ(error->Line(), 2);
    EXPECT_EQ(error->SrcText(), u"\n"_qs);
}

TEST(XMLDocumentMends, CharacterReferencesBeyond16Bits) {
    // 128512 is 0x1F600, which needs two UTF-16 units, D83D and DE00; both the decimal and the
    // hexadecimal form must give that pair, and in the text it is followed by the "A" of 65.
    XmlPtr<IXMLDocument> document =
        XMLDocumentFromString(u"<r a=\"&#128512;\">&#x1F600;&#65;</r>"_qs);
    XmlPtr<IXMLElement> root = document->GetDocumentElement();
    EXPECT_EQ(root->GetAttribute(u"a"_qs), u"\U0001F600"_qs);
    EXPECT_EQ(root->Text(), u"\U0001F600A"_qs);
    // 55296 is 0xD800, a surrogate that is no character by itself, and 1114112 is 0x110000, one
    // past the last code point.
    EXPECT_FALSE(NewDocument()->LoadXML(u"<r>&#55296;</r>"_qs));
    EXPECT_FALSE(NewDocument()->LoadXML(u"<r>&#1114112;</r>"_qs));
}

// Files may not grow past a few bytes while it lives, so every write of a new file fails, even
// for a privileged user.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        // By default SIGXFSZ ends the process. Ignored, it lets the write fail with an error that
        // the code under test can handle, so this has to come before the limit is lowered.
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        // Only the soft limit changes; the hard one stays, so the destructor may raise it again
        // without privileges.
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        // Comes after the limit is back, so the default handler is not in force while writes can
        // still hit the limit.
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

TEST(XMLDocumentMends, FailedSaveKeepsTheOldFile) {
    ScratchFolder folder;
    const std::filesystem::path target = folder / "keep.xml";
    const std::string old = "\xEF\xBB\xBF<old/>";
    WriteFileBytes(target, old);
    XmlPtr<IXMLDocument> document = TXMLDocument::CreateWithRoot(u"new"_qs);
    document->GetDocumentElement()->SetText(QString(100, u'x'));
    {
        // Four bytes hold the UTF-8 mark and one character, so no complete document fits. The
        // block ends before the file is compared, which lifts the limit again.
        FileSizeLimit limit(4);
        EXPECT_FALSE(SaveXMLDocument(document.Get(), PathText(target)));
        // The method raises where the routine above returns false.
        EXPECT_THROW(document->SaveToFile(PathText(target), 2, 65001), EFCreateError);
    }
    EXPECT_EQ(ReadFileBytes(target), old);
    // One entry in the folder means that the failed saves left no partial or temporary file beside
    // the old one.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()),
                            std::filesystem::directory_iterator()),
              1);
    EXPECT_FALSE(SaveXMLDocument(document.Get(), PathText(folder / "no/such/folder.xml")));
    document->GetDocumentElement()->SetText(QString());
    // The same target can be saved to once the limit is gone, which shows that the failures came
    // from it.
    EXPECT_TRUE(SaveXMLDocument(document.Get(), PathText(target)));
    EXPECT_EQ(ReadFileBytes(target), "\xEF\xBB\xBF<new />");
}

TEST(XMLDocumentMends, LoadTakesOnlyRegularFilesUpToTheCap) {
    ScratchFolder folder;
    const std::filesystem::path large = folder / "large.xml";
    {
        // A sparse file just past the cap.
        WriteFileBytes(large, "<r/>");
        std::filesystem::resize_file(large, static_cast<std::uintmax_t>(kMaxXMLFileSize) + 1);
    }
    XmlPtr<IXMLDocument> document = LoadXMLDocument(PathText(large));
    ASSERT_TRUE(document);
    // A file over the cap does yield a document, with the refusal in its error record and no
    // nodes.
    EXPECT_EQ(document->ParseError()->Reason(), u"File too large"_qs);
    EXPECT_FALSE(document->HasChildNodes());

    const std::filesystem::path fifo = folder / "fifo.xml";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // An ordinary open of a pipe for reading would wait for a writer and hang the test; it has to
    // be refused with an exception instead.
    EXPECT_THROW(LoadXMLDocument(PathText(fifo)), EFOpenError);
}

TEST(XMLDocumentRoutines, FromUTF8AndDocBinding) {
    XmlPtr<IXMLDocument> document = XMLDocumentFromUTF8(QByteArray("<r>\xC3\xA9</r>"));
    EXPECT_EQ(document->GetDocumentElement()->Text(), u"\u00E9"_qs);
    XmlPtr<IXMLDocument> empty = NewDocument();
    // With no root present, the call creates one of the given name. Once there is a root, it is
    // returned whatever name is asked for, as the next check shows.
    XmlPtr<IXMLNode> bound = empty->GetDocBinding(u"Root"_qs, nullptr);
    EXPECT_EQ(bound->NodeName(), u"Root"_qs);
    EXPECT_TRUE(SameXMLNode(empty->GetDocBinding(u"Other"_qs, nullptr).Get(), bound.Get()));
    empty->SetDocumentElement(empty->CreateElement(u"Replaced"_qs).Get());
    // The new element takes the place of the old root instead of joining it.
    EXPECT_EQ(empty->ChildNodes()->Count(), 1);
    EXPECT_EQ(empty->GetDocumentElement()->NodeName(), u"Replaced"_qs);
    EXPECT_FALSE(empty->OwnerDocument());
}

TEST(XMLDocumentRoutines, DeclarationPartsAreReplaced) {
    XmlPtr<IXMLDocument> document = TXMLDocument::CreateWithRoot(u"r"_qs);
    // No declaration exists yet, so the version is empty. Setting the first part creates one as
    // the first child and supplies version 1.0.
    EXPECT_EQ(document->GetVersion(), QString());
    document->SetStandalone(u"yes"_qs);
    EXPECT_EQ(document->FirstChild()->NodeValue(), u"version=\"1.0\" standalone=\"yes\""_qs);
    document->SetEncoding(u"utf-8"_qs);
    // The encoding goes between the version and standalone although it was set last: the parts
    // keep the order that XML prescribes, not that of the calls.
    EXPECT_EQ(document->FirstChild()->NodeValue(),
              u"version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\""_qs);
    // The declaration was rewritten and not added a second time, so it and the root are the only
    // children.
    EXPECT_EQ(document->ChildNodes()->Count(), 2);
    EXPECT_EQ(document->GetStandalone(), u"yes"_qs);
}

}  // namespace
