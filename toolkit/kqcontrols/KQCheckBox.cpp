/*
 * Draws a check mark with a caption beside it and turns mouse, Space and accelerator input into
 * changes of the checked state. The shared base class finds a skin item by name, measures mark and
 * caption to size the control, and paints both through a fade. The derived class supplies the mark
 * used when there is no item and decides what a click does. Property and message handling stores
 * the new state, re-measures where the size depends on it and invalidates; the drawing itself is
 * left to Paint.
 */
#include "kqcontrols/KQCheckBox.h"

#include <algorithm>

#include "kqcontrols/KQButtonText.h"
#include "kqcontrols/KQSkinEngine.h"
#include "kqcontrols/KQSkinItems.h"
#include "vcl/ClassRegistry.h"

namespace {

constexpr int kPlatformMark = 13;

}  // namespace

// ---- TKQCheckControl ----

TKQCheckControl::TKQCheckControl(TComponent* owner, const QString& skinName, bool skinSizes)
    : TButtonControl(owner),
      m_skinName(skinName),
      m_skinSizes(skinSizes),
      m_hideFocus(!KeyboardCuesOn()) {
    SetBounds(0, 0, 121, 17);
    SetParentColor(true);
    ApplySkin();
}

TKQCheckControl::~TKQCheckControl() = default;

void TKQCheckControl::SetSkinName(const QString& value) {
    if (value == m_skinName) return;
    m_skinName = value;
    ApplySkin();
    AdjustBounds();
    Invalidate();
}

void TKQCheckControl::SetChecked(bool value) {
    if (m_checked == value) return;
    m_checked = value;
    Invalidate();
}

void TKQCheckControl::SetShadow(bool value) {
    if (m_shadow == value) return;
    m_shadow = value;
    Invalidate();
}

void TKQCheckControl::SetShadowColor(TColor value) {
    if (m_shadowColor == value) return;
    m_shadowColor = value;
    Invalidate();
}

void TKQCheckControl::ApplySkin() {
    QString itemName;
    int partId = 0;
    TKQSkinEngine* engine = SkinEngine();
    m_item = engine && ParseSkinName(m_skinName, itemName, partId) ? engine->FindItem(itemName)
                                                                   : nullptr;
    // The first part's settings come before AdjustBounds because they can change the font and size
    // it measures with. A name that cannot be parsed or found has left m_item null, which switches
    // drawing to the platform mark.
    if (m_item) {
        if (TSkinItemPart* first = m_item->GetPartByIndex(0)) first->ApplyTo(this);
    }
    if (m_skinSizes) AdjustBounds();
    Invalidate();
}

UINT TKQCheckControl::TextFlags() {
    UINT flags = DT_EXPANDTABS | DT_LEFT | DT_TOP;
    if (m_wordWrap) flags |= DT_WORDBREAK;
    if (HandleAllocated() && !IsAcceleratorShown(Handle())) flags |= DT_HIDEPREFIX;
    return flags;
}

// A 13 x 13 mark, Spacing 4 and a caption of 50 x 13 give a width of 13 + 4 + 50 + 1 = 68 and a
// height of max(13, 15) = 15; the extra column holds the right edge of the focus rectangle. With
// WordWrap the current width decides where lines break: 121 leaves 104 for the text.
void TKQCheckControl::AdjustBounds() {
    if (!m_autoSize || (ComponentState() & (csLoading | csReading))) return;
    const HDC dc = CreateCompatibleDC(nullptr);
    const TSize mark = DrawCheck(TRect{}, true);
    const TSize caption =
        MeasureButtonText(dc, Font()->Handle(), Caption(),
                          TRect{0, 0, Width() - mark.cx - m_spacing, 0}, TextFlags());
    DeleteDC(dc);
    SetBounds(Left(), Top(), mark.cx + m_spacing + caption.cx + 1,
              std::max<int>(mark.cy, caption.cy + 2));
}

TSize TKQCheckControl::DrawCheck(const TRect& rect, bool measureOnly) {
    if (!m_item) {
        // Measuring must not call DrawPlatformMark: it is pure virtual, and ApplySkin can get here
        // from the base constructor.
        if (!measureOnly) DrawPlatformMark(Canvas()->Handle(), rect);
        return TSize{kPlatformMark, kPlatformMark};
    }
    TSkinItemState* state =
        m_item->GetStateFor(m_checked ? 0 : 1, Enabled(), m_mouseInClient, Pressed());
    if (!state) return TSize{0, 0};
    if (!measureOnly) {
        if (!m_markAnimator)
            m_markAnimator = std::make_unique<TControlSkinFrameAnimator>(this, true);
        // The state goes in before Frame is read, so that the frame belongs to the look being
        // drawn.
        m_markAnimator->SetState(state);
        state->DrawAt(Canvas(), rect.left, rect.top, nullptr, 0, m_markAnimator->Frame());
    }
    return TSize{state->GetWidth(), state->GetHeight()};
}

