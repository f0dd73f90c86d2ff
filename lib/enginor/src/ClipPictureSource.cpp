#include "ClipPictureSource.h"

#include <mutex>

#include "StillCache.h"
#include "base/com/Bstr.h"
#include "base/com/Trace.h"

namespace {

// The files a still can be decoded from: the file itself and Mediary's scaled copy (empty when
// there is none). Mediary may make the copy while answering, so the caller holds the clip's
// render mutex.
struct StillFiles {
    std::u16string file;
    std::u16string saved;
};

StillFiles StillFilesOf(IAVFileResource* media) {
    Bstr file;
    if (FAILED(media->GetFilePath(file.Put()))) return {};
    ComPtr<IImageFileResource> image;
    Bstr saved;
    if (FAILED(media->QueryInterface(IID_IImageFileResource, image.PutVoid())) || !image ||
        FAILED(image->GetSavedImagePath(saved.Put())) || saved.View() == file.View())
        return {file.Text(), {}};
    return {file.Text(), saved.Text()};
}

// The file to decode a still from: the scaled copy when it is at least `box` (it then stands for
// the whole file: crops scale with it), else the file itself.
const std::u16string& StillPath(const StillFiles& files, PictureSize box) {
    if (files.saved.empty()) return files.file;
    const DecodedStillPtr copy = StillCache::Shared().Get(files.saved, box);
    const bool largeEnough =
        copy && copy->full.width >= box.width && copy->full.height >= box.height;
    return largeEnough ? files.saved : files.file;
}

// Applies the clip's effect to the picture in place, making the effect object when the clip's
// effect changed.
void ApplyEffect(ClipRenderState& state, IEffectResource* effect, PixImage* picture) {
    if (!effect) return;
    if (state.effectSource != effect || !state.effect) {
        state.effect.Reset();
        effect->CreateEffect(state.effect.Put());
        state.effectSource = effect;
    }
    if (state.effect) state.effect->Apply(picture, picture);
}

// The decoded still for a source picture of `size`; null when it cannot be had. Decodes without
// the clip's render mutex.
DecodedStillPtr DecodedStillFor(const PlannedClip& clip, PictureSize size) {
    const ClipSettings& settings = clip.settings;
    if (!settings.media) return {};
    const PictureSize source{settings.sourceWidth, settings.sourceHeight};
    const PictureSize box = DecodeBoxFor(source, settings.video, size);
    StillFiles files;
    {
        std::lock_guard drawing(clip.render->drawing);
        files = StillFilesOf(settings.media.Get());
    }
    const std::u16string& path = StillPath(files, box);
    return path.empty() ? nullptr : StillCache::Shared().Get(path, box);
}

// The clip's S as a still at `size`: the one kept on the clip when it fits, else decoded, shaped,
// given the clip's effect and kept.
SourcePicture KeptStill(const PlannedClip& clip, PictureSize size) {
    ClipRenderState& state = *clip.render;
    // The revision the settings were copied at: read now, a later one could label a picture of
    // settings changed meanwhile, and every reader of the changed clip would take it.
    const std::uint64_t revision = clip.revision;
    ClipRenderState::KeptPicture& kept = state.still;
    const auto keptFits = [&] {
        return kept.picture && kept.width == size.width && kept.height == size.height &&
               kept.revision == revision;
    };
    {
        std::lock_guard drawing(state.drawing);
        if (keptFits()) return {kept.picture.get(), kept.generation, kept.picture};
    }
    const ClipSettings& settings = clip.settings;
    const DecodedStillPtr decoded = DecodedStillFor(clip, size);
    if (!decoded) return {};
    const PictureSize full = settings.sourceWidth > 0
                                 ? PictureSize{settings.sourceWidth, settings.sourceHeight}
                                 : decoded->full;
    OwnedPicture shaped;
    if (!ShapeSourcePicture(decoded->picture.get(), full, settings.video, size, shaped)) return {};
    std::lock_guard drawing(state.drawing);
    // Another stream may have kept the same S meanwhile: it is used, this one dropped.
    if (keptFits()) return {kept.picture.get(), kept.generation, kept.picture};
    ApplyEffect(state, settings.effect.Get(), shaped.get());
    SharedPicture made(std::move(shaped));
    const std::uint64_t generation = state.NewGeneration();
    // A picture of newer settings kept meanwhile stays for the streams that read them.
    if (!kept.picture || kept.revision <= revision)
        kept = {size.width, size.height, revision, generation, made};
    return {made.get(), generation, made};
}

}  // namespace

