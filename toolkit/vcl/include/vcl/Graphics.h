// The main program's picture classes, VCL-shaped over the Gdi layer: colours (with the system
// colours of the classic scheme), TFont, TPen and TBrush, TGraphic and the registry of picture
// classes by file extension (TPicture), TSharedImage, TBitmap (a top-down section, or a 32-bit
// device-dependent bitmap for pfDevice), TIcon and TCanvas, which draws with them.
#pragma once

#include "gdi/Gdi.h"
#include "vcl/Exceptions.h"
#include "vcl/Method.h"
#include "vcl/Object.h"
#include "vcl/PropertyIndex.h"
#include "vcl/Stream.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <vector>

VCL_EXCEPTION_CLASS(EInvalidGraphic, Exception);
VCL_EXCEPTION_CLASS(EInvalidGraphicOperation, Exception);

// A colour: 0x00BBGGRR, or a system colour (0x80000000 | COLOR_xxx) that ColorToRGB resolves.
using TColor = std::int32_t;
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clOlive = 0x008080;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clPurple = 0x800080;
inline constexpr TColor clTeal = 0x808000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clFuchsia = 0xFF00FF;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clLtGray = 0xC0C0C0;
inline constexpr TColor clDkGray = 0x808080;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clMoneyGreen = 0xC0DCC0;
inline constexpr TColor clSkyBlue = 0xF0CAA6;
inline constexpr TColor clCream = 0xF0FBFF;
inline constexpr TColor clMedGray = 0xA4A0A0;
inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clDefault = 0x20000000;

inline constexpr TColor SystemColor(int index) {
    return TColor(0x80000000u | unsigned(index));
}
inline constexpr TColor clScrollBar = SystemColor(COLOR_SCROLLBAR);
inline constexpr TColor clBackground = SystemColor(COLOR_BACKGROUND);
inline constexpr TColor clActiveCaption = SystemColor(COLOR_ACTIVECAPTION);
inline constexpr TColor clInactiveCaption = SystemColor(COLOR_INACTIVECAPTION);
inline constexpr TColor clMenu = SystemColor(COLOR_MENU);
inline constexpr TColor clWindow = SystemColor(COLOR_WINDOW);
inline constexpr TColor clWindowFrame = SystemColor(COLOR_WINDOWFRAME);
inline constexpr TColor clMenuText = SystemColor(COLOR_MENUTEXT);
inline constexpr TColor clWindowText = SystemColor(COLOR_WINDOWTEXT);
inline constexpr TColor clCaptionText = SystemColor(COLOR_CAPTIONTEXT);
inline constexpr TColor clActiveBorder = SystemColor(COLOR_ACTIVEBORDER);
inline constexpr TColor clInactiveBorder = SystemColor(COLOR_INACTIVEBORDER);
inline constexpr TColor clAppWorkSpace = SystemColor(COLOR_APPWORKSPACE);
inline constexpr TColor clHighlight = SystemColor(COLOR_HIGHLIGHT);
inline constexpr TColor clHighlightText = SystemColor(COLOR_HIGHLIGHTTEXT);
inline constexpr TColor clBtnFace = SystemColor(COLOR_BTNFACE);
inline constexpr TColor clBtnShadow = SystemColor(COLOR_BTNSHADOW);
inline constexpr TColor clGrayText = SystemColor(COLOR_GRAYTEXT);
inline constexpr TColor clBtnText = SystemColor(COLOR_BTNTEXT);
inline constexpr TColor clInactiveCaptionText = SystemColor(COLOR_INACTIVECAPTIONTEXT);
inline constexpr TColor clBtnHighlight = SystemColor(COLOR_BTNHIGHLIGHT);
inline constexpr TColor cl3DDkShadow = SystemColor(COLOR_3DDKSHADOW);
inline constexpr TColor cl3DLight = SystemColor(COLOR_3DLIGHT);
inline constexpr TColor clInfoText = SystemColor(COLOR_INFOTEXT);
inline constexpr TColor clInfoBk = SystemColor(COLOR_INFOBK);
inline constexpr TColor clHotLight = SystemColor(COLOR_HOTLIGHT);
inline constexpr TColor clGradientActiveCaption = SystemColor(COLOR_GRADIENTACTIVECAPTION);
inline constexpr TColor clGradientInactiveCaption = SystemColor(COLOR_GRADIENTINACTIVECAPTION);
inline constexpr TColor clMenuHighlight = SystemColor(COLOR_MENUHILIGHT);
inline constexpr TColor clMenuBar = SystemColor(COLOR_MENUBAR);

