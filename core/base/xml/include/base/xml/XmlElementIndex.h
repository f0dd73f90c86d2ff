// CXmlElementIndex: the element records of a CXmlDoc, one per element of its text, addressed by
// ElementPos.
//
// Records live in segments of 65536; a position's high 16 bits pick the segment and its low 16
// bits the record, so a position is simply the record's number. Growing never allocates more than
// one new segment at a time and never moves a full segment; only a partial last segment is
// replaced by a larger copy. References to records are therefore invalidated by Reserve: callers
// index again after growing.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

using ElementPos = std::uint32_t;

// ElementRecord::flags
inline constexpr std::uint32_t XML_RECORD_FREED = 0x20000;
inline constexpr std::uint32_t XML_RECORD_FIRST_CHILD = 0x80000;
inline constexpr std::uint32_t XML_RECORD_NO_END_TAG = 0x100000;
inline constexpr std::uint32_t XML_RECORD_ERROR_INSIDE = 0x200000;
inline constexpr std::uint32_t XML_RECORD_ILL_FORMED = 0x800000;

struct ElementRecord {
    std::int32_t start;           // offset of the element's "<"
    std::int32_t length;          // to the end of the end tag, or of the start tag without one
    std::int32_t startTagLength;  // characters of the start tag
    std::int32_t endTagLength;    // characters of the end tag; 0 when there is none
    std::uint32_t flags;          // XML_RECORD_*
    std::int32_t level;           // 0 for top-level elements, the parent's level + 1 below
    ElementPos parent;            // 0 for top-level elements
    ElementPos firstChild;        // 0 when the element has no child elements
    ElementPos nextSibling;       // 0 for the last child
    // The previous sibling; for a first child (XML_RECORD_FIRST_CHILD), the parent's last child.
    ElementPos previousSibling;
};

class CXmlElementIndex {
public:
    static constexpr std::uint32_t kSegmentRecords = 65536;

    ElementRecord& operator[](ElementPos pos) {
        return m_segments[pos / kSegmentRecords][pos % kSegmentRecords];
    }
    const ElementRecord& operator[](ElementPos pos) const {
        return m_segments[pos / kSegmentRecords][pos % kSegmentRecords];
    }

    std::uint32_t Capacity() const { return m_capacity; }

    // Grows towards `count` records, by at most one new segment (a partial last segment is
    // filled first). Never shrinks. False when memory is exhausted or the positions are used up.
    bool Reserve(std::uint64_t count);

    // Frees every segment.
    void Release();

private:
    std::vector<std::unique_ptr<ElementRecord[]>> m_segments;
    std::uint32_t m_capacity = 0;
};
