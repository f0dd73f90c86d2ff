// Tumbla, the caption plug-in of rolling effects: its record table and its three exports. Every
// effect is one entry into the roll renderer with its direction offset and mode.
#include "RollRenderer.h"
#include "captionfx/EffectEntry.h"

namespace {

template <INT kDirectionOffset, RollMode kMode>
void RollEffect(PixImage* frame, PixImage* title, const EffectParam* param) noexcept {
    RunEffect(param,
              [&](const EffectParam& p) { RenderRoll(frame, title, p, kDirectionOffset, kMode); });
}

constexpr INT kUp = 90, kDown = 270, kRight = 0, kLeft = 180;
using enum RollMode;

constexpr CaptionEffectInfo kRecords[] = {
    {0, u"Up Roll", 1, &RollEffect<kUp, Roll>, 0},
    {0, u"Down Roll", 2, &RollEffect<kDown, Roll>, 0},
    {0, u"Right Roll", 3, &RollEffect<kRight, Roll>, 0},
    {0, u"Left Roll", 4, &RollEffect<kLeft, Roll>, 0},
    {0, u"Up Insert", 5, &RollEffect<kUp, Insert>, 1},
    {0, u"Down Insert", 6, &RollEffect<kDown, Insert>, 1},
    {0, u"Right Insert", 7, &RollEffect<kRight, Insert>, 1},
    {0, u"Left Insert", 8, &RollEffect<kLeft, Insert>, 1},
    {0, u"Up Phantom", 9, &RollEffect<kUp, Phantom>, 1},
    {0, u"Down Phantom", 10, &RollEffect<kDown, Phantom>, 1},
    {0, u"Right Phantom", 11, &RollEffect<kRight, Phantom>, 1},
    {0, u"Left Phantom", 12, &RollEffect<kLeft, Phantom>, 1},
    {0, u"Up Accelerate", 13, &RollEffect<kUp, Accelerate>, 1},
    {0, u"Down Accelerate", 14, &RollEffect<kDown, Accelerate>, 1},
    {0, u"Right Accelerate", 15, &RollEffect<kRight, Accelerate>, 1},
    {0, u"Left Accelerate", 16, &RollEffect<kLeft, Accelerate>, 1},
};

}  // namespace

CAPTION_PLUGIN_EXPORTS("roll type", kRecords)
