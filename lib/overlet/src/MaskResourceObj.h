// CMaskResourceObj: one mask of the mask library. A still mask is a picture whose alpha cuts the
// sub-picture into a shape (scaled to the picture's size, kept scaled between frames); an
// animated mask is a video whose frames cut it in turn; the empty mask leaves the picture as it
// is. Masks are made by the mask manager (its folder scan and CreateFromFile); a sub-picture keeps
// a Clone of its own and applies it while rendering, under the sub-picture's lock, so a mask has
// no lock of its own.
#pragma once

#include <string>
#include <vector>

#include "SubPicKernels.h"
#include "base/com/BaseObject.h"
#include "base/com/ComPtr.h"
#include "overlet/OverletInterfaces.h"

class CMaskResourceObj : public IMaskResource, public CBaseObject {
public:
    static constexpr INT kThumbWidth = 80;
    static constexpr INT kThumbHeight = 60;

    // The empty mask ("No Mask").
    static ComPtr<CMaskResourceObj> MakeEmpty();
    // A mask of a file: a still mask when the file is a picture file (by its first bytes), an
    // animated mask when the media-file library opens it as a video, else a still mask that
    // cannot be applied.
    static ComPtr<CMaskResourceObj> MakeFromFile(const std::u16string& path);
    // An animated mask over a video resource: the frame count and rate come from its stream's
    // description. A resource without a usable stream gives a still mask of `path`.
    static ComPtr<CMaskResourceObj> MakeAnimated(const std::u16string& path, IMoxResource* video);

    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override { return AddRefObject(); }
    ULONG Release() override { return ReleaseObject(); }

    HRESULT SetName(LPCWSTR name) override;
    HRESULT GetName(BSTR* name) override;
    HRESULT GetType(INT* type) override;
    HRESULT GetThumbnail(IThumbnail** thumbnail) override;
    HRESULT CreateMediaStream(IMediaStream** out, IMediaStream** audio) override;

    HRESULT Clone(IMaskResource** copy) override;
    HRESULT GetPath(BSTR* path) override;
    HRESULT SetMaskParams(INT value, INT ignored, float centreX, float centreY, float width,
                          float height) override;
    HRESULT GetMaskParams(MaskParams* params) override;
    HRESULT ApplyMask(PixImage* target, PixImage* source, INT index, INT count) override;
    HRESULT ReleaseCache() override;

    INT Kind() const { return m_kind; }
    // A still mask's alphas scaled to width x height (rows one after another), null for another
    // kind or a picture that cannot be had; and the columns of each row that it lets something
    // through.
    const BYTE* StillMaskAlphas(INT width, INT height);
    const std::vector<subpic::RowSpan>& StillMaskSpans() const { return m_scaledSpans; }
    INT FrameCount() const { return m_frameCount; }

private:
    CMaskResourceObj() = default;

    // The source cut by the scaled mask (which has the source's size) into the target.
    HRESULT ApplyStill(PixImage* target, PixImage* source);
    HRESULT ApplyAnimated(PixImage* target, PixImage* source, INT index);
    // The mask picture at the source's size, loaded and scaled when missing or of another size.
    bool ScaledMaskFor(INT width, INT height);
    // The video frame for `index`, or null when none can be taken.
    const MediaSample* TakeFrame(INT index);
    bool OpenAnimationStream();
    const MediaSample* ReadFrame();
    std::u16string ThumbnailPath() const;

    INT m_kind = kMaskStill;
    std::u16string m_name;
    std::u16string m_path;
    MaskParams m_params{1, 75, 0.5f, 0.5f, 0.75f, 1.0f};
    OwnedPicture m_scaledMask;
    std::vector<BYTE> m_scaledAlphas;
    std::vector<subpic::RowSpan> m_scaledSpans;
    ComPtr<IThumbnail> m_thumbnail;
    ComPtr<IMoxResource> m_animationSource;
    ComPtr<IMediaStream> m_animationStream;
    INT m_currentFrame = -1;
    INT m_frameCount = -1;
    double m_frameRate = 0.0;
    // The frame last taken, owned by the stream; the stream is advanced past it only before the
    // next frame is read, so the sample stays valid while it is applied.
    const MediaSample* m_currentSample = nullptr;
    bool m_advancePending = false;
};
