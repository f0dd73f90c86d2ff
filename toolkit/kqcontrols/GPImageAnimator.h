// The animation of multi-frame GDI+ images (animated GIFs): one process-wide clock thread counts
// each animated image's time in hundredths of a second against its frame delays, every 50 ms, and
// posts the main thread one event (the 2025 message) when some frame changed; the main thread
// selects the new frames in the images and calls each animator's handler. GDI+ is touched only on
// the main thread. The thread ends after an idle wait (8000 ms, a setting tests shorten) with no
// image to animate; the next Animate makes a new one.
#pragma once

#include "kqcontrols/GPObjects.h"

#include "vcl/Method.h"

#include <atomic>
#include <chrono>
#include <vector>

class TGPImageAnimator;
using TGPAnimatorEvent = TMethodEvent<void(TGPImageAnimator*)>;

// The frame clock: each tick adds 5 hundredths; a frame whose delay is reached gives way to the
// next (0 after the last). Answers whether the frame changed.
struct TFrameClock {
    std::vector<int> delays;  // hundredths, one per frame
    int current = 0;
    int timer = 0;
    bool Tick();
};

// The delays read from the delay property's bytes: one 32-bit value per frame when there are
// enough of them (0 read as 10), else all 0.
std::vector<int> FrameDelaysFromProperty(const std::vector<BYTE>& value, int frameCount);

class TGPImageAnimator {
public:
    explicit TGPImageAnimator(TGPImage* image);

    // The animator now playing the image, or nullptr when it has no more than one time frame.
    static TGPImageAnimator* Animate(TGPImage* image, TGPAnimatorEvent handler);
    // Removes the image's animators with this handler's code (all of them for a null handler).
    static void StopAnimate(TGPImage* image, TGPAnimatorEvent handler);

    TGPImage* Image() const { return m_image; }
    int CurrentFrame() const { return m_current.load(); }
    int FrameCount() const { return m_frameCount; }
    bool Animated() const { return m_animated; }
    const std::vector<int>& Delays() const { return m_delays; }
    TGPAnimatorEvent Handler() const { return m_handler; }
    // Selects the pending frame in the image (main thread); true when one was pending.
    bool ApplyPendingFrame();

private:
    friend class TGPAnimatorThread;
    // The animator thread's tick; true when the frame changed.
    bool Tick();

    TGPImage* m_image;
    int m_frameCount = 1;
    bool m_animated = false;
    std::vector<int> m_delays;
    TGPAnimatorEvent m_handler;
    std::atomic<int> m_current{0};
    std::atomic<int> m_timer{0};
    std::atomic<bool> m_framePending{false};
};

// How long the thread waits for a new image before it ends (8000 ms by default).
void SetAnimationIdleEnd(std::chrono::milliseconds idle);
// Whether an animator thread exists now.
bool ImageAnimationRunning();
// Ends the animation thread (program end).
void StopImageAnimation();
