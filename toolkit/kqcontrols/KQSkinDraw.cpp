#include "kqcontrols/KQSkinDraw.h"

#include "kqcontrols/BmpUtils.h"
#include "kqcontrols/ColorBlend.h"
#include "kqcontrols/KQSkinCache.h"
#include "kqcontrols/KQSkinItems.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// Slice codes of DrawSkinBitmap: the columns and rows of the partly tiled fills.
constexpr BYTE kLeftColumn = 3;
constexpr BYTE kMiddleColumn = 4;
constexpr BYTE kRightColumn = 5;
constexpr BYTE kTopRow = 6;
constexpr BYTE kMiddleRow = 7;
constexpr BYTE kBottomRow = 8;

TSkinMargins SkinMarginsOf(const TBorderMargins& margins) {
    return TSkinMargins{margins.Left, margins.Right, margins.Top, margins.Bottom};
}

TRect Moved(const TRect& rect, int dx, int dy) {
    return TRect{rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy};
}

bool IsEmptyRect(const TRect& rect) {
    return rect.right <= rect.left || rect.bottom <= rect.top;
}

// The bitmap an image reference names, or nullptr.
TBitmap* ImageOf(const TSkinImageRef* reference) {
    return reference != nullptr ? reference->GetImage() : nullptr;
}

// The slice's image: its item's image reference's bitmap, or nullptr.
TBitmap* SliceImage(const TSkinItemSlice& slice) {
    return slice.Item != nullptr ? ImageOf(slice.Item->GetImageRef()) : nullptr;
}

// Whether a slice was given a transparent colour (clDefault marks none given).
bool HasKeyColour(const TSkinItemSlice& slice) {
    return slice.TransparentColor != clNone && slice.TransparentColor != clDefault;
}

// Rounds numerator / denominator (denominator > 0) to the nearest integer, halves to even.
std::int64_t DivideRoundingEven(std::int64_t numerator, std::int64_t denominator) {
    std::int64_t quotient = numerator / denominator;
    std::int64_t remainder = numerator % denominator;
    if (remainder < 0) {
        --quotient;
        remainder += denominator;
    }
    const std::int64_t twice = remainder * 2;
    if (twice > denominator || (twice == denominator && quotient % 2 != 0)) ++quotient;
    return quotient;
}

// The context's state (objects, colours, modes, clip) from here to the end of the scope, with
// the clip narrowed to `clip` when one is given.
class TSavedContext {
public:
    TSavedContext(HDC dc, const TRect* clip) : m_dc(dc), m_level(SaveDC(dc)) {
        if (clip != nullptr)
            IntersectClipRect(dc, clip->left, clip->top, clip->right, clip->bottom);
    }
    ~TSavedContext() {
        if (m_level != 0) RestoreDC(m_dc, m_level);
    }
    TSavedContext(const TSavedContext&) = delete;
    TSavedContext& operator=(const TSavedContext&) = delete;

private:
    HDC m_dc;
    int m_level;
};

// A pen or brush made for one drawing and deleted at its end (stock objects are not deleted).
class TOwnedObject {
public:
    TOwnedObject(HGDIOBJ object, bool owned) : m_object(object), m_owned(owned) {}
    ~TOwnedObject() {
        if (m_owned && m_object != nullptr) DeleteObject(m_object);
    }
    TOwnedObject(const TOwnedObject&) = delete;
    TOwnedObject& operator=(const TOwnedObject&) = delete;
    HGDIOBJ Get() const { return m_object; }

private:
    HGDIOBJ m_object;
    bool m_owned;
};

// The pen of a shape: the state's pen when it is set (an unset colour draws black), else none.
TOwnedObject ShapePen(const TSkinPen& pen, std::optional<TColor> colour) {
    if (!pen.IsSet()) return TOwnedObject(GetStockObject(NULL_PEN), false);
    const TColor ink = colour.value_or(pen.Color == clNone ? clBlack : pen.Color);
    return TOwnedObject(CreatePen(int(pen.Style), pen.Width, ColorToRGB(ink)), true);
}

