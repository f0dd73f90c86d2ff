/*
 * Turns the XML of skin files into a tree of objects and answers lookups in it. A file owns items,
 * an item owns parts and slices, and a part owns states; each level reads its own attributes and
 * passes child elements down to the next. Back pointers from state to part to item to file let a
 * lower level borrow what it lacks, such as a picture or a font. The item list reports additions
 * and removals to the engine, so items must enter and leave through it. At run time controls ask
 * for a part and a state, and ApplyTo puts a part's settings on a control.
 */
#include "kqcontrols/KQSkinItems.h"

#include <QStringList>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <utility>

#include "kqcontrols/BmpUtils.h"
#include "kqcontrols/KQCommon.h"
#include "kqcontrols/KQSkinCache.h"
#include "kqcontrols/KQSkinEngine.h"
#include "kqcontrols/XmlElements.h"
#include "vcl/Controls.h"
#include "vcl/Handles.h"
#include "vcl/Messages.h"
#include "vcl/PropertyIndex.h"
#include "vcl/SysUtils.h"

namespace {

// A name given as a string literal, as a QString over the literal itself: reading a skin looks up
// names by the thousand, and a copy of each would cost an allocation.
QString LiteralName(const char16_t* literal) {
    // The string points at the literal instead of owning a copy, so it may only be used with text
    // that outlives it, as string literals do.
    return QString::fromRawData(
        reinterpret_cast<const QChar*>(literal),
        static_cast<qsizetype>(std::char_traits<char16_t>::length(literal)));
}

// An attribute's text; a missing attribute reads as empty.
QString Attr(IXMLNode* node, const char16_t* name) {
    return node->GetAttribute(LiteralName(name));
}

bool IsElement(IXMLNode* node, const char16_t* name) {
    return SameText(node->NodeName(), LiteralName(name));
}

int ReadInt(IXMLNode* node, const char16_t* name, int fallback) {
    int value = fallback;
    // Missing, malformed and out-of-range text all end as the fallback, so one bad number does not
    // stop the skin from loading.
    return ParseSkinInteger(Attr(node, name), value) ? value : fallback;
}

bool ReadBool(IXMLNode* node, const char16_t* name, bool fallback) {
    const QString text = Attr(node, name).trimmed();
    // The words are tried before numbers; a number counts as true when it is not 0, and anything
    // else gives the fallback.
    if (SameText(text, QStringLiteral("True"))) return true;
    if (SameText(text, QStringLiteral("False"))) return false;
    int value = 0;
    return ParseSkinInteger(text, value) ? value != 0 : fallback;
}

// A colour identifier or number; other text raises EConvertError.
TColor ReadColor(IXMLNode* node, const char16_t* name, TColor fallback) {
    const QString text = Attr(node, name).trimmed();
    return text.isEmpty() ? fallback : StringToColor(text);
}

// The position of the text among the words (without regard to case), or `fallback`.
template <class Value>
Value ReadWord(const QString& text, std::initializer_list<std::pair<const char16_t*, Value>> words,
               Value fallback) {
    // The first match wins and case is ignored. An empty text matches no listed word, so a missing
    // attribute also gives the fallback.
    for (const auto& [word, value] : words)
        if (SameText(text, LiteralName(word))) return value;
    return fallback;
}

int Scaled(int value, bool scale) {
    return scale ? ScaleForDpi(value) : value;
}

// A 64-bit sum held inside the int range (lengths from files may be anything).
int Clamped(std::int64_t value) {
    // Clamping happens before the cast, as a plain cast of a larger sum would keep only its low
    // bits and could change its sign.
    return static_cast<int>(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX));
}

int AddClamped(int a, int b) {
    return Clamped(std::int64_t(a) + b);
}

TRect RectOfSize(int left, int top, int width, int height) {
    return TRect{left, top, AddClamped(left, width), AddClamped(top, height)};
}

// The folder part of a skin file name ('\' read as '/'), empty for a bare name.
QString FolderOf(const QString& fileName) {
    const QString name = QString(fileName).replace(u'\\', u'/');
    // Backslashes are already turned, so one search finds the last separator of either kind:
    // "gfx\main\skin.xml" gives "gfx/main".
    const qsizetype slash = name.lastIndexOf(u'/');
    return slash < 0 ? QString() : name.left(slash);
}

}  // namespace

// Accepts the signed and the unsigned 32-bit range, and leaves `value` untouched on failure.
// Callers rely on that to keep a default they stored beforehand.
bool ParseSkinInteger(const QString& text, int& value) {
    std::int64_t parsed = 0;
    if (!ParseIntegerText(QStringView(text).trimmed(), parsed)) return false;
    if (parsed < INT32_MIN || parsed > std::int64_t(UINT32_MAX)) return false;
    // Numbers above the int range keep their 32 bits and become negative: 4294967295 is stored as
    // -1.
    value = static_cast<int>(static_cast<std::uint32_t>(parsed));
    return true;
}

// ---- value classes ----

void TBorderMargins::Load(IXMLNode* node, bool scaleByDefault) {
    // Scale has to be read first because the four sides below are scaled, or not, according to it.
    // The caller picks the default: source margins count picture pixels and pass false, while
    // destination margins pass true.
    Scale = ReadBool(node, u"Scale", scaleByDefault);
    Left = Scaled(ReadInt(node, u"Left", 0), Scale);
    Top = Scaled(ReadInt(node, u"Top", 0), Scale);
    Right = Scaled(ReadInt(node, u"Right", 0), Scale);
    Bottom = Scaled(ReadInt(node, u"Bottom", 0), Scale);
}

