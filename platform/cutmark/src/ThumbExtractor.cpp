/*
 * Chooses one frame of a video stream as its thumbnail and turns it into a thumbnail object on
 * request. Prepare seeks through the candidate times of a search rule, scores the usable frames by
 * brightness spread and has KeepFrame copy each new best, so the choice no longer depends on the
 * stream's buffers. Two members belong together: m_picked owns the plane bytes and m_frame points
 * into them. GetThumbnail reads that pair, so it needs a successful Prepare first.
 */
#include "ThumbExtractor.h"

#include <cstring>
#include <new>

#include "FrameChoice.h"
#include "base/com/ComPtr.h"
#include "base/picture/ThumbnailObj.h"
#include "cutmark/Cutmark.h"
#include "win/guard.h"

namespace {

int Half(int size) {
    // Rounds up, so an odd size keeps its last chroma column or row: 5 gives 3, 4 gives 2.
    return (size + 1) / 2;
}

bool IsPlanarVideo(const MediaSample* sample) {
    return sample && sample->kind == SAMPLE_KIND_VIDEO &&
           sample->planar.layout == SAMPLE_LAYOUT_PLANAR && sample->planar.y && sample->planar.u &&
           sample->planar.v && sample->planar.width > 0 && sample->planar.height > 0;
}

// Packs the rows without padding: the source moves on by its stride, the target by the width
// alone.
void CopyPlane(const BYTE* source, int sourceStride, BYTE* target, int width, int height) {
    for (int row = 0; row < height; ++row)
        std::memcpy(target + static_cast<std::size_t>(row) * width,
                    source + static_cast<std::ptrdiff_t>(row) * sourceStride, width);
}

}  // namespace

HRESULT CThumbExtractor::QueryInterface(REFIID iid, void** out) {
    return AnswerQueryInterface(iid, out,
                                {{IID_IThumbExtractor, static_cast<IThumbExtractor*>(this)}});
}

void CThumbExtractor::KeepFrame(const MediaSample& sample) {
    const PlanarFrame& from = sample.planar;
    const std::size_t lumaSize = std::size_t(from.width) * from.height;
    const std::size_t chromaSize = std::size_t(Half(from.width)) * Half(from.height);
    // V comes before U: for 160 x 120 the planes start at bytes 0, 19200 and 24000. Running out of
    // memory here throws before m_frame is touched, and Prepare's guard catches it.
    m_picked.assign(lumaSize + 2 * chromaSize + SAMPLE_SPARE_BYTES, 0);
    m_frame = sample;
    PlanarFrame& to = m_frame.planar;
    to.y = m_picked.data();
    to.v = m_picked.data() + lumaSize;
    to.u = m_picked.data() + lumaSize + chromaSize;
    to.alpha = nullptr;
    to.yStride = from.width;
    to.uStride = to.vStride = Half(from.width);
    CopyPlane(from.y, from.yStride, to.y, from.width, from.height);
    CopyPlane(from.u, from.uStride, to.u, Half(from.width), Half(from.height));
    CopyPlane(from.v, from.vStride, to.v, Half(from.width), Half(from.height));
}

HRESULT CThumbExtractor::Prepare(IMediaStream* stream, INT flag) {
    if (!stream) return E_POINTER;
    if (flag != THUMB_FOR_CLIP && flag != THUMB_FOR_RESOURCE) return E_INVALIDARG;
    double length = 0.0;
    ComPtr<IStreamInfo> info;
    if (SUCCEEDED(stream->GetStreamInfo(info.Put())) && info) length = info->GetLength();
    const int rule = SearchRule(flag, length);
    std::vector<BYTE> previous;
    // The swap keeps the old buffer at its address, so the pointers in previousFrame stay good for
    // going back.
    previous.swap(m_picked);
    const MediaSample previousFrame = m_frame;
    // Below a blank frame's spread of 0.0, so a blank frame can still be picked when nothing
    // better turns up.
    double bestSpread = -1.0;
    // Running out of memory for a copy ends the search as if no frame had been found.
    const bool searched = win::GuardedCall(false, [&] {
        for (double time : CandidateTimes(rule, length)) {
            if (stream->Seek(time, 0) < 0.0) continue;
            const MediaSample* sample = stream->GetSample();
            if (!IsPlanarVideo(sample)) continue;
            const double spread = BrightnessSpread(sample->planar);
            if (IsBetterCandidate(rule, spread, bestSpread)) {
                KeepFrame(*sample);
                bestSpread = spread;
            }
            if (EndsSearch(rule, spread)) break;
        }
        return true;
    });
    // An earlier candidate may already have been kept when a later copy failed; the reset makes
    // the old choice return.
    if (!searched) bestSpread = -1.0;
    stream->Seek(0.0, 0);
    if (bestSpread < 0.0) {
        m_picked.swap(previous);
        m_frame = previousFrame;
        return E_FAIL;
    }
    return S_OK;
}

HRESULT CThumbExtractor::GetThumbnail(IThumbnail** thumbnail) {
    if (!thumbnail) return E_POINTER;
    *thumbnail = nullptr;
    if (m_picked.empty()) return E_FAIL;
    auto* made = new (std::nothrow) CThumbnailObj;
    if (!made) return E_OUTOFMEMORY;
    ComPtr<IThumbnail> holder(made);
    const HRESULT hr = holder->MakeFromSample(&m_frame);
    if (FAILED(hr)) return hr;
    *thumbnail = holder.Detach();
    return S_OK;
}

extern "C" HRESULT CreateThumbExtractor(IThumbExtractor** extractor) {
    if (!extractor) return E_POINTER;
    *extractor = nullptr;
    auto* made = new (std::nothrow) CThumbExtractor;
    if (!made) return E_OUTOFMEMORY;
    made->AddRef();
    *extractor = made;
    return S_OK;
}
