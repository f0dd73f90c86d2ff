/*
 * Draws and measures a label made of a caption and an optional trail text, and turns clicks on it
 * into link openings. Painting and auto-sizing share DoDrawText, which measures with DT_CALCRECT
 * and draws without it, so a change there affects both. The mouse handlers keep two states, inside
 * and over the trail, which choose the link look and decide where a click goes. The hit test uses
 * the trail width stored by the last measuring or drawing, so one of these has to come before it.
 */
#include "kqcontrols/KQLabel.h"

#include <algorithm>
#include <utility>

#include "kqcontrols/WideFileUtils.h"
#include "vcl/Application.h"
#include "vcl/ClassRegistry.h"
#include "vcl/Cursors.h"
#include "vcl/SysUtils.h"

namespace {

constexpr int kShowNormal = 1;  // the shell's "shown normally"

// The screen's cursor for the scope, put back at its end (also when the shell call throws).
class TScreenCursorScope {
public:
    explicit TScreenCursorScope(TCursor cursor) : m_previous(Screen->Cursor()) {
        Screen->SetCursor(cursor);
    }
    ~TScreenCursorScope() { Screen->SetCursor(m_previous); }
    TScreenCursorScope(const TScreenCursorScope&) = delete;
    TScreenCursorScope& operator=(const TScreenCursorScope&) = delete;

private:
    TCursor m_previous;
};

bool IsWebScheme(const QString& address) {
    // Needs a "://" in the address, which OpenHyperLink makes sure of before the call.
    const QString scheme = address.left(address.indexOf(QStringLiteral("://")));
    return SameText(scheme, QStringLiteral("http")) || SameText(scheme, QStringLiteral("https"));
}

THyperLinkWatcher& LinkWatcher() {
    static THyperLinkWatcher watcher;
    return watcher;
}

// The pointer borrows the string's own buffer, so it is good only while the text lives unchanged.
const WCHAR* Chars(const QString& text) {
    return reinterpret_cast<const WCHAR*>(text.utf16());
}

// The DrawText flags of the label's alignment.
UINT AlignmentFlags(TAlignment alignment) {
    switch (alignment) {
        case taRightJustify:
            return DT_RIGHT;
        case taCenter:
            return DT_CENTER;
        default:
            return DT_LEFT;
    }
}

// The extent of a one-line text in the font.
SIZE TextExtentIn(HDC dc, TFont& font, const QString& text) {
    // Restoring the context takes the font out again, so the caller may free it afterwards.
    const int saved = SaveDC(dc);
    SelectObject(dc, font.Handle());
    SIZE size{0, 0};
    GetTextExtentPoint32(dc, Chars(text), int(text.size()), &size);
    RestoreDC(dc, saved);
    return size;
}

}  // namespace

bool OpenHyperLink(const QString& text) {
    if (text.isEmpty()) return false;
    const QString address =
        text.contains(QStringLiteral("://")) ? text : QStringLiteral("http://") + text;
    if (!IsWebScheme(address)) return false;
    const TScreenCursorScope hourglass(crHourGlass);
    return WideShellExecute(0, QStringLiteral("open"), address, QString(), QString(), kShowNormal) >
           32;
}

THyperLinkWatcher SetHyperLinkWatcher(THyperLinkWatcher watcher) {
    return std::exchange(LinkWatcher(), std::move(watcher));
}

TKQLabel::TKQLabel(TComponent* owner) : TLabel(owner) {
    // An "&" in a caption is then drawn as it stands, through DT_NOPREFIX in DoDrawText.
    SetShowAccelChar(false);
}

void TKQLabel::Changed() {
    AdjustSize();
    Invalidate();
}

void TKQLabel::SetEllipsisPosition(TEllipsisPosition value) {
    if (m_ellipsisPosition == value) return;
    m_ellipsisPosition = value;
    Invalidate();
}

void TKQLabel::SetTrailLabel(const QString& value) {
    if (m_trailLabel == value) return;
    m_trailLabel = value;
    Changed();
}

void TKQLabel::SetTrailSpacing(int value) {
    if (m_trailSpacing == value) return;
    m_trailSpacing = value;
    Changed();
}

void TKQLabel::SetIsHyperLink(bool value) {
    if (m_isHyperLink == value) return;
    m_isHyperLink = value;
    SetCursor(value ? crHandPoint : crDefault);
    Invalidate();
}

void TKQLabel::SetUnderLineType(THyperLinkUnderlineType value) {
    if (m_underLineType == value) return;
    m_underLineType = value;
    if (m_isHyperLink) Invalidate();
}

void TKQLabel::SetHyperLink(const QString& value) {
    if (m_hyperLink == value) return;
    m_hyperLink = value;
    Invalidate();
}

