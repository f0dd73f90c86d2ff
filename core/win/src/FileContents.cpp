#include "win/filecontents.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string_view>
#include <vector>

namespace win {
namespace {

// Closes a descriptor when it goes out of scope.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() {
        if (m_fd >= 0) close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
};

// The permissions a new file (`requested` 0666) or folder (0777) gets under this process's umask,
// read without changing it (setting the umask to read it would race with other threads creating
// files).
mode_t ModeUnderUmask(mode_t requested) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("Umask:", 0) == 0)
            return requested & ~static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
    }
    return requested & ~mode_t{022};
}

// What a temporary file's name puts between its target's name and the writer's process id.
constexpr std::string_view kTemporaryMark = ".~";

// The process that wrote the temporary file `name` of the target `targetName`; 0 when the name
// is not a temporary's of that target.
pid_t TemporaryOwner(std::string_view name, std::string_view targetName) {
    if (!name.starts_with(targetName)) return 0;
    name.remove_prefix(targetName.size());
    if (!name.starts_with(kTemporaryMark)) return 0;
    name.remove_prefix(kTemporaryMark.size());
    std::int64_t pid = 0;
    std::size_t digits = 0;
    while (digits < name.size() && name[digits] >= '0' && name[digits] <= '9' && digits < 10)
        pid = pid * 10 + (name[digits++] - '0');
    // The digits, a dot, and at least the six characters mkostemp or mkdtemp put there.
    if (digits == 0 || digits >= name.size() || name[digits] != '.' ||
        name.size() - digits - 1 < 6 || pid <= 0 || pid > INT32_MAX)
        return 0;
    return static_cast<pid_t>(pid);
}

// A temporary's target and writer, as its name tells them; owner 0 for a name that is none.
struct TemporaryName {
    std::string_view target;
    pid_t owner = 0;
};

// The temporary of whichever target `name` is one of: the target's name is what comes before
// the first temporary mark that a process id, a dot and six characters follow.
TemporaryName AnyTemporaryName(std::string_view name) {
    for (std::size_t mark = name.find(kTemporaryMark, 1); mark != std::string_view::npos;
         mark = name.find(kTemporaryMark, mark + 1)) {
        const std::string_view target = name.substr(0, mark);
        if (const pid_t owner = TemporaryOwner(name, target)) return {target, owner};
    }
    return {};
}

// The name of a temporary of `path` made by this process, its last six characters for mkostemp or
// mkdtemp to fill.
std::string TemporaryTemplate(const std::string& path) {
    return path + std::string(kTemporaryMark) + std::to_string(getpid()) + ".XXXXXX";
}

bool ProcessRuns(pid_t pid) {
    // Another user's process answers EPERM: it runs too.
    return pid == getpid() || kill(pid, 0) == 0 || errno != ESRCH;
}

// Gives the replacement the old file's owner, group and permissions (a new file's usual
// permissions when there is none). An owner or group this process may not give is left as the
// system made it; the permissions are set last, because a change of owner clears set-id bits.
int TakeOverAttributes(int fd, const std::string& path) {
    struct stat existing {};
    if (stat(path.c_str(), &existing) != 0)
        return fchmod(fd, ModeUnderUmask(0666)) == 0 ? 0 : errno;
    struct stat own {};
    if (fstat(fd, &own) != 0) return errno;
    if (own.st_uid != existing.st_uid || own.st_gid != existing.st_gid) {
        if (fchown(fd, existing.st_uid, existing.st_gid) != 0)
            (void)fchown(fd, static_cast<uid_t>(-1), existing.st_gid);
    }
    return fchmod(fd, existing.st_mode & 07777) == 0 ? 0 : errno;
}

