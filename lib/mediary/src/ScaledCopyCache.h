// CScaledCopyCache: the scaled copies of large pictures, kept across runs in the user's cache
// folder, so that a picture opened again (a project opened a second time, a photo added again)
// is not decoded again.
//
// An entry is keyed by the picture's path, size and modification time, and the box its copy was
// scaled to fit: a picture that is changed or replaced gets a new entry, and the old one ages out.
// The entry's file name holds the key's hash and the size of the whole picture, "<16 hex
// digits>-<width>x<height>.bmp", so that a hit gives everything opening the picture would. Entries
// are written beside their place and renamed into it without waiting for the disk: a copy can
// always be made again, and one cut by a crash is refused by the bitmap reader and made again.
// Every hit touches the entry's modification time; when the entries pass the bound, the least
// recently used are deleted first.
//
// The thumbnails made from a copy are kept the same way in a cache of their own (Thumbnails), so
// that a picture opened again reads a few kilobytes instead of its copy.
//
// One cache of each serves the process. Their calls may come from several threads at once.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "pixara/Pixara.h"

class CScaledCopyCache {
public:
    // What identifies a picture file as it is now; `valid` is false when it cannot be looked at.
    struct Key {
        std::uint64_t hash = 0;
        bool valid = false;
    };
    struct Entry {
        std::u16string path;
        INT wholeWidth = 0;
        INT wholeHeight = 0;
    };

    // The bound the program's cache keeps to: about 700 copies of 1024 x 768.
    static constexpr std::uint64_t kDefaultBoundBytes = std::uint64_t{2} << 30;
    // The bound of the program's thumbnails: about 3000 pairs of 160 x 120.
    static constexpr std::uint64_t kThumbnailBoundBytes = std::uint64_t{256} << 20;

    // `folder` empty: a cache that keeps nothing.
    CScaledCopyCache(std::string folder, std::uint64_t boundBytes);
    CScaledCopyCache(const CScaledCopyCache&) = delete;
    CScaledCopyCache& operator=(const CScaledCopyCache&) = delete;

    // The process's cache, in $XDG_CACHE_HOME/Quellary/ScaledPictures (~/.cache/... when
    // XDG_CACHE_HOME is not an absolute path; none without a home either), read from the
    // environment on first use.
    static CScaledCopyCache& Shared();
    // The process's cache of thumbnails, in .../Quellary/Thumbnails beside the copies.
    static CScaledCopyCache& Thumbnails();

    const std::string& Folder() const { return m_folder; }
    // The key of the picture file as it is now, for a copy that fits a boxWidth x boxHeight box.
    Key KeyOf(const std::u16string& picture, INT boxWidth, INT boxHeight) const;
    // The key of a width x height picture made from the copy of `copy` (invalid when that is).
    static Key MadeFrom(const Key& copy, INT width, INT height);
    // The entry of the key, marked as used now; none when there is none or it has gone.
    std::optional<Entry> Find(const Key& key);
    // Writes the copy of the picture with that key and whole size; its path, or empty when the
    // cache keeps nothing or the file could not be written (`error` then receives the error number
    // of what failed: the folder's making or the file's writing, 0 when nothing was tried).
    std::u16string Store(const Key& key, INT wholeWidth, INT wholeHeight, PixImage* copy,
                         int& error);
    // The same, for a caller that does without the copy when it cannot be written.
    std::u16string Store(const Key& key, INT wholeWidth, INT wholeHeight, PixImage* copy) {
        int ignored = 0;
        return Store(key, wholeWidth, wholeHeight, copy, ignored);
    }
    // The path the copy with that key and whole size is written to.
    std::string EntryPath(const Key& key, INT wholeWidth, INT wholeHeight) const;
    // Deletes the entry of the key (one that could not be read back).
    void Forget(const Key& key);

private:
    struct Stored {
        std::string name;
        std::uint64_t bytes = 0;
    };

    void IndexLocked();
    void TrimLocked();
    std::string PathOf(const std::string& name) const { return m_folder + '/' + name; }

    const std::string m_folder;
    const std::uint64_t m_bound;
    std::mutex m_lock;
    bool m_indexed = false;
    std::unordered_map<std::uint64_t, Stored> m_entries;  // by key hash
    std::uint64_t m_bytes = 0;                            // of every entry indexed
};