void TSkinItemPos::Load(IXMLNode* node) {
    const QString relPos = Attr(node, u"RelPos");
    // 9 stands for "not given" and -1 for text that is no number. The difference matters in IsSet,
    // where -1 counts as a position and 9 does not.
    RelPos = 9;
    if (!relPos.isEmpty() && !ParseSkinInteger(relPos, RelPos)) RelPos = -1;
    // Read before the lengths, which are stored already scaled. Later code must not scale them
    // again.
    Scale = ReadBool(node, u"Scale", true);
    X = Scaled(ReadInt(node, u"X", 0), Scale);
    Y = Scaled(ReadInt(node, u"Y", 0), Scale);
    X2 = Scaled(ReadInt(node, u"X2", 0), Scale);
    Y2 = Scaled(ReadInt(node, u"Y2", 0), Scale);
    Width = Scaled(ReadInt(node, u"Width", 0), Scale);
    Height = Scaled(ReadInt(node, u"Height", 0), Scale);
}

// A position without RelPos still counts as set when one of its lengths is not 0.
bool TSkinItemPos::IsSet() const {
    return RelPos < 9 || X != 0 || Y != 0 || X2 != 0 || Y2 != 0 || Width != 0 || Height != 0;
}

// RelPos picks the parent edges that X and Y are measured from; X2 and Y2 are used only where the
// rectangle is tied to two opposite edges. In a parent of (0, 0, 200, 100) with X 10, Y 5, Width
// 30 and Height 20, case 1 gives (160, 5, 190, 25). Case 8 with X2 10 and Y2 5 gives (10, 5, 190,
// 95), ignoring Width and Height. Values outside 1 to 8 are placed from the top left corner.
TRect TSkinItemPos::CalcRect(const TRect& parent) const {
    // In 64 bits, so lengths from any file stay defined; the result is held inside the int range.
    const std::int64_t l = parent.left, t = parent.top, r = parent.right, b = parent.bottom;
    const std::int64_t x = X, y = Y, x2 = X2, y2 = Y2, w = Width, h = Height;
    const auto rect = [](std::int64_t left, std::int64_t top, std::int64_t right,
                         std::int64_t bottom) {
        return TRect{Clamped(left), Clamped(top), Clamped(right), Clamped(bottom)};
    };
    switch (RelPos) {
        case 1:
            return rect(r - x - w, t + y, r - x, t + y + h);
        case 2:
            return rect(l + x, b - y - h, l + x + w, b - y);
        case 3:
            return rect(r - x - w, b - y - h, r - x, b - y);
        case 4:
            return rect(l + x, t + y, l + x + w, b - y2);
        case 5:
            return rect(l + x, t + y, r - x2, t + y + h);
        case 6:
            return rect(r - x - w, t + y, r - x, b - y2);
        case 7:
            return rect(l + x, b - y - h, r - x2, b - y);
        case 8:
            return rect(l + x, t + y, r - x2, b - y2);
        default:
            return rect(l + x, t + y, l + x + w, t + y + h);
    }
}

void TSkinItemPos::ApplyToControl(TControl* control) const {
    if (!control) return;
    int left = control->Left();
    int top = control->Top();
    // A length of 0 means "not given", so the control keeps its present size on that side.
    int width = Width != 0 ? Width : control->Width();
    int height = Height != 0 ? Height : control->Height();
    const TWinControl* parent = control->Parent();
    // Without a parent there are no edges to measure from, and without a position there is nothing
    // to place, so at most the size is changed.
    if (!parent || !IsSet()) {
        if (Width != 0 || Height != 0) control->SetBounds(left, top, width, height);
        return;
    }
    // Indexed by RelPos from 0 to 8. The order must match the cases of CalcRect, or a control
    // would land on other edges than a rectangle computed from the same position.
    static const TAnchors kAnchors[9] = {
        TAnchors(akLeft) | akTop,
        TAnchors(akTop) | akRight,
        TAnchors(akLeft) | akBottom,
        TAnchors(akRight) | akBottom,
        TAnchors(akLeft) | akTop | akBottom,
        TAnchors(akLeft) | akTop | akRight,
        TAnchors(akTop) | akRight | akBottom,
        TAnchors(akLeft) | akRight | akBottom,
        TAnchors(akLeft) | akTop | akRight | akBottom,
    };
    // Keeps 9 and -1 from indexing the table. Such a position changes only the size and leaves the
    // anchors alone.
    if (RelPos < 0 || RelPos > 8) {
        control->SetBounds(left, top, width, height);
        return;
    }
    const TAnchors anchors = kAnchors[RelPos];
    control->SetAnchors(anchors);
    if (anchors.testFlag(akLeft)) left = X;
    if (anchors.testFlag(akTop)) top = Y;
    const std::int64_t clientWidth = parent->ClientWidth();
    const std::int64_t clientHeight = parent->ClientHeight();
    // With both sides anchored the width follows the parent; with the right side alone the control
    // keeps its width and moves. In a client 200 wide, X 10 and X2 20 give a width of 170, while a
    // right-anchored control 30 wide with X 10 gets left 160.
    if (anchors.testFlag(akRight)) {
        if (anchors.testFlag(akLeft))
            width = Clamped(clientWidth - X2 - X);
        else
            left = Clamped(clientWidth - width - X);
    }
    // The same rule for the height: top and bottom together stretch it, bottom alone moves the
    // control up from the lower edge.
    if (anchors.testFlag(akBottom)) {
        if (anchors.testFlag(akTop))
            height = Clamped(clientHeight - Y2 - Y);
        else
            top = Clamped(clientHeight - height - Y);
    }
    control->SetBounds(left, top, width, height);
}

