// CProgramInfo: one program of a probed media file (IProgramInfo), made by CProgramInfos. It keeps
// its own deep copy of a ProgramInfoRecord (arrays included) and one list per stream kind, each
// null when the program has no stream of that kind. Read-only once set; its count is interlocked.
#pragma once

#include <memory>
#include <vector>

#include "base/com/Unknown.h"
#include "base/media/MediaInfoInterfaces.h"
#include "base/media/MediaInfoRecords.h"
#include "base/media/StreamInfos.h"
#include "base/media/SubPicStreamInfos.h"

class CProgramInfo : public scombase::CUnknown, public IProgramInfo {
public:
    explicit CProgramInfo(IUnknown* outer = nullptr);
    ~CProgramInfo() override;

    SCOMBASE_DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;

    // Replaces the held copy and the lists. E_POINTER for null; E_INVALIDARG for a negative count
    // or a missing array behind a positive one. On failure nothing changes.
    HRESULT SetRecord(const ProgramInfoRecord* record);

    INT GetNumber() override;
    INT GetID() override;
    double GetLength() override;
    INT GetBitrate() override;
    INT GetTimeStampReferenceStreamID() override;
    HRESULT GetVideoStreams(IStreamInfos** streams) override;
    HRESULT GetAudioStreams(IStreamInfos** streams) override;
    HRESULT GetSubPicStreams(ISubPicStreamInfos** streams) override;

private:
    struct Copy {
        ProgramInfoRecord record{};
        std::vector<StreamDesc> video;
        std::vector<StreamDesc> audio;
        std::vector<SubPicStreamRecord> subPictures;
    };

    void ReleaseLists();

    std::unique_ptr<Copy> m_copy;
    CStreamInfos* m_videoStreams = nullptr;
    CStreamInfos* m_audioStreams = nullptr;
    CSubPicStreamInfos* m_subPicStreams = nullptr;
};
