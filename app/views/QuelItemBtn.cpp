/*
 * Draws the boards' texts and runs the small buttons inside cells, which are plain records and not
 * controls. A button keeps its rectangle and mouse state but asks its owner by WM_ITEMNOTIFY
 * whether it shows and with which skin part, and reports its click the same way; TQuelCell answers
 * these through ButtonVisible, ButtonPart and ButtonClicked. A click takes three steps:
 * PressButtonAt marks the button, TrackQuelButtons follows the mouse, and ReleaseQuelButtons ends
 * the press and reports the click. Captions go through one cache of ready pictures shared by all
 * boards.
 */
#include "views/QuelItemBtn.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "gdi/Gdi.h"
#include "kqcontrols/ColorBlend.h"
#include "kqcontrols/KQSkinItems.h"

namespace {

// The boards draw the same captions over and over while they scroll. Each line is drawn once into
// a picture of the text's colour whose alpha is the glyphs' coverage (the text drawn white on
// black gives it), and afterwards blended in one pass: the pixels are those of drawing the text
// again.
class TTextPictures {
public:
    // The picture of the line as DrawText lays it out in a box `width` x `height` with the
    // context's font; made on first use.
    TBitmap* Find(HDC dc, HFONT font, const std::u16string& text, COLORREF color, UINT format,
                  int width, int height) {
        // The key holds the font's description and not its handle, because a handle can be given
        // to another font later. If the description cannot be read, null sends the caller to
        // direct drawing.
        LOGFONT logFont{};
        if (GetObject(font, sizeof logFont, &logFont) != int(sizeof logFont)) return nullptr;
        std::string key(reinterpret_cast<const char*>(&logFont), sizeof logFont);
        // These numbers have a fixed size and stand before the text, the one part of varying
        // length, so two different requests cannot build the same key.
        for (const std::uint32_t number : {std::uint32_t(color), std::uint32_t(format),
                                           std::uint32_t(width), std::uint32_t(height)})
            key.append(reinterpret_cast<const char*>(&number), sizeof number);
        key.append(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t));
        const auto found = m_pictures.find(key);
        if (found != m_pictures.end()) return found->second.get();
        // A full cache is emptied as a whole, which frees all pictures handed out before. A
        // returned pointer is therefore good only until the next Find.
        if (m_pictures.size() >= kMaxPictures) m_pictures.clear();
        std::unique_ptr<TBitmap> picture = Draw(dc, font, text, color, format, width, height);
        // Taken before the move below leaves the owner empty.
        TBitmap* made = picture.get();
        m_pictures.emplace(std::move(key), std::move(picture));
        return made;
    }

private:
    static constexpr std::size_t kMaxPictures = 1024;

    static std::unique_ptr<TBitmap> Draw(HDC dc, HFONT font, const std::u16string& text,
                                         COLORREF color, UINT format, int width, int height) {
        const auto* units = reinterpret_cast<const WCHAR*>(text.c_str());
        // A line at the top of its box takes only the line's rows.
        if ((format & (DT_VCENTER | DT_BOTTOM)) == 0) {
            // With DT_CALCRECT, DrawText only measures and returns the line's height: a 16 pixel
            // line in a box 75 high needs a picture of 16 rows. Centred or bottom text keeps the
            // full box, as its place depends on it.
            RECT line{0, 0, width, height};
            height = std::min(height,
                              DrawText(dc, units, int(text.size()), &line, format | DT_CALCRECT));
        }
        auto picture = std::make_unique<TBitmap>();
        picture->SetPixelFormat(pf32bit);
        picture->SetSize(width, std::max(height, 1));
        HDC target = picture->Canvas()->Handle();
        const HGDIOBJ previous = SelectObject(target, font);
        SetBkMode(target, TRANSPARENT);
        SetTextColor(target, RGB(255, 255, 255));
        RECT box{0, 0, width, height};
        DrawText(target, units, int(text.size()), &box, format);
        // The caller owns the font, so it must not stay selected in the picture's context.
        SelectObject(target, previous);
        // COLORREF has red in the low byte, the picture's pixels have it in the third: 0x000000FF
        // becomes 0x00FF0000.
        const std::uint32_t rgb = (std::uint32_t(GetRValue(color)) << 16) |
                                  (std::uint32_t(GetGValue(color)) << 8) | GetBValue(color);
        for (int row = 0; row < picture->Height(); ++row) {
            auto* pixels = static_cast<std::uint32_t*>(picture->ScanLine(row));
            // White text on black leaves the coverage in every channel, so the low byte is enough.
            // A half covered pixel, 0x80, in red text becomes 0x80FF0000; the colour is not scaled
            // by the alpha.
            for (int x = 0; x < width; ++x) pixels[x] = ((pixels[x] & 0xFF) << 24) | rgb;
        }
        return picture;
    }

    std::unordered_map<std::string, std::unique_ptr<TBitmap>> m_pictures;
};

TTextPictures& TextPictures() {
    // Never destroyed: the pictures would outlive the drawing layer at the process's exit.
    static auto* pictures = new TTextPictures;
    return *pictures;
}

}  // namespace

