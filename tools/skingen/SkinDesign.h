// The default skin as data: every item the program's windows and controls read, its parts (ids
// and names as the reading code expects them), their states, margins, fill, transparency,
// fonts and colours, the item's slices, and the painter that draws each state's picture. The
// writer lays the pictures out into image sheets and writes the skin files; the oracle renders
// the expected pictures from the same table; docs/skin.md lists it.
#pragma once

#include <QImage>
#include <QRect>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace skingen {

// A colour in the skin's format 0x00BBGGRR; kNoColour is clNone.
using Colour = std::uint32_t;
inline constexpr Colour kNoColour = 0x1FFFFFFF;
inline constexpr Colour kKeyColour = 0x00FF00FF;  // fuchsia, the key of keyed images

constexpr Colour Rgb(int red, int green, int blue) {
    return Colour(red) | (Colour(green) << 8) | (Colour(blue) << 16);
}
inline int RedOf(Colour colour) {
    return int(colour & 0xFF);
}
inline int GreenOf(Colour colour) {
    return int((colour >> 8) & 0xFF);
}
inline int BlueOf(Colour colour) {
    return int((colour >> 16) & 0xFF);
}

enum class Mode { None = 0, Key = 1, Alpha = 2 };
// Fill mode values as the skin files number them.
enum class Fill { Stretch = 2, Centre = 3, Tile = 4, HCenterTile = 5, VCenterTile = 6 };

struct Margins {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool Empty() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
};

struct Font {
    QString name;
    int size = 0;
    Colour color = kNoColour;
    QString style;
    Colour shadow = kNoColour;
};

// Paints one state (and animation frame) of a part into its cell of the sheet. The sheet is
// ARGB32 (not premultiplied) and the cell starts fully transparent.
using Painter = std::function<void(QImage& sheet, const QRect& cell, int state, int frame)>;

// What a state adds to its picture: its font, its colour (applied to the control as its
// background), the inner spaces of its content and the content alignment.
struct StateExtras {
    std::optional<Font> font;
    Colour color = kNoColour;
    Margins spaces;
    int alignment = -1;  // -1: not written
};

// A part's position (RelPos 0-8 as the skin files number them).
struct Position {
    int relPos = 0;
    int x = 0, y = 0, x2 = 0, y2 = 0, width = 0, height = 0;
};

struct PartSpec {
    int id = 0;
    QString name;
    QSize size;          // of one state (and frame) picture; empty for a picture-less part
    int states = 0;      // number of State elements
    int frames = 1;      // animation frames of each state, side by side
    int frameDelay = 0;  // milliseconds between frames
    Mode mode = Mode::None;
    Fill fill = Fill::Stretch;
    Margins margins;  // source and destination margins (one Margins element)
    Painter paint;
    std::optional<Font> font;         // the part's font
    std::vector<StateExtras> extras;  // by state index; missing entries add nothing
    // The face that a picture-less part's text is drawn on (the contrast check's other colour);
    // parts with pictures take the centre pixel of each state picture.
    Colour textFace = kNoColour;
    std::optional<Position> position;
    std::optional<Margins> partMargins;  // the Part's own Margins (a form's frame sizes)
    std::optional<Margins> padding;
    std::optional<bool> visible;  // Visible attribute, when written
    QString readers;              // who reads the part, for the documentation
    bool keepWindowSize = false;  // KeepingSize="Window"
    QString shape;                // Shape type word, empty for none
};

struct SliceSpec {
    QString id;
    QSize size;
    Painter paint;
    Margins margins;
};

struct ItemSpec {
    QString name;
    QString file;  // the skin file (without ".xml") that defines the item
    QString inheritFrom;
    QString readers;  // the windows and controls that read it, for the documentation
    std::vector<PartSpec> parts;
    std::vector<SliceSpec> slices;
    Mode sliceMode = Mode::Alpha;
};

// The whole table, in the order the files list the items.
const std::vector<ItemSpec>& Design();

// The eight files the engine preloads, in the order the program's settings name them.
const std::vector<QString>& PreloadFiles();

}  // namespace skingen
