// Glidor, the "Slide" transition module (IDs 300-599): picture B slides in over A, pushes A out,
// is uncovered by A sliding away, or is revealed by a sharp wipe. The two parameters (side and
// motion) are described in GlidorEffects.h.
#include "GlidorEffects.h"
#include "transitionkit/Catalogue.h"

namespace glidor {
namespace {

using transitionkit::EffectOf;

constexpr transitionkit::CatalogueEntry kTransitions[] = {
    {300, u"Slide In from Left", 0, 1, &EffectOf<SlideIn>},
    {301, u"Slide In from Right", 1, 1, &EffectOf<SlideIn>},
    {302, u"Slide In from Top", 2, 1, &EffectOf<SlideIn>},
    {303, u"Slide In from Bottom", 3, 1, &EffectOf<SlideIn>},
    {304, u"Push from Left", 0, 1, &EffectOf<Push>},
    {305, u"Push from Right", 1, 1, &EffectOf<Push>},
    {306, u"Push from Top", 2, 1, &EffectOf<Push>},
    {307, u"Push from Bottom", 3, 1, &EffectOf<Push>},
    {308, u"Wipe from Left", 0, 0, &EffectOf<SharpWipe>},
    {309, u"Wipe from Right", 1, 0, &EffectOf<SharpWipe>},
    {310, u"Wipe from Top", 2, 0, &EffectOf<SharpWipe>},
    {311, u"Wipe from Bottom", 3, 0, &EffectOf<SharpWipe>},
    {312, u"Slide In from Top Left", 0, 1, &EffectOf<CornerSlideIn>},
    {313, u"Slide In from Top Right", 1, 1, &EffectOf<CornerSlideIn>},
    {314, u"Slide In from Bottom Left", 2, 1, &EffectOf<CornerSlideIn>},
    {315, u"Slide In from Bottom Right", 3, 1, &EffectOf<CornerSlideIn>},
    {316, u"Uncover to Left", 0, 1, &EffectOf<Uncover>},
    {317, u"Uncover to Right", 1, 1, &EffectOf<Uncover>},
    {318, u"Uncover Upwards", 2, 1, &EffectOf<Uncover>},
    {319, u"Uncover Downwards", 3, 1, &EffectOf<Uncover>},
};

}  // namespace
}  // namespace glidor

TRANSITION_MODULE_EXPORTS(glidor::kTransitions)
