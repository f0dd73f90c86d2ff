/*
 * Renders a caption effect at several ratios and pastes the results into a grid on one picture.
 * RenderContactSheet sizes the sheet from the ratio count, then gives each ratio its own
 * checkerboard for the effect to draw over. CellOf counts positions from the top, so they are
 * turned into bottom-up rows when pasting.
 */
#include "ContactSheet.h"

#include <algorithm>

namespace {

constexpr DWORD kSheetColour = 0xFF202020;
constexpr DWORD kLightSquare = 0xFF9A9A9A, kDarkSquare = 0xFF6E6E6E;
constexpr INT kSquare = 16;

OwnedPicture NewPicture(INT width, INT height, DWORD argb) {
    OwnedPicture picture(PixCreate());
    if (!picture || !PixSetSize(picture.get(), width, height, 32) || !PixFill(picture.get(), argb))
        return nullptr;
    return picture;
}

OwnedPicture Checkerboard(INT width, INT height) {
    OwnedPicture frame = NewPicture(width, height, kLightSquare);
    PictureView view;
    if (!frame || !ViewPicture(frame.get(), view)) return nullptr;
    for (INT row = 0; row < height; ++row) {
        // Whole-DWORD pixels rely on the 32 bits NewPicture asks for.
        DWORD* pixel = reinterpret_cast<DWORD*>(view.Row(row));
        for (INT x = 0; x < width; ++x)
            if ((x / kSquare + row / kSquare) % 2) pixel[x] = kDarkSquare;
    }
    return frame;
}

}  // namespace

SheetCell CellOf(const SheetLayout& layout, INT index) {
    // With 64x48 frames, 4 columns and gap 8, index 5 is column 1, row 1, at (80, 64).
    const INT column = index % layout.columns, row = index / layout.columns;
    return {layout.gap + column * (layout.frameWidth + layout.gap),
            layout.gap + row * (layout.frameHeight + layout.gap)};
}

OwnedPicture RenderContactSheet(const CaptionEffectInfo& effect, PixImage* title,
                                const SheetLayout& layout, const EffectParam& base,
                                const std::vector<double>& ratios) {
    const INT count = static_cast<INT>(ratios.size());
    if (count == 0 || !effect.Effect) return nullptr;
    const INT columns = std::min(layout.columns, count);
    // Rounds up: 5 ratios in 4 columns take (5 + 3) / 4 = 2 rows.
    const INT rows = (count + layout.columns - 1) / layout.columns;
    const INT width = layout.gap + columns * (layout.frameWidth + layout.gap);
    const INT height = layout.gap + rows * (layout.frameHeight + layout.gap);
    OwnedPicture sheet = NewPicture(width, height, kSheetColour);
    if (!sheet) return nullptr;
    for (INT index = 0; index < count; ++index) {
        OwnedPicture frame = Checkerboard(layout.frameWidth, layout.frameHeight);
        if (!frame) return nullptr;
        // A new copy per ratio keeps anything the effect writes there out of the next frame.
        EffectParam param = base;
        param.Ratio = ratios[index];
        effect.Effect(frame.get(), title, &param);
        // Both pictures are bottom-up: place the frame by its bottom row.
        const SheetCell cell = CellOf(layout, index);
        // On a sheet 120 high, a 48-high frame at y 8 starts 64 rows from the bottom.
        PixDrawOver(sheet.get(), frame.get(), cell.x, height - cell.y - layout.frameHeight);
    }
    return sheet;
}
