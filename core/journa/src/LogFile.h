// One open log file: appends whole lines, each stamped with the local time, in one write each.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace journa {

class LogFile {
public:
    // Opens (creating the file's folder when missing) or returns a closed object; see IsOpen.
    LogFile(const std::string& path, std::int64_t maxBytes, bool append);
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    const std::string& Path() const { return m_path; }

    // Appends the UTF-8 text as one line: time stamp, text, and CR LF unless it ends with a break.
    bool WriteLine(std::string_view text);

private:
    std::string m_path;
    int m_fd = -1;
    std::int64_t m_maxBytes;
    std::int64_t m_size = 0;
};

// "YYYY-MM-DD HH:MM:SS.mmm " in local time.
std::string TimeStamp();

}  // namespace journa
