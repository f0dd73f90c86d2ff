// The keyboard modifiers of the input event being delivered, so handlers that ask for the shift
// state (as the VCL asks for key states) see the event's own, also for synthesised events.
#pragma once

#include <Qt>

Qt::KeyboardModifiers InputModifiers();
void SetInputModifiers(Qt::KeyboardModifiers modifiers);
// The mouse buttons held as of the last mouse event delivered.
Qt::MouseButtons InputButtons();
void SetInputButtons(Qt::MouseButtons buttons);
// Whether the last input event delivered came from the keyboard (else the mouse, or none yet).
bool LastInputFromKeyboard();
void SetLastInputFromKeyboard(bool keyboard);
