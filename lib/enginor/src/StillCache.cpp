#include "StillCache.h"

namespace {

constexpr std::size_t kSharedCapacity = std::size_t(256) << 20;

// Never throws: a thread waiting for the decode must always get an answer.
DecodedStillPtr Decode(const std::u16string& path, PictureSize box) noexcept try {
    auto still = std::make_shared<DecodedStill>();
    still->picture.reset(PixCreate());
    INT size[2] = {0, 0};
    if (!still->picture ||
        !PixLoadToFit(still->picture.get(), path.c_str(), box.width, box.height, size))
        return {};
    still->full = {size[0], size[1]};
    return still;
} catch (...) {
    return {};
}

}  // namespace

StillCache& StillCache::Shared() {
    // Never destroyed: a still decoded ahead on the render pool may still be going into it while
    // the process exits, until the pool joins its threads (its own static may go later).
    static StillCache* const cache = new StillCache(kSharedCapacity);
    return *cache;
}

DecodedStillPtr StillCache::Get(const std::u16string& path, PictureSize box) {
    std::unique_lock hold(m_lock);
    if (DecodedStillPtr found = Find(path, box)) return found;
    for (const Pending& pending : m_pending) {
        if (pending.path != path || pending.box != box) continue;
        const std::shared_future<DecodedStillPtr> waited = pending.still;
        hold.unlock();
        return waited.get();
    }
    std::promise<DecodedStillPtr> promise;
    m_pending.push_back({path, box, promise.get_future().share()});
    hold.unlock();
    DecodedStillPtr decoded = Decode(path, box);
    hold.lock();
    std::erase_if(m_pending, [&](const Pending& p) { return p.path == path && p.box == box; });
    if (decoded)
        Insert({path, box, decoded, static_cast<std::size_t>(PixByteSize(decoded->picture.get()))});
    hold.unlock();
    promise.set_value(decoded);
    return decoded;
}

std::size_t StillCache::HeldBytes() const {
    std::lock_guard hold(m_lock);
    return m_held;
}

DecodedStillPtr StillCache::Find(const std::u16string& path, PictureSize box) {
    for (auto entry = m_entries.begin(); entry != m_entries.end(); ++entry) {
        if (entry->path != path || entry->box != box) continue;
        m_entries.splice(m_entries.begin(), m_entries, entry);
        return entry->still;
    }
    return {};
}

void StillCache::Insert(Entry entry) {
    m_held += entry.bytes;
    m_entries.push_front(std::move(entry));
    // The newest entry stays even when it alone is larger than the cache.
    while (m_held > m_capacity && m_entries.size() > 1) {
        m_held -= m_entries.back().bytes;
        m_entries.pop_back();
    }
}
