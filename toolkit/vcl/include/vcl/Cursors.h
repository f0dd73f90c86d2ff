// Mouse cursors as the main program names them: the stock cursor numbers (crArrow, crHourGlass,
// ...), cursor handles, and the call that sets the cursor shown over the window under the mouse.
//
// A cursor handle is either one of the stock cursors (made from the number's Qt shape) or an icon
// handle of Gdi made as a cursor (CreateIconIndirect with fIcon false: its colour bitmap and
// hot spot become the cursor's picture). The screen keeps the table from numbers to handles
// (TScreen::Cursors); a control's Cursor picks an entry, and WM_SETCURSOR is where a window
// decides what shows over it.
#pragma once

#include <QCursor>
#include <optional>

#include "gdi/Gdi.h"
#include "vcl/Controls.h"

using HCURSOR = HICON;

inline constexpr TCursor crNone = -1;
inline constexpr TCursor crArrow = -2;
inline constexpr TCursor crCross = -3;
inline constexpr TCursor crIBeam = -4;
inline constexpr TCursor crSizeNESW = -6;
inline constexpr TCursor crSizeNS = -7;
inline constexpr TCursor crSizeNWSE = -8;
inline constexpr TCursor crSizeWE = -9;
inline constexpr TCursor crUpArrow = -10;
inline constexpr TCursor crHourGlass = -11;
inline constexpr TCursor crDrag = -12;
inline constexpr TCursor crNoDrop = -13;
inline constexpr TCursor crHSplit = -14;
inline constexpr TCursor crVSplit = -15;
inline constexpr TCursor crMultiDrag = -16;
inline constexpr TCursor crSQLWait = -17;
inline constexpr TCursor crNo = -18;
inline constexpr TCursor crAppStart = -19;
inline constexpr TCursor crHelp = -20;
inline constexpr TCursor crHandPoint = -21;
inline constexpr TCursor crSizeAll = -22;
inline constexpr TCursor crSize = crSizeAll;

// The handle of a stock cursor number (crDefault gives the arrow); null for other numbers.
HCURSOR StockCursorHandle(TCursor cursor);
// What Qt shows for a cursor handle: a stock shape, or the picture of a cursor made from an icon
// handle; nothing for a null or unknown handle.
std::optional<QCursor> QtCursor(HCURSOR cursor);

// Sets the cursor of the window that is deciding its cursor (inside WM_SETCURSOR), else of the
// window under the mouse; answers the previous one. Main thread only.
HCURSOR SetCursor(HCURSOR cursor);
