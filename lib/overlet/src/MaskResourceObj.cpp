/*
 * Makes still, animated and empty masks and cuts pictures with them. The factories record the
 * kind, path and video details; the pixel work waits for ApplyMask, which scales a still mask's
 * picture through ScaledMaskFor or takes a video frame through TakeFrame. Both results are kept in
 * the object, the scaled picture by its size and the frame by its number, until ReleaseCache drops
 * them. The kept frame pointer belongs to the open stream, so the two have to be dropped together.
 */
#include "MaskResourceObj.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "NeighbourManagers.h"
#include "OverletFiles.h"
#include "SubPicKernels.h"
#include "base/com/Bstr.h"
#include "base/picture/ThumbnailObj.h"
#include "win/guard.h"

namespace {

constexpr char16_t kEmptyMaskPicture[] = u"No Mask.png";
constexpr char16_t kThumbSuffix[] = u"Thumb.png";
constexpr float kMinMaskSize = 0.02f;
constexpr double kMinFrameRate = 0.01;

}  // namespace

// Path and name stay empty. The manager's IsEmptyMask relies on the empty path to know this mask.
ComPtr<CMaskResourceObj> CMaskResourceObj::MakeEmpty() {
    ComPtr<CMaskResourceObj> mask(new CMaskResourceObj);
    mask->m_kind = kMaskEmpty;
    return mask;
}

ComPtr<CMaskResourceObj> CMaskResourceObj::MakeFromFile(const std::u16string& path) {
    // Told from the file's first bytes: the library's set-up makes every mask, and the picture
    // itself is decoded only when the mask is first applied.
    if (!PixIsPictureFile(path.c_str())) {
        ComPtr<IMoxResource> video = OpenMediaFile(path);
        // Starts at a value that is not taken for a video, so only a successful GetType can lead
        // to MakeAnimated.
        INT type = -1;
        if (video && SUCCEEDED(video->GetType(&type)) && type == RESTYPE_VIDEO)
            return MakeAnimated(path, video.Get());
    }
    ComPtr<CMaskResourceObj> mask(new CMaskResourceObj);
    mask->m_path = path;
    mask->m_name = overlet::WithoutExtension(overlet::NamePart(path));
    return mask;
}

ComPtr<CMaskResourceObj> CMaskResourceObj::MakeAnimated(const std::u16string& path,
                                                        IMoxResource* video) {
    ComPtr<CMaskResourceObj> mask(new CMaskResourceObj);
    mask->m_path = path;
    mask->m_name = overlet::WithoutExtension(overlet::NamePart(path));
    ComPtr<IMediaStream> stream;
    ComPtr<IStreamInfo> info;
    // Kind is still kMaskStill here, with path and name already set, so this early return gives a
    // still mask. The stream opened here only supplies the description and is let go on return;
    // OpenAnimationStream makes the one that frames are read from.
    if (!video || FAILED(video->CreateMediaStream(stream.Put(), nullptr)) || !stream ||
        FAILED(stream->GetStreamInfo(info.Put())) || !info || !info->GetVideoInfo())
        return mask;
    const VideoInfo& format = *info->GetVideoInfo();
    mask->m_kind = kMaskAnimated;
    mask->m_frameCount = format.TotalFrame;
    mask->m_frameRate = format.FrameRate;
    mask->m_animationSource = ComPtr<IMoxResource>(video);
    mask->m_currentFrame = 0;
    return mask;
}

HRESULT CMaskResourceObj::QueryInterface(REFIID iid, void** out) {
    return AnswerQueryInterface(iid, out,
                                {{IID_IMoxResource, static_cast<IMoxResource*>(this)},
                                 {IID_IMaskResource, static_cast<IMaskResource*>(this)}});
}

HRESULT CMaskResourceObj::SetName(LPCWSTR name) {
    if (!name) return E_FAIL;
    return win::GuardedCall([&] {
        m_name = name;
        return S_OK;
    });
}

