// A file in /tmp for the fuzzers, made once per run with the given content and removed at exit.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <string>

class TemporaryFile {
public:
    TemporaryFile(const char* prefix, const std::string& content) : m_path(prefix) {
        m_path += "-XXXXXX";
        const int fd = mkstemp(m_path.data());
        if (fd < 0) return;
        (void)write(fd, content.data(), content.size());
        close(fd);
    }
    ~TemporaryFile() { unlink(m_path.c_str()); }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};
