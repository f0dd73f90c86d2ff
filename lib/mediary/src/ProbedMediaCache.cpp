/*
 * Keeps probed information in one locked map; KeyOf ties an entry to the file's current state, so
 * Find misses once that state changes.
 */
#include "ProbedMediaCache.h"

#include "win/codepage.h"
#include "win/filecontents.h"

CProbedMediaCache& CProbedMediaCache::Shared() {
    static CProbedMediaCache cache;
    return cache;
}

CProbedMediaCache::Key CProbedMediaCache::KeyOf(const std::u16string& path) {
    const std::string file = win::Utf16ToUtf8(path);
    const std::string state = win::FileStateKey(file);
    // A path cannot contain a zero byte, so path and state never run together.
    return state.empty() ? Key() : file + '\0' + state;
}

ComPtr<IMediaInfo> CProbedMediaCache::Find(const Key& key) {
    if (key.empty()) return {};
    std::lock_guard lock(m_lock);
    const auto found = m_entries.find(key);
    return found == m_entries.end() ? ComPtr<IMediaInfo>() : found->second;
}

void CProbedMediaCache::Store(const Key& key, IMediaInfo* info) {
    if (key.empty() || !info) return;
    std::lock_guard lock(m_lock);
    // With 1024 entries, a new key empties the map first; a known key just replaces its entry.
    if (m_entries.size() >= kMostEntries && !m_entries.contains(key)) m_entries.clear();
    m_entries[key] = ComPtr<IMediaInfo>(info);
}
