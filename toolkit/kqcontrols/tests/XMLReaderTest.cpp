// Reading form files into live components: the class levels of a form, every kind of element
// and value, fixups, the Loaded step, nested loads, errors and the embedded forms.
#include "kqcontrols/XMLReader.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "XFormFixtures.h"
#include "testsupport/ScratchFolder.h"
#include "vcl/Application.h"
#include "vcl/Dispatcher.h"
#include "vcl/GlobalLoading.h"
#include "vcl/Menus.h"
#include "vcltest/QtPrinters.h"
#include "vcltest/WidgetTest.h"

namespace {

// Tests write small form files into the scratch folder, load them through LoadForm and inspect the
// live form. The test framework builds a new fixture object per test, so the folder and the two
// result members start afresh, but the forms on screen, the waiting references and the component
// classes are shared by the whole process.
class XMLReaderTest : public vcltest::WidgetTest {
protected:
    XMLReaderTest() { RegisterXFormFixtures(); }
    ~XMLReaderTest() override {
        // Waiting references are kept globally rather than in a form, so one left behind by a
        // failed test would show up in the counts of a later one. They are cleared before the
        // application is shut down.
        RemoveFixupReferences(nullptr, QString());
        DoneApplication();
    }

    // Has no trailing slash; callers add "/" and the file name themselves.
    QString Folder() const { return QString::fromStdString(scratch.Path().string()); }

    // Writes "<name>.xfm" holding `body` inside the "xform" root.
    void WriteForm(const std::string& name, const std::string& body) const {
        // The body goes in unchanged, so it must already be escaped as XML. A second call with the
        // same name replaces the file, which several tests use to alter one level between loads.
        // An empty body gives a root without a form element.
        testsupport::WriteFileBytes(scratch / (name + ".xfm"), "<xform>" + body + "</xform>");
    }

    // Reads the class levels of a new form of class T from the scratch folder.
    template <class T>
    std::unique_ptr<T> LoadForm() {
        // The form has no owner, so the returned pointer alone frees it. TForm marks where the
        // walk up the ancestors ends: for TxrSample, the files of TxrBase and TxrSample are
        // considered. If the read throws, the form is freed on the way out and loaded and lastFile
        // keep the values of the previous call.
        auto form = std::make_unique<T>(nullptr);
        QString fileName;
        loaded = InitInheritedXForm(form.get(), &TForm::staticMetaObject, Folder(), fileName);
        lastFile = fileName;
        return form;
    }

