/*
 * Converts between milliseconds and bar positions in double arithmetic, rounding where an integer
 * is needed. Moved and SlotFromStart ask Fixed first, which also keeps zero out of their divisors,
 * while the trim conversions check the bar themselves. No method changes the three fields, so a
 * result depends on them and the arguments alone.
 */
#include "make/rules/TrimCutRange.h"

#include <algorithm>
#include <cmath>

namespace {

std::int64_t RoundHalfEven(double value) {
    return static_cast<std::int64_t>(std::nearbyint(value));
}

int RoundPosition(double value) {
    return static_cast<int>(RoundHalfEven(value));
}

}  // namespace

bool TrimCutRange::Fixed() const {
    const double length = Duration * 1000.0;
    // The negated comparisons make a NaN duration count as fixed too.
    return Maximum <= 0 || !(length > 0.0) || !(length > double(SlotMs));
}

TMovedCut TrimCutRange::Moved(const TCutRange& cut, bool startMoved) const {
    if (Fixed()) return {Whole(), std::nullopt};
    const double length = Duration * 1000.0;
    const double slot = double(SlotMs);
    const double range = length * double(cut.End - cut.Start) / Maximum;
    const int slotWidth = RoundPosition(slot / length * Maximum);
    // Compared in milliseconds, so a cut already of the slot's length keeps its far end. With 20
    // s, a 4 s slot and 400 positions, {20, 180} lasts 8000 ms, so End becomes 20 + 80 = 100.
    const bool keepsSlot = RoundHalfEven(range) == SlotMs;
    TCutRange moved = cut;
    if (startMoved) {
        if (!keepsSlot) moved.End = std::min(moved.Start + slotWidth, Maximum);
        moved.Start = std::min(moved.Start, RoundPosition((length - slot) * Maximum / length));
        moved.Start = std::clamp(moved.Start, 0, moved.End);
        return {moved, moved.Start};
    }
    if (!keepsSlot) moved.Start = std::max(moved.End - slotWidth, 0);
    moved.End = std::max(moved.End, RoundPosition(slot * Maximum / length));
    moved.End = std::clamp(moved.End, moved.Start, Maximum);
    return {moved, moved.End};
}

TCutRange TrimCutRange::FromTrims(std::int64_t trimIn, std::int64_t trimOut) const {
    if (Maximum <= 0 || !(Duration > 0.0)) return Whole();
    const double perMs = Maximum / (Duration * 1000.0);
    // The end comes first because it bounds the start, which keeps Start <= End even for crossed
    // trims.
    const int end = std::clamp(RoundPosition(double(trimOut) * perMs), 0, Maximum);
    return {std::clamp(RoundPosition(double(trimIn) * perMs), 0, end), end};
}

std::optional<std::int64_t> TrimCutRange::TrimIn(const TCutRange& cut) const {
    if (Maximum <= 0 || cut.Start <= 0) return std::nullopt;
    return RoundHalfEven(double(cut.Start) / Maximum * Duration * 1000.0);
}

std::optional<std::int64_t> TrimCutRange::TrimOut(const TCutRange& cut) const {
    if (Maximum <= 0 || cut.End >= Maximum) return std::nullopt;
    return RoundHalfEven(double(cut.End) / Maximum * Duration * 1000.0);
}

TCutRange TrimCutRange::SlotFromStart() const {
    if (Fixed()) return Whole();
    return {0, std::min(RoundPosition(double(SlotMs) * Maximum / (Duration * 1000.0)), Maximum)};
}
