// CMediaEncParam: the converter's encoder parameters (IMediaEncParam). It keeps the container
// code and copies of the video and audio parts of a TEncParams record; the converter reads them
// as one record when a run starts. Setters and the reading converter may be on different
// threads, so a lock guards the record.
#pragma once

#include <mutex>

#include "base/com/Unknown.h"
#include "factorion/ConverterInterfaces.h"

class CMediaEncParam final : public scombase::CUnknown, public IMediaEncParam {
public:
    CMediaEncParam();

    SCOMBASE_DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;

    HRESULT SetContainer(DWORD code) override;
    HRESULT Unused4() override { return E_NOTIMPL; }
    HRESULT Unused5() override { return E_NOTIMPL; }
    HRESULT Unused6() override { return E_NOTIMPL; }
    HRESULT Unused7() override { return E_NOTIMPL; }
    HRESULT Unused8() override { return E_NOTIMPL; }
    HRESULT SetStreamParams(INT kind, const TEncStreamDesc* desc) override;

    // The record as set so far: zero where nothing was set.
    TEncParams Record() const;

private:
    mutable std::mutex m_lock;
    TEncParams m_record;
};
