// CProbedMediaCache: the media information of the videos and sounds this process has probed, kept
// in memory so that a file opened again (the theme's music when a project of that theme opens, the
// same music in the project's own timeline, a project opened a second time) is not probed again.
// Probing goes through the media library and reads and analyses the file's start, which costs far
// more than the resource made from it.
//
// An entry is keyed by the file's path, device, inode, size, modification and change times: a file
// that is changed, replaced or renamed over is probed again. The information is read-only once
// made, so one object serves every resource of the file. The cache keeps at most kMostEntries and
// starts afresh when it would keep more.
//
// One cache serves the process; its calls may come from several threads at once.
#pragma once

#include <mutex>
#include <string>
#include <unordered_map>

#include "base/com/ComPtr.h"
#include "base/media/MediaInfoInterfaces.h"

class CProbedMediaCache {
public:
    // What identifies a media file as it is now; empty when it cannot be looked at.
    using Key = std::string;

    static constexpr std::size_t kMostEntries = 1024;

    static CProbedMediaCache& Shared();

    static Key KeyOf(const std::u16string& path);
    // The information probed from the file of that key; null when there is none.
    ComPtr<IMediaInfo> Find(const Key& key);
    // Keeps the information probed from the file of that key (nothing for an empty key).
    void Store(const Key& key, IMediaInfo* info);

private:
    std::mutex m_lock;
    std::unordered_map<Key, ComPtr<IMediaInfo>> m_entries;
};
