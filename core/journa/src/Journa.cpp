// The exported logging operations over a process-wide journal of open log files.
#include "journa/Journa.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

#include "LogFile.h"
#include "win/codepage.h"
#include "win/guard.h"
#include "win/wideformat.h"

namespace journa {
namespace {

// Counted in UTF-16 units, so the text buffer in WriteTrace takes 4096 * 2 = 8192 bytes of the
// calling thread's stack.
constexpr std::size_t kTraceCapacity = 4096;

// An XDG_STATE_HOME that is unset, empty or relative is passed over for .local/state under HOME.
// The folder need not exist yet, since the LogFile constructor creates it.
std::string StateFolder() {
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state == '/')
        return std::string(state) + "/Quellary";
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.local/state/Quellary";
}

// All open logs of the process. It is never destroyed, so that a library tracing while the
// process exits still finds it.
class Journal {
public:
    static Journal& Instance() {
        // The initialisation of a local static is thread-safe, so threads that trace for the first
        // time together get the same journal.
        static Journal* journal = new Journal;
        return *journal;
    }

    // The file is opened before the lock is taken, so a slow disk does not hold up lines from
    // other threads. A failed open returns before any state changes: the remembered folder stays
    // and no handle is used up. Handles count up from 1 and are not given out again after Close,
    // which keeps 0 free to mean failure.
    std::int32_t Open(const std::string& path, std::int64_t maxBytes, bool append, int keep) {
        auto file = std::make_unique<LogFile>(path, maxBytes, append, keep);
        if (!file->IsOpen()) return 0;
        std::lock_guard lock(m_mutex);
        m_lastLogFolder = std::filesystem::path(path).parent_path().string();
        const std::int32_t handle = m_nextHandle++;
        m_files.emplace(handle, std::move(file));
        return handle;
    }

    // Takes the lock twice: first to read the remembered folder, then to put the new log in place,
    // with the opening itself left outside. When the open fails, the earlier default log stays in
    // use. After "/tmp/log/log0.txt" was opened by Open, the name "log.txt" becomes
    // "/tmp/log/log.txt".
    bool OpenDefault(const std::string& name, std::int64_t maxBytes, bool append, int keep) {
        std::unique_lock lock(m_mutex);
        std::string path = name;
        if (!name.empty() && name.front() != '/')
            path = (m_lastLogFolder.empty() ? StateFolder() : m_lastLogFolder) + "/" + name;
        lock.unlock();
        auto file = std::make_unique<LogFile>(path, maxBytes, append, keep);
        if (!file->IsOpen()) return false;
        lock.lock();
        m_default = std::move(file);
        return true;
    }

    // The lock covers both the lookup and the write. Otherwise Close on another thread could
    // destroy the file during a line, and LogFile's size count could be changed by two writers at
    // once.
    bool Write(std::int32_t handle, std::string_view line) {
        std::lock_guard lock(m_mutex);
        const auto found = m_files.find(handle);
        return found != m_files.end() && found->second->WriteLine(line);
    }

    void Close(std::int32_t handle) {
        // Declared before the lock so that it is destroyed after it: the file is then closed with
        // the mutex already released.
        std::unique_ptr<LogFile> closing;
        std::lock_guard lock(m_mutex);
        if (const auto found = m_files.find(handle); found != m_files.end()) {
            closing = std::move(found->second);
            m_files.erase(found);
        }
    }

    void Trace(std::string_view line) {
        std::lock_guard lock(m_mutex);
        if (LogFile* sink = TraceSink()) sink->WriteLine(line);
    }

    bool HasTraceSink() {
        std::lock_guard lock(m_mutex);
        return TraceSink() != nullptr;
    }

private:
    // The default log, else the file QUELLARY_TRACE names (reopened when the variable changes).
    LogFile* TraceSink() {
        // Callers must hold m_mutex, because this can replace m_fallback and the pointer it
        // returns is good only while nothing replaces the file.
        if (m_default) return m_default.get();
        const char* fallback = std::getenv("QUELLARY_TRACE");
        if (!fallback || !*fallback) return nullptr;
        // A fallback that failed to open is kept as a closed object, so the same bad path is not
        // tried again for each trace line. The file is opened for appending and without a cap.
        if (!m_fallback || m_fallback->Path() != fallback)
            m_fallback = std::make_unique<LogFile>(fallback, -1, true);
        return m_fallback->IsOpen() ? m_fallback.get() : nullptr;
    }