// The RGB value of a colour: system colours resolved through GetSysColor, others as they are.
COLORREF ColorToRGB(TColor color);
// The clXxx name of a colour and back (names compared without ASCII case); false when the colour
// has no name or the name no colour.
bool ColorToIdent(TColor color, QString& ident);
bool IdentToColor(const QString& ident, TColor& color);
// A colour as form files write it: its clXxx name, else "$00BBGGRR"; StringToColor also reads
// decimal and "$" hexadecimal numbers and raises EConvertError for other text.
QString ColorToString(TColor color);
TColor StringToColor(const QString& text);
// Every named colour (the fixed colours, then the system colours, clDefault and clNone by name),
// for editors and property tables.
struct TColorIdent {
    TColor Value;
    const char* Name;
};
const std::vector<TColorIdent>& ColorIdents();

using TRect = RECT;
inline TRect Rect(int left, int top, int right, int bottom) {
    return TRect{left, top, right, bottom};
}
using TPoint = POINT;
inline TPoint Point(int x, int y) {
    return TPoint{x, y};
}
using TSize = SIZE;

// The base of TFont, TPen and TBrush: each keeps a GDI handle, made on first use and remade after
// a change, and calls OnChange after every change.
class TGraphicsObject : public TPersistent {
public:
    ~TGraphicsObject() override;
    TNotifyEvent OnChange;

protected:
    // The handle, made by MakeHandle on first use; EOutOfResources when none can be made.
    HGDIOBJ CurrentHandle();
    virtual HGDIOBJ MakeHandle() = 0;
    // Tells OnChange of a change the handle does not hold.
    void Changed();
    // Frees the handle, to be made again from the new settings, and tells OnChange.
    void Modified();

private:
    HGDIOBJ m_handle = nullptr;
};

enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
// A set of font styles: bit n holds style n.
class TFontStyles {
public:
    constexpr TFontStyles() = default;
    constexpr TFontStyles(std::initializer_list<TFontStyle> styles) {
        for (const TFontStyle style : styles) m_bits |= Bit(style);
    }
    constexpr bool Contains(TFontStyle style) const { return (m_bits & Bit(style)) != 0; }
    constexpr TFontStyles& operator<<(TFontStyle style) {
        m_bits |= Bit(style);
        return *this;
    }
    constexpr TFontStyles& operator>>(TFontStyle style) {
        m_bits &= std::uint8_t(~Bit(style));
        return *this;
    }
    constexpr bool Empty() const { return m_bits == 0; }
    friend constexpr bool operator==(TFontStyles, TFontStyles) = default;

private:
    static constexpr std::uint8_t Bit(TFontStyle style) { return std::uint8_t(1u << style); }
    std::uint8_t m_bits = 0;
};

