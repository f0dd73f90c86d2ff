// What the objects of one edit service share: the one recursive lock that guards its timelines,
// tracks and clips, and the revision count that every change moves on (the rendering side reads
// it to know when what it made is out of date).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

struct CEngineShared {
    std::recursive_mutex lock;
    std::atomic<std::uint64_t> revision{0};

    void Changed() { revision.fetch_add(1, std::memory_order_relaxed); }
};

using EngineSharedPtr = std::shared_ptr<CEngineShared>;
using EngineLock = std::unique_lock<std::recursive_mutex>;

// The process-wide mark that a template's timeline is being loaded (EngSetTemplateLoading).
void SetTemplateLoading(bool loading);
bool IsTemplateLoading();
