// The default skin's one palette: a calm, light theme of cool greys with one blue accent for the
// dialogs, pages and controls, and a dark ground for the main window's frame, title row and
// guide. Every colour of the design comes from here; the text colours keep at least 4.5:1
// contrast (WCAG relative luminance) against the faces they are drawn on.
#pragma once

#include "SkinDesign.h"

namespace skingen::palette {

// Surfaces.
inline constexpr Colour kWindow = Rgb(0xF3, 0xF5, 0xF8);   // form and page background
inline constexpr Colour kSurface = Rgb(0xFF, 0xFF, 0xFF);  // edits, lists, cards
inline constexpr Colour kSunken = Rgb(0xE9, 0xED, 0xF2);   // tracks, grooves, headers
inline constexpr Colour kTitle = Rgb(0xE4, 0xEA, 0xF2);    // form title bar
inline constexpr Colour kStage = Rgb(0x1E, 0x24, 0x2E);    // video and preview areas

// Lines.
inline constexpr Colour kBorder = Rgb(0xC3, 0xCB, 0xD6);
inline constexpr Colour kBorderStrong = Rgb(0x98, 0xA4, 0xB3);
inline constexpr Colour kShadeLine = Rgb(0xD8, 0xDE, 0xE6);

// Interaction faces of buttons and the like: normal, hot, pressed, disabled.
inline constexpr Colour kFace = Rgb(0xFB, 0xFC, 0xFD);
inline constexpr Colour kFaceHot = Rgb(0xE8, 0xEF, 0xF9);
inline constexpr Colour kFacePressed = Rgb(0xD3, 0xDF, 0xF0);
inline constexpr Colour kFaceDisabled = Rgb(0xEF, 0xF1, 0xF4);

// The accent and its states.
inline constexpr Colour kAccent = Rgb(0x23, 0x5F, 0xC8);
inline constexpr Colour kAccentHot = Rgb(0x1C, 0x54, 0xB6);
inline constexpr Colour kAccentPressed = Rgb(0x17, 0x45, 0x96);
inline constexpr Colour kAccentSoft = Rgb(0xD6, 0xE4, 0xFA);   // selection background
inline constexpr Colour kAccentMuted = Rgb(0x9C, 0xB6, 0xE0);  // disabled accent

// Text.
inline constexpr Colour kText = Rgb(0x1D, 0x26, 0x33);
inline constexpr Colour kTextMuted = Rgb(0x4F, 0x5A, 0x69);
inline constexpr Colour kTextDisabled = Rgb(0x62, 0x6B, 0x78);
inline constexpr Colour kTextOnAccent = Rgb(0xFF, 0xFF, 0xFF);
inline constexpr Colour kTextOnStage = Rgb(0xE6, 0xEA, 0xF0);
inline constexpr Colour kTextLink = Rgb(0x1A, 0x52, 0xB0);

// Glyphs (arrows, marks) and signals.
inline constexpr Colour kGlyph = Rgb(0x3A, 0x45, 0x55);
inline constexpr Colour kGlyphDisabled = Rgb(0xA9, 0xB1, 0xBC);
inline constexpr Colour kDanger = Rgb(0xC4, 0x2B, 0x2B);
inline constexpr Colour kDangerPressed = Rgb(0x9A, 0x1E, 0x1E);
inline constexpr Colour kWarning = Rgb(0xE0, 0x9A, 0x14);
inline constexpr Colour kSuccess = Rgb(0x1F, 0x74, 0x47);
inline constexpr Colour kInfo = kAccent;

// The main window's dark look.
inline constexpr Colour kMainBack = Rgb(0x24, 0x2A, 0x34);          // the window's ground
inline constexpr Colour kMainEdge = Rgb(0x0E, 0x11, 0x16);          // its outline
inline constexpr Colour kMainFaceHot = Rgb(0x36, 0x3F, 0x4C);       // a title-row button, hot
inline constexpr Colour kMainFacePressed = Rgb(0x18, 0x1C, 0x23);   // and pressed
inline constexpr Colour kMainLine = Rgb(0x45, 0x50, 0x5F);          // the bands' marks and rule
inline constexpr Colour kMainSign = Rgb(0xD6, 0xD6, 0xD6);          // signs and captions on it
inline constexpr Colour kMainFaceDisabled = Rgb(0x2C, 0x32, 0x3C);  // a disabled button's face
inline constexpr Colour kMainSignDisabled = Rgb(0x9A, 0xA3, 0xAF);  // and its sign or caption
inline constexpr Colour kMainStepLater = Rgb(0x6E, 0x79, 0x89);     // the guide's steps to come

// The one partial alpha of the skin's alpha pictures: a soft black shade at alpha 127, which
// the program's two blend forms both put over white as 128.
inline constexpr int kShadeAlpha = 127;

// The face of the skin's text: one family and size for every control.
inline const QString kFontName = QStringLiteral("Tahoma");
inline constexpr int kFontSize = 8;

}  // namespace skingen::palette