void TKQCheckControl::DrawCaption(const TRect& rect, UINT flags) {
    const HDC dc = Canvas()->Handle();
    const HFONT font = Font()->Handle();
    const QString caption = Caption();
    if (!Enabled()) {
        DrawButtonText(dc, font, clBtnShadow, caption, rect, flags);
    } else {
        if (m_shadow && m_shadowColor != clNone) {
            const TRect shadow{rect.left + 1, rect.top + 1, rect.right + 1, rect.bottom + 1};
            DrawButtonText(dc, font, m_shadowColor, caption, shadow, flags);
        }
        DrawButtonText(dc, font, Font()->Color(), caption, rect, flags);
    }
    if (m_hideFocus || !Focused() || caption.isEmpty()) return;
    const TSize text = MeasureButtonText(dc, font, caption, rect, flags);
    Canvas()->Brush().SetColor(Color());
    // Spans the full client height whatever Layout is; for text 50 wide starting at x 17 it runs
    // from 16 to 68.
    DrawFocusRectEx(Canvas(), TRect{rect.left - 1, 0, rect.left + text.cx + 1, ClientHeight()});
}

int TKQCheckControl::PlaceVertically(int size) const {
    switch (m_layout) {
        case tlTop:
            return 0;
        case tlBottom:
            return ClientHeight() - size;
        case tlCenter:
            break;
    }
    // A mark of 13 in a height of 17 starts at 2; one taller than the client area gets a start of
    // zero or less.
    return (ClientHeight() - size) / 2;
}

void TKQCheckControl::Paint() {
    if (!m_fade) m_fade = std::make_unique<TControlSkinFadeAnimator>(this);
    m_fade->SetHotState(Enabled(), m_mouseInClient, Focused(), Pressed());
    TSkinFadePaint paint(m_fade.get(), Canvas(), ClientRect());
    // When Painting is false nothing is drawn and the last rectangles keep their former values;
    // Commit runs either way.
    if (paint.Painting()) {
        const UINT flags = TextFlags();
        const TSize mark = DrawCheck(TRect{}, true);
        const int width = ClientWidth();
        const int markTop = PlaceVertically(mark.cy);
        // At a width of 100 with a 13 pixel mark and Spacing 4, taRightJustify puts the mark at 0
        // to 13 and the caption area at 17 to 100; taLeftJustify puts the caption area at 0 to 83
        // and the mark at 87 to 100.
        TRect area{mark.cx + m_spacing, 0, width, ClientHeight()};
        m_lastMarkRect = TRect{0, markTop, mark.cx, markTop + mark.cy};
        if (m_alignment == taLeftJustify) {
            area = TRect{0, 0, width - mark.cx - m_spacing, ClientHeight()};
            m_lastMarkRect = TRect{width - mark.cx, markTop, width, markTop + mark.cy};
        }
        DrawCheck(m_lastMarkRect, false);
        const TSize text =
            MeasureButtonText(Canvas()->Handle(), Font()->Handle(), Caption(), area, flags);
        const int textTop = PlaceVertically(text.cy);
        m_lastCaptionRect = TRect{area.left, textTop, area.left + text.cx, textTop + text.cy};
        DrawCaption(TRect{area.left, textTop, area.right, textTop + text.cy}, flags);
    }
    paint.Commit();
}

void TKQCheckControl::StopFade() {
    if (m_fade) m_fade->Stop();
}

void TKQCheckControl::SetMouseInClient(bool value) {
    if (m_mouseInClient == value) return;
    m_mouseInClient = value;
    if (Enabled()) Invalidate();
}

void TKQCheckControl::Loaded() {
    // AdjustBounds does nothing while csLoading is set, so the inherited Loaded, which ends
    // loading, has to run first.
    TButtonControl::Loaded();
    ApplySkin();
    AdjustBounds();
}

void TKQCheckControl::CreateWnd() {
    TButtonControl::CreateWnd();
    // UIS_INITIALIZE lets the system choose the cue state from the last input event, so
    // m_hideFocus is read after it and replaces the constructor's value.
    Perform(WM_CHANGEUISTATE, MAKEWPARAM(UIS_INITIALIZE, UISF_HIDEFOCUS | UISF_HIDEACCEL), 0);
    m_hideFocus = !IsFocusRectShown(Handle());
}

