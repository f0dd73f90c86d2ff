// The skin buttons, panels (with popup panels) and the group box: their looks on the shipped
// default skin against the skin generator's expected pictures, on small skins the tests write,
// and unskinned; their input, groups, popups and skin bindings.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "StockTestSupport.h"
#include "kqcontrols/BmpUtils.h"
#include "kqcontrols/GPGraphics.h"
#include "kqcontrols/KQAssociateSkinButton.h"
#include "kqcontrols/KQGroupBox.h"
#include "kqcontrols/KQPanel.h"
#include "kqcontrols/KQSkinButton.h"
#include "kqcontrols/KQSkinEngine.h"
#include "vcl/ClassRegistry.h"
#include "vcl/ExtCtrls.h"
#include "vcl/PropertyIndex.h"
#include "vcl/StockClasses.h"

namespace {

using stocktest::TPixels;
using stocktest::TTestForm;

// Milliseconds for the fades of this file's tests; moved by FinishFades and reset by the fixture.
std::uint64_t g_now = 100000;
std::uint64_t FakeNow() {
    return g_now;
}

const QStringList& ShippedPreload() {
    static const QStringList files{QStringLiteral("Controls.xml"), QStringLiteral("Main.xml")};
    return files;
}

// The oracle picture of a line "NAME STATE WxH FILE" with no further options.
QImage Oracle(const QString& name, const QString& state, int width, int height) {
    // The index is read line by line at each call. A missing index or no matching line gives a
    // null picture, which OracleDifference reports as -1, so a missing oracle fails a test that
    // expects 0 differences and does not pass unnoticed.
    QFile index(QStringLiteral(ORACLE_FOLDER "/index.txt"));
    if (!index.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    const QString size = QStringLiteral("%1x%2").arg(width).arg(height);
    QTextStream lines(&index);
    while (!lines.atEnd()) {
        // Lines with further options have more than four fields and are passed over, so a variant
        // with the same name, state and size is not picked by mistake.
        const QStringList fields = lines.readLine().split(u' ', Qt::SkipEmptyParts);
        if (fields.size() == 4 && fields[0] == name && fields[1] == state && fields[2] == size)
            return QImage(QStringLiteral(ORACLE_FOLDER "/") + fields[3])
                .convertToFormat(QImage::Format_RGB32);
    }
    return {};
}

// QRgb holds red above blue and COLORREF blue above red, so the value is rebuilt from its
// channels; a plain cast would swap red and blue.
COLORREF FromQRgb(QRgb rgb) {
    return RGB(qRed(rgb), qGreen(rgb), qBlue(rgb));
}

// How many pixels of the control's rectangle in the painted picture differ from the oracle
// (-1 when there is no oracle).
int OracleDifference(const TPixels& pixels, const TRect& at, const QImage& oracle) {
    // A picture of another size also counts as no oracle, which keeps the loops below inside both
    // pictures.
    if (oracle.isNull() || oracle.width() != at.right - at.left ||
        oracle.height() != at.bottom - at.top)
        return -1;
    int differing = 0;
    for (int y = 0; y < oracle.height(); ++y)
        for (int x = 0; x < oracle.width(); ++x)
            if (pixels.At(at.left + x, at.top + y) != FromQRgb(oracle.pixel(x, y))) ++differing;
    return differing;
}

// Writes a skin folder with one file "Test.xml" and 32-bit pictures.
class TTestSkin {
public:
    // The name is the one that the XML's Graphic element refers to.
    void AddPicture(const QString& name, const QImage& picture) {
        picture.save(m_folder.filePath(name));
    }
    // Takes the Item elements and adds the header and the Skin root around them.
    void SetXml(const QString& items) {
        QFile file(m_folder.filePath(QStringLiteral("Test.xml")));
        file.open(QIODevice::WriteOnly);
        file.write(("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Skin>\n" + items + "</Skin>\n")
                       .toUtf8());
    }
    // Makes the engine read this folder in place of the shipped skin. The object must outlive the
    // use of the skin, since its folder is deleted with it; the next test's fixture selects the
    // shipped skin again.
    void Select() {
        SkinEngine()->SetPreloadList({QStringLiteral("Test.xml")});
        SkinEngine()->SetSkinFolder(m_folder.path());
    }

private:
    QTemporaryDir m_folder;
};

// The format keeps alpha, so a see-through picture can be made too, as the alpha panel test does.
QImage Solid(int width, int height, QRgb colour) {
    QImage picture(width, height, QImage::Format_ARGB32);
    picture.fill(colour);
    return picture;
}

// Counts the clicks of the buttons it is the OnClick of.
struct TClickCounter {
    int clicks = 0;
    void Clicked(TObject*) { ++clicks; }
    // The event refers to this object, so the counter must live as long as clicks can arrive.
    TNotifyEvent Event() { return TNotifyEvent(this, &TClickCounter::Clicked); }
};

class SkinButtonsTest : public vcltest::AppTest {
protected:
    // The form is a member, so it exists before this body runs; controls that the tests add are
    // created after the shipped skin is chosen. White is the background that Ink and the pixel
    // comparisons rely on.
    SkinButtonsTest() {
        g_now = 100000;
        SetSkinTickSource(&FakeNow);
        SkinEngine()->SetPreloadList(ShippedPreload());
        SkinEngine()->SetSkinFolder(QStringLiteral(SKIN_FOLDER));
        form.SetColor(clWhite);
    }
    // This body runs before the form member is destroyed, so the clock is freed while the controls
    // still exist, and they are destroyed after it.
    ~SkinButtonsTest() override {
        FreeAnimatorClock();
        SetSkinTickSource(nullptr);
    }

    // Lets running fades reach their end.
    static void FinishFades() {
        // Twenty ticks are twice the ten steps of a fade out. The clock is looked up on each round
        // because it may not exist or may end on the way.
        for (int i = 0; i < 20; ++i) {
            g_now += 100;
            if (TSkinAnimatorClock* clock = AnimatorClock()) clock->Tick();
        }
    }

    // Painted twice on purpose. A control may notice its new state only while painting and start a
    // fade then, so the first picture can be a blend. After the second round of ticks the next
    // paint shows the final look, which the oracles describe.
    void Paint(TPixels& pixels) {
        FinishFades();
        form.PaintTo(pixels.DC(), 0, 0);
        FinishFades();
        form.PaintTo(pixels.DC(), 0, 0);
    }

    // Sends the message straight to the control in its own coordinates, so no real mouse and no
    // shown window are needed.
    static void Press(TControl* control, int x, int y) {
        control->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    }
    static void Release(TControl* control, int x, int y) {
        control->Perform(WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    }
    // A press and a release at the same inside point, which is what counts as a click.
    static void Click(TControl* control) {
        Press(control, 3, 3);
        Release(control, 3, 3);
    }

    // A state reached by input, and the oracle state it shows.
    template <class Button>
    struct TStateCase {
        // Printed when the case fails, as is the rule for the other case tables here.
        const char* name;
        std::function<void(Button*)> input;
        // The state number as written in the oracle index.
        const char* state;
    };

    // Each case's button, with no caption, at the size of the skin's oracles, against them.
    template <class Button>
    void ExpectOracleStates(const QString& skinName, int width, int height,
                            const std::vector<TStateCase<Button>>& cases) {
        for (const TStateCase<Button>& c : cases) {
            // A new button for each case, so input from one does not carry over to the next. It is
            // deleted at the end of the round, or it would still be painted on the shared form
            // under the next one.
            auto* button = new Button(&form);
            button->SetSkinName(skinName);
            button->SetBounds(20, 10, width, height);
            // The oracles hold the skin's picture alone, so any text would count as a difference.
            button->SetCaption(QString());
            button->SetParent(&form);
            // The input comes after the parent is set, when the button is complete, and before the
            // picture is taken.
            c.input(button);
            TPixels pixels(300, 200);
            Paint(pixels);
            EXPECT_EQ(
                OracleDifference(pixels, button->BoundsRect(),
                                 Oracle(skinName, QString::fromLatin1(c.state), width, height)),
                0)
                << c.name;
            delete button;
        }
    }

    TTestForm form{300, 200};
};

// ---- TKQSkinButton ----

TEST_F(SkinButtonsTest, SkinButtonStatesDrawAsTheOraclesPredict) {
    // A button held down by SetDown must look the same as one pressed with the mouse: both expect
    // state 2.
    ExpectOracleStates<TKQSkinButton>(
        QStringLiteral("BtnNextSign"), 96, 30,
        {{"up", [](TKQSkinButton*) {}, "0"},
         {"hot", [](TKQSkinButton* b) { b->Perform(CM_MOUSEENTER, 0, 0); }, "1"},
         {"down", [](TKQSkinButton* b) { Press(b, 5, 5); }, "2"},
         {"disabled", [](TKQSkinButton* b) { b->SetEnabled(false); }, "3"},
         {"exclusive", [](TKQSkinButton* b) { b->SetDown(true); }, "2"}});
}

// The pixels inside a rectangle of the picture that pass a test of their colour.
std::vector<TPoint> PixelsWhere(const TPixels& pixels, const TRect& rect,
                                const std::function<bool(COLORREF)>& test) {
    // The right and bottom edges are exclusive, as in BoundsRect.
    std::vector<TPoint> found;
    for (int y = rect.top; y < rect.bottom; ++y)
        for (int x = rect.left; x < rect.right; ++x)
            if (test(pixels.At(x, y))) found.push_back(TPoint{x, y});
    return found;
}

// Returns left, top, right and bottom, the last two exclusive: a single pixel at (3, 4) gives 3,
// 4, 4, 5. With no points right and bottom stay -1, which callers test to see that something was
// found.
std::array<int, 4> BoundsOf(const std::vector<TPoint>& points) {
    std::array<int, 4> bounds{1 << 20, 1 << 20, -1, -1};
    for (const TPoint& p : points)
        bounds = {std::min<int>(bounds[0], p.x), std::min<int>(bounds[1], p.y),
                  std::max<int>(bounds[2], p.x + 1), std::max<int>(bounds[3], p.y + 1)};
    return bounds;
}

// The margin of 60 admits smoothed edges but not white or grey, whose red and blue are equal. Half
// red on white, (255, 128, 128), passes; a faint (255, 220, 220) does not.
bool Reddish(COLORREF c) {
    return GetRValue(c) > GetBValue(c) + 60;
}
bool Bluish(COLORREF c) {
    return GetBValue(c) > GetRValue(c) + 60;
}
// Anything that is not the white of the form or of a white face, however faint.
bool Ink(COLORREF c) {
    return c != RGB(255, 255, 255);
}

// Text is checked by invariants: its colours, the shadow one pixel right and down, its place.
TEST_F(SkinButtonsTest, TheCaptionTakesTheStateFontWithItsShadowAndMovesWhilePressed) {
    TTestSkin skin;
    // A white face on a white form, so every other colour in the picture comes from the caption or
    // its shadow.
    skin.AddPicture(QStringLiteral("Face.png"), Solid(8, 8, qRgb(255, 255, 255)));
    // The colours are written with blue first: $000000FF is red, for the text, and $00FF0000 is
    // blue, for the shadow.
    const QString state = QStringLiteral(
        "<State Left=\"0\" Top=\"0\" Width=\"8\" Height=\"8\">"
        "<Font Color=\"$000000FF\" ShadowColor=\"$00FF0000\"/></State>");
    // The same state three times, so up, hot and down look alike and a move of the caption is the
    // sole change when the button goes down.
    skin.SetXml(QStringLiteral("<Item name=\"Face\"><Part id=\"0\" FillMode=\"stretch\">"
                               "<Graphic Name=\"Face.png\"/>") +
                state + state + state + QStringLiteral("</Part></Item>\n"));
    skin.Select();
    auto* button = new TKQSkinButton(&form);
    button->SetSkinName(QStringLiteral("Face"));
    button->SetBounds(10, 10, 80, 30);
    button->SetCaption(QStringLiteral("HIH"));
    button->SetParent(&form);
    TPixels pixels(300, 200);
    Paint(pixels);
    const TRect area = button->BoundsRect();
    const auto text = BoundsOf(PixelsWhere(pixels, area, Reddish));
    const auto shadow = BoundsOf(PixelsWhere(pixels, area, Bluish));
    const auto ink = BoundsOf(PixelsWhere(pixels, area, Ink));
    // Stops here if no text or shadow was found; the empty bounds would make the comparisons below
    // meaningless.
    ASSERT_GE(text[2], 0);
    ASSERT_GE(shadow[2], 0);
    // The right and bottom edges are compared, because there the shadow sticks out from under the
    // text that covers the rest of it.
    EXPECT_EQ(shadow[2], text[2] + 1);
    EXPECT_EQ(shadow[3], text[3] + 1);
    // The button spans x 10 to 90, so the left and right margins of the ink must match; one pixel
    // is allowed for an odd remainder.
    EXPECT_LE(std::abs((ink[0] - 10) - (90 - ink[2])), 1);  // centred
    button->SetDown(true);
    Paint(pixels);
    // All four edges move by one pixel, so the caption and its shadow shift together and keep
    // their size.
    EXPECT_EQ(BoundsOf(PixelsWhere(pixels, area, Ink)),
              (std::array<int, 4>{ink[0] + 1, ink[1] + 1, ink[2] + 1, ink[3] + 1}));
}

TEST_F(SkinButtonsTest, AGlyphPictureIsPlacedByItsOwnSizeAndGreyWhenDisabled) {
    auto* button = new TKQSkinButton(&form);
    button->SetBounds(10, 10, 80, 30);
    button->SetCaption(QString());
    QTemporaryDir folder;
    Solid(12, 6, qRgb(255, 0, 0)).save(folder.filePath(QStringLiteral("glyph.png")));
    std::unique_ptr<TGPGraphic> glyph(
        LoadGPGraphicFromFile(folder.filePath(QStringLiteral("glyph.png"))));
    ASSERT_NE(glyph, nullptr);
    button->Glyph()->SetGraphic(glyph.get());
    button->SetParent(&form);
    EXPECT_EQ(button->GetGlyphSize().cx, 12);
    EXPECT_EQ(button->GetGlyphSize().cy, 6);
    TPixels pixels(300, 200);
    Paint(pixels);
    const auto red = [](COLORREF c) { return c == RGB(255, 0, 0); };
    // The 12 x 6 glyph in the 80 x 30 button leaves (80 - 12) / 2 = 34 pixels at the left and (30
    // - 6) / 2 = 12 at the top; it ends at 46 and 18.
    EXPECT_EQ(BoundsOf(PixelsWhere(pixels, button->BoundsRect(), red)),
              (std::array<int, 4>{10 + 34, 10 + 12, 10 + 46, 10 + 18}));
    button->SetEnabled(false);
    Paint(pixels);
    EXPECT_TRUE(PixelsWhere(pixels, button->BoundsRect(), red).empty());
    // This point is the middle of the glyph. Equal channels show that the colour was taken out,
    // and not being white shows that the glyph is still drawn.
    const COLORREF grey = pixels.At(10 + 40, 10 + 15);
    EXPECT_EQ(GetRValue(grey), GetGValue(grey));
    EXPECT_EQ(GetGValue(grey), GetBValue(grey));
    EXPECT_NE(grey, RGB(255, 255, 255));
}

// Two skins in one test: the shipped part stretches to the button's size and is compared with its
// oracle, then a part with fill mode none has to keep its own size.
TEST_F(SkinButtonsTest, AStretchPartFillsTheButtonAndOthersDrawCentredAtTheirSize) {
    auto* stretched = new TKQSkinButton(&form);
    stretched->SetSkinName(QStringLiteral("BtnTheme"));
    stretched->SetBounds(10, 10, 123, 39);
    stretched->SetCaption(QString());
    stretched->SetParent(&form);
    EXPECT_TRUE(stretched->StretchMainState());
    EXPECT_TRUE(stretched->Transparent());  // an alpha part
    TPixels pixels(300, 200);
    Paint(pixels);
    EXPECT_EQ(OracleDifference(pixels, stretched->BoundsRect(),
                               Oracle(QStringLiteral("BtnTheme"), QStringLiteral("0"), 123, 39)),
              0);

    TTestSkin skin;
    skin.AddPicture(QStringLiteral("Face.png"), Solid(10, 6, qRgb(255, 0, 0)));
    skin.SetXml(QStringLiteral(
        "<Item name=\"Face\"><Part id=\"0\" FillMode=\"none\"><Graphic Name=\"Face.png\"/>"
        "<State Left=\"0\" Top=\"0\" Width=\"10\" Height=\"6\"/></Part></Item>\n"));
    skin.Select();
    // Removed so that it is not painted beneath the next button, which overlaps the same place on
    // the form.
    delete stretched;
    auto* centred = new TKQSkinButton(&form);
    centred->SetSkinName(QStringLiteral("Face"));
    centred->SetBounds(10, 10, 30, 20);
    centred->SetCaption(QString());
    centred->SetParent(&form);
    EXPECT_FALSE(centred->StretchMainState());
    EXPECT_TRUE(centred->Transparent());  // not stretched
    Paint(pixels);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) {
            // A 10 x 6 face in a 30 x 20 button starts at (30 - 10) / 2 = 10 and (20 - 6) / 2 = 7.
            // Everything around it must show the white form.
            const bool face = x >= 10 && x < 20 && y >= 7 && y < 13;
            ASSERT_EQ(pixels.At(10 + x, 10 + y), face ? RGB(255, 0, 0) : RGB(255, 255, 255))
                << x << "," << y;
        }
}

// Each row lists the buttons clicked in turn and the buttons that must be down at the end.
TEST_F(SkinButtonsTest, ExclusiveGroupsAndToggles) {
    struct Case {
        const char* name;
        bool exclusive;
        int groupIndex;
        std::vector<int> clicks;
        std::vector<bool> down;
    };
    // In the row without a group, button 0 is clicked twice and ends up again, while button 1
    // stays down, since group index 0 does not link the buttons to each other.
    const Case cases[] = {
        {"group: the clicked one goes down", true, 1, {0, 1}, {false, true, false}},
        {"group: clicking the down one keeps it down", true, 1, {2, 2}, {false, false, true}},
        {"no group: each toggles", true, 0, {0, 1, 0}, {false, true, false}},
        {"not exclusive: never stays down", false, 1, {0, 1}, {false, false, false}},
    };
    for (const Case& c : cases) {
        // Each case has its own form, so buttons of an earlier case cannot answer the group
        // notices of this one.
        TTestForm parent(300, 100);
        std::vector<TKQSkinButton*> buttons;
        TClickCounter counter;
        for (int i = 0; i < 3; ++i) {
            auto* button = new TKQSkinButton(&parent);
            button->SetBounds(i * 80, 0, 75, 25);
            button->SetExclusive(c.exclusive);
            button->SetGroupIndex(c.groupIndex);
            button->OnClick = counter.Event();
            button->SetParent(&parent);
            buttons.push_back(button);
        }
        for (int index : c.clicks) Click(buttons[std::size_t(index)]);
        for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(buttons[i]->Down(), c.down[i]) << c.name << i;
        // Every click raises OnClick, also the one on a button that is already down and stays
        // down.
        EXPECT_EQ(counter.clicks, int(c.clicks.size())) << c.name;
    }
}

TEST_F(SkinButtonsTest, GroupNoticesCarryAllowAllUpAndSetDownReleasesTheOthers) {
    std::vector<TKQSkinButton*> buttons;
    for (int i = 0; i < 3; ++i) {
        auto* button = new TKQSkinButton(&form);
        // Buttons 0 and 1 share group 4; button 2 alone is in group 5 and shows that notices do
        // not cross groups.
        button->SetGroupIndex(i < 2 ? 4 : 5);
        button->SetParent(&form);
        buttons.push_back(button);
    }
    buttons[0]->SetDown(true);
    buttons[2]->SetDown(true);  // another group
    // Putting button 1 down releases button 0 of the same group and leaves button 2 alone. This
    // works from code although none of the buttons is exclusive.
    buttons[1]->SetDown(true);
    EXPECT_FALSE(buttons[0]->Down());
    EXPECT_TRUE(buttons[2]->Down());
    // Set on one button, the value is passed on to the rest of its group.
    buttons[0]->SetAllowAllUp(true);
    EXPECT_TRUE(buttons[1]->AllowAllUp());
    EXPECT_FALSE(buttons[2]->AllowAllUp());
    buttons[1]->SetDown(false);  // AllowAllUp does not hold a button down
    EXPECT_FALSE(buttons[1]->Down());
}

// While the mouse is held the button follows it: down inside, up outside. The release then counts
// as a click or not by the state it finds.
TEST_F(SkinButtonsTest, PressMoveOutAndReleaseGivesNoClickAndShowsTheButtonUp) {
    auto* button = new TKQSkinButton(&form);
    button->SetParent(&form);
    TClickCounter counter;
    button->OnClick = counter.Event();
    Press(button, 5, 5);
    EXPECT_EQ(button->State(), TKQSkinButton::bsDown);
    button->Perform(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(5, 25));  // y == height is inside
    EXPECT_EQ(button->State(), TKQSkinButton::bsDown);
    // x equal to the width of 75 is outside, unlike y equal to the height above.
    button->Perform(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(75, 5));
    EXPECT_EQ(button->State(), TKQSkinButton::bsUp);
    Release(button, 75, 5);
    EXPECT_EQ(counter.clicks, 0);
    EXPECT_EQ(button->State(), TKQSkinButton::bsUp);
    // The caption has no accelerator yet and the form is not shown, so the key must do nothing.
    // Both are put right before the second try, which clicks.
    button->Perform(CM_DIALOGCHAR, WPARAM(u'g'), 0);
    EXPECT_EQ(counter.clicks, 0);
    button->SetCaption(QStringLiteral("&Go"));
    form.Show();
    button->Perform(CM_DIALOGCHAR, WPARAM(u'g'), 0);
    EXPECT_EQ(counter.clicks, 1);
}

// With the last argument true, words are dropped from the end until the wrapped text fits the
// height of the rectangle passed in; with false the rectangle grows as high as the whole text
// needs.
TEST_F(SkinButtonsTest, WordWrapDropsLastWordsWhileTheCaptionIsTooHigh) {
    TBitmap bitmap;
    bitmap.SetSize(200, 200);
    TCanvas* canvas = bitmap.Canvas();
    // The height of one line in the bitmap's font, so the expectations hold for whatever font is
    // in use.
    const int line = canvas->TextHeight(QStringLiteral("0"));
    const QString caption = QStringLiteral("one two three four five six seven");
    // DT_CALCRECT measures without drawing; the rectangle goes in with the allowed height and
    // comes back with the height taken.
    const auto measure = [&](int lines) {
        TRect rect{0, 0, 60, line * lines};
        DrawButtonCaption(canvas, caption, rect, DT_WORDBREAK | DT_CALCRECT, true);
        return rect.bottom - rect.top;
    };
    EXPECT_EQ(measure(1), line);
    EXPECT_EQ(measure(2), 2 * line);
    // The same caption and width without dropping needs more than two lines, which shows that the
    // two results above come from dropped words and not from a short text.
    TRect unwrapped{0, 0, 60, line};
    DrawButtonCaption(canvas, caption, unwrapped, DT_WORDBREAK | DT_CALCRECT, false);
    EXPECT_GT(unwrapped.bottom - unwrapped.top, 2 * line);
    TRect empty{0, 0, 60, line};
    DrawButtonCaption(canvas, QString(), empty, DT_CALCRECT, false);
    EXPECT_EQ(empty.bottom - empty.top, line);  // measured with a blank
    EXPECT_GT(empty.right - empty.left, 0);
}

// ---- TAssociateSkinButton ----

TEST_F(SkinButtonsTest, AnAssociateButtonWithoutPartDrawsTheCaptionGlyph) {
    // Each case compares the button with what Windows itself draws through DrawFrameControl for
    // the same kind and enabled state.
    struct Case {
        int glyph;
        UINT kind;
        bool enabled;
    };
    for (const Case& c : {Case{TAssociateSkinButton::fgClose, DFCS_CAPTIONCLOSE, true},
                          Case{TAssociateSkinButton::fgClose, DFCS_CAPTIONCLOSE, false},
                          Case{TAssociateSkinButton::fgHelp, DFCS_CAPTIONHELP, true},
                          Case{TAssociateSkinButton::fgRestore, DFCS_CAPTIONRESTORE, true}}) {
        const bool enabled = c.enabled;
        auto* button = new TAssociateSkinButton(&form);
        button->SetBounds(10, 10, 16, 16);
        button->SetCaption(QString());
        button->SetFrameGlyph(c.glyph);
        button->SetEnabled(enabled);
        button->SetParent(&form);
        EXPECT_TRUE(button->ComponentStyle() & csSubComponent);
        TPixels pixels(300, 200);
        Paint(pixels);
        TPixels expected(16, 16);
        RECT whole{0, 0, 16, 16};
        HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
        // The transparent drawing leaves the background alone, so the expected picture gets the
        // same white as the form behind the button.
        FillRect(expected.DC(), &whole, white);
        DeleteObject(white);
        // A disabled button corresponds to the inactive look of the caption glyph.
        DrawFrameControl(expected.DC(), &whole, DFC_CAPTION,
                         c.kind | DFCS_FLAT | DFCS_TRANSPARENT | (enabled ? 0 : DFCS_INACTIVE));
        int differing = 0;
        // Guards against an empty comparison: two blank pictures would also have no differences.
        bool anyMark = false;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                // The comparison adds 1 for each pixel that differs, so the sum is their count.
                differing += pixels.At(10 + x, 10 + y) != expected.At(x, y);
                anyMark |= expected.At(x, y) != RGB(255, 255, 255);
            }
        EXPECT_EQ(differing, 0) << c.glyph << enabled;
        EXPECT_TRUE(anyMark);
        delete button;
    }
}

TEST_F(SkinButtonsTest, AnAssociateButtonStretchesItsPartStates) {
    // No repeat or frame glyph is set, so the part's four states alone decide the look: normal,
    // hot, pressed and disabled in the order of their numbers.
    ExpectOracleStates<TAssociateSkinButton>(
        QStringLiteral("Button"), 32, 25,
        {{"normal", [](TAssociateSkinButton*) {}, "0"},
         {"hot", [](TAssociateSkinButton* b) { b->Perform(CM_MOUSEENTER, 0, 0); }, "1"},
         {"pressed", [](TAssociateSkinButton* b) { Press(b, 3, 3); }, "2"},
         {"disabled", [](TAssociateSkinButton* b) { b->SetEnabled(false); }, "3"}});
}

// Every property is set to a value that a new button is expected not to have, so an uncopied one
// shows up in the copy.
TEST_F(SkinButtonsTest, AssignCopiesAnAssociateButtonsLookAndHandlers) {
    TAssociateSkinButton source(nullptr);
    source.SetBounds(3, 4, 20, 18);
    source.SetCaption(QStringLiteral("x"));
    source.SetSkinName(QStringLiteral("Button(1)"));
    source.SetFrameGlyph(TAssociateSkinButton::fgRestore);
    source.SetThemedFrame(true);
    source.SetEnabled(false);
    struct THandler {
        void Clicked(TObject*) {}
    } handler;
    source.OnClick = TNotifyEvent(&handler, &THandler::Clicked);
    TAssociateSkinButton copy(nullptr);
    copy.Assign(&source);
    // Left 3 and top 4 with size 20 x 18 give the edges 3, 4, 23 and 22.
    EXPECT_EQ(stocktest::Edges(copy.BoundsRect()), (std::array<int, 4>{3, 4, 23, 22}));
    EXPECT_EQ(copy.Caption(), QStringLiteral("x"));
    EXPECT_EQ(copy.SkinName(), QStringLiteral("Button(1)"));
    // Both buttons must be bound to the same part object, beyond having the same skin name.
    EXPECT_EQ(copy.SkinPart().Part, source.SkinPart().Part);
    EXPECT_EQ(copy.FrameGlyph(), TAssociateSkinButton::fgRestore);
    EXPECT_TRUE(copy.ThemedFrame());
    EXPECT_FALSE(copy.Enabled());
    EXPECT_TRUE(copy.OnClick == source.OnClick);
}

// The press starts a timer of 500 ms, the first tick shortens it to 50 ms, and the release or the
// mouse leaving stops it.
TEST_F(SkinButtonsTest, RepeatClkClicksAfterTheFirstDelayThenEveryFiftyMilliseconds) {
    auto* button = new TAssociateSkinButton(&form);
    button->SetParent(&form);
    button->SetRepeatClk(true);
    TClickCounter counter;
    button->OnClick = counter.Event();
    Press(button, 3, 3);
    TKQTimer* timer = button->RepeatTimer();
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(button->Pressed());
    EXPECT_TRUE(timer->Running());
    EXPECT_EQ(timer->Interval(), 500u);
    for (int tick = 1; tick <= 3; ++tick) {
        // Calls the handler directly, so the test does not wait for real time.
        timer->OnTimer()(timer);  // the clock stepped to the timer's next tick
        EXPECT_EQ(counter.clicks, tick);
        EXPECT_EQ(timer->Interval(), 50u);
    }
    Release(button, 3, 3);
    EXPECT_FALSE(timer->Running());
    EXPECT_FALSE(button->Pressed());
    // Three clicks from the timer and one from the release itself.
    EXPECT_EQ(counter.clicks, 4);  // the release's own click
    Press(button, 3, 3);
    // A new press must start again with the long delay and not go on with the 50 ms left from the
    // last repeat.
    EXPECT_EQ(timer->Interval(), 500u);
    button->Perform(CM_MOUSELEAVE, 0, 0);
    EXPECT_FALSE(timer->Running());
}

// ---- TKQPanel ----

TEST_F(SkinButtonsTest, AnOpaquePanelDrawsItsPartAsTheOraclePredicts) {
    auto* panel = new TKQPanel(&form);
    // The size of the oracle picture. No skin name is set, because a new panel is already bound to
    // the item named Panel.
    panel->SetBounds(5, 5, 21, 17);
    panel->SetParent(&form);
    EXPECT_FALSE(panel->Transparent());
    EXPECT_EQ(panel->Color(), TColor(0x00F8F5F3));  // the state's colour
    TPixels pixels(300, 200);
    Paint(pixels);
    EXPECT_EQ(OracleDifference(pixels, panel->BoundsRect(),
                               Oracle(QStringLiteral("Panel"), QStringLiteral("0"), 21, 17)),
              0);
}

// The picture's alpha is 0, so the whole panel must show the form's colour. The lime given to the
// panel would be seen if an alpha part still filled its background.
TEST_F(SkinButtonsTest, AnAlphaPanelShowsItsParentAndIgnoresItsColor) {
    TTestSkin skin;
    skin.AddPicture(QStringLiteral("Glass.png"), Solid(4, 4, qRgba(0, 0, 255, 0)));
    skin.SetXml(QStringLiteral(
        "<Item name=\"Glass\"><Part id=\"0\" FillMode=\"stretch\" TransparentMode=\"Alpha\">"
        "<Graphic Name=\"Glass.png\"/><State Left=\"0\" Top=\"0\" Width=\"4\" Height=\"4\"/>"
        "</Part></Item>\n"));
    skin.Select();
    // A colour found neither in the panel nor in the picture, so it can come from the form alone.
    form.SetColor(TColor(RGB(200, 10, 10)));
    auto* panel = new TKQPanel(&form);
    panel->SetColor(clLime);
    panel->SetBounds(10, 10, 40, 30);
    panel->SetSkinName(QStringLiteral("Glass"));
    panel->SetParent(&form);
    EXPECT_TRUE(panel->Transparent());
    EXPECT_TRUE(panel->DoubleBuffered());
    TPixels pixels(300, 200);
    form.PaintTo(pixels.DC(), 0, 0);
    EXPECT_EQ(pixels.At(20, 20), RGB(200, 10, 10));
    // The panel's last pixel: 10 + 40 - 1 and 10 + 30 - 1.
    EXPECT_EQ(pixels.At(49, 39), RGB(200, 10, 10));
}

// A popup scene: a shown form with an exclusive skin button opening a popup panel that holds a
// child panel holding a grandchild, and a target panel outside that logs its input.
struct TPopupScene {
    // Declared first, because members are initialised in order and the controls below take the
    // form as their owner.
    TTestForm form{400, 300};
    TKQSkinButton* button = new TKQSkinButton(&form);
    TKQPanel* popup = new TKQPanel(&form);
    TPanel* child = new TPanel(&form);
    TPanel* grandchild = new TPanel(&form);
    TPanel* target = new TPanel(&form);
    // What actually arrived at the target. An empty log after input means the popup's filter
    // swallowed it.
    std::vector<std::string> log;