void TSkinFont::Load(IXMLNode* node) {
    Name = Attr(node, u"Name");
    Size = ReadInt(node, u"Size", 0);
    Color = ReadColor(node, u"Color", clNone);
    ShadowColor = ReadColor(node, u"ShadowColor", clNone);
    const QString charset = Attr(node, u"Charset").trimmed();
    int number = 0;
    Charset = 0;
    // A charset is tried as an identifier first and as a number second. If neither fits, the 0 set
    // above stays, which ApplyTo treats as "do not change".
    if (!IdentToCharset(charset, Charset) && ParseSkinInteger(charset, number))
        Charset = TFontCharset(number);
    const QString style = Attr(node, u"Style").toLower();
    Style = TFontStyles();
    // Looks for each word anywhere in the text, so "bold,italic" and "Italic Bold" give the same
    // set and separators do not matter.
    if (style.contains(u"bold")) Style << fsBold;
    if (style.contains(u"italic")) Style << fsItalic;
    if (style.contains(u"underline")) Style << fsUnderline;
    if (style.contains(u"strikeout")) Style << fsStrikeOut;
    // Set even when the element has no Style attribute, so a loaded font replaces the target's
    // styles, clearing them if none are named.
    StyleSet = true;
    // Tells TSkinItemState::Load that this font was really read and must not be replaced by the
    // part's font.
    Loaded = true;
}

void TSkinFont::AssignFrom(const TFont& font) {
    Name = font.Name();
    Size = font.Size();
    Color = font.Color();
    Charset = font.Charset();
    Style = font.Style();
    StyleSet = true;
    Loaded = true;
}

// Lays the skin's font over an existing one: an empty name, clNone, size 0 and charset 0 each
// leave that property of the target as it was.
void TSkinFont::ApplyTo(TFont& font) const {
    if (!Name.isEmpty()) font.SetName(Name);
    if (Color != clNone) font.SetColor(Color);
    if (Size != 0) font.SetSize(Size);
    if (StyleSet) font.SetStyle(Style);
    if (Charset != 0) font.SetCharset(Charset);
}

void TSkinPen::Load(IXMLNode* node) {
    Color = ReadColor(node, u"Color", clNone);
    // A missing or unknown style word gives a solid line.
    Style = ReadWord<std::uint8_t>(Attr(node, u"Style").trimmed(),
                                   {{u"dash", psDash},
                                    {u"dot", psDot},
                                    {u"dashdot", psDashDot},
                                    {u"dashdotdot", psDashDotDot},
                                    {u"clear", psClear},
                                    {u"insideframe", psInsideFrame},
                                    {u"userstyle", kPenUserStyle},
                                    {u"alternate", kPenAlternate}},
                                   psSolid);
    Width = ReadInt(node, u"Width", 1);
}

void TSkinPen::AssignFrom(const TPen& pen) {
    Color = pen.Color();
    Style = std::uint8_t(pen.Style());
    Width = pen.Width();
}

void TSkinPen::AssignTo(TPen& pen) const {
    pen.SetColor(Color);
    pen.SetWidth(Width);
    // Style is held as a plain byte, so values beyond psAlternate are mapped to solid instead of
    // being cast to the enumeration.
    pen.SetStyle(Style <= psAlternate ? TPenStyle(Style) : psSolid);
}

void TSkinBrush::Load(IXMLNode* node) {
    Color = ReadColor(node, u"Color", clNone);
    // A missing or unknown style word gives a solid fill.
    Style = ReadWord<TBrushStyle>(Attr(node, u"Style").trimmed(),
                                  {{u"clear", bsClear},
                                   {u"horizontal", bsHorizontal},
                                   {u"vertical", bsVertical},
                                   {u"fdiagonal", bsFDiagonal},
                                   {u"bdiagonal", bsBDiagonal},
                                   {u"cross", bsCross},
                                   {u"diagcross", bsDiagCross}},
                                  bsSolid);
}

void TSkinBrush::AssignFrom(const TBrush& brush) {
    Color = brush.Color();
    Style = brush.Style();
}

void TSkinBrush::AssignTo(TBrush& brush) const {
    brush.SetColor(Color);
    brush.SetStyle(Style);
}

void TSkinFrames::Load(IXMLNode* node) {
    Left = ReadBool(node, u"left", false);
    Top = ReadBool(node, u"top", false);
    Right = ReadBool(node, u"right", false);
    Bottom = ReadBool(node, u"bottom", false);
}

void TSkinShadow::Load(IXMLNode* node) {
    const QString style = Attr(node, u"style").trimmed();
    // A missing style and an unknown one differ: without the attribute the shadow is an offset
    // one, while a word not in the list turns it off.
    Style = style.isEmpty()
                ? kShadowOffset
                : ReadWord<std::uint8_t>(
                      style, {{u"offset", kShadowOffset}, {u"double", kShadowDouble}}, kShadowNone);
    X = ReadInt(node, u"X", 0);
    Y = ReadInt(node, u"Y", 0);
    X2 = ReadInt(node, u"X2", 0);
    Y2 = ReadInt(node, u"Y2", 0);
    Color = ReadColor(node, u"Color", clNone);
    Color2 = ReadColor(node, u"Color2", clNone);
}

void TSkinAnimation::Load(IXMLNode* node) {
    // One frame is the default, and GetFrameRect then returns the picture rectangle unchanged.
    FrameCount = ReadInt(node, u"FrameCount", 1);
    FrameDelay = ReadInt(node, u"FrameDelay", 10);
    const QString arrange = Attr(node, u"Arrange").trimmed();
    // Missing text means horizontal; any word other than "Horizontal" means the frames are stacked
    // from top to bottom.
    Horizontal = arrange.isEmpty() || SameText(arrange, QStringLiteral("Horizontal"));
}

