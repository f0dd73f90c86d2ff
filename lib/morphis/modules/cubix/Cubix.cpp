// Cubix, the "D3D" transition module (IDs 600-899): the pictures turn, spin and fly in a 3-D scene
// drawn on the CPU. The two parameters (camera distance and depth) are described in
// CubixEffects.h.
#include "CubixEffects.h"
#include "transitionkit/Catalogue.h"

namespace cubix {
namespace {

using transitionkit::EffectOf;

constexpr transitionkit::CatalogueEntry kTransitions[] = {
    {600, u"Cube Turn Left", 200, 30, &EffectOf<CubeTurnLeft>},
    {601, u"Cube Turn Right", 200, 30, &EffectOf<CubeTurnRight>},
    {602, u"Page Turn Forward", 200, 0, &EffectOf<PageTurnForward>},
    {603, u"Page Turn Back", 200, 0, &EffectOf<PageTurnBack>},
    {604, u"Zoom In", 0, 0, &EffectOf<ZoomIn>},
    {605, u"Zoom Out", 0, 0, &EffectOf<ZoomOut>},
    {606, u"Card Spin", 200, 40, &EffectOf<CardSpin>},
    {607, u"Doors Opening", 200, 0, &EffectOf<DoorsOpen>},
};

}  // namespace
}  // namespace cubix

TRANSITION_MODULE_EXPORTS(cubix::kTransitions)
