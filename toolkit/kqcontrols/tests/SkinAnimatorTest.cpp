// The animators on a clock stepped by hand: frame loops, fade alphas, the clock's life, removal
// while the clock walks its list, failing steps, the paint message, design mode, and the fade's
// off-screen capture painted into a small control.
#include "kqcontrols/KQSkinAnimator.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include "AppFixture.h"
#include "kqcontrols/ColorBlend.h"
#include "kqcontrols/KQSkinEngine.h"
#include "kqcontrols/KQSkinItems.h"
#include "kqcontrols/KQSkinPart.h"

namespace {

// Milliseconds as the animators see them. Time moves when a test adds to this value, so frame and
// fade steps do not depend on how fast the machine runs.
std::uint64_t g_now = 0;

std::uint64_t FakeNow() {
    return g_now;
}

// An animator whose step and paint run what the test gives them.
class TProbeAnimator : public TSkinAnimator {
public:
    explicit TProbeAnimator(std::vector<TProbeAnimator*>* log = nullptr)
        : TSkinAnimator(nullptr, true), m_log(log) {
        // Set by hand, because the probe has no item state or hot key whose change would start it.
        m_running = true;
    }
    // The count and the log entry come before the callback, so a step that throws is still
    // counted. The dirty flag comes after it, so a throwing step does not mark the animator for
    // repainting.
    void Step(std::uint64_t) override {
        ++steps;
        if (m_log) m_log->push_back(this);
        if (onStep) onStep();
        m_dirty = true;
        if (AnimatorClock()) AnimatorClock()->SetDirty();
    }
    void Paint() override {
        ++paints;
        if (onPaint) onPaint();
    }
    int steps = 0;
    int paints = 0;
    std::function<void()> onStep;
    std::function<void()> onPaint;

private:
    // Not owned, may be null. The log keeps plain addresses of probes that may be freed later, so
    // tests compare its entries and do not dereference them.
    std::vector<TProbeAnimator*>* m_log;
};

class SkinAnimatorTest : public vcltest::AppTest {
protected:
    // The time is reset before the tick source is installed, so each test starts at 100000
    // whatever the one before it added.
    SkinAnimatorTest() {
        g_now = 100000;
        SetSkinTickSource(&FakeNow);
    }
    // The clock goes first, while the fake source is still in place. Deferred deletions are then
    // delivered by hand, since no event loop runs here to do it, and the fake source is taken out
    // last.
    ~SkinAnimatorTest() override {
        FreeAnimatorClock();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SetSkinTickSource(nullptr);
    }
    // One clock tick 50 ms later, then the messages it posted.
    static void Tick(int ms = TSkinAnimatorClock::kTickInterval) {
        g_now += std::uint64_t(ms);
        // Looked up at each call, since the clock does not exist before the first registration and
        // ends itself after idling. Time moves on even without a clock.
        if (TSkinAnimatorClock* clock = AnimatorClock()) clock->Tick();
        // Delivers the paint message that the tick posted; without it animators would step but not
        // paint.
        Application->ProcessMessages();
    }
};

// The frame delay of 10 ms is shorter than the 50 ms tick, yet each tick shows the next frame: 0,
// 1, 2, 3 and, with four frames, 0 again. The four paints arrive through the event given to the
// constructor.
TEST_F(SkinAnimatorTest, FrameAnimatorShowsOneFramePerTickAndPaintsThroughTheApplicationWindow) {
    TSkinItemState state(nullptr, nullptr);
    state.Animation.FrameCount = 4;
    state.Animation.FrameDelay = 10;
    int paints = 0;
    struct TCounter {
        int* count;
        void Painted(TObject*) { ++*count; }
    } counter{&paints};
    TSkinFrameAnimator animator(nullptr, true, TNotifyEvent(&counter, &TCounter::Painted));
    animator.SetState(&state);
    ASSERT_TRUE(animator.Registered());
    std::vector<int> frames{animator.Frame()};
    for (int tick = 0; tick < 4; ++tick) {
        Tick();
        frames.push_back(animator.Frame());
    }
    EXPECT_EQ(frames, (std::vector<int>{0, 1, 2, 3, 0}));
    EXPECT_EQ(paints, 4);
    // Taking the state away must both stop the animator and leave it on frame 0.
    animator.SetState(nullptr);
    Tick();
    EXPECT_EQ(animator.Frame(), 0);
    EXPECT_FALSE(animator.Running());
}

// A fade in takes four steps and a fade out ten, with alpha being 255 * step / steps rounded: 255
// / 4 gives 64, 128, 191, 255 and 255 / 10 gives 26, 51, 77 and so on. The first alpha is there at
// once, before any tick.
TEST_F(SkinAnimatorTest, FadesStepOncePerTickAndAKeyChangeStopsThem) {
    TSkinFadeAnimator fade(nullptr, true);
    fade.SetHotState(true, false, false, false);  // the first call only learns the keys
    EXPECT_FALSE(fade.Running());
    struct TCase {
        bool hot;
        std::vector<int> alphas;
    };
    // The order matters: the hot case starts from the not-hot key learned above, and the second
    // case fades back from the hot look that the first one reached.
    for (const TCase& c : {TCase{true, {64, 128, 191, 255}},
                           TCase{false, {26, 51, 77, 102, 128, 153, 179, 204, 230, 255}}}) {
        fade.SetHotState(true, c.hot, false, false);
        std::vector<int> alphas{fade.GetAlpha()};
        // Bounded by the expected count, so a fade that stalls fails the comparison below and does
        // not hang the test.
        while (alphas.size() < c.alphas.size()) {
            Tick();
            alphas.push_back(fade.GetAlpha());
        }
        EXPECT_EQ(alphas, c.alphas) << c.hot;
        // Alpha 255 is still a shown frame; one more tick ends the run. The animator stays
        // registered, ready for the next key change.
        Tick();
        EXPECT_FALSE(fade.Running()) << c.hot;
        EXPECT_TRUE(fade.Registered());
    }
    fade.SetHotState(true, true, false, false);
    Tick();
    EXPECT_TRUE(fade.Running());
    // Pressing changes the key in the middle of a fade, which drops the fade and its step count at
    // once.
    fade.SetHotState(true, true, false, true);  // pressed
    EXPECT_FALSE(fade.Running());
    EXPECT_EQ(fade.Steps(), 0);
}

// Destroying the last animator unregisters it and starts the idle time. The clock must survive up
// to one millisecond before kIdleTimeout and be gone when it is reached.
TEST_F(SkinAnimatorTest, ClockEndsEightSecondsAfterItsListEmptiesAndIsMadeAgain) {
    auto animator = std::make_unique<TProbeAnimator>();
    animator->Register();
    ASSERT_NE(AnimatorClock(), nullptr);
    animator.reset();
    Tick(TSkinAnimatorClock::kIdleTimeout - 1);
    ASSERT_NE(AnimatorClock(), nullptr);
    Tick(1);
    EXPECT_EQ(AnimatorClock(), nullptr);
    // Delivers pending deferred deletions, so the next registration is tested with the ended clock
    // out of the way.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    TProbeAnimator again;
    again.Register();
    ASSERT_NE(AnimatorClock(), nullptr);
    EXPECT_TRUE(AnimatorClock()->Contains(&again));
    Tick();
    EXPECT_EQ(again.steps, 1);
}

// Removal is tried in both walks over the list, the stepping one and the repainting one, by
// freeing an animator and by deactivating one.
TEST_F(SkinAnimatorTest, AnimatorsLeavingDuringATickOrARepaintAreNeitherSkippedNorTouched) {
    std::vector<TProbeAnimator*> stepped;
    auto first = std::make_unique<TProbeAnimator>(&stepped);
    auto second = std::make_unique<TProbeAnimator>(&stepped);
    auto third = std::make_unique<TProbeAnimator>(&stepped);
    auto fourth = std::make_unique<TProbeAnimator>(&stepped);
    // Registration order is the order of the walk, so the first probe's callback runs before the
    // others have had their turn.
    for (auto* animator : {first.get(), second.get(), third.get(), fourth.get()})
        animator->Register();
    first->onStep = [&] {
        second.reset();           // freed while the clock walks
        third->SetActive(false);  // unregistered while the clock walks
    };
    // The clock is ticked directly, not through the helper, so the repaint stays posted and the
    // paint callback can be set before it is delivered.
    g_now += 50;
    AnimatorClock()->Tick();
    // The second and third left before their turn, so they do not step, and the fourth is still
    // reached although two entries before it are gone.
    EXPECT_EQ(stepped, (std::vector<TProbeAnimator*>{first.get(), fourth.get()}));
    EXPECT_EQ(AnimatorClock()->Count(), 2);

    // Frees an animator that the repaint has yet to reach.
    first->onPaint = [&] { fourth.reset(); };
    Application->ProcessMessages();  // the repaint the tick posted
    EXPECT_EQ(first->paints, 1);
    EXPECT_EQ(AnimatorClock()->Count(), 1);
    Tick();
    EXPECT_EQ(first->steps, 2);
}

// The exception must reach the application's handler, the healthy animator registered after the
// failing one must still step in the same tick, and the failing one stays in the list, so two
// ticks give two messages.
TEST_F(SkinAnimatorTest, AFailingStepGoesToTheApplicationAndTheClockGoesOn) {
    struct THandler {
        std::vector<QString> messages;
        void Failed(TObject*, const Exception& error) { messages.push_back(error.Message()); }
    } handler;
    Application->OnException = TExceptionEvent(&handler, &THandler::Failed);
    TProbeAnimator failing;
    TProbeAnimator healthy;
    failing.onStep = [] { throw Exception(QStringLiteral("step failed")); };
    failing.Register();
    healthy.Register();
    Tick();
    Tick();
    EXPECT_EQ(handler.messages, (std::vector<QString>{"step failed", "step failed"}));
    EXPECT_EQ(healthy.steps, 2);
    // The handler is a local object while the application outlives the test, so the event must be
    // cleared before returning.
    Application->OnException = nullptr;
}

// The message carries an address as a plain number. It has to be compared with the list's entries
// before use: 0x1234 points to no object, and dereferencing it would crash.
TEST_F(SkinAnimatorTest, ThePaintMessageTouchesOnlyAnimatorsOfTheList) {
    TProbeAnimator registered;
    TProbeAnimator unregistered;
    registered.Register();
    const HWND window = Application->Handle();
    for (const WPARAM pointer : {WPARAM(&unregistered), WPARAM(0x1234), WPARAM(0)})
        SendMessage(window, WM_SKIN_ANIPAINT, pointer, 0, mfPrivate);
    // The same registered address, but sent with the window family flag, so it must not paint. The
    // mfPrivate message below does.
    SendMessage(window, WM_SKIN_ANIPAINT, WPARAM(&registered), 0, mfWindow);  // not ours
    EXPECT_EQ(unregistered.paints, 0);
    EXPECT_EQ(registered.paints, 0);
    SendMessage(window, WM_SKIN_ANIPAINT, WPARAM(&registered), 0, mfPrivate);
    EXPECT_EQ(registered.paints, 1);
}

// A control whose normal look is red, hot look blue and pressed look lime, painted through its
// fade animator.
class TFadeControl : public TCustomControl {
public:
    explicit TFadeControl(TComponent* owner) : TCustomControl(owner), fade(this) {}
    TControlSkinFadeAnimator fade;
    bool hot = false;
    bool pressed = false;

protected:
    // The fade has to learn the current keys first, since they decide whether a fade runs.
    // Painting() is then false when the frame comes from the captured looks, and the drawing is
    // skipped. Pressed wins over hot.
    void Paint() override {
        fade.SetHotState(Enabled(), hot, false, pressed);
        TSkinFadePaint paint(&fade, Canvas(), ClientRect());
        if (paint.Painting()) {
            Canvas()->Brush().SetColor(pressed ? clLime : hot ? clBlue : clRed);
            Canvas()->FillRect(ClientRect());
        }
        paint.Commit();
    }
};

// A 32-bit picture with a device context, where controls are painted.
struct TTargetPicture {
    HBITMAP bitmap;
    HDC dc;
    HGDIOBJ previous;
    // Points into the bitmap's memory and is valid as long as the bitmap. Rows run from the top,
    // 32 bits a pixel, so pixel (x, y) is at index y * width + x.
    void* bits = nullptr;
    TTargetPicture(int width, int height) {
        bitmap = CreateTopDownSection32(width, height, &bits);
        dc = CreateCompatibleDC(nullptr);
        previous = SelectObject(dc, bitmap);
    }
    // The old bitmap is selected back first, because GDI does not delete a bitmap that is still
    // selected into a context.
    ~TTargetPicture() {
        SelectObject(dc, previous);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
};

TEST_F(SkinAnimatorTest, FadeCaptureDrawsTheBlendedLookAndShowsAPressAtOnce) {
    TForm form(nullptr);
    TFadeControl control(&form);
    control.SetParent(&form);
    control.SetBounds(0, 0, 6, 4);
    TTargetPicture target(6, 4);
    const auto paintedColor = [&] {
        control.PaintTo(target.dc, 0, 0);
        return COLORREF(GetPixel(target.dc, 3, 2));
    };
    // Two levels of tolerance per channel leave room for rounding in the blend.
    const auto near = [](COLORREF color, int red, int green, int blue) {
        return std::abs(GetRValue(color) - red) <= 2 && std::abs(GetGValue(color) - green) <= 2 &&
               std::abs(GetBValue(color) - blue) <= 2;
    };
    EXPECT_EQ(paintedColor(), RGB(255, 0, 0));
    control.hot = true;
    // At alpha 64 blue is 64 and red is 255 - 64 = 191.
    COLORREF color = paintedColor();  // the fade's first frame: blue over red at 64
    EXPECT_TRUE(near(color, 191, 0, 64)) << std::hex << color;
    Tick();
    color = paintedColor();  // 128: drawn from the two captures, the control does not paint
    EXPECT_TRUE(near(color, 127, 0, 128)) << std::hex << color;
    // A press is a key change, so the lime look shows undiluted on the next paint, with no tick
    // between, and is compared exactly.
    control.pressed = true;
    EXPECT_EQ(paintedColor(), RGB(0, 255, 0));
}

// A frame of a running fade drawn into a rectangle of the looks' size shows the look faded from
// with the other blended on it (as BlendBitmapRect blends them) on every visible pixel of the
// rectangle, alpha byte included, and leaves the rest of the target as it was; the target has a
// window origin and a clip that cuts the rectangle.
TEST_F(SkinAnimatorTest, AFadeFrameOfTheLooksSizeIsBothLooksBlendedInsideTheClip) {
    constexpr int kWidth = 14;
    constexpr int kHeight = 9;
    const TRect rect{3, 2, 3 + kWidth, 2 + kHeight};
    // Two gradients that change with both x and y, so a shifted, swapped or mirrored frame would
    // give wrong colours. All channels stay within 0 to 255 for this size.
    const auto look = [](bool hot, int x, int y) {
        return hot ? RGB(x * 17, 200 - y * 9, 90) : RGB(250 - x * 11, y * 23, 30 + x);
    };
    TSkinFadeAnimator fade(nullptr, true);
    TTargetPicture target(24, 14);
    TCanvas canvas(target.dc);
    // Logical (x, y) now lands on device (x + 2, y - 1), so the rectangle covers device columns 5
    // to 18 and rows 1 to 9.
    SetWindowOrgEx(target.dc, -2, 1, nullptr);
    // Painting the normal look and then the hot one gives the fade both captures. BeginPaint
    // returns true each time, meaning the caller must draw, and the second key change starts the
    // fade.
    for (const bool hot : {false, true}) {
        fade.SetHotState(true, hot, false, false);
        ASSERT_TRUE(fade.BeginPaint(&canvas, rect));
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                SetPixel(canvas.Handle(), rect.left + x, rect.top + y, look(hot, x, y));
        fade.EndPaint(true);
    }
    // The expected frame: the normal look with the hot look blended on it.
    TBitmap looks[2];
    for (const bool hot : {false, true}) {
        TBitmap& bitmap = looks[hot];
        bitmap.SetPixelFormat(pf32bit);
        bitmap.SetSize(kWidth, kHeight);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const COLORREF colour = look(hot, x, y);
                // COLORREF holds red in its low byte while the bitmap's pixel holds blue there, so
                // the channels are reordered; alpha is set to opaque.
                const std::uint32_t pixel = 0xFF000000u | GetRValue(colour) << 16 |
                                            GetGValue(colour) << 8 | GetBValue(colour);
                std::memcpy(static_cast<BYTE*>(bitmap.ScanLine(y)) + x * 4, &pixel, 4);
            }
    }
    // The result replaces the normal look in looks[0]. No tick has passed, so the alpha is that of
    // the fade's first step.
    BlendBitmapRect(&looks[0], &looks[1], 0, 0, kWidth, kHeight, 0, 0, fade.GetAlpha());

