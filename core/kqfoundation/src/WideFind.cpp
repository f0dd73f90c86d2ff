// Folder searches of WideFileUtils: WideFindFirst takes a sorted snapshot of the folder's
// matching entries, WideFindNext walks it, WideFindClose lets it go.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

#include "kqcontrols/SystemText.h"
#include "kqcontrols/WideFileUtils.h"
#include "vcl/SysUtils.h"

// The result of one search, held by the search record. Entries are collected once, so later
// changes in the folder do not reach a running search; `next` is the index of the entry to look at
// next.
struct FindSnapshot {
    struct Entry {
        std::string name;
        struct stat info;
    };
    std::vector<Entry> entries;
    std::size_t next = 0;
};

namespace {

// "*" any run, "?" one character, letters without ASCII case; "*.*" matches every name.
bool MatchesMask(const QString& name, const QString& mask) {
    if (mask == QStringLiteral("*.*")) return true;
    // starMask remembers the last star in the mask, and starName the place in the name up to which
    // that star has taken characters.
    qsizetype n = 0, m = 0, starMask = -1, starName = 0;
    while (n < name.size()) {
        if (m < mask.size() &&
            (mask[m] == u'?' || FoldAscii(mask[m].unicode()) == FoldAscii(name[n].unicode()))) {
            ++n;
            ++m;
        } else if (m < mask.size() && mask[m] == u'*') {
            // The star first takes nothing; the branch below lengthens its run when the rest does
            // not fit.
            starMask = m++;
            starName = n;
        } else if (starMask >= 0) {
            // Goes back to just after the star and lets it take one more character. For "a*b" and
            // "acb", c fails against b, the star takes c, and then b matches.
            m = starMask + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == u'*') ++m;
    return m == mask.size();
}

std::uint32_t AttributesOf(const std::string& name, const struct stat& info) {
    std::uint32_t attributes = S_ISDIR(info.st_mode) ? faDirectory : faArchive;
    // "." and ".." do not count as hidden, or a search for folders without faHidden would lose
    // them.
    if (!name.empty() && name[0] == '.' && name != "." && name != "..") attributes |= faHidden;
    if ((info.st_mode & 0222) == 0) attributes |= faReadOnly;
    return attributes;
}

// The local write time packed as the system's DOS date (high half) and time (low half); 0 for
// a year the packing cannot hold.
std::uint32_t DosTime(const struct timespec& written) {
    struct tm local {};
    if (!::localtime_r(&written.tv_sec, &local)) return 0;
    const int year = local.tm_year + 1900;
    if (year < 1980 || year > 2107) return 0;
    // Seven bits of year from 1980, four of month, five of day: 2024-03-15 gives (44 << 9) | (3 <<
    // 5) | 15 = 22639.
    const std::uint32_t date = static_cast<std::uint32_t>(
        ((year - 1980) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
    // Seconds are kept in steps of two to fit five bits: 13:45:31 gives (13 << 11) | (45 << 5) |
    // 15 = 28079.
    const std::uint32_t time = static_cast<std::uint32_t>(
        (local.tm_hour << 11) | (local.tm_min << 5) | (std::min(local.tm_sec, 59) / 2));
    return (date << 16) | time;
}

int ListFolder(const std::string& folder, const QString& mask, bool withDots,
               std::vector<FindSnapshot::Entry>& entries) {
    DIR* listing = ::opendir(folder.c_str());
    if (!listing)
        return errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED;
    while (const dirent* item = ::readdir(listing)) {
        const std::string name = item->d_name;
        const bool dot = name == "." || name == "..";
        if ((dot && !withDots) || !MatchesMask(systemtext::FromSystem(name), mask)) continue;
        FindSnapshot::Entry entry{name, {}};
        // Looked up relative to the open folder and through links. An entry that cannot be
        // examined, such as a link to nothing or a file deleted meanwhile, is left out and the
        // search goes on.
        if (::fstatat(::dirfd(listing), name.c_str(), &entry.info, 0) != 0) continue;
        entries.push_back(std::move(entry));
    }
    ::closedir(listing);
    // Byte order, with "." and ".." ahead of every other name.
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        const bool aDot = a.name == "." || a.name == "..";
        const bool bDot = b.name == "." || b.name == "..";
        if (aDot != bDot) return aDot;
        return a.name < b.name;
    });
    return 0;
}

// Fills the record from the next entry that is not excluded; ERROR_NO_MORE_FILES at the end.
int NextEntry(TSearchRecW& search) {
    FindSnapshot& snapshot = *search.Snapshot;
    while (snapshot.next < snapshot.entries.size()) {
        // The position moves on before the attributes are tested, so a skipped entry is not met
        // again.
        const FindSnapshot::Entry& entry = snapshot.entries[snapshot.next++];
        const std::uint32_t attributes = AttributesOf(entry.name, entry.info);
        if (attributes & search.ExcludeAttr) continue;
        search.Attr = attributes;
        search.Size = S_ISDIR(entry.info.st_mode) ? 0 : entry.info.st_size;
        search.Time = DosTime(entry.info.st_mtim);
        search.Name = systemtext::FromSystem(entry.name);
        return 0;
    }
    return ERROR_NO_MORE_FILES;
}

}  // namespace

int WideFindFirst(const QString& pattern, std::uint32_t attributes, TSearchRecW& search) {
    // Lets go of an earlier search in the same record. After a failure below, the record therefore
    // stays closed and WideFindNext answers ERROR_NO_MORE_FILES.
    WideFindClose(search);
    // Hidden, system and folder entries come only when asked for; plain files come in any case.
    // With faDirectory alone, folders and plain files are found but hidden ones are skipped.
    search.ExcludeAttr = ~attributes & (faHidden | faSysFile | faDirectory);
    const QString folder = WideExtractFilePath(pattern);
    const QString mask = WideExtractFileName(pattern);
    std::string folderBytes;
    // A pattern ending in '/' has no mask and is refused; one without a folder searches the
    // current folder.
    if (mask.isEmpty() ||
        !systemtext::ToSystemPath(folder.isEmpty() ? QStringLiteral(".") : folder, folderBytes)) {
        return ERROR_INVALID_PARAMETER;
    }
    auto snapshot = std::make_shared<FindSnapshot>();
    const int error =
        ListFolder(folderBytes, mask, (attributes & faDirectory) != 0, snapshot->entries);
    if (error != 0) return error;
    if (snapshot->entries.empty()) return ERROR_FILE_NOT_FOUND;
    search.Snapshot = std::move(snapshot);
    search.FindHandle = 0;
    const int found = NextEntry(search);
    // Names matched, but their attributes excluded them all, which is reported like no match.
    if (found != 0) {
        WideFindClose(search);
        return ERROR_FILE_NOT_FOUND;
    }
    return 0;
}

int WideFindNext(TSearchRecW& search) {
    if (search.FindHandle == INVALID_HANDLE_VALUE || !search.Snapshot) return ERROR_NO_MORE_FILES;
    return NextEntry(search);
}

// Calling this on a closed record changes nothing.
void WideFindClose(TSearchRecW& search) {
    search.Snapshot.reset();
    search.FindHandle = INVALID_HANDLE_VALUE;
}