// The state's rectangle is frame 0 and later frames follow it at a distance of one full width or
// height. With (0, 0, 16, 16) and horizontal frames, frame 2 is (32, 0, 48, 16). A frame number
// outside 0 to FrameCount - 1 gives frame 0.
TRect TSkinAnimation::GetFrameRect(const TRect& imageRect, int frame) const {
    if (FrameCount <= 1 || frame < 0 || frame >= FrameCount) return imageRect;
    // The step and shift are taken in 64 bits, since the lengths and the frame count come from the
    // file and their product may not fit an int.
    const std::int64_t step = Horizontal ? std::int64_t(imageRect.right) - imageRect.left
                                         : std::int64_t(imageRect.bottom) - imageRect.top;
    const std::int64_t shift = step * frame;
    const std::int64_t far = (Horizontal ? imageRect.right : imageRect.bottom) + shift;
    // If the moved edge would leave the int range, frame 0 is used, so the casts below do not cut
    // the shift.
    if (far > INT_MAX || far < INT_MIN) return imageRect;
    TRect rect = imageRect;
    if (Horizontal) {
        rect.left += int(shift);
        rect.right += int(shift);
    } else {
        rect.top += int(shift);
        rect.bottom += int(shift);
    }
    return rect;
}

void TSkinControlShape::Load(IXMLNode* node) {
    Type = ReadWord<TControlShapeType>(Attr(node, u"type").trimmed(),
                                       {{u"Rect", fstRect},
                                        {u"RoundRect", fstRoundRect},
                                        {u"Ellipse", fstEllipse},
                                        {u"Auto", fstAuto}},
                                       fstNormal);
    const bool round = Type == fstRoundRect;
    // The corner lengths are read only for a rounded rectangle; for other shapes they are set to 0
    // even when the file gives them.
    Width = round ? ReadInt(node, u"width", 0) : 0;
    Height = round ? ReadInt(node, u"height", 0) : 0;
}

void TSkinImageRef::Load(IXMLNode* node, const QString& folder) {
    Name = Attr(node, u"Name");
    Type = Attr(node, u"Type");
    if (Type.isEmpty()) {
        // Takes the part after the last separator of either kind before looking for a dot, so a
        // dot in a folder name is not mistaken for an extension: "set.1\ok.png" gives "png", and
        // "set.1\ok" leaves Type empty.
        const QString file = Name.mid(Name.lastIndexOf(u'/') + 1).section(u'\\', -1);
        const qsizetype dot = file.lastIndexOf(u'.');
        if (dot >= 0) Type = file.mid(dot + 1);
    }
    Folder = folder;
}

// Copies only what the file said. Engine and Owner stay those of the receiving object, which its
// constructor set.
void TSkinImageRef::Assign(const TSkinImageRef& source) {
    Name = source.Name;
    Type = source.Type;
    Folder = source.Folder;
}

TBitmap* TSkinImageRef::GetImage() const {
    if (!Engine || Name.isEmpty()) return nullptr;
    // The last bitmap found is reused while the engine, the name and the image list's change count
    // are the same. A change of that count makes the kept pointer invalid here, so it is looked up
    // anew. A failed lookup is not remembered as an answer, because a null bitmap never passes
    // this test, so the next call asks the engine again.
    if (m_found.Bitmap && m_found.Engine == Engine &&
        m_found.Changes == TSkinShareImageList::Changes() && m_found.Name == Name) {
        return m_found.Bitmap;
    }
    TBitmap* bitmap = Engine->GetImage(Name, Type, Folder);
    m_found = TFound{bitmap, Engine, Name, TSkinShareImageList::Changes()};
    return bitmap;
}

void TSkinMapList::Load(IXMLNode* node) {
    Items.clear();
    ForEachElement(node, [this](IXMLNode* child) {
        Items.push_back(TSkinMapItem{ReadInt(child, u"Id", 0), ReadInt(child, u"LangId", 0),
                                     ReadInt(child, u"Mapto", 0)});
    });
}

// An entry for the exact language wins, then one with language 0, which serves as the general
// entry. With no match the id maps to itself. Among equal entries the first in the file is taken.
int TSkinMapList::MapId(int id, int langId) const {
    for (const TSkinMapItem& item : Items)
        if (item.Id == id && item.LangId == langId) return item.Mapto;
    if (langId != 0)
        for (const TSkinMapItem& item : Items)
            if (item.Id == id && item.LangId == 0) return item.Mapto;
    return id;
}

// ---- states ----

TSkinItemState::TSkinItemState(TSkinItem* item, TSkinItemPart* part) : Item(item), Part(part) {
    DestMargins.Scale = true;
    Spaces.Scale = true;
}

TSkinItemState::~TSkinItemState() {
    // The state owns this block and frees it with std::free, so it has to be allocated by the
    // malloc family. A null pointer is fine for free.
    std::free(RegionData);
}

