/*
 * Turns a plan and a time into one finished canvas. The source pictures are made first, in
 * parallel, into m_prepared; the tracks are then drawn from it in order, while m_pendingFill
 * carries a background not yet written from one clip to the next. Drawing that uses a clip's own
 * caption or sub-picture holds that clip's render mutex. Compose adds the upkeep between frames:
 * closing idle sources and readying the clips about to start.
 */
#include "FrameCompositor.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

#include "CanvasBands.h"
#include "RenderPool.h"
#include "TransitionFrame.h"

namespace {

constexpr double kDecoderIdleMs = 2000.0;
constexpr double kPrepareAheadMs = 2000.0;
constexpr DWORD kOpaqueBlack = 0xFF000000;

// An attribute that Get does not set stays at 100, and a value of zero or less counts as 100 too.
INT ScaleOf(const ClipSettings& settings) {
    INT scale = 100;
    settings.attributes.Get(u"Scale", scale);
    return scale > 0 ? scale : 100;
}

// The size the clip's source picture is drawn at on a target of that size.
PictureSize SourceSizeOn(const ClipSettings& settings, PixImage* target) {
    double ratioX = 1.0, ratioY = 1.0;
    settings.subPicture->GetSizeRatio(&ratioX, &ratioY);
    return SubPictureSize(PixWidth(target), PixHeight(target), ratioX, ratioY, ScaleOf(settings));
}

// Whether the clip overlaps the one before it on its track, so that it comes in by a transition.
bool ComesInByTransition(const RenderPlan& plan, const PlannedClip& clip) {
    // Both comparisons are strict. With an earlier clip over 0 to 5000, one starting at 4000 comes
    // in by a transition, while one starting at 5000 is a plain cut.
    return std::ranges::any_of(plan.clips, [&](const PlannedClip& other) {
        return &other != &clip && other.track == clip.track && IsVisual(other.settings.kind) &&
               other.position < clip.position && other.position + other.length > clip.position;
    });
}

// What of the clip can be made before it shows, at the sizes it will be drawn at.
ClipAhead ClipAheadOn(const PlannedClip& clip, double rate, PixImage* canvas) {
    const ClipSettings& settings = clip.settings;
    ClipAhead ahead;
    ahead.firstFrame =
        ClipFrameAt(clip.position, clip.length, static_cast<double>(clip.position), rate);
    const PictureSize canvasSize{PixWidth(canvas), PixHeight(canvas)};
    if (settings.kind == CLIP_CAPTION) {
        ahead.caption = CaptionShowsText(settings.caption.Get());
        ahead.captionSize = canvasSize;
        return ahead;
    }
    if (!IsVisual(settings.kind) || !settings.subPicture) return ahead;
    const PictureSize sourceSize = SourceSizeOn(settings, canvas);
    // Only a picture's source is readied; for a video at most the attached caption is.
    ahead.still = settings.kind == CLIP_PICTURE;
    ahead.sourceSize = sourceSize;
    ahead.caption = CaptionShowsText(settings.caption.Get());
    // A caption inside the picture is drawn at the source picture's size, one over the frame at
    // the canvas size; readied at the other size it would be of no use to the first frame.
    ahead.captionSize = CaptionInsidePicture(settings) ? sourceSize : canvasSize;
    return ahead;
}

// Whether the clip draws every pixel of its target opaquely, whatever lay there before: a colour
// clip fills it.
bool CoversTarget(const PlannedClip& clip) {
    return clip.settings.kind == CLIP_COLOUR;
}

// A clip colour (0x00BBGGRR) as an opaque 0xAARRGGBB pixel.
DWORD ClipColourPixel(INT colour) {
    const DWORD bgr = static_cast<DWORD>(colour);
    // Swaps red and blue, keeps green and drops the top byte: 0x00FF8040 becomes 0xFF4080FF.
    return kOpaqueBlack | (bgr & 0xFF) << 16 | (bgr & 0xFF00) | (bgr >> 16 & 0xFF);
}

bool HasMetadata(ISubPicResource* subPicture) {
    ComPtr<IMetaDataResource> metadata;
    return SUCCEEDED(subPicture->GetMetaData(metadata.Put())) && metadata;
}

}  // namespace

void FillWithClipColour(PixImage* picture, INT colour) {
    FillCanvas(RenderPool::Shared(), picture, ClipColourPixel(colour));
}