// The font styles as a published set, one bit per style in TFontStyle's order, so form files and
// the property index read and write them as "[fsBold,fsItalic]".
namespace VclFontSets {
Q_NAMESPACE
enum TFontStyleMask { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
Q_DECLARE_FLAGS(TFontStyleSet, TFontStyleMask)
Q_FLAG_NS(TFontStyleSet)
}  // namespace VclFontSets
Q_DECLARE_OPERATORS_FOR_FLAGS(VclFontSets::TFontStyleSet)

enum TFontPitch { fpDefault, fpVariable, fpFixed };
using TFontCharset = BYTE;
// The names of the font character sets (ANSI_CHARSET = 0, ..., OEM_CHARSET = 255), as form
// files and skin files write them, and back (names compared without ASCII case); false when the
// charset has no name or the name no charset.
const std::vector<TIdentMapEntry>& FontCharsetIdents();
bool CharsetToIdent(TFontCharset charset, QString& ident);
bool IdentToCharset(const QString& ident, TFontCharset& charset);

// A font: Height in pixels (negative: the character height, as LOGFONT has it) and Size in
// points at 96 pixels per inch, tied by Height = -MulDiv(Size, 96, 72) and
// Size = -MulDiv(Height, 72, 96). The face name resolves through the stand-in table for faces the
// system does not ship ("MS Sans Serif", "Arial", ...). A new font is 8-point "MS Sans Serif" in
// clWindowText.
class TFont : public TGraphicsObject {
    Q_GADGET
    Q_PROPERTY(TFontCharset Charset READ Charset WRITE SetCharset)
    Q_PROPERTY(TColor Color READ Color WRITE SetColor)
    Q_PROPERTY(int Height READ Height WRITE SetHeight)
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(int Size READ Size WRITE SetSize STORED false)
    Q_PROPERTY(VclFontSets::TFontStyleSet Style READ StyleSet WRITE SetStyleSet)
public:
    TFont();
    HFONT Handle() { return static_cast<HFONT>(CurrentHandle()); }
    int Height() const { return m_height; }
    void SetHeight(int height);
    int Size() const;
    void SetSize(int size);
    int PixelsPerInch() const { return 96; }
    const QString& Name() const { return m_name; }
    void SetName(const QString& name);
    TFontStyles Style() const { return m_style; }
    void SetStyle(TFontStyles style);
    // Style as the published set.
    VclFontSets::TFontStyleSet StyleSet() const;
    void SetStyleSet(VclFontSets::TFontStyleSet styles);
    TColor Color() const { return m_color; }
    void SetColor(TColor color);  // the colour is not part of the handle
    TFontCharset Charset() const { return m_charset; }
    void SetCharset(TFontCharset charset);
    TFontPitch Pitch() const { return m_pitch; }
    void SetPitch(TFontPitch pitch);
    void Assign(const TPersistent* source) override;

protected:
    HGDIOBJ MakeHandle() override;

private:
    int m_height;
    QString m_name;
    TFontStyles m_style;
    TColor m_color;
    TFontCharset m_charset = DEFAULT_CHARSET;
    TFontPitch m_pitch = fpDefault;
};

// The pen styles in the order of the PS_ values they create pens of.
enum TPenStyle {
    psSolid,
    psDash,
    psDot,
    psDashDot,
    psDashDotDot,
    psClear,
    psInsideFrame,
    psUserStyle,
    psAlternate
};
enum TPenMode {
    pmBlack,
    pmWhite,
    pmNop,
    pmNot,
    pmCopy,
    pmNotCopy,
    pmMergePenNot,
    pmMaskPenNot,
    pmMergeNotPen,
    pmMaskNotPen,
    pmMerge,
    pmNotMerge,
    pmMask,
    pmNotMask,
    pmXor,
    pmNotXor
};

// The ROP2 mixing mode a pen mode draws with.
int PenModeRop2(TPenMode mode);

// A pen: a 1-pixel black solid one to start with. Mode is the mixing mode the canvas draws with.
class TPen : public TGraphicsObject {
public:
    HPEN Handle() { return static_cast<HPEN>(CurrentHandle()); }
    TColor Color() const { return m_color; }
    void SetColor(TColor color);
    int Width() const { return m_width; }
    void SetWidth(int width);  // widths below 1 are ignored
    TPenStyle Style() const { return m_style; }
    void SetStyle(TPenStyle style);
    TPenMode Mode() const { return m_mode; }
    void SetMode(TPenMode mode);
    void Assign(const TPersistent* source) override;

protected:
    HGDIOBJ MakeHandle() override;

private:
    TColor m_color = clBlack;
    int m_width = 1;
    TPenStyle m_style = psSolid;
    TPenMode m_mode = pmCopy;
};

enum TBrushStyle {
    bsSolid,
    bsClear,
    bsHorizontal,
    bsVertical,
    bsFDiagonal,
    bsBDiagonal,
    bsCross,
    bsDiagCross
};

class TBitmap;
class TIcon;

// A brush: white and solid to start with. A bitmap (not owned; it must outlive its use) makes a
// pattern brush of its top-left 8x8 pixels and takes the place of Style.
class TBrush : public TGraphicsObject {
public:
    HBRUSH Handle() { return static_cast<HBRUSH>(CurrentHandle()); }
    TColor Color() const { return m_color; }
    void SetColor(TColor color);
    TBrushStyle Style() const { return m_style; }
    void SetStyle(TBrushStyle style);
    TBitmap* Bitmap() const { return m_bitmap; }
    void SetBitmap(TBitmap* bitmap);
    void Assign(const TPersistent* source) override;

protected:
    HGDIOBJ MakeHandle() override;

private:
    TColor m_color = clWhite;
    TBrushStyle m_style = bsSolid;
    TBitmap* m_bitmap = nullptr;
};

class TCanvas;
class TGraphic;

using TGraphicClass = TGraphic* (*)();

// A picture that loads, saves and draws itself.
class TGraphic : public TPersistent {
public:
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual bool Empty() const = 0;
    // The maker of new pictures of this one's class.
    virtual TGraphicClass GraphicClass() const = 0;
    bool Transparent() const { return m_transparent; }
    virtual void SetTransparent(bool transparent) { m_transparent = transparent; }

