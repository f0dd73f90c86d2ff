// The interfaces of the font and title renderer: the process-wide font list (IFontLibrary), the
// canvas of positioned titles the caption library draws (ITitleManager) and one multi-line
// styled title (ITitle), with the style records every character carries.
//
// Titles are drawn into 32-bit pictures of the image library with their top text line in the
// first row in memory; their users turn the picture upright. Colours are 0x00BBGGRR (red in the
// low byte). Directions and gradient types count 0 up, 1 up-right, 2 right, 3 down-right, 4 down,
// 5 down-left, 6 left, 7 up-left. Records are compared byte for byte, so a font name is zero after
// its terminator. No operation throws: running out of memory answers 0 or draws nothing.
//
// Besides the caption library, which makes and draws the titles, the project bridge and the
// program read and set a caption's text and styles through ITitle. A title manager and its titles
// are used by one thread at a time.
#pragma once

#include <cstddef>

#include "win/comlite.h"

class PixImage;

// The font of a character: its cell height in pixels, bold and italic (non-zero = on), and the
// face name as the font library lists it.
struct TitleFont {
    INT Size;
    INT Bold;
    INT Italic;
    WCHAR FontName[32];
};
static_assert(sizeof(TitleFont) == 76);
static_assert(offsetof(TitleFont, FontName) == 12);

// The fill of a character: a gradient from Color1 towards Color2 in direction GradType, with an
// opacity (0..255) and an optional box blur.
struct TitleFill {
    INT Enable;
    INT Color1;
    INT Color2;
    INT GradType;
    INT Alpha;
    INT BlurRadius;
};
static_assert(sizeof(TitleFill) == 24);

// The shadow of a character: one colour, opacity, blur, and an offset of Distance pixels in
// Direction.
struct TitleShadow {
    INT Enable;
    INT Color;
    INT Alpha;
    INT BlurRadius;
    INT Distance;
    INT Direction;
};
static_assert(sizeof(TitleShadow) == 24);

// The outline of a character: Size pixels thick, filled like TitleFill.
struct TitleBorder {
    INT Enable;
    INT Size;
    INT Color1;
    INT Color2;
    INT GradType;
    INT Alpha;
    INT BlurRadius;
};
static_assert(sizeof(TitleBorder) == 28);

inline constexpr IID IID_ITitleManager = MakeGuid("36B265A0-637F-4452-8CA0-74107B999E7B");
inline constexpr IID IID_ITitle = MakeGuid("F5B01CFE-FC96-4378-AFD9-9423B8F07CA2");

// The font list: every TrueType font of the system, one entry per face name, bold and italic
// variants of a listed face left out (titles draw them from the plain face). Has no identifier:
// GetFontLibrary hands it out (QueryInterface answers only IUnknown), and the titles use it
// directly. Drawing takes the library's lock; the list does not, so fonts are added before titles
// draw on other threads.
struct IFontLibrary : IUnknown {
    // Adds a font file (format 3: TrueType or the first face of a collection); 1 when it was
    // added, 0 when refused (unreadable, no name, a name already listed, no letter z).
    virtual INT AddFontFile(const WCHAR* path, INT format) = 0;
    virtual INT GetFontCount() = 0;
    // Copies the index-th face name (in byte order of the names) with its terminator into `out`,
    // which holds 128 characters; longer names are cut to 127. 0 for a null `out` or a bad index.
    virtual INT GetFontName(INT index, WCHAR* out) = 0;
};

struct ITitle;

// A canvas of positioned titles. Operations answer 1, or 0 for bad indexes, null pointers and
// unusable sizes, with nothing changed.
struct ITitleManager : IUnknown {
    // The size of the canvas Render draws into; 0 unless both are positive.
    virtual INT SetCanvasSize(INT width, INT height) = 0;
    // The titles stacked: the widest title's width and the sum of the heights.
    virtual INT GetExtent(INT* width, INT* height) = 0;
    // Appends a title with the default records at (0, 0); it is the last one.
    virtual INT AddTitle() = 0;
    virtual INT GetTitleCount() = 0;
    virtual INT DeleteTitle(INT index) = 0;  // destroys the title; later ones move up
    virtual INT SetTitlePos(INT index, INT x, INT y) = 0;
    virtual INT GetTitlePos(INT index, INT* x, INT* y) = 0;
    // The title itself, no reference added (a title's AddRef and Release do nothing). It lives
    // until it is deleted or its manager is destroyed; the caller never releases it.
    virtual INT GetTitle(INT index, ITitle** out) = 0;
    // Every title draws itself into a 32-bit picture at its position; the picture is not cleared.
    virtual void RenderTo(PixImage* image) = 0;
    // The canvas (owned by the manager, valid until the manager is destroyed), cleared and
    // redrawn when a title changed since it last drew; null while the canvas has no size.
    virtual PixImage* Render() = 0;
    // 1 when no title has text (also when there are no titles).
    virtual INT IsEmpty() = 0;
};

