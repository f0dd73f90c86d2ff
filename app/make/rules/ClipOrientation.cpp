#include "make/rules/ClipOrientation.h"

namespace {

// Where a source coordinate comes from in the displayed picture: display y for source x (and
// display x for source y) when swapped, then measured from the far edge when mirrored.
struct TAxisMap {
    bool Swap;
    bool MirrorX;
    bool MirrorY;
};

int AngleRow(int angle) {
    return angle == 0 ? 0 : angle == 90 ? 1 : 2;
}

// By angle row (0, 90, 270) and flip.
constexpr TAxisMap kAxisMaps[3][4] = {
    {{false, false, false}, {false, true, false}, {false, false, true}, {false, true, true}},
    {{true, true, false}, {true, true, true}, {true, false, false}, {true, false, true}},
    {{true, false, true}, {true, false, false}, {true, true, true}, {true, true, false}},
};

// By angle row and flip, the result of each change in the order of TOrientationChange. Rotating
// and flipping give fixed pairs, chosen so that each result shows the picture the change makes
// of the one before: 90/1 and 90/2 turned anticlockwise give 0/1 and 0/2, 270/3 flipped
// vertically gives 90/2.
constexpr ClipOrientation kChanges[3][4][4] = {
    {
        {{90, 0}, {270, 0}, {0, 1}, {0, 2}},
        {{270, 1}, {90, 1}, {0, 0}, {0, 3}},
        {{270, 2}, {90, 2}, {0, 3}, {0, 0}},
        {{270, 0}, {90, 0}, {0, 2}, {0, 1}},
    },
    {
        {{0, 3}, {0, 0}, {270, 2}, {270, 1}},
        {{0, 1}, {0, 2}, {270, 3}, {270, 0}},
        {{0, 2}, {0, 1}, {270, 0}, {90, 0}},
        {{0, 0}, {0, 3}, {90, 2}, {270, 2}},
    },
    {
        {{0, 0}, {0, 3}, {90, 2}, {90, 1}},
        {{0, 2}, {0, 1}, {90, 3}, {270, 3}},
        {{0, 1}, {0, 2}, {270, 3}, {90, 3}},
        {{0, 3}, {0, 0}, {270, 2}, {90, 2}},
    },
};

}  // namespace

TOrientationChange InverseChange(TOrientationChange change) {
    switch (change) {
        case ocRotateAnticlockwise:
            return ocRotateClockwise;
        case ocRotateClockwise:
            return ocRotateAnticlockwise;
        default:
            return change;
    }
}

bool ClipOrientation::Known() const {
    return (Angle == 0 || Angle == 90 || Angle == 270) && Flip >= 0 && Flip <= 3;
}

ClipOrientation ClipOrientation::Changed(TOrientationChange change) const {
    if (!Known() || change < ocRotateAnticlockwise || change > ocFlipVertical) return *this;
    return kChanges[AngleRow(Angle)][Flip][change];
}

TCropRect ClipOrientation::DisplayToSource(const TCropRect& display, int width, int height) const {
    if (!Known()) return display;
    const TAxisMap map = kAxisMaps[AngleRow(Angle)][Flip];
    const int x0 = map.Swap ? display.Top : display.Left;
    const int x1 = map.Swap ? display.Bottom : display.Right;
    const int y0 = map.Swap ? display.Left : display.Top;
    const int y1 = map.Swap ? display.Right : display.Bottom;
    TCropRect source;
    source.Left = map.MirrorX ? width - x1 : x0;
    source.Right = map.MirrorX ? width - x0 : x1;
    source.Top = map.MirrorY ? height - y1 : y0;
    source.Bottom = map.MirrorY ? height - y0 : y1;
    return source;
}

TCropRect ClipOrientation::SourceToDisplay(const TCropRect& source, int width, int height) const {
    if (!Known()) return source;
    const TAxisMap map = kAxisMaps[AngleRow(Angle)][Flip];
    const int x0 = map.MirrorX ? width - source.Right : source.Left;
    const int x1 = map.MirrorX ? width - source.Left : source.Right;
    const int y0 = map.MirrorY ? height - source.Bottom : source.Top;
    const int y1 = map.MirrorY ? height - source.Top : source.Bottom;
    if (map.Swap) return TCropRect{y0, x0, y1, x1};
    return TCropRect{x0, y0, x1, y1};
}
