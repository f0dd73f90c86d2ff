// StillCache: decoded still pictures of the process, by file and the box they were decoded for,
// at most 256 MiB of pixels, the least recently used going first. A photo is decoded once per
// clip and size (a JPEG reduced by the decoder when the box is much smaller), however many
// frames and streams show it. Safe from any thread; decoding runs without the cache's lock.
#pragma once

#include <cstddef>
#include <future>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "SourceShaping.h"

struct DecodedStill {
    OwnedPicture picture;  // read-only once cached
    PictureSize full;      // the whole upright picture's size
};
using DecodedStillPtr = std::shared_ptr<const DecodedStill>;

class StillCache {
public:
    explicit StillCache(std::size_t capacityBytes) : m_capacity(capacityBytes) {}

    // The process's cache of 256 MiB.
    static StillCache& Shared();

    // The file decoded at least as large as `box` in one direction (never enlarged); null when
    // it cannot be decoded. A still another thread is decoding is waited for, not decoded twice.
    DecodedStillPtr Get(const std::u16string& path, PictureSize box);

    std::size_t HeldBytes() const;

private:
    struct Entry {
        std::u16string path;
        PictureSize box;
        DecodedStillPtr still;
        std::size_t bytes;
    };
    struct Pending {
        std::u16string path;
        PictureSize box;
        std::shared_future<DecodedStillPtr> still;
    };
    // Under the lock: the cached still, moved to the front; null when not cached.
    DecodedStillPtr Find(const std::u16string& path, PictureSize box);
    // Under the lock: keeps the entry, the least recently used going while over capacity.
    void Insert(Entry entry);

    mutable std::mutex m_lock;
    std::list<Entry> m_entries;  // most recently used first
    std::vector<Pending> m_pending;
    std::size_t m_capacity;
    std::size_t m_held = 0;
};
