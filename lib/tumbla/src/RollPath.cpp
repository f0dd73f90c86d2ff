#include "RollPath.h"

#include <cmath>
#include <numbers>

#include "captionfx/Truncation.h"

namespace {

// The line y = o + t x through the resting place, in a scene.
class CPathLine {
public:
    CPathLine(const RollScene& scene, LONGLONG degrees) : m_scene(scene) {
        // Whole half turns are horizontal exactly (tan(pi) in doubles is -1.2e-16, which would
        // put leftward paths a row below the resting place).
        m_t = degrees % 180 == 0
                  ? 0.0
                  : std::tan(static_cast<double>(degrees) * std::numbers::pi / 180.0);
        m_o = scene.rest.y - scene.rest.x * m_t;
    }

    // Where the copy has just left the frame on its left (x = -w) and on its right (x = W).
    FramePoint AtLeftEdge() const {
        return {-m_scene.copyWidth, TruncToPosition(m_o - m_scene.copyWidth * m_t)};
    }
    FramePoint AtRightEdge() const {
        return {m_scene.frameWidth, TruncToPosition(m_o + m_scene.frameWidth * m_t)};
    }
    // Where the line meets a row. A line that never meets it (|t| below 1e-9: the division
    // would give infinity or NaN) keeps the point it is asked to correct.
    FramePoint AtRow(INT row, FramePoint uncorrected) const {
        if (std::abs(m_t) < 1e-9) return uncorrected;
        return {TruncToPosition((row - m_o) / m_t), row};
    }

    // Horizontal paths: a point beyond a row limit moves along the line onto that row.
    FramePoint HeldWithinRows(FramePoint point, INT topLimit) const {
        if (point.y < 0) return AtRow(0, point);
        if (point.y > topLimit) return AtRow(TopRow(), point);
        return point;
    }
    // Vertical paths: a point beyond either side moves along the line onto that side.
    FramePoint HeldWithinSides(FramePoint point) const {
        if (point.x < -m_scene.copyWidth) point = AtLeftEdge();
        if (point.x > m_scene.frameWidth) point = AtRightEdge();
        return point;
    }

    // The top-left row at which the copy lies just above the frame.
    INT TopRow() const { return m_scene.frameHeight + m_scene.copyHeight - 1; }

private:
    const RollScene& m_scene;
    double m_t = 0;
    double m_o = 0;
};

}  // namespace

LONGLONG RollDirection(INT imageAngle, INT offset) {
    LONGLONG direction = LONGLONG{imageAngle} + offset;
    if (direction < 0) direction += 360;
    return direction;
}

RollPath FindRollPath(const RollScene& scene, LONGLONG direction) {
    const LONGLONG g = direction % 360;
    if (g < 0) return {};
    const LONGLONG b =
        static_cast<LONGLONG>(std::atan(static_cast<double>(scene.frameHeight) / scene.frameWidth) *
                              180.0 / std::numbers::pi);
    const CPathLine line(scene, g);
    const INT top = line.TopRow(), aboveFrame = scene.frameHeight + scene.copyHeight;
    const FramePoint rest = scene.rest;
    if (g <= 90 - b || g >= 360 - b) {  // rightwards
        return {line.HeldWithinRows(line.AtLeftEdge(), aboveFrame),
                line.HeldWithinRows(line.AtRightEdge(), top)};
    }
    if (g < 180 - b) {  // upwards
        if (g == 90) return {{rest.x, 0}, {rest.x, top}};
        return {line.HeldWithinSides(line.AtRow(0, {})), line.HeldWithinSides(line.AtRow(top, {}))};
    }
    if (g <= 270 - b) {  // leftwards
        return {line.HeldWithinRows(line.AtRightEdge(), top),
                line.HeldWithinRows(line.AtLeftEdge(), top)};
    }
    // downwards
    if (g == 270) return {{rest.x, aboveFrame}, {rest.x, 0}};
    return {line.HeldWithinSides(line.AtRow(aboveFrame, {})),
            line.HeldWithinSides(line.AtRow(0, {}))};
}