// The brush of a shape: solid, hatched or none by the style of a set brush, else none.
TOwnedObject ShapeBrush(const TSkinBrush& brush, std::optional<TColor> colour) {
    if (!brush.IsSet() || brush.Style == bsClear)
        return TOwnedObject(GetStockObject(NULL_BRUSH), false);
    const COLORREF ink = ColorToRGB(colour.value_or(brush.Color));
    if (brush.Style == bsSolid) return TOwnedObject(CreateSolidBrush(ink), true);
    return TOwnedObject(CreateHatchBrush(int(brush.Style) - int(bsHorizontal), ink), true);
}

void Line(HDC dc, int fromX, int fromY, int toX, int toY) {
    MoveToEx(dc, fromX, fromY, nullptr);
    LineTo(dc, toX, toY);
}

// A box with the outline sides its frame names: all four make a rectangle with pen and brush,
// fewer a fill with the brush and one line per side, inside the rectangle.
void DrawBox(HDC dc, const TRect& r, const TSkinFrames& frame, HBRUSH brush, int growX, int growY) {
    if (frame.Left && frame.Top && frame.Right && frame.Bottom) {
        Rectangle(dc, r.left, r.top, r.right + growX, r.bottom + growY);
        return;
    }
    if (brush != GetStockObject(NULL_BRUSH)) {
        const RECT fill = r;
        FillRect(dc, &fill, brush);
    }
    if (frame.Left) Line(dc, r.left, r.bottom - 1, r.left, r.top - 1);
    if (frame.Top) Line(dc, r.left, r.top, r.right, r.top);
    if (frame.Right) Line(dc, r.right - 1, r.top, r.right - 1, r.bottom);
    if (frame.Bottom) Line(dc, r.right - 1, r.bottom - 1, r.left - 1, r.bottom - 1);
}

// The state as a shape (an image state as a box); `shadow` is the colour of a shadow pass. The
// outline reaches one pixel further right (growX) and down (growY) when asked.
void DrawShape(HDC dc, const TSkinItemState& state, const TRect& r, std::optional<TColor> shadow,
               int growX, int growY) {
    const TOwnedObject pen = ShapePen(state.Pen, shadow);
    const TOwnedObject brush = ShapeBrush(state.Brush, shadow);
    const TSavedContext saved(dc, nullptr);
    SelectObject(dc, pen.Get());
    SelectObject(dc, brush.Get());
    SetBkMode(dc, TRANSPARENT);
    switch (state.Type) {
        case kStateRoundRect:
            RoundRect(dc, r.left, r.top, r.right + growX, r.bottom + growY, state.GetWidth(),
                      state.GetHeight());
            break;
        case kStateEllipse:
            Ellipse(dc, r.left, r.top, r.right + growX, r.bottom + growY);
            break;
        case kStateHorizontalLine:
            Line(dc, r.left, r.top, r.right, r.top);
            break;
        case kStateVerticalLine:
            Line(dc, r.left, r.top, r.left, r.bottom);
            break;
        default:
            DrawBox(dc, r, state.Frame, static_cast<HBRUSH>(brush.Get()), growX, growY);
            break;
    }
}

// Which edges the outline of the state itself takes in: those of the last shadow pass.
struct TOutlineGrowth {
    int X = 1;
    int Y = 1;
};

// One shadow pass: the shape moved by (dx, dy) with the clip region moved alike. An outline
// moved right (down) by 1 or more leaves out its right (bottom) edge pixels.
void DrawShadowPass(HDC dc, const TSkinItemState& state, const TRect& rect, int dx, int dy,
                    TColor colour, TOutlineGrowth& growth) {
    growth = TOutlineGrowth{dx >= 1 ? 0 : 1, dy >= 1 ? 0 : 1};
    if (colour == clNone) return;
    OffsetClipRgn(dc, dx, dy);
    DrawShape(dc, state, Moved(rect, dx, dy), colour, growth.X, growth.Y);
    OffsetClipRgn(dc, -dx, -dy);
}

TOutlineGrowth DrawShadow(HDC dc, const TSkinItemState& state, const TRect& rect) {
    TOutlineGrowth growth;
    const TSkinShadow& shadow = state.Shadow;
    if (!shadow.IsSet()) return growth;
    if (shadow.Style == kShadowDouble && (shadow.X2 != 0 || shadow.Y2 != 0))
        DrawShadowPass(dc, state, rect, shadow.X2, shadow.Y2, shadow.Color2, growth);
    DrawShadowPass(dc, state, rect, shadow.X, shadow.Y, shadow.Color, growth);
    return growth;
}

