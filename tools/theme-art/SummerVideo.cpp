/*
 * Turns a frame number into the animated table's picture and its metadata. PrintInFrame decides
 * from the theme's slots which print shows and where; TableFrame draws that print and
 * WriteFrameMetadata records its corners. Because both ask the same function, the grey photo area
 * and the recorded corners stay together, so timing and motion should be changed only there.
 */
#include "SummerVideo.h"

#include <algorithm>
#include <cmath>

#include "framelog/Framelog.h"
#include "win/codepage.h"

namespace themeart {

namespace {

constexpr int kFadeFrames = 10;

// Where a print starts and ends, as fractions of the frame, and how it turns (radians).
struct Drift {
    double fromX, fromY, toX, toY, fromAngle, toAngle;
};
constexpr Drift kDrifts[] = {
    {0.36, 0.56, 0.62, 0.46, -0.10, 0.05},
    {0.64, 0.45, 0.40, 0.55, 0.09, -0.04},
};

// Milliseconds to frames, multiplying first so that only the final division drops a fraction: 1500
// ms gives frame 37.
int SlotFirstFrame(const Theme& theme, std::size_t slot) {
    return SlotStart(theme, slot) * kTableFramesPerSecond / 1000;
}

constexpr int kSlotFrames = kThemeLengths.slot * kTableFramesPerSecond / 1000;

}  // namespace

int TableFrames(const Theme& theme) {
    return TimelineLength(theme) * kTableFramesPerSecond / 1000;
}

std::optional<SlotPrint> PrintInFrame(const Theme& theme, int frame) {
    for (std::size_t slot = 0; slot < theme.slots.size(); ++slot) {
        const int step = frame - SlotFirstFrame(theme, slot);
        if (step < 0 || step >= kSlotFrames) continue;
        // Dividing by one less than the length puts the last frame exactly at t = 1; a slot
        // therefore needs at least two frames.
        const double t = double(step) / (kSlotFrames - 1);
        // Starts and stops gently: a quarter of the time covers about 15% of the way.
        const double eased = 0.5 - 0.5 * std::cos(t * 3.14159265358979323846);
        const Drift& drift = kDrifts[slot % std::size(kDrifts)];
        const double photoWidth = kTableWidth * 0.46;
        // Opacity climbs from 0.1 on the first frame to 1 on the tenth and falls back to 0.1 on
        // the last.
        const double fade =
            std::min({1.0, (step + 1.0) / kFadeFrames, double(kSlotFrames - step) / kFadeFrames});
        const Print print{(drift.fromX + (drift.toX - drift.fromX) * eased) * kTableWidth,
                          (drift.fromY + (drift.toY - drift.fromY) * eased) * kTableHeight,
                          photoWidth,
                          photoWidth * 9 / 16,
                          drift.fromAngle + (drift.toAngle - drift.fromAngle) * eased,
                          photoWidth * 0.045,
                          fade};
        return SlotPrint{static_cast<int>(slot), print};
    }
    return std::nullopt;
}

Canvas TableFrame(const Theme& theme, const Canvas& table, int frame) {
    Canvas canvas = table;
    DrawTableLights(canvas, double(frame) / kTableFramesPerSecond);
    if (const auto lying = PrintInFrame(theme, frame)) DrawPrint(canvas, lying->print, false);
    return canvas;
}

bool WriteFrameMetadata(const Theme& theme, const std::filesystem::path& path) {
    FlgDoc* doc = FLGCreate();
    if (!doc) return false;
    FlgHeader* header = FLGFileHeader(doc);
    header->frameRate = kTableFramesPerSecond;
    header->width = kTableWidth;
    header->height = kTableHeight;
    bool complete = true;
    for (int frame = 0; frame < TableFrames(theme) && complete; ++frame) {
        FlgRecord* record = FLGAddFrame(doc);
        complete = record != nullptr;
        // Without a record this stays empty, so the `continue` skips the writes and the loop ends.
        const auto lying = complete ? PrintInFrame(theme, frame) : std::nullopt;
        if (!lying) continue;
        record->group = static_cast<std::uint16_t>(lying->slot + 1);
        record->visibility = FLG_SHOWN;
        record->alpha = static_cast<std::uint16_t>(std::lround(lying->print.opacity * 255));
        const auto corners = PhotoCorners(lying->print);
        for (int i = 0; i < 4; ++i)
            record->corners[i] = {static_cast<float>(corners[i].x / kTableWidth),
                                  static_cast<float>(corners[i].y / kTableHeight)};
    }
    // A failed loop skips saving, but the document is freed either way.
    complete = complete && FLGSave(doc, win::Utf8ToUtf16(path.string()).c_str());
    FLGFree(doc);
    return complete;
}

}  // namespace themeart
