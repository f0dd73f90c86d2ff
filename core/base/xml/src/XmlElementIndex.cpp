/*
 * Grows and frees a segmented array of element records. Growth goes one segment at a time, so
 * records in full segments keep their address, while a partly sized last segment is replaced by a
 * larger one.
 */
#include "base/xml/XmlElementIndex.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Positions are 32-bit; keep the last one free so that position + 1 never wraps.
constexpr std::uint64_t kMaxRecords = 0xFFFF0000u;

}  // namespace

bool CXmlElementIndex::Reserve(std::uint64_t count) {
    if (count <= m_capacity) return true;
    if (count > kMaxRecords) return false;
    const std::uint64_t fullSegments = m_capacity / kSegmentRecords;
    const std::uint64_t limit = (fullSegments + 1) * kSegmentRecords;
    const auto wanted = static_cast<std::uint32_t>(std::min(count, limit));
    const std::uint32_t inSegment =
        wanted - static_cast<std::uint32_t>(fullSegments) * kSegmentRecords;
    std::unique_ptr<ElementRecord[]> segment(new (std::nothrow) ElementRecord[inSegment]);
    if (!segment) return false;
    // A nonzero remainder means the last segment is partial: its records are copied over and the
    // old block is freed, so pointers into it become invalid. With 0, a new segment is appended.
    const std::uint32_t kept = m_capacity % kSegmentRecords;
    if (kept != 0) {
        std::memcpy(segment.get(), m_segments.back().get(), kept * sizeof(ElementRecord));
        m_segments.back() = std::move(segment);
    } else {
        if (m_segments.size() == m_segments.capacity())
            m_segments.reserve(2 * (m_segments.size() + 1) + 4);
        m_segments.push_back(std::move(segment));
    }
    m_capacity = wanted;
    return true;
}

void CXmlElementIndex::Release() {
    m_segments.clear();
    m_segments.shrink_to_fit();
    m_capacity = 0;
}
