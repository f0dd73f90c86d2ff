// Qt's key codes as the Windows virtual keys the controls expect.
#pragma once

#include <Qt>

#include "win/comlite.h"

// The virtual key of a Qt key (with the keypad modifier for the number pad), 0 when there is
// none.
WORD VirtualKeyOf(int qtKey, Qt::KeyboardModifiers modifiers);
