// TrimCutRange: the arithmetic of the media editor's trim bar. A video longer than its place in
// the theme (its slot) is trimmed by a cut range on a bar of positions 0 to Maximum that stands
// for the whole video; the range always keeps the slot's length, so moving one handle drags the
// other along, and neither end leaves the bar. A video no longer than its slot, or one whose
// duration reads 0, has the whole bar as a fixed range. The media editor reads and writes the
// bar and the engine clip's trims with it; it needs no window.
//
// Positions and times convert by the bar's share of the duration, rounded half to even as the
// program's Round does.
#pragma once

#include <cstdint>
#include <optional>

// A cut range on the trim bar, Start <= End.
struct TCutRange {
    int Start = 0;
    int End = 0;
    bool operator==(const TCutRange&) const = default;
};

// The cut after a handle moved, and where the bar's position goes (none: it stays).
struct TMovedCut {
    TCutRange Cut;
    std::optional<int> Position;
};

struct TrimCutRange {
    // The slot's length in milliseconds.
    std::int64_t SlotMs = 0;
    // The video's duration in seconds.
    double Duration = 0.0;
    // The bar's last position (its width).
    int Maximum = 0;

    // The range is the whole bar and stays so: the video is no longer than its slot, or its
    // duration (or the bar) is empty.
    bool Fixed() const;
    TCutRange Whole() const { return {0, Maximum}; }
    // The cut after the user moved its start (`startMoved`) or its end to where `cut` holds it.
    // The other handle follows at the slot's length; the start goes no later, and the end no
    // earlier, than the slot's length allows; the position follows the moved handle.
    TMovedCut Moved(const TCutRange& cut, bool startMoved) const;
    // The cut that shows the engine clip's trim-in and trim-out (milliseconds).
    TCutRange FromTrims(std::int64_t trimIn, std::int64_t trimOut) const;
    // The trim-in the cut gives (milliseconds), none when the cut starts at 0.
    std::optional<std::int64_t> TrimIn(const TCutRange& cut) const;
    // The trim-out the cut gives (milliseconds), none when the cut ends at the bar's end.
    std::optional<std::int64_t> TrimOut(const TCutRange& cut) const;
    // The cut of the slot's length from the video's start.
    TCutRange SlotFromStart() const;
};
