/*
 * Draws one sub-picture onto a frame in two stages: a chain of picture steps whose result is
 * cached, then a placement of that result. Render decides through the settings' dirty flag whether
 * the chain runs again, and sets that flag for the next call. Each step takes the working picture
 * and hands back either its own cached picture or the one it was given, so a step that is off or
 * fails drops out. The shadow is a side product kept apart from the chain, drawn under the picture
 * by the placements that use it.
 */
#include "SubPicRenderer.h"

#include <array>
#include <cstring>
#include <utility>
#include <vector>

#include "GlareEffect.h"
#include "MaskResourceObj.h"
#include "PhotoFrameResourceObj.h"

namespace {

constexpr INT kFlipModes = 3;
// Compared with the frame record's alpha: 176 softens the edges on a quad, 175 does not.
constexpr int kSoftenAbove = 175;

// The cache picture, made on first use.
PixImage* Made(OwnedPicture& picture) {
    // A failed creation leaves the pointer null, so callers test the result and the next call
    // tries again. A picture made earlier comes back with its old size and pixels.
    if (!picture) picture.reset(PixCreate());
    return picture.get();
}

// Compares raw bytes, so a difference without meaning costs a rebuild at worst.
bool SameParams(const MaskParams& a, const MaskParams& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The motion's path moved by (dx, dy) frame fractions while a shadow is drawn, and put back
// exactly as it was afterwards.
class ShiftedPath {
public:
    // The path is read whole before anything is written. Because neighbours share a point, reading
    // a segment after its predecessor was written could pick up a moved point and shift it twice.
    ShiftedPath(IMotionResource* motion, float dx, float dy) : m_motion(motion) {
        INT keyFrames = 0;
        if (FAILED(motion->GetKeyFrameCount(&keyFrames))) return;
        // Four key frames give segments 0 to 2; none or one gives no segment, and the path then
        // stays as it is.
        for (INT s = 0; s + 1 < keyFrames; ++s) {
            MotionSegment segment{};
            if (FAILED(motion->GetSegment(s, &segment))) break;
            m_saved.push_back(segment);
        }
        for (std::size_t s = 0; s < m_saved.size(); ++s) {
            MotionSegment shifted = m_saved[s];
            // Segments share their end points: each segment moves its first three points, the
            // last one its end point too.
            const int points = s + 1 == m_saved.size() ? 4 : 3;
            // With two segments, three points of the first and four of the second move: seven
            // distinct points, each moved once.
            for (int p = 0; p < points; ++p) {
                shifted.P[p].x += dx;
                shifted.P[p].y += dy;
            }
            motion->SetSegment(static_cast<INT>(s), &shifted);
        }
    }
    ~ShiftedPath() {
        for (std::size_t s = 0; s < m_saved.size(); ++s)
            m_motion->SetSegment(static_cast<INT>(s), &m_saved[s]);
    }
    // A copy would write the saved path back a second time when it is destroyed.
    ShiftedPath(const ShiftedPath&) = delete;
    ShiftedPath& operator=(const ShiftedPath&) = delete;

private:
    // Not owned: the motion must outlive this object, whose destructor still writes to it.
    IMotionResource* m_motion;
    std::vector<MotionSegment> m_saved;
};

}  // namespace

HRESULT SubPicRenderer::Render(PixImage* target, PixImage* source, INT index, INT count) {
    if (!target || !source || !PixBits(target) || !PixBits(source)) return E_FAIL;
    SubPicSettings& settings = m_settings;
    // Only the size is compared here; new pixels in a source of the same size do not set the flag
    // by this test.
    if (PixWidth(source) != m_builtFrom.width || PixHeight(source) != m_builtFrom.height)
        settings.dirty = true;
    // The mask pointer is tested first because MaskParamsChanged uses it unchecked. That call also
    // stores the new parameters, so one change is reported once.
    if (settings.mask && MaskParamsChanged()) settings.dirty = true;
    // Frame metadata takes precedence: with it, a masked picture goes onto the quad and the motion
    // is not used.
    const bool inFrame = settings.mask && settings.motion && !settings.metadata;
    if (inFrame && InFrameDrawing::Suits(settings)) {
        const HRESULT drawn = m_inFrame.Draw(target, source, index, count, settings);
        // S_FALSE hands the frame on to the pipeline; any other result, a failure included, is
        // final for this call.
        if (drawn != S_FALSE) {
            // The pipeline's pictures are not made: a placement of another kind rebuilds them.
            settings.dirty = true;
            return drawn;
        }
    }
    if (settings.dirty) {
        PixImage* input = inFrame ? MoveIntoFrame(target, source, index, count) : source;
        // The flag is still set on this way out, so the next call tries the rebuild again.
        if (!input) return E_FAIL;
        RunPipeline(input, index, count);
        // Records the source's size, not that of `input`, which has the target's size when the
        // motion ran first; the test at the top of Render compares sources.
        m_builtFrom = {PixWidth(source), PixHeight(source)};
    }
    // A still picture keeps its cache; a moved one, an animated mask and a glare are drawn anew.
    settings.dirty = !settings.IsStill() || inFrame || HasAnimatedMask() || settings.glare;
    Place(target, source, index, count, inFrame);
    return S_OK;
}

void SubPicRenderer::ReleaseCache() {
    if (m_settings.mask) m_settings.mask->ReleaseCache();
    for (OwnedPicture* picture :
         {&m_moved, &m_flip, &m_colourKey, &m_mask, &m_outline, &m_gradient, &m_border,
          &m_photoFrame, &m_shadow, &m_glare, &m_softened, &m_fitted, &m_fittedShadow})
        picture->reset();
    if (m_settings.glare) m_settings.glare->ReleaseCache();
    m_inFrame.Release();
    // This pointer may refer to one of the pictures just freed, so it must not outlive them.
    m_working = nullptr;
    m_hasShadow = false;
    m_builtFrom = {0, 0};
    m_settings.dirty = true;
}

bool SubPicRenderer::MaskParamsChanged() {
    MaskParams params{};
    // Parameters that cannot be read count as unchanged, and the stored ones stay.
    if (FAILED(m_settings.mask->GetMaskParams(&params)) ||
        SameParams(params, m_settings.maskParams))
        return false;
    m_settings.maskParams = params;
    return true;
}

bool SubPicRenderer::HasAnimatedMask() const {
    // A mask of another class gives null in the cast and counts as not animated.
    const auto* mask = dynamic_cast<const CMaskResourceObj*>(m_settings.mask.Get());
    return mask && mask->Kind() == kMaskAnimated;
}

PixImage* SubPicRenderer::MoveIntoFrame(PixImage* target, PixImage* source, INT index, INT count) {
    PixImage* moved = Made(m_moved);
    if (!moved || !PixSetSize(moved, PixWidth(target), PixHeight(target), 32) ||
        FAILED(m_settings.motion->DoMotion(moved, source, index, count)))
        return nullptr;
    return moved;
}

void SubPicRenderer::RunPipeline(PixImage* source, INT index, INT count) {
    PixImage* working = source;
    working = Flip(working);
    // The order matters: the key and the mask shape the alpha first, because the border's outline
    // is grown from that alpha.
    working = ColourKey(working);
    working = Mask(working, index, count);
    working = Border(working);
    working = PhotoFrame(working);
    // Taken before the glare, so the glare has no part in the silhouette.
    MakeShadow(working);
    working = Glare(working, index);
    // If no step made a picture, the result is the caller's source, which must not be kept past
    // the call: null stands for it. The moved picture belongs to this object and may be kept.
    m_working = working == source && source != m_moved.get() ? nullptr : working;
    m_edgesSoftened = false;
}

PixImage* SubPicRenderer::Flip(PixImage* working) {
    const INT mode = m_settings.flipMode;
    // Modes 1 to 3 become 0 to 2 for PixFlip; 0, negative values and 4 upwards leave the picture
    // unflipped.
    if (mode < 1 || mode > kFlipModes) return working;
    OwnedPicture flipped(PixFlip(working, mode - 1));
    if (!flipped) return working;
    m_flip = std::move(flipped);
    return m_flip.get();
}

PixImage* SubPicRenderer::ColourKey(PixImage* working) {
    const ColorKeyInfo& key = m_settings.colourKey;
    if (!key.enable) return working;
    PixImage* keyed = Made(m_colourKey);
    return keyed && subpic::ApplyColourKey(keyed, working, key.colour, key.level) ? keyed : working;
}

PixImage* SubPicRenderer::Mask(PixImage* working, INT index, INT count) {
    if (!m_settings.mask) return working;
    PixImage* masked = Made(m_mask);
    // Whatever the mask answers (an animated mask past its end leaves the picture whole), its
    // picture is the working one once it has one.
    if (!masked) return working;
    m_settings.mask->ApplyMask(masked, working, index, count);
    return PixBits(masked) ? masked : working;
}

PixImage* SubPicRenderer::Border(PixImage* working) {
    const BorderInfo& border = m_settings.border;
    if (!border.enable) return working;
    PixImage* gradient = Made(m_gradient);
    PixImage* bordered = Made(m_border);
    if (!gradient || !bordered || !FillBorder(gradient, working)) return working;
    // An unblurred border is the gradient itself.
    if (border.blur == 0)
        std::swap(m_border, m_gradient);
    else if (!PixBlur(bordered, gradient, border.blur))
        return working;
    // Read again because the swap exchanged the owners: after it, the earlier pointer refers to
    // the picture now held by m_gradient.
    bordered = m_border.get();
    // Centres the picture on its larger border: 100 wide on a border picture 120 wide starts at x
    // = 10.
    PixDraw(bordered, working, (PixWidth(bordered) - PixWidth(working)) / 2,
            (PixHeight(bordered) - PixHeight(working)) / 2, -1, -1, 0, 0, 100, 100);
    return bordered;
}

bool SubPicRenderer::FillBorder(PixImage* gradient, PixImage* working) {
    const BorderInfo& border = m_settings.border;
    // A flat border is the outline drawn in its colour straight away: at the colour's full alpha
    // the outline keeps the grown alpha as it is.
    if (border.colourBegin == border.colourEnd) {
        // Red is the lowest byte: 0x00102030 is passed as red 48, green 32, blue 16.
        const DWORD colour = border.colourBegin;
        if (!PixOutline(gradient, working, colour & 0xFF, colour >> 8 & 0xFF, colour >> 16 & 0xFF,
                        255, m_settings.DrawnBorderSize()))
            return false;
        subpic::TakeOutlineAlpha(gradient, gradient, border.alpha);
        return true;
    }
    // Only the alpha of this white outline is used; the colours come from the gradient.
    PixImage* outline = Made(m_outline);
    if (!outline ||
        !PixOutline(outline, working, 255, 255, 255, 255, m_settings.DrawnBorderSize()) ||
        !subpic::SizedLike(gradient, PixWidth(outline), PixHeight(outline)))
        return false;
    // Must come before the alpha is taken over, since the fill sets every alpha it writes to 0.
    subpic::FillGradient(gradient, border.colourBegin, border.colourEnd, border.gradientType);
    subpic::TakeOutlineAlpha(gradient, outline, border.alpha);
    return true;
}

PixImage* SubPicRenderer::PhotoFrame(PixImage* working) {
    SubPicSettings& settings = m_settings;
    // Loaded on first need. While loading yields nothing the pointer stays null, so each pipeline
    // run tries again and the picture goes unframed.
    if (!settings.photoFrame && !settings.photoFrameFile.empty()) {
        ComPtr<CPhotoFrameResourceObj> made = CPhotoFrameResourceObj::MakeFromFile(
            settings.photoFrameFile, CPhotoFrameResourceObj::SearchFolders(settings.folder));
        // Hands the reference over without changing its count.
        settings.photoFrame.Attach(made.Detach());
    }
    if (!settings.photoFrame) return working;
    PixImage* framed = Made(m_photoFrame);
    return framed && SUCCEEDED(settings.photoFrame->DrawFrame(framed, working)) ? framed : working;
}

void SubPicRenderer::MakeShadow(PixImage* working) {
    const ShadowInfo& shadow = m_settings.shadow;
    // Cleared first, so a shadow from an earlier run is not drawn once it is switched off or
    // fails.
    m_hasShadow = false;
    if (!shadow.enable) return;
    // m_gradient serves as scratch space again. The finished border lies in m_border, even after
    // the swap, so the working picture is not overwritten.
    PixImage* silhouette = Made(m_gradient);
    PixImage* blurred = Made(m_shadow);
    m_hasShadow = silhouette && blurred &&
                  subpic::MakeSilhouette(silhouette, working, shadow.colour, shadow.alpha) &&
                  PixBlur(blurred, silhouette, shadow.blur);
}

PixImage* SubPicRenderer::Glare(PixImage* working, INT index) {
    if (!m_settings.glare) return working;
    PixImage* glared = Made(m_glare);
    return glared && SUCCEEDED(ApplyGlare(m_settings.glare.Get(), working, glared, index))
               ? glared
               : working;
}

subpic::Direction SubPicRenderer::ShadowOffset() const {
    const subpic::Direction direction = subpic::ShadowDirection(m_settings.shadow.direction);
    const int distance = m_settings.shadow.distance;
    // Direction 4 at distance 10 gives (-10, -10); an unknown direction gives (0, 0), a shadow
    // straight behind the picture.
    return {direction.x * distance, direction.y * distance};
}

void SubPicRenderer::Place(PixImage* target, PixImage* source, INT index, INT count, bool inFrame) {
    PixImage* working = m_working ? m_working : source;
    SubPicSettings& settings = m_settings;
    if (settings.metadata) {
        const FlgRecord* record = nullptr;
        settings.metadata->SeekFrame(index);
        // Without a record for this frame nothing is drawn, neither picture nor shadow.
        if (SUCCEEDED(settings.metadata->GetRecord(&record)) && record)
            PlaceOnQuad(target, working, !m_working, *record);
        return;
    }
    // The motion is already in the working picture here; running it again would move the picture
    // twice.
    if (inFrame) {
        PlaceCentred(target, working);
        return;
    }
    if (settings.motion) {
        PlaceByMotion(target, working, index, count);
        return;
    }
    PixCompose(target, working, target);
}

void SubPicRenderer::PlaceCentred(PixImage* target, PixImage* working) {
    // The working picture is in frame space; a border made it larger than the frame.
    const INT x = (PixWidth(target) - PixWidth(working)) / 2;
    // Negative when the border reaches past the frame: 1100 rows on a target of 1080 start at -10.
    const INT row = (PixHeight(target) - PixHeight(working)) / 2;
    if (m_hasShadow) {
        const subpic::Direction offset = ShadowOffset();
        // Rows count up from the bottom while the offset's y points down, hence the minus: 10
        // pixels down is row - 10.
        PixDrawOver(target, m_shadow.get(), x + offset.x, row - offset.y);
    }
    PixDrawOver(target, working, x, row);
}

void SubPicRenderer::PlaceByMotion(PixImage* target, PixImage* working, INT index, INT count) {
    IMotionResource* motion = m_settings.motion.Get();
    if (m_hasShadow) {
        const subpic::Direction direction = subpic::ShadowDirection(m_settings.shadow.direction);
        const float distance = static_cast<float>(m_settings.shadow.distance);
        // Pixels become frame fractions: 12 pixels on a target 1200 wide shift the path by 0.01.
        // The object's scope ends before the picture is drawn, so the picture follows the original
        // path.
        const ShiftedPath shifted(motion, direction.x * distance / PixWidth(target),
                                  direction.y * distance / PixHeight(target));
        motion->DoMotion(target, m_shadow.get(), index, count);
    }
    motion->DoMotion(target, working, index, count);
}

void SubPicRenderer::PlaceOnQuad(PixImage* target, PixImage* working, bool workingIsSource,
                                 const FlgRecord& record) {
    PixImage* picture = working;
    // Softened before the fitting, which may add a transparent margin: afterwards the halved rows
    // and columns would fall on that margin instead of the picture's own edge.
    if (record.alpha > kSoftenAbove) {
        if (workingIsSource) {
            picture = Made(m_softened);
            // SoftenEdges works in place and the source belongs to the caller, so a copy is
            // softened, anew for each frame.
            if (!picture || !PixCopy(picture, working)) return;
            subpic::SoftenEdges(picture);
        } else if (!m_edgesSoftened) {
            // Once per rebuild: the cached picture keeps its softened edges.
            subpic::SoftenEdges(working);
            m_edgesSoftened = true;
        }
    }
    // The quad has the canvas aspect: a picture of another shape is fitted into it whole, never
    // stretched to it.
    picture = FittedToCanvas(picture, m_fitted);
    if (!picture) return;
    // Corners are fractions of the frame with y pointing down: y = 0.75 on a height of 1000
    // becomes row 250 from the bottom.
    const float width = static_cast<float>(PixWidth(target));
    const float height = static_cast<float>(PixHeight(target));
    const FlgPoint& topLeft = record.corners[0];
    const FlgPoint& topRight = record.corners[1];
    const FlgPoint& bottomLeft = record.corners[2];
    const FlgPoint& bottomRight = record.corners[3];
    // Corners in the order the image library maps the picture's first pixel row to: the bottom
    // row as shown, then the top; rows count up from the frame's bottom.
    std::array<double, 8> quad = {bottomLeft.x * width,  (1 - bottomLeft.y) * height,
                                  bottomRight.x * width, (1 - bottomRight.y) * height,
                                  topRight.x * width,    (1 - topRight.y) * height,
                                  topLeft.x * width,     (1 - topLeft.y) * height};
    if (m_hasShadow) {
        const subpic::Direction offset = ShadowOffset();
        std::array<double, 8> shadowQuad = quad;
        // Even entries are x, odd ones y; y is subtracted because the quad's rows count upwards.
        for (std::size_t k = 0; k < shadowQuad.size(); k += 2) {
            shadowQuad[k] += offset.x;
            shadowQuad[k + 1] -= offset.y;
        }
        // Fitted into a picture of its own, because m_fitted may hold the picture still to be
        // drawn. A shadow that cannot be fitted is left out and the picture still appears.
        if (PixImage* shadow = FittedToCanvas(m_shadow.get(), m_fittedShadow))
            PixWarpAlpha(target, shadow, shadowQuad.data(), record.alpha);
    }
    PixWarpAlpha(target, picture, quad.data(), record.alpha);
}

PixImage* SubPicRenderer::FittedToCanvas(PixImage* picture, OwnedPicture& fitted) {
    const INT width = PixWidth(picture);
    const INT height = PixHeight(picture);
    const subpic::Size size =
        subpic::AspectFitted(width, height, m_settings.aspectX, m_settings.aspectY);
    // No copy is needed when the aspect already matches or is not positive. A 400 x 400 picture in
    // a 16 : 9 canvas grows to 711 x 400 instead.
    if (size.width == width && size.height == height) return picture;
    PixImage* made = Made(fitted);
    return made && subpic::FitToAspect(made, picture, m_settings.aspectX, m_settings.aspectY)
               ? made
               : nullptr;
}
