// The make page's rules that need no window: which files a shell drop adds, where added media go
// in the storyboard, which cell the player's position falls in, the music pop-up's balloon
// outline, where the caption text editor opens and the music name shown on the tool bar. The page
// (TfraMake) applies them.
#pragma once

#include <QPoint>
#include <QPolygon>
#include <QRegion>
#include <QSize>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

#include "vcl/Graphics.h"

// The files a drop of these paths adds, in drop order: a folder gives the files directly inside
// it (one level, in byte order of their names, dot files too; sub-folders and links to folders
// are skipped), anything else stands for itself.
QStringList ExpandDroppedPaths(const QStringList& paths);

// Where added media go, by the selected state of every cell in order: 1 when cell 0 is
// selected; else after the last selected cell among positions Count-2 down to 1; else Count-1
// (before the last cell). 0 for an empty storyboard.
int InsertIndexOf(const std::vector<bool>& selected);

// The cell that shows the player's position (seconds), by the cells' preview times in
// milliseconds: the position is taken 40 ms on and rounded to whole milliseconds; before the
// first time cell 0, from the last time the last cell, else the cell whose time range holds it.
// -1 without cells.
int CellAtPosition(const std::vector<std::int64_t>& previewTimes, double position);

// A balloon's outline for a client area of width x height: a rounded rectangle of width + 1 by
// height - 4 with corner x corner corners, joined with the pointer's triangle.
QRegion BalloonRegion(int width, int height, int corner, const QPolygon& pointer);

// The music pop-up's outline: a balloon with 5 x 5 corners and, below it, a small triangle
// pointing down at x = width - 24 (towards the music button).
QRegion MakeBalloonRegion(int width, int height);

// The caption text editor's outline: a balloon with 9 x 9 corners and a small triangle at its
// bottom left, (24, height - 6), (34, height - 6), (29, height - 1), pointing down at the cell.
QRegion MakeTextEditorRegion(int width, int height);

// Where the caption text editor of `size` opens for the screen point (x, y) the make page gives
// for a cell: its pointer's tip 7 pixels right of its left edge (4 more for a theme's
// replaceable item) and its bottom 58 pixels above y; moved inside `area` (the available area of
// the screen) where it would leave it, the pointer then showing as near the cell as it can.
QPoint TextEditorPosition(QPoint anchor, QSize size, bool replaceable, const TRect& area);

// The name after the last "/" of the path, whole when `measure` finds it fits `limit` pixels,
// else its longest beginning that fits with "..." followed by "..." (a surrogate pair is never
// split).
QString MusicNameOf(const QString& path, int limit,
                    const std::function<int(const QString&)>& measure);