// Whether `path` is a folder holding `mark` as a regular file.
bool HoldsMark(const std::string& path, const std::string& mark) {
    struct stat info {};
    return !mark.empty() && lstat((path + "/" + mark).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// "<stem>.<reason>-<stamp><extension>" beside `path`, with "-<number>" after the stamp from 2 on.
std::string AsideName(const std::string& path, std::string_view reason, const std::string& stamp,
                      int number) {
    const std::size_t slash = path.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot <= nameStart) dot = path.size();
    std::string name = path.substr(0, dot) + "." + std::string(reason) + "-" + stamp;
    if (number > 1) name += "-" + std::to_string(number);
    return name + path.substr(dot);
}

// Renames `from` to `to` unless something is there: renameat2's own check where the file system
// offers it, else a second link and the first one's removal. 0, EEXIST, or the error number.
int RenameWithoutReplacing(const std::string& from, const std::string& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    if (link(from.c_str(), to.c_str()) != 0) return errno;
    return unlink(from.c_str()) == 0 ? 0 : errno;
}

// Removes the entries of `folder` (ending in a separator) that `temporaryName` tells as
// temporaries whose writers no longer run: this user's regular files, and this user's folders
// with everything in them. The answer: the names of the targets whose temporaries went, each once.
std::vector<std::string> RemoveDeadEntries(
    const std::string& folder,
    const std::function<TemporaryName(std::string_view)>& temporaryName) {
    std::vector<std::string> targets;
    DIR* listing = opendir(folder.c_str());
    if (!listing) return targets;
    while (const dirent* entry = readdir(listing)) {
        const TemporaryName temporary = temporaryName(entry->d_name);
        if (temporary.owner == 0 || ProcessRuns(temporary.owner)) continue;
        struct stat info {};
        if (fstatat(dirfd(listing), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            info.st_uid != geteuid())
            continue;
        std::error_code failed;
        if (S_ISREG(info.st_mode)) {
            if (unlinkat(dirfd(listing), entry->d_name, 0) != 0) continue;
        } else if (S_ISDIR(info.st_mode)) {
            // Links inside are removed, never followed.
            std::filesystem::remove_all(folder + entry->d_name, failed);
            if (failed) continue;
        } else {
            continue;
        }
        if (std::find(targets.begin(), targets.end(), temporary.target) == targets.end())
            targets.emplace_back(temporary.target);
    }
    closedir(listing);
    return targets;
}

}  // namespace

int LinkedTarget(const std::string& path, std::string& target) {
    target = path;
    struct stat entry {};
    if (lstat(path.c_str(), &entry) != 0 || !S_ISLNK(entry.st_mode)) return 0;
    char* resolved = realpath(path.c_str(), nullptr);
    if (!resolved) return errno == ENOENT ? ENOLINK : errno;
    target = resolved;
    free(resolved);
    return 0;
}

void RemoveDeadTemporaries(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "./" : path.substr(0, slash + 1);
    const std::string targetName = slash == std::string::npos ? path : path.substr(slash + 1);
    if (targetName.empty()) return;
    RemoveDeadEntries(folder, [&](std::string_view name) {
        return TemporaryName{targetName, TemporaryOwner(name, targetName)};
    });
}

std::vector<std::string> RemoveDeadTemporariesIn(const std::string& folder) {
    if (folder.empty()) return {};
    const std::string prefix = folder.back() == '/' ? folder : folder + '/';
    std::vector<std::string> targets = RemoveDeadEntries(prefix, &AnyTemporaryName);
    for (std::string& target : targets) target.insert(0, prefix);
    return targets;
}

int MakeTemporaryFolder(const std::string& path, std::string& folder) {
    RemoveDeadTemporaries(path);
    folder = TemporaryTemplate(path);
    if (mkdtemp(folder.data()) != nullptr) return 0;
    const int error = errno;
    folder.clear();
    return error;
}

int KeepFileAside(const std::string& path, std::string_view reason, std::string& keptPath) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) return errno;
    if (S_ISDIR(info.st_mode)) return EISDIR;
    if (!S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode)) return EINVAL;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    char stamp[32] = {};
    if (!localtime_r(&now, &local) ||
        std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local) == 0)
        return EINVAL;
    constexpr int kMostNames = 1000;
    for (int number = 1; number <= kMostNames; ++number) {
        const std::string aside = AsideName(path, reason, stamp, number);
        const int error = RenameWithoutReplacing(path, aside);
        if (error == EEXIST) continue;
        if (error == 0) keptPath = aside;
        return error;
    }
    return EEXIST;
}