// One block of text in lines of characters. A position is a line index and a character index in
// that line. Operations answer 1, or 0 with nothing changed for null pointers, positions outside
// the title and values outside their ranges. Every successful change marks the title changed.
struct ITitle : IUnknown {
    // Replaces every line when the text differs from the one last set. CR LF, LF CR, a lone CR
    // and a lone LF each end a line; the characters take the default records.
    virtual INT SetText(const WCHAR* text) = 0;
    // The all-text setters give every character the record and make it the default. A font must
    // name a listed face (or a name that stands for one, "Arial") and have a Size of 1 to 2048;
    // a border Size must be 0 to 1024.
    virtual INT SetFont(const TitleFont* font) = 0;
    virtual INT SetFill(const TitleFill* fill) = 0;
    virtual INT SetShadow(const TitleShadow* shadow) = 0;
    virtual INT SetBorder(const TitleBorder* border) = 0;
    // Extra pixels after every character / below every line (0 to 65535); line alignment
    // 0 left, 1 right, 2 centre.
    virtual INT SetRowSpace(INT space) = 0;
    virtual INT SetLineSpace(INT space) = 0;
    virtual INT SetAlign(INT align) = 0;
    virtual INT SetChar(INT line, INT index, INT code) = 0;
    virtual INT SetCharRowSpace(INT line, INT index, INT space) = 0;
    virtual INT SetCharFont(INT line, INT index, const TitleFont* font) = 0;
    virtual INT SetCharFill(INT line, INT index, const TitleFill* fill) = 0;
    virtual INT SetCharShadow(INT line, INT index, const TitleShadow* shadow) = 0;
    virtual INT SetCharBorder(INT line, INT index, const TitleBorder* border) = 0;
    virtual INT SetLineSpaceAt(INT line, INT space) = 0;
    virtual INT SetAlignAt(INT line, INT align) = 0;
    // Inserts a character before position `pos` (0..count); a line feed splits the line there.
    // The character copies the records of the one before it.
    virtual INT InsertChar(INT line, INT pos, WCHAR ch) = 0;
    // Deletes the character before `pos` (1..count); pos 0 joins the line to the one above.
    virtual INT DeleteChar(INT line, INT pos) = 0;
    virtual INT GetChar(INT line, INT index, WCHAR* out) = 0;
    virtual INT GetCharRowSpace(INT line, INT index, INT* out) = 0;
    // A position outside the title gives the default record (and 1).
    virtual INT GetCharFont(INT line, INT index, TitleFont* out) = 0;
    virtual INT GetCharFill(INT line, INT index, TitleFill* out) = 0;
    virtual INT GetCharShadow(INT line, INT index, TitleShadow* out) = 0;
    virtual INT GetCharBorder(INT line, INT index, TitleBorder* out) = 0;
    // A line's values themselves; 0 for a line outside the title.
    virtual INT GetLineSpace(INT line) = 0;
    virtual INT GetAlign(INT line) = 0;
    virtual INT GetLineCount() = 0;
    virtual INT GetCharCount(INT line) = 0;
    // Places every character (when the title changed) and finds the title's size, shadow room
    // included. The result carries nothing.
    virtual INT Layout() = 0;
    // Lays the title out and gives its size; either pointer may be null. Always 1.
    virtual INT GetSize(INT* width, INT* height) = 0;
    // The text last given to SetText (not updated by character edits), owned by the title and
    // valid until the next SetText or the title's end.
    virtual const WCHAR* GetText() = 0;
    // Draws the shadows, then the characters, with the title's top-left corner at (x, y).
    virtual void Render(PixImage* image, INT x, INT y) = 0;
};
