/*
 * Keeps copies of pictures in one list ordered by last use, keyed by path, width and height
 * together. Pixels are copied on the way in and on the way out, so an eviction cannot free a
 * picture that a caller holds. Find and Remove take no lock themselves: they rely on the method
 * calling them to hold it, and while the lock is free m_heldBytes equals the sum of the entries'
 * bytes.
 */
#include "PictureCache.h"

namespace {

constexpr std::size_t kCacheBytes = 64u << 20;

PixelView ViewOfPicture(const CPicture& picture, INT width, INT height) {
    return {picture.m_pixels, width, height, picture.m_stride};
}

}  // namespace

CPictureCache::CPictureCache(std::size_t capacityBytes) : m_capacityBytes(capacityBytes) {}

CPictureCache& CPictureCache::Instance() {
    // Never destroyed: libraries may still use the cache while the process exits.
    static CPictureCache* cache = new CPictureCache(kCacheBytes);
    return *cache;
}

CPictureCache::Entries::iterator CPictureCache::Find(const std::u16string& path, INT width,
                                                     INT height) {
    for (auto entry = m_entries.begin(); entry != m_entries.end(); ++entry)
        if (entry->width == width && entry->height == height && entry->path == path) return entry;
    return m_entries.end();
}

void CPictureCache::Remove(Entries::iterator entry) {
    // The bytes are read first, because erasing destroys the entry.
    m_heldBytes -= entry->bytes;
    m_entries.erase(entry);
}

CPicture* CPictureCache::Get(const std::u16string& path, INT width, INT height) {
    std::lock_guard<std::mutex> hold(m_lock);
    const auto entry = Find(path, width, height);
    if (entry == m_entries.end()) return nullptr;
    // Splicing relinks the node without copying it, so `entry` stays valid for the copy below.
    m_entries.splice(m_entries.begin(), m_entries, entry);
    CPicture* copy = NewPicture32(width, height);
    if (copy)
        CopyPixels(ViewOfPicture(*entry->picture, width, height),
                   ViewOfPicture(*copy, width, height));
    return copy;
}

bool CPictureCache::Put(const std::u16string& path, const PixelView& pixels) {
    const std::size_t bytes = pixels.ByteSize();
    // This also lets the eviction loop end: with nothing held, the new bytes fit.
    if (bytes > m_capacityBytes) return false;
    std::unique_ptr<CPicture> copy(NewPicture32(pixels.width, pixels.height));
    if (!copy) return false;
    CopyPixels(pixels, ViewOfPicture(*copy, pixels.width, pixels.height));
    std::lock_guard<std::mutex> hold(m_lock);
    // The replaced entry goes first, so that its bytes do not push out others.
    if (const auto old = Find(path, pixels.width, pixels.height); old != m_entries.end())
        Remove(old);
    while (m_heldBytes + bytes > m_capacityBytes) Remove(std::prev(m_entries.end()));
    m_entries.push_front({path, pixels.width, pixels.height, std::move(copy), bytes});
    m_heldBytes += bytes;
    return true;
}

void CPictureCache::Clear() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_entries.clear();
    m_heldBytes = 0;
}

std::size_t CPictureCache::HeldBytes() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_heldBytes;
}
