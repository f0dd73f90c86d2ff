// The skin model: what one skin file (an XML file of a skin folder) is read into, and the
// operations every skinned control uses on it.
//
// A file (TSkinFile) owns its items (TSkinItem, one per skinned thing, looked up by name through
// the engine, KQSkinEngine.h). An item owns its numbered parts (TSkinItemPart: a button face, an
// arrow, a thumb), its named slices of the item image (TSkinItemSlice) and its per-language part
// mapping (TSkinMapList). A part owns its states (TSkinItemState: 0 normal, 1 hot, 2 pressed,
// 3 disabled, 4 focused) and the automatic disabled state. Images are never held by the model:
// an image reference (TSkinImageRef) asks the engine's shared image cache by name.
//
// Every class reads one element (Load; element and attribute names without regard to case, a
// missing attribute the same as an empty one, bad values their defaults) and copies another of
// its class (Assign). A value that is no colour where a colour is expected raises EConvertError,
// which makes the engine drop the whole file. Scaled lengths are scaled to the screen's logical
// pixels per inch (ScaleForDpi) while they are read.
//
// Drawing a state or a slice (Draw, DrawAt, GetBitmap, CreateRegion, the slice's Draw and
// AssignTo) is defined in KQSkinDraw.cpp.
#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

#include "gdi/Gdi.h"
#include "kqcontrols/KQxmldom.h"
#include "vcl/Graphics.h"

class TControl;
class TKQSkinEngine;
class TSkinFile;
class TSkinItem;
class TSkinItemPart;
class TSkinItemState;
class TSkinRenderCache;

// The integer syntax of skin files: decimal, or hexadecimal after "$", fitting 32 bits (as a
// signed or an unsigned value; blanks around it ignored); false, `value` unchanged, otherwise.
bool ParseSkinInteger(const QString& text, int& value);

// The two kinds skinned forms publish (so form files name their values).
namespace KQSkinItems {
Q_NAMESPACE
// How a skinned form keeps its size.
enum TKeepingSizeType : std::uint8_t { kstUndefine, kstClient, kstWindow };
Q_ENUM_NS(TKeepingSizeType)
// The window shape a part asks for.
enum TControlShapeType : std::uint8_t { fstNormal, fstRect, fstRoundRect, fstEllipse, fstAuto };
Q_ENUM_NS(TControlShapeType)
}  // namespace KQSkinItems
using KQSkinItems::TControlShapeType;
using KQSkinItems::TKeepingSizeType;
using enum KQSkinItems::TControlShapeType;
using enum KQSkinItems::TKeepingSizeType;

// How a state image fills a rectangle (TSkinItemPart::FillMode). Unset, none and stretch all
// draw stretched with margins.
inline constexpr std::uint8_t kFillUnset = 0;
inline constexpr std::uint8_t kFillNone = 1;
inline constexpr std::uint8_t kFillStretch = 2;
inline constexpr std::uint8_t kFillCenter = 3;
inline constexpr std::uint8_t kFillTile = 4;
inline constexpr std::uint8_t kFillHCenterTile = 5;
inline constexpr std::uint8_t kFillVCenterTile = 6;

// The kinds of state (TSkinItemState::Type): an image, or a shape drawn with pen and brush.
inline constexpr std::uint8_t kStateImage = 0;
inline constexpr std::uint8_t kStateBox = 1;
inline constexpr std::uint8_t kStateRoundRect = 2;
inline constexpr std::uint8_t kStateEllipse = 3;
inline constexpr std::uint8_t kStateHorizontalLine = 4;
inline constexpr std::uint8_t kStateVerticalLine = 5;

// The pen styles of skin files that classic pens lack (the platform's psUserStyle, psAlternate).
inline constexpr std::uint8_t kPenUserStyle = psUserStyle;
inline constexpr std::uint8_t kPenAlternate = psAlternate;

// Shadow styles (TSkinShadow::Style).
inline constexpr std::uint8_t kShadowNone = 0;
inline constexpr std::uint8_t kShadowOffset = 1;
inline constexpr std::uint8_t kShadowDouble = 2;

// The state index of each control state.
inline constexpr int kStateNormal = 0;
inline constexpr int kStateHot = 1;
inline constexpr int kStatePressed = 2;
inline constexpr int kStateDisabled = 3;
inline constexpr int kStateFocused = 4;

// Four lengths kept at the edges of a rectangle: margins, spaces, padding. Read scaled when the
// block's "Scale" (default given by the reader) is true.
class TBorderMargins {
public:
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    bool Scale = false;