void TKQLabel::SetActiveFontColor(TColor value) {
    if (m_activeFontColor == value) return;
    m_activeFontColor = value;
    if (m_mouseIn) Invalidate();
}

void TKQLabel::SetInactiveFontColor(TColor value) {
    if (m_inactiveFontColor == value) return;
    m_inactiveFontColor = value;
    if (!m_mouseIn) Invalidate();
}

void TKQLabel::SetShadowFontColor(TColor value) {
    if (m_shadowFontColor == value) return;
    m_shadowFontColor = value;
    Changed();
}

// Disabled text is measured one pixel wider and higher in DrawLabelText, so the size is worked out
// again after the base has handled the change.
void TKQLabel::CMEnabledChanged(TMessage& message) {
    TLabel::Dispatch(message);
    AdjustSize();
}

bool TKQLabel::IsOverTrail(int x, int y) const {
    const TRect client = ClientRect();
    // With a client area from 0 to 200 and a trail 40 wide, x from 160 to 199 counts as over it; a
    // width of 0 matches nothing.
    return x >= client.right - m_trailWidth && x < client.right && y >= client.top &&
           y < client.bottom;
}

void TKQLabel::Click() {
    // Relies on the state left by the last mouse move. Without a trail handler, a click on the
    // trail falls through and acts as a click on the caption.
    if (OnTrailLabelClick && m_overTrail) {
        OnTrailLabelClick(this);
        return;
    }
    TLabel::Click();
    if (!m_isHyperLink || OnClick) return;
    const bool opened = OpenHyperLink(m_hyperLink.isEmpty() ? Caption() : m_hyperLink);
    if (const THyperLinkWatcher& watcher = LinkWatcher()) watcher(*this, opened);
}

void TKQLabel::MouseEnter() {
    TLabel::MouseEnter();
    m_mouseIn = true;
    if (m_isHyperLink) Invalidate();
}

void TKQLabel::MouseLeave() {
    TLabel::MouseLeave();
    m_mouseIn = false;
    m_overTrail = false;
    if (m_isHyperLink) Invalidate();
}

void TKQLabel::MouseMove(TShiftState shift, int x, int y) {
    TLabel::MouseMove(shift, x, y);
    const bool over = !m_trailLabel.isEmpty() && IsOverTrail(x, y);
    // Repaints only when the trail's edge is crossed, since that swaps the hot look between
    // caption and trail.
    if (over == m_overTrail) return;
    m_overTrail = over;
    Invalidate();
}

void TKQLabel::ApplyLinkFont(TFont& font, bool hot) const {
    if (!m_isHyperLink || !Enabled()) return;
    const TColor color = hot ? m_activeFontColor : m_inactiveFontColor;
    // clNone keeps the label's own font colour. The underline is set or cleared either way, so
    // hlNever also removes one the font brought along.
    if (color != clNone) font.SetColor(color);
    TFontStyles style = font.Style();
    if (m_underLineType == hlAlways || (m_underLineType == hlCover && hot))
        style << fsUnderline;
    else
        style >> fsUnderline;
    font.SetStyle(style);
}

UINT TKQLabel::EllipsisFlags() const {
    switch (m_ellipsisPosition) {
        case epPathEllipsis:
            return DT_PATH_ELLIPSIS;
        case epEndEllipsis:
            return DT_END_ELLIPSIS;
        case epWordEllipsis:
            return DT_WORD_ELLIPSIS;
        default:
            return 0;
    }
}

void TKQLabel::DrawLabelText(HDC dc, TFont& font, const QString& text, TRect& rect, UINT flags) {
    const int saved = SaveDC(dc);
    SelectObject(dc, font.Handle());
    SetBkMode(dc, TRANSPARENT);
    RECT place = rect;
    const auto draw = [&](TColor color, int offset) {
        RECT moved{place.left + offset, place.top + offset, place.right + offset,
                   place.bottom + offset};
        SetTextColor(dc, ColorToRGB(color));
        DrawText(dc, Chars(text), int(text.size()), &moved, flags);
        return moved;
    };
    if (flags & DT_CALCRECT) {
        place = draw(font.Color(), 0);
        if (!Enabled()) {
            ++place.right;
            ++place.bottom;
        }
        rect = place;
        RestoreDC(dc, saved);
        return;
    }
    // What the text may touch: its measured extent, as wide as the layout rectangle unless it
    // is left-aligned, one pixel more right and down for a shadow.
    RECT measured = place;
    DrawText(dc, Chars(text), int(text.size()), &measured, flags | DT_CALCRECT);
    if (flags & (DT_CENTER | DT_RIGHT)) {
        measured.left = std::min(measured.left, place.left);
        measured.right = std::max(measured.right, place.right);
    }
    m_lastTextRects.push_back(
        TRect{measured.left, measured.top, measured.right + 1, measured.bottom + 1});
    if (!Enabled()) {
        draw(clBtnShadow, 0);
    } else {
        // The shadow goes down first so that the text covers it where they overlap.
        if (m_shadowFontColor != clNone) draw(m_shadowFontColor, 1);
        draw(font.Color(), 0);
    }
    RestoreDC(dc, saved);
}

