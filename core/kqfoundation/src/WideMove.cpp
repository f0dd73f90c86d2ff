// Moving files (WideMoveFile) and the list of files to delete at the next start, which takes
// the place of the system's "delete at reboot".
#include <fcntl.h>
#include <linux/fs.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QStandardPaths>
#include <mutex>
#include <vector>

#include "kqcontrols/SystemText.h"
#include "kqcontrols/WideFileUtils.h"
#include "win/filecontents.h"

namespace {

using systemtext::ToSystemPath;

// The largest pending-deletion list read back.
constexpr std::size_t kMaxPendingList = 16u << 20;
// What one copy step moves.
constexpr std::size_t kCopyBlock = 1u << 20;

// Held across reading, changing and replacing the pending list, so that two threads do not lose
// each other's entries.
std::mutex g_pendingLock;

// Copies a regular file's bytes, permissions and times to a new file at `target` (a temporary
// file beside it renamed into place), refusing an existing target unless `replace`.
bool CopyFileAcross(const std::string& source, const std::string& target, bool replace) {
    const int input = ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (input < 0) return false;
    struct stat info {};
    win::ReplacementFile output;
    // Opening without blocking lets a FIFO get this far; the S_ISREG test then turns it away, with
    // folders and devices, before any output is opened.
    bool copied = ::fstat(input, &info) == 0 && S_ISREG(info.st_mode) && output.Open(target) == 0;
    std::vector<char> block(kCopyBlock);
    while (copied) {
        const ssize_t got = ::read(input, block.data(), block.size());
        if (got == 0) break;
        // A failed read gives -1, and the test on `got` keeps that from becoming a huge length for
        // Write.
        copied = got > 0 &&
                 output.Write(std::string_view(block.data(), static_cast<std::size_t>(got))) == 0;
    }
    ::close(input);
    if (!copied) return false;
    if (!replace && ::access(target.c_str(), F_OK) == 0) {
        errno = EEXIST;
        return false;
    }
    if (output.Commit() != 0) return false;
    ::chmod(target.c_str(), info.st_mode & 07777);
    // These times were taken before the first read, which may itself have moved the source's
    // access time.
    const struct timespec times[2] = {info.st_atim, info.st_mtim};
    ::utimensat(AT_FDCWD, target.c_str(), times, 0);
    return true;
}

bool AddPendingDelete(const QString& path) {
    // Stored as a full path, because the program may run from another folder when the list is
    // processed.
    const QString full = WideExpandFileName(path);
    std::string bytes;
    // The list holds one path per line, so a line break in a name would split it into two wrong
    // entries.
    if (full.isEmpty() || full.contains(u'\n') || full.contains(u'\r') ||
        !ToSystemPath(full, bytes)) {
        return false;
    }
    std::string listPath;
    if (!ToSystemPath(PendingDeletesPath(), listPath)) return false;
    std::lock_guard lock(g_pendingLock);
    QDir().mkpath(WideExtractFileDir(PendingDeletesPath()));
    std::string list;
    const int error = win::ReadFileContents(listPath, kMaxPendingList, list);
    // A missing list just means a new one. Any other error stops here, or the entries that could
    // not be read would be overwritten.
    if (error != 0 && error != ENOENT) return false;
    list += bytes + '\n';
    return win::ReplaceFileContents(listPath, list) == 0;
}

}  // namespace

QString PendingDeletesPath() {
    return ProgramStateFolder() + QStringLiteral("/PendingDeletes.txt");
}

QString ProgramStateFolder() {
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // Only an absolute value is used; a relative one would change with the current folder.
    if (state.isEmpty() || !state.startsWith(u'/'))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/Quellary");
}

bool WideMoveFile(const QString& existing, const QString& target, std::uint32_t flags) {
    // An empty target means deletion at the next start, and needs both the delay flag and an
    // existing path.
    if (target.isEmpty()) {
        return (flags & MOVEFILE_DELAY_UNTIL_REBOOT) != 0 && WideFileGetAttr(existing) != -1 &&
               AddPendingDelete(existing);
    }
    std::string from, to;
    if (!ToSystemPath(existing, from) || !ToSystemPath(target, to)) return false;
    const bool replace = (flags & MOVEFILE_REPLACE_EXISTING) != 0;
    // RENAME_NOREPLACE has the kernel refuse an existing target as part of the move itself,
    // leaving no gap between a check and the rename.
    const int moved =
        replace ? ::rename(from.c_str(), to.c_str())
                : ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
    if (moved == 0) return true;
    // EXDEV means the two paths lie on different file systems, where a rename cannot work and only
    // a copy can.
    if (errno != EXDEV || (flags & MOVEFILE_COPY_ALLOWED) == 0) return false;
    // The source goes only after the copy is in place. If removing it fails, the answer is false
    // and both files remain.
    return CopyFileAcross(from, to, replace) && ::unlink(from.c_str()) == 0;
}

int ProcessPendingDeletes() {
    std::string listPath;
    if (!ToSystemPath(PendingDeletesPath(), listPath)) return 0;
    std::lock_guard lock(g_pendingLock);
    std::string list;
    if (win::ReadFileContents(listPath, kMaxPendingList, list) != 0) return 0;
    std::string left;
    int deleted = 0;
    std::size_t start = 0;
    while (start < list.size()) {
        std::size_t end = list.find('\n', start);
        if (end == std::string::npos) end = list.size();
        const std::string path = list.substr(start, end - start);
        start = end + 1;
        if (path.empty()) continue;
        // Linux answers EISDIR when unlink meets a folder; rmdir then removes it only if it is
        // empty.
        if (::unlink(path.c_str()) == 0 || (errno == EISDIR && ::rmdir(path.c_str()) == 0)) {
            ++deleted;
        } else if (errno != ENOENT) {
            // Kept for another try at the next start. A path that is already gone is dropped
            // without being counted.
            left += path + '\n';
        }
    }
    if (left.empty()) {
        ::unlink(listPath.c_str());
    } else {
        win::ReplaceFileContents(listPath, left);
    }
    return deleted;
}
