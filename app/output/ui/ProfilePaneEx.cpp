/*
 * Makes a profile pane take the keyboard focus on a mouse press, or on a move that leaves
 * FocusIndex() at zero or above.
 */
#include "output/ui/ProfilePaneEx.h"

#include "vcl/ClassRegistry.h"

TProfilePaneEx::TProfilePaneEx(TComponent* owner) : TProfilePane(owner) {
    SetControlStyle(ControlStyle() | csCaptureMouse | csDoubleClicks);
}

void TProfilePaneEx::TakeFocus() {
    if (CanFocus() && !Focused()) SetFocus();
}

void TProfilePaneEx::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TakeFocus();
    TProfilePane::MouseDown(button, shift, x, y);
}

void TProfilePaneEx::MouseMove(TShiftState shift, int x, int y) {
    TProfilePane::MouseMove(shift, x, y);
    if (FocusIndex() >= 0) TakeFocus();
}

void TProfilePaneEx::Dispatch(TMessage& message) {
    // Msg alone is not enough: a message of another family with an equal number still goes to the
    // base class.
    if (message.Family == mfWindow &&
        (message.Msg == CN_KEYDOWN || message.Msg == CN_KEYUP || message.Msg == CN_CHAR))
        return;
    TProfilePane::Dispatch(message);
}

void RegisterProfilePaneEx() {
    RegisterClass(ClassOf<TProfilePaneEx>());
}
