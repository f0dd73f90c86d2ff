/*
 * Tests the language manager from loading files to translating live forms. The fixture writes
 * small XML files into a scratch folder, and a test then loads them by mask, selects one by its id
 * and looks up texts or translates a form. Loading only lists the languages: until one is
 * selected, lookups answer their defaults and translations answer false. The manager, the
 * application and the list of heard notices are shared by the whole process, so the fixture
 * empties that list first and calls DoneApplication last.
 */
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QPushButton>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "LanguageTestForms.h"
#include "kqcontrols/LanguageMgr.h"
#include "testsupport/ScratchFolder.h"
#include "vcl/Application.h"
#include "vcltest/QtPrinters.h"
#include "vcltest/WidgetTest.h"

namespace {

using langtest::Heard;
using langtest::TTestForm;
using Lines = std::vector<std::string>;

QString PathText(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

class LanguageTest : public vcltest::WidgetTest {
protected:
    LanguageTest() {
        langtest::RegisterTestClasses();
        Heard().clear();
        std::filesystem::create_directories(folder / "Languages");
    }
    ~LanguageTest() override { DoneApplication(); }

    // Writes Languages/<name> with a LanguageResource root and answers its path.
    QString WriteLanguage(const std::string& name, const std::string& attributes,
                          const std::string& body = {}) const {
        // The attributes and the body go into the file as they are, so a caller has to pass
        // well-formed XML unless it wants a broken file.
        testsupport::WriteFileBytes(folder / "Languages" / name,
                                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                                    "<LanguageResource " +
                                        attributes + ">" + body + "</LanguageResource>");
        return PathText(folder / "Languages" / name);
    }
    QString Mask() const { return PathText(folder / "Languages") + "/*.xml"; }

    // Loads the folder's languages and makes `id` current.
    void Select(const QString& id) const {
        LanguageMgr()->LoadLanguages(Mask());
        // A failed ASSERT in a helper returns from the helper only, and the test itself goes on.
        ASSERT_TRUE(LanguageMgr()->SelectLanguage(id)) << id.toStdString();
    }

    testsupport::ScratchFolder folder;
};

// The by-name layout of frmTest: form and component attributes, sub-objects and the frame's own
// button.
const std::string kFormsByName = R"(<Forms>
  <frmTest Caption="Hauptfenster" Name="Other" Bogus="ignored">
    <btnOk Caption="OK!" Hint="Annehmen" Name="btnRenamed" Bogus="x" />
    <lblTitle Caption="Titel" Color="$00FF00" />
    <edtName Text="Name:" Color="clNoSuchColour" Hint="never" />
    <grdData Color="clRed" Total="123456789012" Hint="Daten">
      <Font Color="clBlue" Name="Arial" />
      <Items.Strings>Rot
Gruen</Items.Strings>
      <Columns><A Caption="Eins" /><B Caption="Zwei" Width="77" /></Columns>
      <Nowhere Caption="x" />
    </grdData>
    <fraInner><btnInner Caption="Innen" /></fraInner>
    <lstColors Color="nonsense" />
    <actSave Caption="Speichern" Hint="Sichert" />
  </frmTest>
</Forms>)";

TEST_F(LanguageTest, LoadLanguagesKeepsTheValidFilesInByteOrderAndReportsFailures) {
    // The files are written out of order on purpose. By bytes "A.XML" comes before "b.xml" and
    // "c.xml", so ENG must be first; it also shows that the mask ignores case.
    WriteLanguage("b.xml", R"(Id="DEU" name="German" LocaleName="Deutsch, eigene" LangID="1031")");
    WriteLanguage("A.XML", R"(Id="ENG" name="English" LocaleName="English, own" LangID="0")");
    WriteLanguage("c.xml", R"(Id="KLI" name="Klingon" LocaleName="tlhIngan Hol" LangID="9999")");
    WriteLanguage("empty-name.xml", R"(Id="NON" name="")");
    // The unknown colour name raises while the item is read. The error goes to the application's
    // handler and loading carries on with the next file.
    WriteLanguage("throws.xml", R"(Id="ERR" name="Error")",
                  R"(<Default><Font Color="notacolour" /></Default>)");
    testsupport::WriteFileBytes(folder / "Languages" / "broken.xml",
                                "<LanguageResource Id=\"BRK\" name=\"Broken\"></Strings>");
    testsupport::WriteFileBytes(folder / "Languages" / "other.xml",
                                "<Other Id=\"OTH\" name=\"Other\" />");
    testsupport::WriteFileBytes(folder / "Languages" / "notes.txt",
                                "<LanguageResource Id=\"TXT\" name=\"Text\" />");
    // A folder whose name fits the mask must not be taken for a language file.
    std::filesystem::create_directories(folder / "Languages" / "folder.xml");
    std::vector<QString> reported;
    struct THandler {
        std::vector<QString>& reported;
        void Handle(TObject*, const Exception& error) { reported.push_back(error.Message()); }
    } handler{reported};
    Application->OnException = TExceptionEvent(&handler, &THandler::Handle);

    TLanguageMgr* manager = LanguageMgr();
    // Three entries remain of all that was written. The empty name, the raising file, the broken
    // XML, the other root element, the .txt file and the folder all drop out. This is an ASSERT
    // because the items are used by index below.
    ASSERT_EQ(manager->LoadLanguages(Mask()), 3);
    TLanguageList* list = manager->Languages();
    EXPECT_EQ(list->GetItem(0)->Id(), "ENG");
    EXPECT_EQ(list->GetItem(1)->Id(), "DEU");
    EXPECT_EQ(list->GetItem(2)->Id(), "KLI");
    // Ids are compared without regard to case.
    EXPECT_EQ(list->IndexOfId("kli"), 2);
    EXPECT_EQ(list->IndexOfId("BRK"), -1);
    // Only the raising file is reported; the other unusable ones are skipped silently.
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_TRUE(reported[0].contains("notacolour")) << reported[0].toStdString();
    EXPECT_EQ(list->AddFromFile(PathText(folder / "Languages" / "missing.xml")), nullptr);
    EXPECT_EQ(list->Count(), 3);

    // A known locale id names the language in its own words; others keep LocaleName.
    TStringList names;
    EXPECT_EQ(manager->GetLanguages(&names), 3);
    // 1031 is a known locale, so "Deutsch" replaces the file's "Deutsch, eigene". The ids 0 and
    // 9999 are not known, and those two languages keep their LocaleName.
    EXPECT_EQ(names.Text(), "English, own\r\nDeutsch\r\ntlhIngan Hol\r\n");
    // Each line carries its language item as the object, so a choice in a list can be traced back
    // to the item.
    EXPECT_EQ(names.GetObject(1), list->GetItem(1));
    EXPECT_EQ(manager->ItemIndex(), -1);
    EXPECT_EQ(manager->Current(), nullptr);

    // An empty mask forgets the current language and lists nothing new.
    ASSERT_TRUE(manager->SelectLanguage("DEU"));
    EXPECT_EQ(manager->LangID(), 1031);
    EXPECT_EQ(manager->LoadLanguages(QString()), 0);
    EXPECT_EQ(manager->Current(), nullptr);
    EXPECT_EQ(manager->LangID(), 0);
    // The handler is a local of this test, so the application must let go of it before the test
    // returns.
    Application->OnException = nullptr;
}

TEST_F(LanguageTest, ItemReadsItsAttributesDefaultFontAndHelpFile) {
    const QString path = WriteLanguage(
        "zh.xml", R"(Id="CHS" name="Chinese" LocaleName="Chinese" LangID="2052" CodePage="936")",
        R"(<Default><Font Charset="GB2312_CHARSET" Name="SimSun" Size="9" Color="clRed"
             Style="Bold, underLine" /><Help file="help/zh.chm" /></Default>)");
    WriteLanguage("partial.xml", R"(Id="PRT" name="Partial" LangID="x" CodePage="")",
                  R"(<Default><Font Name="Tahoma" Size="big" /></Default>)");
    LanguageMgr()->LoadLanguages(Mask());
    TLanguageList* list = LanguageMgr()->Languages();
    TLanguageItem* chinese = list->GetItem(list->IndexOfId("CHS"));
    EXPECT_EQ(chinese->FileName(), path);
    EXPECT_EQ(chinese->FullPath(), path);
    EXPECT_EQ(chinese->Folder(), PathText(folder / "Languages") + "/");
    EXPECT_EQ(chinese->Name(), "Chinese");
    EXPECT_EQ(chinese->CodePage(), 936);
    // The expected name comes from QLocale and is not spelled out, so it follows whatever the
    // installed Qt has for this locale.
    EXPECT_EQ(chinese->DisplayName(),
              QLocale(QLocale::Chinese, QLocale::SimplifiedHanScript, QLocale::China)
                  .nativeLanguageName());
    // The path in the file is relative and is resolved against the language's folder. The help
    // file does not exist here, so existence is not a condition.
    EXPECT_EQ(chinese->HelpFile(), PathText(folder / "Languages" / "help" / "zh.chm"));
    const TFont* font = chinese->DefaultFont();
    EXPECT_EQ(font->Charset(), 134);  // the character set as named, not a code page
    EXPECT_EQ(font->Name(), "SimSun");
    EXPECT_EQ(font->Size(), 9);
    EXPECT_EQ(font->Color(), clRed);
    // Style names are separated by commas and read without regard to case or surrounding spaces.
    EXPECT_EQ(font->Style(), (TFontStyles{fsBold, fsUnderline}));

    TLanguageItem* partial = list->GetItem(list->IndexOfId("PRT"));
    EXPECT_EQ(partial->LangID(), 0);
    EXPECT_EQ(partial->CodePage(), 0);
    EXPECT_EQ(partial->HelpFile(), "");
    // A fresh font supplies the defaults. The unreadable size "big" must leave the default size in
    // place, while the valid name beside it is still taken.
    TFont plain;
    EXPECT_EQ(partial->DefaultFont()->Name(), "Tahoma");
    EXPECT_EQ(partial->DefaultFont()->Size(), plain.Size());
    EXPECT_EQ(partial->DefaultFont()->Color(), plain.Color());
    EXPECT_EQ(partial->DefaultFont()->Charset(), plain.Charset());
}

TEST_F(LanguageTest, SelectLanguageAndTextLookup) {
    WriteLanguage("de.xml", R"(Id="DEU" name="German")",
                  R"(<Strings><INF_HELLO>Hallo Welt</INF_HELLO><INF_EMPTY /></Strings>)");
    const QString english = WriteLanguage("en.xml", R"(Id="ENG" name="English")",
                                          R"(<Strings><INF_HELLO>Hello</INF_HELLO></Strings>)");
    TLanguageMgr* manager = LanguageMgr();
    EXPECT_EQ(LoadLanguages(Mask()), 2);
    EXPECT_EQ(GetLangTextDef("INF_HELLO", "default"), "default");  // no language yet

    EXPECT_TRUE(SelectLanguage("deu"));
    EXPECT_EQ(manager->ItemIndex(), 0);
    EXPECT_EQ(GetLangText("INF_HELLO"), "Hallo Welt");
    EXPECT_EQ(GetLangText("inf_hello"), "Hallo Welt");
    EXPECT_EQ(GetLangText("INF_MISSING"), "");
    EXPECT_EQ(GetLangTextDef("INF_MISSING", "default"), "default");
    // A text that is present but empty counts as found, so the default is not used.
    EXPECT_EQ(GetLangTextDef("INF_EMPTY", "default"), "");

    // An unknown id keeps the current language but forgets its index.
    EXPECT_FALSE(SelectLanguage("XXX"));
    EXPECT_EQ(manager->ItemIndex(), -1);
    EXPECT_EQ(manager->Current()->Id(), "DEU");
    EXPECT_EQ(GetLangText("INF_HELLO"), "Hallo Welt");

    // A listed language whose file is gone becomes current and answers every default.
    std::filesystem::remove(english.toStdString());
    // Selecting reads the file, which is gone, so the answer is false. The language becomes
    // current all the same, unlike with an unknown id, where the old one stays.
    EXPECT_FALSE(SelectLanguage("ENG"));
    EXPECT_EQ(manager->Current()->Id(), "ENG");
    EXPECT_EQ(manager->ItemIndex(), 1);
    EXPECT_EQ(GetLangTextDef("INF_HELLO", "default"), "default");
}

// Qt's own dialogs speak the selected language: its standard buttons in German under the
// German language, English again under English and under a language Qt has no texts for.
TEST_F(LanguageTest, QtsOwnTextsFollowTheSelectedLanguage) {
    WriteLanguage("de.xml", R"(Id="DEU" name="German" LangID="1031")");
    WriteLanguage("en.xml", R"(Id="ENG" name="English" LangID="1033")");
    WriteLanguage("xx.xml", R"(Id="XXX" name="Unknown" LangID="4242")");
    LoadLanguages(Mask());
    const auto buttonTexts = [] {
        // The box is built anew in each call, so its button texts are fetched under the language
        // selected at that moment.
        QDialogButtonBox box(QDialogButtonBox::Open | QDialogButtonBox::Cancel);
        QString texts = box.button(QDialogButtonBox::Open)->text() + u'|' +
                        box.button(QDialogButtonBox::Cancel)->text();
        // Standard buttons may carry an ampersand for their shortcut, which would disturb the
        // comparison.
        return texts.remove(u'&');
    };
    // The order matters: German returns after English to show that switching works both ways, and
    // the unknown language follows German to show that the German texts are taken away again.
    const struct {
        const char* language;
        const char* texts;
    } cases[] = {{"DEU", "Öffnen|Abbrechen"},
                 {"ENG", "Open|Cancel"},
                 {"DEU", "Öffnen|Abbrechen"},
                 {"XXX", "Open|Cancel"}};
    for (const auto& [language, texts] : cases) {
        ASSERT_TRUE(SelectLanguage(QString::fromLatin1(language)));
        EXPECT_EQ(buttonTexts(), QString::fromUtf8(texts)) << language;
    }
}

TEST_F(LanguageTest, TranslateFormSetsTextsColoursNumbersAndSubObjects) {
    WriteLanguage("de.xml", R"(Id="DEU" name="German")", kFormsByName);
    Select("DEU");
    TTestForm form(nullptr);
    // The file also has a hint for this edit, "never". The preset value shows whether the
    // translation got that far.
    form.edtName->SetHint("kept");
    // The form gets three columns but the file describes two, so the third must keep the caption
    // given here.
    for (int i = 0; i < 3; ++i) form.grdData->Columns()->Add();
    form.grdData->Column(2)->SetCaption("Drei");

    EXPECT_TRUE(TranslateForm(&form));
    EXPECT_EQ(form.Caption(), "Hauptfenster");
    // The file holds Name attributes for the form and for the button, and neither may rename its
    // component.
    EXPECT_EQ(form.Name(), "frmTest");
    EXPECT_EQ(form.btnOk->Caption(), "OK!");
    EXPECT_EQ(form.btnOk->Hint(), "Annehmen");
    EXPECT_EQ(form.btnOk->Name(), "btnOk");
    EXPECT_EQ(form.lblTitle->Caption(), "Titel");
    EXPECT_EQ(form.lblTitle->Color(), 0x00FF00);
    EXPECT_EQ(form.lstColors->Color(), 0);  // neither a number nor a colour name
    EXPECT_EQ(form.grdData->Color(), clRed);
    // The number is larger than 32 bits can hold, so it shows that the value is carried at its
    // full 64-bit width.
    EXPECT_EQ(form.grdData->Total(), 123456789012);
    EXPECT_EQ(form.grdData->Hint(), "Daten");
    EXPECT_EQ(form.grdData->Font()->Color(), clBlue);
    EXPECT_EQ(form.grdData->Font()->Name(), "MS Sans Serif");  // Name is never a property
    // The element holds two lines separated by a plain line break; the string list answers each
    // with its own CR LF.
    EXPECT_EQ(form.grdData->Items()->Text(), "Rot\r\nGruen\r\n");
    // Collection items pair with the element's children in order, up to the shorter.
    EXPECT_EQ(form.grdData->Column(0)->Caption(), "Eins");
    EXPECT_EQ(form.grdData->Column(1)->Caption(), "Zwei");
    EXPECT_EQ(form.grdData->Column(1)->Width(), 77);
    EXPECT_EQ(form.grdData->Column(2)->Caption(), "Drei");
    EXPECT_EQ(form.fraInner->btnInner->Caption(), "Innen");
    // A value the edit refuses gives up the rest of the edit, silently.
    EXPECT_EQ(form.edtName->Text(), "Name:");
    EXPECT_EQ(form.edtName->Hint(), "kept");
    // The form's element reaches every component the form owns, actions too.
    EXPECT_EQ(form.actSave->Caption(), "Speichern");
}

TEST_F(LanguageTest, ByClassLayoutMakesTheItemUseNameAttributesFromThenOn) {
    WriteLanguage("de.xml", R"(Id="DEU" name="German")", R"(<Forms>
      <TTestForm name="frmTest" Caption="Nach Klasse">
        <TButton name="btnOk" Caption="Gut" /><Whatever name="lblTitle" Caption="Titel" />
      </TTestForm>
      <frmSecond Caption="Zweites"><btnOk Caption="Tag" /></frmSecond>
    </Forms>)");
    Select("DEU");
    TLanguageItem* item = LanguageMgr()->Current();
    // The form laid out by name is translated first, to show that it leaves the flag unset. The
    // flag changes only when a form is found by its name attribute under a class tag.
    TTestForm second(nullptr);
    second.SetName("frmSecond");
    EXPECT_TRUE(TranslateForm(&second));
    EXPECT_FALSE(item->UsesNameAttribute());
    EXPECT_EQ(second.btnOk->Caption(), "Tag");

    TTestForm form(nullptr);
    EXPECT_TRUE(TranslateForm(&form));
    EXPECT_TRUE(item->UsesNameAttribute());
    EXPECT_EQ(form.Caption(), "Nach Klasse");
    EXPECT_EQ(form.btnOk->Caption(), "Gut");
    // The tag here is "Whatever", so in this layout the name attribute alone decides and the class
    // tag is not compared.
    EXPECT_EQ(form.lblTitle->Caption(), "Titel");

    // The flag stays; children without a name attribute are still found by tag.
    second.btnOk->SetCaption("before");
    EXPECT_TRUE(TranslateForm(&second));
    EXPECT_TRUE(item->UsesNameAttribute());
    EXPECT_EQ(second.Caption(), "Zweites");
    EXPECT_EQ(second.btnOk->Caption(), "Tag");
}

TEST_F(LanguageTest, AFormOrFrameThatAnswersTheQueryKeepsItsTexts) {
    WriteLanguage("de.xml", R"(Id="DEU" name="German")", kFormsByName);
    Select("DEU");
    TTestForm form(nullptr);
    form.SetCaption("Main");
    std::vector<TObject*> asked;
    // An answer other than 0 keeps the asked object's texts. TranslateForm still answers true,
    // because the form's element was found.
    form.AnswerQuery = [&](TObject* object) -> LRESULT {
        asked.push_back(object);
        return 1;
    };
    EXPECT_TRUE(TranslateForm(&form));
    EXPECT_EQ(form.Caption(), "Main");
    EXPECT_EQ(form.btnOk->Caption(), "btnOk");
    // The form is asked about itself first and then about its components, beginning with btnOk.
    EXPECT_EQ(asked.front(), &form);
    EXPECT_EQ(asked[1], form.btnOk);

    // Only the frame keeps its button; the form is asked first, then the frame.
    std::vector<std::string> order;
    form.AnswerQuery = [&](TObject*) -> LRESULT {
        order.push_back("form");
        return 0;
    };
    form.fraInner->AnswerQuery = [&](TObject* object) -> LRESULT {
        order.push_back("frame");
        // Only the frame's button is held back; every other object gets 0 and is translated.
        return object == form.fraInner->btnInner ? 1 : 0;
    };
    EXPECT_TRUE(TranslateForm(&form));
    EXPECT_EQ(form.Caption(), "Hauptfenster");
    EXPECT_EQ(form.btnOk->Caption(), "OK!");
    EXPECT_EQ(form.fraInner->btnInner->Caption(), "btnInner");
    EXPECT_EQ(order[0], "form");
    EXPECT_EQ(order[1], "frame");
}

TEST_F(LanguageTest, ATranslationStartedByAQueryHandlerAsksNobody) {
    WriteLanguage("de.xml", R"(Id="DEU" name="German")", kFormsByName);
    Select("DEU");
    TTestForm form(nullptr);
    int depth = 0;
    int deepest = 0;
    bool nested = false;
    form.AnswerQuery = [&](TObject* object) -> LRESULT {
        // If the inner translation asked as well, this handler would be entered again while still
        // running and `deepest` would reach 2.
        deepest = std::max(deepest, ++depth);
        // The flag lets the inner translation start only once. It has finished when it returns, so
        // the button already has its new caption in the middle of the outer pass.
        if (object == &form && !nested) {
            nested = true;
            EXPECT_TRUE(TranslateForm(&form));
            EXPECT_EQ(form.btnOk->Caption(), "OK!");
        }
        --depth;
        return 0;
    };
    EXPECT_TRUE(TranslateForm(&form));
    EXPECT_TRUE(nested);
    EXPECT_EQ(deepest, 1);
}

TEST_F(LanguageTest, TheNoticeReachesEveryControlParentsFirstAndSkinChangesFollowUnanswered) {
    WriteLanguage("de.xml", R"(Id="DEU" name="German" LangID="1031")");
    Select("DEU");
    TTestForm form(nullptr);
    // This grid belongs to the frame and not directly to the form, so the notice has to travel
    // down through the parents to reach it.
    auto* nested = new langtest::TTestGrid(form.fraInner);
    nested->SetName("grdNested");
    nested->SetParent(form.fraInner);
    auto* quiet = new langtest::TTestGrid(&form);
    quiet->SetName("grdQuiet");
    quiet->SetParent(&form);
    // An answer of 1 tells the sender that the control has dealt with the notice itself, so no
    // skin change follows.
    quiet->TranslatedAnswer = 1;

    EXPECT_TRUE(TranslateForm(&form));
    // Each parent comes before its children: fraInner is notified before grdNested. The quiet grid
    // has no "skin" line because it answered, and the form has none either.
    EXPECT_EQ(Heard(), (Lines{"frmTest translated", "grdData translated", "grdData skin",
                              "fraInner translated", "fraInner skin", "grdNested translated",
                              "grdNested skin", "grdQuiet translated"}));
    // The notice carries the language's LangID as its first parameter and the language item itself
    // as its second.
    EXPECT_EQ(form.grdData->LastWParam, 1031u);
    EXPECT_EQ(form.grdData->LastLParam, reinterpret_cast<LPARAM>(LanguageMgr()->Current()));

    // The private message of the same number reaches only its own handler.
    Heard().clear();
    // The same number is sent twice, with and without mfPrivate. Only the flagged one reaches the
    // private handler, so a single line is heard.
    form.grdData->Perform(langtest::kPrivateMessage, 0, 0, mfPrivate);
    form.grdData->Perform(langtest::kPrivateMessage, 0, 0);
    EXPECT_EQ(Heard(), (Lines{"grdData private"}));

    // A translation started by a notice handler sends no notices of its own.
    Heard().clear();
    // The flag stops the handler from starting a translation again, whatever notices follow.
    bool again = true;
    form.grdData->OnTranslated = [&] {
        if (!again) return;
        again = false;
        TranslateForm(&form);
    };
    EXPECT_TRUE(TranslateForm(&form));
    EXPECT_EQ(std::count(Heard().begin(), Heard().end(), "frmTest translated"), 1);
    // Eight lines are what one translation gave before, so the inner one added none.
    EXPECT_EQ(Heard().size(), 8u);
}

TEST_F(LanguageTest, TranslateActionFindsTheActionUnderItsOwnersElement) {
    WriteLanguage("de.xml", R"(Id="DEU" name="German")", kFormsByName);
    WriteLanguage("fr.xml", R"(Id="FRA" name="French")", R"(<Forms>
      <TTestForm name="frmTest"><TAction name="actSave" Caption="Enregistrer" /></TTestForm>
    </Forms>)");
    TTestForm form(nullptr);
    LanguageMgr()->LoadLanguages(Mask());
    // The call needs a current language; a loaded list alone is not enough.
    EXPECT_FALSE(TranslateAction(form.actSave, "actSave"));  // no language yet

    ASSERT_TRUE(SelectLanguage("DEU"));
    EXPECT_TRUE(TranslateAction(form.actSave, "actSave"));
    EXPECT_EQ(form.actSave->Caption(), "Speichern");
    EXPECT_EQ(form.actSave->Hint(), "Sichert");
    EXPECT_FALSE(TranslateAction(form.actSave, "actMissing"));
    TAction orphan(nullptr);
    orphan.SetName("actSave");
    // An action without an owner has no form element to be looked up under, even though its name
    // is in the file.
    EXPECT_FALSE(TranslateAction(&orphan, "actSave"));

    ASSERT_TRUE(SelectLanguage("FRA"));
    EXPECT_TRUE(TranslateAction(form.actSave, "actSave"));
    EXPECT_EQ(form.actSave->Caption(), "Enregistrer");
    // Finding an action by its name attribute sets the item's flag in the same way as translating
    // a form does.
    EXPECT_TRUE(LanguageMgr()->Current()->UsesNameAttribute());
}

TEST_F(LanguageTest, AnItemCanBePreviewedWithoutBecomingCurrent) {
    WriteLanguage("de.xml", R"(Id="DEU" name="German" LangID="1031")", kFormsByName);
    WriteLanguage("en.xml", R"(Id="ENG" name="English" LangID="2057")",
                  R"(<Strings><INF_HELLO>Hello</INF_HELLO></Strings>)");
    Select("ENG");
    TLanguageList* list = LanguageMgr()->Languages();
    TLanguageItem* german = list->GetItem(list->IndexOfId("DEU"));
    TTestForm form(nullptr);
    // German was only listed, so its document is loaded by hand before the item is used directly.
    ASSERT_TRUE(german->Load());
    EXPECT_TRUE(german->TranslateForm(&form));
    EXPECT_EQ(form.btnOk->Caption(), "OK!");
    EXPECT_EQ(form.grdData->LastWParam, 1031u);
    // The notice names the item that translates, which here is not the manager's current one.
    EXPECT_EQ(form.grdData->LastLParam, reinterpret_cast<LPARAM>(german));
    EXPECT_EQ(LanguageMgr()->Current()->Id(), "ENG");
    EXPECT_EQ(GetLangText("INF_HELLO"), "Hello");
}

TEST_F(LanguageTest, FindSectionHandsOutATopLevelElementLoadingOnDemand) {
    const QString path = WriteLanguage("de.xml", R"(Id="DEU" name="German")",
                                       R"(<Formats><Format Name="MP4" /></Formats>)");
    LanguageMgr()->LoadLanguages(Mask());
    TLanguageItem* item = LanguageMgr()->Languages()->GetItem(0);
    // Nothing was selected or loaded before this call, so the item reads its document by itself.
    // The section name is matched without regard to case.
    XmlPtr<IXMLElement> formats = item->FindSection("formats");
    ASSERT_TRUE(formats);
    EXPECT_EQ(formats->NodeName(), "Formats");
    EXPECT_EQ(formats->ChildNodes()->Item(0)->GetAttribute("Name"), "MP4");
    EXPECT_FALSE(item->FindSection("Profiles"));

    // Once the document is released, the next request must read the file again. With the file
    // removed, that fails and the answer is empty.
    item->FreeDocument();
    std::filesystem::remove(path.toStdString());
    EXPECT_FALSE(item->FindSection("Formats"));
}

TEST_F(LanguageTest, TranslateAllFormsAndFrames) {
    WriteLanguage("de.xml", R"(Id="DEU" name="German")", R"(<Forms>
      <frmOne Caption="Eins" /><frmTwo Caption="Zwei" />
      <fraInner><btnInner Caption="Rahmen" /></fraInner>
    </Forms>)");
    TTestForm one(nullptr);
    one.SetName("frmOne");
    TTestForm two(nullptr);
    two.SetName("frmTwo");
    LanguageMgr()->LoadLanguages(Mask());
    EXPECT_FALSE(TranslateAllForms());
    EXPECT_FALSE(TranslateFrame(one.fraInner));

    ASSERT_TRUE(SelectLanguage("DEU"));
    EXPECT_TRUE(TranslateAllForms());
    EXPECT_EQ(one.Caption(), "Eins");
    EXPECT_EQ(two.Caption(), "Zwei");
    // The frame has an element of its own beside the forms, and the form elements have none for
    // it. Translating the forms therefore leaves its button alone, and only TranslateFrame uses
    // that element.
    EXPECT_EQ(one.fraInner->btnInner->Caption(), "btnInner");
    EXPECT_TRUE(TranslateFrame(one.fraInner));
    EXPECT_EQ(one.fraInner->btnInner->Caption(), "Rahmen");
}

}  // namespace

