// The 3-D scenes: cube, pages, card, doors and the zooms, each a few panels over a background.
#include <cmath>
#include <numbers>

#include "CubixEffects.h"
#include "transitionkit/Blend.h"
#include "transitionkit/Panel.h"

namespace cubix {

using namespace transitionkit;

namespace {

constexpr std::uint32_t kOpaqueBlack = 0xFF000000u;
constexpr float kPi = std::numbers::pi_v<float>;

float CameraDistance(const Frame& frame, const TransitionParam& param) {
    return frame.width * ParamOrDefault(param.param1, 100, 1000, 200) / 100.0f;
}

float Recede(const Frame& frame, const TransitionParam& param) {
    return frame.width * ParamOrDefault(param.param2, 0, 200, 30) / 100.0f;
}

unsigned Shade(float facing) {
    return WeightOf(0.55 + 0.45 * std::fabs(facing));
}

void Fill(const Frame& frame, std::uint32_t colour) {
    for (std::int32_t y = 0; y < frame.height; ++y) FillRow(frame.out.Row(y), colour, frame.width);
}

// Left of column `split` from `left`, the rest from `right`.
void SplitBackground(const Frame& frame, const Picture& left, const Picture& right) {
    const std::int32_t split = frame.width / 2;
    for (std::int32_t y = 0; y < frame.height; ++y) {
        CopyRow(frame.out.Row(y), left.Row(y), split);
        CopyRow(frame.out.Row(y) + split, right.Row(y) + split, frame.width - split);
    }
}

Panel PanelOf(const Picture& source, float u0, float u1, float x0, float z0, float x1, float z1,
              unsigned shade) {
    return {&source, u0, u1, x0, z0, x1, z1, static_cast<float>(source.height), shade};
}

// The cube turns a quarter turn about its vertical axis; `direction` 1 brings the right face
// (picture B) to the front, -1 the left face.
void CubeTurn(const Frame& frame, const TransitionParam& param, double t, float direction) {
    const float focal = CameraDistance(frame, param);
    const float angle = static_cast<float>(EaseInOut(t)) * kPi / 2;
    const float half = frame.width * 0.5f;
    const float centreZ = half + Recede(frame, param) * std::sin(2 * angle);
    const float c = std::cos(angle), s = std::sin(angle) * direction;
    // A corner relative to the cube's centre, turned, in scene coordinates.
    const auto turned = [&](float x, float z, float& outX, float& outZ) {
        outX = x * c + z * s;
        outZ = -x * s + z * c + centreZ;
    };
    float ax0, az0, ax1, az1;
    turned(-half, -half, ax0, az0);
    turned(half, -half, ax1, az1);
    // The face B starts on: the right side (first edge at the front) or the left (last edge).
    float bx0, bz0, bx1, bz1;
    if (direction > 0) {
        turned(half, -half, bx0, bz0);
        turned(half, half, bx1, bz1);
    } else {
        turned(-half, half, bx0, bz0);
        turned(-half, -half, bx1, bz1);
    }
    const float w = static_cast<float>(frame.width);
    Fill(frame, kOpaqueBlack);
    DrawPanel(frame.out, PanelOf(frame.a, 0, w, ax0, az0, ax1, az1, Shade(c)), focal);
    DrawPanel(frame.out, PanelOf(frame.b, 0, w, bx0, bz0, bx1, bz1, Shade(std::sin(angle))), focal);
}

// A half page turns over about the vertical middle line: `forward` turns the right half of A
// to the left, showing B's left half on its back.
void PageTurn(const Frame& frame, const TransitionParam& param, double t, bool forward) {
    const float focal = CameraDistance(frame, param);
    const float angle = static_cast<float>(EaseInOut(t)) * kPi;
    const float half = frame.width * 0.5f, w = static_cast<float>(frame.width);
    const float edgeX = half * std::cos(angle) * (forward ? 1.0f : -1.0f);
    const float edgeZ = -half * std::sin(angle);
    const unsigned shade = WeightOf(0.6 + 0.4 * std::fabs(std::cos(angle)));
    if (forward) {
        SplitBackground(frame, frame.a, frame.b);
        DrawPanel(frame.out, PanelOf(frame.a, half, w, 0, 0, edgeX, edgeZ, shade), focal);
        DrawPanel(frame.out, PanelOf(frame.b, 0, half, edgeX, edgeZ, 0, 0, shade), focal);
    } else {
        SplitBackground(frame, frame.b, frame.a);
        DrawPanel(frame.out, PanelOf(frame.a, 0, half, edgeX, edgeZ, 0, 0, shade), focal);
        DrawPanel(frame.out, PanelOf(frame.b, half, w, 0, 0, edgeX, edgeZ, shade), focal);
    }
}

// `picture` at `scale` of the frame, centred, over what the output holds.
void DrawScaled(const Frame& frame, const Picture& picture, double scale) {
    if (scale < 1e-4) return;
    const float focal = static_cast<float>(frame.width);
    const float depth = static_cast<float>(focal * (1.0 / scale - 1.0));
    const float half = frame.width * 0.5f;
    DrawPanel(frame.out,
              PanelOf(picture, 0, static_cast<float>(frame.width), -half, depth, half, depth, 256),
              focal);
}

}  // namespace

void CubeTurnLeft(const Frame& frame, const TransitionParam& param, double t) {
    CubeTurn(frame, param, t, 1.0f);
}

void CubeTurnRight(const Frame& frame, const TransitionParam& param, double t) {
    CubeTurn(frame, param, t, -1.0f);
}

void PageTurnForward(const Frame& frame, const TransitionParam& param, double t) {
    PageTurn(frame, param, t, true);
}

void PageTurnBack(const Frame& frame, const TransitionParam& param, double t) {
    PageTurn(frame, param, t, false);
}

// B grows from the centre over A.
void ZoomIn(const Frame& frame, const TransitionParam&, double t) {
    for (std::int32_t y = 0; y < frame.height; ++y) {
        CopyRow(frame.out.Row(y), frame.a.Row(y), frame.width);
    }
    DrawScaled(frame, frame.b, EaseInOut(t));
}

// A shrinks into the centre, uncovering B.
void ZoomOut(const Frame& frame, const TransitionParam&, double t) {
    for (std::int32_t y = 0; y < frame.height; ++y) {
        CopyRow(frame.out.Row(y), frame.b.Row(y), frame.width);
    }
    DrawScaled(frame, frame.a, 1.0 - EaseInOut(t));
}

// The picture spins half a turn about its vertical middle like a card with B on its back.
void CardSpin(const Frame& frame, const TransitionParam& param, double t) {
    const float focal = CameraDistance(frame, param);
    const float angle = static_cast<float>(EaseInOut(t)) * kPi;
    const float half = frame.width * 0.5f, w = static_cast<float>(frame.width);
    const float recede = Recede(frame, param) * std::sin(angle);
    const float c = std::cos(angle), s = std::sin(angle);
    const float leftX = -half * c, leftZ = recede + half * s;
    const float rightX = half * c, rightZ = recede - half * s;
    Fill(frame, kOpaqueBlack);
    DrawPanel(frame.out, PanelOf(frame.a, 0, w, leftX, leftZ, rightX, rightZ, Shade(c)), focal);
    DrawPanel(frame.out, PanelOf(frame.b, 0, w, rightX, rightZ, leftX, leftZ, Shade(c)), focal);
}

// A parts in the middle into two doors that swing towards the viewer, showing B behind.
void DoorsOpen(const Frame& frame, const TransitionParam& param, double t) {
    const float focal = CameraDistance(frame, param);
    const float angle = static_cast<float>(EaseInOut(t)) * kPi / 2;
    const float half = frame.width * 0.5f, w = static_cast<float>(frame.width);
    const float reachX = half * std::cos(angle), reachZ = -half * std::sin(angle);
    const unsigned shade = Shade(std::cos(angle));
    for (std::int32_t y = 0; y < frame.height; ++y) {
        CopyRow(frame.out.Row(y), frame.b.Row(y), frame.width);
    }
    DrawPanel(frame.out, PanelOf(frame.a, 0, half, -half, 0, -half + reachX, reachZ, shade), focal);
    DrawPanel(frame.out, PanelOf(frame.a, half, w, half - reachX, reachZ, half, 0, shade), focal);
}

}  // namespace cubix
