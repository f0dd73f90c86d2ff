/*
 * Keeps a log file as a descriptor and a running byte count, and appends stamped lines to it. The
 * constructor makes the folder and opens the file; WriteLine then checks the count against the cap
 * and, when older files are kept, has Rotate shift the names and start an empty file. There is no
 * locking here, so callers must serialise WriteLine on one object, as the journal does with its
 * mutex.
 */
#include "LogFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>

namespace journa {

LogFile::LogFile(const std::string& path, std::int64_t maxBytes, bool append, int keep)
    : m_path(path), m_maxBytes(maxBytes), m_keep(std::max(keep, 0)) {
    // An error here needs no handling of its own: without the folder the open fails too, and
    // IsOpen reports it.
    std::error_code ignored;
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (!folder.empty()) std::filesystem::create_directories(folder, ignored);
    Open(append);
}

void LogFile::Open(bool append) {
    const int flags = O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | (append ? 0 : O_TRUNC);
    m_fd = ::open(m_path.c_str(), flags, 0666);
    m_size = 0;
    struct stat info {};
    // Bytes already in an appended file count towards the cap.
    if (m_fd >= 0 && ::fstat(m_fd, &info) == 0) m_size = info.st_size;
}

std::string LogFile::OlderName(const std::string& path, int n) {
    const std::size_t slash = path.rfind('/');
    // A dot in a folder name or at the start of the file name begins no extension: "/a.b/log"
    // gives "/a.b/log.1" and "/x/.log" gives "/x/.log.1".
    std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot == 0 || (slash != std::string::npos && dot <= slash + 1))
        dot = path.size();
    std::string name = path.substr(0, dot);
    name += '.';
    name += std::to_string(n);
    name.append(path, dot, std::string::npos);
    return name;
}

bool LogFile::Rotate() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    ::unlink(OlderName(m_path, m_keep).c_str());
    // Runs from the oldest name down, because rename replaces its target. With three kept, 2 moves
    // to 3 before 1 moves to 2.
    for (int n = m_keep - 1; n >= 1; --n)
        ::rename(OlderName(m_path, n).c_str(), OlderName(m_path, n + 1).c_str());
    ::rename(m_path.c_str(), OlderName(m_path, 1).c_str());
    Open(false);
    return m_fd >= 0;
}

LogFile::~LogFile() {
    if (m_fd >= 0) ::close(m_fd);
}

bool LogFile::WriteLine(std::string_view text) {
    if (m_fd < 0) return false;
    std::string line = TimeStamp();
    line.append(text);
    if (line.empty() || line.back() != '\n') line.append("\r\n");
    const auto full = [&] {
        return m_maxBytes >= 0 && m_size + std::int64_t(line.size()) > m_maxBytes;
    };
    // A line longer than a whole file is dropped rather than rotate a file away for nothing.
    if (full() && (m_keep == 0 || std::int64_t(line.size()) > m_maxBytes || !Rotate()))
        return false;
    std::size_t written = 0;
    while (written < line.size()) {
        const ssize_t n = ::write(m_fd, line.data() + written, line.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        written += static_cast<std::size_t>(n);
    }
    m_size += std::int64_t(written);
    return true;
}

std::string TimeStamp() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    char text[40];
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    std::snprintf(text + length, sizeof text - length, ".%03ld ", now.tv_nsec / 1000000);
    return text;
}

}  // namespace journa
