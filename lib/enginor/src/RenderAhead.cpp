/*
 * Produces a stream's samples from a plan of the timeline, drawing a frame on the spot or taking
 * it from a slot that a pool task filled. A slot goes from Idle to Queued, Running and Done, and
 * back to Idle when its frame is taken or a stop drops it; the shared lock guards each change of
 * state. Render first replaces an outdated plan, then looks for the frame in the slots, draws it
 * itself if need be, and finally queues the frames that follow.
 */
#include "RenderAhead.h"

#include "RenderPool.h"
#include "TimelineObj.h"

namespace {

constexpr int kSequenceBeforeAhead = 1;

}  // namespace

RenderAhead::RenderAhead(CTimelineObj& timeline) : m_timeline(timeline) {
    // The gate's callback holds a weak reference and not `this`, so it neither keeps the slots
    // alive nor touches a destroyed stream.
    std::weak_ptr<Shared> weak = m_shared;
    m_gateId = timeline.Shared()->rendering.Add([weak] {
        if (const std::shared_ptr<Shared> shared = weak.lock()) StopSlots(*shared);
    });
}

RenderAhead::~RenderAhead() {
    m_timeline.Shared()->rendering.Remove(m_gateId);
    Stop();
}

void RenderAhead::Stop() {
    StopSlots(*m_shared);
    m_inSequence = 0;
}

void RenderAhead::StopSlots(Shared& shared) {
    std::unique_lock hold(shared.lock);
    for (Slot& slot : shared.slots)
        if (slot.state == SlotState::Queued) slot.state = SlotState::Idle;
    // Queued slots have just become Idle under this same lock, so no further task can start on
    // them and only the Running ones need waiting for.
    shared.changed.wait(hold, [&] {
        for (const Slot& slot : shared.slots)
            if (slot.state == SlotState::Running) return false;
        return true;
    });
    for (Slot& slot : shared.slots) slot.state = SlotState::Idle;
    hold.unlock();
    // Wakes a TakeRenderedAhead waiting on a slot that was dropped before it ran.
    shared.changed.notify_all();
}

void RenderAhead::KeepPlanCurrent() {
    if (m_plan && IsPlanCurrent(*m_plan, m_timeline)) return;
    // Slots drawn from the old plan are dropped before the new one is taken.
    Stop();
    m_plan = std::make_shared<const RenderPlan>(TakeRenderPlan(m_timeline));
}

MediaSample* RenderAhead::Render(LONGLONG frame, double rate, LONGLONG frameCount) {
    KeepPlanCurrent();
    // m_lastFrame starts at -1, so a stream whose first request is frame 0 already counts as in
    // sequence. Asking for the same frame twice sets the count back to 0.
    m_inSequence = frame == m_lastFrame + 1 ? m_inSequence + 1 : 0;
    m_lastFrame = frame;
    const OutputFormat& format = m_plan->format;
    MediaSample* sample = TakeRenderedAhead(frame, rate);
    if (!sample) {
        if (!SizePicture(m_canvas, format.width, format.height)) return nullptr;
        m_compositor.Compose(*m_plan, FrameTimeMs(frame, rate), rate, m_canvas.get());
        sample = m_output.Convert(m_canvas.get(), frame, rate);
    }
    if (m_inSequence >= kSequenceBeforeAhead) Schedule(frame, rate, frameCount);
    return sample;
}

MediaSample* RenderAhead::TakeRenderedAhead(LONGLONG frame, double rate) {
    std::unique_lock hold(m_shared->lock);
    for (Slot& slot : m_shared->slots) {
        if (slot.frame != frame || slot.rate != rate || slot.revision != m_plan->revision ||
            slot.state == SlotState::Idle)
            continue;
        // A stop meanwhile drops the slot: the frame is then rendered here.
        m_shared->changed.wait(
            hold, [&] { return slot.state == SlotState::Done || slot.state == SlotState::Idle; });
        const bool rendered = slot.state == SlotState::Done && slot.rendered;
        slot.state = SlotState::Idle;
        if (!rendered) return nullptr;
        // The slot receives the previous output in exchange and its buffers are used again, so a
        // later task may overwrite the sample handed out before this one.
        std::swap(slot.output, m_output);
        return m_output.Sample();
    }
    return nullptr;
}

void RenderAhead::Schedule(LONGLONG frame, double rate, LONGLONG frameCount) {
    std::lock_guard hold(m_shared->lock);
    // Stops at the stream's end: after frame 10 of 13, frames 11 and 12 are queued.
    for (LONGLONG ahead = frame + 1; ahead <= frame + LONGLONG(kAhead) && ahead < frameCount;
         ++ahead) {
        bool present = false;
        Slot* free = nullptr;
        for (Slot& slot : m_shared->slots) {
            if (slot.state != SlotState::Idle && slot.frame == ahead && slot.rate == rate &&
                slot.revision == m_plan->revision)
                present = true;
            if (slot.state == SlotState::Idle && !free) free = &slot;
        }
        // With no slot free the frame is left out; a later call can queue it, or Render draws it
        // when asked.
        if (present || !free) continue;
        free->frame = ahead;
        free->rate = rate;
        free->revision = m_plan->revision;
        free->state = SlotState::Queued;
        const std::size_t index = static_cast<std::size_t>(free - m_shared->slots.data());
        RenderPool::Shared().Submit(
            [shared = m_shared, index, plan = m_plan] { RenderSlot(shared, index, plan); });
    }
}

MediaSample* RenderAhead::RenderInto(Slot& slot, const RenderPlan& plan) noexcept try {
    if (!SizePicture(slot.canvas, plan.format.width, plan.format.height)) return nullptr;
    slot.compositor.Compose(plan, FrameTimeMs(slot.frame, slot.rate), slot.rate, slot.canvas.get());
    return slot.output.Convert(slot.canvas.get(), slot.frame, slot.rate);
} catch (...) {
    return nullptr;  // the frame is then rendered again when it is asked for
}

void RenderAhead::RenderSlot(const std::shared_ptr<Shared>& shared, std::size_t index,
                             PlanPtr plan) {
    Slot& slot = shared->slots[index];
    {
        std::lock_guard hold(shared->lock);
        // A dropped slot's task stays in the pool and may find the slot queued again. With another
        // revision it leaves; with the same one it draws the slot's current frame, and the newer
        // task then finds nothing queued.
        if (slot.state != SlotState::Queued || slot.revision != plan->revision) return;
        // From here until Done the task uses the slot's canvas, compositor and output without the
        // lock, which is why others wait for the state to change before touching them.
        slot.state = SlotState::Running;
    }
    const RenderPool::RunAlone alone;
    const bool rendered = RenderInto(slot, *plan) != nullptr;
    {
        std::lock_guard hold(shared->lock);
        slot.rendered = rendered;
        slot.state = SlotState::Done;
    }
    shared->changed.notify_all();
}
