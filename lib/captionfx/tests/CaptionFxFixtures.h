// What the caption effect tests share: frames (rows bottom-up) and title pictures (rows top-down)
// with known pixels, snapshots of their bytes, an independent reference for where an opaque
// title lands on a frame, parameter records, and the checks every plug-in's table and effects
// pass. Used by the tests of the drawing helpers, of both plug-ins and of the caption-fx tool.
#pragma once

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "captionfx/CaptionEffect.h"
#include "captionfx/CaptionPlugin.h"
#include "captionfx/PictureView.h"

namespace fxtest {

struct Bgra {
    BYTE b = 0, g = 0, r = 0, a = 0;
    bool operator==(const Bgra&) const = default;
};

// A 32-bit picture filled with one colour.
OwnedPicture SolidPicture(INT width, INT height, Bgra colour);
// An opaque picture whose every pixel is different from its neighbours (colour from column and
// row), so any misplaced pixel shows.
OwnedPicture PatternPicture(INT width, INT height);

PictureView View(PixImage* image);
// The pixel at column x of the row that is `row`-th in memory.
Bgra PixelAt(PixImage* image, INT x, INT row);
void SetPixel(PixImage* image, INT x, INT row, Bgra colour);
std::vector<BYTE> Bytes(PixImage* image);

// The bytes a frame holds after an opaque title is drawn on `before` with its top-left corner at
// frame position (x, y): title row k, column c replaces frame row y - k, column x + c where that
// lies inside the frame.
std::vector<BYTE> WithOpaqueTitle(PixImage* before, PixImage* title, INT x, INT y);

// The smallest rectangle of frame pixels that differ between two byte snapshots of a frame of
// `width` pixels per row; empty (count 0) when none differ.
struct ChangedArea {
    INT count = 0;
    INT left = 0, right = 0, bottom = 0, top = 0;  // inclusive; rows as in memory
};
ChangedArea FindChanges(const std::vector<BYTE>& before, const std::vector<BYTE>& after, INT width);

EffectParam Param(double ratio, double effectIn = 0, double effectOut = 0, INT angle = 0,
                  INT posX = 50, INT posY = 50);

// A plug-in module loaded for a test, with a 200 x 150 frame of one colour and a 40 x 10
// pattern title to draw with.
class EffectTest : public testing::Test {
protected:
    static constexpr INT kW = 200, kH = 150;

    EffectTest(const char* module, Bgra background);
    void SetUp() override;

    // Runs the named effect on the frame and answers the frame's bytes afterwards.
    std::vector<BYTE> Run(const std::u16string& name, const EffectParam& param);
    // The untouched frame's bytes with the title drawn opaque with its top-left corner at (x, y).
    std::vector<BYTE> TitleAt(INT x, INT y);

    const char* m_module;
    Bgra m_background;
    CCaptionPlugin m_plugin;
    OwnedPicture m_frame;
    OwnedPicture m_title;
};

// Checks a loaded plug-in's type and table: the records in order with their names (zero-padded),
// ids and flags, reserved words 0 and effect functions set, and GetCaptionInfo answering null
// for -1 and the count and the last record for count - 1.
struct ExpectedRecord {
    const char16_t* name;
    DWORD id;
    DWORD flag;
};
void ExpectRecordTable(const CCaptionPlugin& plugin, const char* type,
                       std::span<const ExpectedRecord> records);

// Runs every effect of the plug-in with every hostile parameter record on the frame.
void DrawHostileParams(const CCaptionPlugin& plugin, PixImage* frame, PixImage* title);

// Parameter records no caption should hold (extreme angles and positions, ratios and shares out
// of range, infinite or NaN): effects must draw them without failing (the sanitizer builds
// catch undefined arithmetic).
std::vector<EffectParam> HostileParams();

}  // namespace fxtest
