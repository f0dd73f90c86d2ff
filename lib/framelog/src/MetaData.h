// CMetaData: the read-only view of a frame metadata file. It reads the whole file once, finds a
// frame's records by jumping near the frame number, tells for a group the span in which it is
// shown (computed once per group), and makes the metadata resources the sub-pictures read.
#pragma once

#include <string>
#include <vector>

#include "base/com/BaseObject.h"
#include "framelog/MetaDataInterfaces.h"

class CByteStreamReader;

class CMetaData : public IMetaDataFile, public CBaseObject {
public:
    // Reads the file; IsUsable tells whether it could be read and gives a frame rate a file may
    // have (a file that does not is refused with a trace line naming it).
    explicit CMetaData(const std::u16string& path);
    // Reads the bytes of a file from any stream, as the file would be read; `name` names it in
    // the trace line of a refusal.
    CMetaData(CByteStreamReader& reader, const std::u16string& name);

    bool IsUsable() const { return m_usable; }

    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override { return AddRefObject(); }
    ULONG Release() override { return ReleaseObject(); }

    HRESULT GetFirstRecord(const FlgRecord** record) override;
    HRESULT GetEndRecord(const FlgRecord** record) override;
    HRESULT FindFrame(UINT frame, const FlgRecord** record) override;
    HRESULT GetRecordCount(INT* count) override;
    HRESULT GetLastFrame(UINT* frame) override;
    HRESULT CreateResource(INT frameOffset, INT endFrame, IMetaDataResource** resource) override;
    HRESULT GetHeader(const FlgHeader** header) override;
    HRESULT GetGroupTimeRange(INT group, LONGLONG* startMs, LONGLONG* endMs) override;

private:
    struct GroupRange {
        INT group;
        LONGLONG startMs;
        LONGLONG endMs;
    };

    void Read(CByteStreamReader& reader, const std::u16string& name);
    LONGLONG FrameToMs(std::uint32_t frame) const;

    bool m_usable = false;
    // The records' frames never go down: a frame's first record is found by halving.
    bool m_inFrameOrder = false;
    FlgHeader m_header{};
    std::vector<FlgRecord> m_records;
    std::vector<GroupRange> m_rangeCache;
};
