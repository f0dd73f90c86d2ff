// The smallest caption plug-in, for the loader's tests: one record whose effect draws nothing.
#include "captionfx/EffectEntry.h"

namespace {

void DrawNothing(PixImage*, PixImage*, const EffectParam*) noexcept {}

constexpr CaptionEffectInfo kRecords[] = {{0, u"Nothing", 1, &DrawNothing, 0}};

}  // namespace

CAPTION_PLUGIN_EXPORTS("fake type", kRecords)