void FrameCompositor::Compose(const RenderPlan& plan, double timeMs, double rate,
                              PixImage* canvas) {
    // Drawing comes first because it stamps the sources it uses with this time; closing before it
    // could drop a decoder that this very frame needs, as after a seek.
    ComposeStill(plan, timeMs, rate, canvas);
    CloseUnusedSources(timeMs);
    PrepareNextClips(plan, timeMs, rate, canvas);
}

void FrameCompositor::ComposeStill(const RenderPlan& plan, double timeMs, double rate,
                                   PixImage* canvas) {
    // The canvas is black, or the colour of the last colour clip drawn over it, and is filled
    // with that colour only when a clip draws over it or at the end.
    m_pendingFill = kOpaqueBlack;
    // Must run before MetadataRate, which looks up sources that are created here.
    PrepareSources(plan, timeMs, rate, canvas);
    // The video's rate is looked up only when some clip shown is placed by frame metadata;
    // otherwise the stream's rate stands in for it.
    const bool metadata = std::ranges::any_of(
        m_prepared, [](const auto& entry) { return entry.second.placedByMetadata; });
    const Moment moment{timeMs, rate, metadata ? MetadataRate(plan, timeMs, rate) : rate};
    for (INT track = 0; track < kVideoTrackCount; ++track) DrawTrack(plan, track, moment, canvas);
    // Reached with a fill still pending when nothing but colour clips, or nothing at all, was
    // drawn; an empty plan gives a black frame here.
    if (m_pendingFill) FillCanvas(RenderPool::Shared(), canvas, *m_pendingFill);
    // The keys are addresses of clips inside the plan, so they must not outlive this call.
    m_prepared.clear();
}

void FrameCompositor::PrepareSources(const RenderPlan& plan, double timeMs, double rate,
                                     PixImage* canvas) {
    m_prepared.clear();
    // The map is filled here; the pool's tasks each write only their own clip's entry and use
    // only their own clip's source.
    std::vector<std::pair<const PlannedClip*, ClipPictureSource*>> pictures;
    for (const PlannedClip& clip : plan.clips) {
        if (!IsVisual(clip.settings.kind) || !ShowsAt(clip.position, clip.length, timeMs)) continue;
        // The entry is made before the sub-picture test below because SourceOf expects one for a
        // shown video whether or not it has a sub-picture.
        ClipPictureSource& source = m_sources[clip.render];
        source.lastShownMs = timeMs;
        if (!clip.settings.subPicture) continue;
        // Pointers to the elements of an unordered_map survive rehashing, so those gathered here
        // stay valid while later clips add entries.
        pictures.emplace_back(&clip, &source);
        m_prepared.emplace(&clip, PreparedClip{});
    }
    RenderPool::Shared().RunEach(static_cast<int>(pictures.size()), [&](int index) {
        const auto [clip, source] = pictures[static_cast<std::size_t>(index)];
        const ClipSettings& settings = clip->settings;
        const PictureSize size = SourceSizeOn(settings, canvas);
        const ClipFrame frame = ClipFrameAt(clip->position, clip->length, timeMs, rate);
        // The time into the clip is added to its trim-in: a clip at 4000 trimmed in at 1500 shows
        // the source at 1700 ms when the timeline is at 4200.
        const LONGLONG sourceMs =
            settings.trimIn + std::llround(timeMs - static_cast<double>(clip->position));
        PreparedClip& prepared = m_prepared.find(clip)->second;
        prepared.placedByMetadata = HasMetadata(settings.subPicture.Get());
        prepared.source = source->Make(*clip, sourceMs, size, frame);
    });
}

