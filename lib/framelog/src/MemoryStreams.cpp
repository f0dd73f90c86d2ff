/*
 * Reads from bytes the caller holds and gathers writes in a string, behind the same stream
 * interfaces as the file classes.
 */
#include "MemoryStreams.h"

#include <algorithm>
#include <cstring>

bool CMemoryReader::ReadByte(std::uint8_t* byte) {
    return ReadBytes(byte, 1) == 1;
}

std::uint32_t CMemoryReader::ReadBytes(void* destination, std::uint32_t n) {
    // m_position never passes the size, so the subtraction cannot wrap; at the end the count is 0.
    const std::size_t count = std::min<std::size_t>(n, m_bytes.size() - m_position);
    if (destination && count > 0) std::memcpy(destination, m_bytes.data() + m_position, count);
    m_position += count;
    return static_cast<std::uint32_t>(count);
}

bool CMemoryReader::SkipBytes(std::int64_t distance) {
    const std::int64_t target = static_cast<std::int64_t>(m_position) + distance;
    return target >= 0 && SeekTo(static_cast<std::uint64_t>(target));
}

bool CMemoryReader::SeekTo(std::uint64_t position) {
    // A position equal to the size is allowed and means the end.
    if (position > m_bytes.size()) return false;
    m_position = static_cast<std::size_t>(position);
    return true;
}

bool CMemoryWriter::WriteBytes(const void* source, std::uint32_t n) {
    m_bytes.append(static_cast<const char*>(source), n);
    return true;
}

bool CMemoryWriter::PutByte(std::uint8_t byte) {
    m_bytes.push_back(static_cast<char>(byte));
    return true;
}