    // The whole file through LoadFromStream; a file that cannot be read raises EFOpenError.
    void LoadFromFile(const QString& path);
    // SaveToStream into a temporary file renamed over `path`; a failure raises EFCreateError and
    // leaves an existing file as it was.
    void SaveToFile(const QString& path);
    virtual void LoadFromStream(TStream& stream) = 0;
    virtual void SaveToStream(TStream& stream) = 0;

protected:
    friend class TCanvas;
    virtual void Draw(TCanvas& canvas, const TRect& rect) = 0;

private:
    bool m_transparent = false;
};

template <class T>
TGraphic* NewGraphic() {
    return new T;
}

// The registry of picture classes by file extension (without the dot, compared without case)
// and the holder of one picture.
class TPicture : public TPersistent {
public:
    TPicture();
    ~TPicture() override;
    TGraphic* Graphic() const { return m_graphic.get(); }
    void SetGraphic(TGraphic* graphic);  // a copy of `graphic` through its class's Assign
    // The picture as a bitmap or an icon; a picture of another class (or none) is replaced by an
    // empty one first.
    TBitmap* Bitmap();
    TIcon* Icon();
    // Called after the picture changes through this holder.
    TNotifyEvent OnChange;
    int Width() const { return m_graphic ? m_graphic->Width() : 0; }
    int Height() const { return m_graphic ? m_graphic->Height() : 0; }

    // Loads by the file's extension; an extension no class claims raises EInvalidGraphic
    // "Unknown picture file extension (.<ext>)".
    void LoadFromFile(const QString& path);
    void SaveToFile(const QString& path);
    void Assign(const TPersistent* source) override;

