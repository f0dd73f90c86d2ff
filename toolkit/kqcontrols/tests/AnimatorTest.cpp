// Image animation: delays at tick level, the animator list rules and the thread's lifetime,
// frames applied on the main thread.
#include "kqcontrols/GPGraphics.h"
#include "kqcontrols/GPImageAnimator.h"

#include "GdiPlusFixtures.h"

#include "vcltest/ApplicationTest.h"

#include <QCoreApplication>

#include <chrono>
#include <memory>
#include <thread>

using gdiplustest::AnimatedGif;

namespace {

// The stream is local and gone once this returns, so the tests count on the image playing on
// without it.
std::unique_ptr<TGPImage> ImageOf(const QByteArray& bytes) {
    TMemoryStream stream;
    stream.WriteBuffer(bytes.constData(), bytes.size());
    // Writing leaves the position behind the last byte; without the rewind the reader would start
    // at the end and find no image.
    stream.SetPosition(0);
    return std::unique_ptr<TGPImage>(TGPImage::CreateFromStream(stream, 0));
}

// Counts frame changes.
struct Listener {
    // A plain int without a lock: it relies on the handler running from the event loop, on the
    // same thread as the test that reads it.
    int changes = 0;
    void Changed(TGPImageAnimator*) { ++changes; }
    void Ignored(TGPImageAnimator*) {}
};

class Animation : public vcltest::ApplicationTest {
protected:
    // Shortens the idle end for each test; the setting lives outside the fixture, so TearDown has
    // to put 8000 ms back.
    void SetUp() override { SetAnimationIdleEnd(std::chrono::milliseconds(100)); }
    void TearDown() override {
        // Stops whatever a test left playing, so that no thread carries over into the next test.
        StopImageAnimation();
        SetAnimationIdleEnd(std::chrono::milliseconds(8000));
    }
    // Runs the event loop until the condition holds or two seconds pass.
    template <class Condition>
    bool RunUntil(Condition condition) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (!condition() && std::chrono::steady_clock::now() < end) {
            // Frame changes reach their handlers through the event loop, so sleeping alone would
            // never make the condition true.
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // Asks once more, so that a condition met during the last pass still counts when the time
        // is up.
        return condition();
    }
};

}  // namespace

TEST(FrameClock, DelaysCountInFiveHundredthSteps) {
    // Delays 0, 20, 5 as read from a file: 0 counts as 10, so 2, 4 and 1 ticks; a delay of 7
    // lasts two ticks too.
    const std::vector<int> delays =
        FrameDelaysFromProperty({0, 0, 0, 0, 20, 0, 0, 0, 5, 0, 0, 0}, 3);
    // Twelve bytes are three 32-bit values, lowest byte first; only the 0 is replaced.
    EXPECT_EQ(delays, (std::vector<int>{10, 20, 5}));
    TFrameClock clock{delays};
    std::vector<int> frames;
    for (int tick = 0; tick < 14; ++tick) {
        clock.Tick();
        frames.push_back(clock.current);
    }
    // One tick is 5 hundredths. Frame 0 (10) gives way on tick 2, frame 1 (20) holds for ticks 2
    // to 5, frame 2 (5) shows for tick 6 only, and tick 7 wraps to frame 0.
    EXPECT_EQ(frames, (std::vector<int>{0, 1, 1, 1, 1, 2, 0, 0, 1, 1, 1, 1, 2, 0}));
    TFrameClock seven{{7, 7}};
    // Tick tells whether the frame changed: after one tick 5 of the 7 hundredths have passed,
    // after two 10 have.
    EXPECT_FALSE(seven.Tick());
    EXPECT_TRUE(seven.Tick());
    // Too few values for the frames: all 0, a change on every tick.
    EXPECT_EQ(FrameDelaysFromProperty({1, 0, 0, 0}, 2), (std::vector<int>{0, 0}));
    TFrameClock every{{0, 0}};
    EXPECT_TRUE(every.Tick());
    EXPECT_TRUE(every.Tick());
}

TEST_F(Animation, SingleFrameImagesGiveNoAnimatorAndNoThread) {
    auto image = ImageOf(AnimatedGif({10}));
    Listener listener;
    EXPECT_EQ(
        TGPImageAnimator::Animate(image.get(), TGPAnimatorEvent(&listener, &Listener::Changed)),
        nullptr);
    EXPECT_FALSE(ImageAnimationRunning());
}

