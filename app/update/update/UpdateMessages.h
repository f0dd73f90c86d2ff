// The live update's message boxes: the program's message box with a caption that follows the
// icon of the flags ("Warning", "Error", "Confirm", else "Information"), centred over its owner.
#pragma once

#include <QString>

#include "vcl/Application.h"

class TWinControl;

// The caption for the icon bits of `flags`.
QString UpdateMessageCaption(UINT flags);
// The box over `owner` (no owner: over the active form's monitor); answers the button pressed.
int UpdateMessageBox(TWinControl* owner, const QString& text, UINT flags);
// The box owned by the active form (the main form without one), modal to the whole program;
// the focus goes back where it was afterwards.
int UpdateMessageBoxModal(const QString& text, UINT flags);