// `previous` is the state before this one in the same part, or null for the first. Its picture
// rectangle, source margins and font serve as defaults, so a run of similar states need not repeat
// them.
void TSkinItemState::Load(IXMLNode* node, const TSkinItemState* previous) {
    if (previous) {
        ImageRect = previous->ImageRect;
        SourceMargins = previous->SourceMargins;
        Font = previous->Font;
    }
    // Transparency is kept on the part, not the state, so a state's attributes are handed up to
    // it.
    if (Part) Part->LoadTransparency(node);
    Type = ReadWord<std::uint8_t>(Attr(node, u"type").trimmed(),
                                  {{u"box", kStateBox},
                                   {u"rectangle", kStateBox},
                                   {u"roundrect", kStateRoundRect},
                                   {u"ellipse", kStateEllipse},
                                   {u"horizontalline", kStateHorizontalLine},
                                   {u"verticalline", kStateVerticalLine}},
                                  kStateImage);
    // A missing Left continues where the previous state ended: after a state whose right edge is
    // 16, a Width of 16 alone gives 16 to 32.
    const int left = ReadInt(node, u"Left", previous ? previous->ImageRect.right : 0);
    const int top = ReadInt(node, u"Top", previous ? previous->ImageRect.bottom : 0);
    int right = ReadInt(node, u"Right", 0);
    // A Right of 0 counts as missing and is worked out from Width. When both are given, Right
    // wins. Bottom and Height follow the same rule.
    if (right == 0) right = AddClamped(left, ReadInt(node, u"Width", 0));
    int bottom = ReadInt(node, u"Bottom", 0);
    if (bottom == 0) bottom = AddClamped(top, ReadInt(node, u"Height", 0));
    ImageRect = TRect{left, top, right, bottom};

    int margins = 0;
    ForEachElement(node, [&](IXMLNode* child) {
        if (IsElement(child, u"Color")) {
            const QString text = child->Text().trimmed();
            if (!text.isEmpty()) Color = StringToColor(text);
        } else if (IsElement(child, u"Margins")) {
            // The Margins elements are told apart by order: the first is for the source picture
            // and is not scaled by default, the second is for the destination and is. Further ones
            // are ignored.
            if (margins == 0) SourceMargins.Load(child, false);
            if (margins == 1) DestMargins.Load(child, true);
            ++margins;
        } else if (IsElement(child, u"Spaces")) {
            Spaces.Load(child, true);
        } else if (IsElement(child, u"Alignment")) {
            ParseSkinInteger(child->Text(), Alignment);
        } else if (IsElement(child, u"Font")) {
            Font.Load(child);
        } else if (IsElement(child, u"Pen")) {
            Pen.Load(child);
        } else if (IsElement(child, u"Brush")) {
            Brush.Load(child);
        } else if (IsElement(child, u"Frame")) {
            Frame.Load(child);
        } else if (IsElement(child, u"Shadow")) {
            Shadow.Load(child);
        } else if (IsElement(child, u"Animation")) {
            Animation.Load(child);
        }
    });
    // A single Margins element serves both sides, and its values are copied as loaded, without
    // scaling them again.
    if (margins == 1) DestMargins = SourceMargins;
    // Takes the part's font as it is at this moment, so a Font element that stands after the State
    // element in the file does not reach this state.
    if (!Font.Loaded && Part) Font = Part->Font;
}

// Copies the look, but not the owners, RegionData or ImageRectChecked. Sharing RegionData would
// free it twice, and the copy has to check its rectangle for itself.
void TSkinItemState::Assign(const TSkinItemState& source) {
    SourceMargins = source.SourceMargins;
    DestMargins = source.DestMargins;
    Spaces = source.Spaces;
    Font = source.Font;
    Pen = source.Pen;
    Brush = source.Brush;
    Frame = source.Frame;
    Shadow = source.Shadow;
    Animation = source.Animation;
    ImageRect = source.ImageRect;
    Color = source.Color;
    Alignment = source.Alignment;
    Type = source.Type;
    Grayscale = source.Grayscale;
}

// Runs once per state: the first call's image size decides, and later calls do nothing. A
// rectangle reaching outside the picture becomes empty, which makes IsEmpty true for an image
// state.
void TSkinItemState::CheckImageRect(int imageWidth, int imageHeight) {
    if (ImageRectChecked) return;
    ImageRectChecked = true;
    if (ImageRect.right > imageWidth || ImageRect.bottom > imageHeight || ImageRect.left < 0 ||
        ImageRect.top < 0)
        ImageRect = TRect{0, 0, 0, 0};
}

// Image states are judged by their picture size, drawn shapes by whether a pen or a brush is set.
bool TSkinItemState::IsEmpty() const {
    if (Type == kStateImage) return GetWidth() <= 0 || GetHeight() <= 0;
    return !Pen.IsSet() && !Brush.IsSet();
}

// ---- parts ----

TSkinItemPart::TSkinItemPart(TSkinItem* item) : Item(item) {
    Graphic.Engine = item ? item->Engine : nullptr;
    Graphic.Owner = this;
}

TSkinItemPart::~TSkinItemPart() = default;

void TSkinItemPart::Load(IXMLNode* node) {
    const std::vector<XmlPtr<IXMLNode>> children = ChildElements(node);
    // An element with neither attributes nor children is only a placeholder. InheritFrom later
    // fills such parts from the base item and leaves the others as they are.
    EmptyElement = node->Attributes()->Count() == 0 && children.empty();
    // The present Id is the fallback: TSkinItem::Load stores the running number there before
    // calling this.
    Id = ReadInt(node, u"id", Id);
    Name = Attr(node, u"Name");
    Visible = ReadBool(node, u"Visible", true);
    Enabled = ReadBool(node, u"Enabled", true);
    LangID = ReadInt(node, u"LangID", 0);
    KeepingSize = SameText(Attr(node, u"KeepingSize").trimmed(), QStringLiteral("Window"))
                      ? kstWindow
                      : kstClient;
    QString fill = Attr(node, u"FillMode").trimmed();
    // Stretch is consulted only when FillMode is missing, which is why the word list also holds
    // True and False.
    if (fill.isEmpty()) fill = Attr(node, u"Stretch").trimmed();
    FillMode = ReadWord<std::uint8_t>(fill,
                                      {{u"none", kFillNone},
                                       {u"False", kFillNone},
                                       {u"stretch", kFillStretch},
                                       {u"True", kFillStretch},
                                       {u"center", kFillCenter},
                                       {u"tile", kFillTile},
                                       {u"HCenterTile", kFillHCenterTile},
                                       {u"VCenterTile", kFillVCenterTile}},
                                      kFillUnset);
    // Reads a position from the part's own attributes first; a Position child element, if there is
    // one, replaces it completely.
    Position.Load(node);
    LoadTransparency(node);

    const QString folder = Item && Item->File ? Item->File->Folder : QString();
    bool fontRead = false;
    for (const XmlPtr<IXMLNode>& child : children) {
        if (IsElement(child.Get(), u"Font")) {
            // Only the first Font element counts; later ones are skipped.
            if (!fontRead) Font.Load(child.Get());
            fontRead = true;
        } else if (IsElement(child.Get(), u"State")) {
            auto state = std::make_unique<TSkinItemState>(Item, this);
            // Each state is given the one before it. It is loaded before being added, so
            // States.back() is still the previous state here.
            state->Load(child.Get(), States.empty() ? nullptr : States.back().get());
            AddState(std::move(state));
        } else if (IsElement(child.Get(), u"Position")) {
            Position.Load(child.Get());
        } else if (IsElement(child.Get(), u"Margins")) {
            Margins.Load(child.Get(), true);
        } else if (IsElement(child.Get(), u"Padding")) {
            Padding.Load(child.Get(), true);
        } else if (IsElement(child.Get(), u"Graphic")) {
            Graphic.Load(child.Get(), folder);
        } else if (IsElement(child.Get(), u"Shape")) {
            Shape.Load(child.Get());
        }
    }
    // The part's own transparency wins over what its states said.
    LoadTransparency(node);
}

