/*
 * Converts a parsed form element into a new document in the two modes of the conversion and
 * compares the exact text that comes out. With the flag true, just the texts remain, filed under
 * the component names; with it false, the element is copied whole. Both tests start from the same
 * fixture, which parses the shared form text and picks the form element below the root, and both
 * check that the source element keeps its values.
 */
#include <gtest/gtest.h>

#include "LanguageTestForms.h"
#include "kqcontrols/KQXmlDocument.h"
#include "kqcontrols/KQXmlNode.h"
#include "kqcontrols/XFormToXML.h"
#include "vcl/Application.h"
#include "vcltest/QtPrinters.h"
#include "vcltest/WidgetTest.h"

namespace {

// A form with nested components; string, font-name, number and set attributes; a string
// property element beside an integer one; a font given as an element; a string list; a
// collection whose items are tagged "item" and by their class; an empty component; and a
// component of a class nobody registered.
const QString kForm = QStringLiteral(R"(<xform>
  <TTestForm Name="frmTest" Caption="Main &amp; more" Width="400" Font.Name="Tahoma" Font.Size="9">
    <Hint ValueType="String">Main hint</Hint>
    <Color ValueType="Integer">255</Color>
    <Caption>no ValueType: no property</Caption>
    <TButton Name="btnOk" Caption="OK" Hint="Accept" Left="8" Font.Style="[fsBold]" />
    <TTestGrid Name="grdData" Total="5" Hint="Data" ClassName="">
      <Font ClassName="TFont" Name="Arial" Color="clRed" />
      <Items ClassName="TStringList"><Strings>Red
Green</Strings></Items>
      <Columns ClassName="TCollection">
        <item Caption="One" Width="50" />
        <item Width="60" />
        <TTestColumn Caption="Three" />
      </Columns>
      <TLabel Name="lblInner" Caption="Inside" Color="clRed" />
    </TTestGrid>
    <TPanel Name="pnlEmpty" Left="3" />
    <TMystery Name="mysBox" Caption="Lost">
      <TLabel Name="lblKept" Caption="Kept" />
    </TMystery>
  </TTestForm>
</xform>)");

class XFormToXMLTest : public vcltest::WidgetTest {
protected:
    // The member initialisers below run before this body, so the form is already parsed when the
    // classes are registered; registration has to precede the conversion, not the parsing.
    XFormToXMLTest() { langtest::RegisterTestClasses(); }
    ~XFormToXMLTest() override { DoneApplication(); }

    XmlPtr<IXMLDocument> source = XMLDocumentFromString(kForm);
    // Built from source, so it must stay declared after it. The tests assert it first, as a failed
    // lookup would leave nothing to convert.
    XmlPtr<IXMLElement> form =
        source->GetDocumentElement()->SelectSingleNode("TTestForm").Query<IXMLElement>();
};

TEST_F(XFormToXMLTest, StringsOnlyKeepsTheTextsUnderComponentNames) {
    ASSERT_TRUE(form);
    XmlPtr<IXMLDocument> converted = XFormToXML(form.Get(), true);
    ASSERT_TRUE(converted);
    // Width, Left, Total and the colours are dropped, while the Hint element becomes an attribute.
    // The second column has no text but stays as an empty item, so "Three" keeps its third place.
    // The unregistered mysBox loses its Caption yet still carries lblKept.
    EXPECT_EQ(converted->GetDocumentElement()->XML(),
              "<frmTest Caption=\"Main &amp; more\" Font.Name=\"Tahoma\" Hint=\"Main hint\">"
              "<btnOk Caption=\"OK\" Hint=\"Accept\"/>"
              "<grdData Hint=\"Data\" Font.Name=\"Arial\">"
              "<Items.Strings>Red&#10;Green</Items.Strings>"
              "<Columns><item Caption=\"One\"/><item/><item Caption=\"Three\"/></Columns>"
              "<lblInner Caption=\"Inside\"/>"
              "</grdData>"
              "<pnlEmpty/>"
              "<mysBox><lblKept Caption=\"Kept\"/></mysBox>"
              "</frmTest>");
    // The source is left as it was.
    EXPECT_EQ(form->GetAttribute("Width"), "400");
}

TEST_F(XFormToXMLTest, FullModeCopiesTheFormElementAsRead) {
    ASSERT_TRUE(form);
    XmlPtr<IXMLDocument> converted = XFormToXML(form.Get(), false);
    ASSERT_TRUE(converted);
    XmlPtr<IXMLElement> copy = converted->GetDocumentElement();
    EXPECT_EQ(copy->XML(), form->XML());
    EXPECT_TRUE(SameXMLNode(copy->OwnerDocument().Get(), converted.Get()));
    // Changing the copy must not reach the source, which still reads 400 afterwards.
    copy->SetAttribute("Width", "1");
    EXPECT_EQ(form->GetAttribute("Width"), "400");
    EXPECT_FALSE(XFormToXML(nullptr, false));
    EXPECT_FALSE(XFormToXML(nullptr, true));
}

}  // namespace
