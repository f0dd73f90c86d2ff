/*
 * Each call leaves the position within 0..length, which Read relies on: the remaining byte count
 * it hands to std::clamp as upper bound must not be below 0.
 */
#include "kqcontrols/AnsiStringStream.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "vcl/Exceptions.h"

std::int64_t TAnsiStringStream::Read(void* buffer, std::int64_t count) {
    const std::int64_t done = std::clamp<std::int64_t>(count, 0, m_data.size() - m_position);
    if (done > 0)
        std::memcpy(buffer, m_data.constData() + m_position, static_cast<std::size_t>(done));
    m_position += done;
    return done;
}

std::int64_t TAnsiStringStream::Write(const void* buffer, std::int64_t count) {
    if (count <= 0) return 0;
    if (count > std::numeric_limits<qsizetype>::max() - m_position) {
        throw EWriteError(QStringLiteral("Stream write error"));
    }
    // Resizing first cuts the old tail or makes room: at position 2 of "abcdef", writing "XY"
    // leaves "abXY".
    m_data.resize(static_cast<qsizetype>(m_position + count));
    std::memcpy(m_data.data() + m_position, buffer, static_cast<std::size_t>(count));
    m_position += count;
    return count;
}

std::int64_t TAnsiStringStream::Seek(std::int64_t offset, TSeekOrigin origin) {
    switch (origin) {
        case soBeginning:
            m_position = offset;
            break;
        case soCurrent:
            m_position =
                offset > 0 && m_position > std::numeric_limits<std::int64_t>::max() - offset
                    ? m_data.size()
                    : m_position + offset;
            break;
        case soEnd:
            // With 10 bytes, offset 3 gives 7, and offset -3 gives 13, which the final clamp cuts
            // to 10. Raising the offset to at least -length - 1 keeps the subtraction from
            // overflowing for hugely negative values.
            m_position = m_data.size() - std::max<std::int64_t>(offset, -m_data.size() - 1);
            break;
    }
    m_position = std::clamp<std::int64_t>(m_position, 0, m_data.size());
    return m_position;
}

void TAnsiStringStream::SetSize(std::int64_t size) {
    m_data.resize(static_cast<qsizetype>(std::max<std::int64_t>(size, 0)));
    m_position = std::min<std::int64_t>(m_position, m_data.size());
}