    void Load(IXMLNode* node, bool scaleByDefault);
    void Assign(const TBorderMargins& source) { *this = source; }
    bool IsEmpty() const { return Left == 0 && Top == 0 && Right == 0 && Bottom == 0; }
    friend bool operator==(const TBorderMargins&, const TBorderMargins&) = default;
};

// Where a part places the control it is applied to: an anchoring kind (RelPos 0-8; 9, the
// default, and other values mean not positioned) and six lengths, scaled by default.
class TSkinItemPos {
public:
    int RelPos = 9;
    bool Scale = true;
    int X = 0;
    int Y = 0;
    int X2 = 0;
    int Y2 = 0;
    int Width = 0;
    int Height = 0;

    // Reads the attributes of a Position element or of a Part element itself.
    void Load(IXMLNode* node);
    void Assign(const TSkinItemPos& source) { *this = source; }
    bool IsSet() const;
    // The rectangle of the anchoring kind inside the parent rectangle.
    TRect CalcRect(const TRect& parent) const;
    // Sets the control's anchors and bounds (nothing without control).
    void ApplyToControl(TControl* control) const;
};

// A font as a skin gives it; only what was given is applied to a platform font.
class TSkinFont {
public:
    QString Name;           // empty: not applied
    int Size = 0;           // points; 0: not applied
    TColor Color = clNone;  // clNone: not applied
    TColor ShadowColor = clNone;
    TFontCharset Charset = 0;  // 0: not applied
    TFontStyles Style;
    bool StyleSet = false;  // the style is applied (reading a Font element always sets it)
    bool Loaded = false;    // the read mark: a Font element was read into this font or its source

    void Load(IXMLNode* node);
    void Assign(const TSkinFont& source) { *this = source; }
    // Takes every value of a platform font (all marked as given).
    void AssignFrom(const TFont& font);
    // Sets the platform font's values that this font gives.
    void ApplyTo(TFont& font) const;
};

// The outline of shape states.
class TSkinPen {
public:
    TColor Color = clNone;
    std::uint8_t Style = psSolid;  // TPenStyle, or kPenUserStyle / kPenAlternate
    int Width = 1;

    void Load(IXMLNode* node);
    void Assign(const TSkinPen& source) { *this = source; }
    void AssignFrom(const TPen& pen);
    // Colour, width and style (a style beyond psAlternate gives a solid pen).
    void AssignTo(TPen& pen) const;
    bool IsSet() const { return Color != clNone || Style != psSolid; }
};

// The fill of shape states.
class TSkinBrush {
public:
    TColor Color = clNone;
    TBrushStyle Style = bsSolid;

    void Load(IXMLNode* node);
    void Assign(const TSkinBrush& source) { *this = source; }
    void AssignFrom(const TBrush& brush);
    void AssignTo(TBrush& brush) const;
    bool IsSet() const { return Color != clNone; }
};

// Which outline sides a box state draws: all four unless a Frame element says otherwise.
class TSkinFrames {
public:
    bool Left = true;
    bool Top = true;
    bool Right = true;
    bool Bottom = true;

    void Load(IXMLNode* node);
    void Assign(const TSkinFrames& source) { *this = source; }
};

// A drop shadow drawn under a state: one offset copy, or two for the double style.
class TSkinShadow {
public:
    std::uint8_t Style = kShadowNone;
    int X = 0;
    int Y = 0;
    int X2 = 0;
    int Y2 = 0;
    TColor Color = clNone;
    TColor Color2 = clNone;

    void Load(IXMLNode* node);
    void Assign(const TSkinShadow& source) { *this = source; }
    bool IsSet() const { return Style != kShadowNone && (X != 0 || Y != 0); }
};

// A state image holding several frames, side by side or below each other.
class TSkinAnimation {
public:
    int FrameCount = 1;
    int FrameDelay = 10;  // milliseconds
    bool Horizontal = true;

    void Load(IXMLNode* node);
    void Assign(const TSkinAnimation& source) { *this = source; }
    // The source rectangle of a frame: the image rectangle for a single frame or a frame index
    // outside 0..FrameCount-1, else the image rectangle moved by whole widths or heights.
    TRect GetFrameRect(const TRect& imageRect, int frame) const;
};

// The window shape of a part.
class TSkinControlShape {
public:
    TControlShapeType Type = fstNormal;
    int Width = 0;  // the corner ellipse of fstRoundRect
    int Height = 0;

    void Load(IXMLNode* node);
    void Assign(const TSkinControlShape& source) { *this = source; }
};

