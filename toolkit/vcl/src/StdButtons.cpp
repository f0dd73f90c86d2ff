// The buttons of StdCtrls.h, in the classic look: TButtonControl (pressed by mouse, Space or its
// accelerator), TButton (default and cancel buttons, modal results), TCheckBox and TRadioButton.
#include <algorithm>

#include "ClassicPaint.h"
#include "StockText.h"
#include "vcl/StdCtrls.h"

// ---- TButtonControl ----

TButtonControl::TButtonControl(TComponent* owner) : TCustomControl(owner) {
    // The press is tracked here, so the base class neither clicks nor turns a quick second press
    // into a double click.
    SetControlStyle((ControlStyle() | csSetCaption) & ~(csClickEvents | csDoubleClicks));
    SetTabStop(true);
    setFocusPolicy(Qt::StrongFocus);
}

void TButtonControl::SetPressed(bool value) {
    if (m_pressed == value) return;
    m_pressed = value;
    Invalidate();
}

void TButtonControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if (button == mbLeft) {
        if (CanFocus() && !Focused()) SetFocus();
        m_tracking = true;
        SetPressed(true);
    }
    TCustomControl::MouseDown(button, shift, x, y);
}

void TButtonControl::MouseMove(TShiftState shift, int x, int y) {
    if (m_tracking) SetPressed(x >= 0 && y >= 0 && x < Width() && y < Height());
    TCustomControl::MouseMove(shift, x, y);
}

void TButtonControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    if (button == mbLeft && m_tracking) {
        m_tracking = false;
        const bool inside = x >= 0 && y >= 0 && x < Width() && y < Height();
        SetPressed(false);
        if (inside) Toggle();
    }
    TCustomControl::MouseUp(button, shift, x, y);
}

void TButtonControl::KeyDown(WORD& key, TShiftState shift) {
    if (key == VK_SPACE && shift == 0) SetPressed(true);
    TCustomControl::KeyDown(key, shift);
}

void TButtonControl::KeyUp(WORD& key, TShiftState shift) {
    if (key == VK_SPACE && m_pressed) {
        SetPressed(false);
        Toggle();
    }
    TCustomControl::KeyUp(key, shift);
}

void TButtonControl::AccelPressed() {
    SetFocus();
    if (Focused()) Toggle();
}

void TButtonControl::CMDialogChar(TMessage& message) {
    if (stocktext::IsAccel(char16_t(message.WParam), Caption()) && CanFocus()) {
        AccelPressed();
        message.Result = 1;
        return;
    }
    TCustomControl::Dispatch(message);
}

void TButtonControl::DoEnter() {
    Invalidate();
    TCustomControl::DoEnter();
}

void TButtonControl::DoExit() {
    m_tracking = false;
    SetPressed(false);
    Invalidate();
    TCustomControl::DoExit();
}

// ---- TButton ----

TButton::TButton(TComponent* owner) : TButtonControl(owner) {
    SetBounds(0, 0, 75, 25);
}

void TButton::SetDefault(bool value) {
    if (m_default == value) return;
    m_default = value;
    Invalidate();
}

bool TButton::Active() const {
    if (Focused()) return true;
    if (!m_default) return false;
    return !qobject_cast<const TButton*>(FindFocusedControl());
}

void TButton::Click() {
    if (m_modalResult != mrNone) {
        if (TCustomForm* form = GetParentForm(this)) form->SetModalResult(m_modalResult);
    }
    TButtonControl::Click();
}

void TButton::CMDialogKey(TMessage& message) {
    const WPARAM key = message.WParam;
    const bool takes = (key == VK_RETURN && Active()) || (key == VK_ESCAPE && m_cancel);
    if (takes && KeyDataToShiftState(message.LParam) == 0 && CanFocus()) {
        Click();
        message.Result = 1;
        return;
    }
    TButtonControl::Dispatch(message);
}