void TSkinItemPart::LoadTransparency(IXMLNode* node) {
    const QString color = Attr(node, u"TransparentColor").trimmed();
    if (!color.isEmpty()) {
        // A colour alone switches to keyed transparency. The mode is read after it and wins, so a
        // colour with mode "Alpha" ends as alpha. An unknown mode word means opaque, while missing
        // attributes leave the present values alone.
        TransparentColor = StringToColor(color);
        TransparentMode = kSkinKeyed;
    }
    const QString mode = Attr(node, u"TransparentMode").trimmed();
    if (!mode.isEmpty())
        TransparentMode = ReadWord<std::uint8_t>(
            mode, {{u"Mask", kSkinKeyed}, {u"Alpha", kSkinAlpha}}, kSkinOpaque);
}

void TSkinItemPart::Assign(const TSkinItemPart& source) {
    // Needed because the next step clears States, which would destroy the source when a part is
    // assigned to itself.
    if (&source == this) return;
    States.clear();
    for (const auto& state : source.States) {
        // States are rebuilt rather than shared, so that the copies point at this part and its
        // item.
        auto copy = std::make_unique<TSkinItemState>(Item, this);
        copy->Assign(*state);
        States.push_back(std::move(copy));
    }
    // The cached grey state was made from the old first state, so it is dropped and made again on
    // demand.
    DisabledState.reset();
    Margins = source.Margins;
    Padding = source.Padding;
    Position = source.Position;
    Font = source.Font;
    Id = source.Id;
    Name = source.Name;
    Enabled = source.Enabled;
    Visible = source.Visible;
    FillMode = source.FillMode;
    TransparentMode = source.TransparentMode;
    TransparentColor = source.TransparentColor;
    LangID = source.LangID;
    EmptyElement = source.EmptyElement;
    Graphic.Assign(source.Graphic);
    Shape = source.Shape;
    KeepingSize = source.KeepingSize;
}

TSkinItemState* TSkinItemPart::GetState(int index) const {
    if (index < 0 || index >= StateCount()) return nullptr;
    return States[std::size_t(index)].get();
}

// The order of the tests is the priority: disabled beats pressed, pressed beats hot, and hot beats
// focused.
int TSkinItemPart::StateIndexFor(bool enabled, bool hot, bool focused, bool pressed) {
    if (!enabled) return kStateDisabled;
    if (pressed) return kStatePressed;
    if (hot) return kStateHot;
    if (focused) return kStateFocused;
    return kStateNormal;
}

// Picks the state to draw. A state with something to show is used directly. A disabled control
// without one gets a grey copy of the first state. An enabled control gets the chosen state even
// if it is empty, and the normal state only when the part has no state at that index.
TSkinItemState* TSkinItemPart::SelectState(bool enabled, bool hot, bool focused, bool pressed) {
    TSkinItemState* state = GetState(StateIndexFor(enabled, hot, focused, pressed));
    if (state && !state->IsEmpty()) return state;
    if (!enabled) return GetDisabledState();
    if (state) return state;
    return GetState(kStateNormal);
}

TSkinItemState* TSkinItemPart::GetDisabledState() {
    // Made on first use and owned by the part; a part without states gives null. Because it is a
    // copy, later changes to the first state do not reach it.
    if (!DisabledState && HasStates()) {
        DisabledState = std::make_unique<TSkinItemState>(Item, this);
        DisabledState->Assign(*States.front());
        DisabledState->Grayscale = true;
    }
    return DisabledState.get();
}

TSize TSkinItemPart::GetSize() const {
    if (!HasStates()) return TSize{0, 0};
    return TSize{States.front()->GetWidth(), States.front()->GetHeight()};
}

TColor TSkinItemPart::GetColor() const {
    return HasStates() ? States.front()->Color : clNone;
}

// Looks for a picture from the inside out: the part's own, then the item's, then the file's. Null
// means that none of them names one.
const TSkinImageRef* TSkinItemPart::GetImageRef() const {
    if (Graphic.HasImage()) return &Graphic;
    return Item ? Item->GetImageRef() : nullptr;
}

void TSkinItemPart::ApplyTo(TControl* control) const {
    if (!control) return;
    // While designing, the settings are applied only with Ctrl held down: GetKeyState is negative
    // for a pressed key. Otherwise the part leaves the designer's values alone.
    if ((control->ComponentState() & csDesigning) && GetKeyState(VK_CONTROL) >= 0) return;
    Position.ApplyToControl(control);
    const TColor color = GetColor();
    if (color != clNone) control->SetColor(color);
    // The part can only disable or hide a control. A part that is enabled and visible does not
    // undo what the program set.
    if (!Enabled) control->SetEnabled(false);
    if (!Visible) control->SetVisible(false);
    Font.ApplyTo(*control->Font());
}

void TSkinItemPart::AddState(std::unique_ptr<TSkinItemState> state) {
    States.push_back(std::move(state));
    EmptyElement = false;
}

