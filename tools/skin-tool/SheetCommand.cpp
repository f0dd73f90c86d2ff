// skin-tool's "sheet" command: every state of every part of every item of a skin folder, and the
// grey look a disabled control gets from the normal state, on one picture. A row per part: its
// skin name, then its states left to right, each at its image size (shapes and states larger
// than a cell are drawn at the cell's size), labelled with their index ("grey" last).
#include <QDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "SkinCommands.h"
#include "SkinToolSupport.h"
#include "kqcontrols/KQSkinEngine.h"

namespace {

constexpr int kLabelWidth = 180;
constexpr int kGap = 8;
constexpr int kCaptionHeight = 16;
constexpr QSize kLargestCell{240, 120};
constexpr QSize kShapeCell{48, 24};

struct TSheetCell {
    TSkinItemState* State;
    QString Label;
    QSize Size;
};

struct TSheetRow {
    QString SkinName;
    std::vector<TSheetCell> Cells;
    int Height = 0;
};

QSize CellSize(const TSkinItemState& state) {
    if (state.GetWidth() <= 0 || state.GetHeight() <= 0) return kShapeCell;
    return QSize(state.GetWidth(), state.GetHeight()).boundedTo(kLargestCell);
}

TSheetRow PartRow(const TSkinItem& item, TSkinItemPart& part) {
    TSheetRow row{MakeSkinName(item.Name, part.Id), {}, 0};
    for (int i = 0; i < part.StateCount(); ++i)
        row.Cells.push_back({part.GetState(i), QString::number(i), CellSize(*part.GetState(i))});
    if (TSkinItemState* grey = part.GetDisabledState())
        row.Cells.push_back({grey, QStringLiteral("grey"), CellSize(*grey)});
    for (const TSheetCell& cell : row.Cells)
        row.Height = std::max(row.Height, cell.Size.height() + kCaptionHeight);
    row.Height = std::max(row.Height, kCaptionHeight) + kGap;
    return row;
}

int RowWidth(const TSheetRow& row) {
    int width = kLabelWidth;
    for (const TSheetCell& cell : row.Cells) width += std::max(cell.Size.width(), 32) + kGap;
    return width;
}

void DrawRow(TCanvas& canvas, const TSheetRow& row, int top) {
    canvas.Font().SetColor(clBlack);
    canvas.Brush().SetStyle(bsClear);
    canvas.TextOut(kGap, top, row.SkinName);
    int left = kLabelWidth;
    for (const TSheetCell& cell : row.Cells) {
        canvas.Brush().SetStyle(bsClear);
        canvas.TextOut(left, top, cell.Label);
        const TRect target{left, top + kCaptionHeight, left + cell.Size.width(),
                           top + kCaptionHeight + cell.Size.height()};
        cell.State->Draw(&canvas, target);
        left += std::max(cell.Size.width(), 32) + kGap;
    }
}

}  // namespace

int RunSheetCommand(const QStringList& arguments) {
    TArguments reader(arguments);
    const QString folder = reader.Next();
    const QString output = reader.Value(QStringLiteral("-o"));
    if (output.isEmpty()) throw TUsageError();
    reader.Finish();
    TKQSkinEngine& engine = OpenSkinFolder(folder);
    LoadFolderSkinFiles(engine, folder);

    std::vector<TSheetRow> rows;
    int items = 0;
    int states = 0;
    for (int f = 0; f < engine.FileCount(); ++f) {
        const TSkinFile& file = *engine.File(f);
        for (int i = 0; i < file.Items.Count(); ++i, ++items)
            for (const auto& part : file.Items[i]->Parts) {
                rows.push_back(PartRow(*file.Items[i], *part));
                states += part->StateCount();
            }
    }
    QSize size(kLabelWidth, kGap);
    for (const TSheetRow& row : rows)
        size = QSize(std::max(size.width(), RowWidth(row)), size.height() + row.Height);
    TBitmap sheet;
    PrepareBitmap(sheet, size);
    int top = kGap;
    for (const TSheetRow& row : rows) {
        DrawRow(*sheet.Canvas(), row, top);
        top += row.Height;
    }
    SaveBitmap(sheet, output);
    std::printf("sheet %d items %zu parts %d states\n", items, rows.size(), states);
    return 0;
}
