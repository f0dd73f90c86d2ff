/*
 * Passes frames between threads by swapping slot indices under one lock, so the pixels stay put.
 */
#include "FrameTripleBuffer.h"

#include <utility>

void FrameTripleBuffer::Publish() {
    std::lock_guard guard(m_lock);
    std::swap(m_drawing, m_ready);
    m_fresh = true;
}

bool FrameTripleBuffer::Lock(VideoFrameView* frame) {
    if (!frame) return false;
    std::lock_guard guard(m_lock);
    // While a frame is held m_shown does not change, so a repeated Lock returns the same pixels.
    if (m_fresh && !m_held) {
        std::swap(m_ready, m_shown);
        m_fresh = false;
    }
    const FrameSlot& slot = m_slots[m_shown];
    if (slot.pixels.empty()) return false;
    m_held = true;
    *frame = {slot.pixels.data(), slot.width, slot.height, slot.Stride()};
    return true;
}

void FrameTripleBuffer::Unlock() {
    std::lock_guard guard(m_lock);
    m_held = false;
}
