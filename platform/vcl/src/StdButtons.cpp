/*
 * Implements the push button, check box and radio button on a shared base that tracks presses.
 * Mouse and space bar both drive the pressed state, and a completed press calls Toggle, which the
 * check box overrides to step through its states. State setters repaint and return early when
 * nothing changes, which also keeps a repeated setting from clicking again.
 */
#include <algorithm>

#include "ClassicPaint.h"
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
        // Tracking lasts until the button is released or focus is lost, while the pressed look
        // follows the pointer.
        m_tracking = true;
        SetPressed(true);
    }
    TCustomControl::MouseDown(button, shift, x, y);
}

void TButtonControl::MouseMove(TShiftState shift, int x, int y) {
    // On a button of 75 by 25, dragging to x = 80 lifts it and dragging back presses it again.
    if (m_tracking) SetPressed(x >= 0 && y >= 0 && x < Width() && y < Height());
    TCustomControl::MouseMove(shift, x, y);
}

void TButtonControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    if (button == mbLeft && m_tracking) {
        // All press state is cleared before Toggle, so a click handler that opens a window or
        // moves the focus finds the press already over.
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
    // A release counts only after a press seen here, so a space held down while focus arrives does
    // nothing.
    if (key == VK_SPACE && m_pressed) {
        SetPressed(false);
        Toggle();
    }
    TCustomControl::KeyUp(key, shift);
}

void TButtonControl::DoEnter() {
    Invalidate();
    TCustomControl::DoEnter();
}

void TButtonControl::DoExit() {
    // Losing focus abandons the press: a later mouse or key release finds nothing to complete and
    // does not toggle.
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

// Decides which button Enter goes to. A focused button takes it itself; the default button takes
// it only while no other TButton has the focus, for instance when an edit field has it.
bool TButton::Active() const {
    if (Focused()) return true;
    if (!m_default) return false;
    return !qobject_cast<const TButton*>(FindFocusedControl());
}

void TButton::Click() {
    TButtonControl::Click();
}

void TButton::CMDialogKey(TMessage& message) {
    const WPARAM key = message.WParam;
    const bool takes = (key == VK_RETURN && Active()) || (key == VK_ESCAPE && m_cancel);
    // Only the bare key counts, and a button that cannot take focus lets the message pass on to
    // the base class.
    if (takes && KeyDataToShiftState(message.LParam) == 0 && CanFocus()) {
        Click();
        message.Result = 1;
        return;
    }
    TButtonControl::Dispatch(message);
}

void TButton::Paint() {
    const HDC dc = Canvas()->Handle();
    TRect rect = ClientRect();
    const COLORREF frame = ColorRef(classic::kWindowFrame);
    const COLORREF shadow = ColorRef(classic::kBtnShadow);
    if (Active()) classic::Frame3D(dc, rect, frame, frame, 1);
    if (Pressed()) {
        classic::Frame3D(dc, rect, shadow, shadow, 1);
    } else {
        classic::Frame3D(dc, rect, ColorRef(classic::kBtnHighlight), ColorRef(classic::k3DDkShadow),
                         1);
        classic::Frame3D(dc, rect, ColorRef(classic::k3DLight), shadow, 1);
    }
    classic::FillSolid(dc, rect, ColorRef(Color()));
}

// ---- TCheckBox ----

TCheckBox::TCheckBox(TComponent* owner) : TButtonControl(owner) {
    SetBounds(0, 0, 97, 17);
}

void TCheckBox::SetState(TCheckBoxState value) {
    if (m_state == value) return;
    m_state = value;
    Invalidate();
    // Setting the state from code clicks too, not only the user's press.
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
            // With grayed allowed the cycle is unchecked, grayed, checked, unchecked; without it,
            // grayed is skipped but a grayed box still moves on to checked.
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

void TCheckBox::Paint() {}

// ---- TRadioButton ----

TRadioButton::TRadioButton(TComponent* owner) : TButtonControl(owner) {
    SetBounds(0, 0, 113, 17);
}

void TRadioButton::SetChecked(bool value) {
    if (m_checked == value) return;
    m_checked = value;
    // Only the checked button is a tab stop, so Tab reaches a group at its current choice.
    SetTabStop(value);
    Invalidate();
    if (!value) return;
    if (TWinControl* parent = Parent()) {
        for (int i = 0; i < parent->ControlCount(); ++i) {
            auto* sibling = qobject_cast<TRadioButton*>(parent->Controls(i));
            // Switching a sibling off returns before its own loop and click, so this neither
            // recurses nor fires the sibling's handler.
            if (sibling && sibling != this) sibling->SetChecked(false);
        }
    }
    // Comes last, so the handler sees the siblings already off.
    Click();
}

void TRadioButton::Paint() {}
