/*
 * Loads frame metadata into memory once and answers queries on its records. Both constructors go
 * through Read, which checks the header, takes the records and notes whether they are in frame
 * order. FindFrame chooses its search by that order, and GetGroupTimeRange scans for a group's
 * shown span and keeps it in m_rangeCache. The records do not change after loading, so cached
 * ranges stay right.
 */
#include "MetaData.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

#include "FileReader.h"
#include "MetaDataResource.h"
#include "base/com/Trace.h"
#include "win/codepage.h"

namespace {
// A group whose shown records are separated by at most this many other records keeps one range.
constexpr int kBridgedGap = 3;
}  // namespace

CMetaData::CMetaData(const std::u16string& path) {
    CFileReader reader(path);
    if (reader.IsOpen()) Read(reader, path);
}

CMetaData::CMetaData(CByteStreamReader& reader, const std::u16string& name) {
    Read(reader, name);
}

void CMetaData::Read(CByteStreamReader& reader, const std::u16string& name) {
    if (reader.ReadBytes(&m_header, sizeof m_header) != sizeof m_header) {
        TRACE_LINE(u"frame metadata %s refused: shorter than its header", name.c_str());
        return;
    }
    // FrameToMs divides by this rate, so it is checked before the view counts as usable.
    if (!IsFlgFrameRate(m_header.frameRate)) {
        char rate[32];
        std::snprintf(rate, sizeof rate, "%g", double(m_header.frameRate));
        TRACE_LINE(u"frame metadata %s refused: its frame rate %s fps is outside %d to %d",
                   name.c_str(), win::Utf8ToUtf16(rate).c_str(), int(FLG_MIN_FRAME_RATE),
                   int(FLG_MAX_FRAME_RATE));
        return;
    }
    m_usable = true;
    // The record count is the header's word, but never more than the file really holds.
    const std::uint64_t available = (reader.GetFileSize() - sizeof m_header) / sizeof(FlgRecord);
    // A header claiming 1000 records in a file with room for 10 gives 10, so a wrong count does
    // not size the buffer.
    const std::size_t count =
        static_cast<std::size_t>(std::min<std::uint64_t>(m_header.recordCount, available));
    m_records.resize(count);
    const std::size_t bytes = count * sizeof(FlgRecord);
    // A short read cuts the list to the whole records that arrived.
    m_records.resize(reader.ReadBytes(m_records.data(), static_cast<std::uint32_t>(bytes)) /
                     sizeof(FlgRecord));
    m_inFrameOrder =
        std::is_sorted(m_records.begin(), m_records.end(),
                       [](const FlgRecord& a, const FlgRecord& b) { return a.frame < b.frame; });
}

HRESULT CMetaData::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_FAIL;
    return AnswerQueryInterface(iid, out, {{IID_IMetaDataFile, static_cast<IMetaDataFile*>(this)}},
                                E_FAIL);
}

HRESULT CMetaData::GetFirstRecord(const FlgRecord** record) {
    if (!record) return E_POINTER;
    *record = m_records.data();
    return S_OK;
}

HRESULT CMetaData::GetEndRecord(const FlgRecord** record) {
    if (!record) return E_POINTER;
    *record = m_records.data() + m_records.size();
    return S_OK;
}

HRESULT CMetaData::FindFrame(UINT frame, const FlgRecord** record) {
    if (!record) return E_POINTER;
    const std::size_t count = m_records.size();
    if (count == 0) return E_FAIL;
    // The binary search stops at the first record not below the frame: with frames 0, 0, 1, 1, 3,
    // frame 1 gives index 2, while frame 2 stops at the 3 and fails.
    if (m_inFrameOrder) {
        const auto first =
            std::lower_bound(m_records.begin(), m_records.end(), frame,
                             [](const FlgRecord& r, UINT wanted) { return r.frame < wanted; });
        if (first == m_records.end() || first->frame != frame) return E_FAIL;
        *record = &*first;
        return S_OK;
    }
    // Out of frame order, the walk takes every frame from 0 to have a record, so that a frame's
    // first record lies at an index no lower than its number: it starts there and steps back
    // until below the frame, then forward to it.
    std::size_t i = std::min<std::size_t>({frame, m_records.back().frame, count - 1});
    // With frames 0, 2, 1, 3 and frame 1 wanted, i starts at 1, is set to 0 because a step of two
    // would wrap, and the forward walk then finds index 2.
    while (m_records[i].frame >= frame) {
        if (i < 2) {
            i = 0;
            break;
        }
        i -= 2;
    }
    while (i < count && m_records[i].frame != frame) ++i;
    if (i == count) return E_FAIL;
    *record = &m_records[i];
    return S_OK;
}

HRESULT CMetaData::GetRecordCount(INT* count) {
    if (!count) return E_POINTER;
    *count = static_cast<INT>(m_records.size());
    return S_OK;
}

HRESULT CMetaData::GetLastFrame(UINT* frame) {
    if (!frame) return E_POINTER;
    if (m_records.empty()) return E_FAIL;
    *frame = m_records.back().frame;
    return S_OK;
}

HRESULT CMetaData::CreateResource(INT frameOffset, INT endFrame, IMetaDataResource** resource) {
    if (!resource) return E_POINTER;
    auto* created = new (std::nothrow) CMetaDataResource(this, frameOffset, endFrame);
    if (!created) return E_OUTOFMEMORY;
    *resource = created;
    // This is the caller's reference; the out-pointer is written only once the resource exists.
    created->AddRef();
    return S_OK;
}

HRESULT CMetaData::GetHeader(const FlgHeader** header) {
    if (!header) return E_POINTER;
    *header = &m_header;
    return S_OK;
}

LONGLONG CMetaData::FrameToMs(std::uint32_t frame) const {
    // Truncates to whole ms: at 25 fps frame 10 gives 400, at 30 fps frame 1 gives 33.
    return static_cast<LONGLONG>(std::trunc(frame / double(m_header.frameRate) * 1000.0));
}

HRESULT CMetaData::GetGroupTimeRange(INT group, LONGLONG* startMs, LONGLONG* endMs) {
    if (!startMs || !endMs) return E_POINTER;
    // Only ranges that were found are cached, so a group that is never shown is scanned for again
    // on each call.
    const auto cached = std::find_if(m_rangeCache.begin(), m_rangeCache.end(),
                                     [group](const GroupRange& r) { return r.group == group; });
    if (cached != m_rangeCache.end()) {
        *startMs = cached->startMs;
        *endMs = cached->endMs;
        return S_OK;
    }
    const auto shown = [group](const FlgRecord& r) {
        return r.group == group && r.visibility != FLG_HIDDEN;
    };
    const auto first = std::find_if(m_records.begin(), m_records.end(), shown);
    if (first == m_records.end()) return E_FAIL;
    auto lastMatch = first;
    int gap = 0;
    // The gap counts records, not frames, and includes the group's own hidden ones. After three
    // others a shown record still extends the range and resets the gap; a fourth ends the scan, so
    // later appearances of the group are left out.
    for (auto r = std::next(first); r != m_records.end() && gap <= kBridgedGap; ++r) {
        if (shown(*r)) {
            lastMatch = r;
            gap = 0;
        } else {
            ++gap;
        }
    }
    // The end is the time at which the last shown frame starts: frames 10 to 50 at 25 fps give 400
    // to 2000, and a single frame gives equal times.
    const GroupRange range{group, FrameToMs(first->frame), FrameToMs(lastMatch->frame)};
    m_rangeCache.push_back(range);
    *startMs = range.startMs;
    *endMs = range.endMs;
    return S_OK;
}