// An image a file, an item or a part names. It holds no image: GetImage asks the engine's
// shared cache by Name, which loads the image on first use.
class TSkinImageRef {
public:
    QString Name;
    QString Type;    // the image type; the name's extension when not given
    QString Folder;  // the folder part of the name the declaring skin file was opened under
    TKQSkinEngine* Engine = nullptr;
    const void* Owner = nullptr;  // the file, item or part that declared it

    // Reads a Graphic element; the folder and engine are those of the declaring file.
    void Load(IXMLNode* node, const QString& folder);
    // Copies name, type and folder (engine and owner stay).
    void Assign(const TSkinImageRef& source);
    bool HasImage() const { return !Name.isEmpty(); }
    // The cached bitmap of Name, or nullptr (no name, no engine, a failed load, not a bitmap).
    TBitmap* GetImage() const;

private:
    // The last answer of GetImage, kept while the engine's image lists are unchanged.
    struct TFound {
        TBitmap* Bitmap = nullptr;
        const TKQSkinEngine* Engine = nullptr;
        QString Name;
        std::uint64_t Changes = 0;
    };
    mutable TFound m_found;
};

// One part-id mapping of a language (LangId 0: any language).
struct TSkinMapItem {
    int Id = 0;
    int LangId = 0;
    int Mapto = 0;
};

// The per-language part-id mappings of an item.
class TSkinMapList {
public:
    std::vector<TSkinMapItem> Items;

    void Load(IXMLNode* node);
    void Assign(const TSkinMapList& source) { Items = source.Items; }
    // The part id to use for `id` in language `langId`: a mapping of that language, else (for a
    // language other than 0) one of any language, else `id` itself.
    int MapId(int id, int langId) const;
};

// One state of a part: an image rectangle with its margins, or a shape, with the colour, font
// and spacing a control uses for its content.
class TSkinItemState {
public:
    TSkinItemState(TSkinItem* item, TSkinItemPart* part);
    ~TSkinItemState();
    TSkinItemState(const TSkinItemState&) = delete;
    TSkinItemState& operator=(const TSkinItemState&) = delete;

    TSkinItem* Item = nullptr;
    TSkinItemPart* Part = nullptr;
    TBorderMargins SourceMargins;  // cut into the image rectangle (unscaled by default)
    TBorderMargins DestMargins;    // kept at the target rectangle's edges (scaled by default)
    TBorderMargins Spaces;         // inner spacing for content (scaled by default)
    TSkinFont Font;
    TSkinPen Pen;
    TSkinBrush Brush;
    TSkinFrames Frame;
    TSkinShadow Shadow;
    TSkinAnimation Animation;
    TRect ImageRect{0, 0, 0, 0};
    TColor Color = clNone;
    int Alignment = 0;
    std::uint8_t Type = kStateImage;
    bool Grayscale = false;  // set only on the automatic disabled state

    // Caches of the drawing: whether the image rectangle was checked against the image, whether
    // the rectangle's alpha was made opaque, the region data of the state's shape (malloc'ed,
    // freed with free), and the image composed at the last target sizes (KQSkinCache.h).
    bool ImageRectChecked = false;
    bool AlphaFixed = false;
    RGNDATA* RegionData = nullptr;
    std::unique_ptr<TSkinRenderCache> RenderCache;

    // Reads a State element; `previous` is the part's state before this one, or nullptr. Raises
    // EConvertError for a bad colour.
    void Load(IXMLNode* node, const TSkinItemState* previous);
    // Copies every setting (not the owners and not the drawing caches).
    void Assign(const TSkinItemState& source);

    // Replaces an image rectangle that reaches outside an image of the size by the empty one, once.
    void CheckImageRect(int imageWidth, int imageHeight);
    const TRect& GetImageRect() const { return ImageRect; }
    int GetWidth() const { return ImageRect.right - ImageRect.left; }
    int GetHeight() const { return ImageRect.bottom - ImageRect.top; }
    int GetImageLeft() const { return ImageRect.left; }
    int GetImageTop() const { return ImageRect.top; }
    // An image state with an empty image rectangle, or a shape state with neither pen nor brush.
    bool IsEmpty() const;
    // The source rectangle of an animation frame.
    TRect GetFrameRect(int frame) const { return Animation.GetFrameRect(ImageRect, frame); }

