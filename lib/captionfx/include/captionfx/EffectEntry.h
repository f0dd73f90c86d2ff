// What every caption plug-in's exports and effect entries share: the three exports over the
// plug-in's one static record table, and the guard that keeps an effect function from failing
// its caller.
#pragma once

#include <cstddef>
#include <iterator>
#include <utility>

#include "captionfx/CaptionEffect.h"
#include "win/guard.h"

// Record `index` of a plug-in's static table, null outside 0 .. count - 1.
template <std::size_t kCount>
const CaptionEffectInfo* RecordAt(const CaptionEffectInfo (&table)[kCount], INT index) {
    return index >= 0 && static_cast<std::size_t>(index) < kCount ? &table[index] : nullptr;
}

// Runs draw(*param) for an effect entry. Effect functions report nothing: a null parameter
// record draws nothing, and running out of memory while drawing leaves the frame with what was
// drawn so far.
template <class Draw>
void RunEffect(const EffectParam* param, Draw&& draw) noexcept {
    if (!param) return;
    win::GuardedCall([&] { std::forward<Draw>(draw)(*param); });
}

// Defines a plug-in's three exports over its type name and its static record table.
#define CAPTION_PLUGIN_EXPORTS(typeName, records)                                       \
    CAPTION_PLUGIN_EXPORT const char* GetCaptionType() noexcept {                       \
        return typeName;                                                                \
    }                                                                                   \
    CAPTION_PLUGIN_EXPORT INT GetCaptionCount() noexcept {                              \
        return static_cast<INT>(std::size(records));                                    \
    }                                                                                   \
    CAPTION_PLUGIN_EXPORT const CaptionEffectInfo* GetCaptionInfo(INT index) noexcept { \
        return RecordAt(records, index);                                                \
    }