void FrameCompositor::PrepareNextClips(const RenderPlan& plan, double timeMs, double rate,
                                       PixImage* canvas) {
    for (const PlannedClip& clip : plan.clips) {
        const double start = static_cast<double>(clip.position);
        // Takes clips that start after this frame and at most 2000 ms later: one starting at 5000
        // is readied from 3000 on, and no longer at 5000 itself.
        if (start <= timeMs || start > timeMs + kPrepareAheadMs) continue;
        // The result is not needed here: DrawTransition sizes the pictures again and gives up
        // itself if that fails.
        if (ComesInByTransition(plan, clip)) SizeTransitionPictures(canvas);
        const ClipAhead ahead = ClipAheadOn(clip, rate, canvas);
        if (!ahead.still && !ahead.caption) continue;
        // The insertion fails for a clip already handed over, so the frames that follow within the
        // two seconds do not submit it again.
        if (!m_preparedAhead.emplace(clip.render, start).second) continue;
        // The clip and its sizes are captured by value, since the background task may run after
        // this call and its plan are gone.
        RenderPool::Background().Submit([clip, ahead] { PrepareClipAhead(clip, ahead); });
    }
    // Forgets a clip once its start is reached, so that it is readied again if the stream goes
    // back to before it.
    std::erase_if(m_preparedAhead, [&](const auto& entry) { return entry.second <= timeMs; });
}

bool FrameCompositor::SizeTransitionPictures(PixImage* canvas) {
    const INT width = PixWidth(canvas);
    const INT height = PixHeight(canvas);
    return SizePicture(m_earlier, width, height) && SizePicture(m_later, width, height);
}

void FrameCompositor::DrawTrack(const RenderPlan& plan, INT track, const Moment& moment,
                                PixImage* canvas) {
    std::vector<const PlannedClip*> shown;
    for (const PlannedClip& clip : plan.clips)
        if (clip.track == track && ShowsAt(clip.position, clip.length, moment.timeMs))
            shown.push_back(&clip);
    // Clips are by position: all but the last two draw plainly; two overlapping make a
    // transition from the earlier to the later.
    const std::size_t plain = shown.size() >= 2 ? shown.size() - 2 : shown.size();
    // With three clips shown, the first is drawn plainly and the last two make the transition;
    // with one, it is drawn plainly.
    for (std::size_t k = 0; k < plain; ++k) {
        if (CoversTarget(*shown[k])) {
            // Writes no pixels: the colour hides all that was drawn or pending below, so only the
            // newest one has to be remembered.
            m_pendingFill = ClipColourPixel(shown[k]->settings.colour);
            continue;
        }
        // The fill has to reach the canvas before the clip draws, and is then cleared so that no
        // later clip wipes out what was drawn.
        if (m_pendingFill) FillCanvas(RenderPool::Shared(), canvas, *m_pendingFill);
        m_pendingFill.reset();
        DrawClip(*shown[k], moment, canvas);
    }
    if (shown.size() >= 2) DrawTransition(*shown[plain], *shown[plain + 1], moment, canvas);
}

bool FrameCompositor::StartTransitionPicture(OwnedPicture& picture, const PlannedClip& clip,
                                             PixImage* canvas) const {
    if (CoversTarget(clip)) return true;  // sized by SizeTransitionPictures, drawn over whole
    RenderPool& pool = RenderPool::Shared();
    // While a fill is pending the canvas still holds old pixels, so copying it would bring those
    // into the transition.
    return m_pendingFill ? FillCanvas(pool, picture.get(), *m_pendingFill)
                         : CopyCanvas(pool, picture, canvas);
}

void FrameCompositor::DrawTransition(const PlannedClip& earlier, const PlannedClip& later,
                                     const Moment& moment, PixImage* canvas) {
    RenderPool& pool = RenderPool::Shared();
    // Giving up here leaves the canvas and the pending fill as they were, so the background is
    // still filled in at the end.
    if (!SizeTransitionPictures(canvas) || !StartTransitionPicture(m_earlier, earlier, canvas) ||
        !StartTransitionPicture(m_later, later, canvas))
        return;
    // A' and B' are separate pictures: the two clips draw at once.
    pool.RunEach(2, [&](int which) {
        if (which == 0)
            DrawClip(earlier, moment, m_earlier.get());
        else
            DrawClip(later, moment, m_later.get());
    });
    // The transition lasts as long as both clips show. With the earlier at 0 to 5000 and the later
    // at 4000 to 7000 that is 1000 ms, 25 steps at a rate of 25, and a frame at 4400 is step 10. A
    // later clip that ends inside the earlier one ends the transition with it.
    const LONGLONG overlapEnd =
        std::min(earlier.position + earlier.length, later.position + later.length);
    const double overlap = static_cast<double>(overlapEnd - later.position);
    // An overlap of less than half a frame rounds to 0 and is raised to one step.
    const INT total =
        std::max<INT>(1, static_cast<INT>(std::llround(overlap * moment.rate / 1000.0)));
    const INT position = std::min<INT>(
        total,
        static_cast<INT>(std::llround((moment.timeMs - later.position) * moment.rate / 1000.0)));
    ComputeTransitionFrame(m_earlier.get(), m_later.get(), canvas, later.settings.transition,
                           position, total);
    m_pendingFill.reset();  // the transition's frame replaced the canvas
}

