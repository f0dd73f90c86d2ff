/*
 * Draws the title onto the frame in place. The look fixes angle and opacity, and no pixel changes
 * until both the frame and the turned copy can be viewed. Darkening comes first, then the standing
 * title, then the turning copy or the wipe; this order is the layering, as each step draws over
 * the one before.
 */
#include "TurnRenderer.h"

#include "FrameDarkening.h"
#include "SoftEdgeWipe.h"
#include "captionfx/TitleBlend.h"
#include "captionfx/TitleCopy.h"
#include "captionfx/Truncation.h"

namespace {

// Frame position of the title's centre: trunc(ImagePosX / 100 x W) from the left and
// trunc((1 - ImagePosY / 100) x H) from the bottom line, worked out exactly.
struct Centre {
    INT x, y;
};

Centre CentreOf(const EffectParam& param, const PictureView& frame) {
    // Widened before multiplying, since an extreme percentage times the frame size can exceed 32
    // bits.
    return {CutHundredths(LONGLONG{param.ImagePosX} * frame.width),
            CutHundredths((100LL - param.ImagePosY) * frame.height)};
}

void DrawCentred(const PictureView& frame, const PictureView& copy, Centre centre, INT opacity) {
    // Rows count upwards, so the top edge lies above the centre: 75 + 10 / 2 = 80 for a title 10
    // rows high.
    BlendTitle(frame, copy, centre.x - copy.width / 2, centre.y + copy.height / 2, opacity);
}

void DrawStandingTitle(const PictureView& frame, PixImage* title, INT angle, Centre centre) {
    const OwnedPicture standing = MakeWorkingCopy(title, angle);
    PictureView view;
    if (standing && ViewPicture(standing.get(), view)) DrawCentred(frame, view, centre, 255);
}

}  // namespace

void RenderTurn(PixImage* frame, PixImage* title, const EffectParam& param, TurnMode mode) {
    PictureView frameView, copyView;
    if (!ViewPicture(frame, frameView)) return;
    const TurnLook look = LookOf(mode, param);
    const OwnedPicture copy = MakeWorkingCopy(title, look.angle);
    if (!copy || !ViewPicture(copy.get(), copyView)) return;
    const Centre centre = CentreOf(param, frameView);
    if (mode == TurnMode::FadeFrame) DarkenFrame(frameView, look.opacity);
    if (StandsBehind(mode, look)) DrawStandingTitle(frameView, title, param.ImageAngle, centre);
    const EffectPhase phase = look.weight.phase;
    // At rest the opacity is 255, so the plain draw below shows the whole title.
    if (mode == TurnMode::SoftEdge && phase != EffectPhase::Resting) {
        WipeTitle(frameView, copyView, centre.x - copyView.width / 2,
                  centre.y + copyView.height / 2,
                  FindSoftEdgeBand(copyView.width, phase, look.weight.weight), phase);
        return;
    }
    DrawCentred(frameView, copyView, centre, look.opacity);
}