    // Guards all the members below.
    std::mutex m_mutex;
    std::map<std::int32_t, std::unique_ptr<LogFile>> m_files;
    std::int32_t m_nextHandle = 1;
    // Set by Open alone and kept after that log is closed, so a later relative default name still
    // resolves beside it.
    std::string m_lastLogFolder;
    std::unique_ptr<LogFile> m_default;
    std::unique_ptr<LogFile> m_fallback;
};

std::string PathOf(const char16_t* path) {
    return path ? win::Utf16ToUtf8(path) : std::string();
}

// Gives an empty string when the link cannot be read, which GetAppFolder passes on as length 0.
std::u16string ProgramFolder() {
    std::error_code error;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::u16string() : win::Utf8ToUtf16(program.parent_path().string());
}

}  // namespace
}  // namespace journa

using journa::Journal;

extern "C" {

void WriteTrace(const char16_t* format, ...) {
    va_list args;
    va_start(args, format);
    // Logging never fails its caller.
    win::GuardedCall([&] {
        char16_t text[journa::kTraceCapacity];
        const int length = FormatWideStringV(text, sizeof text / sizeof text[0], format, args);
        Journal::Instance().Trace(win::Utf16ToUtf8(std::u16string_view(text, std::size_t(length))));
    });
    va_end(args);
}

// Asking can itself open, and so create, the QUELLARY_TRACE file, since the answer depends on
// whether that file opens.
std::int32_t TraceLogOpen() {
    return win::GuardedCall(std::int32_t{0},
                            [] { return Journal::Instance().HasTraceSink() ? 1 : 0; });
}

std::int32_t GetAppFolder(char16_t* buffer, std::int32_t capacity) {
    if (!buffer || capacity <= 0) return 0;
    buffer[0] = 0;  // what the caller finds when the folder cannot be had
    return win::GuardedCall(std::int32_t{0}, [&] {
        // Read once per process. An empty result from a failed read is kept as well.
        static const std::u16string folder = journa::ProgramFolder();
        // One unit is held back for the terminator: a capacity of 5 copies at most 4 units, and a
        // capacity of 1 gives an empty string and returns 0.
        const std::size_t length = win::CutLength(folder, std::size_t(capacity) - 1);
        folder.copy(buffer, length);
        buffer[length] = 0;
        return static_cast<std::int32_t>(length);
    });
}

std::int32_t LogFileCreate(const char16_t* path, std::int32_t maxBytes, std::int32_t append,
                           std::int32_t keep) {
    if (!path || !*path) return 0;
    return win::GuardedCall(std::int32_t{0}, [&] {
        return Journal::Instance().Open(journa::PathOf(path), maxBytes, append != 0, keep);
    });
}

// The result is a flag and not a handle, so the default log cannot be written or closed through
// LogFileLog or LogFileDestroy.
std::int32_t JQLogInit(const char16_t* name, std::int32_t maxBytes, std::int32_t append,
                       std::int32_t keep) {
    if (!name || !*name) return 0;
    return win::GuardedCall(std::int32_t{0}, [&] {
        return Journal::Instance().OpenDefault(journa::PathOf(name), maxBytes, append != 0, keep)
                   ? 1
                   : 0;
    });
}

// A null text is written as an empty line that carries just its time stamp.
std::int32_t LogFileLog(std::int32_t handle, const char16_t* text) {
    return win::GuardedCall(std::int32_t{0}, [&] {
        return Journal::Instance().Write(handle, text ? win::Utf16ToUtf8(text) : std::string()) ? 1
                                                                                                : 0;
    });
}

void LogFileDestroy(std::int32_t handle) {
    win::GuardedCall([&] { Journal::Instance().Close(handle); });
}

}  // extern "C"
