// The all-states contact sheet: a row for each class and scene, labelled with both, and a cell
// for each state, left to right: the state's name, the control's picture at its own size in a
// frame of the verdict's colour (green match, red differs, grey no oracle), its size and the
// verdict, and for a cell that differs the map of where (CellCompare.h).
#pragma once

#include <QImage>
#include <QString>
#include <vector>

#include "CellCompare.h"

struct TSheetCell {
    QString State;
    QImage Picture;
    QImage Differences;  // null unless the cell differs
    TCellVerdict Verdict;
};

struct TSheetRow {
    QString ClassName;
    QString Scene;
    std::vector<TSheetCell> Cells;
};

// The sheet with the title line above the rows.
QImage DrawStateSheet(const std::vector<TSheetRow>& rows, const QString& title);