// The classic face: a black frame when Enter would click it, then the raised face (a flat grey
// frame while pressed), the caption (one pixel down and right while pressed) and, with the focus,
// the dotted focus rectangle inside the face.
void TButton::Paint() {
    const HDC dc = Canvas()->Handle();
    RECT rect = ClientRect();
    if (Active()) {
        FrameRect(dc, &rect, GetSysColorBrush(COLOR_WINDOWFRAME));
        rect = RECT{rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1};
    }
    if (Pressed()) {
        FrameRect(dc, &rect, GetSysColorBrush(COLOR_BTNSHADOW));
        classic::FillSolid(dc, RECT{rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1},
                           ColorRef(Color()));
    } else {
        // White outermost, as the classic push button has it (an edge drawn raised puts the
        // light grey outside).
        RECT face = rect;
        classic::Frame3D(dc, face, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_3DDKSHADOW),
                         1);
        classic::Frame3D(dc, face, GetSysColor(COLOR_3DLIGHT), GetSysColor(COLOR_BTNSHADOW), 1);
        classic::FillSolid(dc, face, ColorRef(Color()));
    }
    RECT text = rect;
    if (Pressed()) text = RECT{text.left + 1, text.top + 1, text.right + 1, text.bottom + 1};
    stocktext::Draw(dc, Font()->Handle(), Caption(), text, DT_CENTER | DT_VCENTER | DT_SINGLELINE,
                    ColorRef(Font()->Color()), Enabled());
    if (Focused()) {
        const RECT focus{rect.left + 3, rect.top + 3, rect.right - 3, rect.bottom - 3};
        DrawFocusRect(dc, &focus);
    }
}

namespace {

// Paints a check box or radio button: the 13-pixel mark beside the caption (left of it, or right
// of it for taLeftJustify) and, with the focus, the focus rectangle around the caption.
void PaintCheckMark(TButtonControl& control, HDC dc, UINT kind, UINT state, TAlignment alignment) {
    constexpr int kMark = 13;
    const int width = control.Width();
    const int height = control.Height();
    const int markLeft = alignment == taLeftJustify ? width - kMark : 0;
    RECT mark{markLeft, (height - kMark) / 2, markLeft + kMark, (height - kMark) / 2 + kMark};
    if (!control.Enabled()) state |= DFCS_INACTIVE;
    if (control.Pressed()) state |= DFCS_PUSHED;
    DrawFrameControl(dc, &mark, DFC_BUTTON, kind | state);
    const RECT textRoom = alignment == taLeftJustify ? RECT{0, 0, width - kMark - 4, height}
                                                     : RECT{kMark + 4, 0, width, height};
    const UINT format = DT_SINGLELINE | DT_VCENTER | DT_LEFT;
    const HFONT font = control.Font()->Handle();
    stocktext::Draw(dc, font, control.Caption(), textRoom, format,
                    ColorToRGB(control.Font()->Color()), control.Enabled());
    if (control.Focused() && !control.Caption().isEmpty()) {
        const RECT needed = stocktext::Measure(font, control.Caption(), textRoom, format);
        const int lineHeight = needed.bottom - needed.top;
        const int top = (height - lineHeight) / 2;
        const RECT focus{textRoom.left - 1, top - 1, needed.right + 1, top + lineHeight + 1};
        DrawFocusRect(dc, &focus);
    }
}

}  // namespace

// ---- TCheckBox ----

TCheckBox::TCheckBox(TComponent* owner) : TButtonControl(owner) {
    SetBounds(0, 0, 97, 17);
}

void TCheckBox::SetState(TCheckBoxState value) {
    if (m_state == value) return;
    m_state = value;
    Invalidate();
    Click();
}

void TCheckBox::SetAlignment(TAlignment value) {
    if (m_alignment == value) return;
    m_alignment = value;
    Invalidate();
}

void TCheckBox::Toggle() {
    switch (m_state) {
        case cbUnchecked:
            SetState(m_allowGrayed ? cbGrayed : cbChecked);
            break;
        case cbGrayed:
            SetState(cbChecked);
            break;
        case cbChecked:
            SetState(cbUnchecked);
            break;
    }
}

// A grayed box draws as the three-state box checked grey.
void TCheckBox::Paint() {
    UINT state = m_state == cbUnchecked ? 0 : DFCS_CHECKED;
    if (m_state == cbGrayed) state |= DFCS_BUTTON3STATE;
    PaintCheckMark(*this, Canvas()->Handle(), DFCS_BUTTONCHECK, state, m_alignment);
}

// ---- TRadioButton ----

TRadioButton::TRadioButton(TComponent* owner) : TButtonControl(owner) {
    SetBounds(0, 0, 113, 17);
}

void TRadioButton::SetChecked(bool value) {
    if (m_checked == value) return;
    m_checked = value;
    SetTabStop(value);
    Invalidate();
    if (!value) return;
    if (TWinControl* parent = Parent()) {
        for (int i = 0; i < parent->ControlCount(); ++i) {
            auto* sibling = qobject_cast<TRadioButton*>(parent->Controls(i));
            if (sibling && sibling != this) sibling->SetChecked(false);
        }
    }
    Click();
}

void TRadioButton::Paint() {
    PaintCheckMark(*this, Canvas()->Handle(), DFCS_BUTTONRADIO, m_checked ? DFCS_CHECKED : 0,
                   taRightJustify);
}