    testsupport::ScratchFolder scratch;
    bool loaded = false;
    // The file of the lowest level that was read: TxrSample.xfm when both levels have a file,
    // TxrBase.xfm when just the ancestor has one.
    QString lastFile;
};

TEST_F(XMLReaderTest, ReadsAFormsOwnFileWithComponentsFieldsHandlersAndNesting) {
    WriteForm("TxrSample",
              R"(<TxrSample Name="frmSample" Caption="Sample" Width="320" Height="200"
                    Font.Style="[fsBold, fsItalic]" Color="clBtnFace" KeyPreview="True">
                   <TPanel Name="pnlA" Align="alTop" Height="40" Font.Color="$0000FF">
                     <TButton Name="btnOk" Caption="&amp;OK" OnClick="btnOkClick" Left="8"/>
                   </TPanel>
                   <TLabel Name="lblTitle" Caption="Title" Font.Style="fsUnderline"/>
                 </TxrSample>)");
    auto form = LoadForm<TxrSample>();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(lastFile, Folder() + QStringLiteral("/TxrSample.xfm"));
    EXPECT_EQ(form->Name(), QStringLiteral("frmSample"));
    EXPECT_EQ(form->Caption(), QStringLiteral("Sample"));
    EXPECT_EQ(form->Width(), 320);
    EXPECT_EQ(form->Font()->Style(), (TFontStyles{fsBold, fsItalic}));
    EXPECT_TRUE(form->KeyPreview());
    ASSERT_NE(form->pnlA, nullptr);
    ASSERT_NE(form->btnOk, nullptr);
    ASSERT_NE(form->lblTitle, nullptr);
    // Nesting in the file decides the Parent, while the Owner is the form being read, however deep
    // the element sits. That is why FindComponent on the form also finds nested components.
    EXPECT_EQ(form->btnOk->Parent(), form->pnlA);
    EXPECT_EQ(form->btnOk->Owner(), form.get());
    EXPECT_EQ(form->pnlA->Parent(), form.get());
    EXPECT_EQ(form->pnlA->Width(), 320);  // aligned to the top once read
    // The low byte of a colour number is red, so $0000FF is pure red and not blue.
    EXPECT_EQ(form->pnlA->Font()->Color(), clRed);
    // A set with a single member may be written without brackets.
    EXPECT_EQ(form->lblTitle->Font()->Style(), TFontStyles{fsUnderline});
    EXPECT_EQ(form->btnOk->Caption(), QStringLiteral("&OK"));
    // The handler was given by name in the file; the click proves that it was bound to the method
    // of this form and receives the button as its sender.
    form->btnOk->Click();
    EXPECT_EQ(form->clicks, std::vector<QString>{QStringLiteral("ok:btnOk")});
    EXPECT_FALSE(form->ComponentState() & (csLoading | csReading));
    EXPECT_FALSE(form->btnOk->ComponentState() & (csLoading | csReading));
}

TEST_F(XMLReaderTest, LevelsAreReadTopAncestorFirstAndTheLowerLevelsValuesStand) {
    WriteForm("TxrBase", R"(<TxrBase Name="frmBase" Caption="Base" Width="100">
                              <TButton Name="btnOk" OnClick="btnOkClick"/>
                            </TxrBase>)");
    WriteForm("TxrSample", R"(<TxrSample Name="frmSample" Caption="Sample">
                                <TButton Name="btnCancel" OnClick="btnCancelClick"/>
                              </TxrSample>)");
    auto form = LoadForm<TxrSample>();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(lastFile, Folder() + QStringLiteral("/TxrSample.xfm"));
    // Both levels set Caption and the later one, TxrSample, wins. Width appears only in the
    // ancestor's file, so its 100 stands.
    EXPECT_EQ(form->Caption(), QStringLiteral("Sample"));
    EXPECT_EQ(form->Width(), 100);
    EXPECT_EQ(form->Name(), QStringLiteral("frmSample"));
    ASSERT_NE(form->btnOk, nullptr);
    ASSERT_NE(form->btnCancel, nullptr);
    form->btnCancel->Click();
    EXPECT_EQ(form->clicks, std::vector<QString>{QStringLiteral("cancel:btnCancel")});

    // A level may not make a component an earlier level made.
    WriteForm("TxrSample", R"(<TxrSample Name="frmSample"><TButton Name="btnOk"/></TxrSample>)");
    // TxrBase.xfm is still in the folder and makes btnOk first; the plain btnOk of the lower level
    // then collides with it. Without the ancestor's file this same text would load.
    EXPECT_THROW(LoadForm<TxrSample>(), EComponentError);
}

// A lower level changes a component an earlier level made by naming it with Inherited="True";
// one of another class or of no earlier level is an error.
TEST_F(XMLReaderTest, ALowerLevelChangesAnInheritedComponent) {
    WriteForm("TxrBase", R"(<TxrBase Name="frmBase">
                              <TButton Name="btnOk" Caption="OK" Left="8" Width="75"/>
                            </TxrBase>)");
    WriteForm("TxrSample", R"(<TxrSample Name="frmSample">
                                <TButton Name="btnOk" Inherited="True" Caption="Close" Left="40"/>
                              </TxrSample>)");
    auto form = LoadForm<TxrSample>();
    ASSERT_TRUE(loaded);
    ASSERT_NE(form->btnOk, nullptr);
    EXPECT_EQ(form->btnOk->Caption(), QStringLiteral("Close"));
    EXPECT_EQ(form->btnOk->Left(), 40);
    // The lower level gives no Width, so the ancestor's 75 remains, whereas Caption and Left are
    // replaced. The count of one below shows that the button was changed in place and not made a
    // second time.
    EXPECT_EQ(form->btnOk->Width(), 75);
    EXPECT_EQ(form->ComponentCount(), 1);
    EXPECT_FALSE(form->btnOk->ComponentState() & csLoading);

    // The first element names an existing button but claims it is a label; the second names a
    // button that no earlier level made, even though the form class has a field for it.
    for (const char* element : {R"(<TLabel Name="btnOk" Inherited="True"/>)",
                                R"(<TButton Name="btnCancel" Inherited="True"/>)"}) {
        WriteForm("TxrSample",
                  std::string("<TxrSample Name=\"frmSample\">") + element + "</TxrSample>");
        EXPECT_THROW(LoadForm<TxrSample>(), EReadError) << element;
    }
}

// Only the ancestor has a file: the form is read from it; no file at all reads nothing; a form
// file without a form element counts as read and sets nothing.
TEST_F(XMLReaderTest, MissingLevelsAreSkippedAndAnEmptyFormFileCountsAsRead) {
    LoadForm<TxrSample>();
    EXPECT_FALSE(loaded);
    // A file whose root is not "xform" is treated as if the level had no file: nothing is read and
    // loaded stays false, although a TxrBase element is inside.
    testsupport::WriteFileBytes(scratch / "TxrBase.xfm",
                                "<notxform><TxrBase Caption=\"x\"/></notxform>");
    LoadForm<TxrSample>();
    EXPECT_FALSE(loaded);

    WriteForm("TxrBase", R"(<TxrBase Name="frmBase" Caption="Base"/>)");
    auto form = LoadForm<TxrSample>();
    EXPECT_TRUE(loaded);
    EXPECT_EQ(lastFile, Folder() + QStringLiteral("/TxrBase.xfm"));
    EXPECT_EQ(form->Caption(), QStringLiteral("Base"));

    // Here the root is right but holds no form element. The result is true with nothing set, so a
    // caller cannot take true to mean that the form has a name or components.
    WriteForm("TxrBase", "");
    form = LoadForm<TxrSample>();
    EXPECT_TRUE(loaded);
    EXPECT_EQ(form->ComponentCount(), 0);
    EXPECT_EQ(form->Name(), QString());
}

TEST_F(XMLReaderTest, ASecondFormOfATakenNameIsNumberedButALevelNeverClashesWithItsOwnForm) {
    WriteForm("TxrBase", R"(<TxrBase Name="frmX"/>)");
    WriteForm("TxrSample", R"(<TxrSample Name="frmX"/>)");
    // The earlier forms must stay alive, since a name is taken only while its form exists. Both
    // files ask for frmX, so the second form requests it twice, yet ends as frmX_1 and not frmX_2:
    // the name given by its first level does not count against its own second level.
    auto first = LoadForm<TxrSample>();
    EXPECT_EQ(first->Name(), QStringLiteral("frmX"));
    auto second = LoadForm<TxrSample>();
    EXPECT_EQ(second->Name(), QStringLiteral("frmX_1"));
    auto third = LoadForm<TxrSample>();
    EXPECT_EQ(third->Name(), QStringLiteral("frmX_2"));
}

TEST_F(XMLReaderTest, PropertyElementsNeedAValueTypeAndText) {
    WriteForm("TxrSample", R"(<TxrSample Name="frmSample">
                                <TxrProbe Name="prb">
                                  <Note>ignored without a value type</Note>
                                </TxrProbe>
                                <Caption ValueType="String">Two
lines</Caption>
                                <Hint ValueType="String"/>
                                <TLabel Name="lblTitle" Caption="x"><Caption ValueType="String"/></TLabel>
                              </TxrSample>)");
    auto form = LoadForm<TxrSample>();
    EXPECT_EQ(form->Caption(), QStringLiteral("Two\nlines"));
    EXPECT_EQ(form->Hint(), QString());
    EXPECT_EQ(form->prb->m_note, QString());
    // An element without text sets nothing, even with a ValueType, so the "x" from the attribute
    // survives. In the same way Note above stays empty because it has text but no type.
    EXPECT_EQ(form->lblTitle->Caption(), QStringLiteral("x"));
}

TEST_F(XMLReaderTest, ObjectPropertyElementsRefillCollectionsAndStringLists) {
    // The tag of a collection element plays no part: "item" and "anything" both add one, and a
    // bare item still adds an entry with default values. In the list box attribute the line breaks
    // are written as &#10; because an XML parser turns a literal line break in an attribute into a
    // space.
    WriteForm("TxrSample",
              R"(<TxrSample Name="frmSample">
                   <TxrProbe Name="prb">
                     <Items ClassName="TCollection">
                       <item Caption="first" Value="1"/>
                       <anything Caption="second"><Value ValueType="Integer">2</Value></anything>
                       <item/>
                     </Items>
                     <Lines ClassName="TStringList"><Strings>alpha
beta</Strings></Lines>
                     <Part ClassName="TxrPart" Level="3"/>
                   </TxrProbe>
                   <TListBox Name="lstItems" Items.Strings="one&#10;two&#10;three"/>
                 </TxrSample>)");
    auto form = LoadForm<TxrSample>();
    TxrProbe& probe = *form->prb;
    ASSERT_EQ(probe.Items()->Count(), 3);
    const auto item = [&probe](int index) {
        // The collection hands out its items under their base type; the cast holds because this
        // probe's collection is made of TxrItem.
        return static_cast<TxrItem*>(probe.Items()->Items(index));
    };
    EXPECT_EQ(item(0)->m_caption, QStringLiteral("first"));
    EXPECT_EQ(item(1)->m_value, 2);
    EXPECT_EQ(item(2)->m_caption, QString());
    ASSERT_EQ(probe.Lines()->Count(), 2);
    EXPECT_EQ(probe.Lines()->Get(1), QStringLiteral("beta"));
    EXPECT_EQ(probe.Part()->m_level, 3);
    EXPECT_EQ(form->lstItems->Items()->Count(), 3);
}

TEST_F(XMLReaderTest, ACollectionValueTypeEmptiesTheCollection) {
    WriteForm("TxrSample", R"(<TxrSample Name="frmSample"><TxrProbe Name="prb">
                                <Items ValueType="Collection">ignored</Items>
                              </TxrProbe></TxrSample>)");
    // The temporary form lives until the end of the full expression, so reading through it here is
    // fine; a pointer to the probe kept for a later line would dangle.
    EXPECT_EQ(LoadForm<TxrSample>()->prb->Items()->Count(), 0);
}

// The probe stores what its read routine received as "kind:value", and an empty text means that no
// value arrived. The number in front goes with the kind of value: Integer gives 2, Int64 gives 19,
// and Float and Double share 5.
TEST_F(XMLReaderTest, StreamedDataReachTheObjectsReadRoutineAsOneValueOfTheirType) {
    struct Case {
        std::string element;
        const char* extra;
    };
    // Some values change form on the way. The date 1900-01-01 arrives as 2, since days are counted
    // from 30 December 1899. The set loses its blank, the hex digits lose theirs and become upper
    // case, and list entries are joined with CR LF whether they come from lines of text or from
    // child elements. Type names may be written in lower case, as "boolean" shows.
    const Case cases[] = {
        {R"(<Extra ValueType="Integer">-42</Extra>)", "2:-42"},
        {R"(<Extra ValueType="Int64">5000000000</Extra>)", "19:5000000000"},
        {R"(<Extra ValueType="String">text &amp; more</Extra>)", "18:text & more"},
        {R"(<Extra ValueType="Ident">clRed</Extra>)", "7:clRed"},
        {R"(<Extra ValueType="boolean">True</Extra>)", "9:True"},
        {R"(<Extra ValueType="Float">2.5</Extra>)", "5:2.5"},
        {R"(<Extra ValueType="Double">-0.125</Extra>)", "5:-0.125"},
        {R"(<Extra ValueType="Currency">12.3456</Extra>)", "16:12.3456"},
        {R"(<Extra ValueType="Date">1900-01-01</Extra>)", "17:2"},
        {R"(<Extra ValueType="Set">[fsBold, fsItalic]</Extra>)", "11:[fsBold,fsItalic]"},
        {R"(<Extra ValueType="Binary">0aff 10</Extra>)", "10:0AFF10"},
        {R"(<Extra ValueType="List">a
b</Extra>)",
         "1:a\r\nb"},
        {R"(<Extra ValueType="List" DataType="Integer"><i>1</i><i>2</i></Extra>)", "1:1\r\n2"},
        {R"(<Extra ValueType="Collection"/>)", "14:empty"},
        {R"(<Extra ValueType="Null">x</Extra>)", ""},
        {R"(<Extra>no type</Extra>)", ""},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.element);
        WriteForm("TxrSample", "<TxrSample Name=\"frmSample\"><TxrProbe Name=\"prb\">" +
                                   entry.element + "</TxrProbe></TxrSample>");
        EXPECT_EQ(LoadForm<TxrSample>()->prb->m_extra, QString::fromUtf8(entry.extra));
    }
    WriteForm("TxrSample", R"(<TxrSample Name="frmSample"><TxrProbe Name="prb" Extra="attribute">
                                <Data>00 01
fe xx 02</Data></TxrProbe></TxrSample>)");
    auto form = LoadForm<TxrSample>();
    // Hex reading skips white space and stops at the first pair that is not hex, so "xx" ends the
    // data and the 02 after it is lost. The explicit length of 3 is needed because the first byte
    // is zero and would otherwise end the text.
    EXPECT_EQ(form->prb->m_data, QByteArray("\x00\x01\xfe", 3));
    // An attribute has no ValueType, so it reaches the read routine as a string, with the same 18
    // as the String case above.
    EXPECT_EQ(form->prb->m_extra, QStringLiteral("18:attribute"));
}

