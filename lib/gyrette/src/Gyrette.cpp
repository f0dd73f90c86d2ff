// Gyrette, the caption plug-in of effects that keep the title in its place: turning, fading,
// blurring and soft-edge wiping. Its record table and its three exports; seven entries call the
// turn renderer with a mode, "Blurring" and "None" prepare their input first.
#include "TitleBlur.h"
#include "TurnRenderer.h"
#include "captionfx/EffectEntry.h"

namespace {

template <TurnMode kMode>
void TurnEffect(PixImage* frame, PixImage* title, const EffectParam* param) noexcept {
    RunEffect(param, [&](const EffectParam& p) { RenderTurn(frame, title, p, kMode); });
}

// Sharpens out of a blur while entering and blurs away while leaving, fading as "Fade" does.
void BlurringEffect(PixImage* frame, PixImage* title, const EffectParam* param) noexcept {
    RunEffect(param, [&](const EffectParam& p) {
        const OwnedPicture blurred = BlurredTitle(title, BlurRadius(p));
        if (blurred) RenderTurn(frame, blurred.get(), p, TurnMode::Fade);
    });
}

// The title standing at its place, opaque, whatever the entering and leaving shares.
void NoneEffect(PixImage* frame, PixImage* title, const EffectParam* param) noexcept {
    RunEffect(param, [&](const EffectParam& p) {
        EffectParam standing = p;
        standing.EffectIn = 0;
        standing.EffectOut = 0;
        RenderTurn(frame, title, standing, TurnMode::Fade);
    });
}

using enum TurnMode;

constexpr CaptionEffectInfo kRecords[] = {
    {0, u"Clockwise rotate", 13, &TurnEffect<Clockwise>, 1},
    {0, u"Clockwise phantom", 14, &TurnEffect<ClockwisePhantom>, 1},
    {0, u"AntiClockwise rotate", 15, &TurnEffect<AntiClockwise>, 1},
    {0, u"AntiClockwise phantom", 16, &TurnEffect<AntiClockwisePhantom>, 1},
    {0, u"Fade", 16, &TurnEffect<Fade>, 1},
    {0, u"FadeEx", 16, &TurnEffect<FadeFrame>, 1},
    {0, u"Blurring", 16, &BlurringEffect, 1},
    {0, u"SoftenEdge", 16, &TurnEffect<SoftEdge>, 1},
    {0, u"None", 16, &NoneEffect, 1},
};

}  // namespace

CAPTION_PLUGIN_EXPORTS("rotate type", kRecords)