TEST_F(Animation, FramesAdvanceOnTheMainThreadAndTheThreadEndsWithItsLastImage) {
    auto image = ImageOf(AnimatedGif({0, 0, 0}));  // 100 ms each
    Listener listener;
    const TGPAnimatorEvent handler(&listener, &Listener::Changed);
    TGPImageAnimator* animator = TGPImageAnimator::Animate(image.get(), handler);
    // Stops the test here on null, because the next lines dereference the animator.
    ASSERT_NE(animator, nullptr);
    EXPECT_EQ(animator->FrameCount(), 3);
    EXPECT_EQ(animator->Delays(), (std::vector<int>{10, 10, 10}));
    // Animating again with the same handler replaces the animator.
    animator = TGPImageAnimator::Animate(image.get(), handler);
    // Two changes show that playing goes on after the first switch.
    ASSERT_TRUE(RunUntil([&] { return listener.changes >= 2; }));
    ARGB pixel = 0;
    GdipBitmapGetPixel(reinterpret_cast<GpBitmap*>(image->Native()), 0, 0, &pixel);
    // Frames 0, 1 and 2 are red, green and blue. The pixel is read through the native handle, so
    // it shows the frame the image itself has selected.
    const ARGB frameColours[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
    EXPECT_EQ(pixel, frameColours[animator->CurrentFrame()])
        << "the frame is selected in the image";
    TGPImageAnimator::StopAnimate(image.get(), handler);
    EXPECT_FALSE(ImageAnimationRunning()) << "the last image stopped ends the thread";
    EXPECT_NE(TGPImageAnimator::Animate(image.get(), handler), nullptr);
    EXPECT_TRUE(ImageAnimationRunning()) << "the next Animate makes a new thread";
}

TEST_F(Animation, StopAnimateMatchesTheHandlersCodeAndEveryRoundGetsAThread) {
    auto image = ImageOf(AnimatedGif({5, 5}));
    Listener listener;
    const TGPAnimatorEvent handler(&listener, &Listener::Changed);
    ASSERT_NE(TGPImageAnimator::Animate(image.get(), handler), nullptr);
    // Another handler code leaves it playing; the same code on another object does not.
    Listener other;
    TGPImageAnimator::StopAnimate(image.get(), TGPAnimatorEvent(&other, &Listener::Ignored));
    EXPECT_TRUE(ImageAnimationRunning());
    // A null handler stops the image whatever handler it plays with; it was the last one, so the
    // thread ends too.
    TGPImageAnimator::StopAnimate(image.get(), nullptr);
    EXPECT_FALSE(ImageAnimationRunning());
    for (int round = 0; round < 3; ++round) {
        auto second = ImageOf(AnimatedGif({5, 5}));
        ASSERT_NE(TGPImageAnimator::Animate(second.get(), handler), nullptr) << round;
        EXPECT_TRUE(ImageAnimationRunning());
        // The count is not reset between rounds, so the bound rises with it: 1, 2, then 3 changes
        // in total.
        ASSERT_TRUE(RunUntil([&] { return listener.changes > round; }));
        // Must come before the end of the pass, where the image is destroyed.
        TGPImageAnimator::StopAnimate(second.get(), handler);
    }
}

TEST_F(Animation, PicturesAnimateThroughTheirSwitch) {
    TGIFImage picture;
    const QByteArray bytes = AnimatedGif({0, 0});
    TMemoryStream stream;
    stream.WriteBuffer(bytes.constData(), bytes.size());
    stream.SetPosition(0);
    picture.LoadFromStream(stream);
    int notified = 0;
    struct Counter {
        int* count;
        void Changed(TObject*) { ++*count; }
    } counter{&notified};
    // Connected only after loading, so that loading itself cannot add to the count.
    picture.OnChange = TNotifyEvent(&counter, &Counter::Changed);
    picture.SetAnimate(true);
    EXPECT_TRUE(ImageAnimationRunning());
    EXPECT_TRUE(RunUntil([&] { return notified >= 1; }));
    picture.SetAnimate(false);
    EXPECT_FALSE(ImageAnimationRunning());
}