HRESULT CMaskResourceObj::GetName(BSTR* name) {
    if (!name) return E_FAIL;
    *name = SysAllocStringLen(m_name.data(), static_cast<UINT>(m_name.size()));
    // SysAllocStringLen gives a non-null BSTR even for an empty name, so null means only that
    // memory ran out. The caller frees the string.
    return *name ? S_OK : E_OUTOFMEMORY;
}

HRESULT CMaskResourceObj::GetType(INT* type) {
    if (!type) return E_FAIL;
    *type = RESTYPE_MASK;
    return S_OK;
}

std::u16string CMaskResourceObj::ThumbnailPath() const {
    if (m_kind == kMaskEmpty) return overlet::ProgramFile(overlet::kMasksFolder, kEmptyMaskPicture);
    // For "/m/Star.png" this is "/m/StarThumb.png", the very name the manager's folder scan leaves
    // out. Without such a file the mask picture serves as its own thumbnail.
    const std::u16string own =
        overlet::JoinPath(overlet::FolderPart(m_path),
                          overlet::WithoutExtension(overlet::NamePart(m_path)) + kThumbSuffix);
    return overlet::IsRegularFile(own) ? own : m_path;
}

HRESULT CMaskResourceObj::GetThumbnail(IThumbnail** thumbnail) {
    if (!thumbnail) return E_FAIL;
    // The video resource supplies its own clip thumbnail, so m_thumbnail is not used for an
    // animated mask.
    if (m_kind == kMaskAnimated) {
        ComPtr<IAVFileResource> file;
        if (FAILED(m_animationSource.As(IID_IAVFileResource, file))) return E_FAIL;
        return file->GetClipThumbnail(thumbnail);
    }
    return win::GuardedCall([&] {
        if (!m_thumbnail) {
            ComPtr<IThumbnail> made(new CThumbnailObj(kThumbWidth, kThumbHeight));
            const HRESULT result = made->SetPath(ThumbnailPath().c_str());
            if (FAILED(result)) return result;
            // Kept only once SetPath has succeeded, so a failed attempt is made again at the next
            // call instead of leaving a broken thumbnail behind.
            m_thumbnail = made;
        }
        return m_thumbnail.CopyTo(thumbnail);
    });
}

HRESULT CMaskResourceObj::CreateMediaStream(IMediaStream**, IMediaStream**) {
    return E_NOTIMPL;
}

// The copy shares the thumbnail and the video resource but gets no scaled picture, stream or
// sample. It builds those itself when first applied, so reading frames through one mask does not
// move the other's stream, and no sample pointer is held without its stream.
HRESULT CMaskResourceObj::Clone(IMaskResource** copy) {
    if (!copy) return E_FAIL;
    return win::GuardedCall([&] {
        ComPtr<CMaskResourceObj> clone(new CMaskResourceObj);
        clone->m_kind = m_kind;
        clone->m_params = m_params;
        clone->m_name = m_name;
        clone->m_path = m_path;
        clone->m_frameCount = m_frameCount;
        clone->m_currentFrame = m_currentFrame;
        clone->m_frameRate = m_frameRate;
        clone->m_thumbnail = m_thumbnail;
        clone->m_animationSource = m_animationSource;
        *copy = clone.Detach();
        return S_OK;
    });
}

HRESULT CMaskResourceObj::GetPath(BSTR* path) {
    if (!path) return E_FAIL;
    *path = SysAllocStringLen(m_path.data(), static_cast<UINT>(m_path.size()));
    return *path ? S_OK : E_OUTOFMEMORY;
}