TEST_F(XMLReaderTest, ReadOnlyPropertiesFailExceptSubComponentsAndOtherTypesAreIgnored) {
    WriteForm("TxrSample", R"(<TxrSample Name="frmSample"><TxrProbe Name="prb" Part="x" Spot="1,2"/>
                              </TxrSample>)");
    auto form = LoadForm<TxrSample>();
    // Spot is of a type the reader does not set from text: the value is passed over without an
    // error and the point keeps its default.
    EXPECT_EQ(form->prb->m_spot, QPoint());
    // Part is read-only but holds a sub-component, so the text "x" is ignored instead of failing
    // as the read-only Counter does in the error test below. The sub-component must also come out
    // of the load with its state flags cleared.
    EXPECT_EQ(form->prb->Part()->Name(), QStringLiteral("Part"));
    EXPECT_FALSE(form->prb->Part()->ComponentState() & (csLoading | csReading));
}

TEST_F(XMLReaderTest, ComponentReferencesAreResolvedOnceTheRootIsReadAndBeforeLoaded) {
    // References point forwards, backwards and into a panel, so they cannot be resolved while the
    // elements are being read. "Owner->other" is a path: from the probe to its owner, the form,
    // and from there to the component named other. The unknown name "nothing" leaves Target null
    // and raises no error.
    WriteForm("TxrSample",
              R"(<TxrSample Name="frmSample">
                   <TxrProbe Name="prb" Target="btnOk" Buddy="Owner->other"/>
                   <TPanel Name="pnlA"><TButton Name="btnOk" PopupMenu="pmMain"/></TPanel>
                   <TxrProbe Name="other" Buddy="prb" Target="nothing"/>
                   <TPopupMenu Name="pmMain"/>
                 </TxrSample>)");
    auto form = LoadForm<TxrSample>();
    auto* other = dynamic_cast<TxrProbe*>(form->FindComponent(QStringLiteral("other")));
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(form->prb->Target(), form->btnOk);
    EXPECT_EQ(form->prb->Buddy(), other);
    EXPECT_EQ(other->Buddy(), form->prb);
    EXPECT_EQ(other->Target(), nullptr);
    EXPECT_EQ(form->btnOk->PopupMenu(), form->FindComponent(QStringLiteral("pmMain")));
    // The target's name as seen from within Loaded: it would be empty if references were resolved
    // after that step.
    EXPECT_EQ(form->prb->m_loadedTarget, QStringLiteral("btnOk"));
    EXPECT_EQ(form->prb->m_loadedCount, 1);
    EXPECT_EQ(other->m_loadedCount, 1);
}

