// CPictureCache: the process-wide cache behind PixCacheGet and PixCachePut. It keeps copies of
// scaled pictures by file path and size, at most a fixed number of pixel bytes in all, and drops
// the least recently used first. Every operation takes the cache's lock.
#pragma once

#include <list>
#include <memory>
#include <mutex>
#include <string>

#include "Picture.h"

class CPictureCache {
public:
    explicit CPictureCache(std::size_t capacityBytes);

    static CPictureCache& Instance();

    // A new picture with a copy of the entry, or null when there is none (or memory is short).
    CPicture* Get(const std::u16string& path, INT width, INT height);
    // Stores a copy of the pixels, replacing an entry of the same key; false when the picture
    // alone is larger than the whole cache or cannot be copied.
    bool Put(const std::u16string& path, const PixelView& pixels);
    void Clear();

    std::size_t HeldBytes();

private:
    struct Entry {
        std::u16string path;
        INT width;
        INT height;
        std::unique_ptr<CPicture> picture;
        std::size_t bytes;
    };
    using Entries = std::list<Entry>;  // most recently used first

    Entries::iterator Find(const std::u16string& path, INT width, INT height);
    void Remove(Entries::iterator entry);

    std::mutex m_lock;
    Entries m_entries;
    std::size_t m_heldBytes = 0;
    const std::size_t m_capacityBytes;
};
