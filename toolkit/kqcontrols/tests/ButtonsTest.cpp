// The skinned push button: its face against the skin's expected pictures in every state, the
// classic look without a skin, the caption's and the glyph's places, and its input through the
// form's window (mouse, Space, Enter, Esc, accelerators).
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "ButtonsFixture.h"
#include "kqcontrols/BmpUtils.h"
#include "kqcontrols/GPGraphics.h"
#include "kqcontrols/KQButton.h"
#include "kqcontrols/KQSkinItems.h"

namespace {

using namespace buttonstest;

constexpr QRgb kFaceFont = qRgb(0x1D, 0x26, 0x33);      // the default skin's caption colour
constexpr QRgb kDisabledFont = qRgb(0x62, 0x6B, 0x78);  // ... and its disabled caption colour
// Text is smoothed: its darkest pixel comes this close to the font colour.
constexpr int kTextTolerance = 16;

// The caption's rectangle with the pixel its shadow adds at the right and bottom.
QRect CaptionArea(const TKQCustomButton& button) {
    return ToQRect(button.LastCaptionRect()).adjusted(0, 0, 1, 1);
}

// `state` is the number of the skin picture handed to Oracle: 0 normal, 1 hot, 2 pressed, 3
// disabled, 4 for both focused and default. `make` brings the button under test into that state,
// with a second button at hand to take the focus.
struct StateCase {
    const char* what;
    int state;
    QSize size;
    std::function<void(TKQButton&, TKQButton& other)> make;
};

// Each case takes two shots of the same state, with the caption and without it. The skin picture
// is checked against both, and the difference between the two shots isolates the caption's own
// pixels.
TEST_F(ButtonsTest, EveryStateShowsItsSkinPictureOutsideTheCaption) {
    const StateCase cases[] = {
        {"normal", 0, {32, 25}, [](TKQButton&, TKQButton&) {}},
        {"normal large", 0, {45, 34}, [](TKQButton&, TKQButton&) {}},
        {"hot",
         1,
         {45, 34},
         [](TKQButton& b, TKQButton&) { QTest::mouseMove(&b, QPoint(10, 10)); }},
        {"pressed",
         2,
         {45, 34},
         [](TKQButton& b, TKQButton&) {
             // The button stays pressed through both shots; the release comes at the end of the
             // loop body.
             QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(10, 10));
         }},
        {"disabled", 3, {32, 25}, [](TKQButton& b, TKQButton&) { b.SetEnabled(false); }},
        {"focused", 4, {45, 34}, [](TKQButton& b, TKQButton&) { b.SetFocus(); }},
        {"default",
         4,
         {32, 25},
         [](TKQButton& b, TKQButton& other) {
             // The focus goes to the other button first, so the button's own focus cannot be what
             // brings up picture 4.
             other.SetFocus();
             b.SetDefault(true);
         }},
    };
    for (const StateCase& c : cases) {
        // Both buttons are made anew for each case and deleted at its end, so no hover, press,
        // focus or Default carries over into the next state.
        auto* other = Make<TKQButton>("other", 200, 100);
        auto* button = Make<TKQButton>("button", 20, 20);
        button->SetCaption(QStringLiteral("OK"));
        button->SetBounds(20, 20, c.size.width(), c.size.height());
        // The form is shown before `make` runs, because focus and mouse input need a visible
        // window.
        ShowForm();
        ASSERT_NE(button->SkinPart(), nullptr);
        EXPECT_TRUE(button->Transparent()) << "an alpha face shows the parent behind it";
        c.make(*button, *other);
        const auto [shot, bare] = ShotsWithAndWithoutCaption(*button);
        const auto oracle =
            Oracle(QStringLiteral("Button"), c.state, c.size.width(), c.size.height());
        ASSERT_TRUE(oracle) << c.what;
        // Smoothed text has no exact expected pixels, so the captioned shot is compared outside
        // the caption's area. The bare shot below is compared over the whole face, which covers
        // the pixels left out here.
        EXPECT_EQ(Differences(shot, *oracle, CaptionArea(*button)), 0) << c.what;
        EXPECT_EQ(Differences(bare, *oracle), 0) << c.what;
        // The caption is drawn inside its rectangle in the state's font colour.
        const TTextMarks marks = MarksOf(shot, bare, ToQRect(button->LastCaptionRect()),
                                         c.state == 3 ? kDisabledFont : kFaceFont);
        EXPECT_GT(marks.changed, 0) << c.what;
        EXPECT_EQ(marks.outside, 0) << c.what;
        EXPECT_LE(marks.nearest, kTextTolerance) << c.what;
        // Ends the press of the "pressed" case before the button is deleted; the other cases hold
        // no mouse button down.
        QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(10, 10));
        delete button;
        delete other;
    }
}

