// TFont, TPen and TBrush: the settings, the GDI handle made from them on first use, and OnChange.
#include "vcl/Graphics.h"

#include "vcl/SysUtils.h"

#include <algorithm>

namespace {

constexpr int kPointsPerInch = 72;
constexpr int kPixelsPerInch = 96;

// Changes a setting and reports whether it changed.
template <typename Value>
bool Update(Value& setting, const Value& value) {
    if (setting == value) return false;
    setting = value;
    return true;
}

BYTE PitchOf(TFontPitch pitch) {
    switch (pitch) {
        case fpVariable:
            return VARIABLE_PITCH;
        case fpFixed:
            return FIXED_PITCH;
        default:
            return DEFAULT_PITCH;
    }
}

// The ROP2 code of each TPenMode, in the enumeration's order.
constexpr int kPenModes[] = {R2_BLACK,       R2_WHITE,      R2_NOP,         R2_NOT,
                             R2_COPYPEN,     R2_NOTCOPYPEN, R2_MERGEPENNOT, R2_MASKPENNOT,
                             R2_MERGENOTPEN, R2_MASKNOTPEN, R2_MERGEPEN,    R2_NOTMERGEPEN,
                             R2_MASKPEN,     R2_NOTMASKPEN, R2_XORPEN,      R2_NOTXORPEN};

}  // namespace

// The mode is used directly as an index without a check, so it must lie in 0 to 15; the value 4,
// for example, gives R2_COPYPEN.
int PenModeRop2(TPenMode mode) {
    return kPenModes[mode];
}

TGraphicsObject::~TGraphicsObject() {
    if (m_handle != nullptr) DeleteObject(m_handle);
}

// Makes the handle on first use and then returns the same one until Modified drops it. The object
// keeps ownership, so callers must not delete the handle or hold it across a change of settings.
// After a failure m_handle is still null, and the next call tries again.
HGDIOBJ TGraphicsObject::CurrentHandle() {
    if (m_handle != nullptr) return m_handle;
    m_handle = MakeHandle();
    if (m_handle == nullptr) throw EOutOfResources(QStringLiteral("Out of system resources"));
    return m_handle;
}

// For changes that the handle does not depend on: listeners are told, but the handle stays.
void TGraphicsObject::Changed() {
    if (OnChange) OnChange(this);
}

// For changes that the handle does depend on. The setters store the new value before calling this,
// and the handle is cleared before OnChange fires, so a listener that asks for the handle gets one
// made from the new settings.
void TGraphicsObject::Modified() {
    if (m_handle != nullptr) DeleteObject(m_handle);
    m_handle = nullptr;
    Changed();
}

// The height is negative, which GDI takes as character height rather than cell height. Here 8
// points give 8 * 96 / 72 = 10.67, rounded by MulDiv to 11, so m_height starts at -11.
TFont::TFont()
    : m_height(-MulDiv(8, kPixelsPerInch, kPointsPerInch)),
      m_name(QStringLiteral("MS Sans Serif")),
      m_color(clWindowText) {}

// The colour is not part of a LOGFONT, which is why SetColor calls Changed and not Modified.
HGDIOBJ TFont::MakeHandle() {
    LOGFONT font{};
    font.lfHeight = m_height;
    font.lfWeight = m_style.Contains(fsBold) ? FW_BOLD : FW_NORMAL;
    font.lfItalic = m_style.Contains(fsItalic) ? 1 : 0;
    font.lfUnderline = m_style.Contains(fsUnderline) ? 1 : 0;
    font.lfStrikeOut = m_style.Contains(fsStrikeOut) ? 1 : 0;
    font.lfCharSet = m_charset;
    font.lfPitchAndFamily = PitchOf(m_pitch);
    // At most LF_FACESIZE - 1 characters are copied into the zeroed structure, so the face name
    // stays terminated however long m_name is.
    const QString face = m_name.left(LF_FACESIZE - 1);
    std::copy(face.utf16(), face.utf16() + face.size(), font.lfFaceName);
    return CreateFontIndirect(&font);
}

void TFont::SetHeight(int height) {
    if (Update(m_height, height)) Modified();
}

// Undoes the conversion in SetSize: a height of -13 gives 13 * 72 / 96 = 9.75, rounded to 10. A
// positive (cell) height comes out as a negative size, so 16 gives -12.
int TFont::Size() const {
    return -MulDiv(m_height, kPointsPerInch, kPixelsPerInch);
}

// Size is not stored, only the height made from it: 10 points become 13.33, rounded to 13 and
// stored as -13. Two sizes that round to the same height therefore count as no change.
void TFont::SetSize(int size) {
    SetHeight(-MulDiv(size, kPixelsPerInch, kPointsPerInch));
}

void TFont::SetName(const QString& name) {
    // An empty name is ignored and the present face stays.
    if (!name.isEmpty() && Update(m_name, name)) Modified();
}

void TFont::SetStyle(TFontStyles style) {
    if (Update(m_style, style)) Modified();
}

// Turns the set into flags in which each style's bit is its enumerator value, so a style with the
// value 2 becomes the mask 4. SetStyleSet reads the same bits back.
VclFontSets::TFontStyleSet TFont::StyleSet() const {
    VclFontSets::TFontStyleSet styles;
    for (const TFontStyle style : {fsBold, fsItalic, fsUnderline, fsStrikeOut}) {
        if (m_style.Contains(style)) styles |= VclFontSets::TFontStyleMask(1u << unsigned(style));
    }
    return styles;
}