// With two levels the components of both get Loaded once, at the end of the whole form.
TEST_F(XMLReaderTest, LoadedRunsOnceForEveryComponentOfEveryLevel) {
    WriteForm("TxrBase", R"(<TxrBase Name="frmBase"><TxrProbe Name="first" Target="btnOk"/>
                              <TButton Name="btnOk"/></TxrBase>)");
    WriteForm("TxrSample", R"(<TxrSample Name="frmSample"><TxrProbe Name="prb" Target="btnOk"/>
                              </TxrSample>)");
    auto form = LoadForm<TxrSample>();
    auto* first = dynamic_cast<TxrProbe*>(form->FindComponent(QStringLiteral("first")));
    ASSERT_NE(first, nullptr);
    // The ancestor's components must not get Loaded when their own level ends and again when the
    // form ends; a count of 2 here would mean just that.
    EXPECT_EQ(first->m_loadedCount, 1);
    EXPECT_EQ(form->prb->m_loadedCount, 1);
    EXPECT_EQ(form->prb->m_loadedTarget, QStringLiteral("btnOk"));
    // The global list of components awaiting Loaded exists only during a load; one left over would
    // be picked up by the next.
    EXPECT_EQ(GlobalLoaded(), nullptr);
}

TEST_F(XMLReaderTest, AReferenceIntoAnotherFormWaitsUntilThatFormIsLoaded) {
    WriteForm("TxrSample",
              R"(<TxrSample Name="frmSample"><TxrProbe Name="prb" Target="frmBase.btnOk"/>
                              </TxrSample>)");
    auto sample = LoadForm<TxrSample>();
    // No form named frmBase exists yet, so the reference stays open without an error and is
    // counted among the global fixups.
    EXPECT_EQ(sample->prb->Target(), nullptr);
    EXPECT_EQ(GlobalFixupCount(), 1);
    WriteForm("TxrBase", R"(<TxrBase Name="frmBase"><TButton Name="btnOk"/></TxrBase>)");
    // With its own file gone, the next TxrSample is read from TxrBase.xfm alone and so takes the
    // name frmBase. Were the file still there, the form would be called frmSample and the
    // reference would find no match.
    std::filesystem::remove(scratch / "TxrSample.xfm");
    auto base = LoadForm<TxrSample>();
    EXPECT_EQ(base->Name(), QStringLiteral("frmBase"));
    // Loading the second form filled in the first one, so sample has to be alive and its probe in
    // place at that moment.
    EXPECT_EQ(sample->prb->Target(), base->btnOk);
    EXPECT_EQ(GlobalFixupCount(), 0);
}

