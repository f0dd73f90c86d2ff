// Blendor, the "Alpha" transition module (IDs 0-299): picture A blends into picture B in place,
// as a whole (fades) or behind a soft-edged front (wipes). The meaning of each transition's two
// parameters is written beside its kernel in Fades.cpp and SoftWipes.cpp.
#include "BlendorEffects.h"
#include "transitionkit/Catalogue.h"

namespace blendor {
namespace {

using transitionkit::EffectOf;

constexpr transitionkit::CatalogueEntry kTransitions[] = {
    {0, u"Cross-Fade", 0, 0, &EffectOf<CrossFade>},
    {1, u"Fade Through Black", 0x000000, 0, &EffectOf<FadeThroughColour>},
    {2, u"Fade Through White", 0xFFFFFF, 0, &EffectOf<FadeThroughColour>},
    {3, u"Dissolve", 100, 1, &EffectOf<Dissolve>},
    {4, u"Soft Wipe Left to Right", 150, 0, &EffectOf<WipeLeftToRight>},
    {5, u"Soft Wipe Right to Left", 150, 0, &EffectOf<WipeRightToLeft>},
    {6, u"Soft Wipe Top to Bottom", 150, 0, &EffectOf<WipeTopToBottom>},
    {7, u"Soft Wipe Bottom to Top", 150, 0, &EffectOf<WipeBottomToTop>},
    {8, u"Circle Closing In", 150, 0, &EffectOf<CircleClose>},
    {9, u"Circle Opening Out", 150, 0, &EffectOf<CircleOpen>},
    {10, u"Diamond Opening Out", 150, 0, &EffectOf<DiamondOpen>},
    {11, u"Clock Sweep", 60, 0, &EffectOf<ClockSweep>},
    {12, u"Box Opening Out", 150, 0, &EffectOf<BoxOpen>},
    {13, u"Barn Doors Opening", 150, 0, &EffectOf<BarnDoorsOpen>},
    {14, u"Barn Doors Closing", 150, 0, &EffectOf<BarnDoorsClose>},
    {15, u"Horizontal Blinds", 200, 8, &EffectOf<HorizontalBlinds>},
    {16, u"Vertical Blinds", 200, 10, &EffectOf<VerticalBlinds>},
    {17, u"Pixel Dissolve", 0, 16, &EffectOf<Dissolve>},
};

}  // namespace
}  // namespace blendor

TRANSITION_MODULE_EXPORTS(blendor::kTransitions)
