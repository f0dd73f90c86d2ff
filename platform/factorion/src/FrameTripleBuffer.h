// FrameTripleBuffer: a view's frames between the engine thread, which draws them, and the window
// thread, which paints them. Three slots: the engine draws into its own, then swaps it with the
// ready one under the lock; the window takes the ready one when it is newer than the one it
// shows. Neither side ever waits for the other to draw or paint, and no frame is copied.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "ResizePlan.h"
#include "base/media/VideoWindowHost.h"

// One frame as the views show it: 32-bit B, G, R, A rows top-down, and where the picture lies
// in it (the rest is black).
struct FrameSlot {
    std::vector<std::uint8_t> pixels;
    std::int32_t width = 0;
    std::int32_t height = 0;
    FrameRect picture;
    std::int32_t Stride() const { return width * 4; }
};

class FrameTripleBuffer {
public:
    // The engine's slot to draw into; only the drawing thread calls it.
    FrameSlot& DrawingSlot() { return m_slots[m_drawing]; }
    // Makes the drawn slot the newest frame.
    void Publish();

    // The newest frame, held until Unlock; false when none was published yet.
    bool Lock(VideoFrameView* frame);
    void Unlock();

private:
    FrameSlot m_slots[3];
    int m_drawing = 0;
    std::mutex m_lock;
    int m_ready = 1;
    int m_shown = 2;
    bool m_fresh = false;
    bool m_held = false;
};
