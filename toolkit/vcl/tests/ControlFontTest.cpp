/*
 * Checks how a font or colour travels from a parent to the controls that follow it, and what the
 * font then does to painted text, label size, list rows, a group box's client area and Qt editor
 * widgets. The inheritance tests change one control, then read the whole family back as short
 * strings or look at the notices sent. The drawing tests paint a form into a pixel buffer and
 * search it for the text's colour. A control made with new belongs to the form or panel passed to
 * it, and joins the chain when SetParent is called.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <functional>
#include <string>
#include <vector>

#include "StockTestSupport.h"
#include "vcl/ExtCtrls.h"
#include "vcl/StdCtrls.h"
#include "vcltest/QtPrinters.h"
#include "vcltest/WidgetTest.h"

namespace {

using namespace stocktest;
using ControlFontTest = vcltest::WidgetTest;

// A control's font as "size", then "b" when bold, then "p" while it follows its parent.
std::string FontOf(const TControl& control) {
    // The suffixes keep a fixed order because the tests compare whole strings: a bold 12-point
    // font of the control's own gives "12b", the same font taken from the parent "12bp".
    std::string text = std::to_string(control.Font()->Size());
    if (control.Font()->Style().Contains(fsBold)) text += 'b';
    if (control.ParentFont()) text += 'p';
    return text;
}

// A form holding a panel, a label on the panel and a second panel beside it.
struct TFamily {
    // Declared first because members are built in order of declaration and the three below take
    // its address as their owner. The form frees them, so the raw pointers need no delete.
    TTestForm form;
    TPanel* panel = new TPanel(&form);
    TLabel* label = new TLabel(&form);
    TPanel* other = new TPanel(&form);
    TFamily() {
        panel->SetParent(&form);
        label->SetParent(panel);
        other->SetParent(&form);
    }
    std::vector<std::string> Fonts() const {
        return {FontOf(form), FontOf(*panel), FontOf(*label), FontOf(*other)};
    }
};

TEST_F(ControlFontTest, FontsFollowTheParentUntilAMemberIsSet) {
    // Each step builds on the ones before it; the fonts are the form's, the panel's, the label's
    // on the panel and the other panel's.
    struct Step {
        std::string name;
        std::function<void(TFamily&)> action;
        std::vector<std::string> expected;
    };
    const std::vector<Step> steps = {
        {"new controls take the form's font", [](TFamily&) {}, {"8p", "8p", "8p", "8p"}},
        {"the form's size reaches every descendant",
         [](TFamily& f) { f.form.Font()->SetSize(12); },
         {"12", "12p", "12p", "12p"}},
        {"a style set on the panel breaks its chain",
         [](TFamily& f) { f.panel->Font()->SetStyle({fsBold}); },
         {"12", "12b", "12bp", "12p"}},
        {"the form's next change stops at the panel",
         [](TFamily& f) { f.form.Font()->SetSize(10); },
         {"10", "12b", "12bp", "10p"}},
        {"ParentFont on again takes the form's font at once",
         [](TFamily& f) { f.panel->SetParentFont(true); },
         {"10", "10p", "10p", "10p"}},
        {"a font assigned to the label is its own",
         [](TFamily& f) {
             // The label has to keep the contents for itself: this font ends with the action,
             // while the next step still reads 20 from the label.
             TFont big;
             big.SetSize(20);
             f.label->SetFont(&big);
         },
         {"10", "10p", "20", "10p"}},
        {"moved, it keeps its own font",
         [](TFamily& f) { f.label->SetParent(f.other); },
         {"10", "10p", "20", "10p"}},
        {"following again, it takes its new parent's font",
         [](TFamily& f) {
             f.other->Font()->SetStyle({fsBold});
             f.label->SetParentFont(true);
         },
         {"10", "10p", "10bp", "10b"}},
        {"moved back, it re-inherits from the new parent",
         [](TFamily& f) { f.label->SetParent(f.panel); },
         {"10", "10p", "10p", "10b"}},
    };
    // One family lives through the whole table, so moving or removing a step changes the fonts
    // expected of those after it.
    TFamily family;
    for (const Step& step : steps) {
        step.action(family);
        EXPECT_EQ(family.Fonts(), step.expected) << step.name;
    }
}

// Records the font notices a control hears.
class TFontWatcher : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
    std::vector<std::string> heard;

    // A notice is noted before the base class handles it, so a further notice raised by that
    // handling is listed after its cause, as in "inner parent", "inner font".
    void WndProc(TMessage& message) override {
        if (message.Msg == CM_FONTCHANGED) heard.push_back(Name().toStdString() + " font");
        if (message.Msg == CM_PARENTFONTCHANGED) heard.push_back(Name().toStdString() + " parent");
        TCustomControl::WndProc(message);
    }
};

// Between BeginLoading and Loaded, turning ParentFont on does not yet fetch the parent's font. The
// label still reads 20 on a form at 14, and takes the 14 when Loaded runs.
TEST_F(ControlFontTest, AControlLoadedWithParentFontTakesItWhenLoadingEnds) {
    TTestForm form;
    form.Font()->SetSize(14);
    auto* label = new TLabel(&form);
    label->BeginLoading();
    label->SetParent(&form);
    label->Font()->SetSize(20);  // as a form file's Font.Size
    label->SetParentFont(true);  // and then its ParentFont
    EXPECT_EQ(label->Font()->Size(), 20);
    label->Loaded();
    EXPECT_EQ(label->Font()->Size(), 14);
    EXPECT_TRUE(label->ParentFont());
}

// Colours follow the same way: a control put into a parent takes the parent's colour and hands
// it on to its own children that follow it.
TEST_F(ControlFontTest, ParentColorReachesGrandchildrenWhenAControlIsInserted) {
    TTestForm form;
    form.SetColor(clRed);
    TPanel panel(nullptr);
    panel.SetParentColor(true);
    auto* label = new TLabel(&panel);
    label->SetParentColor(true);
    label->SetParent(&panel);
    EXPECT_EQ(label->Color(), panel.Color());
    // One call has to change two controls: the panel takes red from the form, and the label,
    // already on the panel, takes it from there.
    panel.SetParent(&form);
    EXPECT_EQ(panel.Color(), clRed);
    EXPECT_EQ(label->Color(), clRed);
    EXPECT_TRUE(panel.ParentColor());
    EXPECT_TRUE(label->ParentColor());
    panel.SetParent(nullptr);
}

TEST_F(ControlFontTest, AChangeNotifiesTheControlAndThenItsChildren) {
    TTestForm form;
    auto* outer = new TFontWatcher(&form);
    outer->SetName("outer");
    outer->SetParent(&form);
    auto* inner = new TFontWatcher(&form);
    inner->SetName("inner");
    inner->SetParent(outer);
    auto* own = new TFontWatcher(&form);
    own->SetName("own");
    own->SetParent(outer);
    own->Font()->SetName("Courier New");
    for (TFontWatcher* watcher : {outer, inner, own}) watcher->heard.clear();

    // The change is made on the outer control, so it hears no parent notice. The inner one hears
    // of its parent first and then, having taken the new font, of its own.
    outer->Font()->SetColor(clRed);
    EXPECT_EQ(outer->heard, (std::vector<std::string>{"outer font"}));
    EXPECT_EQ(inner->heard, (std::vector<std::string>{"inner parent", "inner font"}));
    // A child with a font of its own hears the parent's notice and keeps its font.
    EXPECT_EQ(own->heard, (std::vector<std::string>{"own parent"}));
    EXPECT_EQ(own->Font()->Name(), "Courier New");
    EXPECT_EQ(inner->Font()->Color(), clRed);

    // The same font again changes nothing, so nothing is heard.
    for (TFontWatcher* watcher : {outer, inner, own}) watcher->heard.clear();
    // Another TFont object with equal contents: SetFont has to go by what the font holds, not by
    // its address.
    TFont same;
    same.Assign(outer->Font());
    outer->SetFont(&same);
    EXPECT_TRUE(outer->heard.empty());
    EXPECT_TRUE(inner->heard.empty());
}

TEST_F(ControlFontTest, AFormStartsWithTheStockDialogFont) {
    TTestForm form;
    EXPECT_EQ(form.Font()->Name(), "MS Sans Serif");
    EXPECT_EQ(form.Font()->Size(), 8);
    // 8 points at 96 pixels per inch are 8 * 96 / 72 = 10.67 pixels, rounded to 11. As in a
    // Windows LOGFONT, the minus sign means character height, not line height.
    EXPECT_EQ(form.Font()->Height(), -11);
    EXPECT_EQ(form.Font()->Color(), clWindowText);
    EXPECT_TRUE(form.Font()->Style().Empty());
}

// The painted pixels of a control in a colour, and the rows they span.
struct TInk {
    // The span is half open: top is the first row with ink, bottom the row after the last. Ink in
    // rows 10 to 33 gives 10 and 34, a height of 24; with no ink both stay -1.
    int pixels = 0;
    int top = -1;
    int bottom = -1;
};

// Counts exact matches, so blended pixels at a smoothed letter's edge are left out. Rows are
// scanned downwards: the first hit fixes top, and every hit moves bottom to the row below it.
TInk InkOf(const TPixels& pixels, int width, int height, COLORREF color) {
    TInk ink;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (pixels.At(x, y) != color) continue;
            ++ink.pixels;
            if (ink.top < 0) ink.top = y;
            ink.bottom = y + 1;
        }
    }
    return ink;
}

// Each case is painted twice. With the inherited font no pure red may appear, which shows that red
// found in the second round comes from the font's colour and not from the control's frame or face.
TEST_F(ControlFontTest, StockControlsDrawTheirTextInTheirFontAndItsColour) {
    constexpr int kWidth = 160;
    constexpr int kHeight = 60;
    constexpr COLORREF kRed = RGB(255, 0, 0);
    struct Case {
        std::string name;
        std::function<TControl*(TTestForm&)> make;
    };
    const auto captioned = [](auto* control) {
        control->SetCaption("HIH");
        return control;
    };
    const std::vector<Case> cases = {
        {"label", [&](TTestForm& f) { return captioned(new TLabel(&f)); }},
        {"panel", [&](TTestForm& f) { return captioned(new TPanel(&f)); }},
        {"button", [&](TTestForm& f) { return captioned(new TButton(&f)); }},
        {"check box", [&](TTestForm& f) { return captioned(new TCheckBox(&f)); }},
        {"radio button", [&](TTestForm& f) { return captioned(new TRadioButton(&f)); }},
        {"group box", [&](TTestForm& f) { return captioned(new TGroupBox(&f)); }},
        {"list box",
         [&](TTestForm& f) {
             auto* list = new TListBox(&f);
             list->Items()->Add("HIH");
             return list;
         }},
    };
    for (const Case& c : cases) {
        for (const bool ownFont : {false, true}) {
            TTestForm form(kWidth, kHeight);
            TControl* control = c.make(form);
            control->SetParent(&form);
            if (ownFont) {
                control->Font()->SetColor(clRed);
                control->Font()->SetHeight(-40);
                control->Font()->SetStyle({fsBold});
            }
            // Set after the font, because a label resizes itself when its font changes and might
            // not keep these bounds.
            control->SetBounds(0, 0, kWidth, kHeight);
            TPixels pixels(kWidth, kHeight);
            PaintInto(form, pixels);
            const TInk ink = InkOf(pixels, kWidth, kHeight, kRed);
            if (!ownFont) {
                EXPECT_EQ(ink.pixels, 0) << c.name;
                continue;
            }
            // Bold 40-pixel capitals: solid red stems, taller than the stock font's whole line.
            EXPECT_GT(ink.pixels, 100) << c.name;
            EXPECT_GE(ink.bottom - ink.top, 24) << c.name;
        }
    }
}

TEST_F(ControlFontTest, LabelMeasuresItsTextAgainWhenItsFontChanges) {
    TTestForm form;
    auto* label = new TLabel(&form);
    label->SetParent(&form);
    label->SetCaption("Hello");
    const int smallWidth = label->Width();
    const int smallHeight = label->Height();
    ASSERT_GT(smallWidth, 0);

    form.Font()->SetSize(24);  // reaches the label through ParentFont
    // From 8 to 24 points the text grows about threefold; asking for more than twofold leaves room
    // for rounding.
    EXPECT_GT(label->Width(), smallWidth * 2);
    EXPECT_GT(label->Height(), smallHeight * 2);

    // The size is the text's extent in the label's font.
    const HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, label->Font()->Handle());
    SIZE extent{};
    GetTextExtentPoint32(dc, u"Hello", 5, &extent);
    DeleteDC(dc);
    EXPECT_EQ(label->Width(), extent.cx);
    EXPECT_EQ(label->Height(), extent.cy);
}

TEST_F(ControlFontTest, QtEditorsShowTheControlsFont) {
    struct Case {
        std::string name;
        std::function<QWidget*(TTestForm&)> make;
    };
    const auto placed = [](auto* control, TTestForm& form) {
        control->SetParent(&form);
        return control;
    };
    const std::vector<Case> cases = {
        {"edit", [&](TTestForm& f) { return placed(new TEdit(&f), f)->Editor(); }},
        {"memo", [&](TTestForm& f) { return placed(new TMemo(&f), f)->Editor(); }},
        {"combo box", [&](TTestForm& f) { return placed(new TComboBox(&f), f)->Editor(); }},
    };
    for (const Case& c : cases) {
        TTestForm form;
        // Fetched once and read again after the font changes, so a change has to reach this same
        // widget instead of putting a new one in its place.
        QWidget* editor = c.make(form);
        // A new editor already shows the stock font's stand-in at 11 pixels.
        EXPECT_EQ(editor->font().family(), "Liberation Sans") << c.name;
        EXPECT_EQ(editor->font().pixelSize(), 11) << c.name;

        form.Font()->SetName("Courier New");
        form.Font()->SetSize(14);
        form.Font()->SetStyle({fsBold, fsItalic, fsUnderline, fsStrikeOut});
        const QFont font = editor->font();
        EXPECT_EQ(font.family(), "Liberation Mono") << c.name;
        EXPECT_EQ(font.pixelSize(), 19) << c.name;  // 14 points at 96 pixels per inch
        EXPECT_TRUE(font.bold()) << c.name;
        EXPECT_TRUE(font.italic()) << c.name;
        EXPECT_TRUE(font.underline()) << c.name;
        EXPECT_TRUE(font.strikeOut()) << c.name;

        form.Font()->SetStyle({});
        EXPECT_FALSE(editor->font().bold()) << c.name;
        EXPECT_FALSE(editor->font().strikeOut()) << c.name;
    }
}

TEST_F(ControlFontTest, APaintBoxCanvasStartsWithTheBoxsFontAndColour) {
    TTestForm form;
    auto* box = new TPaintBox(&form);
    box->SetParent(&form);
    box->SetColor(clYellow);
    form.Font()->SetSize(16);
    // Catches what the canvas holds when OnPaint runs, before anything is drawn by the handler. It
    // has to outlive the painting, since the event points to it.
    struct TSeen {
        TPaintBox* box;
        int height = 0;
        TColor brush = clNone;
        void Paint(TObject*) {
            height = box->Canvas()->Font().Height();
            brush = box->Canvas()->Brush().Color();
        }
    } seen{box};
    box->OnPaint = TNotifyEvent(&seen, &TSeen::Paint);
    TPixels pixels(box->Width(), box->Height());
    PaintInto(form, pixels);
    // The form's 16 points are 16 * 96 / 72 = 21.33 pixels, rounded to 21.
    EXPECT_EQ(seen.height, -21);
    EXPECT_EQ(seen.brush, clYellow);
}

TEST_F(ControlFontTest, ListRowsAreOneLineOfTheFontHigh) {
    TTestForm form;
    auto* list = new TListBox(&form);
    list->SetParent(&form);
    const int standard = list->ItemHeight();
    list->Font()->SetSize(20);
    // 8 points are 11 pixels and 20 points are 27, so the row should grow by about 16; 10 leaves
    // some slack.
    EXPECT_GT(list->ItemHeight(), standard + 10);
    EXPECT_EQ(list->ItemRect(1).top - list->ItemRect(0).top, list->ItemHeight());
}

TEST_F(ControlFontTest, GroupBoxClientAreaStartsBelowItsCaptionsLine) {
    TTestForm form;
    auto* group = new TGroupBox(&form);
    group->SetParent(&form);
    group->SetCaption("Group");
    auto* child = new TPanel(&form);
    child->SetParent(group);
    child->SetAlign(alClient);
    const int top = child->Top();
    group->Font()->SetSize(24);
    // The caption's font goes from 11 to 32 pixels. The child fills the client area, so its Top
    // has to move down with the line.
    EXPECT_GT(child->Top(), top + 15);
}

}  // namespace