    static void RegisterFileFormat(const QString& extension, const QString& description,
                                   TGraphicClass graphicClass);
    static void UnregisterGraphicClass(TGraphicClass graphicClass);
    // The class registered for the extension, nullptr when none.
    static TGraphicClass GraphicClassOf(const QString& extension);

private:
    std::unique_ptr<TGraphic> m_graphic;
};

// Image data shared by the pictures that were assigned from one another.
class TSharedImage {
public:
    virtual ~TSharedImage() = default;
    TSharedImage() = default;
    TSharedImage(const TSharedImage&) = delete;
    TSharedImage& operator=(const TSharedImage&) = delete;
};

inline constexpr DWORD cmSrcCopy = SRCCOPY;
inline constexpr DWORD cmSrcPaint = SRCPAINT;
inline constexpr DWORD cmSrcAnd = SRCAND;
inline constexpr DWORD cmSrcInvert = SRCINVERT;
inline constexpr DWORD cmBlackness = BLACKNESS;
inline constexpr DWORD cmWhiteness = WHITENESS;

// Drawing on a device context it does not own, with its own font, pen and brush. Before each
// drawing call the canvas selects them into the context: the text colour is the font's, and a
// solid brush makes text and dash gaps OPAQUE in the brush's colour, any other brush TRANSPARENT.
// OnChanging and OnChange come before and after every drawing call. A canvas without a context
// draws nothing.
class TCanvas : public TPersistent {
public:
    explicit TCanvas(HDC dc = nullptr);
    ~TCanvas() override;
    HDC Handle();
    void SetHandle(HDC dc);
    bool HandleAllocated() const { return m_handle != nullptr; }
    TFont& Font() { return m_font; }
    TPen& Pen() { return m_pen; }
    TBrush& Brush() { return m_brush; }
    DWORD CopyMode() const { return m_copyMode; }
    void SetCopyMode(DWORD mode) { m_copyMode = mode; }
    TPoint PenPos();
    void SetPenPos(TPoint position) { MoveTo(position.x, position.y); }
    // The clip box in logical coordinates.
    TRect ClipRect();

    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    void Rectangle(int left, int top, int right, int bottom);
    void Rectangle(const TRect& rect) { Rectangle(rect.left, rect.top, rect.right, rect.bottom); }
    void Ellipse(int left, int top, int right, int bottom);
    void Ellipse(const TRect& rect) { Ellipse(rect.left, rect.top, rect.right, rect.bottom); }
    void RoundRect(int left, int top, int right, int bottom, int cornerWidth, int cornerHeight);
    void Polygon(const std::vector<TPoint>& points);
    void Polyline(const std::vector<TPoint>& points);
    void FillRect(const TRect& rect);
    void FrameRect(const TRect& rect);
    void DrawFocusRect(const TRect& rect);

    // Draws the text with its cell's top-left corner at (x, y) and moves the pen position to its
    // end.
    void TextOut(int x, int y, const QString& text);
    // Draws the text at (x, y) clipped to `rect`, filling `rect` first when the brush is solid.
    void TextRect(const TRect& rect, int x, int y, const QString& text);
    TSize TextExtent(const QString& text);
    int TextWidth(const QString& text) { return TextExtent(text).cx; }
    int TextHeight(const QString& text) { return TextExtent(text).cy; }

    void Draw(int x, int y, TGraphic* graphic);
    void StretchDraw(const TRect& rect, TGraphic* graphic);
    // Copies `sourceRect` of `source` into `dest` with CopyMode, stretching as the context says.
    void CopyRect(const TRect& dest, TCanvas& source, const TRect& sourceRect);
    TColor Pixel(int x, int y);
    void SetPixel(int x, int y, TColor color);

    // Serialises drawing from several threads on one canvas.
    void Lock() { m_lock.lock(); }
    void Unlock() { m_lock.unlock(); }
    bool TryLock() { return m_lock.try_lock(); }

    TNotifyEvent OnChanging;
    TNotifyEvent OnChange;

protected:
    // Descendants make their context here before it is needed.
    virtual void RequiredState() {}
    void Changing();
    void Changed();

private:
    enum Part : unsigned { kFont = 1, kPen = 2, kBrush = 4 };
    // The context with the parts the call draws with selected.
    HDC Prepared(unsigned parts);
    void FontChanged(TObject* sender);
    void PenChanged(TObject* sender);
    void BrushChanged(TObject* sender);
    void Deselect();