void TKQCheckControl::MouseMove(TShiftState shift, int x, int y) {
    const TRect client = ClientRect();
    // Tested by coordinates, since a captured mouse also reports moves outside the client area.
    SetMouseInClient(x >= client.left && y >= client.top && x < client.right && y < client.bottom);
    TCustomControl::MouseMove(shift, x, y);
}

void TKQCheckControl::KeyDown(WORD& key, TShiftState shift) {
    if (key == VK_SPACE) SetPressed(true);
    TCustomControl::KeyDown(key, shift);
}

void TKQCheckControl::KeyUp(WORD& key, TShiftState shift) {
    // Space clicks only if a press is still standing; disabling the control in between clears it.
    if (key == VK_SPACE && Pressed()) {
        SetPressed(false);
        SpaceReleased();
    }
    TCustomControl::KeyUp(key, shift);
}

void TKQCheckControl::DoExit() {
    TButtonControl::DoExit();
    Update();
}

void TKQCheckControl::CMMouseEnter(TMessage& message) {
    SetMouseInClient(true);
    TButtonControl::Dispatch(message);
}

void TKQCheckControl::CMMouseLeave(TMessage& message) {
    SetMouseInClient(false);
    TButtonControl::Dispatch(message);
}

void TKQCheckControl::CMEnabledChanged(TMessage& message) {
    TButtonControl::Dispatch(message);
    if (!Enabled()) SetPressed(false);
    StopFade();
    Invalidate();
}

void TKQCheckControl::CMFontChanged(TMessage& message) {
    TButtonControl::Dispatch(message);
    StopFade();
    AdjustBounds();
}

void TKQCheckControl::CMTextChanged(TMessage& message) {
    TButtonControl::Dispatch(message);
    AdjustBounds();
    StopFade();
    Invalidate();
}

void TKQCheckControl::CMSkinChanged(TMessage& message) {
    TButtonControl::Dispatch(message);
    // m_item is a plain pointer got from the engine, so it is looked up again when the skin
    // changes.
    ApplySkin();
}

void TKQCheckControl::WMUpdateUIState(TMessage& message) {
    TButtonControl::Dispatch(message);
    const WORD action = LOWORD(message.WParam);
    if (action != UIS_SET && action != UIS_CLEAR) return;
    // UIS_CLEAR with UISF_HIDEFOCUS lets the focus rectangle show. A message about UISF_HIDEACCEL
    // alone leaves the flag but still repaints, as TextFlags reads that state.
    if (HIWORD(message.WParam) & UISF_HIDEFOCUS) m_hideFocus = action == UIS_SET;
    Invalidate();
}

// ---- TKQCheckBox ----

TKQCheckBox::TKQCheckBox(TComponent* owner) : TKQCheckControl(owner, kDefaultSkinName, true) {}

bool TKQCheckBox::IsSkinNameStored() const {
    QString itemName;
    int partId = 0;
    ParseSkinName(SkinName(), itemName, partId);
    // Only the item name is compared, so the default item with a part id still counts as the
    // default.
    return itemName != kDefaultSkinName;
}

void TKQCheckBox::Click() {
    Toggle();
    TKQCheckControl::Click();
}

void TKQCheckBox::Toggle() {
    SetChecked(!Checked());
}

void TKQCheckBox::AccelPressed() {
    SetFocus();
    SetChecked(!Checked());
}

void TKQCheckBox::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TCustomControl::MouseDown(button, shift, x, y);
    // Enabled is tested after the inherited call, since an OnMouseDown handler run there may have
    // disabled the box.
    if (button != mbLeft || !Enabled()) return;
    SetFocus();
    SetPressed(true);
}

// The box toggles wherever the left button is released after it pressed the box.
void TKQCheckBox::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    if (button == mbLeft && Enabled()) {
        // Released before Click, so an OnClick handler finds the box no longer pressed and, as
        // Click toggles first, already in its new state.
        SetPressed(false);
        Click();
    }
    TCustomControl::MouseUp(button, shift, x, y);
}

void TKQCheckBox::DrawPlatformMark(HDC dc, const TRect& rect) {
    DrawCheckBoxGlyph(this, dc, rect, Transparent(), Checked(), Pressed(), MouseInClient(),
                      Enabled());
}

void RegisterKQCheckBox() {
    RegisterClasses({ClassOf<TKQCheckBox>()});
}