    void TargetDown(TObject*, TMouseButton, TShiftState, int, int) { log.push_back("down"); }
    void TargetKey(TObject*, WORD& key, TShiftState) {
        log.push_back("key " + std::to_string(key));
    }

    TPopupScene() {
        button->SetBounds(0, 0, 75, 25);
        button->SetExclusive(true);
        button->SetParent(&form);
        // The tag is what makes the panel a popup, and it is set before the panel is shown for the
        // first time.
        popup->SetTag(TKQPanel::kPopupTag);
        popup->SetVisible(false);
        popup->SetBounds(0, 30, 200, 150);
        // Links the button to the popup: closing the popup puts the button up again, and a press
        // on the button does not count as an outside press.
        popup->SetControler(button);
        popup->SetParent(&form);
        child->SetBounds(10, 10, 150, 120);
        child->SetParent(popup);
        grandchild->SetBounds(10, 10, 50, 50);
        grandchild->SetParent(child);
        // Right of the popup, which ends at x = 200, so a press here is clearly outside.
        target->SetBounds(250, 30, 100, 100);
        target->SetParent(&form);
        target->OnMouseDown = TMouseEvent(this, &TPopupScene::TargetDown);
        target->OnKeyDown = TKeyEvent(this, &TPopupScene::TargetKey);
        // Shown last, with all the controls in place, since the input tests send Qt events to its
        // widgets.
        form.Show();
    }
    void Open() {
        // The button is put down by hand, as a click on it would leave it, so that a test can see
        // it come up when the popup closes.
        button->SetDown(true);
        popup->Show();
    }
    // Sends press and release through Qt, so the events pass the filters installed on the
    // application, unlike messages given to Perform.
    static void PressOn(QWidget* widget, QPoint pos = QPoint(5, 5)) {
        stocktest::SendMouse(widget, QEvent::MouseButtonPress, pos);
        stocktest::SendMouse(widget, QEvent::MouseButtonRelease, pos, Qt::NoButton);
    }
};

TEST_F(SkinButtonsTest, APopupPanelClosesOnOutsidePressesAndLetsThemThrough) {
    TPopupScene scene;
    scene.Open();
    // The point (5, 5) of the form lies on the button, which covers 75 x 25 from the corner.
    TPopupScene::PressOn(&scene.form, QPoint(5, 5));  // on the controller
    EXPECT_TRUE(scene.popup->Visible());
    // Puts the button down whatever the press on it did, so the check for it coming up below has
    // something to show.
    scene.button->SetDown(true);
    // A direct child of the popup counts as inside, so the popup stays.
    TPopupScene::PressOn(scene.child);
    EXPECT_TRUE(scene.popup->Visible());
    TPopupScene::PressOn(scene.grandchild);  // two levels down counts as outside
    EXPECT_FALSE(scene.popup->Visible());
    EXPECT_FALSE(scene.button->Down());

    scene.Open();
    TPopupScene::PressOn(scene.target);
    EXPECT_FALSE(scene.popup->Visible());
    EXPECT_FALSE(scene.button->Down());
    // The press that closed the popup was also delivered to the target; it was not used up by the
    // closing.
    EXPECT_EQ(scene.log, std::vector<std::string>{"down"});
}

// The first Esc goes to the popup and not to the focused target; once the popup is closed the same
// key must get through again, as 27.
TEST_F(SkinButtonsTest, EscClosesAPopupAndIsSwallowedAndDeactivationClosesIt) {
    TPopupScene scene;
    scene.Open();
    stocktest::SendKey(scene.target, QEvent::KeyPress, Qt::Key_Escape);
    EXPECT_FALSE(scene.popup->Visible());
    EXPECT_TRUE(scene.log.empty());
    stocktest::SendKey(scene.target, QEvent::KeyPress, Qt::Key_Escape);  // no popup: it arrives
    EXPECT_EQ(scene.log, std::vector<std::string>{"key 27"});

    scene.Open();
    Application->ProcessMessages();  // the application watches Qt's activation from now on
    // The event that Qt sends when the application loses activation, sent by hand because the test
    // cannot switch to another program. The messages are processed afterwards, before the result
    // is read.
    QEvent deactivate(QEvent::ApplicationDeactivate);
    QApplication::sendEvent(qApp, &deactivate);
    Application->ProcessMessages();
    EXPECT_FALSE(scene.popup->Visible());
    EXPECT_FALSE(scene.button->Down());
}

// Order 0 hides the popup shown last, order 1 the one shown first, and order 2 destroys the last
// one while it is visible. Each time the popup left over must still react to Esc.
TEST_F(SkinButtonsTest, TwoPopupsHiddenInEitherOrderOrDestroyedLeaveTheOtherFilterWorking) {
    for (int order = 0; order < 3; ++order) {
        TPopupScene scene;
        auto* second = new TKQPanel(&scene.form);
        second->SetTag(TKQPanel::kPopupTag);
        second->SetVisible(false);
        second->SetBounds(0, 200, 100, 50);
        second->SetParent(&scene.form);
        scene.popup->Show();
        second->Show();
        // The popup still open after the step below; order 2 sets it again, because the second one
        // no longer exists then.
        TKQPanel* remaining = order == 0 ? scene.popup : second;
        if (order == 0) second->Hide();
        if (order == 1) scene.popup->Hide();
        if (order == 2) {
            delete second;
            remaining = scene.popup;
        }
        // Closes the remaining popup and is swallowed, which shows that its filter survived the
        // other's removal.
        stocktest::SendKey(scene.target, QEvent::KeyPress, Qt::Key_Escape);
        EXPECT_FALSE(remaining->Visible()) << order;
        EXPECT_TRUE(scene.log.empty()) << order;
        // With both popups gone the key reaches the target, so no filter is left behind.
        stocktest::SendKey(scene.target, QEvent::KeyPress, Qt::Key_Escape);
        EXPECT_EQ(scene.log, std::vector<std::string>{"key 27"}) << order;
    }
}

// ---- group box ----

TEST_F(SkinButtonsTest, GroupBoxClientAreaLiesBelowTheDigitHeightInsideTheFrame) {
    // A bitmap of one pixel is enough, as it serves just to measure text with the box's font.
    TBitmap measure;
    measure.SetSize(1, 1);
    for (bool ctl3D : {true, false}) {
        auto* box = new TKQGroupBox(&form);
        box->SetBounds(0, 0, 185, 105);
        box->SetCtl3D(ctl3D);
        box->SetParent(&form);
        measure.Canvas()->Font().Assign(box->Font());
        const int digit = measure.Canvas()->TextHeight(QStringLiteral("0"));
        auto* inner = new TPanel(&form);
        inner->SetParent(box);
        // A panel aligned to the client takes the whole client area, so its bounds reveal that
        // area.
        inner->SetAlign(alClient);
        // The 3D frame is two lines thick, shadow and highlight, and the flat one a single line.
        // The top edge adds the height of a digit, whatever the caption is.
        const int inset = ctl3D ? 2 : 1;
        EXPECT_EQ(stocktest::Edges(inner->BoundsRect()),
                  (std::array<int, 4>{inset, digit + inset, 185 - inset, 105 - inset}))
            << ctl3D;
        delete box;
    }
}

// One box is taken through the skinned looks, the unskinned 3D frame and the flat frame with a
// caption. The steps build on each other, as each keeps the settings of the one before.
TEST_F(SkinButtonsTest, GroupBoxFrames) {
    // Skinned, without caption: the frame state over the whole box.
    auto* box = new TKQGroupBox(&form);
    box->SetBounds(5, 5, 37, 33);
    box->SetCaption(QString());
    box->SetParent(&form);
    TPixels pixels(300, 200);
    Paint(pixels);
    EXPECT_EQ(OracleDifference(pixels, box->BoundsRect(),
                               Oracle(QStringLiteral("GroupBox"), QStringLiteral("0"), 37, 33)),
              0);
    box->Perform(CM_MOUSEENTER, 0, 0);  // hot while the mouse is over it
    Paint(pixels);
    EXPECT_EQ(OracleDifference(pixels, box->BoundsRect(),
                               Oracle(QStringLiteral("GroupBox"), QStringLiteral("1"), 37, 33)),
              0);
    // Leaves the hot state and is enabled again later, so each look is compared on its own.
    box->Perform(CM_MOUSELEAVE, 0, 0);
    box->SetEnabled(false);
    Paint(pixels);
    EXPECT_EQ(OracleDifference(pixels, box->BoundsRect(),
                               Oracle(QStringLiteral("GroupBox"), QStringLiteral("3"), 37, 33)),
              0);
    box->SetEnabled(true);
    // Unskinned with Ctl3D, without caption: from the very top, shadow outside highlight.
    box->SetSkinName(QStringLiteral("NoSuchItem"));
    box->SetColor(clBtnFace);
    // Opaque: a missing part leaves the transparency the default skin's alpha frame gave.
    box->SetTransparent(false);
    Paint(pixels);
    // The box covers (5, 5) to (41, 37). The shadow frame runs from (5, 5) to (40, 36) and the
    // highlight frame one pixel further right and down, from (6, 6) to (41, 37); the inside has
    // the face colour.
    EXPECT_EQ(pixels.At(5, 5), stocktest::kShadow);
    EXPECT_EQ(pixels.At(6, 6), stocktest::kWhite);  // highlight
    EXPECT_EQ(pixels.At(20, 20), stocktest::kFace);
    EXPECT_EQ(pixels.At(41, 37), stocktest::kWhite);
    EXPECT_EQ(pixels.At(40, 36), stocktest::kShadow);
    EXPECT_EQ(pixels.At(40, 5), stocktest::kShadow);
    // With a caption the frame starts at half its height and leaves the caption out.
    box->SetCaption(QStringLiteral("MMMM"));
    box->SetCtl3D(false);
    box->SetBounds(5, 5, 120, 60);
    Paint(pixels);
    TBitmap measure;
    measure.SetSize(1, 1);
    // Measured with the box's own font, so the expected places follow the font in use.
    measure.Canvas()->Font().Assign(box->Font());
    const TSize extent = measure.Canvas()->TextExtent(QStringLiteral("MMMM"));
    // The frame's top line runs through the middle of the caption, counted from the box's top at
    // 5.
    const int frameY = 5 + extent.cy / 2;
    EXPECT_EQ(pixels.At(5 + 3, frameY), stocktest::kBlack);  // window frame, left of the caption
    EXPECT_EQ(pixels.At(5 + 8 + extent.cx + 4, frameY), stocktest::kBlack);
    EXPECT_EQ(pixels.At(5 + 7, frameY), stocktest::kFace);  // the gap, 2 pixels wide
    // Above the line there is no frame at the left edge; the corner is at frameY itself.
    EXPECT_NE(pixels.At(5, frameY - 1), stocktest::kBlack);
    EXPECT_EQ(pixels.At(5, frameY), stocktest::kBlack);
}

// ---- skin names and skin changes ----

TEST_F(SkinButtonsTest, SkinNamesAreStoredOnlyWhenTheyDiffer) {
    // Made without owner or parent, since the stored checks concern names alone.
    TKQPanel panel(nullptr);
    TKQGroupBox box(nullptr);
    TKQSkinButton button(nullptr);
    EXPECT_EQ(panel.SkinName(), QStringLiteral("Panel"));
    EXPECT_EQ(box.SkinName(), QStringLiteral("GroupBox"));
    EXPECT_FALSE(panel.IsSkinNameStored());
    EXPECT_FALSE(box.IsSkinNameStored());
    EXPECT_FALSE(button.IsSkinNameStored());
    EXPECT_FALSE(button.IsGlyphSkinNameStored());
    struct Case {
        const char* name;
        bool stored;
    };
    // The comparison with the default name ignores case, so "panel" still counts as the default,
    // while a part number makes the name differ.
    for (const Case& c : {Case{"panel", false}, Case{"Panel(1)", true}, Case{"Other", true}}) {
        panel.SetSkinName(QString::fromLatin1(c.name));
        EXPECT_EQ(panel.IsSkinNameStored(), c.stored) << c.name;
    }
    box.SetSkinName(QStringLiteral("GroupBox(2)"));
    EXPECT_TRUE(box.IsSkinNameStored());
    button.SetSkinName(QStringLiteral("BtnTheme"));
    EXPECT_TRUE(button.IsSkinNameStored());
    // The names must be registered before GetClass can find them; form files create controls by
    // these names.
    RegisterSkinButtonClasses();
    RegisterPanelClasses();
    for (const char* name : {"TKQSkinButton", "TAssociateSkinButton", "TKQPanel", "TKQGroupBox"})
        EXPECT_NE(GetClass(QString::fromLatin1(name)), nullptr) << name;
}

// Creates each class by its name, sets a property from text and reads the text back. This covers
// enumerations, booleans, numbers and strings in the spelling that form files use.
TEST_F(SkinButtonsTest, FormFilesCreateTheClassesAndSetTheirPropertiesByName) {
    RegisterStockClasses();  // as the application's start does
    RegisterSkinButtonClasses();
    RegisterPanelClasses();
    struct Case {
        const char* className;
        const char* property;
        const char* text;
    };
    const Case cases[] = {
        {"TKQSkinButton", "SkinName", "BtnTheme"},
        {"TKQSkinButton", "Layout", "blGlyphTop"},
        {"TKQSkinButton", "VerticalAlignment", "taAlignBottom"},
        {"TKQSkinButton", "Alignment", "taLeftJustify"},
        {"TKQSkinButton", "Exclusive", "True"},
        {"TKQSkinButton", "GroupIndex", "3"},
        {"TAssociateSkinButton", "RepeatClk", "True"},
        {"TAssociateSkinButton", "SkinName", "Button"},
        {"TKQPanel", "SkinName", "Panel(2)"},
        {"TKQPanel", "Transparent", "True"},
        {"TKQGroupBox", "SkinName", "Frame"},
        {"TKQGroupBox", "Ctl3D", "False"},
    };
    for (const Case& c : cases) {
        TComponent* made = FindClass(QString::fromLatin1(c.className)).Create(&form);
        ASSERT_NE(dynamic_cast<TControl*>(made), nullptr) << c.className;
        // The published properties are looked up through the QObject side of the control, hence
        // the conversion by way of TControl.
        const TPublishedObject published =
            PublishedOf(static_cast<QObject*>(dynamic_cast<TControl*>(made)));
        SetPropertyText(published, QString::fromLatin1(c.property), QString::fromLatin1(c.text));
        EXPECT_EQ(GetPropertyText(published, QString::fromLatin1(c.property)),
                  QString::fromLatin1(c.text))
            << c.className << "." << c.property;
        delete made;
    }
}

// The controls first bind to the shipped skin, then the engine changes to a skin with other items
// and the broadcast has to bind them again. A part may appear, change or vanish.
TEST_F(SkinButtonsTest, CmSkinChangedBindsEveryControlToTheNewSkin) {
    auto* panel = new TKQPanel(&form);
    auto* box = new TKQGroupBox(&form);
    auto* button = new TKQSkinButton(&form);
    auto* small = new TAssociateSkinButton(&form);
    for (TControl* control : std::initializer_list<TControl*>{panel, box, button, small})
        control->SetParent(&form);
    panel->SetBounds(200, 120, 50, 50);
    // The shipped skin has no item Face, so the buttons keep the name without a part until the new
    // skin supplies one.
    button->SetSkinName(QStringLiteral("Face"));
    small->SetSkinName(QStringLiteral("Face"));
    EXPECT_NE(panel->SkinPart().Part, nullptr);
    EXPECT_EQ(button->MainPart().Part, nullptr);

    TTestSkin skin;
    skin.AddPicture(QStringLiteral("Face.png"), Solid(8, 8, qRgb(0, 128, 0)));
    skin.SetXml(QStringLiteral(
        "<Item name=\"Face\"><Part id=\"0\"><Graphic Name=\"Face.png\"/>"
        "<State Left=\"0\" Top=\"0\" Width=\"8\" Height=\"8\"/></Part></Item>\n"
        "<Item name=\"Panel\"><Part id=\"0\"><Graphic Name=\"Face.png\"/>"
        "<State Left=\"0\" Top=\"0\" Width=\"8\" Height=\"8\"><Color>$00123456</Color></State>"
        "</Part></Item>\n"));
    skin.Select();
    BroadcastSkinChanged(&form);
    EXPECT_NE(panel->SkinPart().Part, nullptr);
    // The panel takes its colour from the new skin's state, replacing that of the shipped one.
    EXPECT_EQ(panel->Color(), TColor(0x00123456));
    // The new skin has no GroupBox item, so the box must give up the part it had from the old one.
    EXPECT_EQ(box->SkinPart().Part, nullptr);
    EXPECT_NE(button->MainPart().Part, nullptr);
    EXPECT_TRUE(small->HasSkinPart());
    TPixels pixels(300, 200);
    Paint(pixels);
    // A pixel inside the panel shows the new picture's green, so the new part is also the one
    // drawn.
    EXPECT_EQ(pixels.At(panel->Left() + 3, panel->Top() + 3), RGB(0, 128, 0));
}

}  // namespace
