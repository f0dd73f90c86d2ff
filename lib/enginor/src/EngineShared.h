// What the objects of one edit service share: the one recursive lock that guards its timelines,
// tracks and clips, the revision count that every change moves on (the rendering side reads it
// to know when what it made is out of date), and the list of streams that render ahead over
// them.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// The streams of a service that render frames ahead on other threads. Every engine call that
// changes the model or hands out an object reached through a clip first stops them all and waits
// for their frames in flight; the gate's own lock is not held while they stop.
class RenderGate {
public:
    using Stopper = std::function<void()>;
    std::uint64_t Add(Stopper stop);
    void Remove(std::uint64_t id);
    void StopAll();

private:
    std::mutex m_lock;
    std::vector<std::pair<std::uint64_t, Stopper>> m_stoppers;
    std::uint64_t m_nextId = 1;
};

struct CEngineShared {
    std::recursive_mutex lock;
    std::atomic<std::uint64_t> revision{0};
    RenderGate rendering;

    void Changed() { revision.fetch_add(1, std::memory_order_relaxed); }
    // Called before the lock is taken (waiting under it is never allowed).
    void StopRendering() { rendering.StopAll(); }
};

using EngineSharedPtr = std::shared_ptr<CEngineShared>;
using EngineLock = std::unique_lock<std::recursive_mutex>;

// The process-wide mark that a template's timeline is being loaded (EngSetTemplateLoading).
void SetTemplateLoading(bool loading);
bool IsTemplateLoading();