// Draws directly, without the cache, and with the canvas's font as the caller has set it.
// DT_NOPREFIX keeps an ampersand in the text as a character.
void DrawLineText(TCanvas* canvas, const TRect& rect, const QString& text, TColor color,
                  UINT format) {
    HDC dc = canvas->Handle();
    SetBkMode(dc, TRANSPARENT);
    SelectObject(dc, canvas->Font().Handle());
    SetTextColor(dc, ColorToRGB(color));
    RECT box{rect.left, rect.top, rect.right, rect.bottom};
    const std::u16string units = text.toStdU16String();
    DrawText(dc, reinterpret_cast<const WCHAR*>(units.c_str()), int(units.size()), &box,
             format | DT_SINGLELINE | DT_NOPREFIX);
}

// Leaves the canvas's font bold and in the given colour. The colour is used as a plain RGB value
// here, while DrawLineText converts it with ColorToRGB first.
void DrawQuelText(TCanvas* canvas, const TRect& rect, const QString& text, TColor color,
                  UINT alignment) {
    canvas->Font().SetStyle(TFontStyles{fsBold});
    canvas->Font().SetColor(color);
    HDC dc = canvas->Handle();
    HFONT font = canvas->Font().Handle();
    // Needed before Find, which measures the line in this context and would otherwise use whatever
    // font was selected.
    SelectObject(dc, font);
    const std::u16string units = text.toStdU16String();
    const UINT format = alignment | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX;
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    if (units.empty() || width <= 0 || height <= 0) return;
    // A line the clip hides wholly (a cell mostly scrolled out of view) is not drawn at all.
    RECT shown{};
    // Right and bottom edges are exclusive, so a clip ending at 100 shows nothing of a line
    // starting at 100.
    if (GetClipBox(dc, &shown) == NULLREGION || shown.right <= rect.left ||
        shown.left >= rect.right || shown.bottom <= rect.top || shown.top >= rect.bottom)
        return;
    // Fetched before the clip is tested, because the picture may be lower than the box and only
    // its own rows have to be visible.
    TBitmap* picture = TextPictures().Find(dc, font, units, COLORREF(color), format, width, height);
    const RECT area{rect.left, rect.top, rect.left + width,
                    rect.top + (picture ? picture->Height() : height)};
    if (picture && WhollyVisibleArea(dc, area)) {
        AlphaBlendDIB(dc, rect.left, rect.top, width, picture->Height(),
                      picture->Canvas()->Handle(), 0, 0, width, picture->Height(),
                      BlendFunction(255, AC_SRC_ALPHA));
        return;
    }
    // A clip that cuts the line: drawn directly, which keeps to the clip.
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, COLORREF(color));
    RECT box{rect.left, rect.top, rect.right, rect.bottom};
    DrawText(dc, reinterpret_cast<const WCHAR*>(units.c_str()), int(units.size()), &box, format);
}

TQuelItemBtn::TQuelItemBtn(TControl* owner, const TRect& rect, int tag)
    : Owner(owner),
      Left(rect.left),
      Top(rect.top),
      Right(rect.right),
      Bottom(rect.bottom),
      Tag(tag) {}

// A button its owner hides gets an empty rectangle, which holds no point and is not painted, so
// hiding also stops hits. The owner is asked on each call, since the answer changes with the
// hover.
TRect TQuelItemBtn::ShownRect() const {
    if (!Owner || Owner->Perform(WM_ITEMNOTIFY, kItemNotifyVisible, Tag, mfPrivate) != 1)
        return TRect{0, 0, 0, 0};
    return BoundsRect();
}

TSkinItemPart* TQuelItemBtn::SkinPart() const {
    if (!Owner) return nullptr;
    // The message result carries the part's pointer; zero, meaning no part, becomes null.
    return reinterpret_cast<TSkinItemPart*>(
        Owner->Perform(WM_ITEMNOTIFY, kItemNotifyPartId, Tag, mfPrivate));
}

void TQuelItemBtn::Clicked() const {
    if (Owner) Owner->Perform(WM_ITEMNOTIFY, kItemNotifyClick, Tag, mfPrivate);
}

void TQuelItemBtn::Paint(TCanvas* canvas, const QString& text) const {
    const TRect rect = ShownRect();
    if (rect.right <= rect.left || rect.bottom <= rect.top) return;
    // Looks pressed only with the mouse on it: dragged off, a held button has State 0 and falls
    // back to the hot look.
    const bool down = Hot && State == 2;
    if (TSkinItemPart* part = SkinPart()) {
        TSkinItemState* state = part->GetState(down  ? kStatePressed
                                               : Hot ? kStateHot
                                                     : kStateNormal);
        if (!state) state = part->GetState(kStateNormal);
        if (state) state->Draw(canvas, rect);
    } else if (Hot) {
        RECT edge{rect.left, rect.top, rect.right, rect.bottom};
        DrawEdge(canvas->Handle(), &edge, down ? BDR_SUNKENOUTER : BDR_RAISEDINNER,
                 BF_RECT | BF_MIDDLE);
    } else {
        canvas->Brush().SetStyle(bsSolid);
        canvas->Brush().SetColor(clBtnFace);
        canvas->FillRect(rect);
    }
    if (text.isEmpty()) return;
    DrawQuelText(canvas, TextRect(), text, down ? kQuelLightText : kQuelDarkText, DT_CENTER);
}

