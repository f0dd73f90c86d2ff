#include "DvdauthorRun.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

extern char** environ;

namespace {

// Writes all bytes unless the descriptor fails; the log is a record, not a result.
void WriteAll(int descriptor, const char* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(descriptor, bytes, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
}

}  // namespace

DvdauthorRun::~DvdauthorRun() {
    Kill();
    Wait();
    if (m_output >= 0) ::close(m_output);
}

int DvdauthorRun::Start(const std::string& folder, const std::string& instructions) {
    if (m_child > 0) return EBUSY;
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) return errno;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipe[1], 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    // A process group of its own: Ctrl-C or a closed terminal reaches the caller, which decides
    // whether the build stops, and not dvdauthor, which would fail it.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
    std::vector<std::string> arguments = {"dvdauthor", "-o", folder, "-x", instructions};
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = -1;
    const int spawned =
        ::posix_spawnp(&child, "dvdauthor", &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe[1]);
    if (spawned != 0) {
        ::close(pipe[0]);
        return spawned;
    }
    std::lock_guard guard(m_lock);
    m_child = child;
    m_output = pipe[0];
    return 0;
}

void DvdauthorRun::ReadLines(int log, const std::function<void(std::string_view)>& line) {
    if (m_output < 0) return;
    std::string pending;
    std::int64_t logged = 0;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(m_output, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        if (log >= 0 && logged < kLogCapacity) {
            const std::int64_t kept = std::min<std::int64_t>(got, kLogCapacity - logged);
            WriteAll(log, buffer, static_cast<std::size_t>(kept));
            logged += kept;
        }
        for (ssize_t i = 0; i < got; ++i) {
            const char c = buffer[i];
            if (c != '\r' && c != '\n') {
                // Status lines are short: the rest of a very long line is not kept.
                if (pending.size() < 4096) pending.push_back(c);
                continue;
            }
            if (!pending.empty()) line(pending);
            pending.clear();
        }
    }
    if (!pending.empty()) line(pending);
}

int DvdauthorRun::Wait() {
    pid_t child;
    {
        std::lock_guard guard(m_lock);
        child = m_child;
    }
    if (child <= 0) return -1;
    // Waits without reaping, so the id stays this child's while Kill may still use it.
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT) != 0 &&
           errno == EINTR) {
    }
    std::lock_guard guard(m_lock);
    int status = -1;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    m_child = -1;
    return status;
}

void DvdauthorRun::Kill() {
    std::lock_guard guard(m_lock);
    if (m_child > 0) ::kill(m_child, SIGKILL);
}