// An image cut from one source rectangle with the margins, transparency and clip of one call.
struct TImageFill {
    HDC Dc;
    HBITMAP Bitmap;
    TRect Source;
    TSkinMargins SourceMargins;
    TSkinMargins DestMargins;
    BYTE Mode;
    TColor Key;
    BYTE Pieces;
    const TRect* Clip;

    bool Draw(const TRect& target, BYTE pieces) const {
        return DrawSkinBitmapHandle(Dc, target, Bitmap, Source, SourceMargins, DestMargins, Mode,
                                    Key, pieces, Clip);
    }
    bool Draw(const TRect& target) const { return Draw(target, Pieces); }
};

// A run of equal tiles side by side: `Columns` x `Rows` of them, each Width x Height, the first
// with its top-left corner at (Left, Top).
struct TTileGrid {
    int Left;
    int Top;
    int Width;
    int Height;
    int Columns;
    int Rows;
};

// Whether drawing the fill's `pieces` into a width x height tile writes every pixel of the tile
// and nothing outside it, each from a source pixel inside the bitmap: then a tile drawn anywhere
// is the same block of pixels moved. Only opaque fills qualify (keyed and alpha tiles keep some
// of what lies under them).
bool WritesWholeTile(const TImageFill& fill, int width, int height, BYTE pieces) {
    if (fill.Mode != kSkinOpaque || width <= 0 || height <= 0) return false;
    BITMAP image{};
    if (GetObject(fill.Bitmap, sizeof image, &image) < int(sizeof image)) return false;
    const int sourceWidth = fill.Source.right - fill.Source.left;
    const int sourceHeight = fill.Source.bottom - fill.Source.top;
    const TSkinMargins& margins = fill.SourceMargins;
    std::vector<TSkinCell> cells;
    if (pieces == 0 && margins.Left == 0 && margins.Right == 0 && margins.Top == 0 &&
        margins.Bottom == 0) {
        // Drawn as one stretch of the whole source rectangle.
        cells.push_back(TSkinCell{
            TSkinCellKind::Centre, {0, 0, width, height}, {0, 0, sourceWidth, sourceHeight}});
    } else {
        cells = SkinCells(
            width, height,
            SkinSlice(width, height, sourceWidth, sourceHeight, margins, fill.DestMargins, pieces),
            pieces, fill.Mode);
    }
    std::vector<int> columns{0, width};
    std::vector<int> rows{0, height};
    std::vector<const TSkinCell*> writing;
    for (const TSkinCell& cell : cells) {
        const auto& [x, y, w, h] = cell.dest;
        const auto& [sx, sy, sw, sh] = cell.source;
        if (w <= 0 || h <= 0 || sw <= 0 || sh <= 0) continue;  // writes nothing
        const std::int64_t left = std::int64_t(fill.Source.left) + sx;
        const std::int64_t top = std::int64_t(fill.Source.top) + sy;
        if (left < 0 || top < 0 || left + sw > image.bmWidth || top + sh > image.bmHeight)
            return false;
        if (x < 0 || y < 0 || std::int64_t(x) + w > width || std::int64_t(y) + h > height)
            return false;
        writing.push_back(&cell);
        columns.insert(columns.end(), {x, x + w});
        rows.insert(rows.end(), {y, y + h});
    }
    // Every piece of the grid the cells' edges make lies in some cell.
    for (std::vector<int>* edges : {&columns, &rows}) {
        std::sort(edges->begin(), edges->end());
        edges->erase(std::unique(edges->begin(), edges->end()), edges->end());
    }
    for (std::size_t i = 0; i + 1 < columns.size(); ++i) {
        for (std::size_t j = 0; j + 1 < rows.size(); ++j) {
            const bool covered =
                std::any_of(writing.begin(), writing.end(), [&](const TSkinCell* cell) {
                    const auto& [x, y, w, h] = cell->dest;
                    return x <= columns[i] && columns[i + 1] <= x + w && y <= rows[j] &&
                           rows[j + 1] <= y + h;
                });
            if (!covered) return false;
        }
    }
    return true;
}