// The form whose reference waits is freed before the other form is loaded: the waiting fixup
// goes with it, and loading the other form writes nowhere (the sanitizer build checks).
TEST_F(XMLReaderTest, AWaitingReferenceOfAFreedFormIsDropped) {
    WriteForm("TxrSample",
              R"(<TxrSample Name="frmSample"><TxrProbe Name="prb" Target="frmBase.btnOk"/>
                              </TxrSample>)");
    LoadForm<TxrSample>().reset();
    EXPECT_EQ(GlobalFixupCount(), 0);
    WriteForm("TxrBase", R"(<TxrBase Name="frmBase"><TButton Name="btnOk"/></TxrBase>)");
    // As in the test above, this makes the next load take the name frmBase, the very name the
    // dropped reference was waiting for.
    std::filesystem::remove(scratch / "TxrSample.xfm");
    EXPECT_EQ(LoadForm<TxrSample>()->Name(), QStringLiteral("frmBase"));
}

TEST_F(XMLReaderTest, AFrameThatReadsItsOwnFileInsideAFormIsReadFirstAndThenByTheForm) {
    WriteForm("TxrFrame", R"(<TxrFrame Name="fraInner" Width="50">
                               <TButton Name="btnInFrame" Caption="inner"/></TxrFrame>)");
    WriteForm("TxrSample", R"(<TxrSample Name="frmSample">
                                <TxrFrame Name="fraPlaced" Left="5"/></TxrSample>)");
    // The frame looks for its own file in this folder, so it must be set before the form that
    // contains the frame is loaded.
    TxrFrame::folder = Folder();
    auto form = LoadForm<TxrSample>();
    // The frame's own file calls it fraInner, but the form's element is read afterwards and its
    // name wins. Width 50 comes from the frame's file, since the form does not mention it.
    auto* frame = dynamic_cast<TxrFrame*>(form->FindComponent(QStringLiteral("fraPlaced")));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->Left(), 5);
    EXPECT_EQ(frame->Width(), 50);
    ASSERT_NE(frame->btnInFrame, nullptr);
    // Components from the frame's own file belong to the frame, not to the outer form, so names
    // inside it do not compete with the form's.
    EXPECT_EQ(frame->btnInFrame->Owner(), frame);
    EXPECT_EQ(frame->btnInFrame->Parent(), frame);
    EXPECT_EQ(frame->btnInFrame->Caption(), QStringLiteral("inner"));
    EXPECT_EQ(frame->Parent(), form.get());
}

