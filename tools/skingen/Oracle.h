// The expected pictures of the skin: each part and state drawn from the design's own sheets by
// the pixel rules of the program's skin drawing, independently of the skin model, engine and
// drawing code. A picture is W x H, white, with the state drawn at (0, 0, W, H).
//
// The rules (see docs/skin.md for the full list): the state's fill (centred at natural size,
// or below its size stretched into the rectangle shrunk by one pixel; else stretched with its
// margins), the nine cells and margin shrinking of SkinGeometry, nearest-column stretching
// (COLORONCOLOR) for opaque cells, the keyed copy (a sampled mask, AND-combined colour columns
// when shrinking), the per-pixel alpha blend (nearest columns sampled colour on colour, then
// (F * a + D * (256 - a) + 128) >> 8), and the automatic disabled state's grey copy.
#pragma once

#include "SkinWriter.h"

#include <QImage>
#include <QRect>
#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace skingen {

struct RenderOptions {
    int state = -1;  // the state index, or -1 to choose it from the flags below
    bool enabled = true;
    bool hot = false;
    bool pressed = false;
    bool focused = false;
    int frame = 0;
    int pieces = 0;
    std::optional<std::array<int, 4>> clip;  // left, top, right, bottom (right, bottom excluded)
    bool centre = false;
    bool noShrink = false;
};

struct OracleCase {
    const ItemLayout* item = nullptr;
    int partIndex = 0;
    QSize size;
    RenderOptions options;
    QString file;          // relative to index.txt
    QString Line() const;  // the index line
};

// The source picture of a sheet as the program holds it: 32-bit with alpha for alpha sheets,
// else its colours only (24-bit).
QImage SourceOf(const SkinLayout& layout, const QString& sheet);

// Draws one part's state, chosen as `options` say, into `area` of an ARGB32 canvas by the rules
// above; the canvas keeps its pixels elsewhere (and outside the options' clip).
void DrawPartInto(const SkinLayout& layout, QImage& canvas, const QRect& area,
                  const ItemLayout& item, int partIndex, const RenderOptions& options);

// Renders one case on white; a 24-bit (RGB888) picture.
QImage Render(const SkinLayout& layout, const OracleCase& oracle);

// Every case of the skin: per part and state its natural size, a larger size and, for framed
// parts, a size below the margins; centred parts also below their image (with and without
// shrinking); animation frames; the selection by flags and the automatic disabled look; piece
// selectors, a clip and forced centring on framed parts.
std::vector<OracleCase> OracleCases(const SkinLayout& layout);

// Writes the pictures and index.txt into the folder.
bool WriteOracles(const SkinLayout& layout, const QString& folder, QString& error);

}  // namespace skingen