// The expected face is drawn off screen by DrawPushButtonFrame at the button's size and compared
// with the button's shot outside the caption, which then gets its own checks.
TEST_F(ButtonsTest, WithoutSkinTheClassicPushButtonIsDrawn) {
    struct Case {
        const char* what;
        bool enabled;
        bool pressed;
    };
    for (const Case& c : {Case{"normal", true, false}, Case{"pressed", true, true},
                          Case{"disabled", false, false}}) {
        auto* button = Make<TKQButton>("button", 20, 20);
        // A name the skin does not have leaves SkinPart null, as the assertion after ShowForm
        // confirms, and that is what selects the classic look.
        button->SetSkinName(QStringLiteral("NoSuchItem"));
        button->SetTransparent(false);  // the default face had made it transparent
        button->SetCaption(QStringLiteral("Go"));
        button->SetEnabled(c.enabled);
        ShowForm();
        ASSERT_EQ(button->SkinPart(), nullptr);
        // Held down until after the second shot, so that both shots show the same pressed frame
        // and differ in the caption alone.
        if (c.pressed) QTest::mousePress(button, Qt::LeftButton, {}, QPoint(10, 10));
        const QImage shot = SettledShot(*button);

        TPixels expected(button->Width(), button->Height());
        DrawPushButtonFrame(button, expected.DC(), button->ClientRect(), false, false, false,
                            c.pressed, c.pressed, c.enabled);
        QImage classic(button->Width(), button->Height(), QImage::Format_RGB888);
        for (int y = 0; y < classic.height(); ++y)
            for (int x = 0; x < classic.width(); ++x) {
                // A COLORREF keeps red in its lowest byte and a QRgb keeps it in bits 16 to 23, so
                // the channels are taken apart and packed again. Copying the number would swap red
                // and blue.
                const COLORREF color = expected.At(x, y);
                classic.setPixel(x, y, qRgb(GetRValue(color), GetGValue(color), GetBValue(color)));
            }
        // Read while the last paint still had the caption, since the caption is cleared further
        // down. The area is one pixel wider than the text, hence the + 1 in the centring check
        // below: a text 15 wide gives a width of 16 and (75 - 16 + 1) / 2 = 30, so its left edge
        // is expected at 30, or at 31 when pressed.
        const QRect caption = CaptionArea(*button);
        EXPECT_EQ(Differences(shot, classic, caption), 0) << c.what;
        // Pressed moves the caption one pixel right and down.
        EXPECT_EQ(button->LastCaptionRect().left - (75 - caption.width() + 1) / 2,
                  c.pressed ? 1 : 0)
            << c.what;
        // With the caption gone, whatever differs between the two shots is text. MarksOf then
        // reports how many pixels changed, how many of them lie outside the caption's area and how
        // near they come to the font colour.
        button->SetCaption(QString());
        const QImage bare = SettledShot(*button);
        const TTextMarks marks =
            MarksOf(shot, bare, caption, c.enabled ? qRgb(0, 0, 0) : qRgb(128, 128, 128));
        EXPECT_GT(marks.changed, 0) << c.what;
        EXPECT_EQ(marks.outside, 0) << c.what;
        EXPECT_LE(marks.nearest, kTextTolerance) << c.what;
        QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(10, 10));
        delete button;
    }
}

