// CSubPicStreamInfo: one sub-picture stream of a probed media file (ISubPicStreamInfo), made by
// CSubPicStreamInfos from a SubPicStreamRecord of which it keeps its own copy. Read-only once set;
// its count is interlocked.
#pragma once

#include <memory>

#include "base/com/Unknown.h"
#include "base/media/MediaInfoInterfaces.h"
#include "base/media/MediaInfoRecords.h"

class CSubPicStreamInfo : public scombase::CUnknown, public ISubPicStreamInfo {
public:
    explicit CSubPicStreamInfo(IUnknown* outer = nullptr);

    SCOMBASE_DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;

    // Replaces the held copy with a copy of `record`; E_POINTER for null.
    HRESULT SetRecord(const SubPicStreamRecord* record);

    INT GetType() override;
    INT GetStreamID() override;
    INT GetFourCC() override;
    HRESULT GetLanguage(BSTR* language) override;
    HRESULT GetDescription(BSTR* description) override;

private:
    std::unique_ptr<SubPicStreamRecord> m_record;
};