// The first of `count` tiles of `size` from `start` that lies wholly inside [low, high); the only
// one when there is one. -1 when none does.
int FirstWholeTile(int start, int size, int count, int low, int high) {
    if (count == 1) return 0;
    const std::int64_t before = std::int64_t(low) - start;
    const std::int64_t first = before <= 0 ? 0 : (before + size - 1) / size;
    const std::int64_t end = std::int64_t(start) + (first + 1) * size;
    return first < count && end <= high ? int(first) : -1;
}

// The grid's tiles drawn as one tile and copies of its pixels, when that gives what drawing every
// tile gives: the context holds a 24- or 32-bit section in another bitmap than the image, its
// visible part is one rectangle, the tile writes each of its pixels (WritesWholeTile), and along
// each direction with more than one tile some tile is wholly visible. That tile is drawn; every
// visible pixel of the other tiles is then copied from the pixel at the same place in it. `result`
// becomes the drawn tile's result, which is every tile's (it does not depend on the place).
// False, with nothing drawn, when this does not apply.
bool DrawTileCopies(const TImageFill& fill, const TTileGrid& grid, BYTE pieces, bool& result) {
    TSectionView view;
    POINT origin{};
    RECT box{};
    if (!ViewSection(fill.Dc, view) || (view.bitsPerPixel != 24 && view.bitsPerPixel != 32) ||
        GetClipBox(fill.Dc, &box) != SIMPLEREGION || !GetWindowOrgEx(fill.Dc, &origin)) {
        return false;
    }
    const int column = FirstWholeTile(grid.Left, grid.Width, grid.Columns, box.left, box.right);
    const int row = FirstWholeTile(grid.Top, grid.Height, grid.Rows, box.top, box.bottom);
    if (column < 0 || row < 0) return false;
    BITMAP image{};
    if (GetObject(fill.Bitmap, sizeof image, &image) < int(sizeof image) ||
        image.bmBits == view.bits || !WritesWholeTile(fill, grid.Width, grid.Height, pieces)) {
        return false;
    }
    const int seedLeft = grid.Left + column * grid.Width;
    const int seedTop = grid.Top + row * grid.Height;
    result =
        fill.Draw(TRect{seedLeft, seedTop, seedLeft + grid.Width, seedTop + grid.Height}, pieces);
    // The visible part of the grid and the drawn tile, in pixels of the section.
    const auto clamp = [](std::int64_t value, std::int64_t low, std::int64_t high) {
        return int(std::clamp(value, low, high));
    };
    const int x0 = clamp(std::max<std::int64_t>(box.left, grid.Left) - origin.x, 0, view.width);
    const int x1 =
        clamp(std::min<std::int64_t>(
                  box.right, std::int64_t(grid.Left) + std::int64_t(grid.Columns) * grid.Width) -
                  origin.x,
              x0, view.width);
    const int y0 = clamp(std::max<std::int64_t>(box.top, grid.Top) - origin.y, 0, view.height);
    const int y1 =
        clamp(std::min<std::int64_t>(
                  box.bottom, std::int64_t(grid.Top) + std::int64_t(grid.Rows) * grid.Height) -
                  origin.y,
              y0, view.height);
    const int seedX = seedLeft - origin.x;
    const int seedY = seedTop - origin.y;
    const std::size_t bytes = std::size_t(view.bitsPerPixel / 8);
    // The drawn tile's rows: the part left of it from its own right part (that tile is cut by
    // the visible edge, so narrower than a tile), the part right of it by doubling copies.
    const int seedRows = grid.Rows == 1 ? y1 : std::min(y1, seedY + grid.Height);
    for (int y = std::max(y0, grid.Rows == 1 ? y0 : seedY); y < seedRows && grid.Columns > 1; ++y) {
        BYTE* line = view.Row(y);
        if (x0 < seedX)
            std::memcpy(line + x0 * bytes, line + (x0 + grid.Width) * bytes,
                        std::size_t(seedX - x0) * bytes);
        for (int filled = grid.Width; seedX + filled < x1;) {
            const int count = std::min(filled, x1 - seedX - filled);
            std::memcpy(line + std::size_t(seedX + filled) * bytes, line + seedX * bytes,
                        std::size_t(count) * bytes);
            filled += count;
        }
    }
    // The other rows of tiles, row by row from the drawn tile's rows.
    if (grid.Rows > 1) {
        for (int y = y0; y < y1; ++y) {
            if (y >= seedY && y < seedY + grid.Height) continue;
            const std::int64_t offset =
                ((std::int64_t(y) - seedY) % grid.Height + grid.Height) % grid.Height;
            std::memcpy(view.Row(y) + x0 * bytes, view.Row(seedY + offset) + x0 * bytes,
                        std::size_t(x1 - x0) * bytes);
        }
    }
    return true;
}

