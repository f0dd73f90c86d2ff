/*
 * A radio button that is exclusive among the siblings sharing its parent and GroupIndex. Mouse and
 * space bar both end in Click, which checks the button through SetChecked, and that clears the
 * others.
 */
#include "kqcontrols/KQRadioButton.h"

#include "vcl/ClassRegistry.h"

TKQRadioButton::TKQRadioButton(TComponent* owner)
    : TKQCheckControl(owner, kDefaultSkinName, false) {}

void TKQRadioButton::SetChecked(bool value) {
    if (value == Checked()) return;
    // The tab stop follows the check.
    SetTabStop(value);
    TKQCheckControl::SetChecked(value);
    // Unchecking ends here, so the SetChecked(false) calls made below do not walk the siblings
    // again.
    if (!value || !Parent()) return;
    TWinControl* parent = Parent();
    for (int i = 0; i < parent->ControlCount(); ++i) {
        auto* other = qobject_cast<TKQRadioButton*>(parent->Controls(i));
        if (other && other != this && other->GroupIndex() == m_groupIndex) other->SetChecked(false);
    }
}

void TKQRadioButton::Click() {
    // Checked first, so whatever the base click runs sees the new state.
    SetChecked(true);
    TKQCheckControl::Click();
}

// Only the left button of an enabled radio button is handled (no OnMouseDown otherwise).
void TKQRadioButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if (button != mbLeft || !Enabled()) return;
    SetFocus();
    SetPressed(true);
    TCustomControl::MouseDown(button, shift, x, y);
}

void TKQRadioButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    TCustomControl::MouseUp(button, shift, x, y);
    // A release counts only after a press that this button accepted.
    if (button != mbLeft || !Enabled() || !Pressed()) return;
    SetPressed(false);
    if (!Checked()) Click();
}

void TKQRadioButton::SpaceReleased() {
    if (!Checked()) Click();
}

// The classic radio mark: inactive when disabled, else checked while pressed or checked.
void TKQRadioButton::DrawPlatformMark(HDC dc, const TRect& rect) {
    UINT state = DFCS_BUTTONRADIO;
    if (!Enabled())
        state |= DFCS_INACTIVE;
    else if (Pressed() || Checked())
        state |= DFCS_CHECKED;
    // DrawFrameControl takes a non-const rectangle, hence the copy.
    TRect mark = rect;
    DrawFrameControl(dc, &mark, DFC_BUTTON, state);
}

void RegisterKQRadioButton() {
    RegisterClasses({ClassOf<TKQRadioButton>()});
}