void TFont::SetStyleSet(VclFontSets::TFontStyleSet styles) {
    TFontStyles style;
    for (const TFontStyle member : {fsBold, fsItalic, fsUnderline, fsStrikeOut}) {
        if (styles.testFlag(VclFontSets::TFontStyleMask(1u << unsigned(member)))) style << member;
    }
    // Going through SetStyle keeps the comparison there, so an equal set neither drops the handle
    // nor fires OnChange.
    SetStyle(style);
}

void TFont::SetColor(TColor color) {
    if (Update(m_color, color)) Changed();
}

void TFont::SetCharset(TFontCharset charset) {
    if (Update(m_charset, charset)) Modified();
}

void TFont::SetPitch(TFontPitch pitch) {
    if (Update(m_pitch, pitch)) Modified();
}

void TFont::Assign(const TPersistent* source) {
    const auto* font = dynamic_cast<const TFont*>(source);
    if (font == nullptr) {
        TGraphicsObject::Assign(source);
        return;
    }
    if (font == this) return;
    // The single | is deliberate: || would stop at the first setting that differs and leave the
    // later ones uncopied. All are copied first, so OnChange fires once at most and sees the
    // finished font.
    const bool changed = Update(m_height, font->m_height) | Update(m_name, font->m_name) |
                         Update(m_style, font->m_style) | Update(m_color, font->m_color) |
                         Update(m_charset, font->m_charset) | Update(m_pitch, font->m_pitch);
    if (changed) Modified();
}

HGDIOBJ TPen::MakeHandle() {
    // The style is passed on as a number, so the order of TPenStyle must agree with GDI's PS_
    // values.
    return CreatePen(int(m_style), m_width, ColorToRGB(m_color));
}

void TPen::SetColor(TColor color) {
    if (Update(m_color, color)) Modified();
}

void TPen::SetWidth(int width) {
    // Widths below 1 are ignored and the present width stays.
    if (width >= 1 && Update(m_width, width)) Modified();
}

void TPen::SetStyle(TPenStyle style) {
    if (Update(m_style, style)) Modified();
}

void TPen::SetMode(TPenMode mode) {
    if (Update(m_mode, mode)) Changed();  // the mode belongs to the context, not the handle
}

void TPen::Assign(const TPersistent* source) {
    const auto* pen = dynamic_cast<const TPen*>(source);
    if (pen == nullptr) {
        TGraphicsObject::Assign(source);
        return;
    }
    if (pen == this) return;
    // As in TFont::Assign, | makes sure that each setting is copied even after one has differed.
    const bool changed = Update(m_color, pen->m_color) | Update(m_width, pen->m_width) |
                         Update(m_style, pen->m_style) | Update(m_mode, pen->m_mode);
    if (changed) Modified();
}

// The sources have an order of precedence: a bitmap that is not empty wins over the style, then
// clear, then a hatch, and solid is what remains.
HGDIOBJ TBrush::MakeHandle() {
    LOGBRUSH brush{BS_SOLID, ColorToRGB(m_color), 0};
    if (m_bitmap != nullptr && !m_bitmap->Empty()) {
        // For BS_PATTERN the lbHatch field carries the bitmap's handle, and the colour is not
        // used.
        brush = LOGBRUSH{BS_PATTERN, 0, reinterpret_cast<std::uintptr_t>(m_bitmap->Handle())};
    } else if (m_style == bsClear) {
        brush.lbStyle = BS_NULL;
    } else if (m_style != bsSolid) {
        brush.lbStyle = BS_HATCHED;
        // Relies on the hatched styles following bsHorizontal in the same order as the HS_
        // constants: the style two after bsHorizontal becomes HS_HORIZONTAL + 2.
        brush.lbHatch = std::uintptr_t(m_style - bsHorizontal + HS_HORIZONTAL);
    }
    return CreateBrushIndirect(&brush);
}

void TBrush::SetColor(TColor color) {
    // A colour on a clear brush makes it solid, as a colour asks to be seen.
    const bool styleChanged = m_style == bsClear && Update(m_style, bsSolid);
    // Update comes first so that the colour is stored even when the style has already changed.
    // Setting the colour a clear brush already has still counts as a change, because the brush
    // turns solid.
    if (Update(m_color, color) || styleChanged) Modified();
}

void TBrush::SetStyle(TBrushStyle style) {
    if (Update(m_style, style)) Modified();
}

void TBrush::SetBitmap(TBitmap* bitmap) {
    // Only the pointer is compared and stored. MakeHandle reads the bitmap later, so it must stay
    // alive while this brush refers to it.
    if (Update(m_bitmap, bitmap)) Modified();
}

void TBrush::Assign(const TPersistent* source) {
    const auto* brush = dynamic_cast<const TBrush*>(source);
    if (brush == nullptr) {
        TGraphicsObject::Assign(source);
        return;
    }
    if (brush == this) return;
    const bool changed = Update(m_color, brush->m_color) | Update(m_style, brush->m_style) |
                         Update(m_bitmap, brush->m_bitmap);
    if (changed) Modified();
}
