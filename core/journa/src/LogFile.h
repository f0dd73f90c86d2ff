// One open log file: appends whole lines, each stamped with the local time, in one write each;
// past its size cap it drops lines, or rotates when it keeps older files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace journa {

class LogFile {
public:
    // Opens (creating the file's folder when missing) or returns a closed object; see IsOpen.
    // With `keep` > 0 and a cap, a full file moves aside (Journa.h, LogFileCreate).
    LogFile(const std::string& path, std::int64_t maxBytes, bool append, int keep = 0);
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    const std::string& Path() const { return m_path; }

    // Appends the UTF-8 text as one line: time stamp, text, and CR LF unless it ends with a break.
    bool WriteLine(std::string_view text);

    // The name of the n-th older file of `path`: "log.txt" gives "log.n.txt", "log" "log.n".
    static std::string OlderName(const std::string& path, int n);

private:
    void Open(bool append);
    // Moves the file and the older ones up by one name and begins a new file.
    bool Rotate();

    std::string m_path;
    int m_fd = -1;
    std::int64_t m_maxBytes;
    int m_keep;
    std::int64_t m_size = 0;
};

// "YYYY-MM-DD HH:MM:SS.mmm " in local time.
std::string TimeStamp();

}  // namespace journa