    // Defined with the drawing (KQSkinDraw.cpp): paints the shadow, then the state; true when an
    // image was drawn. `pieces` selects the nine-slice pieces (0 all), `frame` the animation frame.
    bool Draw(HDC dc, const TRect& rect, bool noShrink = false, bool centre = false,
              const TRect* clip = nullptr, int pieces = 0, int frame = 0);
    bool Draw(TCanvas* canvas, const TRect& rect, bool noShrink = false, bool centre = false,
              const TRect* clip = nullptr, int pieces = 0, int frame = 0);
    // Whether a whole draw (no pieces, not centred) paints every pixel of its rectangle
    // opaquely, so what lies under it need not be painted first.
    bool CoversOpaquely() const;
    // Draw into the rectangle at (left, top) of the state's own image size.
    bool DrawAt(TCanvas* canvas, int left, int top, const TRect* clip = nullptr, int pieces = 0,
                int frame = 0);
    // The part's image from the engine's cache (checks the image rectangle and fixes its alpha
    // on first use), or nullptr.
    TBitmap* GetBitmap();
    // The window region of the state's non-key pixels at a size, or nullptr.
    HRGN CreateRegion(int width, int height);
};

// A numbered piece of an item with its states, position, font, margins and transparency.
class TSkinItemPart {
public:
    explicit TSkinItemPart(TSkinItem* item);
    ~TSkinItemPart();
    TSkinItemPart(const TSkinItemPart&) = delete;
    TSkinItemPart& operator=(const TSkinItemPart&) = delete;

    TSkinItem* Item = nullptr;
    std::vector<std::unique_ptr<TSkinItemState>> States;  // the list position is the state index
    TBorderMargins Margins{0, 0, 0, 0, true};
    TBorderMargins Padding{0, 0, 0, 0, true};
    std::unique_ptr<TSkinItemState> DisabledState;  // made on first use
    TSkinItemPos Position;
    TSkinFont Font;
    int Id = 0;
    QString Name;
    bool Enabled = true;
    bool Visible = true;
    std::uint8_t FillMode = kFillUnset;
    std::uint8_t TransparentMode = 0;  // kSkinOpaque, kSkinKeyed, kSkinAlpha (BmpUtils.h)
    TColor TransparentColor = clFuchsia;
    int LangID = 0;
    bool EmptyElement = true;  // the Part element had neither attributes nor children
    TSkinImageRef Graphic;
    TSkinControlShape Shape;
    TKeepingSizeType KeepingSize = kstClient;
    bool Opaque = false;  // set by a user of the part: draw with transparent mode none

    // Reads a Part element (its id attribute defaults to the part's current Id). Raises
    // EConvertError for a bad colour.
    void Load(IXMLNode* node);
    // Reads "TransparentColor" and "TransparentMode" of a Part or State element into the part.
    void LoadTransparency(IXMLNode* node);
    // A full copy: settings and deep copies of the states (not the item, not the disabled state).
    void Assign(const TSkinItemPart& source);

    TSkinItemState* GetState(int index) const;
    int StateCount() const { return static_cast<int>(States.size()); }
    bool HasStates() const { return !States.empty(); }
    // 3 when not enabled, else 2 when pressed, else 1 when hot, else 4 when focused, else 0.
    static int StateIndexFor(bool enabled, bool hot, bool focused, bool pressed);
    // The state to draw for the control state (the automatic disabled state for a disabled
    // control whose state 3 is missing or empty); nullptr without states.
    TSkinItemState* SelectState(bool enabled, bool hot, bool focused, bool pressed);
    // A greyscale copy of state 0, made on first use; nullptr without states.
    TSkinItemState* GetDisabledState();
    TSize GetSize() const;
    TColor GetColor() const;
    bool IsTransparent() const { return TransparentMode != 0; }
    // The part's Graphic when it names an image, else the item's image reference.
    const TSkinImageRef* GetImageRef() const;
    // Position, state 0's colour, Enabled False, Visible False and the font, to a control (not
    // in design mode unless Ctrl is held down).
    void ApplyTo(TControl* control) const;
    void AddState(std::unique_ptr<TSkinItemState> state);
};

// A named rectangle of an item's image, drawable as a platform graphic.
class TSkinItemSlice : public TGraphic {
public:
    explicit TSkinItemSlice(TSkinItem* item = nullptr);
    ~TSkinItemSlice() override;

    TSkinItem* Item = nullptr;
    QString Id;
    TBorderMargins Margins;  // unscaled by default
    TRect SourceRect{0, 0, 0, 0};
    TColor TransparentColor = clDefault;  // clDefault: none given
    bool AlphaFixed = false;              // drawing cache: the rectangle's alpha was made opaque

    void Load(IXMLNode* node);
    // From another slice: every setting (not the drawing cache); else the platform's copy.
    void Assign(const TPersistent* source) override;