std::string FileStateKey(const std::string& path) {
    struct stat status {};
    if (path.empty() || ::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return {};
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    if (status.st_mtim.tv_sec >= now.tv_sec - kSettlingSeconds) return {};
    std::string key;
    for (const auto number :
         {static_cast<long long>(status.st_dev), static_cast<long long>(status.st_ino),
          static_cast<long long>(status.st_size), static_cast<long long>(status.st_mtim.tv_sec),
          static_cast<long long>(status.st_mtim.tv_nsec),
          static_cast<long long>(status.st_ctim.tv_sec),
          static_cast<long long>(status.st_ctim.tv_nsec)}) {
        key += std::to_string(number);
        key += '/';
    }
    return key;
}

int ReadFileContents(const std::string& path, std::size_t maxBytes, std::string& bytes) {
    bytes.clear();
    // Non-blocking, so that a FIFO without a writer cannot hang the open.
    FileDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.Get() < 0) return errno;
    struct stat info {};
    if (fstat(file.Get(), &info) != 0) return errno;
    if (S_ISDIR(info.st_mode)) return EISDIR;
    if (!S_ISREG(info.st_mode)) return EINVAL;
    if (static_cast<std::uint64_t>(info.st_size) > maxBytes) return EFBIG;
    bytes.reserve(static_cast<std::size_t>(info.st_size));
    // The file may grow while it is read: never read past the cap, whatever its size said.
    char chunk[65536];
    for (;;) {
        const ssize_t got = read(file.Get(), chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        int error = got < 0 ? errno : 0;
        if (!error && bytes.size() + static_cast<std::size_t>(std::max<ssize_t>(got, 0)) > maxBytes)
            error = EFBIG;
        if (error) {
            bytes.clear();
            return error;
        }
        if (got == 0) return 0;
        bytes.append(chunk, static_cast<std::size_t>(got));
    }
}

int ReplaceFileContents(const std::string& path, std::string_view bytes, Durability durability) {
    ReplacementFile file;
    int error = file.Open(path);
    if (!error) error = file.Write(bytes);
    if (!error) error = file.Commit(durability);
    return error;
}

ReplacementFile::~ReplacementFile() {
    Abandon();
}

int ReplacementFile::Open(const std::string& path) {
    Abandon();
    m_error = 0;
    if (path.empty() || path.back() == '/') return m_error = ENOENT;
    if (const int error = LinkedTarget(path, m_path)) {
        m_path.clear();
        return m_error = error;
    }
    // A rename would put a regular file in place of a device, FIFO or socket (for root even of
    // /dev/null), and cannot replace a folder: such targets are refused before anything is made.
    struct stat existing {};
    if (stat(m_path.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
        m_path.clear();
        return m_error = S_ISDIR(existing.st_mode) ? EISDIR : EINVAL;
    }
    RemoveDeadTemporaries(m_path);
    m_temporaryPath = TemporaryTemplate(m_path);
    m_descriptor = mkostemp(m_temporaryPath.data(), O_CLOEXEC);
    if (m_descriptor < 0) {
        m_error = errno;
        m_temporaryPath.clear();
        return m_error;
    }
    m_error = TakeOverAttributes(m_descriptor, m_path);
    return m_error;
}

int ReplacementFile::Write(std::string_view bytes) {
    if (m_descriptor < 0 && !m_error) m_error = EBADF;
    while (!m_error && !bytes.empty()) {
        const ssize_t written = write(m_descriptor, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0)
            m_error = written < 0 ? errno : EIO;
        else
            bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return m_error;
}

int ReplacementFile::Commit(Durability durability) {
    if (m_descriptor < 0 && !m_error) m_error = EBADF;
    if (!m_error && durability == Durability::Flushed && fsync(m_descriptor) != 0) m_error = errno;
    if (m_descriptor >= 0 && close(m_descriptor) != 0 && !m_error) m_error = errno;
    m_descriptor = -1;
    if (!m_error && rename(m_temporaryPath.c_str(), m_path.c_str()) != 0) m_error = errno;
    if (!m_error) m_temporaryPath.clear();
    const int error = m_error;
    Abandon();
    m_error = error;
    return error;
}

void ReplacementFile::Abandon() {
    if (m_descriptor >= 0) close(m_descriptor);
    m_descriptor = -1;
    if (!m_temporaryPath.empty()) unlink(m_temporaryPath.c_str());
    m_temporaryPath.clear();
}

ReplacementFolder::~ReplacementFolder() {
    Abandon();
}

int ReplacementFolder::CheckTarget(const std::string& path, const std::string& mark) {
    if (path.empty() || path.back() == '/') return ENOENT;
    // A rename cannot put a folder in place of a file, and a folder that holds something may be
    // anyone's, unless its maker marked it.
    struct stat existing {};
    if (stat(path.c_str(), &existing) != 0) return 0;
    if (!S_ISDIR(existing.st_mode)) return ENOTDIR;
    if (HoldsMark(path, mark)) return 0;
    std::error_code error;
    if (!std::filesystem::is_empty(path, error)) return error ? error.value() : ENOTEMPTY;
    return 0;
}

int ReplacementFolder::Open(const std::string& path, const std::string& mark) {
    Abandon();
    if (const int refused = CheckTarget(path, mark)) return refused;
    m_path = path;
    m_mark = mark;
    if (const int error = MakeTemporaryFolder(path, m_temporaryPath)) return error;
    // mkdtemp makes it for the user only; it gets a new folder's usual permissions.
    if (chmod(m_temporaryPath.c_str(), ModeUnderUmask(0777)) != 0) {
        const int error = errno;
        Abandon();
        return error;
    }
    return 0;
}

int ReplacementFolder::Commit() {
    if (m_temporaryPath.empty()) return EBADF;
    int error = rename(m_temporaryPath.c_str(), m_path.c_str()) == 0 ? 0 : errno;
    if (error == 0)
        m_temporaryPath.clear();
    else if ((error == ENOTEMPTY || error == EEXIST) && HoldsMark(m_path, m_mark))
        error = TakeMarkedTargetsPlace();
    Abandon();
    return error;
}

int ReplacementFolder::TakeMarkedTargetsPlace() {
    const char* temporary = m_temporaryPath.c_str();
    if (renameat2(AT_FDCWD, temporary, AT_FDCWD, m_path.c_str(), RENAME_EXCHANGE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // Without an exchange on this file system: the old folder moves to a temporary name first,
    // and back when the new one cannot take its place.
    std::string aside = TemporaryTemplate(m_path);
    if (mkdtemp(aside.data()) == nullptr) return errno;
    if (rename(m_path.c_str(), aside.c_str()) != 0) {
        const int error = errno;
        rmdir(aside.c_str());
        return error;
    }
    if (rename(temporary, m_path.c_str()) != 0) {
        const int error = errno;
        rename(aside.c_str(), m_path.c_str());
        return error;
    }
    m_temporaryPath = aside;
    return 0;
}

void ReplacementFolder::Abandon() {
    if (!m_temporaryPath.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(m_temporaryPath, ignored);
    }
    m_temporaryPath.clear();
}

}  // namespace win