// Every error stops the load with its message; the component that failed is freed and a root
// made by the read goes too.
TEST_F(XMLReaderTest, ErrorsStopTheLoadAndLeaveNoComponentBehind) {
    struct Case {
        std::string probe;
        const char* message;
        int componentsLeft = 0;  // those read before the failing one
    };
    // The message names the place by component and property path, as in x.Font.Style; inside an
    // object element it starts from the class instead, as in TFont.Style. TxrItem is a collection
    // item and not a component, so as an element of a form it counts as not found. The PopupMenu
    // case leaves 2 components because references are resolved after both buttons are read. The y
    // and Y case leaves 1, since names are compared without regard to case.
    const Case cases[] = {
        {R"(<TNoSuchClass Name="x"/>)", "Class TNoSuchClass not found"},
        {R"(<TxrItem Name="x"/>)", "Class TxrItem not found"},
        {R"(<TxrProbe Name="x" Colour="1"/>)",
         "Error reading x.Colour: Property Colour does not exist"},
        {R"(<TxrProbe Name="x" Note.Size="1"/>)",
         "Error reading x.Note.Size: Invalid property path"},
        {R"(<TxrProbe Name="x" Nothing.Size="1"/>)",
         "Error reading x.Nothing.Size: Property Nothing does not exist"},
        {R"(<TxrProbe Name="x" Counter="3"/>)", "Error reading x.Counter: Property is read-only"},
        {R"(<TxrProbe Name="x"><Note ClassName="T"/></TxrProbe>)",
         "Error reading x.Note: Invalid property path"},
        {R"(<TxrProbe Name="x"><Colour ClassName="T"/></TxrProbe>)",
         "Error reading x.Colour: Property Colour does not exist"},
        {R"(<TButton Name="x" Width="wide"/>)", "Error reading x.Width: Invalid property value"},
        {R"(<TButton Name="x" Font.Style="[fsBold,fsWide]"/>)",
         "Error reading x.Font.Style: Invalid property value"},
        {R"(<TButton Name="x"><Font ClassName="TFont" Style="[fsWide]"/></TButton>)",
         "Error reading TFont.Style: Invalid property value"},
        {R"(<TButton Name="x" OnClick="NoSuchHandler"/>)",
         "Error reading x.OnClick: Invalid property value"},
        {R"(<TButton Name="x" OnClick="FormKeyDown"/>)",
         "Error reading x.OnClick: Handler FormKeyDown does not fit the event OnClick"},
        {R"(<TButton Name="x" PopupMenu="y"/><TButton Name="y"/>)",
         "Error reading x.PopupMenu: Invalid property value", 2},
        {R"(<TButton Name="y"/><TLabel Name="Y"/>)", "A component named Y already exists", 1},
        {R"(<TButton Name="bad name"/>)", "'bad name' is not a valid component name"},
        {R"(<TLabel Name="btnOk"/>)", "The field btnOk cannot hold a TLabel"},
        {R"(<TxrProbe Name="x"><Extra ValueType="Integer">ten</Extra></TxrProbe>)",
         "Error reading x.Extra: Invalid property value"},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.probe);
        const std::string file = "<TxrSample Name=\"frmSample\">" + entry.probe + "</TxrSample>";
        WriteForm("TxrSample", file);
        // The form is made here and passed in so that it outlives the failed read and its
        // remaining components can be counted.
        auto form = std::make_unique<TxrSample>(nullptr);
        TComponent* instance = form.get();
        try {
            ReadXFormFile(Folder() + QStringLiteral("/TxrSample.xfm"), instance);
            // Leaves the test at once, so the remaining cases do not run if one form loads
            // unexpectedly.
            FAIL() << "the form was read";
        } catch (const Exception& error) {
            EXPECT_EQ(error.Message(), QString::fromUtf8(entry.message));
        }
        EXPECT_EQ(form->ComponentCount(), entry.componentsLeft);
        // Counts the living probes over the whole process, so a half-read probe that was merely
        // detached from the form would still be noticed.
        EXPECT_EQ(TxrProbe::liveCount, 0);
        EXPECT_EQ(GlobalLoaded(), nullptr);

        // Without an instance the read makes the form itself, and frees it again.
        TComponent* made = nullptr;
        EXPECT_THROW(ReadXFormFile(Folder() + QStringLiteral("/TxrSample.xfm"), made), Exception);
        EXPECT_EQ(made, nullptr);
        // The one form left is the local one above; a second would be the form the read made for
        // itself and did not free.
        EXPECT_EQ(Screen->FormCount(), 1);
    }
}

