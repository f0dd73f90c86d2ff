/*
 * Reads a file through one large buffer that Refill loads and ReadBytes empties. m_readIndex
 * counts the buffered bytes already consumed and m_bufferLeft those remaining, while
 * m_filePosition is where the next fread starts. SkipBytes and SeekTo both end in MoveTo, which
 * stays within the buffer when it can and otherwise drops it.
 */
#include "FileReader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "DebugTrace.h"
#include "win/codepage.h"

CFileReader::CFileReader(const std::u16string& path) : m_path(path) {
    m_file = std::fopen(win::Utf16ToUtf8(path).c_str(), "rb");
    if (!m_file) {
        DebugTrace(u"CFileReader::CFileReader", 32, u"open file[%s] failed.errno[%d]", path.c_str(),
                   errno);
        return;
    }
    m_buffer.resize(kBufferSize);
    // When the size cannot be found it stays 0, and MoveTo then refuses every target but 0.
    if (fseeko(m_file, 0, SEEK_END) == 0) m_fileSize = static_cast<std::uint64_t>(ftello(m_file));
    fseeko(m_file, 0, SEEK_SET);
}

CFileReader::~CFileReader() {
    if (m_file) std::fclose(m_file);
    DebugTrace(u"CFileReader::~CFileReader", 47, u"total read size %llu",
               static_cast<unsigned long long>(m_totalRead));
}

bool CFileReader::Refill() {
    if (!m_file || std::ferror(m_file) || std::feof(m_file)) return false;
    const std::size_t got = std::fread(m_buffer.data(), 1, m_buffer.size(), m_file);
    m_readIndex = 0;
    m_bufferLeft = got;
    m_filePosition += got;
    m_totalRead += got;
    return got > 0;
}

std::uint32_t CFileReader::ReadBytes(void* destination, std::uint32_t n) {
    auto* out = static_cast<std::uint8_t*>(destination);
    std::uint32_t delivered = 0;
    while (delivered < n) {
        if (m_bufferLeft == 0 && !Refill()) break;
        const std::size_t count = std::min<std::size_t>(m_bufferLeft, n - delivered);
        if (out) std::memcpy(out + delivered, m_buffer.data() + m_readIndex, count);
        m_readIndex += count;
        m_bufferLeft -= count;
        delivered += static_cast<std::uint32_t>(count);
    }
    return delivered;
}

bool CFileReader::ReadByte(std::uint8_t* byte) {
    return ReadBytes(byte, 1) == 1;
}

bool CFileReader::MoveTo(std::uint64_t target) {
    if (!m_file || target > m_fileSize) return false;
    // The buffer still holds its consumed part, so short steps back need no disk access: with 1000
    // bytes buffered from position 0 and 100 consumed, moving to 40 gives index 40 and 960 left.
    const std::uint64_t bufferStart = m_filePosition - (m_readIndex + m_bufferLeft);
    if (target >= bufferStart && target < m_filePosition) {
        const std::size_t index = static_cast<std::size_t>(target - bufferStart);
        m_bufferLeft = m_readIndex + m_bufferLeft - index;
        m_readIndex = index;
        return true;
    }
    // With both at 0 the next read must refill; the seek also clears the end-of-file mark that
    // would stop Refill.
    m_readIndex = 0;
    m_bufferLeft = 0;
    if (fseeko(m_file, static_cast<off_t>(target), SEEK_SET) != 0) return false;
    m_filePosition = target;
    return true;
}

bool CFileReader::SkipBytes(std::int64_t distance) {
    if (distance == 0) return true;
    const std::int64_t target = static_cast<std::int64_t>(Tell()) + distance;
    return target >= 0 && MoveTo(static_cast<std::uint64_t>(target));
}

bool CFileReader::SeekTo(std::uint64_t position) {
    return MoveTo(position);
}