void FrameCompositor::DrawClip(const PlannedClip& clip, const Moment& moment,
                               PixImage* target) const {
    const ClipSettings& settings = clip.settings;
    // Reached only for the pictures of a transition; DrawTrack turns a colour clip drawn plainly
    // into the pending fill.
    if (settings.kind == CLIP_COLOUR) {
        FillWithClipColour(target, settings.colour);
        return;
    }
    if (settings.kind == CLIP_CAPTION && settings.caption) {
        const ClipFrame frame = ClipFrameAt(clip.position, clip.length, moment.timeMs, moment.rate);
        // The caption belongs to the clip, not to this stream, so the clip's mutex keeps others
        // that draw the clip from using it at the same time.
        std::lock_guard drawing(clip.render->drawing);
        settings.caption->RenderFrame(target, static_cast<UINT>(frame.index),
                                      static_cast<UINT>(frame.count));
        return;
    }
    if (IsVisual(settings.kind) && settings.subPicture) DrawSubPicture(clip, moment, target);
}

void FrameCompositor::DrawSubPicture(const PlannedClip& clip, const Moment& moment,
                                     PixImage* target) const {
    const auto found = m_prepared.find(&clip);
    // Without a source picture the clip draws nothing, its attached caption included.
    if (found == m_prepared.end() || !found->second.source.picture) return;
    const PreparedClip& prepared = found->second;
    const ClipSettings& settings = clip.settings;
    const ClipFrame frame = ClipFrameAt(clip.position, clip.length, moment.timeMs, moment.rate);
    // The placement and the caption can count frames differently: 400 ms into a clip is 10 frames
    // at a stream rate of 25 but 20 at a video rate of 50. The caption below keeps to the stream's
    // count.
    const double placeRate = prepared.placedByMetadata ? moment.metadataRate : moment.rate;
    const ClipFrame placed = ClipFrameAt(clip.position, clip.length, moment.timeMs, placeRate);

    ClipRenderState& state = *clip.render;
    std::lock_guard drawing(state.drawing);
    // The sub-picture keeps what it built from a still's picture: another content rebuilds it.
    if (prepared.source.generation != state.drawnGeneration) settings.subPicture->Invalidate();
    state.drawnGeneration = prepared.source.generation;
    settings.subPicture->Render(target, prepared.source.picture, placed.index, placed.count);
    ICaptionResource* caption = settings.caption.Get();
    // A caption inside the picture is left out here, as it belongs to the source picture and not
    // to the frame.
    if (!CaptionInsidePicture(settings) && CaptionShowsText(caption))
        caption->RenderFrame(target, static_cast<UINT>(frame.index),
                             static_cast<UINT>(frame.count));
}

// The first track-0 video shown that gives a positive rate decides; one that gives none is passed
// over.
double FrameCompositor::MetadataRate(const RenderPlan& plan, double timeMs, double rate) {
    for (const PlannedClip& clip : plan.clips) {
        if (clip.track != 0 || clip.settings.kind != CLIP_VIDEO ||
            !ShowsAt(clip.position, clip.length, timeMs))
            continue;
        const double videoRate = SourceOf(clip).VideoRate(clip);
        if (videoRate > 0.0) return videoRate;
    }
    return rate;
}

ClipPictureSource& FrameCompositor::SourceOf(const PlannedClip& clip) {
    // There is no test for a missing entry, so this may be called only for a picture or video clip
    // shown at the time PrepareSources last ran for.
    return m_sources.find(clip.render)->second;  // made by PrepareSources
}

void FrameCompositor::CloseUnusedSources(double timeMs) {
    std::erase_if(m_sources, [&](const auto& entry) {
        // The distance counts in both directions: a source last shown at 10000 is closed when the
        // stream stands at 13000 and also when it has gone back to 7000. At exactly 2000 ms it is
        // still kept.
        return std::abs(timeMs - entry.second.lastShownMs) > kDecoderIdleMs;
    });
}