bool DrawTiles(const TImageFill& fill, const TRect& rect) {
    const int width = fill.Source.right - fill.Source.left;
    const int height = fill.Source.bottom - fill.Source.top;
    const std::vector<TRect> tiles = SkinTileRects(rect, width, height);
    if (tiles.empty()) return false;
    const TTileGrid grid{rect.left,
                         rect.top,
                         width,
                         height,
                         (rect.right - rect.left) / width + 1,
                         (rect.bottom - rect.top) / height + 1};
    bool result = true;
    if (DrawTileCopies(fill, grid, fill.Pieces, result)) return result;
    for (const TRect& tile : tiles) result = fill.Draw(tile) && result;
    return result;
}

// The outer columns (rows) over the whole rectangle, the middle one repeated between them.
bool DrawCentreTiles(const TImageFill& fill, const TRect& rect, bool horizontal) {
    const int middle = horizontal ? fill.Source.right - fill.Source.left - fill.SourceMargins.Left -
                                        fill.SourceMargins.Right
                                  : fill.Source.bottom - fill.Source.top - fill.SourceMargins.Top -
                                        fill.SourceMargins.Bottom;
    const TSkinMargins& dest = fill.DestMargins;
    fill.Draw(rect, horizontal ? kLeftColumn : kTopRow);
    const std::vector<TRect> tiles =
        SkinMiddleTileRects(rect, horizontal, middle, horizontal ? dest.Left : dest.Top,
                            horizontal ? dest.Right : dest.Bottom);
    const BYTE pieces = horizontal ? kMiddleColumn : kMiddleRow;
    bool copied = false;
    if (!tiles.empty()) {
        const TRect& first = tiles.front();
        const int count = int(tiles.size());
        const TTileGrid grid{first.left,
                             first.top,
                             first.right - first.left,
                             first.bottom - first.top,
                             horizontal ? count : 1,
                             horizontal ? 1 : count};
        bool ignored = false;
        copied = DrawTileCopies(fill, grid, pieces, ignored);
    }
    if (!copied)
        for (const TRect& tile : tiles) fill.Draw(tile, pieces);
    return fill.Draw(rect, horizontal ? kRightColumn : kBottomRow);
}

bool DrawImage(const TImageFill& fill, const TRect& rect, std::uint8_t fillMode, bool noShrink,
               bool centre) {
    if (centre || fillMode == kFillCenter) {
        const std::optional<TRect> target =
            SkinCentredTarget(rect, fill.Source.right - fill.Source.left,
                              fill.Source.bottom - fill.Source.top, noShrink);
        return target && fill.Draw(*target);
    }
    switch (fillMode) {
        case kFillTile:
            return DrawTiles(fill, rect);
        case kFillHCenterTile:
            return DrawCentreTiles(fill, rect, true);
        case kFillVCenterTile:
            return DrawCentreTiles(fill, rect, false);
        default:
            return fill.Draw(rect);
    }
}

