// The path selector: how paths split into steps and predicates and what they select.
#include <gtest/gtest.h>

#include "kqcontrols/KQXmlDocument.h"
#include "kqcontrols/KQXmlLists.h"
#include "kqcontrols/KQXmlPath.h"

namespace {

// The values of `attribute` of the selected nodes, or their names when it is empty.
QStringList Selected(IXMLNode* from, const QString& path, const QString& attribute = {}) {
    QStringList result;
    XmlPtr<IXMLNodeList> nodes = from->SelectNodes(path);
    for (std::int32_t i = 0; i < nodes->Count(); ++i) {
        XmlPtr<IXMLNode> node = nodes->Item(i);
        // A selected node without the attribute adds an empty string, so the result has one entry
        // for each node.
        result << (attribute.isEmpty() ? node->NodeName() : node->GetAttribute(attribute));
    }
    return result;
}

// The two children of `Forms` differ in element name, so reaching both takes a `*` step, and
// `MAIN` is in capitals to test comparison without case. The adjacent literals join into one, and
// the `u` prefix and `_qs` suffix apply to the whole.
XmlPtr<IXMLDocument> LanguageFile() {
    return XMLDocumentFromString(
        u"<LanguageResource><Forms>"
        "<Form name=\"Options\"><Item name=\"ok\">OK</Item></Form>"
        "<Dialog name=\"MAIN\"><Item name=\"Title\">Main</Item><Item name=\"x\"/></Dialog>"
        "</Forms></LanguageResource>"_qs);
}

TEST(XPathLite, AbsolutePathsStartAtTheDocument) {
    XmlPtr<IXMLDocument> document = LanguageFile();
    XmlPtr<IXMLElement> root = document->GetDocumentElement();
    XmlPtr<IXMLNode> forms = root->SelectSingleNode(u"/LanguageResource/Forms"_qs);
    ASSERT_TRUE(forms);
    EXPECT_EQ(forms->NodeName(), u"Forms"_qs);
    // The leading `/` makes the starting node irrelevant: the root element and the document select
    // the same `Forms`, and the next path starts from `Forms` itself.
    XmlPtr<IXMLNodeList> all = document->SelectNodes(u"/LanguageResource/Forms"_qs);
    ASSERT_EQ(all->Count(), 1);
    EXPECT_TRUE(SameXMLNode(all->Item(0).Get(), forms.Get()));
    XmlPtr<IXMLNode> item = forms->SelectSingleNode(
        u"/languageresource/Forms/*[@name=\"main\"]/Item[@name=\"TITLE\"]"_qs);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->Text(), u"Main"_qs);
}

TEST(XPathLite, AttributeValuesIgnoreCase) {
    XmlPtr<IXMLDocument> document = LanguageFile();
    XmlPtr<IXMLElement> root = document->GetDocumentElement();
    // The file holds `MAIN`. Each spelling must find that `Dialog` and pass over the `Form` called
    // `Options`.
    for (const QString& value : {u"main"_qs, u"MAIN"_qs, u"Main"_qs}) {
        XmlPtr<IXMLNode> found = root->SelectSingleNode(u"Forms/*[@name=\""_qs + value + u"\"]"_qs);
        ASSERT_TRUE(found) << value.toStdString();
        EXPECT_EQ(found->NodeName(), u"Dialog"_qs);
    }
}

TEST(XPathLite, PredicatesOfAStep) {
    XmlPtr<IXMLDocument> document = XMLDocumentFromString(
        u"<r><item id=\"abc\"/><item id=\"AB\"/><item id=\"xab\"/><item/>"
        "<item id=\"\" x=\"1\" y=\"2\"/><item x=\"1\"/></r>"_qs);
    XmlPtr<IXMLElement> root = document->GetDocumentElement();
    struct Case {
        QString path;
        QStringList ids;
    };
    // The ids in order are `abc`, `AB`, `xab`, none, empty, none. `ab*` means "starts with",
    // without case, so `xab` falls outside it. `!=` also accepts items that have no id, which is
    // why it yields three empty strings after `xab`. `[@id]` and `[!id]` treat an empty id like a
    // missing one. Two predicates in a row must both hold, as only the fifth item does.
    const Case cases[] = {
        {u"item[@id=\"ab*\"]"_qs, {u"abc"_qs, u"AB"_qs}},
        {u"item[@id!=\"ab*\"]"_qs, {u"xab"_qs, QString(), QString(), QString()}},
        {u"item[@id=\"ab\"]"_qs, {u"AB"_qs}},
        {u"item[@id!=\"\"]"_qs, {u"abc"_qs, u"AB"_qs, u"xab"_qs}},
        {u"item[@id]"_qs, {u"abc"_qs, u"AB"_qs, u"xab"_qs}},
        {u"item[!id]"_qs, {QString(), QString(), QString()}},
        {u"item[@x][@y]"_qs, {QString()}},
        {u"item[1]"_qs, {}},
        {u"ITEM[@id=\"xab\"]"_qs, {u"xab"_qs}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Selected(root.Get(), c.path, u"id"_qs), c.ids) << c.path.toStdString();
}

TEST(XPathLite, PositionsCountPerContextFromZero) {
    XmlPtr<IXMLDocument> document =
        XMLDocumentFromString(u"<r><a><b n=\"0\"/><b n=\"1\"/><b n=\"2\"/></a></r>"_qs);
    XmlPtr<IXMLElement> root = document->GetDocumentElement();
    // Counting starts at 0, so `[1]` is the second `b`. `[01]` is read as the same number.
    EXPECT_EQ(Selected(root.Get(), u"a/b[1]"_qs, u"n"_qs), QStringList{u"1"_qs});
    EXPECT_EQ(Selected(root.Get(), u"a/b[01]"_qs, u"n"_qs), QStringList{u"1"_qs});
    EXPECT_EQ(Selected(root.Get(), u"b[1]"_qs), QStringList());
    // `[x]` is neither a number nor an attribute test and filters nothing out.
    EXPECT_EQ(Selected(root.Get(), u"a/b[x]"_qs, u"n"_qs),
              (QStringList{u"0"_qs, u"1"_qs, u"2"_qs}));
}

TEST(XPathLite, DescendantStepsDoNotLookInsideMatches) {
    XmlPtr<IXMLDocument> document = XMLDocumentFromString(
        u"<b n=\"root\"><b n=\"1\"><b n=\"inner\"/></b><c><b n=\"2\"/><d><b n=\"3\"/></d></c>"
        "<b n=\"4\"/></b>"_qs);
    // `inner` is absent because it lies inside the match `1`. Matches among the direct children
    // come first, `1` and `4`, then those deeper down, `2` under `c` and `3` under `d`. The root
    // `b` itself is not selected.
    EXPECT_EQ(Selected(document.Get(), u"//b"_qs, u"n"_qs),
              (QStringList{u"1"_qs, u"4"_qs, u"2"_qs, u"3"_qs}));
    XmlPtr<IXMLNode> first = document->SelectSingleNode(u"//b"_qs);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->GetAttribute(u"n"_qs), u"1"_qs);
    EXPECT_EQ(Selected(document.Get(), u"b//b[@n=\"3\"]"_qs, u"n"_qs), QStringList{u"3"_qs});
}