    HDC m_handle = nullptr;
    TFont m_font;
    TPen m_pen;
    TBrush m_brush;
    unsigned m_valid = 0;  // the parts selected into the context as they are now
    HGDIOBJ m_stockFont = nullptr;
    HGDIOBJ m_stockPen = nullptr;
    HGDIOBJ m_stockBrush = nullptr;
    DWORD m_copyMode = cmSrcCopy;
    std::recursive_mutex m_lock;
};

enum TPixelFormat { pfDevice, pf1bit, pf8bit, pf24bit, pf32bit, pfCustom };
enum TTransparentMode { tmAuto, tmFixed };

class TBitmapImage;
class TBitmapCanvas;

// A bitmap: a top-down section of 1, 8, 24 or 32 bits, or a 32-bit device-dependent bitmap for
// pfDevice. Assign shares the image; drawing on a shared image first makes it this bitmap's own.
// Files are BMP.
class TBitmap : public TGraphic {
public:
    TBitmap();
    ~TBitmap() override;
    int Width() const override;
    int Height() const override;
    bool Empty() const override;
    TGraphicClass GraphicClass() const override;
    void SetWidth(int width) { SetSize(width, Height()); }
    void SetHeight(int height) { SetSize(Width(), height); }
    // Keeps the picture's top-left part; new pixels are 0.
    void SetSize(int width, int height);
    TPixelFormat PixelFormat() const;
    // Converts the picture (to mono: white pixels become 1, all others 0).
    void SetPixelFormat(TPixelFormat format);

    HBITMAP Handle();
    // Takes ownership of `handle` (nullptr empties the bitmap).
    void SetHandle(HBITMAP handle);
    // Gives up the handle to the caller; the bitmap is empty afterwards.
    HBITMAP ReleaseHandle();
    // A 1-bit bitmap, 1 where a pixel has the transparent colour; owned by the bitmap.
    HBITMAP MaskHandle();
    TCanvas* Canvas();
    // The row's first byte; rows are top-down. A row outside the bitmap raises
    // EInvalidGraphicOperation "Scan line index out of range".
    void* ScanLine(int row);

    // By default (tmAuto) the colour of the bottom-left pixel; clNone for an empty bitmap.
    TColor TransparentColor();
    void SetTransparentColor(TColor color);
    TTransparentMode TransparentMode() const { return m_transparentMode; }
    void SetTransparentMode(TTransparentMode mode);

    void Assign(const TPersistent* source) override;
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;

protected:
    void Draw(TCanvas& canvas, const TRect& rect) override;

private:
    friend class TBitmapCanvas;
    void ReplaceImage(std::shared_ptr<TBitmapImage> image);
    void MakeUnique();
    void FreeMask();
    HDC Context();

    std::shared_ptr<TBitmapImage> m_image;
    std::unique_ptr<TBitmapCanvas> m_canvas;
    HDC m_context = nullptr;
    HGDIOBJ m_stockBitmap = nullptr;
    HBITMAP m_mask = nullptr;
    TPixelFormat m_emptyFormat = pfDevice;  // the format of an empty bitmap, and of its next image
    TColor m_transparentColor = clNone;
    TTransparentMode m_transparentMode = tmAuto;
};

// An icon: a colour bitmap and a mask, read from and written to ICO files.
class TIcon : public TGraphic {
public:
    TIcon();
    ~TIcon() override;
    int Width() const override;
    int Height() const override;
    bool Empty() const override { return m_handle == nullptr; }
    TGraphicClass GraphicClass() const override;
    HICON Handle() const { return m_handle; }
    // Takes ownership of `icon`.
    void SetHandle(HICON icon);
    HICON ReleaseHandle();
    void Assign(const TPersistent* source) override;
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;

protected:
    void Draw(TCanvas& canvas, const TRect& rect) override;

private:
    HICON m_handle = nullptr;
    int m_width = 0;
    int m_height = 0;
};