    auto* pixels = static_cast<std::uint32_t*>(target.bits);
    // The filler's alpha byte is 0x12 while both looks are opaque, so an untouched pixel cannot be
    // taken for a drawn one.
    std::fill_n(pixels, 24 * 14, 0x12345678u);
    IntersectClipRect(target.dc, 6, 0, 40, 9);  // logical: columns 6.. and rows ..8 stay
    // False means the frame was made from the two captures and the caller has nothing to draw.
    EXPECT_FALSE(fade.BeginPaint(&canvas, rect));
    fade.EndPaint(true);
    for (int row = 0; row < 14; ++row)
        for (int column = 0; column < 24; ++column) {
            // The pixel's logical place, and its place in the frame.
            const int x = column - 2 - rect.left;
            // For row 3, column 10 the logical place is (8, 4), which is x = 5, y = 2 in the
            // frame. It is shown, since 8 >= 6 and 4 < 9.
            const int y = row + 1 - rect.top;
            const bool shown =
                x >= 0 && x < kWidth && y >= 0 && y < kHeight && column - 2 >= 6 && row + 1 < 9;
            std::uint32_t expected = 0x12345678u;
            if (shown) std::memcpy(&expected, static_cast<BYTE*>(looks[0].ScanLine(y)) + x * 4, 4);
            ASSERT_EQ(pixels[row * 24 + column], expected) << column << ", " << row;
        }
}

TEST_F(SkinAnimatorTest, DesignModeFadesPaintDirectlyAndNeverRegister) {
    TForm form(nullptr);
    form.SetComponentStateFlags(csDesigning, true);
    TFadeControl control(&form);
    // Set before the fade below is made, so that its constructor already finds a control in design
    // mode.
    control.SetComponentStateFlags(csDesigning, true);
    TControlSkinFadeAnimator fade(&control);
    EXPECT_TRUE(fade.DesignMode());
    EXPECT_FALSE(fade.Active());
    fade.SetActive(true);
    fade.SetHotState(true, false, false, false);
    fade.SetHotState(true, true, false, false);
    EXPECT_FALSE(fade.Registered());
    EXPECT_EQ(AnimatorClock(), nullptr);
    TTargetPicture target(4, 4);
    TCanvas canvas(target.dc);
    // Painting() is true and the handle is unchanged, so the drawing goes straight to the target
    // and not into a capture.
    TSkinFadePaint paint(&fade, &canvas, TRect{0, 0, 4, 4});
    EXPECT_TRUE(paint.Painting());
    EXPECT_EQ(canvas.Handle(), target.dc);
}

// The guard's destructor runs while the exception unwinds and has to put the canvas back on the
// target, although Commit was not reached.
TEST_F(SkinAnimatorTest, APaintThatThrowsLeavesTheCanvasOnItsOwnContext) {
    TSkinFadeAnimator fade(nullptr, true);
    TTargetPicture target(4, 4);
    TCanvas canvas(target.dc);
    try {
        TSkinFadePaint paint(&fade, &canvas, TRect{0, 0, 4, 4});
        ASSERT_TRUE(paint.Painting());
        EXPECT_NE(canvas.Handle(), target.dc);  // painting into the capture
        throw std::runtime_error("paint failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(canvas.Handle(), target.dc);
    // Drawing and reading back a pixel shows that the restored handle is really in use, beyond
    // having the right value.
    canvas.Brush().SetColor(clBlue);
    canvas.FillRect(TRect{0, 0, 4, 4});
    EXPECT_EQ(COLORREF(GetPixel(target.dc, 1, 1)), RGB(0, 0, 255));
}

TEST_F(SkinAnimatorTest, ControlSkinPartNamesResolvesAndAnimatesItsPart) {
    QTemporaryDir folder;
    QFile file(QDir(folder.path()).filePath("Button.xml"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"(<Skin><Item name="Button"><Part id="3"><State Width="4" Height="4">
                  <Animation FrameCount="3" FrameDelay="20"/></State></Part></Item></Skin>)");
    file.close();
    SkinEngine()->SetSkinFolder(folder.path());

    TForm form(nullptr);
    TControlSkinPart part;
    part.Init(&form);
    // The name is split into item and part number at once, but the part itself is looked up later,
    // by ResolvePart.
    part.SetSkinName("Button(3)");
    EXPECT_EQ(part.ItemName, "Button");
    EXPECT_EQ(part.PartId, 3);
    EXPECT_EQ(part.GetSkinName(), "Button(3)");
    EXPECT_FALSE(part.HasPart());
    part.ResolvePart();
    ASSERT_TRUE(part.HasPart());
    EXPECT_EQ(part.Part->Id, 3);

    part.SetAnimState(part.Part->GetState(0), true);
    ASSERT_NE(part.Animator, nullptr);
    EXPECT_EQ(part.Animator->FrameCount(), 3);
    Tick();
    EXPECT_EQ(part.Frame(), 1);
    // Stopping the animation takes the animator off the clock's list; the clock itself remains,
    // with an empty list.
    part.SetAnimState(part.Part->GetState(0), false);
    EXPECT_EQ(AnimatorClock()->Count(), 0);
    part.FreeAnimator();
    EXPECT_EQ(part.Frame(), 0);

    part.SetSkinName("Missing");
    part.ResolvePart();
    EXPECT_FALSE(part.HasPart());
    part.Clear();
    EXPECT_EQ(part.GetSkinName(), "");
    // The engine is shared by all tests and the temporary folder is deleted on return, so the
    // folder setting must not stay.
    SkinEngine()->SetSkinFolder(QString());
}

}  // namespace
