#include "FileWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "DebugTrace.h"
#include "win/codepage.h"

CFileWriter::CFileWriter(const std::u16string& path) : m_path(win::Utf16ToUtf8(path)) {
    m_temporaryPath = m_path + ".XXXXXX";
    const int fd = mkstemp(m_temporaryPath.data());
    if (fd < 0 || !(m_file = fdopen(fd, "wb"))) {
        if (fd >= 0) {
            ::close(fd);
            ::unlink(m_temporaryPath.c_str());
        }
        DebugTrace(u"CFileWriter::CFileWriter", 0, u"open file[%s] failed.errno[%d]", path.c_str(),
                   errno);
        return;
    }
    // The replaced file keeps its permissions; a new file gets the usual ones.
    struct stat existing {};
    fchmod(fd, ::stat(m_path.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : 0644);
    m_buffer.resize(kBufferSize);
}

CFileWriter::~CFileWriter() {
    Close();
}

bool CFileWriter::Flush() {
    if (!m_file) return false;
    if (m_buffered == 0) return true;
    if (std::fwrite(m_buffer.data(), 1, m_buffered, m_file) != m_buffered) return false;
    m_buffered = 0;
    return true;
}

bool CFileWriter::WriteBytes(const void* source, std::uint32_t n) {
    if (!m_file) return false;
    bool written = false;
    if (m_buffered + n < kBufferSize) {
        std::memcpy(m_buffer.data() + m_buffered, source, n);
        m_buffered += n;
        written = true;
    } else {
        written = Flush() && std::fwrite(source, 1, n, m_file) == n;
    }
    m_failed = m_failed || !written;
    return written;
}

bool CFileWriter::PutByte(std::uint8_t byte) {
    if (!m_file) return false;
    m_buffer[m_buffered++] = byte;
    if (m_buffered < kBufferSize) return true;
    const bool flushed = Flush();
    m_failed = m_failed || !flushed;
    return flushed;
}

bool CFileWriter::Close() {
    if (!m_file) return false;
    const bool complete =
        Flush() && !m_failed && std::fflush(m_file) == 0 && fsync(fileno(m_file)) == 0;
    const bool closed = std::fclose(m_file) == 0;
    m_file = nullptr;
    m_buffer.clear();
    if (complete && closed && std::rename(m_temporaryPath.c_str(), m_path.c_str()) == 0)
        return true;
    ::unlink(m_temporaryPath.c_str());
    return false;
}
