// A transition module for the manager's tests, built once per behaviour (FAKE_BEHAVIOUR):
//   1 good: three transitions named "Fake \U0001F39E transition" (a surrogate pair at units 5
//     and 6) without effect functions (the lookup supplies them), logs a line through the module
//     log function when it registers
//   2 refuses registration     3 exports no RegisterTransition
//   4 no lookup function       5 offers 12000 transitions
//   6 a name without terminator whose last two units are a surrogate pair
//   7 good, with an effect that records its position and total in the output's first two pixels
// Its IDs start at the base of the type Morphis wrote into the registration block.
#include <cstring>
#include <string_view>

#include "morphis/TransitionRecords.h"

#ifndef FAKE_BEHAVIOUR
#error "FAKE_BEHAVIOUR must be set"
#endif

namespace {

std::int32_t g_baseId = 0;

// Fills the output with a mark and answers 7, so tests see the lookup's effect ran.
std::int32_t MarkOutput(const TransitionFrames* frames, const TransitionParam*, std::uint32_t,
                        std::uint32_t) {
    auto* row = static_cast<std::uint8_t*>(frames->output.pixels);
    for (std::int32_t y = 0; y < frames->output.height; ++y, row += frames->output.stride) {
        std::memset(row, 0x5A, std::size_t(frames->output.width) * 4);
    }
    return 7;
}

// Writes the position into the output's top-left pixel and the total into the next one.
std::int32_t RecordPosition(const TransitionFrames* frames, const TransitionParam*,
                            std::uint32_t position, std::uint32_t total) {
    auto* row = static_cast<std::uint32_t*>(frames->output.pixels);
    if (frames->output.width < 2) return 0;
    row[0] = position;
    row[1] = total;
    return 1;
}

[[maybe_unused]] void Enumerate(TransitionAddFn add, void* context) {
    TransitionInfo info{};
    const int count = FAKE_BEHAVIOUR == 5 ? 12000 : 3;
    for (int i = 0; i < count; ++i) {
        const std::u16string_view name = u"Fake \U0001F39E transition";
        std::memcpy(info.name, name.data(), name.size() * 2);
        if (FAKE_BEHAVIOUR == 6) {
            std::fill(std::begin(info.name), std::end(info.name), u'x');
            info.name[kTransitionNameLength - 2] = 0xD83C;
            info.name[kTransitionNameLength - 1] = 0xDF9E;
        }
        info.id = g_baseId + i % 300;
        info.param1 = i;
        info.param2 = -i;
        add(&info, context);
    }
}

[[maybe_unused]] TransitionEffectFn Lookup(std::int32_t id) {
    if (id < g_baseId || id >= g_baseId + 3) return nullptr;
    return FAKE_BEHAVIOUR == 7 ? &RecordPosition : &MarkOutput;
}

}  // namespace

#if FAKE_BEHAVIOUR != 3
extern "C" __attribute__((visibility("default"))) std::int32_t RegisterTransition(
    TransitionModuleInfo* info, TransitionModuleLogFn log) {
    if (FAKE_BEHAVIOUR == 2) return 0;
    const std::u16string_view type(info->typeName);
    g_baseId = type == u"Slide" ? 300 : type == u"D3D" ? 600 : 0;
    info->enumerator = &Enumerate;
    info->lookup = FAKE_BEHAVIOUR == 4 ? nullptr : &Lookup;
    log(u"fake %ls module registered from %d", info->typeName, g_baseId);
    return 1;
}
#endif