TEST(FormatLangPatternTest, SubstitutesTextsInOrderAndKeepsOtherDirectives) {
    struct Case {
        const char* pattern;
        QStringList arguments;
        const char* expected;
    };
    // Only %s takes an argument, and %% becomes a single percent sign, so "%%s" ends as a literal
    // "%s". A missing argument gives empty text, a surplus one is ignored, and a lone % at the end
    // stays. Inserted text is not scanned again: the argument "%s %d" comes out unchanged.
    const Case cases[] = {
        {"%s of %s", {"1", "2"}, "1 of 2"},
        {"%s and %s", {"one"}, "one and "},
        {"100%% of %s", {"C:"}, "100% of C:"},
        {"%d files, %.1f MB, %s", {"x"}, "%d files, %.1f MB, x"},
        {"%s%", {"50"}, "50%"},
        {"%%s is %s", {"kept"}, "%s is kept"},
        {"%s", {"%s %d"}, "%s %d"},
        {"no directive", {"unused"}, "no directive"},
    };
    for (const Case& item : cases)
        EXPECT_EQ(FormatLangPattern(item.pattern, item.arguments), item.expected) << item.pattern;
}

TEST_F(LanguageTest, FormatLangTextFillsTheCurrentLanguagesTextOrTheDefault) {
    WriteLanguage("de.xml", R"(Id="DEU" name="German")",
                  R"(<Strings><INF_FREE>%s von %s frei (%d%%)</INF_FREE></Strings>)");
    EXPECT_EQ(FormatLangText("INF_FREE", {"1 GB"}, "%s free"), "1 GB free");
    Select("DEU");
    // The third argument goes unused, because %d is left as it stands and takes nothing from the
    // list. The "%%" after it still becomes "%", which gives "(%d%)".
    EXPECT_EQ(FormatLangText("INF_FREE", {"1 GB", "4 GB", "9"}), "1 GB von 4 GB frei (%d%)");
    // The key is missing in the German file, so the default pattern "%s!" is filled in instead.
    EXPECT_EQ(FormatLangText("INF_NONE", {"x"}, "%s!"), "x!");
}