// The same size as the button less 2 at each side, but moved down by 4: a button (0, 0, 60, 20)
// gives (2, 4, 58, 24). The text is drawn from the top, so this shift sets its height in the
// button.
TRect TQuelItemBtn::TextRect() const {
    return TRect{Left + 2, Top + 4, Right - 2, Bottom + 4};
}

// Left and top belong to the rectangle, right and bottom do not, so neighbours sharing an edge
// never both hold a point.
bool QuelRectHolds(const TRect& rect, QPoint point) {
    return point.x() >= rect.left && point.x() < rect.right && point.y() >= rect.top &&
           point.y() < rect.bottom;
}

// Where buttons overlap, the one added first wins.
TQuelItemBtn* QuelButtonAt(const TQuelItemBtns& buttons, QPoint point) {
    for (const auto& button : buttons)
        if (QuelRectHolds(button->ShownRect(), point)) return button.get();
    return nullptr;
}

bool AnyQuelButtonPressed(const TQuelItemBtns& buttons) {
    return std::any_of(buttons.begin(), buttons.end(),
                       [](const auto& button) { return button->Pressed; });
}

// A held button stays hot when the mouse leaves it, and its State switches between 0 and 2, so
// dragging back shows it pressed again.
void TrackQuelButtons(const TQuelItemBtns& buttons, QPoint point) {
    for (const auto& button : buttons) {
        const bool inside = QuelRectHolds(button->ShownRect(), point);
        if (inside)
            button->Hot = true;
        else if (!button->Pressed)
            button->Hot = false;
        if (button->Pressed) button->State = inside ? 2 : 0;
    }
}

// Answers true whenever a button was held, even if the release fell outside it and no click is
// sent, so the caller does not take it for a release on the body.
bool ReleaseQuelButtons(const TQuelItemBtns& buttons, QPoint point) {
    const auto held = std::find_if(buttons.begin(), buttons.end(),
                                   [](const auto& each) { return each->Pressed; });
    if (held == buttons.end()) return false;
    TQuelItemBtn* released = held->get();
    // The press is cleared and the repaint requested before Clicked, because the handler may
    // delete the cell and its buttons; nothing reads the button after it.
    released->Pressed = false;
    released->State = 0;
    if (released->Owner) released->Owner->Invalidate();
    if (QuelRectHolds(released->ShownRect(), point)) released->Clicked();
    return true;
}

// ---- TQuelCell ----

TQuelCell::TQuelCell() : TGraphicControl(nullptr) {}

// The cell owns the button. The returned pointer survives later additions, as the vector moves
// only the owning pointers.
TQuelItemBtn* TQuelCell::AddButton(const TRect& rect, int tag) {
    m_buttons.push_back(std::make_unique<TQuelItemBtn>(this, rect, tag));
    return m_buttons.back().get();
}

TQuelItemBtn* TQuelCell::ButtonAt(QPoint point) const {
    return QuelButtonAt(m_buttons, point);
}

TSkinItemPart* TQuelCell::BoardPart(TSkinItem* item, int index) {
    return item ? item->GetPartByIndex(index) : nullptr;
}

// Any mouse button over a cell button counts as taken, but only the left one presses it.
bool TQuelCell::PressButtonAt(TMouseButton button, QPoint point) {
    TQuelItemBtn* pressed = ButtonAt(point);
    if (!pressed) return false;
    if (button == mbLeft) {
        pressed->State = 2;
        pressed->Pressed = true;
    }
    Invalidate();
    return true;
}

void TQuelCell::MouseEnter() {
    TGraphicControl::MouseEnter();
    m_hot = true;
    Invalidate();
}

void TQuelCell::MouseLeave() {
    TGraphicControl::MouseLeave();
    m_hot = false;
    // Clears the hot mark of a held button too, unlike TrackQuelButtons, but leaves Pressed, so
    // the press goes on if the mouse returns.
    for (const auto& button : m_buttons) button->Hot = false;
    Invalidate();
}

// WParam names the question and LParam the button's tag. After ButtonClicked nothing of the cell
// is used, since the handler may have removed it.
void TQuelCell::WMItemNotify(TMessage& message) {
    const int tag = int(message.LParam);
    switch (message.WParam) {
        case kItemNotifyVisible:
            message.Result = ButtonVisible(tag) ? 1 : 0;
            return;
        case kItemNotifyClick:
            ButtonClicked(tag);
            return;
        case kItemNotifyPartId:
            message.Result = LRESULT(ButtonPart(tag));
            return;
        default:
            message.Result = 0;
    }
}