// A solid red picture as the platform's picture class (the one drawn in grey when disabled).
void RedPicture(TPicture& picture, QSize size) {
    // The picture takes a detour through a PNG file so that it is loaded by LoadGPGraphicFromFile.
    // Locals are destroyed in reverse order, so the graphic is gone before the temporary folder
    // and its file are removed.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("glyph.png"));
    QImage image(size, QImage::Format_RGB32);
    // PNG is lossless and this format has no transparency, so the red comes back as exactly (255,
    // 0, 0), which BoundsOf relies on.
    image.fill(qRgb(255, 0, 0));
    // A failing ASSERT returns from this helper and not from the test, and it compiles only in a
    // void function. That is why the result goes out through `picture`.
    ASSERT_TRUE(image.save(path));
    std::unique_ptr<TGPGraphic> graphic(LoadGPGraphicFromFile(path));
    ASSERT_NE(graphic, nullptr);
    // The unique_ptr keeps ownership: SetGraphic is lent the pointer, and the graphic is destroyed
    // when this function returns.
    picture.SetGraphic(graphic.get());
}

// The smallest rectangle around the pixels of one colour.
QRect BoundsOf(const QImage& image, QRgb color) {
    // Starts as a null rectangle, which takes over the first matching pixel when united with it.
    // Matches at (2, 3) and (5, 4) give QRect(2, 3, 4, 2); without a match the result stays empty,
    // which the disabled check below uses.
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == color) bounds |= QRect(x, y, 1, 1);
    return bounds;
}

// The caption's size depends on the font, so the expected places are functions of the measured
// size and not fixed points. The glyph is found in the shot by its pure red.
TEST_F(ButtonsTest, GlyphAndCaptionArePlacedByTheButtonLayout) {
    struct Case {
        const char* what;
        TKQButtonLayout layout;
        TAlignment alignment;
        TVerticalAlignment vertical;
        QString caption;
        QSize glyph;
        // The glyph's expected top-left from the button size (W, H), the caption size (tw, th).
        std::function<QPoint(int W, int H, int tw, int th)> at;
    };
    // The literal 4 is both the margin to the button's edge and the spacing between glyph and
    // caption. With W = 90, H = 44 and a caption of 26 by 13, the first case gives ((90 - 26 - 10
    // - 4) / 2, (44 - 8) / 2) = (25, 18), the second (4 + 26 + 4, 4) = (34, 4) and the third (90 -
    // 6 - 4, 44 - 13 - 5 - 4 - 4) = (80, 18).
    const Case cases[] = {
        {"glyph left, centred",
         blGlyphLeft,
         taCenter,
         taVerticalCenter,
         "Save",
         {10, 8},
         [](int W, int H, int tw, int) { return QPoint((W - tw - 10 - 4) / 2, (H - 8) / 2); }},
        {"glyph right, left aligned",
         blGlyphRight,
         taLeftJustify,
         taAlignTop,
         "Save",
         {10, 8},
         [](int, int, int tw, int) { return QPoint(4 + tw + 4, 4); }},
        {"glyph top, bottom aligned",
         blGlyphTop,
         taRightJustify,
         taAlignBottom,
         "Save",
         {6, 5},
         [](int W, int H, int, int th) { return QPoint(W - 6 - 4, H - th - 5 - 4 - 4); }},
        {"glyph bottom, centred",
         blGlyphBottom,
         taCenter,
         taVerticalCenter,
         "Save",
         {6, 5},
         [](int W, int H, int, int th) {
             // `g` is the top of the centred group of caption, spacing and glyph. For a caption 13
             // high it is (44 - 13 - 5 - 4) / 2 = 11, which puts the glyph at 11 + 13 + 4 = 28.
             const int g = (H - th - 5 - 4) / 2;
             return QPoint((W - 6) / 2, g + th + 4);
         }},
        // Without a caption no spacing is added and the glyph is centred by its own size.
        {"no caption",
         blGlyphLeft,
         taCenter,
         taVerticalCenter,
         "",
         {12, 4},
         [](int W, int H, int, int) { return QPoint((W - 12) / 2, (H - 4) / 2); }},
    };
    for (const Case& c : cases) {
        auto* button = Make<TKQButton>("button", 10, 10);
        // The same 90 and 44 are passed to `at` below; the two places must change together.
        button->SetBounds(10, 10, 90, 44);
        button->SetCaption(c.caption);
        button->SetLayout(c.layout);
        button->SetAlignment(c.alignment);
        button->SetVerticalAlignment(c.vertical);
        TPicture picture;
        RedPicture(picture, c.glyph);
        button->SetGlyph(&picture);
        ShowForm();
        const QImage shot = SettledShot(*button);
        // Read after the shot, so that the rectangle belongs to the layout just painted.
        const TRect text = button->LastCaptionRect();
        const QPoint expected = c.at(90, 44, text.right - text.left, text.bottom - text.top);
        EXPECT_EQ(BoundsOf(shot, qRgb(255, 0, 0)), QRect(expected, c.glyph)) << c.what;

        // A disabled button draws the picture in grey.
        button->SetEnabled(false);
        const QImage disabled = SettledShot(*button);
        EXPECT_TRUE(BoundsOf(disabled, qRgb(255, 0, 0)).isEmpty()) << c.what;
        // The glyph is one solid colour, so its top-left pixel can stand for the whole picture.
        // Equal red, green and blue make it a grey of whatever brightness.
        const QRgb grey = disabled.pixel(expected);
        EXPECT_TRUE(qRed(grey) == qGreen(grey) && qGreen(grey) == qBlue(grey)) << c.what;

        // Clearing the glyph with an empty picture leaves no glyph.
        TPicture empty;
        button->SetGlyph(&empty);
        EXPECT_EQ(button->Glyph(), nullptr);
        delete button;
    }
}