    int Width() const override { return SourceRect.right - SourceRect.left; }
    int Height() const override { return SourceRect.bottom - SourceRect.top; }
    bool Empty() const override { return Width() <= 0 || Height() <= 0; }
    TGraphicClass GraphicClass() const override;
    // A slice is a view of the skin image; it has no stream form (EInvalidGraphicOperation).
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;

    // Defined with the drawing (KQSkinDraw.cpp): paints the slice; copies its pixels (and its
    // key colour) into a bitmap, or itself into another slice. Public, since TBitmap::Assign
    // draws a graphic instead of asking it to copy itself.
    void Draw(TCanvas& canvas, const TRect& rect) override;
    void AssignTo(TPersistent* destination) const override;
};

using TSkinSliceList = std::vector<std::unique_ptr<TSkinItemSlice>>;

// One skinned thing: its parts in document order, its slices, its part mapping and its image.
class TSkinItem {
public:
    TSkinItem(TKQSkinEngine* engine, TSkinFile* file);
    ~TSkinItem();
    TSkinItem(const TSkinItem&) = delete;
    TSkinItem& operator=(const TSkinItem&) = delete;

    TKQSkinEngine* Engine = nullptr;
    TSkinFile* File = nullptr;
    QString Name;
    std::vector<std::unique_ptr<TSkinItemPart>> Parts;
    TSkinSliceList Slices;
    std::unique_ptr<TSkinMapList> MapList;
    int PartIdStart = 0;
    QString InheritFromName;  // the item this one inherits from (applied by InheritFrom)
    TSkinImageRef Graphic;

    // Reads an Item element whose name was already taken (Name is set by the caller). Raises
    // EConvertError for a bad colour.
    void Load(IXMLNode* node);
    // Parts, slices and map list deeply; the image reference.
    void Assign(const TSkinItem& source);

    // The part for an id, through the map list and the engine's language.
    TSkinItemPart* GetPart(int id) const;
    int IndexOfPart(int id) const;
    TSkinItemPart* GetPartByIndex(int index) const;
    TSkinItemPart* FindPartByName(const QString& name) const;
    TSkinItemState* GetPartState(const QString& name, int index) const;
    // State `index` of part `id`: nullptr when id is not below the part count or index is out of
    // the part's states.
    TSkinItemState* GetStateByIndex(int id, int index) const;
    TSkinItemState* GetStateFor(int id, bool enabled, bool hot, bool pressed,
                                bool focused = false) const;
    TSkinItemSlice* GetSlice(const QString& id) const;
    TSkinItemSlice* GetSliceByIndex(int index) const;
    bool HasStates() const;
    // The item's Graphic when it names an image, else the file's when it names one, else nullptr.
    const TSkinImageRef* GetImageRef() const;
    // Takes the base's image reference and fills the parts made by code or read from empty Part
    // elements with copies of the base's parts; nothing without base.
    void InheritFrom(const TSkinItem* base);
};

// The items a file owns; adding and removing tell the engine, which indexes them by name.
class TSkinItemList {
public:
    explicit TSkinItemList(TKQSkinEngine* engine) : m_engine(engine) {}
    ~TSkinItemList();
    TSkinItemList(const TSkinItemList&) = delete;
    TSkinItemList& operator=(const TSkinItemList&) = delete;

    int Count() const { return static_cast<int>(m_items.size()); }
    TSkinItem* operator[](int index) const { return m_items[std::size_t(index)].get(); }
    TSkinItem* Add(std::unique_ptr<TSkinItem> item);
    void Remove(TSkinItem* item);
    void Clear();
    // Stops telling the engine (the list's items leave the index some other way).
    void Detach() { m_engine = nullptr; }

private:
    TKQSkinEngine* m_engine;
    std::vector<std::unique_ptr<TSkinItem>> m_items;
};

// One loaded skin file: its name and folder, its default image and the items it defined.
class TSkinFile {
public:
    explicit TSkinFile(TKQSkinEngine* engine);
    ~TSkinFile();
    TSkinFile(const TSkinFile&) = delete;
    TSkinFile& operator=(const TSkinFile&) = delete;

    TKQSkinEngine* Engine = nullptr;
    QString FileName;
    QString Folder;  // the folder part of FileName, empty for a bare name
    TSkinImageRef Graphic;
    TSkinItemList Items;

    // Clears the items, records the name and its folder and reads the root's children: items
    // whose name the engine already indexes are skipped. The number of Item elements met.
    // Raises EConvertError for a bad colour.
    int Parse(IXMLNode* root, const QString& fileName);

private:
    // Whether an item of the name is loaded already (in the engine, or in this file without one).
    bool IsKnown(const QString& name) const;
};
