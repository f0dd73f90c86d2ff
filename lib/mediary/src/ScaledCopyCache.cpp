/*
 * Keeps scaled copies of pictures as bitmap files in a folder. Each file name carries the key's
 * hash and the whole picture's size, so the index can be rebuilt from the folder alone. KeyOf or
 * MadeFrom gives the key, Find turns it into a path and refreshes the file's time, and Store
 * writes a file and applies the byte bound. The map and its byte total are guarded by m_lock, and
 * TrimLocked rebuilds both, deleting the files with the oldest times first.
 */
#include "ScaledCopyCache.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <tuple>
#include <vector>

#include "BmpFile.h"
#include "win/codepage.h"
#include "win/filecontents.h"

namespace {

constexpr std::size_t kHashDigits = 16;
constexpr std::string_view kExtension = ".bmp";

// The named folder in the user's Quellary cache folder; empty without one.
std::string UserCacheFolder(const std::string& name) {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    // A relative path in the variable is passed over, as the XDG rules ask, and HOME is tried
    // instead.
    if (cache && *cache == '/') return std::string(cache) + "/Quellary/" + name;
    const char* home = std::getenv("HOME");
    if (home && *home == '/') return std::string(home) + "/.cache/Quellary/" + name;
    return {};
}

// FNV-1a over the bytes, continuing from `hash`.
std::uint64_t HashBytes(std::string_view bytes, std::uint64_t hash = 0xCBF29CE484222325ull) {
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001B3ull;
    }
    return hash;
}

std::string HexDigits(std::uint64_t value) {
    std::string text(kHashDigits, '0');
    // Fills from the last digit backwards and keeps leading zeros: 42 gives fourteen zeros and
    // "2a". The fixed width is what lets ParseEntryName expect the '-' at index 16.
    for (std::size_t at = kHashDigits; at-- > 0; value >>= 4)
        text[at] = "0123456789abcdef"[value & 15];
    return text;
}

std::string EntryName(std::uint64_t hash, INT width, INT height) {
    return HexDigits(hash) + '-' + std::to_string(width) + 'x' + std::to_string(height) +
           std::string(kExtension);
}

// Reads a positive number that runs up to `end` in `text` from `at`; moves `at` past it.
bool ReadPositive(std::string_view text, std::size_t& at, char end, INT& value) {
    const std::size_t stop = text.find(end, at);
    if (stop == std::string_view::npos || stop == at) return false;
    const auto [next, error] = std::from_chars(text.data() + at, text.data() + stop, value);
    // The number must fill the whole stretch up to `end`: "12a" and a value too large for INT are
    // refused, as are "0" and "-5".
    if (error != std::errc() || next != text.data() + stop || value <= 0) return false;
    at = stop + 1;
    return true;
}

// The parts of an entry's file name; false for any other name (temporaries among them).
bool ParseEntryName(std::string_view name, std::uint64_t& hash, INT& width, INT& height) {
    // The length is tested first, so that indexing the '-' stays inside the name.
    if (name.size() <= kHashDigits + 1 || name[kHashDigits] != '-' || !name.ends_with(kExtension))
        return false;
    const auto [end, error] = std::from_chars(name.data(), name.data() + kHashDigits, hash, 16);
    if (error != std::errc() || end != name.data() + kHashDigits) return false;
    // Keeps the dot of the extension as the end mark of the height. In "640x480.bmp" reading stops
    // just past that dot, at the end of `sizes`; in "640x480.tmp.bmp" it stops at the first dot
    // with text left over, so the name is refused.
    const std::string_view sizes = name.substr(0, name.size() - kExtension.size() + 1);
    std::size_t at = kHashDigits + 1;
    return ReadPositive(sizes, at, 'x', width) && ReadPositive(sizes, at, '.', height) &&
           at == sizes.size();
}

}  // namespace

CScaledCopyCache::CScaledCopyCache(std::string folder, std::uint64_t boundBytes)
    : m_folder(std::move(folder)), m_bound(boundBytes) {}

CScaledCopyCache& CScaledCopyCache::Shared() {
    static CScaledCopyCache cache(UserCacheFolder("ScaledPictures"), kDefaultBoundBytes);
    return cache;
}

CScaledCopyCache& CScaledCopyCache::Thumbnails() {
    static CScaledCopyCache cache(UserCacheFolder("Thumbnails"), kThumbnailBoundBytes);
    return cache;
}