TEST(XPathLite, AttributeSelectionTakesTheFirstCandidate) {
    XmlPtr<IXMLDocument> document = XMLDocumentFromString(
        u"<r><x><a id=\"1\"/><a id=\"2\"/></x><x><a/><a id=\"4\"/></x><x/></r>"_qs);
    XmlPtr<IXMLElement> root = document->GetDocumentElement();
    // `@id` after a name selects attribute nodes instead of elements. Three of the four `a`
    // elements have an id, yet the list ends after the first one, `1`.
    XmlPtr<IXMLNodeList> ids = root->SelectNodes(u"x/a@id"_qs);
    ASSERT_EQ(ids->Count(), 1);
    EXPECT_EQ(ids->Item(0)->NodeType(), ATTRIBUTE_NODE);
    EXPECT_EQ(ids->Item(0)->NodeValue(), u"1"_qs);
}

TEST(XPathLite, EmptyAndMalformedPathsSelectWhatTheyParse) {
    XmlPtr<IXMLDocument> document = LanguageFile();
    XmlPtr<IXMLElement> root = document->GetDocumentElement();
    EXPECT_EQ(root->SelectNodes(QString())->Count(), 0);
    EXPECT_FALSE(root->SelectSingleNode(QString()));
    XmlPtr<IXMLElement> leaf = document->CreateElement(u"leaf"_qs);
    EXPECT_EQ(leaf->SelectNodes(u"x"_qs)->Count(), 0);
    // A trailing slash adds no further step.
    EXPECT_EQ(Selected(root.Get(), u"Forms/"_qs), QStringList{u"Forms"_qs});
    // Unclosed brackets and quotes, lone signs and empty predicates must all get through the
    // parser without an exception. What they select is left open.
    for (const QString& path : {u"["_qs, u"Forms[@"_qs, u"Forms[@name=\"x"_qs, u"//"_qs, u"@"_qs,
                                u"a[@b='c']/d"_qs, u"\"\"\"/"_qs, u"Forms/*[]"_qs})
        root->SelectNodes(path);
}

TEST(XPathLite, StepsAndPredicatesOfAParsedPath) {
    // The path gives three steps: `a`, `b` and `d`. The `//` is no step of its own but marks `b`
    // as a descendant step. Inside quotes a doubled quote stands for one, so the value is `x"y`.
    // The closing `@e` is stored as a predicate of `d`.
    const TXPathLite path(u"/a//b[@c!=\"x\"\"y\"][2]/d@e"_qs);
    ASSERT_EQ(path.Steps().size(), 3u);
    EXPECT_EQ(path.Steps()[0].Name(), u"a"_qs);
    EXPECT_TRUE(path.Steps()[1].Descendant());
    EXPECT_EQ(path.Steps()[1].Name(), u"b"_qs);
    ASSERT_EQ(path.Steps()[1].Predicates().size(), 2u);
    EXPECT_EQ(path.Steps()[1].Predicates()[0].Key(), u"c"_qs);
    EXPECT_EQ(path.Steps()[1].Predicates()[0].Value(), u"x\"y"_qs);
    EXPECT_EQ(path.Steps()[1].Predicates()[0].GetKind(), TXPathPredicate::Kind::Differs);
    EXPECT_EQ(path.Steps()[1].Predicates()[1].GetKind(), TXPathPredicate::Kind::Position);
    EXPECT_EQ(path.Steps()[2].Name(), u"d"_qs);
    EXPECT_EQ(path.Steps()[2].Predicates()[0].GetKind(), TXPathPredicate::Kind::AttributeSelection);
}

}  // namespace