HRESULT CMaskResourceObj::SetMaskParams(INT value, INT, float centreX, float centreY, float width,
                                        float height) {
    const auto size = [](float v) { return std::clamp(v, kMinMaskSize, 1.0f); };
    // Keeps the whole mask inside the picture, in fractions of its size. With an extent of 0.5 the
    // centre may lie from 0.25 to 0.75, so 0.1 becomes 0.25; with an extent of 1 only 0.5 is left.
    const auto centre = [](float c, float extent) {
        return std::max(extent / 2, std::min(c, 1 - extent / 2));
    };
    m_params.value = value;
    m_params.secondValue = 0;
    // The sizes are limited before the centres, which are worked out from the limited values: a
    // width of 0 becomes 0.02, and its centre may then lie from 0.01 to 0.99.
    m_params.width = size(width);
    m_params.height = size(height);
    m_params.centreX = centre(centreX, m_params.width);
    m_params.centreY = centre(centreY, m_params.height);
    return S_OK;
}

HRESULT CMaskResourceObj::GetMaskParams(MaskParams* params) {
    if (!params) return E_FAIL;
    *params = m_params;
    return S_OK;
}

HRESULT CMaskResourceObj::ApplyMask(PixImage* target, PixImage* source, INT index, INT) {
    if (!target || !source || !PixBits(source)) return E_FAIL;
    return win::GuardedCall([&] {
        // ScaledMaskFor has to succeed before ApplyStill runs, because ApplyStill reads
        // m_scaledMask unchecked and counts on it having the source's size.
        if (m_kind == kMaskStill && ScaledMaskFor(PixWidth(source), PixHeight(source)))
            return ApplyStill(target, source);
        // What cannot be masked is handed on whole: a still mask whose picture cannot be had
        // answers E_FAIL rather than making the picture vanish.
        if (!PixCopy(target, source)) return E_FAIL;
        if (m_kind == kMaskEmpty) return S_OK;
        return m_kind == kMaskAnimated ? ApplyAnimated(target, source, index) : E_FAIL;
    });
}

// The pointer leads into m_scaledAlphas, so it holds only until the mask is asked for another size
// or ReleaseCache is called. A successful call also brings the spans behind StillMaskSpans up to
// date.
const BYTE* CMaskResourceObj::StillMaskAlphas(INT width, INT height) {
    return m_kind == kMaskStill && ScaledMaskFor(width, height) ? m_scaledAlphas.data() : nullptr;
}

bool CMaskResourceObj::ScaledMaskFor(INT width, INT height) {
    if (m_scaledMask && PixWidth(m_scaledMask.get()) == width &&
        PixHeight(m_scaledMask.get()) == height)
        return true;
    // All three caches describe the same scaled picture and are dropped together, so a failed load
    // leaves none of them from the old size. With m_scaledMask empty, the next call tries the file
    // again.
    m_scaledMask.reset();
    m_scaledAlphas.clear();
    m_scaledSpans.clear();
    OwnedPicture loaded(PixCreate());
    if (!loaded || !PixLoad(loaded.get(), m_path.c_str())) return false;
    OwnedPicture scaled = NewPicture(width, height);
    if (!scaled || !PixScale(loaded.get(), scaled.get(), 0)) return false;
    const std::size_t count = std::size_t(width) * height;
    std::vector<BYTE> alphas(count);
    const BYTE* pixels = PixBits(scaled.get());
    // Pixels take four bytes with the alpha last: pixel 2 has its alpha at byte 11.
    for (std::size_t i = 0; i < count; ++i) alphas[i] = pixels[4 * i + 3];
    m_scaledSpans = subpic::CoveredSpans(scaled.get());
    m_scaledAlphas = std::move(alphas);
    // Set last, since a picture of the right size here is what marks the alphas and spans as
    // ready.
    m_scaledMask = std::move(scaled);
    return true;
}

HRESULT CMaskResourceObj::ApplyStill(PixImage* target, PixImage* source) {
    const INT width = PixWidth(source), height = PixHeight(source);
    if (!subpic::SizedLike(target, width, height)) return E_FAIL;
    const std::uint32_t* from = reinterpret_cast<const std::uint32_t*>(PixBits(source));
    std::uint32_t* to = reinterpret_cast<std::uint32_t*>(PixBits(target));
    const std::uint32_t* mask = reinterpret_cast<const std::uint32_t*>(PixBits(m_scaledMask.get()));
    const std::size_t count = std::size_t(width) * height;
    // Colour bits pass unchanged and only the top byte is worked out anew: a source pixel
    // 0x80FF0000 keeps 0x00FF0000, and its alpha 0x80 is combined with the mask's alpha at the
    // same place.
    for (std::size_t i = 0; i < count; ++i)
        to[i] = (from[i] & 0x00FFFFFFu) | subpic::MaskedAlpha(from[i] >> 24, mask[i] >> 24) << 24;
    return S_OK;
}