// ---- slices ----

TSkinItemSlice::TSkinItemSlice(TSkinItem* item) : Item(item) {}

TSkinItemSlice::~TSkinItemSlice() = default;

void TSkinItemSlice::Load(IXMLNode* node) {
    Id = Attr(node, u"Id");
    SourceRect = RectOfSize(ReadInt(node, u"Left", 0), ReadInt(node, u"Top", 0),
                            ReadInt(node, u"Width", 0), ReadInt(node, u"Height", 0));
    TransparentColor = ReadColor(node, u"TransparentColor", clDefault);
    // The rect attribute is a second way to write the same thing, used only when the four single
    // attributes gave an empty rectangle. It lists left, top, width and height: "10,20,30,40"
    // becomes (10, 20, 40, 60). One bad number discards the whole list.
    if (Empty()) {
        const QStringList numbers = Attr(node, u"rect").split(u',');
        int values[4] = {};
        bool valid = numbers.size() >= 4;
        for (int index = 0; valid && index < 4; ++index)
            valid = ParseSkinInteger(numbers[index], values[index]);
        if (valid) SourceRect = RectOfSize(values[0], values[1], values[2], values[3]);
    }
    ForEachElement(node, [this](IXMLNode* child) {
        if (IsElement(child, u"Margins")) Margins.Load(child, false);
    });
}

void TSkinItemSlice::Assign(const TPersistent* source) {
    const auto* slice = dynamic_cast<const TSkinItemSlice*>(source);
    // Sources that are not slices are left to the base class to accept or refuse.
    if (!slice) {
        TGraphic::Assign(source);
        return;
    }
    // Copies the owner too. TSkinItem::Assign sets it back afterwards, because its slices must
    // belong to the new item.
    Item = slice->Item;
    Id = slice->Id;
    Margins = slice->Margins;
    SourceRect = slice->SourceRect;
    TransparentColor = slice->TransparentColor;
}

TGraphicClass TSkinItemSlice::GraphicClass() const {
    return &NewGraphic<TSkinItemSlice>;
}

void TSkinItemSlice::LoadFromStream(TStream&) {
    throw EInvalidGraphicOperation(QStringLiteral("A skin slice cannot be read from a stream"));
}

void TSkinItemSlice::SaveToStream(TStream& stream) {
    TBitmap bitmap;
    // The slice is turned into a bitmap first, so what is written is an ordinary bitmap without
    // the slice's id or margins.
    bitmap.Assign(this);
    bitmap.SaveToStream(stream);
}

// ---- items ----

TSkinItem::TSkinItem(TKQSkinEngine* engine, TSkinFile* file) : Engine(engine), File(file) {
    Graphic.Engine = engine;
    Graphic.Owner = this;
}

TSkinItem::~TSkinItem() = default;

void TSkinItem::Load(IXMLNode* node) {
    InheritFromName = Attr(node, u"InheritFrom");
    PartIdStart = ReadInt(node, u"PartIdStart", 0);
    const QString folder = File ? File->Folder : QString();
    int nextId = PartIdStart;
    ForEachElement(node, [&](IXMLNode* child) {
        if (IsElement(child, u"Part")) {
            auto part = std::make_unique<TSkinItemPart>(this);
            // Gives the part its default number before loading. With PartIdStart 10, two parts
            // without an id become 10 and 11; if the next one says id 20, the one after it becomes
            // 21.
            part->Id = nextId;
            part->Load(child);
            // Adding in unsigned arithmetic lets the largest int wrap around, as signed overflow
            // would be undefined.
            nextId = static_cast<int>(static_cast<std::uint32_t>(part->Id) + 1u);
            Parts.push_back(std::move(part));
        } else if (IsElement(child, u"Slice")) {
            auto slice = std::make_unique<TSkinItemSlice>(this);
            slice->Load(child);
            Slices.push_back(std::move(slice));
        } else if (IsElement(child, u"Graphic")) {
            Graphic.Load(child, folder);
        } else if (IsElement(child, u"MapList")) {
            // A later MapList element replaces an earlier one.
            MapList = std::make_unique<TSkinMapList>();
            MapList->Load(child);
        }
    });
}

void TSkinItem::Assign(const TSkinItem& source) {
    // Assigning an item to itself would clear the lists it is about to copy.
    if (&source == this) return;
    Name = source.Name;
    PartIdStart = source.PartIdStart;
    InheritFromName = source.InheritFromName;
    Graphic.Assign(source.Graphic);
    Parts.clear();
    for (const auto& part : source.Parts) {
        Parts.push_back(std::make_unique<TSkinItemPart>(this));
        Parts.back()->Assign(*part);
    }
    Slices.clear();
    for (const auto& slice : source.Slices) {
        Slices.push_back(std::make_unique<TSkinItemSlice>(this));
        Slices.back()->Assign(slice.get());
        // Undoes the owner copied by the slice's Assign; otherwise the slice would point at the
        // source item and dangle once that is destroyed.
        Slices.back()->Item = this;
    }
    MapList.reset();
    if (source.MapList) {
        MapList = std::make_unique<TSkinMapList>();
        MapList->Assign(*source.MapList);
    }
}

TSkinItemPart* TSkinItem::GetPart(int id) const {
    const int mapped = MapList ? MapList->MapId(id, Engine ? Engine->LangID : 0) : id;
    int index = IndexOfPart(mapped);
    // If the mapped part does not exist, the unmapped id is tried, so an incomplete skin still
    // shows its general part. An index of -1 then gives null.
    if (index < 0 && mapped != id) index = IndexOfPart(id);
    return GetPartByIndex(index);
}

