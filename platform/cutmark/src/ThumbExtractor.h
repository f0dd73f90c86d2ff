// CThumbExtractor: the scene library's thumbnail extractor (IThumbExtractor), handed out by
// CreateThumbExtractor. Prepare reads the frames that FrameChoice names for the purpose from a
// video stream and keeps its own copy of the chosen one (a planar YUV 4:2:0 MediaSample laid out
// as streams lay theirs out); GetThumbnail hands that frame out as a new CThumbnailObj of the
// base's default nominal size (the caller sizes it to its own needs). One thread at a time.
#pragma once

#include <vector>

#include "base/com/BaseObject.h"
#include "base/resource/MediaFileInterfaces.h"

class CThumbExtractor : public IThumbExtractor, public CBaseObject {
public:
    ULONG AddRef() override { return AddRefObject(); }
    ULONG Release() override { return ReleaseObject(); }
    HRESULT QueryInterface(REFIID iid, void** out) override;

    // E_POINTER for a null stream, E_INVALIDARG for an unknown flag, E_FAIL when the stream
    // gives no planar frame at any time looked at. On failure the frame picked before is kept.
    HRESULT Prepare(IMediaStream* stream, INT flag) override;
    // E_POINTER for a null out-pointer, E_FAIL before a successful Prepare.
    HRESULT GetThumbnail(IThumbnail** thumbnail) override;

    // The frame picked by the latest successful Prepare; null before one.
    const MediaSample* PickedFrame() const { return m_picked.empty() ? nullptr : &m_frame; }

private:
    // Copies a planar frame into m_frame and m_picked.
    void KeepFrame(const MediaSample& sample);

    std::vector<BYTE> m_picked;  // the copy's planes
    MediaSample m_frame{};
};
