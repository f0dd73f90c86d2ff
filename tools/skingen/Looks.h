// The looks the design table is built from: framed faces (rounded rectangles of one border and
// one fill colour per state), glyphs (arrows, marks, window buttons, player symbols) and the part
// builders that pair a look with its margins, fill and transparency. Every picture is drawn
// without antialiasing, pixel for pixel, so the same table gives the same bytes on every run, and
// so every stretch of a framed face is exact: corners lie inside the margins, edges and centres
// are made of constant rows and columns. The smooth glyphs (curved arrows, mirrors) are the one
// exception: they are antialiased and blended onto the opaque face under them, so their pictures
// keep whole alpha values.
#pragma once

#include "SkinDesign.h"

#include <array>

namespace skingen {

// One colour per state: normal, hot, pressed, disabled, focused (a missing state repeats the
// last given colour).
struct StateColours {
    std::array<Colour, 5> colours{};
    StateColours() = default;
    StateColours(std::initializer_list<Colour> list);
    Colour operator[](int state) const;
};

struct FrameLook {
    StateColours fill;
    StateColours border;
    int radius = 3;
    int borderWidth = 1;
    // The colour outside the rounding of an opaque picture (keyed: the key, alpha: transparent).
    Colour outside = kNoColour;
    // A one-pixel soft shade (black at the palette's partial alpha) under the bottom border;
    // alpha pictures only.
    bool shade = false;
};

enum class Glyph {
    ArrowUp,
    ArrowDown,
    ArrowLeft,
    ArrowRight,
    Check,
    Dot,
    Close,
    Minimize,
    Maximize,
    Restore,
    Play,
    Pause,
    Stop,
    Plus,
    Minus,
    Grip,  // three upright ridges: the grip of a thumb moving sideways
    Thumb,
    Speaker,
    Mute,
    Prev,
    Next,
    Fullscreen,
    Rotate,
    Trash,
    Edit,
    Folder,
    Music,
    Text,
    Photo,
    Film,
    Star,
    Gear,
    Help,
    Exclamation,
    Info,
    Menu,
    Search,
    Back,
    Forward,
    Refresh,
    Disc,
    Upload,
    Device,
    People,  // two heads and shoulders: a site of friends
    Bubble,  // a speech bubble: a site of short posts
    // Smooth glyphs.
    RotateLeft,   // a curved arrow turning anticlockwise
    RotateRight,  // a curved arrow turning clockwise
    FlipHorz,     // two triangles facing each other across a vertical dashed axis
    FlipVert,     // the same across a horizontal axis
    GripRows,     // three level ridges: the grip of a thumb moving up and down
};

// Painters.
Painter FramePainter(FrameLook look, Mode mode);
// The glyph centred in the cell on a transparent (alpha), key (keyed) or `back` (opaque) ground.
Painter GlyphPainter(Glyph glyph, StateColours colours, Mode mode, Colour back = kNoColour);
// A framed face with a glyph in its middle (check boxes, radio buttons, small buttons).
Painter FramedGlyphPainter(FrameLook look, Glyph glyph, StateColours glyphColours, Mode mode,
                           bool glyphInAllStates = true);
// Solid colour per state, no frame.
Painter SolidPainter(StateColours colours);
// A picture of work under way: the glyph above a row of `frames` marks, the frame's own mark lit,
// on an opaque `back` ground.
Painter BusyPainter(Glyph glyph, Colour glyphColour, Colour back, Colour mark, Colour lit,
                    int frames);

// Part builders. A framed part's margins are its radius (at least its border width), plus the
// shade row at the bottom when it has one.
PartSpec FramePart(int id, const QString& name, QSize size, int states, const FrameLook& look,
                   Mode mode);
PartSpec GlyphPart(int id, const QString& name, QSize size, int states, Glyph glyph,
                   const StateColours& colours, Mode mode);
PartSpec SolidPart(int id, const QString& name, QSize size, int states,
                   const StateColours& colours);
// A part without pictures whose states carry only fonts (text drawn on `face`).
PartSpec TextPart(int id, const QString& name, int states, const StateColours& text, Colour face,
                  const QString& style = QString());
// A part without states: only a position (and a font) for the control it is applied to.
PartSpec PlacedPart(int id, const QString& name, const Position& position);

// Fonts of the palette's face.
Font TextFont(Colour colour, const QString& style = QString(), int size = 0);

// Adds a font to each state of a part (normal, hot, pressed, disabled, focused colours).
void SetStateFonts(PartSpec& part, const StateColours& colours, const QString& style = QString());

// The usual state colour sets.
StateColours ButtonFills();
StateColours ButtonBorders();
StateColours GlyphColours();
StateColours TextColours();

}  // namespace skingen