CScaledCopyCache::Key CScaledCopyCache::KeyOf(const std::u16string& picture, INT boxWidth,
                                              INT boxHeight) const {
    const std::string path = win::Utf16ToUtf8(picture);
    struct stat status {};
    if (m_folder.empty() || ::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return {};
    const std::string stamp = std::to_string(status.st_size) + '/' +
                              std::to_string(status.st_mtim.tv_sec) + '.' +
                              std::to_string(status.st_mtim.tv_nsec) + '/' +
                              std::to_string(boxWidth) + 'x' + std::to_string(boxHeight);
    // The extra byte is the path's terminating zero, which separates path and stamp: "a1" followed
    // by "2/" cannot hash the same bytes as "a" followed by "12/". A changed size or time, or
    // another box, gives another key.
    return {HashBytes(stamp, HashBytes(std::string_view(path.c_str(), path.size() + 1))), true};
}

CScaledCopyCache::Key CScaledCopyCache::MadeFrom(const Key& copy, INT width, INT height) {
    if (!copy.valid) return {};
    const std::string size = std::to_string(width) + 'x' + std::to_string(height);
    // Builds on the first copy's hash without looking at a file, so a change that alters that key
    // carries over to this one.
    return {HashBytes(size, HashBytes(HexDigits(copy.hash))), true};
}

std::optional<CScaledCopyCache::Entry> CScaledCopyCache::Find(const Key& key) {
    if (!key.valid) return std::nullopt;
    // Copied out under the lock, so that the file access below does not hold it; Forget takes
    // m_lock itself and must be called without it.
    std::string name;
    {
        std::lock_guard lock(m_lock);
        IndexLocked();
        const auto found = m_entries.find(key.hash);
        if (found == m_entries.end()) return std::nullopt;
        name = found->second.name;
    }
    // Marked as used now; an entry deleted meanwhile (by another process's bound) is no hit.
    if (::utimensat(AT_FDCWD, PathOf(name).c_str(), nullptr, 0) != 0) {
        Forget(key);
        return std::nullopt;
    }
    Entry entry;
    std::uint64_t hash = 0;
    // The index holds no picture size; it is read back from the name.
    ParseEntryName(name, hash, entry.wholeWidth, entry.wholeHeight);
    entry.path = win::Utf8ToUtf16(PathOf(name));
    return entry;
}

std::string CScaledCopyCache::EntryPath(const Key& key, INT wholeWidth, INT wholeHeight) const {
    return PathOf(EntryName(key.hash, wholeWidth, wholeHeight));
}

std::u16string CScaledCopyCache::Store(const Key& key, INT wholeWidth, INT wholeHeight,
                                       PixImage* copy, int& error) {
    error = 0;
    if (!key.valid) return {};
    std::string_view pixels;
    const std::string headers = BmpFileHeaders(copy, pixels);
    if (headers.empty()) return {};
    const std::string name = EntryName(key.hash, wholeWidth, wholeHeight);
    std::error_code made;
    // A failure here does not stop the attempt; it is kept in `made`.
    std::filesystem::create_directories(m_folder, made);
    // The headers, then the picture's rows straight from its buffer.
    win::ReplacementFile file;
    error = file.Open(PathOf(name));
    if (!error) error = file.Write(headers);
    if (!error) error = file.Write(pixels);
    if (!error) error = file.Commit(win::Durability::Unflushed);
    // When the file could not be written and the folder could not be made either, the folder's
    // error is reported, being the earlier cause.
    if (error && made) error = made.value();
    if (error) return {};
    std::lock_guard lock(m_lock);
    // On a first use this reads the folder with the new file already in it, so the entry below may
    // exist with its bytes counted.
    IndexLocked();
    Stored& stored = m_entries[key.hash];
    // The old size comes off before the new one is added: a total of 500 with an entry going from
    // 100 to 120 becomes 520, not 620.
    m_bytes -= stored.bytes;
    stored = Stored{name, headers.size() + pixels.size()};
    m_bytes += stored.bytes;
    if (m_bytes > m_bound) TrimLocked();
    return win::Utf8ToUtf16(PathOf(name));
}

// Works from the index alone, so a key without an entry deletes nothing. The file may already be
// gone, as when Find calls this; the entry is dropped all the same.
void CScaledCopyCache::Forget(const Key& key) {
    std::lock_guard lock(m_lock);
    const auto found = m_entries.find(key.hash);
    if (found == m_entries.end()) return;
    ::unlink(PathOf(found->second.name).c_str());
    m_bytes -= found->second.bytes;
    m_entries.erase(found);
}

// The entries other runs left are indexed on first use, and the bound applied to them.
void CScaledCopyCache::IndexLocked() {
    if (m_indexed) return;
    // Set before the folder is read, so a folder that cannot be opened is not tried again at each
    // call.
    m_indexed = true;
    TrimLocked();
}

// Reads the folder again, deletes the least recently used entries until the rest fit the bound,
// and indexes the rest.
void CScaledCopyCache::TrimLocked() {
    struct Listed {
        // Compared member by member; the name settles the order of files with equal times.
        std::tuple<std::int64_t, std::int64_t, std::string> age;  // used at (s, ns), name
        std::uint64_t hash = 0;
        std::uint64_t bytes = 0;
    };
    std::vector<Listed> listed;
    std::uint64_t total = 0;
    if (DIR* folder = ::opendir(m_folder.c_str())) {
        while (const dirent* item = ::readdir(folder)) {
            Listed entry;
            INT width = 0;
            INT height = 0;
            struct stat status {};
            // Files with other names, and links, are skipped here, so they neither count towards
            // the bound nor get deleted by it.
            if (!ParseEntryName(item->d_name, entry.hash, width, height) ||
                ::fstatat(::dirfd(folder), item->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 ||
                !S_ISREG(status.st_mode))
                continue;
            entry.age = {status.st_mtim.tv_sec, status.st_mtim.tv_nsec, item->d_name};
            entry.bytes = static_cast<std::uint64_t>(status.st_size);
            total += entry.bytes;
            listed.push_back(std::move(entry));
        }
        ::closedir(folder);
    }
    std::ranges::sort(listed, {}, &Listed::age);
    // Starting from nothing drops entries whose files have gone and takes in those other processes
    // have added.
    m_entries.clear();
    m_bytes = 0;
    for (Listed& entry : listed) {
        // Goes from oldest to newest: with a bound of 100 and files of 40, 50 and 60 bytes, the
        // total falls from 150 to 110 to 60, and only the last file is kept.
        if (total > m_bound) {
            ::unlink(PathOf(std::get<2>(entry.age)).c_str());
            total -= entry.bytes;
            continue;
        }
        m_entries[entry.hash] = Stored{std::move(std::get<2>(entry.age)), entry.bytes};
        m_bytes += entry.bytes;
    }
}
