// Nodes, lists and maps of the document model: look-up by name, values, tree changes, copies
// and the failures each operation raises before it changes anything.
#include <gtest/gtest.h>

#include "kqcontrols/KQXmlDocument.h"
#include "kqcontrols/KQXmlException.h"
#include "kqcontrols/KQXmlLists.h"

namespace {

// Exercises the node model through its interfaces: each test builds a small tree on a fresh
// document, whose root element exists from the start, then changes it and reads it back. Identity
// is checked with `SameXMLNode`, and counts taken after a refused call show that the tree is as it
// was. `RaisedBy` runs a call that must fail and hands its exception back, so that codes and
// message can be compared one by one. The last tests end the document's scope first and then use
// nodes and lists that are still held.
XmlPtr<IXMLDocument> NewDocument() {
    return MakeXMLNode<TXMLDocument>()->Typed();
}

// The exception `action` raises, with its DOM code and error code.
template <class Action>
EXMLException RaisedBy(Action action) {
    try {
        action();
    } catch (const EXMLException& error) {
        return error;
    }
    // `ADD_FAILURE` records the failure and carries on. `FAIL()` would not compile here, because
    // it expands to a bare `return` and this function returns a value.
    ADD_FAILURE() << "no EXMLException";
    // An exception with an empty message lets the caller's own checks run on after the recorded
    // failure.
    return EXMLException(QString());
}

TEST(XMLNode, ChildValueAndChildNodeFindNamesWithoutCase) {
    XmlPtr<IXMLDocument> document = NewDocument();
    XmlPtr<IXMLElement> root = document->GetDocumentElement();
    root->SetChildValue(u"name"_qs, u"value"_qs);
    EXPECT_EQ(root->ChildValue(u"NAME"_qs), u"value"_qs);
    EXPECT_EQ(root->ChildValue(u"missing"_qs), QString());

    // `ChildNode` makes the child when there is none of that name and otherwise returns the one it
    // finds, so the second call must give the same node.
    XmlPtr<IXMLElement> made = root->ChildNode(u"Item"_qs);
    XmlPtr<IXMLElement> again = root->ChildNode(u"ITEM"_qs);
    EXPECT_TRUE(SameXMLNode(made.Get(), again.Get()));
    // One `name` and one `Item`. A third child would mean that reading `missing` had created it,
    // or that `ITEM` had not matched `Item`.
    EXPECT_EQ(root->ChildNodes()->Count(), 2);
}

TEST(XMLNode, SetChildValueLinksOnlyTheElement) {
    XmlPtr<IXMLDocument> document = NewDocument();
    XmlPtr<IXMLElement> root = document->GetDocumentElement();
    root->SetChildValue(u"title"_qs, u"Holiday"_qs);
    XmlPtr<IXMLNode> element = root->ChildNodes()->FindNode(u"title"_qs);
    ASSERT_TRUE(element);
    EXPECT_TRUE(SameXMLNode(element->ParentNode().Get(), root.Get()));
    XmlPtr<IXMLNode> text = element->FirstChild();
    EXPECT_EQ(text->NodeType(), TEXT_NODE);
    // The text node that `SetChildValue` makes has no parent link, although `element` lists it as
    // its child. Code that climbs the tree cannot start from such a text node.
    EXPECT_FALSE(text->ParentNode());
    // The name differs only in case, so the value goes into the existing `title` child instead of
    // a second one.
    root->SetChildValue(u"TITLE"_qs, u"Wedding"_qs);
    EXPECT_EQ(root->ChildValue(u"title"_qs), u"Wedding"_qs);
    // `element` was fetched before the second call. Its single child shows that `Wedding` took the
    // place of `Holiday` and was not added after it.
    EXPECT_EQ(element->ChildNodes()->Count(), 1);
}

TEST(XMLNode, SetNodeValueOfElements) {
    XmlPtr<IXMLDocument> document = NewDocument();
    XmlPtr<IXMLElement> parent = document->CreateElement(u"p"_qs);
    parent->AddChild(u"a"_qs);
    parent->AddChild(u"b"_qs);
    // An element that holds `a` and `b` refuses a value, since a single text could not stand for
    // its child elements.
    const EXMLException error = RaisedBy([&] { parent->SetNodeValue(u"x"_qs); });
    EXPECT_EQ(error.DOMCode(), 7);
    EXPECT_EQ(error.ErrorCode(), 89);
    EXPECT_EQ(error.Message(),
              u"This operation can not be performed with a Node of type ELEMENT."_qs);
    // The refusal comes before any change: both children are still there.
    EXPECT_EQ(parent->ChildNodes()->Count(), 2);

    XmlPtr<IXMLElement> single = document->CreateElement(u"s"_qs);
    single->SetText(u"old"_qs);
    XmlPtr<IXMLNode> text = single->FirstChild();
    single->SetNodeValue(u"new"_qs);
    // With one text child the value is written into that node. A caller that holds `text`
    // therefore sees the new value and keeps a node that is still in the tree.
    EXPECT_TRUE(SameXMLNode(single->FirstChild().Get(), text.Get()));
    EXPECT_EQ(single->NodeValue(), u"new"_qs);
}

// The value of an element joins the text of its direct children and does not descend. Text `a`,
// comment `b`, element `c` holding `x` and text `d` give `ad`.
TEST(XMLNode, ElementValueSkipsElementsAndComments) {
    XmlPtr<IXMLDocument> document = NewDocument();
    XmlPtr<IXMLElement> element = document->CreateElement(u"e"_qs);
    element->AppendChild(document->CreateTextNode(u"a"_qs).Get());
    element->AppendChild(document->CreateComment(u"b"_qs).Get());
    element->AddChild(u"c"_qs)->SetText(u"x"_qs);
    element->AppendChild(document->CreateTextNode(u"d"_qs).Get());
    EXPECT_EQ(element->NodeValue(), u"ad"_qs);
}

TEST(XMLNode, TextKeepsOrTrimsWhiteSpace) {
    XmlPtr<IXMLDocument> document = NewDocument();
    XmlPtr<IXMLElement> element = document->CreateElement(u"e"_qs);
    element->SetText(u"  a  "_qs);
    EXPECT_EQ(element->Text(), u"  a  "_qs);
    // The setting affects text that is already stored: the same element gives `a` without a second
    // `SetText`.
    document->SetPreserveWhiteSpace(false);
    EXPECT_EQ(element->Text(), u"a"_qs);
    element->SetText(QString());
    // Setting an empty text leaves no child at all, not a text node without content.
    EXPECT_FALSE(element->HasChildNodes());
}

// The search ignores case and goes on inside a match, so `item` finds `outer`, the `ITEM` within
// it and the `item` within that, each parent ahead of its descendants. A `//` step of the path
// selector differs here: it does not look inside its matches.
TEST(XMLNode, GetElementsByTagNameInDocumentOrder) {
    XmlPtr<IXMLDocument> document = NewDocument();
    XmlPtr<IXMLElement> parent = document->GetDocumentElement();
    XmlPtr<IXMLElement> outer = parent->AddChild(u"item"_qs);
    XmlPtr<IXMLElement> middle = outer->AddChild(u"ITEM"_qs);
    outer->AddChild(u"other"_qs);
    XmlPtr<IXMLElement> inner = middle->AddChild(u"item"_qs);
    XmlPtr<IXMLNodeList> found = parent->GetElementsByTagName(u"item"_qs);
    ASSERT_EQ(found->Count(), 3);
    EXPECT_TRUE(SameXMLNode(found->Item(0).Get(), outer.Get()));
    EXPECT_TRUE(SameXMLNode(found->Item(1).Get(), middle.Get()));
    EXPECT_TRUE(SameXMLNode(found->Item(2).Get(), inner.Get()));
}

TEST(XMLNode, InsertBeforeAndItsRefChild) {
    XmlPtr<IXMLDocument> document = NewDocument();
    XmlPtr<IXMLElement> parent = document->CreateElement(u"p"_qs);
    XmlPtr<IXMLElement> first = parent->AddChild(u"first"_qs);
    XmlPtr<IXMLElement> appended = document->CreateElement(u"appended"_qs);
    // Without a reference child the new node goes to the end, as with `AppendChild`.
    parent->InsertBefore(appended.Get(), nullptr);
    EXPECT_TRUE(SameXMLNode(parent->LastChild().Get(), appended.Get()));
    XmlPtr<IXMLElement> before = document->CreateElement(u"before"_qs);
    parent->InsertBefore(before.Get(), first.Get());
    // The order is now `before`, `first`, `appended`. The parent and both sibling links must agree
    // with it.
    EXPECT_TRUE(SameXMLNode(parent->FirstChild().Get(), before.Get()));
    EXPECT_TRUE(SameXMLNode(before->ParentNode().Get(), parent.Get()));
    EXPECT_TRUE(SameXMLNode(before->NextSibling().Get(), first.Get()));
    EXPECT_TRUE(SameXMLNode(first->PreviousSibling().Get(), before.Get()));

    // `foreign` comes from the same document but is no child of `parent`. Sharing the document is
    // not enough for a reference child.
    XmlPtr<IXMLElement> foreign = document->CreateElement(u"foreign"_qs);
    const EXMLException error = RaisedBy(
        [&] { parent->InsertBefore(document->CreateElement(u"x"_qs).Get(), foreign.Get()); });
    EXPECT_EQ(error.DOMCode(), 8);
    EXPECT_EQ(error.ErrorCode(), 0);
    EXPECT_EQ(error.Message(), u"Invalid RefChild"_qs);
    // The three earlier children and no `x`: the reference child is checked before the new node is
    // linked.
    EXPECT_EQ(parent->ChildNodes()->Count(), 3);
}

TEST(XMLNode, TreeChangesRefuseWhatWouldBreakTheTree) {
    XmlPtr<IXMLDocument> document = NewDocument();
    XmlPtr<IXMLElement> parent = document->CreateElement(u"p"_qs);
    XmlPtr<IXMLElement> child = parent->AddChild(u"c"_qs);
    // An attribute is refused as a child. The error code 89 is the one raised for an element's
    // value, but the DOM code is 3 where that was 7, so callers can tell the two cases apart.
    const EXMLException attribute =
        RaisedBy([&] { parent->AppendChild(document->CreateAttribute(u"a"_qs).Get()); });
    EXPECT_EQ(attribute.DOMCode(), 3);
    EXPECT_EQ(attribute.ErrorCode(), 89);
    EXPECT_TRUE(attribute.Message().contains(u"ATTRIBUTE"_qs));
    // Putting a node under its own descendant, or under itself, would close a cycle, and walks up
    // or down the tree would not end.
    EXPECT_EQ(RaisedBy([&] { child->AppendChild(parent.Get()); }).DOMCode(), 3);
    EXPECT_EQ(RaisedBy([&] { child->AppendChild(child.Get()); }).DOMCode(), 3);
    EXPECT_EQ(parent->ChildNodes()->Count(), 1);
    EXPECT_EQ(child->ChildNodes()->Count(), 0);

    // A removed node keeps its parent link but may take its former parent as a child.
    parent->RemoveChild(child.Get());
    // The same call raised an error above. It is accepted now because `parent` is no longer an
    // ancestor of `child`.
    child->AppendChild(parent.Get());
    EXPECT_TRUE(SameXMLNode(child->FirstChild().Get(), parent.Get()));
}

TEST(XMLNode, ReplaceAndRemoveChild) {
    XmlPtr<IXMLDocument> document = NewDocument();
    XmlPtr<IXMLElement> parent = document->CreateElement(u"p"_qs);
    XmlPtr<IXMLElement> old = parent->AddChild(u"old"_qs);
    XmlPtr<IXMLElement> replacement = document->CreateElement(u"new"_qs);
    XmlPtr<IXMLNode> returned = parent->ReplaceChild(replacement.Get(), old.Get());
    // The node handed back is the one taken out, not the one put in.
    EXPECT_TRUE(SameXMLNode(returned.Get(), old.Get()));
    EXPECT_TRUE(SameXMLNode(parent->FirstChild().Get(), replacement.Get()));
    EXPECT_EQ(parent->ChildNodes()->Count(), 1);
    // `old` has already left `parent`. For a node that is not a child, `ReplaceChild` and
    // `RemoveChild` return nothing and raise no error, unlike `InsertBefore` with its reference
    // child.
    EXPECT_FALSE(parent->ReplaceChild(old.Get(), old.Get()));
    EXPECT_FALSE(parent->RemoveChild(old.Get()));
    EXPECT_TRUE(parent->RemoveChild(replacement.Get()));
    EXPECT_TRUE(parent->IsEmpty());
}

TEST(XMLNode, CloneNodeCopiesAttributesAndChildren) {
    XmlPtr<IXMLDocument> document = NewDocument();
    XmlPtr<IXMLElement> element = document->CreateElement(u"e"_qs);
    element->SetAttribute(u"a"_qs, u"1"_qs);
    element->SetAttribute(u"b"_qs, u"2"_qs);
    element->AppendChild(document->CreateTextNode(u"mixed "_qs).Get());
    element->AddChild(u"child"_qs)->SetText(u"x"_qs);
    // The original gets a parent first, so that the missing parent of the copy below says
    // something.
    document->GetDocumentElement()->AppendChild(element.Get());

    XmlPtr<IXMLNode> copy = element->CloneNode(true);
    EXPECT_FALSE(copy->ParentNode());
    EXPECT_EQ(copy->XML(), element->XML());
    EXPECT_EQ(copy->XML(), u"<e a=\"1\" b=\"2\">mixed <child>x</child></e>"_qs);
    // Equal XML could also come from shared attributes. The copy must have attribute nodes of its
    // own, or a change to one element would show in the other.
    EXPECT_FALSE(
        SameXMLNode(copy->Attributes()->Item(0).Get(), element->Attributes()->Item(0).Get()));
    EXPECT_TRUE(SameXMLNode(copy->OwnerDocument().Get(), document.Get()));

    XmlPtr<IXMLNode> shallow = element->CloneNode(false);
    // A shallow copy still takes the attributes and the direct text. Only the element `child` is
    // left behind.
    EXPECT_EQ(shallow->XML(), u"<e a=\"1\" b=\"2\">mixed </e>"_qs);

    XmlPtr<IXMLNode> cdata = MakeXMLNode<TXMLCDATASection>(nullptr, u"raw"_qs)->Typed();
    XmlPtr<IXMLNode> cdataCopy = cdata->CloneNode(true);
    // The copy must keep the concrete kind of node, so the type, the interface it can be queried
    // for and the data are all checked.
    EXPECT_EQ(cdataCopy->NodeType(), CDATA_SECTION_NODE);
    EXPECT_TRUE(cdataCopy.Query<IXMLCDATASection>());
    EXPECT_EQ(cdataCopy->NodeValue(), u"raw"_qs);
}

TEST(XMLNode, ListsFindByNameAndMapsReplaceInPlace) {
    XmlPtr<IXMLDocument> document = NewDocument();
    XmlPtr<IXMLElement> parent = document->CreateElement(u"p"_qs);
    XmlPtr<IXMLElement> first = parent->AddChild(u"a"_qs);
    parent->AddChild(u"A"_qs);
    XmlPtr<IXMLNodeList> children = parent->ChildNodes();
    EXPECT_TRUE(SameXMLNode(children->FindNode(u"a"_qs).Get(), first.Get()));
    // `a` and `A` are the same name to the list and the first match wins, hence index 0 and not 1.
    EXPECT_EQ(children->IndexOfName(u"A"_qs), 0);
    EXPECT_FALSE(children->FindNode(u"b"_qs));
    // `FindNode` returns nothing for an unknown name, while `ItemByName` raises an error that
    // quotes it.
    const EXMLException missing = RaisedBy([&] { children->ItemByName(u"b"_qs); });
    EXPECT_EQ(missing.Message(), u"Node \"b\" not found"_qs);
    // With two children the valid indexes are 0 and 1. One past the end and -1 both raise an
    // error, and the count stays at 2.
    EXPECT_THROW(children->Item(2), EListError);
    EXPECT_THROW(children->Delete(-1), EListError);
    EXPECT_EQ(children->Count(), 2);

    parent->SetAttribute(u"x"_qs, u"1"_qs);
    parent->SetAttribute(u"y"_qs, u"2"_qs);
    XmlPtr<IXMLAttr> replacement = document->CreateAttribute(u"X"_qs);
    replacement->SetValue(u"3"_qs);
    // `X` matches the existing `x` and takes over its slot at index 0, ahead of `y`. Appending it
    // would give three attributes or change their order.
    parent->Attributes()->SetNamedItem(replacement.Get());
    EXPECT_EQ(parent->Attributes()->Count(), 2);
    EXPECT_EQ(parent->Attributes()->Item(0)->NodeValue(), u"3"_qs);
    EXPECT_EQ(parent->GetAttribute(u"x"_qs), u"3"_qs);

    // The enumerator starts ahead of the first node, so `MoveNext` has to succeed before
    // `GetCurrent` is called.
    XmlPtr<IXMLNodeListEnumerator> enumerator = children->GetEnumerator();
    QStringList names;
    while (enumerator->MoveNext()) names << enumerator->GetCurrent()->NodeName();
    EXPECT_EQ(names, (QStringList{u"a"_qs, u"A"_qs}));
    // The result is the index the removed node had. `A` again matches the first child, `a`.
    EXPECT_EQ(children->RemoveByName(u"A"_qs), 0);
    EXPECT_EQ(children->Count(), 1);
}

TEST(XMLNode, AttributesAndNotBuiltOperations) {
    XmlPtr<IXMLDocument> document = NewDocument();
    XmlPtr<IXMLElement> element = document->CreateElement(u"e"_qs);
    element->SetAttribute(u"Name"_qs, u"v"_qs);
    EXPECT_EQ(element->GetAttribute(u"NAME"_qs), u"v"_qs);
    EXPECT_EQ(element->GetAttribute(u"other"_qs), QString());
    // `AttributeNode` adds an attribute that is missing. It counts as specified even though its
    // value is empty.
    XmlPtr<IXMLAttr> made = element->AttributeNode(u"made"_qs, QString());
    EXPECT_TRUE(made->Specified());
    EXPECT_EQ(element->Attributes()->Count(), 2);
    EXPECT_EQ(element->AttributeNode(u"MADE"_qs, u"w"_qs)->Value(), u"w"_qs);

    // `RaisedBy` catches only `EXMLException`, so this message is read in a `try` block of its
    // own.
    try {
        element->RemoveAttribute(u"Name"_qs);
        FAIL();
    } catch (const EAssertionFailed& error) {
        EXPECT_TRUE(error.Message().startsWith(u"NYI - RemoveAttribute"_qs));
    }
    element->SetAttributeNode(document->CreateAttribute(u"ignored"_qs).Get());
    // Still `Name` and `made`: the failed removal took nothing away, and `MADE` matched `made`
    // instead of adding a third attribute.
    EXPECT_EQ(element->Attributes()->Count(), 2);
    XmlPtr<IXMLText> text = document->CreateTextNode(u"t"_qs);
    EXPECT_THROW(text->SplitText(0), EAssertionFailed);
    EXPECT_THROW(text->AppendData(u"x"_qs), EAssertionFailed);
    EXPECT_THROW(document->CreateEntityReference(u"e"_qs), EAssertionFailed);
}

TEST(XMLNode, CDATARefusesItsEndMarker) {
    XmlPtr<IXMLDocument> document = NewDocument();
    // `]]>` closes a CDATA section in XML text, so content that holds it could not be written as
    // one section and read back.
    const EXMLException error = RaisedBy([&] { document->CreateCDATASection(u"a]]>b"_qs); });
    EXPECT_EQ(error.DOMCode(), 5);
    EXPECT_EQ(error.ErrorCode(), 50);
    XmlPtr<IXMLCDATASection> section = document->CreateCDATASection(u"ok"_qs);
    EXPECT_THROW(section->SetNodeValue(u"]]>"_qs), EXMLException);
    // The marker is also looked for when the value is set, and the old content survives the
    // refusal.
    EXPECT_EQ(section->Data(), u"ok"_qs);
    // A CDATA section keeps `\r\n` as given, while the comment below turns the pair into a single
    // `\n`.
    section->SetNodeValue(u"a\r\nb"_qs);
    EXPECT_EQ(section->Data(), u"a\r\nb"_qs);
    XmlPtr<IXMLComment> comment = document->CreateComment(QString());
    comment->SetNodeValue(u"a\r\nb"_qs);
    EXPECT_EQ(comment->Data(), u"a\nb"_qs);
}

TEST(XMLNode, HeldNodesOutliveTheirDocument) {
    XmlPtr<IXMLElement> element;
    {
        XmlPtr<IXMLDocument> document = NewDocument();
        element = document->GetDocumentElement()->AddChild(u"kept"_qs);
    }
    // The document is gone at the closing brace. Links upwards do not keep their target alive, so
    // they must read as empty and not point at destroyed nodes.
    EXPECT_FALSE(element->OwnerDocument());
    EXPECT_FALSE(element->ParentNode());
    EXPECT_EQ(element->NodeName(), u"kept"_qs);
    // Nodes can still be created and linked below an element that no longer has an owner document.
    element->SetChildValue(u"a"_qs, u"b"_qs);
    EXPECT_EQ(element->XML(), u"<kept><a>b</a></kept>"_qs);
}

TEST(XMLNode, RemovedAndUnattachedNodesOutliveTheirDocument) {
    XmlPtr<IXMLNode> removed;
    XmlPtr<IXMLElement> loose;
    XmlPtr<IXMLNodeList> list;
    {
        XmlPtr<IXMLDocument> document = NewDocument();
        XmlPtr<IXMLElement> root = document->GetDocumentElement();
        // `RemoveChild` returns the node it took out, and `removed` is then what holds it. The
        // temporary from `AddChild` lasts until the end of this statement.
        removed = root->RemoveChild(root->AddChild(u"removed"_qs).Get());
        loose = document->CreateElement(u"loose"_qs);
        // The list is fetched before `listed` is added. Its count of 1 below shows that it follows
        // later changes and is no snapshot.
        list = root->ChildNodes();
        root->AddChild(u"listed"_qs);
    }
    EXPECT_FALSE(removed->ParentNode());
    EXPECT_FALSE(removed->OwnerDocument());
    EXPECT_FALSE(loose->OwnerDocument());
    loose->SetChildValue(u"a"_qs, u"b"_qs);
    removed.Query<IXMLElement>()->AddChild(u"x"_qs);
    EXPECT_EQ(removed->XML(), u"<removed><x/></removed>"_qs);
    ASSERT_EQ(list->Count(), 1);
    EXPECT_FALSE(list->Item(0)->ParentNode());
    // Clearing must work although the element that the list came from is gone, so it cannot rely
    // on that parent.
    list->Clear();
}

TEST(XMLNode, RemovedChildrenLoseTheirParentLink) {
    XmlPtr<IXMLDocument> document = NewDocument();
    XmlPtr<IXMLElement> parent = document->CreateElement(u"p"_qs);
    XmlPtr<IXMLElement> a = parent->AddChild(u"a"_qs);
    XmlPtr<IXMLElement> b = parent->AddChild(u"b"_qs);
    XmlPtr<IXMLElement> c = parent->AddChild(u"c"_qs);
    parent->RemoveChild(a.Get());
    // `a` has already gone, so index 0 is `b`. The three calls cover the three ways out of a
    // parent: removal by node, deletion by index and replacement.
    parent->ChildNodes()->Delete(0);
    parent->ReplaceChild(document->CreateElement(u"d"_qs).Get(), c.Get());
    for (IXMLNode* node : {static_cast<IXMLNode*>(a.Get()), static_cast<IXMLNode*>(b.Get()),
                           static_cast<IXMLNode*>(c.Get())}) {
        EXPECT_FALSE(node->ParentNode()) << node->NodeName().toStdString();
        EXPECT_FALSE(node->NextSibling());
    }
    // Only the replacement `d` is left, and it must have gained the link that `c` lost.
    EXPECT_TRUE(SameXMLNode(parent->FirstChild()->ParentNode().Get(), parent.Get()));
}

TEST(XMLNode, RegisteredClassesWrapMatchingChildren) {
    XmlPtr<IXMLDocument> document = NewDocument();
    XmlPtr<IXMLElement> root = document->GetDocumentElement();
    root->AddChild(u"Typed"_qs)->SetText(u"x"_qs);
    root->AddChild(u"Plain"_qs);
    auto internal = root.Query<IXMLNodeInternal>();
    // The name is registered as `typed` and the child is called `Typed`, so matching ignores case.
    // The function builds the object that will stand for such a child.
    internal->RegisterChildNode(u"typed"_qs, [](TXMLDocument* owner) -> TXMLNode* {
        return new TXMLElement(owner, QString());
    });
    XmlPtr<IXMLNodeList> children = root->ChildNodes();
    ASSERT_EQ(children->Count(), 2);
    XmlPtr<IXMLNode> view = children->Item(0);
    // The registered child comes back as a view, and `DOMNode` gives the node behind it. The view
    // was built with an empty name, so `Typed` and `x` must be read from that node. `Plain` has no
    // registered class and no node behind it.
    ASSERT_TRUE(view->DOMNode());
    EXPECT_EQ(view->NodeName(), u"Typed"_qs);
    EXPECT_EQ(view->NodeValue(), u"x"_qs);
    EXPECT_FALSE(children->Item(1)->DOMNode());
    // Names and classes are matched up in pairs, so one name with no class is an error.
    EXPECT_THROW(internal->RegisterChildNodes({u"a"_qs}, {}), EXMLException);
}

}  // namespace
