// CVideoResizer: the factory's resizer stage. It hands out the input's frames at a set size as
// planar 4:2:0 (strides w and (w + 1) / 2), in one buffer it reuses; a planar input frame that
// already has the output size is handed on as it is. Input frames may be planar 4:2:0 or 32-bit
// bitmaps; bottom-up bitmaps come out upright. Scaling is libyuv's.
#pragma once

#include <atomic>
#include <vector>

#include "ResizePlan.h"
#include "Stage.h"
#include "factorion/StageInterfaces.h"

class CVideoResizer final : public CStage<VideoPins, IVideoResizer, IID_IVideoResizer> {
public:
    static constexpr INT kMaxSide = 8192;

    // IVideoResizer
    HRESULT SetSize(INT width, INT height) override;
    HRESULT Unused4() override { return E_NOTIMPL; }
    HRESULT SetResizeStyle(INT style) override;
    HRESULT Unused6() override { return E_NOTIMPL; }
    HRESULT SetInterpolation(INT filter) override;

    MediaSample* GetSample() override;

private:
    struct Size {
        INT width;
        INT height;
    };

    void Describe(StreamDesc& desc) override;
    Size OutputSizeFor(INT inputWidth, INT inputHeight) const;
    MediaSample* Resize(MediaSample& input);
    // The input frame as planar 4:2:0: itself, or a bitmap converted into m_converted.
    const PlanarFrame* PlanarInput(const MediaSample& input);
    double InputDisplayAspect() const;
    void Scale(const PlanarFrame& input, const ResizePlan& plan);

    // width << 32 | height; 0 for the input's own size. One word, so a setter on another thread
    // never shows half a size.
    std::atomic<std::uint64_t> m_size{0};
    std::atomic<INT> m_style{RESIZE_STYLE_STRETCH};
    std::atomic<INT> m_filter{RESIZE_FILTER_AUTO};

    std::vector<BYTE> m_buffer;
    MediaSample m_output{};
    std::vector<BYTE> m_convertedBuffer;
    MediaSample m_converted{};
};
