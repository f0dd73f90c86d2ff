/*
 * Draws a push button from skin states and tracks the mouse to choose between them. Property
 * setters, mouse handlers and messages change fields and invalidate; Paint then passes the state
 * to the fade animator and lets PaintFace draw face, glyph and caption in that order. The two skin
 * parts and the glyph picture feed that drawing, and the canvas font and m_shadowColor carry text
 * settings from one step to the next, so the order of the steps matters.
 */
#include "kqcontrols/KQButton.h"

#include "kqcontrols/BmpUtils.h"
#include "kqcontrols/KQButtonText.h"
#include "kqcontrols/KQSkinEngine.h"
#include "kqcontrols/KQSkinItems.h"
#include "vcl/ClassRegistry.h"

namespace {

// The right and bottom edges are outside: in a 75 by 25 client area x = 74 is inside and x = 75 is
// not.
bool InClient(const TControl& control, int x, int y) {
    const TRect client = control.ClientRect();
    return x >= client.left && y >= client.top && x < client.right && y < client.bottom;
}

TRect Moved(const TRect& rect, int dx, int dy) {
    return TRect{rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy};
}

}  // namespace

// ---- TKQCustomButton ----

TKQCustomButton::TKQCustomButton(TComponent* owner) : TButton(owner) {
    SetBounds(0, 0, 75, 25);
    m_skin.Init(this);
    m_glyphSkin.Init(this);
    m_skin.SetSkinName(kDefaultSkinName);
    ApplySkin();
}

TKQCustomButton::~TKQCustomButton() = default;

void TKQCustomButton::SetSkinName(const QString& value) {
    if (value == SkinName()) return;
    m_skin.SetSkinName(value);
    ApplySkin();
}

void TKQCustomButton::SetGlyphSkinName(const QString& value) {
    if (value == GlyphSkinName()) return;
    m_glyphSkin.SetSkinName(value);
    ApplyGlyphSkin();
}

void TKQCustomButton::SetGlyph(const TPicture* value) {
    // A null or empty picture drops the stored one, so GetGlyphSize and DrawGlyph fall back to the
    // glyph skin part.
    if (value && value->Graphic() && !value->Graphic()->Empty()) {
        if (!m_glyph) {
            m_glyph = std::make_unique<TPicture>();
            m_glyph->OnChange = TNotifyEvent(this, &TKQCustomButton::GlyphChanged);
        }
        m_glyph->Assign(value);
    } else {
        m_glyph.reset();
    }
    Invalidate();
}

void TKQCustomButton::GlyphChanged(TObject*) {
    Invalidate();
}

void TKQCustomButton::ApplySkin() {
    m_skin.ResolvePart();
    m_skin.ApplyToControl();
    if (m_skin.HasPart()) {
        // Without a resolved part the current transparency stays. Double buffering is only ever
        // turned on here, so a later opaque skin leaves it on.
        SetTransparent(m_skin.Part->IsTransparent());
        if (Transparent()) SetDoubleBuffered(true);
    }
    Invalidate();
}

void TKQCustomButton::ApplyGlyphSkin() {
    m_glyphSkin.ResolvePart();
    m_glyphSkin.ApplyToControl();
    Invalidate();
}

bool TKQCustomButton::IsHoverSensitive() const {
    if (!Enabled()) return false;
    // With no main part the platform frame is drawn, and that takes hot and pressed itself.
    if (!m_skin.HasPart()) return true;
    return m_skin.Part->StateCount() > 1 ||
           (m_glyphSkin.HasPart() && m_glyphSkin.Part->StateCount() > 1);
}

void TKQCustomButton::SetMouseInClient(bool value) {
    // MouseMove calls this for each move, so only crossing the client edge goes further.
    if (m_mouseInClient == value) return;
    m_mouseInClient = value;
    // Leaving takes the pressed look away for good: coming back shows the button unpressed.
    if (!value && Pressed()) TButton::SetPressed(false);
    if (IsHoverSensitive()) Invalidate();
}

void TKQCustomButton::StopFade() {
    if (m_fade) m_fade->Stop();
}

void TKQCustomButton::Loaded() {
    TButton::Loaded();
    ApplySkin();
}

void TKQCustomButton::CreateWnd() {
    TButton::CreateWnd();
    // UIS_INITIALIZE lets the system choose from the last input event whether focus and
    // accelerator cues start hidden. TextFlags and PaintFace query that state when they draw.
    Perform(WM_CHANGEUISTATE, MAKEWPARAM(UIS_INITIALIZE, UISF_HIDEFOCUS | UISF_HIDEACCEL), 0);
}

void TKQCustomButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    // Runs before the base handler so that a press with no earlier mouse move still counts as hot;
    // PaintFace shows the pressed look only when hot.
    if (button == mbLeft) SetMouseInClient(InClient(*this, x, y));
    TButton::MouseDown(button, shift, x, y);
}

// The stock button presses again when the mouse comes back; this one only follows the mouse.
void TKQCustomButton::MouseMove(TShiftState shift, int x, int y) {
    SetMouseInClient(InClient(*this, x, y));
    TCustomControl::MouseMove(shift, x, y);
}

void TKQCustomButton::CMMouseEnter(TMessage& message) {
    SetMouseInClient(true);
    TButton::Dispatch(message);
}

void TKQCustomButton::CMMouseLeave(TMessage& message) {
    SetMouseInClient(false);
    TButton::Dispatch(message);
}

void TKQCustomButton::CMEnabledChanged(TMessage& message) {
    TButton::Dispatch(message);
    // A button disabled in the middle of a press must not come back pressed when it is enabled
    // again.
    if (!Enabled()) TButton::SetPressed(false);
    StopFade();
    Invalidate();
}

void TKQCustomButton::CMTextChanged(TMessage& message) {
    TButton::Dispatch(message);
    StopFade();
    Invalidate();
}

void TKQCustomButton::CMDialogKey(TMessage& message) {
    TButton::Dispatch(message);
    if (message.Result) Invalidate();
}

void TKQCustomButton::CMSkinChanged(TMessage& message) {
    TButton::Dispatch(message);
    ApplySkin();
    ApplyGlyphSkin();
}

void TKQCustomButton::WMUpdateUIState(TMessage& message) {
    TButton::Dispatch(message);
    const WORD action = LOWORD(message.WParam);
    // The low word holds the action; setting or clearing a cue can change the accelerator
    // underline or the focus rectangle.
    if (action == UIS_SET || action == UIS_CLEAR) Invalidate();
}

TSize TKQCustomButton::GetGlyphSize() const {
    if (m_glyph && m_glyph->Graphic()) {
        // An icon is measured through its handle instead of the picture's own width and height.
        if (auto* icon = dynamic_cast<TIcon*>(m_glyph->Graphic())) {
            int width = 0;
            int height = 0;
            GetIconSize(icon->Handle(), width, height);
            return TSize{width, height};
        }
        return TSize{m_glyph->Width(), m_glyph->Height()};
    }
    if (m_glyphSkin.HasPart()) {
        // State 0 gives the size whichever state is drawn, so the layout does not shift when the
        // button turns hot or pressed.
        if (TSkinItemState* state = m_glyphSkin.Part->GetState(0))
            return TSize{state->GetWidth(), state->GetHeight()};
    }
    return TSize{0, 0};
}

void TKQCustomButton::DrawGlyph(int x, int y) {
    TCanvas* canvas = Canvas();
    if (m_glyph && m_glyph->Graphic()) {
        TGraphic* graphic = m_glyph->Graphic();
        const TRect rect{x, y, x + graphic->Width(), y + graphic->Height()};
        // Disabled pictures are drawn in greyscale, except icons, which keep the ordinary drawing.
        if (!Enabled() && !dynamic_cast<TIcon*>(graphic))
            DrawGraphicGrayscale(canvas, graphic, rect);
        else
            canvas->Draw(x, y, graphic);
        return;
    }
    if (!m_glyphSkin.HasPart()) return;
    const bool hot = m_mouseInClient;
    TSkinItemState* state =
        m_glyphSkin.Part->SelectState(Enabled(), hot, Focused() || Default(), hot && Pressed());
    m_glyphSkin.SetAnimState(state, true);
    if (!state) return;
    state->DrawAt(canvas, x, y, nullptr, 0, m_glyphSkin.Frame());
    // PaintFace draws the caption after the glyph, so this font and shadow colour replace those
    // set by the main part.
    state->Font.ApplyTo(canvas->Font());
    m_shadowColor = state->Font.ShadowColor;
}

void TKQCustomButton::DrawPlatformFrame(bool pressed, bool hot) {
    DrawPushButtonFrame(this, Canvas()->Handle(), ClientRect(), Transparent(), Default(), Focused(),
                        pressed, hot, Enabled());
    if (!Enabled()) Canvas()->Font().SetColor(clGrayText);
}

UINT TKQCustomButton::TextFlags() {
    // Both tables are indexed by the enum values, so their order must follow the enums. The
    // defaults, taCenter and taVerticalCenter, give DT_CENTER and DT_VCENTER.
    static constexpr UINT kHorizontal[] = {DT_LEFT, DT_RIGHT, DT_CENTER};
    static constexpr UINT kVertical[] = {DT_TOP, DT_BOTTOM, DT_VCENTER};
    UINT flags = kHorizontal[m_alignment] | kVertical[m_verticalAlignment] | DT_EXPANDTABS;
    // DT_HIDEPREFIX drops only the underline; the ampersand is still treated as a prefix and not
    // shown.
    if (!IsAcceleratorShown(Handle())) flags |= DT_HIDEPREFIX;
    return flags;
}

