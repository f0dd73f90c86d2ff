#include "StillCache.h"

namespace {

constexpr std::size_t kSharedCapacity = std::size_t(256) << 20;

DecodedStillPtr Decode(const std::u16string& path, PictureSize box) {
    auto still = std::make_shared<DecodedStill>();
    still->picture.reset(PixCreate());
    INT size[2] = {0, 0};
    if (!still->picture ||
        !PixLoadToFit(still->picture.get(), path.c_str(), box.width, box.height, size))
        return {};
    still->full = {size[0], size[1]};
    return still;
}

}  // namespace

StillCache& StillCache::Shared() {
    static StillCache cache(kSharedCapacity);
    return cache;
}

DecodedStillPtr StillCache::Get(const std::u16string& path, PictureSize box) {
    if (DecodedStillPtr found = Find(path, box)) return found;
    DecodedStillPtr decoded = Decode(path, box);
    if (!decoded) return {};
    const std::size_t bytes = static_cast<std::size_t>(PixByteSize(decoded->picture.get()));
    Insert({path, box, decoded, bytes});
    return decoded;
}

std::size_t StillCache::HeldBytes() const {
    std::lock_guard hold(m_lock);
    return m_held;
}

DecodedStillPtr StillCache::Find(const std::u16string& path, PictureSize box) {
    std::lock_guard hold(m_lock);
    for (auto entry = m_entries.begin(); entry != m_entries.end(); ++entry) {
        if (entry->path != path || entry->box != box) continue;
        m_entries.splice(m_entries.begin(), m_entries, entry);
        return entry->still;
    }
    return {};
}

void StillCache::Insert(Entry entry) {
    std::lock_guard hold(m_lock);
    for (const Entry& held : m_entries)
        if (held.path == entry.path && held.box == entry.box) return;  // another thread was first
    m_held += entry.bytes;
    m_entries.push_front(std::move(entry));
    // The newest entry stays even when it alone is larger than the cache.
    while (m_held > m_capacity && m_entries.size() > 1) {
        m_held -= m_entries.back().bytes;
        m_entries.pop_back();
    }
}
