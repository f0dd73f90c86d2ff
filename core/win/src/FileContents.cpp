#include "win/filecontents.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string_view>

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

// The name of a temporary of `path` made by this process, its last six characters for mkostemp or
// mkdtemp to fill.
std::string TemporaryTemplate(const std::string& path) {
    return path + std::string(kTemporaryMark) + std::to_string(getpid()) + ".XXXXXX";
}

bool ProcessRuns(pid_t pid) {
    // Another user's process answers EPERM: it runs too.
    return pid == getpid() || kill(pid, 0) == 0 || errno != ESRCH;
}

// Removes the temporaries of `path` left by writers that no longer run: this user's regular files,
// and this user's folders with everything in them.
void RemoveStaleTemporaries(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const std::string_view targetName = slash == std::string::npos
                                            ? std::string_view(path)
                                            : std::string_view(path).substr(slash + 1);
    DIR* listing = opendir(folder.c_str());
    if (!listing) return;
    while (const dirent* entry = readdir(listing)) {
        const pid_t owner = TemporaryOwner(entry->d_name, targetName);
        if (owner == 0 || ProcessRuns(owner)) continue;
        struct stat info {};
        if (fstatat(dirfd(listing), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            info.st_uid != geteuid())
            continue;
        if (S_ISREG(info.st_mode)) {
            unlinkat(dirfd(listing), entry->d_name, 0);
        } else if (S_ISDIR(info.st_mode)) {
            // Links inside are removed, never followed.
            std::error_code ignored;
            std::filesystem::remove_all(folder + entry->d_name, ignored);
        }
    }
    closedir(listing);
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

// The file that a replacement of `path` writes: `path` itself, or, when `path` is a symbolic
// link, the file the link leads to (through every link on the way), so that the link stays and
// the file it names gets the new content. Returns 0, ENOLINK for a link that leads to nothing
// (nothing is there to replace, and a new file would appear where the person does not look),
// ELOOP for links that lead in a circle, or the error number of what could not be followed.
int ResolveLinkedTarget(const std::string& path, std::string& target) {
    target = path;
    struct stat entry {};
    if (lstat(path.c_str(), &entry) != 0 || !S_ISLNK(entry.st_mode)) return 0;
    char* resolved = realpath(path.c_str(), nullptr);
    if (!resolved) return errno == ENOENT ? ENOLINK : errno;
    target = resolved;
    free(resolved);
    return 0;
}

}  // namespace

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
    if (const int error = ResolveLinkedTarget(path, m_path)) {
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
    RemoveStaleTemporaries(m_path);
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

int ReplacementFolder::Open(const std::string& path) {
    Abandon();
    if (path.empty() || path.back() == '/') return ENOENT;
    // Refused before anything is made: a rename cannot put a folder in place of a file, nor of a
    // folder that holds something.
    struct stat existing {};
    if (stat(path.c_str(), &existing) == 0) {
        if (!S_ISDIR(existing.st_mode)) return ENOTDIR;
        std::error_code error;
        if (!std::filesystem::is_empty(path, error)) return error ? error.value() : ENOTEMPTY;
    }
    m_path = path;
    RemoveStaleTemporaries(path);
    m_temporaryPath = TemporaryTemplate(path);
    if (mkdtemp(m_temporaryPath.data()) == nullptr) {
        const int error = errno;
        m_temporaryPath.clear();
        return error;
    }
    // mkdtemp makes it for the user only; it gets a new folder's usual permissions.
    if (chmod(m_temporaryPath.c_str(), ModeUnderUmask(0777)) != 0) {
        const int error = errno;
        Abandon();
        return error;
    }
    return 0;
}

int ReplacementFolder::Commit() {
    int error = m_temporaryPath.empty() ? EBADF : 0;
    if (!error && rename(m_temporaryPath.c_str(), m_path.c_str()) != 0) error = errno;
    if (!error) m_temporaryPath.clear();
    Abandon();
    return error;
}

void ReplacementFolder::Abandon() {
    if (!m_temporaryPath.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(m_temporaryPath, ignored);
    }
    m_temporaryPath.clear();
}

}  // namespace win