// The progress text in a font: centred on the rectangle, over what lies below it.
void DrawProgressText(HDC dc, const TRect& rect, const QString& text, TFont& font) {
    if (text.isEmpty()) return;
    SelectObject(dc, font.Handle());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, ColorToRGB(font.Color()));
    RECT place = rect;
    DrawText(dc, reinterpret_cast<const WCHAR*>(text.utf16()), int(text.size()), &place,
             DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

// One side of the bar: `paint` draws its background clipped to the side, then the text follows
// in the canvas's font as `style` changes it.
template <class Style, class Paint>
void DrawProgressSide(TCanvas& canvas, const TRect& rect, const TRect& side, const QString& text,
                      Style style, Paint paint) {
    if (text.isEmpty()) {
        const TSavedContext saved(canvas.Handle(), &side);
        paint(canvas.Handle());
        return;
    }
    TFont font;  // outlives the context's state, into which it is selected
    font.Assign(&canvas.Font());
    style(font);
    const HDC dc = canvas.Handle();
    const TSavedContext saved(dc, &side);
    paint(dc);
    DrawProgressText(dc, rect, text, font);
}

// The bar without skin: a frame, the filled side blue with white text, the rest white with black.
int DrawPlainProgress(TCanvas& canvas, const TRect& rect, const TSkinProgress& progress,
                      const QString& text) {
    const HDC dc = canvas.Handle();
    const RECT frame = rect;
    FrameRect(dc, &frame, GetSysColorBrush(COLOR_WINDOWFRAME));
    const auto filled = int(progress.Scaled(std::int64_t(rect.right) - rect.left - 2));
    const struct {
        TRect side;
        TColor back;
        TColor ink;
    } sides[] = {
        {TRect{rect.left + 1, rect.top + 1, rect.left + filled + 1, rect.bottom - 1}, clBlue,
         clWhite},
        {TRect{rect.left + filled + 1, rect.top + 1, rect.right - 1, rect.bottom - 1}, clWhite,
         clBlack},
    };
    for (const auto& plain : sides) {
        if (IsEmptyRect(plain.side)) continue;
        const TOwnedObject brush(CreateSolidBrush(ColorToRGB(plain.back)), true);
        DrawProgressSide(
            canvas, rect, plain.side, text, [&plain](TFont& font) { font.SetColor(plain.ink); },
            [&](HDC context) {
                const RECT fill = plain.side;
                FillRect(context, &fill, static_cast<HBRUSH>(brush.Get()));
            });
    }
    return filled;
}

// The width a state's image takes, its image rectangle checked against its image first.
int CheckedWidth(TSkinItemState& state) {
    if (state.Type == kStateImage) state.GetBitmap();
    return state.GetWidth();
}

}  // namespace

std::optional<TRect> SkinCentredTarget(const TRect& rect, int width, int height, bool noShrink) {
    const int rectWidth = rect.right - rect.left;
    const int rectHeight = rect.bottom - rect.top;
    if (rectWidth >= width && rectHeight >= height) {
        const auto left = rect.left + int(DivideRoundingEven(rectWidth - width, 2));
        const auto top = rect.top + int(DivideRoundingEven(rectHeight - height, 2));
        return TRect{left, top, left + width, top + height};
    }
    if (noShrink) return std::nullopt;
    return TRect{rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1};
}

std::vector<TRect> SkinTileRects(const TRect& rect, int width, int height) {
    std::vector<TRect> tiles;
    if (width <= 0 || height <= 0 || IsEmptyRect(rect)) return tiles;
    const int rows = (rect.bottom - rect.top) / height;
    const int columns = (rect.right - rect.left) / width;
    for (int row = 0; row <= rows; ++row) {
        for (int column = 0; column <= columns; ++column) {
            const int left = rect.left + column * width;
            const int top = rect.top + row * height;
            tiles.push_back(TRect{left, top, left + width, top + height});
        }
    }
    return tiles;
}

std::vector<TRect> SkinMiddleTileRects(const TRect& rect, bool horizontal, int middle, int first,
                                       int last) {
    std::vector<TRect> tiles;
    if (middle <= 0) return tiles;
    const int extent = horizontal ? rect.right - rect.left : rect.bottom - rect.top;
    const int count = (extent - first - last) / middle;
    for (int index = 0; index <= count; ++index) {
        const int start = (horizontal ? rect.left : rect.top) + first + index * middle;
        tiles.push_back(horizontal ? TRect{start, rect.top, start + middle, rect.bottom}
                                   : TRect{rect.left, start, rect.right, start + middle});
    }
    return tiles;
}

int TSkinProgress::Percent() const {
    if (Range == 0) return 100;
    return int((Offset * 200 + Range) / (Range * 2));
}

std::int64_t TSkinProgress::Scaled(std::int64_t extent) const {
    return Range == 0 ? extent : extent * Offset / Range;
}

std::int64_t TSkinProgress::ScaledRounded(std::int64_t extent) const {
    return Range == 0 ? extent : DivideRoundingEven(extent * Offset, Range);
}

