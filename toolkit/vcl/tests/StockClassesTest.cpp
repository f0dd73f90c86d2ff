/*
 * Checks that the registered classes can be found and created by name, and that their published
 * properties can be written and read as form-file text. Each test, or its helper CheckPaths, calls
 * RegisterStockClasses first, because lookups by name depend on it. CheckPaths then runs a table
 * of paths on one button, going from text to typed value and back to text. The remaining tests
 * cover which properties are visible at all and how identifier names and numbers convert in each
 * direction.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "StockTestSupport.h"
#include "vcl/ClassRegistry.h"
#include "vcl/Cursors.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Filer.h"
#include "vcl/StockClasses.h"
#include "vcltest/QtPrinters.h"
#include "vcltest/WidgetTest.h"

namespace {

using StockClassesTest = vcltest::WidgetTest;

TEST_F(StockClassesTest, EveryStockClassIsFoundByNameWithoutCaseAndCreatesItsKind) {
    RegisterStockClasses();
    RegisterStockClasses();  // a second call changes nothing
    stocktest::TTestForm form;
    const char* names[] = {"TForm",        "TFrame",    "TScrollBox",  "TPanel",      "TGroupBox",
                           "TLabel",       "TPaintBox", "TImage",      "TButton",     "TCheckBox",
                           "TRadioButton", "TEdit",     "TMemo",       "TListBox",    "TComboBox",
                           "TScrollBar",   "TTimer",    "TAction",     "TActionList", "TImageList",
                           "TPopupMenu",   "TMenuItem", "TOpenDialog", "TSaveDialog"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        // Lower case shows that the lookup ignores case; ClassName below must still return the
        // declared spelling.
        const TPersistentClass& found = FindClass(QString::fromLatin1(name).toLower());
        ASSERT_NE(found.Create, nullptr);
        // The form owns each new component and frees it, so nothing is deleted here.
        TComponent* component = found.Create(&form);
        EXPECT_EQ(component->ClassName(), QString::fromLatin1(name));
        EXPECT_EQ(component->Owner(), &form);
    }
    EXPECT_THROW(FindClass(QStringLiteral("TNoSuchControl")), EClassNotFound);
}

// The text must be spelled exactly as GetPropertyText writes it, because it is compared with what
// is read back. The path may be in any case, as "caption" shows.
struct PathCase {
    const char* path;
    const char* text;
    std::function<bool(TButton&)> holds;
};

// Sets each path on a button made by class name, checks the button and reads the text back.
void CheckPaths(const std::vector<PathCase>& cases) {
    RegisterStockClasses();
    stocktest::TTestForm form;
    auto* button = dynamic_cast<TButton*>(FindClass(QStringLiteral("tbutton")).Create(&form));
    ASSERT_NE(button, nullptr);
    button->SetParent(&form);
    // All cases work on the same button, so earlier settings stay in force for later ones.
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.path);
        SetPropertyText(PublishedOf(button), QString::fromLatin1(c.path),
                        QString::fromLatin1(c.text));
        // Checking the typed value as well catches errors in writing and reading that would cancel
        // out in the text.
        EXPECT_TRUE(c.holds(*button));
        EXPECT_EQ(GetPropertyText(PublishedOf(button), QString::fromLatin1(c.path)),
                  QString::fromLatin1(c.text));
    }
}

TEST_F(StockClassesTest, PropertiesAreSetByDottedPathFromFormFileText) {
    // Numbers without an identifier are written in decimal: 1193046 is 0x123456, and cursor 7 has
    // no name. A dot leads into an object held by the button, such as its margins.
    CheckPaths({
        {"Color", "1193046", [](TButton& b) { return b.Color() == 0x123456; }},
        {"Cursor", "7", [](TButton& b) { return b.Cursor() == 7; }},
        {"Align", "alClient", [](TButton& b) { return b.Align() == alClient; }},
        {"Anchors", "[akLeft,akTop]", [](TButton& b) { return b.Anchors() == AnchorsLeftTop(); }},
        {"Margins.Left", "7", [](TButton& b) { return b.Margins()->Left() == 7; }},
        {"Constraints.MaxWidth", "50",
         [](TButton& b) { return b.Constraints()->MaxWidth() == 50; }},
        {"caption", "OK", [](TButton& b) { return b.Caption() == "OK"; }},
        {"ModalResult", "1", [](TButton& b) { return b.ModalResult() == 1; }},
    });
}

// Colours, cursors and font character sets are declared TColor, TCursor and TFontCharset, so
// their identifier tables apply.
TEST_F(StockClassesTest, ColorCursorAndCharsetTakeTheirIdentifierNames) {
    CheckPaths({
        {"Color", "clBtnFace", [](TButton& b) { return b.Color() == clBtnFace; }},
        {"Color", "clRed", [](TButton& b) { return b.Color() == clRed; }},
        {"Cursor", "crHandPoint", [](TButton& b) { return b.Cursor() == crHandPoint; }},
        {"DragCursor", "crNoDrop", [](TButton& b) { return b.DragCursor() == crNoDrop; }},
        {"Font.Charset", "RUSSIAN_CHARSET",
         [](TButton& b) { return b.Font()->Charset() == RUSSIAN_CHARSET; }},
        {"Font.Charset", "OEM_CHARSET", [](TButton& b) { return b.Font()->Charset() == 255; }},
    });
}

TEST_F(StockClassesTest, QWidgetsOwnPropertiesStayHidden) {
    RegisterStockClasses();
    TPanel panel(nullptr);
    const TPropertyIndex& index = TPropertyIndex::Of(&TPanel::staticMetaObject);
    // Without this, an empty index would let the loop below pass without checking anything.
    ASSERT_FALSE(index.Properties().empty());
    for (const TPropInfo& property : index.Properties()) {
        // inherits() is also true for TControl itself, so its own properties pass, while those
        // declared by QWidget or QObject fail.
        EXPECT_TRUE(property.DeclaringClass()->inherits(&TControl::staticMetaObject))
            << property.Name().toStdString();
    }
    for (const char* hidden : {"geometry", "objectName", "palette", "styleSheet"}) {
        EXPECT_EQ(index.Find(QString::fromLatin1(hidden)), nullptr) << hidden;
    }
    // Names are found without case, so "font" may lead to a published Font; only QWidget's
    // property of type QFont must not appear.
    if (const TPropInfo* font = index.Find(u"font")) {
        EXPECT_NE(font->TypeName(), "QFont");
    }
    EXPECT_NE(index.Find(u"enabled"), nullptr);  // the published Enabled, found without case
    try {
        SetPropertyText(PublishedOf(&panel), QStringLiteral("geometry"), QStringLiteral("x"));
        FAIL() << "geometry was set";
    } catch (const EPropertyError& error) {
        // A hidden property is reported just like one that was never declared.
        EXPECT_EQ(error.Message(), "Property geometry does not exist");
    }
}

TEST_F(StockClassesTest, CursorNamesReadBothWaysAndTheAliasReadsOnly) {
    RegisterStockClasses();
    struct Case {
        const char* name;
        TCursor value;
    };
    // crSize and crSizeAll read to the same number. Only crSizeAll is written back, so text with
    // the alias would not survive a round trip unchanged.
    const Case cases[] = {{"crDefault", crDefault},     {"crHandPoint", crHandPoint},
                          {"crhourglass", crHourGlass}, {"crNoDrop", crNoDrop},
                          {"crSize", crSizeAll},        {"crSizeAll", crSizeAll}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set beforehand so that a conversion which reports success without storing a value is
        // noticed.
        std::int32_t value = 1;
        ASSERT_TRUE(IdentToInt("TCursor", QString::fromLatin1(c.name), value));
        EXPECT_EQ(value, c.value);
    }
    QString name;
    ASSERT_TRUE(IntToIdent("TCursor", crSizeAll, name));
    EXPECT_EQ(name, "crSizeAll");
    // A number without a name gives false, which leaves it to the caller to write the number
    // itself.
    EXPECT_FALSE(IntToIdent("TCursor", 5, name));
    ASSERT_TRUE(IntToIdent("TColor", clBtnFace, name));
    EXPECT_EQ(name, "clBtnFace");
}

}  // namespace