HRESULT CMaskResourceObj::ApplyAnimated(PixImage* target, PixImage* source, INT index) {
    // Taken before the target is touched: when there is no frame, the target still holds the whole
    // copy that ApplyMask made, along with the E_FAIL.
    const MediaSample* frame = TakeFrame(index);
    if (!frame) return E_FAIL;
    // The masked picture is drawn over a cleared target.
    if (!PixSetSize(target, PixWidth(source), PixHeight(source), 32) ||
        !PixMaskFrame(target, target, source, frame))
        return E_FAIL;
    return S_OK;
}

bool CMaskResourceObj::OpenAnimationStream() {
    if (m_animationStream) return true;
    ComPtr<IMediaStream> stream;
    if (FAILED(m_animationSource->CreateMediaStream(stream.Put(), nullptr)) || !stream)
        return false;
    stream->Seek(0.0, 0);
    m_animationStream = stream;
    m_currentSample = nullptr;
    m_advancePending = false;
    return true;
}

// Gives the sample at the stream's position and leaves the step past it to the next call, because
// stepping now could end the life of the sample just handed out. At the end of the video, or when
// no sample comes, it rewinds and tries from the start; a second miss gives null.
const MediaSample* CMaskResourceObj::ReadFrame() {
    IMediaStream* stream = m_animationStream.Get();
    if (m_advancePending && !stream->Next()) stream->Seek(0.0, 0);
    m_advancePending = false;
    const MediaSample* sample = stream->GetSample();
    if (!sample) {
        stream->Seek(0.0, 0);
        sample = stream->GetSample();
    }
    if (!sample) {
        stream->Seek(0.0, 0);
        return nullptr;
    }
    m_advancePending = true;
    return sample;
}

const MediaSample* CMaskResourceObj::TakeFrame(INT index) {
    // A count of 100 admits 0 to 100, and 100 wraps to frame 0 below. The unset count of -1 turns
    // every index away.
    if (index < 0 || index > m_frameCount || !m_animationSource) return nullptr;
    // These checks guard the remainder and the division below against a zero count and a rate
    // close to zero.
    if (!OpenAnimationStream() || m_frameCount <= 0 || m_frameRate <= kMinFrameRate) return nullptr;
    const INT frame = index % m_frameCount;
    // The same frame asked for again, as when several pictures are cut at one moment, costs no
    // read. After a failed read the sample is null, so the frame is tried anew.
    if (frame == m_currentFrame && m_currentSample) return m_currentSample;
    const INT previous = m_currentFrame;
    m_currentFrame = frame;
    // Only the frame after the previous one is read on; any other is sought.
    if (frame != previous + 1) {
        // The stream is sought by seconds: frame 50 at 25 frames a second lies at 2.0. The pending
        // step is cancelled, or ReadFrame would move one frame past the place just sought.
        m_animationStream->Seek(frame / m_frameRate, 0);
        m_advancePending = false;
    }
    m_currentSample = ReadFrame();
    return m_currentSample;
}

HRESULT CMaskResourceObj::ReleaseCache() {
    m_scaledMask.reset();
    m_scaledAlphas = {};
    m_scaledSpans.clear();
    m_animationStream.Reset();
    // The sample went with its stream and must not be used again. The video resource and the
    // thumbnail stay, so the next TakeFrame can open a new stream.
    m_currentSample = nullptr;
    m_advancePending = false;
    m_currentFrame = -1;
    return S_OK;
}