TSkinProgress SkinProgress(int position, int minimum, int maximum) {
    const std::int64_t top = std::max<std::int64_t>(maximum, minimum);
    const std::int64_t clamped = std::clamp<std::int64_t>(position, minimum, top);
    return TSkinProgress{clamped - minimum, top - minimum};
}

int DrawSkinProgress(TCanvas* canvas, const TRect& rect, TSkinItemPart* part, int position,
                     int minimum, int maximum, bool showText) {
    if (canvas == nullptr) return -1;
    const TSkinProgress progress = SkinProgress(position, minimum, maximum);
    const QString text = showText ? QStringLiteral("%1%").arg(progress.Percent()) : QString();
    TSkinItemState* empty = part != nullptr ? part->GetState(0) : nullptr;
    TSkinItemState* full = part != nullptr ? part->GetState(1) : nullptr;
    if (empty == nullptr || full == nullptr)
        return DrawPlainProgress(*canvas, rect, progress, text);
    const int width = rect.right - rect.left;
    if (width < CheckedWidth(*empty) || width < CheckedWidth(*full)) return -1;
    const std::int64_t end = progress.Range == 0
                                 ? width - full->Spaces.Right
                                 : progress.ScaledRounded(std::int64_t(width) - empty->Spaces.Left -
                                                          full->Spaces.Right) +
                                       empty->Spaces.Left;
    const int split = int(std::clamp<std::int64_t>(rect.left + end, INT32_MIN, INT32_MAX));
    const struct {
        TSkinItemState* state;
        TRect side;
    } sides[] = {{full, TRect{rect.left, rect.top, split, rect.bottom}},
                 {empty, TRect{split, rect.top, rect.right, rect.bottom}}};
    for (const auto& skinned : sides) {
        DrawProgressSide(
            *canvas, rect, skinned.side, text,
            [&skinned](TFont& font) { skinned.state->Font.ApplyTo(font); },
            [&](HDC dc) { skinned.state->Draw(dc, rect, false, false, &skinned.side); });
    }
    return split - rect.left;
}

bool SkinSlicesEqual(const TGraphic* first, const TGraphic* second) {
    const auto* a = dynamic_cast<const TSkinItemSlice*>(first);
    const auto* b = dynamic_cast<const TSkinItemSlice*>(second);
    return a != nullptr && b != nullptr && a->Id == b->Id && a->Item == b->Item &&
           a->SourceRect.left == b->SourceRect.left && a->SourceRect.top == b->SourceRect.top &&
           a->SourceRect.right == b->SourceRect.right &&
           a->SourceRect.bottom == b->SourceRect.bottom;
}

TBitmap* TSkinItemState::GetBitmap() {
    TBitmap* bitmap = Part != nullptr ? ImageOf(Part->GetImageRef()) : nullptr;
    if (bitmap == nullptr) return nullptr;
    CheckImageRect(bitmap->Width(), bitmap->Height());
    // A shared 32-bit image may carry any alpha: opaque and keyed drawing must not see it.
    if (Part->TransparentMode != kSkinAlpha && !AlphaFixed) {
        SetBitmapAlphaRect(bitmap, ImageRect, 255);
        AlphaFixed = true;
    }
    return bitmap;
}

bool TSkinItemState::Draw(HDC dc, const TRect& rect, bool noShrink, bool centre, const TRect* clip,
                          int pieces, int frame) {
    const TOutlineGrowth growth = DrawShadow(dc, *this, rect);
    if (Type != kStateImage) {
        DrawShape(dc, *this, rect, std::nullopt, growth.X, growth.Y);
        return false;
    }
    TBitmap* bitmap = GetBitmap();
    if (bitmap == nullptr || GetWidth() <= 0 || GetHeight() <= 0 || IsEmptyRect(rect)) return false;
    TRect source = GetFrameRect(frame);
    if (const std::optional<bool> cached =
            DrawSkinStateCached(*this, dc, rect, noShrink, centre, clip, pieces, bitmap, source)) {
        return *cached;
    }
    std::unique_ptr<TBitmap> grey;
    if (Grayscale) {
        grey.reset(CopyBitmapPart(bitmap, source, Part->TransparentMode));
        if (!grey) return false;
        source = TRect{0, 0, source.right - source.left, source.bottom - source.top};
        bitmap = grey.get();
    }
    const TImageFill fill{dc,
                          bitmap->Handle(),
                          source,
                          SkinMarginsOf(SourceMargins),
                          SkinMarginsOf(DestMargins),
                          Part->Opaque ? kSkinOpaque : Part->TransparentMode,
                          Part->TransparentColor,
                          BYTE(pieces),
                          clip};
    const TSavedContext saved(dc, clip);
    return DrawImage(fill, rect, Part->FillMode, noShrink, centre);
}

