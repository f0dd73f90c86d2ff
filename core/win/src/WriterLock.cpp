#include "win/writerlock.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <thread>
#include <utility>

#include "win/filecontents.h"

namespace win {
namespace {

using namespace std::chrono_literals;

// The longest pause between two tries while another writer holds the lock.
constexpr std::chrono::milliseconds kLongestPause = 50ms;

// Whether the descriptor's file is still the one at `path`: a holder that lets go removes its lock
// file, and a writer that waited on that file must then lock the one the next writer made.
bool StillAtPath(int descriptor, const std::string& path) {
    struct stat held {};
    struct stat named {};
    return fstat(descriptor, &held) == 0 && lstat(path.c_str(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// Writes "<process id> <program>" into the lock file, for a writer that waits in vain to name.
void NameHolder(int descriptor) {
    char line[128];
    const int length = std::snprintf(line, sizeof line, "%d %s\n", static_cast<int>(getpid()),
                                     program_invocation_short_name);
    if (length <= 0 || ftruncate(descriptor, 0) != 0) return;
    (void)!pwrite(descriptor, line, std::min<std::size_t>(length, sizeof line - 1), 0);
}

// The writer a lock file names, "<program> (process <id>)".
std::string NamedHolder(int descriptor) {
    char line[128] = {};
    const ssize_t length = pread(descriptor, line, sizeof line - 1, 0);
    int pid = 0;
    char program[sizeof line] = {};
    if (length <= 0 || std::sscanf(line, "%d %127[^\n]", &pid, program) != 2 || pid <= 0)
        return "another program";
    return std::string(program) + " (process " + std::to_string(pid) + ")";
}

}  // namespace

WriterLock::~WriterLock() {
    Release();
}

WriterLock::WriterLock(WriterLock&& other) noexcept
    : m_descriptor(std::exchange(other.m_descriptor, -1)),
      m_lockPath(std::move(other.m_lockPath)),
      m_holder(std::move(other.m_holder)) {}

WriterLock& WriterLock::operator=(WriterLock&& other) noexcept {
    if (this != &other) {
        Release();
        m_descriptor = std::exchange(other.m_descriptor, -1);
        m_lockPath = std::move(other.m_lockPath);
        m_holder = std::move(other.m_holder);
    }
    return *this;
}

int WriterLock::Acquire(const std::string& path, std::chrono::milliseconds wait) {
    Release();
    m_holder.clear();
    std::string file;
    if (const int error = LinkedTarget(path, file)) return error;
    const std::string lockPath = file + ".lock";
    const auto deadline = std::chrono::steady_clock::now() + wait;
    std::chrono::milliseconds pause = 1ms;
    int descriptor = -1;
    for (;;) {
        if (descriptor < 0) {
            descriptor = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
            if (descriptor < 0) return errno;
        }
        if (flock(descriptor, LOCK_EX | LOCK_NB) == 0) {
            if (StillAtPath(descriptor, lockPath)) break;
            close(descriptor);  // let go of by its holder meanwhile: the next lock file is taken
            descriptor = -1;
            continue;
        }
        const int error = errno;
        const auto now = std::chrono::steady_clock::now();
        if (error != EWOULDBLOCK || now >= deadline) {
            if (error == EWOULDBLOCK) m_holder = NamedHolder(descriptor);
            close(descriptor);
            return error;
        }
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, kLongestPause);
    }
    NameHolder(descriptor);
    m_descriptor = descriptor;
    m_lockPath = lockPath;
    return 0;
}

void WriterLock::Release() {
    if (m_descriptor < 0) return;
    // Removed before it is let go: removed after, it could go under a writer that took it
    // meanwhile, and the next writer would lock a new file beside the one still held.
    unlink(m_lockPath.c_str());
    close(m_descriptor);
    m_descriptor = -1;
    m_lockPath.clear();
}

}  // namespace win
