// The file operations of WideFileUtils: opening with sharing as advisory locks, attributes,
// deleting and moving, the program's folders and file times.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <vector>

#include "journa/Journa.h"
#include "kqcontrols/SystemText.h"
#include "kqcontrols/WideFileUtils.h"
#include "win/filecontents.h"

namespace {

using systemtext::ToSystemPath;

// Seconds from 1601-01-01 to 1970-01-01, and file-time units per second.
constexpr std::int64_t kEpochDifference = 11644473600LL;
constexpr std::int64_t kUnitsPerSecond = 10000000;

// The advisory lock an open takes for its sharing bits: none for "share both".
int LockForSharing(std::uint32_t mode) {
    // Sharing sits in bits 4 to 7: a mode of 0x20 gives 2 and a shared lock, 0x40 gives 4 and no
    // lock, and the rest, 0x00 included, gives an exclusive lock.
    switch ((mode >> 4) & 0xF) {
        case 2:
            return LOCK_SH;
        case 4:
            return 0;
        default:
            return LOCK_EX;
    }
}

// Opens an existing file (or creates one) with the access and the lock; -1 when either fails.
int OpenLocked(const QString& path, int flags, int lock) {
    std::string bytes;
    if (!ToSystemPath(path, bytes)) {
        // No system call has failed here, so errno is set by hand for callers that report it.
        errno = EINVAL;
        return INVALID_HANDLE_VALUE;
    }
    // Opened without blocking, so a FIFO never holds the caller; the handle then blocks as usual.
    const int handle = ::open(bytes.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
    if (handle < 0) return INVALID_HANDLE_VALUE;
    ::fcntl(handle, F_SETFL, ::fcntl(handle, F_GETFL) & ~O_NONBLOCK);
    // LOCK_NB makes a held lock fail at once instead of waiting. The lock stays with the handle
    // until it is closed, and it binds only programs that also use flock.
    if (lock != 0 && ::flock(handle, lock | LOCK_NB) != 0) {
        // Saved because close may change errno.
        const int error = errno;
        ::close(handle);
        // The system's sharing violation.
        errno = error == EWOULDBLOCK ? EBUSY : error;
        return INVALID_HANDLE_VALUE;
    }
    return handle;
}

// Follows symbolic links, so the answer describes the target, and a link to nothing counts as a
// failure.
bool StatPath(const QString& path, struct stat& info) {
    std::string bytes;
    return ToSystemPath(path, bytes) && ::stat(bytes.c_str(), &info) == 0;
}

// Counts units of 100 nanoseconds from 1601: 1 second and 500 nanoseconds after 1970 gives (1 +
// 11644473600) * 10000000 + 5.
std::uint64_t ToFileTime(const struct timespec& time) {
    return static_cast<std::uint64_t>((time.tv_sec + kEpochDifference) * kUnitsPerSecond +
                                      time.tv_nsec / 100);
}

// The reverse of ToFileTime. The value must fit a signed 64-bit number, which FileTimeToDateTime
// checks before calling.
struct timespec ToTimespec(std::uint64_t fileTime) {
    const auto units = static_cast<std::int64_t>(fileTime);
    return {units / kUnitsPerSecond - kEpochDifference, (units % kUnitsPerSecond) * 100};
}

}  // namespace

int WideFileCreate(const QString& path) {
    // Locked before it is emptied, so a file another open holds is never cut.
    const int handle = OpenLocked(path, O_RDWR | O_CREAT, LOCK_EX);
    if (handle >= 0 && ::ftruncate(handle, 0) != 0) {
        ::close(handle);
        return INVALID_HANDLE_VALUE;
    }
    return handle;
}

int WideFileOpen(const QString& path, std::uint32_t mode) {
    static constexpr int kAccess[] = {O_RDONLY, O_WRONLY, O_RDWR};
    // Access bits of 3 would index past the end of kAccess, so they are refused before the table
    // is used.
    if ((mode & 3) == 3 || mode > 0xFF) {
        errno = EINVAL;
        return INVALID_HANDLE_VALUE;
    }
    return OpenLocked(path, kAccess[mode & 3], LockForSharing(mode));
}

bool WideDeleteFile(const QString& path) {
    std::string bytes;
    struct stat info {};
    // lstat looks at the link itself, so a link to a folder is removed like a file and the folder
    // stays.
    if (!ToSystemPath(path, bytes) || ::lstat(bytes.c_str(), &info) != 0) return false;
    // Like the system's DeleteFile: files only.
    if (S_ISDIR(info.st_mode)) {
        errno = EISDIR;
        return false;
    }
    return ::unlink(bytes.c_str()) == 0;
}

// Answers -1 when the path cannot be examined. That value has all bits set, so callers must
// compare with -1 before testing a single attribute, as WideFileExists does.
std::int32_t WideFileGetAttr(const QString& path) {
    struct stat info {};
    if (!StatPath(path, info)) return -1;
    std::uint32_t attributes = S_ISDIR(info.st_mode) ? faDirectory : faArchive;
    if (WideExtractFileName(path).startsWith(u'.')) attributes |= faHidden;
    // Read-only means that neither owner, group nor others have a write bit: 0444 counts, 0644
    // does not.
    if ((info.st_mode & 0222) == 0) attributes |= faReadOnly;
    return static_cast<std::int32_t>(attributes);
}

bool WideFileExists(const QString& path) {
    const std::int32_t attributes = WideFileGetAttr(path);
    return attributes != -1 && (attributes & faDirectory) == 0;
}

// Tries to open the file for reading and lets it go again. Any failed open of an existing file
// counts as in use, a lack of read permission included.
bool IsFileInUse(const QString& path) {
    if (path.trimmed().isEmpty() || !WideFileExists(path)) return false;
    const int handle = WideFileOpen(path, fmOpenRead | fmShareDenyWrite);
    if (handle < 0) return true;
    ::close(handle);
    return false;
}

QString WideExpandFileName(const QString& path) {
    std::string bytes;
    if (path.isEmpty() || !ToSystemPath(path, bytes)) return {};
    std::error_code error;
    std::filesystem::path full(bytes);
    if (full.is_relative()) full = std::filesystem::current_path(error) / full;
    if (error) return {};
    // Works on the text alone: "/a/b/../c" becomes "/a/c" without asking whether b is a link, and
    // the path need not exist.
    return systemtext::FromSystem(full.lexically_normal().string());
}

QString WideGetTempPath() {
    const QString folder = qEnvironmentVariable("TMPDIR");
    return WideIncludeTrailingBackslash(folder.isEmpty() ? QStringLiteral("/tmp") : folder);
}

QString GetExeRelativePath(const QString& name) {
    std::vector<char16_t> folder(4096);
    // The folder may be longer than the first buffer: grow until it fits.
    for (;;) {
        const auto capacity = static_cast<std::int32_t>(folder.size());
        const std::int32_t written = GetAppFolder(folder.data(), capacity);
        // An answer that nearly fills the buffer may have been cut, so it is asked for again with
        // twice the room. With 4096 units, up to 4093 are accepted; at 1 << 20 units the answer is
        // taken as it is.
        if (written < capacity - 2 || folder.size() >= (1u << 20)) {
            return WideIncludeTrailingBackslash(QString::fromUtf16(folder.data(), written)) + name;
        }
        folder.resize(folder.size() * 2);
    }
}

void GetExeRelativePaths(const QString& name1, const QString& name2, QString& path1,
                         QString& path2) {
    path1 = GetExeRelativePath(name1);
    // The first path is treated as the folder of the second, so name2 lands below name1.
    path2 = WideIncludeTrailingBackslash(path1) + name2;
}

TDateTime FileTimeToDateTime(std::uint64_t fileTime) {
    // A larger value would turn negative in ToTimespec. Here as below, 0 stands for a time that
    // cannot be converted.
    if (fileTime > static_cast<std::uint64_t>(INT64_MAX)) return 0;
    const struct timespec time = ToTimespec(fileTime);
    struct tm local {};
    if (!::localtime_r(&time.tv_sec, &local)) return 0;
    TDateTime date = 0;
    TDateTime clock = 0;
    // tm_year counts from 1900 and tm_mon from 0. A leap second of 60 is brought down to 59.
    if (!TryEncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, date) ||
        !TryEncodeTime(local.tm_hour, local.tm_min, std::min(local.tm_sec, 59),
                       static_cast<int>(time.tv_nsec / 1000000), clock)) {
        return 0;
    }
    // Before day zero the clock part counts away from zero: day -2 at 06:00 is -2.25, not -1.75.
    return date < 0 ? date - clock : date + clock;
}