void TKQCustomButton::DrawCaption(const TRect& rect, UINT flags) {
    DrawButtonText(Canvas()->Handle(), Canvas()->Font().Handle(), Canvas()->Font().Color(),
                   Caption(), rect, flags);
}

void TKQCustomButton::Paint() {
    // The animator is made on the first paint, which is why StopFade checks for null.
    if (!m_fade) m_fade = std::make_unique<TControlSkinFadeAnimator>(this);
    const bool hot = m_mouseInClient;
    m_fade->SetHotState(Enabled(), hot, Focused(), Pressed());
    TSkinFadePaint paint(m_fade.get(), Canvas(), ClientRect());
    if (paint.Painting()) PaintFace(hot);
    paint.Commit();
}

void TKQCustomButton::PaintFace(bool hot) {
    TCanvas* canvas = Canvas();
    const bool down = hot && Pressed();
    const int offset = down && m_downOffset ? 1 : 0;
    // Each paint starts again from the button's own font and no shadow, because the skin states
    // overwrite both on the canvas and would otherwise carry over into the next paint.
    canvas->Font().Assign(Font());
    m_shadowColor = clNone;

    TSkinItemState* state = nullptr;
    if (m_skin.HasPart()) {
        // Default counts as focused here, so a default button takes the focused look even without
        // the keyboard focus.
        state = m_skin.Part->SelectState(Enabled(), hot, Focused() || Default(), down);
        m_skin.SetAnimState(state, true);
    }
    if (state) {
        state->Font.ApplyTo(canvas->Font());
        m_shadowColor = state->Font.ShadowColor;
        state->Draw(canvas, ClientRect(), false, false, nullptr, 0, m_skin.Frame());
    } else {
        DrawPlatformFrame(down, hot);
    }

    const UINT flags = TextFlags();
    const QString caption = Caption();
    TSize text{0, 0};
    if (!caption.isEmpty())
        text = MeasureButtonText(canvas->Handle(), canvas->Font().Handle(), caption, ClientRect(),
                                 flags);
    const TSize glyph = GetGlyphSize();
    // The gap applies only when both caption and glyph exist: with a 16 by 16 glyph and a caption
    // it is m_spacing, 4 by default, and with either one missing it is 0.
    const int spacing = !caption.isEmpty() && glyph.cx != 0 && glyph.cy != 0 ? m_spacing : 0;
    int glyphX = 0;
    int glyphY = 0;
    int textX = 0;
    int textY = 0;
    // The offset is 1 while the button is down and m_downOffset is set, otherwise 0. The four
    // output positions are the top left corners of glyph and text.
    CalcButtonLayout(m_layout, m_alignment, m_verticalAlignment, ClientWidth(), ClientHeight(),
                     glyph.cx, glyph.cy, text.cx, text.cy, offset, m_margin, spacing, glyphX,
                     glyphY, textX, textY);
    m_lastGlyphRect = TRect{glyphX, glyphY, glyphX + glyph.cx, glyphY + glyph.cy};
    DrawGlyph(glyphX, glyphY);

    m_lastCaptionRect = TRect{textX, textY, textX + text.cx, textY + text.cy};
    if (!caption.isEmpty()) {
        // The shadow goes first, one pixel right and down, so the caption covers it: a caption at
        // (10, 5) has its shadow at (11, 6). DrawCaption reads its colour from the canvas font,
        // hence the swap and the restore.
        if (m_shadowColor != clNone) {
            const TColor color = canvas->Font().Color();
            canvas->Font().SetColor(m_shadowColor);
            DrawCaption(Moved(m_lastCaptionRect, 1, 1), flags);
            canvas->Font().SetColor(color);
        }
        DrawCaption(m_lastCaptionRect, flags);
    }

    // Needs the property, the focus and the window's cue state together. Inset by 3 on each side,
    // a 75 by 25 client area gives a rectangle from (3, 3) to (72, 22).
    if (m_showFocusRect && Focused() && IsFocusRectShown(Handle())) {
        const TRect client = ClientRect();
        DrawFocusRectEx(
            canvas, TRect{client.left + 3, client.top + 3, client.right - 3, client.bottom - 3});
    }
}

// ---- TKQButton ----

TKQButton::TKQButton(TComponent* owner) : TKQCustomButton(owner) {}

void RegisterKQButton() {
    RegisterClasses({ClassOf<TKQButton>()});
}
