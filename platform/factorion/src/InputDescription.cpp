/*
 * Reads a stream's description through its getters into a plain record, and its length into a
 * number that needs no further checks.
 */
#include "InputDescription.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "base/com/Bstr.h"
#include "base/com/ComPtr.h"

namespace {

// The text of a BSTR getter into a fixed field, cut to fit; empty when the stream gives none.
template <std::size_t capacity>
void CopyText(IStreamInfo* info, HRESULT (IStreamInfo::*getter)(BSTR*), WCHAR (&field)[capacity]) {
    Bstr text;
    if (FAILED((info->*getter)(text.Put()))) return;
    // At most capacity - 1 characters are copied. The record was zeroed first, so the text stays
    // terminated: with a capacity of 4, "abcdef" becomes "abc".
    const std::u16string_view view = text.View();
    std::copy_n(view.data(), std::min(view.size(), capacity - 1), field);
}

}  // namespace

StreamDesc ReadStreamDesc(IStreamInfo* info) {
    StreamDesc desc{};
    desc.StreamType = info->GetType();
    desc.StreamID = info->GetId();
    desc.FourCC = info->GetFourCC();
    desc.State = info->GetState();
    CopyText(info, &IStreamInfo::GetName, desc.Name);
    CopyText(info, &IStreamInfo::GetDescription, desc.Description);
    desc.StreamLength = info->GetLength();
    desc.Bitrate = info->GetBitrate();
    if (const VideoInfo* video = info->GetVideoInfo()) desc.VideoInfo = *video;
    // The stream's own format is the default for the source's; a stream that offers IStreamInfoSrc
    // and gives a source format replaces it below.
    desc.SourceVideoInfo = desc.VideoInfo;
    if (const AudioInfo* audio = info->GetAudioInfo()) desc.AudioInfo = *audio;
    desc.ptsStart = info->GetPtsStart();
    desc.ptsOffset = info->GetPtsOffset();
    ComPtr<IStreamInfoSrc> source;
    if (SUCCEEDED(info->QueryInterface(IID_IStreamInfoSrc, source.PutVoid())) && source) {
        // A null here keeps the default set above, so SourceVideoInfo is not wiped by a source
        // without a format.
        if (const VideoInfo* video = source->GetSourceVideoInfo()) desc.SourceVideoInfo = *video;
        desc.ExtraValue1 = source->GetExtraValue1();
        desc.ExtraValue2 = source->GetExtraValue2();
    }
    return desc;
}

double InputLength(IMediaStream* stream) {
    ComPtr<IStreamInfo> info;
    if (!stream || FAILED(stream->GetStreamInfo(info.Put())) || !info) return 0.0;
    const double length = info->GetLength();
    return std::isfinite(length) && length > 0.0 ? length : 0.0;
}
