#include "RollRenderer.h"

#include "captionfx/TitleBlend.h"
#include "captionfx/TitleCopy.h"
#include "captionfx/Truncation.h"

namespace {

// The copy's top-left corner when its centre stands at (ImagePosX, ImagePosY) percent of the
// frame, measured from the left and the top: trunc(ImagePosX / 100 x W - w / 2) and
// trunc((1 - ImagePosY / 100) x H + h / 2), worked out exactly.
FramePoint RestingPlace(const EffectParam& param, const PictureView& frame,
                        const PictureView& copy) {
    return {CutHundredths(LONGLONG{param.ImagePosX} * frame.width - 100LL * (copy.width / 2)),
            CutHundredths((100LL - param.ImagePosY) * frame.height + 100LL * (copy.height / 2))};
}

}  // namespace

void RenderRoll(PixImage* frame, PixImage* title, const EffectParam& param, INT directionOffset,
                RollMode mode) {
    PictureView frameView, copyView;
    if (!ViewPicture(frame, frameView)) return;
    const OwnedPicture copy = MakeWorkingCopy(title, param.ImageAngle);
    if (!copy || !ViewPicture(copy.get(), copyView)) return;
    const RollScene scene{frameView.width, frameView.height, copyView.width, copyView.height,
                          RestingPlace(param, frameView, copyView)};
    const RollPath path = FindRollPath(scene, RollDirection(param.ImageAngle, directionOffset));
    const RollPlacement placement = PlaceRollingCopy(mode, param, path, scene.rest);
    if (placement.standsAtRest) BlendTitle(frameView, copyView, scene.rest.x, scene.rest.y, 255);
    BlendTitle(frameView, copyView, placement.position.x, placement.position.y, placement.opacity);
}
