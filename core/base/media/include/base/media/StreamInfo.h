// CStreamInfo: the one implementation of IStreamInfo and IStreamInfoSrc. A stream or a media
// information list describes a stream by filling a StreamDesc (on its stack, if it likes), handing
// it to SetStreamDesc and giving out IStreamInfo. The object keeps its own copies of the
// description and of a separate video format block; its count is interlocked, so any thread may
// hold and release it.
#pragma once

#include <memory>

#include "base/com/Unknown.h"
#include "base/media/StreamInterfaces.h"

class CStreamInfo : public scombase::CUnknown, public IStreamInfo, public IStreamInfoSrc {
public:
    CStreamInfo();

    SCOMBASE_DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;

    // Copies the whole description and makes the video format block a copy of its VideoInfo.
    HRESULT SetStreamDesc(const StreamDesc* desc);
    // Replaces the video format block only.
    HRESULT SetVideoInfo(const VideoInfo* info);

    // IStreamInfo
    INT GetType() override;
    INT GetId() override;
    INT GetFourCC() override;
    INT GetState() override;
    HRESULT GetName(BSTR* name) override;
    HRESULT GetDescription(BSTR* description) override;
    double GetLength() override;
    INT GetBitrate() override;
    AudioInfo* GetAudioInfo() override;
    VideoInfo* GetVideoInfo() override;
    LONGLONG GetPtsStart() override;
    LONGLONG GetPtsOffset() override;

    // IStreamInfoSrc
    VideoInfo* GetSourceVideoInfo() override;
    INT GetExtraValue1() override;
    INT GetExtraValue2() override;

private:
    std::unique_ptr<StreamDesc> m_desc;
    std::unique_ptr<VideoInfo> m_videoFormat;
};