void TKQLabel::DoDrawText(HDC dc, TRect& rect, UINT flags) {
    QString text = Caption();
    const bool calculating = (flags & DT_CALCRECT) != 0;
    // An empty caption (or a lone accelerator mark) is measured as one blank line.
    if (calculating && (text.isEmpty() || (ShowAccelChar() && text == QStringLiteral("&"))))
        text += u' ';
    if (!ShowAccelChar()) flags |= DT_NOPREFIX;
    if (!calculating) flags |= EllipsisFlags();
    TFont font;
    font.Assign(Font());
    ApplyLinkFont(font, m_mouseIn && !m_overTrail);
    // Copied before the caption may get a forced end ellipsis, which the trail must not inherit.
    const UINT trailFlags = flags;
    if (!m_trailLabel.isEmpty()) {
        const SIZE extent = TextExtentIn(dc, font, m_trailLabel);
        m_trailWidth = extent.cx;
        if (!calculating) {
            // In a rectangle 200 wide, a trail of 40 with spacing 10 leaves the caption 150. A
            // wider caption gets an end ellipsis even with epNone, or it would run into the trail.
            rect.right -= m_trailWidth + m_trailSpacing;
            if (m_ellipsisPosition == epNone &&
                TextExtentIn(dc, font, text).cx > rect.right - rect.left) {
                flags |= DT_END_ELLIPSIS;
            }
        }
    } else {
        m_trailWidth = 0;
    }
    DrawLabelText(dc, font, text, rect, flags);
    if (m_trailLabel.isEmpty()) return;
    // Starts again from the label's font, because the caption's link colour and underline are
    // already applied to this one.
    font.Assign(Font());
    ApplyLinkFont(font, m_overTrail);
    if (!calculating) {
        // In the same example rect.right is now 150, so the trail takes 160 to 200, the pixels
        // IsOverTrail tests.
        TRect trail{rect.right + m_trailSpacing, rect.top,
                    rect.right + m_trailSpacing + m_trailWidth, rect.bottom};
        DrawLabelText(dc, font, m_trailLabel, trail, trailFlags);
    }
    // When measuring, this adds the trail's share to the caption's width; when drawing, it gives
    // back what was taken off above.
    rect.right += m_trailWidth + m_trailSpacing;
}

void TKQLabel::Paint() {
    // The measuring pass below adds no rectangles, so afterwards the list holds the drawn texts
    // alone.
    m_lastTextRects.clear();
    const HDC dc = Canvas()->Handle();
    TRect rect = ClientRect();
    if (!Transparent()) {
        Canvas()->Brush().SetColor(Color());
        Canvas()->FillRect(rect);
    }
    const UINT flags =
        DT_EXPANDTABS | (WordWrap() ? DT_WORDBREAK : 0) | AlignmentFlags(Alignment());
    if (Layout() != tlTop) {
        TRect needed = rect;
        DoDrawText(dc, needed, flags | DT_CALCRECT);
        // A height of 50 with text ending at 20 leaves a room of 30: bottom layout moves the text
        // down by 30, centred by 15. Text taller than the label gives a negative offset and starts
        // above the top.
        const int room = Height() - needed.bottom;
        const int offset = Layout() == tlBottom ? room : room / 2;
        rect.top += offset;
        rect.bottom += offset;
    }
    DoDrawText(dc, rect, flags);
}

TSize TKQLabel::TextSize(int width) {
    // A memory context is enough because nothing is drawn, so the size can be found outside a
    // paint.
    const HDC dc = CreateCompatibleDC(nullptr);
    TRect rect{0, 0, width, 0};
    DoDrawText(dc, rect, DT_EXPANDTABS | DT_CALCRECT | (WordWrap() ? DT_WORDBREAK : 0));
    DeleteDC(dc);
    return TSize{rect.right, rect.bottom + (m_shadowFontColor != clNone ? 1 : 0)};
}

bool TKQLabel::CanAutoSize(int& width, int& height) {
    // The width passed in acts as the wrapping limit and is then replaced by what the text needs.
    const TSize size = TextSize(width);
    width = size.cx;
    height = size.cy;
    return true;
}

void RegisterKQLabel() {
    RegisterClass(ClassOf<TKQLabel>());
}
