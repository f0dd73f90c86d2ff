// RenderAhead: renders the frames of a timeline's video stream as planar samples. The frame asked
// for is rendered and converted on the caller's thread unless it was rendered ahead; once a frame
// is asked right after the one before (play, an export) the next three are rendered and converted
// ahead on the render pool, so that play keeps its pace from its second frame on, each in a slot
// of its own (its own canvas, planes and compositor, so a video shown in them is read by the
// slot's own decoder) and each whole on one pool thread. Stop (called by Seek, SetFormat, the
// stream's release and, through the service's render gate, by every engine call that changes the
// model or hands out an object reached through a clip) drops the frames not started and waits
// for those in flight, holding no lock of the engine while it waits. A frame reached by a seek is
// the frame reached by stepping: both are rendered the same way from the same plan.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "FrameCompositor.h"
#include "PlanarOutput.h"

class CTimelineObj;

class RenderAhead {
public:
    explicit RenderAhead(CTimelineObj& timeline);
    ~RenderAhead();
    RenderAhead(const RenderAhead&) = delete;
    RenderAhead& operator=(const RenderAhead&) = delete;

    // Frame `frame` of a stream at `rate` with `frameCount` frames as a planar sample, valid until
    // the next call; null when it cannot be made.
    MediaSample* Render(LONGLONG frame, double rate, LONGLONG frameCount);
    void Stop();

private:
    enum class SlotState { Idle, Queued, Running, Done };
    struct Slot {
        FrameCompositor compositor;
        OwnedPicture canvas;
        PlanarOutput output;
        LONGLONG frame = -1;
        double rate = 0.0;
        std::uint64_t revision = 0;
        SlotState state = SlotState::Idle;
        bool rendered = false;
    };
    static constexpr std::size_t kAhead = 3;
    // What the pool's tasks share with the stream: it outlives the stream while a task holds it.
    struct Shared {
        std::mutex lock;
        std::condition_variable changed;
        std::array<Slot, kAhead> slots;
    };
    using PlanPtr = std::shared_ptr<const RenderPlan>;

    // Drops the frames not started and waits for those in flight.
    static void StopSlots(Shared& shared);
    void KeepPlanCurrent();
    // The slot's planes swapped into ours when it holds the frame; null when none does.
    MediaSample* TakeRenderedAhead(LONGLONG frame, double rate);
    void Schedule(LONGLONG frame, double rate, LONGLONG frameCount);
    // The slot's frame drawn onto its canvas and converted; null when it could not be (never
    // throws: a stop waits for the slot to finish).
    static MediaSample* RenderInto(Slot& slot, const RenderPlan& plan) noexcept;
    static void RenderSlot(const std::shared_ptr<Shared>& shared, std::size_t index, PlanPtr plan);

    CTimelineObj& m_timeline;
    std::shared_ptr<Shared> m_shared = std::make_shared<Shared>();
    std::uint64_t m_gateId = 0;
    PlanPtr m_plan;
    FrameCompositor m_compositor;
    OwnedPicture m_canvas;
    PlanarOutput m_output;
    LONGLONG m_lastFrame = -1;
    int m_inSequence = 0;
};
