#include "win/filecontents.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fstream>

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

// The permissions a new file gets under this process's umask, read without changing it (setting
// the umask to read it would race with other threads creating files).
mode_t NewFileMode() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("Umask:", 0) == 0)
            return 0666 & ~static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
    }
    return 0644;
}

// Gives the replacement the old file's owner, group and permissions (a new file's usual
// permissions when there is none). An owner or group this process may not give is left as the
// system made it; the permissions are set last, because a change of owner clears set-id bits.
int TakeOverAttributes(int fd, const std::string& path) {
    struct stat existing {};
    if (stat(path.c_str(), &existing) != 0) return fchmod(fd, NewFileMode()) == 0 ? 0 : errno;
    struct stat own {};
    if (fstat(fd, &own) != 0) return errno;
    if (own.st_uid != existing.st_uid || own.st_gid != existing.st_gid) {
        if (fchown(fd, existing.st_uid, existing.st_gid) != 0)
            (void)fchown(fd, static_cast<uid_t>(-1), existing.st_gid);
    }
    return fchmod(fd, existing.st_mode & 07777) == 0 ? 0 : errno;
}

}  // namespace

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

int ReplaceFileContents(const std::string& path, std::string_view bytes) {
    ReplacementFile file;
    int error = file.Open(path);
    if (!error) error = file.Write(bytes);
    if (!error) error = file.Commit();
    return error;
}

ReplacementFile::~ReplacementFile() {
    Abandon();
}

int ReplacementFile::Open(const std::string& path) {
    Abandon();
    m_error = 0;
    if (path.empty() || path.back() == '/') return m_error = ENOENT;
    m_path = path;
    m_temporaryPath = path + ".XXXXXX";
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

int ReplacementFile::Commit() {
    if (m_descriptor < 0 && !m_error) m_error = EBADF;
    if (!m_error && fsync(m_descriptor) != 0) m_error = errno;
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

}  // namespace win