// The button is shot with and without ShowFocusRect, and each differing pixel is sorted by whether
// it lies on the one-pixel outline of the expected rectangle.
TEST_F(ButtonsTest, FocusRectangleLiesThreePixelsInsideWhenAskedFor) {
    auto* button = Make<TKQButton>("button", 20, 20);
    button->SetCaption(QString());
    button->SetBounds(20, 20, 45, 34);
    ShowForm();
    button->SetFocus();
    // Windows can keep focus cues hidden until the keyboard is used. Clearing UISF_HIDEFOCUS shows
    // them, whatever state the form started in.
    form->Perform(WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
    const QImage without = SettledShot(*button);
    button->SetShowFocusRect(true);
    const QImage with = SettledShot(*button);
    // Covers x from 3 to 41 and y from 3 to 30 of the 45 by 34 button.
    const QRect focus(3, 3, 45 - 6, 34 - 6);
    int onFrame = 0;
    int elsewhere = 0;
    for (int y = 0; y < with.height(); ++y)
        for (int x = 0; x < with.width(); ++x) {
            if (with.pixel(x, y) == without.pixel(x, y)) continue;
            // On the outline means inside the rectangle but outside the same rectangle shrunk by
            // one pixel: (3, 10) counts as edge, (4, 10) does not.
            const bool edge = focus.contains(x, y) && !focus.adjusted(1, 1, -1, -1).contains(x, y);
            ++(edge ? onFrame : elsewhere);
        }
    // No exact count is asked for, because outline pixels may keep their colour, as the gaps of a
    // dotted line do.
    EXPECT_GT(onFrame, 0);
    EXPECT_EQ(elsewhere, 0);
    // Hidden focus cues hide it.
    form->Perform(WM_CHANGEUISTATE, MAKEWPARAM(UIS_SET, UISF_HIDEFOCUS), 0);
    EXPECT_EQ(Differences(SettledShot(*button), without), 0);
}

// A single press is carried out of the button, back in and out again before the release, with
// flags and picture checked on the way. A complete click afterwards shows that the button still
// works.
TEST_F(ButtonsTest, PressLeaveAndReturnShowsTheButtonUnpressed) {
    auto* button = Make<TKQButton>("button", 20, 20);
    button->SetBounds(20, 20, 45, 34);
    TClicks clicks;
    clicks.Attach(*button);
    ShowForm();
    // Takes a fresh shot at each call, so it judges the state at that moment. The 45 by 34 asked
    // of Oracle must equal the bounds set above.
    const auto matches = [&](int state) {
        const QImage shot = SettledShot(*button);
        return Differences(shot, *Oracle(QStringLiteral("Button"), state, 45, 34),
                           CaptionArea(*button)) == 0;
    };
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(button->Pressed());
    EXPECT_TRUE(matches(2));
    // The button is 45 pixels wide, so x = 100 lies outside it while the left button is still
    // held.
    QTest::mouseMove(button, QPoint(100, 10));
    EXPECT_FALSE(button->Pressed());
    EXPECT_FALSE(button->MouseInClient());
    QTest::mouseMove(button, QPoint(10, 10));
    EXPECT_FALSE(button->Pressed());
    EXPECT_TRUE(button->MouseInClient());
    EXPECT_TRUE(matches(1)) << "back over the button it is hot, not pressed";
    // The position given with the release counts: the last move was inside the button, yet no
    // click follows.
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(100, 10));
    EXPECT_TRUE(clicks.seen.empty()) << "released outside";

    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(clicks.seen, std::vector<std::string>{"button"});
}

