// A control's picture against its expected picture (its oracle), pixel by pixel outside the
// rectangles the control's text went into (the text is checked by its own rules elsewhere): what
// the all-states sheet reports for each cell, and the map of the differences it shows.
#pragma once

#include <QImage>
#include <QRect>
#include <QString>
#include <vector>

// Failed: the cell could not be brought about, so there is nothing to compare.
enum class TCellVerdictKind { Match, Differs, NoOracle, Failed };

struct TCellVerdict {
    TCellVerdictKind Kind = TCellVerdictKind::NoOracle;
    int Differing = 0;  // pixels that differ outside the text rectangles

    // "match", "differs N", "no-oracle" or "failed".
    QString Text() const;
};

// Compares the colours (red, green, blue; alpha is not looked at) of the two pictures over the
// area of the larger one: a pixel that only one of them has differs; pixels inside any of the
// text rectangles are left out. A null oracle gives NoOracle.
TCellVerdict CompareCell(const QImage& picture, const QImage& oracle,
                         const std::vector<QRect>& textRects);

// The picture as the sheet shows a difference: the picture's own pixels faded, the text
// rectangles tinted blue, and every pixel that differs (as CompareCell counts it) red, over the
// area of the larger picture.
QImage DifferenceMap(const QImage& picture, const QImage& oracle,
                     const std::vector<QRect>& textRects);
