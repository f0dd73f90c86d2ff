// Drawing helpers the stock controls share: solid fills and the 3D frames of the classic look,
// pixel-exact on a device context.
#pragma once

#include "gdi/Gdi.h"

namespace classic {

// The classic scheme's colours the stock controls draw with, as system TColors.
inline constexpr std::int32_t kBtnFace = std::int32_t(0x8000000F);
inline constexpr std::int32_t kBtnShadow = std::int32_t(0x80000010);
inline constexpr std::int32_t kBtnText = std::int32_t(0x80000012);
inline constexpr std::int32_t kBtnHighlight = std::int32_t(0x80000014);
inline constexpr std::int32_t k3DDkShadow = std::int32_t(0x80000015);
inline constexpr std::int32_t k3DLight = std::int32_t(0x80000016);
inline constexpr std::int32_t kWindow = std::int32_t(0x80000005);
inline constexpr std::int32_t kWindowFrame = std::int32_t(0x80000006);
inline constexpr std::int32_t kWindowText = std::int32_t(0x80000008);
inline constexpr std::int32_t kHighlight = std::int32_t(0x8000000D);
inline constexpr std::int32_t kHighlightText = std::int32_t(0x8000000E);
inline constexpr std::int32_t kGrayText = std::int32_t(0x80000011);

void FillSolid(HDC dc, const RECT& rect, COLORREF color);

// `width` nested frames, each with its left and top edges in `topLeft` and its right and bottom
// edges in `bottomRight` (the top-right and bottom-left corners take `bottomRight`); `rect`
// shrinks by `width` on every side.
void Frame3D(HDC dc, RECT& rect, COLORREF topLeft, COLORREF bottomRight, int width);

}  // namespace classic