std::uint64_t DateTimeToFileTime(TDateTime value) {
    const TDateTimeParts parts = DecodeDateTime(value);
    struct tm local {};
    local.tm_year = parts.year - 1900;
    local.tm_mon = parts.month - 1;
    local.tm_mday = parts.day;
    local.tm_hour = parts.hour;
    local.tm_min = parts.minute;
    local.tm_sec = parts.second;
    // Lets mktime work out whether daylight saving applies on that date.
    local.tm_isdst = -1;
    errno = 0;
    const std::time_t seconds = ::mktime(&local);
    // -1 is also the valid second just before 1970, so only errno tells a failure from that time.
    if (seconds == -1 && errno != 0) return 0;
    // Times before 1601 would be negative, which the unsigned file time cannot hold.
    if (seconds < -kEpochDifference) return 0;
    return ToFileTime({seconds, static_cast<long>(parts.millisecond) * 1000000});
}

bool GetFileTimes(const QString& path, TDateTime& creation, TDateTime& lastAccess,
                  TDateTime& lastWrite) {
    std::string bytes;
    struct statx info {};
    // Folders are refused too, and on failure the three results are left untouched.
    if (!ToSystemPath(path, bytes) ||
        ::statx(AT_FDCWD, bytes.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &info) != 0 ||
        S_ISDIR(info.stx_mode)) {
        return false;
    }
    const auto toFileTime = [](const struct statx_timestamp& stamp) {
        return ToFileTime({stamp.tv_sec, static_cast<long>(stamp.tv_nsec)});
    };
    // File systems that keep no creation time give the write time in its place.
    const bool born = (info.stx_mask & STATX_BTIME) != 0;
    creation = FileTimeToDateTime(toFileTime(born ? info.stx_btime : info.stx_mtime));
    lastAccess = FileTimeToDateTime(toFileTime(info.stx_atime));
    lastWrite = FileTimeToDateTime(toFileTime(info.stx_mtime));
    return true;
}

bool SetFileTimes(const QString& path, std::optional<TDateTime>,
                  std::optional<TDateTime> lastAccess, std::optional<TDateTime> lastWrite) {
    // The creation time cannot be set here; it is ignored.
    const int handle = WideFileOpen(path, fmOpenWrite | fmShareDenyWrite);
    if (handle < 0) return false;
    const auto toTimespec = [](const std::optional<TDateTime>& value) {
        // UTIME_OMIT makes futimens leave that time as it is, so a missing value changes nothing.
        return value ? ToTimespec(DateTimeToFileTime(*value)) : timespec{0, UTIME_OMIT};
    };
    // futimens expects the access time first and the write time second.
    const struct timespec times[2] = {toTimespec(lastAccess), toTimespec(lastWrite)};
    const bool done = ::futimens(handle, times) == 0;
    ::close(handle);
    return done;
}