bool TSkinItemState::CoversOpaquely() const {
    if (Type != kStateImage || Grayscale || Part == nullptr || GetWidth() <= 0 || GetHeight() <= 0)
        return false;
    const std::uint8_t mode = Part->FillMode;
    const bool fillsRect =
        mode != kFillCenter && mode != kFillHCenterTile && mode != kFillVCenterTile;
    return fillsRect && (Part->Opaque || Part->TransparentMode == kSkinOpaque);
}

bool TSkinItemState::Draw(TCanvas* canvas, const TRect& rect, bool noShrink, bool centre,
                          const TRect* clip, int pieces, int frame) {
    if (canvas == nullptr) return false;
    return Draw(canvas->Handle(), rect, noShrink, centre, clip, pieces, frame);
}

bool TSkinItemState::DrawAt(TCanvas* canvas, int left, int top, const TRect* clip, int pieces,
                            int frame) {
    const int width = CheckedWidth(*this);
    return Draw(canvas, TRect{left, top, left + width, top + GetHeight()}, false, false, clip,
                pieces, frame);
}

HRGN TSkinItemState::CreateRegion(int width, int height) {
    TBitmap* bitmap = GetBitmap();
    if (bitmap == nullptr || GetWidth() <= 0 || GetHeight() <= 0) return nullptr;
    if (RegionData == nullptr) {
        const TColor key = Part->TransparentMode == kSkinAlpha ? clNone : Part->TransparentColor;
        RegionData = CreateRegionDataFromBitmap(bitmap, ImageRect, key);
        if (RegionData == nullptr) return nullptr;
    }
    const DWORD size = RegionDataSize(RegionData);
    if (width == GetWidth() && height == GetHeight())
        return ExtCreateRegion(nullptr, size, RegionData);
    // The kept data stays as built; the rescaled copy serves this one region.
    std::vector<std::uint64_t> copy(size / sizeof(std::uint64_t) + 1);
    std::memcpy(copy.data(), RegionData, size);
    auto* data = reinterpret_cast<RGNDATA*>(copy.data());
    StretchRegionData(data, ImageRect, SkinMarginsOf(SourceMargins), SkinMarginsOf(DestMargins),
                      width, height);
    return ExtCreateRegion(nullptr, size, data);
}

void TSkinItemSlice::Draw(TCanvas& canvas, const TRect& rect) {
    TBitmap* bitmap = SliceImage(*this);
    if (bitmap == nullptr || Width() < 1 || Height() < 1) return;
    const bool keyed = HasKeyColour(*this);
    if (keyed && !AlphaFixed) {
        SetBitmapAlphaRect(bitmap, SourceRect, 255);
        AlphaFixed = true;
    }
    const BYTE mode = keyed                              ? kSkinKeyed
                      : bitmap->PixelFormat() == pf32bit ? kSkinAlpha
                                                         : kSkinOpaque;
    const TSkinMargins margins = SkinMarginsOf(Margins);
    DrawSkinBitmapHandle(canvas.Handle(), rect, bitmap->Handle(), SourceRect, margins, margins,
                         mode, TransparentColor, 0, nullptr);
}

void TSkinItemSlice::AssignTo(TPersistent* destination) const {
    if (auto* slice = dynamic_cast<TSkinItemSlice*>(destination)) {
        slice->Assign(this);
        return;
    }
    auto* bitmap = dynamic_cast<TBitmap*>(destination);
    if (bitmap == nullptr) {
        TGraphic::AssignTo(destination);
        return;
    }
    TBitmap* image = SliceImage(*this);
    if (image == nullptr) {
        bitmap->SetSize(0, 0);
        return;
    }
    CopyBitmapRect(image, SourceRect, bitmap);
    if (HasKeyColour(*this)) bitmap->SetTransparentColor(TransparentColor);
}