int TSkinItem::IndexOfPart(int id) const {
    // Ids need not be unique or sorted; the first part with the id wins.
    for (std::size_t index = 0; index < Parts.size(); ++index)
        if (Parts[index]->Id == id) return static_cast<int>(index);
    return -1;
}

TSkinItemPart* TSkinItem::GetPartByIndex(int index) const {
    if (index < 0 || index >= static_cast<int>(Parts.size())) return nullptr;
    return Parts[std::size_t(index)].get();
}

TSkinItemPart* TSkinItem::FindPartByName(const QString& name) const {
    for (const auto& part : Parts)
        if (SameText(part->Name, name)) return part.get();
    return nullptr;
}

TSkinItemState* TSkinItem::GetPartState(const QString& name, int index) const {
    const TSkinItemPart* part = FindPartByName(name);
    return part ? part->GetState(index) : nullptr;
}

TSkinItemState* TSkinItem::GetStateByIndex(int id, int index) const {
    if (id < 0 || id >= static_cast<int>(Parts.size())) return nullptr;
    const TSkinItemPart* part = GetPart(id);
    return part ? part->GetState(index) : nullptr;
}

TSkinItemState* TSkinItem::GetStateFor(int id, bool enabled, bool hot, bool pressed,
                                       bool focused) const {
    TSkinItemPart* part = GetPart(id);
    // The order of the last two flags differs: this method takes pressed before focused,
    // SelectState takes focused before pressed.
    return part ? part->SelectState(enabled, hot, focused, pressed) : nullptr;
}

TSkinItemSlice* TSkinItem::GetSlice(const QString& id) const {
    for (const auto& slice : Slices)
        if (SameText(slice->Id, id)) return slice.get();
    return nullptr;
}

TSkinItemSlice* TSkinItem::GetSliceByIndex(int index) const {
    if (index < 0 || index >= static_cast<int>(Slices.size())) return nullptr;
    return Slices[std::size_t(index)].get();
}

bool TSkinItem::HasStates() const {
    // Judges by the first part alone.
    return !Parts.empty() && Parts.front()->HasStates();
}

const TSkinImageRef* TSkinItem::GetImageRef() const {
    if (Graphic.HasImage()) return &Graphic;
    if (File && File->Graphic.HasImage()) return &File->Graphic;
    return nullptr;
}

void TSkinItem::InheritFrom(const TSkinItem* base) {
    if (!base || base == this) return;
    Graphic.Assign(base->Graphic);
    for (const auto& basePart : base->Parts) {
        TSkinItemPart* own = GetPart(basePart->Id);
        if (!own) {
            auto part = std::make_unique<TSkinItemPart>(this);
            part->Id = static_cast<int>(Parts.size());
            own = part.get();
            Parts.push_back(std::move(part));
        }
        // Inheritance works on whole parts: a part with content of its own is kept as it is, not
        // merged with the base. Assign copies the base part's Id as well.
        if (own->EmptyElement) own->Assign(*basePart);
    }
}

// ---- item lists and files ----

TSkinItemList::~TSkinItemList() {
    // Clear tells the engine about each item while it is still alive; letting the vector destroy
    // them would skip that.
    Clear();
}

TSkinItem* TSkinItemList::Add(std::unique_ptr<TSkinItem> item) {
    TSkinItem* added = item.get();
    m_items.push_back(std::move(item));
    // The engine is told after the list has taken ownership. The pointer returned stays valid
    // until the item is removed or the list is cleared.
    if (m_engine) m_engine->ItemAdded(added);
    return added;
}

void TSkinItemList::Remove(TSkinItem* item) {
    const auto found = std::find_if(m_items.begin(), m_items.end(),
                                    [item](const auto& held) { return held.get() == item; });
    if (found == m_items.end()) return;
    // Must come before the erase, which destroys the item the engine is being told about. An item
    // that is not in the list is ignored.
    if (m_engine) m_engine->ItemRemoved(item);
    m_items.erase(found);
}

void TSkinItemList::Clear() {
    if (m_engine)
        for (const auto& item : m_items) m_engine->ItemRemoved(item.get());
    m_items.clear();
}

TSkinFile::TSkinFile(TKQSkinEngine* engine) : Engine(engine), Items(engine) {
    Graphic.Engine = engine;
    Graphic.Owner = this;
}

TSkinFile::~TSkinFile() = default;

// Returns the number of Item elements met, including those skipped because their name was already
// known, so a result above 0 does not mean that items were added.
int TSkinFile::Parse(IXMLNode* root, const QString& fileName) {
    // The old items go first, so that a repeated parse does not find their names in this list and
    // skip the new ones.
    Items.Clear();
    FileName = fileName;
    // Set before the children are read, since graphics and parts take this folder along while
    // loading.
    Folder = FolderOf(fileName);
    int itemsMet = 0;
    ForEachElement(root, [&](IXMLNode* child) {
        if (IsElement(child, u"Graphic")) {
            Graphic.Load(child, Folder);
            return;
        }
        if (!IsElement(child, u"Item")) return;
        ++itemsMet;
        QString name = Attr(child, u"name");
        // An item without a name goes by the file's name. If that is empty too, it is skipped.
        if (name.isEmpty()) name = fileName;
        // The first item with a name wins; with an engine this holds across the items it has
        // loaded, not just this file's.
        if (name.isEmpty() || IsKnown(name)) return;
        auto item = std::make_unique<TSkinItem>(Engine, this);
        item->Name = name;
        item->Load(child);
        // Added only after loading, so the engine is told about an item that is already complete.
        Items.Add(std::move(item));
    });
    return itemsMet;
}

bool TSkinFile::IsKnown(const QString& name) const {
    // Without an engine only this file's own list can be searched, again without regard to case.
    if (Engine) return Engine->FindLoadedItem(name) != nullptr;
    for (int index = 0; index < Items.Count(); ++index)
        if (SameText(Items[index]->Name, name)) return true;
    return false;
}
