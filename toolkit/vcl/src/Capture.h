// The mouse capture's side that only the controls use: where a control's mouse messages go while
// a hidden receiver holds the capture, and forgetting a control that is being destroyed.
#pragma once

#include "vcl/Handles.h"

class TControl;

// The hidden receiver that holds the capture, or null (none, or a control holds it).
HWND HiddenCaptureWindow();
// Drops the capture of a control being destroyed, without messages to it.
void ForgetCaptureControl(TControl* control);