void PrepareClipAhead(const PlannedClip& clip, const ClipAhead& ahead) {
    if (ahead.still) KeptStill(clip, ahead.sourceSize);
    if (!ahead.caption) return;
    // The caption keeps what it loads and lays out for a size; the scratch picture is dropped.
    OwnedPicture scratch;
    if (!SizePicture(scratch, ahead.captionSize.width, ahead.captionSize.height)) return;
    std::lock_guard drawing(clip.render->drawing);
    clip.settings.caption->RenderFrame(scratch.get(), static_cast<UINT>(ahead.firstFrame.index),
                                       static_cast<UINT>(ahead.firstFrame.count));
}

bool CaptionInsidePicture(const ClipSettings& settings) {
    INT position = 0;
    return settings.attributes.Get(u"CaptionPos", position) && position != 0;
}

bool CaptionShowsText(ICaptionResource* caption) {
    return caption && caption->AreTitlesEmpty() == 0;
}

SourcePicture ClipPictureSource::Make(const PlannedClip& clip, LONGLONG sourceMs, PictureSize size,
                                      ClipFrame frame) {
    const SourcePicture picture = clip.settings.kind == CLIP_VIDEO
                                      ? VideoPicture(clip, sourceMs, size)
                                      : KeptStill(clip, size);
    if (!picture.picture) {
        if (!m_traced)
            TRACE_LINE(u"the source of a clip of kind %d gives no picture", clip.settings.kind);
        m_traced = true;
        return {};
    }
    return WithCaption(clip, picture, frame);
}

double ClipPictureSource::VideoRate(const PlannedClip& clip) {
    return clip.settings.kind == CLIP_VIDEO ? Reader(clip).FrameRate() : 0.0;
}

VideoFrameReader& ClipPictureSource::Reader(const PlannedClip& clip) {
    if (!m_video) m_video = std::make_unique<VideoFrameReader>(clip.settings.media.Get());
    return *m_video;
}

SourcePicture ClipPictureSource::VideoPicture(const PlannedClip& clip, LONGLONG sourceMs,
                                              PictureSize size) {
    VideoFrameReader& reader = Reader(clip);
    PixImage* frame = reader.FrameAt(sourceMs);
    if (!frame) return {};
    const std::uint64_t revision = clip.revision;
    if (m_shaped && m_shapedSerial == reader.FrameSerial() && m_shapedRevision == revision &&
        m_shapedSize == size)
        return {m_shaped.get(), m_shapedGeneration, nullptr};
    const ClipSettings& settings = clip.settings;
    const PictureSize full{PixWidth(frame), PixHeight(frame)};
    if (!ShapeSourcePicture(frame, full, settings.video, size, m_shaped)) return {};
    std::lock_guard drawing(clip.render->drawing);
    ApplyEffect(*clip.render, settings.effect.Get(), m_shaped.get());
    m_shapedSerial = reader.FrameSerial();
    m_shapedRevision = revision;
    m_shapedSize = size;
    m_shapedGeneration = clip.render->NewGeneration();
    return {m_shaped.get(), m_shapedGeneration, nullptr};
}

SourcePicture ClipPictureSource::WithCaption(const PlannedClip& clip, SourcePicture picture,
                                             ClipFrame frame) {
    ICaptionResource* caption = clip.settings.caption.Get();
    if (!CaptionInsidePicture(clip.settings) || !CaptionShowsText(caption)) return picture;
    if (!m_captioned) m_captioned.reset(PixCreate());
    if (!m_captioned || !PixCopy(m_captioned.get(), picture.picture)) return picture;
    std::lock_guard drawing(clip.render->drawing);
    caption->RenderFrame(m_captioned.get(), static_cast<UINT>(frame.index),
                         static_cast<UINT>(frame.count));
    return {m_captioned.get(), clip.render->NewGeneration(), nullptr};
}
