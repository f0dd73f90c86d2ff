#include "LogFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>

namespace journa {

LogFile::LogFile(const std::string& path, std::int64_t maxBytes, bool append)
    : m_path(path), m_maxBytes(maxBytes) {
    std::error_code ignored;
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (!folder.empty()) std::filesystem::create_directories(folder, ignored);
    const int flags = O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | (append ? 0 : O_TRUNC);
    m_fd = ::open(path.c_str(), flags, 0666);
    struct stat info {};
    if (m_fd >= 0 && ::fstat(m_fd, &info) == 0) m_size = info.st_size;
}

LogFile::~LogFile() {
    if (m_fd >= 0) ::close(m_fd);
}

bool LogFile::WriteLine(std::string_view text) {
    if (m_fd < 0) return false;
    std::string line = TimeStamp();
    line.append(text);
    if (line.empty() || line.back() != '\n') line.append("\r\n");
    if (m_maxBytes >= 0 && m_size + std::int64_t(line.size()) > m_maxBytes) return false;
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