TEST_F(XMLReaderTest, AComponentThatFailsToConstructIsShownToTheUserAndStopsTheLoad) {
    std::vector<QString> shown;
    // The application object installs its own handler when it is made: make it first.
    ASSERT_NE(static_cast<TApplication*>(Application), nullptr);
    SetApplicationExceptionHandler(
        [&shown](TObject*, std::exception_ptr error) { shown.push_back(ExceptionMessage(error)); });
    WriteForm("TxrSample", R"(<TxrSample Name="frmSample"><TxrProbe Name="prb"/>
                                <TxrFailing Name="bad"/></TxrSample>)");
    // Two errors are involved: the constructor's own message goes to the handler, and the caller
    // gets an EComponentError that ends the load.
    EXPECT_THROW(LoadForm<TxrSample>(), EComponentError);
    EXPECT_EQ(shown, std::vector<QString>{QStringLiteral("A failing component cannot be made")});
    // The probe before the failing component was read successfully and is gone as well, because
    // LoadForm frees the form when the error passes through.
    EXPECT_EQ(TxrProbe::liveCount, 0);
    // The handler holds a reference to the local vector, so it has to be removed before the test
    // returns.
    SetApplicationExceptionHandler(nullptr);
}

TEST_F(XMLReaderTest, WithoutAnInstanceTheFormElementsClassIsMade) {
    // The file name differs from the class on purpose: without an instance, the class comes from
    // the tag of the form element.
    WriteForm("Anything", R"(<TxrSample Name="frmMade" Caption="made"/>)");
    TComponent* made = nullptr;
    ASSERT_TRUE(ReadXFormFile(Folder() + QStringLiteral("/Anything.xfm"), made));
    // A form made by the read belongs to the caller, who has to free it.
    std::unique_ptr<TComponent> owned(made);
    auto* form = dynamic_cast<TxrSample*>(made);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->Caption(), QStringLiteral("made"));
    // A missing file is reported by the result and not by an exception, unlike the errors in the
    // content of a file.
    EXPECT_FALSE(ReadXFormFile(Folder() + QStringLiteral("/Missing.xfm"), made));
}

TEST_F(XMLReaderTest, EmbeddedFormsAreReadFromTheResourceFolder) {
    auto form = std::make_unique<TxrSample>(nullptr);
    QString fileName;
    // The ":/" prefix is Qt's resource system, so the same routine reads forms built into the
    // program and forms from disk, with the same order of levels.
    ASSERT_TRUE(InitInheritedXForm(form.get(), &TForm::staticMetaObject, QStringLiteral(":/xforms"),
                                   fileName));
    EXPECT_EQ(fileName, QStringLiteral(":/xforms/TxrSample.xfm"));
    EXPECT_EQ(form->Caption(), QStringLiteral("Embedded sample"));
    EXPECT_EQ(form->Width(), 240);  // from the embedded TxrBase level
    ASSERT_NE(form->btnOk, nullptr);
    EXPECT_EQ(form->btnOk->Caption(), QStringLiteral("Grüße"));  // UTF-16 file with a mark
}

}  // namespace
