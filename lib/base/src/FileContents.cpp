#include "base/FileContents.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>

namespace {

// Closes a descriptor when it goes out of scope; Close reports the close itself.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() {
        if (m_fd >= 0) close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return m_fd; }
    int Close() {
        const int fd = m_fd;
        m_fd = -1;
        return close(fd) == 0 ? 0 : errno;
    }

private:
    int m_fd;
};

int WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return written < 0 ? errno : EIO;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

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
    if (path.empty()) return ENOENT;
    std::string temporary = path + ".XXXXXX";
    FileDescriptor file(mkstemp(temporary.data()));
    if (file.Get() < 0) return errno;
    struct stat existing {};
    const mode_t mode =
        stat(path.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : NewFileMode();
    int error = fchmod(file.Get(), mode) != 0 ? errno : 0;
    if (!error) error = WriteAll(file.Get(), bytes);
    if (!error && fsync(file.Get()) != 0) error = errno;
    const int closeError = file.Close();
    if (!error) error = closeError;
    if (!error && rename(temporary.c_str(), path.c_str()) != 0) error = errno;
    if (error) unlink(temporary.c_str());
    return error;
}