// Keys are sent to the focused control, and the names collected by `clicks` tell which button
// answered.
TEST_F(ButtonsTest, KeysClickTheActiveDefaultOrCancelButton) {
    auto* ok = Make<TKQButton>("ok", 10, 10);
    auto* cancel = Make<TKQButton>("cancel", 100, 10);
    auto* apply = Make<TKQButton>("apply", 190, 10);
    // Not a TKQButton, so with the focus here Enter and Esc have to find the default and the
    // cancel button through the form.
    auto* other = Make<TButtonControl>("other", 10, 100);
    ok->SetDefault(true);
    ok->SetModalResult(mrOk);
    cancel->SetCancel(true);
    cancel->SetModalResult(mrCancel);
    apply->SetCaption(QStringLiteral("&Apply"));
    TClicks clicks;
    for (TKQButton* button : {ok, cancel, apply}) clicks.Attach(*button);
    ShowForm();
    struct Case {
        const char* what;
        TWinControl* focus;
        int key;
        Qt::KeyboardModifiers modifiers;
        std::vector<std::string> clicked;
    };
    // Enter goes to the focused `apply` even though `ok` is the default button, and Ctrl+Enter
    // clicks none of them. An empty list means that no click is expected.
    const Case cases[] = {
        {"Enter on another control", other, Qt::Key_Return, {}, {"ok"}},
        {"Enter on a focused button", apply, Qt::Key_Return, {}, {"apply"}},
        {"Ctrl+Enter", other, Qt::Key_Return, Qt::ControlModifier, {}},
        {"Esc", other, Qt::Key_Escape, {}, {"cancel"}},
        {"Space", cancel, Qt::Key_Space, {}, {"cancel"}},
        {"accelerator", other, Qt::Key_A, Qt::AltModifier, {"apply"}},
    };
    for (const Case& c : cases) {
        // The recorder is shared by the three buttons and all cases, so it is emptied to make
        // `clicked` the complete result of one key.
        clicks.seen.clear();
        c.focus->SetFocus();
        ASSERT_TRUE(c.focus->Focused()) << c.what;
        QTest::keyClick(c.focus, Qt::Key(c.key), c.modifiers);
        EXPECT_EQ(clicks.seen, c.clicked) << c.what;
    }
    // The last click is that of `apply`, which was given no modal result, so the mrCancel from the
    // cancel button's clicks is expected to remain.
    EXPECT_EQ(form->ModalResult(), mrCancel) << "a click hands the button's result to the form";
}

}  // namespace
