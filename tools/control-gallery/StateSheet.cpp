#include "StateSheet.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <vector>

namespace {

constexpr int kMargin = 10;
constexpr int kGap = 14;      // between cells, and between the label column and the cells
constexpr int kFrame = 2;     // the verdict frame around a picture
constexpr int kRowGap = 10;   // above and below the cells of a row
constexpr int kMinCell = 56;  // the narrowest cell
constexpr int kLineGap = 2;   // between a picture and the text under it
constexpr int kSizeGap = 16;  // more between the cells of two sizes, with a line in it

const QColor kSheetColour(236, 236, 236);
const QColor kRowColour(248, 248, 248);
const QColor kTextColour(32, 32, 32);
const QColor kDividerColour(200, 200, 200);

QColor VerdictColour(TCellVerdictKind kind) {
    switch (kind) {
        case TCellVerdictKind::Match:
            return QColor(0, 150, 60);
        case TCellVerdictKind::Differs:
        case TCellVerdictKind::Failed:
            return QColor(210, 0, 0);
        case TCellVerdictKind::NoOracle:
            break;
    }
    return QColor(150, 150, 150);
}

QFont SheetFont(bool bold) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    font.setBold(bold);
    return font;
}

QString SizeText(const QImage& picture) {
    return QStringLiteral("%1x%2").arg(picture.width()).arg(picture.height());
}

// A cell's extent: its widest line or picture, and the height of its name, framed picture,
// size, verdict and difference map.
QSize CellSize(const TSheetCell& cell) {
    const QFontMetrics plain(SheetFont(false));
    const QFontMetrics bold(SheetFont(true));
    int width =
        std::max({kMinCell, bold.horizontalAdvance(cell.State),
                  plain.horizontalAdvance(SizeText(cell.Picture)),
                  plain.horizontalAdvance(cell.Verdict.Text()), cell.Picture.width() + 2 * kFrame,
                  cell.Differences.width() + 2 * kFrame});
    int height = bold.height() + kLineGap + cell.Picture.height() + 2 * kFrame + kLineGap +
                 2 * plain.height();
    if (!cell.Differences.isNull()) height += kLineGap + cell.Differences.height() + 2 * kFrame;
    return QSize(width, height);
}

int LabelWidth(const std::vector<TSheetRow>& rows) {
    const QFontMetrics bold(SheetFont(true));
    const QFontMetrics plain(SheetFont(false));
    int width = 120;
    for (const TSheetRow& row : rows) {
        width = std::max(
            {width, bold.horizontalAdvance(row.ClassName), plain.horizontalAdvance(row.Scene)});
    }
    return width;
}

int RowHeight(const TSheetRow& row) {
    int height = 2 * QFontMetrics(SheetFont(false)).height();
    for (const TSheetCell& cell : row.Cells) height = std::max(height, CellSize(cell).height());
    return height + 2 * kRowGap;
}

// Where each cell of the row starts, from `left` on; cells of a new size start a group further
// on (kSizeGap), and the right end of the row comes last.
std::vector<int> CellLefts(const TSheetRow& row, int left) {
    std::vector<int> lefts;
    for (std::size_t i = 0; i < row.Cells.size(); ++i) {
        if (i > 0 && row.Cells[i].Picture.size() != row.Cells[i - 1].Picture.size())
            left += kSizeGap;
        lefts.push_back(left);
        left += CellSize(row.Cells[i]).width() + kGap;
    }
    lefts.push_back(left);
    return lefts;
}

// A picture at its own size inside a frame of the colour; answers the bottom of the frame.
int DrawFramed(QPainter& painter, const QImage& picture, QPoint at, const QColor& colour) {
    painter.fillRect(QRect(at, picture.size() + QSize(2 * kFrame, 2 * kFrame)), colour);
    painter.drawImage(at + QPoint(kFrame, kFrame), picture);
    return at.y() + picture.height() + 2 * kFrame;
}

void DrawText(QPainter& painter, QPoint topLeft, const QString& text, bool bold,
              const QColor& colour = kTextColour) {
    painter.setFont(SheetFont(bold));
    painter.setPen(colour);
    painter.drawText(topLeft + QPoint(0, QFontMetrics(painter.font()).ascent()), text);
}

void DrawCell(QPainter& painter, const TSheetCell& cell, QPoint at) {
    const int boldHeight = QFontMetrics(SheetFont(true)).height();
    const int plainHeight = QFontMetrics(SheetFont(false)).height();
    const QColor colour = VerdictColour(cell.Verdict.Kind);
    DrawText(painter, at, cell.State, true);
    int y =
        DrawFramed(painter, cell.Picture, QPoint(at.x(), at.y() + boldHeight + kLineGap), colour);
    y += kLineGap;
    DrawText(painter, QPoint(at.x(), y), SizeText(cell.Picture), false);
    DrawText(painter, QPoint(at.x(), y + plainHeight), cell.Verdict.Text(), false, colour);
    if (cell.Differences.isNull()) return;
    DrawFramed(painter, cell.Differences, QPoint(at.x(), y + 2 * plainHeight + kLineGap), colour);
}

}  // namespace

QImage DrawStateSheet(const std::vector<TSheetRow>& rows, const QString& title) {
    const int labelWidth = LabelWidth(rows);
    const int titleHeight = QFontMetrics(SheetFont(true)).height() + kMargin;
    int width = QFontMetrics(SheetFont(true)).horizontalAdvance(title);
    int height = titleHeight;
    for (const TSheetRow& row : rows) {
        width = std::max(width, CellLefts(row, labelWidth + kGap).back());
        height += RowHeight(row) + 1;
    }
    QImage sheet(width + 2 * kMargin, height + 2 * kMargin, QImage::Format_RGB32);
    sheet.fill(kSheetColour);
    QPainter painter(&sheet);
    DrawText(painter, QPoint(kMargin, kMargin), title, true);
    int top = kMargin + titleHeight;
    for (const TSheetRow& row : rows) {
        const int rowHeight = RowHeight(row);
        painter.fillRect(QRect(kMargin, top, width, rowHeight), kRowColour);
        DrawText(painter, QPoint(kMargin + 4, top + kRowGap), row.ClassName, true);
        DrawText(painter,
                 QPoint(kMargin + 4, top + kRowGap + QFontMetrics(SheetFont(true)).height()),
                 row.Scene, false);
        const std::vector<int> lefts = CellLefts(row, kMargin + labelWidth + kGap);
        for (std::size_t i = 0; i < row.Cells.size(); ++i) {
            if (i > 0 && lefts[i] - lefts[i - 1] > CellSize(row.Cells[i - 1]).width() + kGap) {
                const int x = lefts[i] - (kSizeGap + kGap) / 2;
                painter.fillRect(QRect(x, top + kRowGap, 1, rowHeight - 2 * kRowGap),
                                 kDividerColour);
            }
            DrawCell(painter, row.Cells[i], QPoint(lefts[i], top + kRowGap));
        }
        top += rowHeight + 1;
    }
    return sheet;
}
