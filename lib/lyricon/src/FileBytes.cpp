/*
 * Reads a regular file into memory and replaces a file by way of a temporary one. The replacement
 * runs in a fixed order: create, copy permissions, write, flush, close, rename; a failed step
 * skips the later ones except the close, and the temporary file is then removed.
 */
#include "FileBytes.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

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
    // Closes early so that the caller sees the result. The member becomes -1 first, or the
    // destructor would close the same number again, which could by then belong to another open
    // file.
    bool Close() {
        const int fd = m_fd;
        m_fd = -1;
        return close(fd) == 0;
    }

private:
    int m_fd;
};

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // write may take fewer bytes than asked for, so the loop drops what was taken and offers
        // the rest. A result of 0 counts as failure, which keeps the loop from spinning.
        const ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

std::string FolderOf(const std::string& path) {
    // "a/b.srt" gives "a", "/b.srt" gives "/" and "b.srt" gives ".".
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A new, empty file with an unused name in `folder`; the umask applies to its permissions.
int CreateTemporaryFile(const std::string& folder, std::string& name) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        unsigned char random[6];
        if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) return -1;
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "%02x%02x%02x%02x%02x%02x", random[0], random[1],
                      random[2], random[3], random[4], random[5]);
        name = folder + "/.subtitle-" + suffix + ".tmp";
        // O_EXCL refuses a name that is already taken. Only that case is worth another random
        // name; other errors are returned at once.
        const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::size_t maxBytes, std::string& bytes) {
    bytes.clear();
    FileDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.Get() < 0) return false;
    struct stat status {};
    // Asking the open descriptor, not the path, makes the answer hold for the very file that is
    // read.
    if (fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
    if (static_cast<std::size_t>(status.st_size) > maxBytes) return false;
    // The file may change while it is read: never read past the cap, whatever its size said.
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(file.Get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) return true;
        // A file of exactly maxBytes passes. On failure `bytes` may hold the part read so far.
        if (bytes.size() + static_cast<std::size_t>(got) > maxBytes) return false;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
}

bool ReplaceFileContents(const std::string& path, std::string_view bytes) {
    std::string temporaryName;
    FileDescriptor file(CreateTemporaryFile(FolderOf(path), temporaryName));
    if (file.Get() < 0) return false;
    struct stat existing {};
    const bool exists = stat(path.c_str(), &existing) == 0;
    bool done =
        !exists || (S_ISREG(existing.st_mode) && fchmod(file.Get(), existing.st_mode & 07777) == 0);
    // The flush comes before the rename, or a crash could leave the final name on a file whose
    // data never reached the disk.
    done = done && WriteAll(file.Get(), bytes) && fsync(file.Get()) == 0;
    // Close stands first so that it runs even when an earlier step failed.
    done = file.Close() && done;
    done = done && rename(temporaryName.c_str(), path.c_str()) == 0;
    if (!done) unlink(temporaryName.c_str());
    return done;
}
