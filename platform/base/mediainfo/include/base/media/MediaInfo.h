// CMediaInfo: the media information of one media file (IMediaInfo), built from a MediaInfoRecord.
// The stream factory makes one for each file it probes; the media-file library makes one when it
// restores a resource from its list, and one without a record for a still picture. It holds the
// media-information library's copy of the record (MFIClone, freed with MFIRelease) and the program
// list. Read-only once set; its count is interlocked. Link QuellaryMediaInfo to use it.
#pragma once

#include "base/com/Unknown.h"
#include "base/media/MediaInfoInterfaces.h"
#include "base/media/MediaInfoRecords.h"
#include "base/media/ProgramInfos.h"

class CMediaInfo : public scombase::CUnknown, public IMediaInfo {
public:
    explicit CMediaInfo(IUnknown* outer = nullptr);
    ~CMediaInfo() override;

    SCOMBASE_DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;

    // Keeps a deep copy of `record` and rebuilds the program list from it. The caller keeps its
    // record. E_POINTER for null; E_INVALIDARG for a record whose counts and arrays disagree.
    // On failure nothing changes.
    HRESULT SetRecord(const MediaInfoRecord* record);

    UINT GetFourCC() override;
    HRESULT GetFileName(BSTR* name) override;
    HRESULT GetDescription(BSTR* description) override;
    double GetLength() override;
    INT GetBitrate() override;
    HRESULT GetPrograms(IProgramInfos** programs) override;
    INT GetAVScanType() override;

private:
    MediaInfoRecord* m_record = nullptr;  // owned by the media-information library
    CProgramInfos* m_programs = nullptr;
};
