// GUID creation, formatting and comparison.
#pragma once

#include <string>

#include "win/comlite.h"

// Fills `guid` with a new random GUID and returns the same pointer.
GUID* NewGuid(GUID* guid);

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}": upper-case hexadecimal, braces included, 38 units.
std::u16string GuidToString(REFGUID guid);

// True when all 16 bytes are equal.
bool IsSameGuid(REFGUID a, REFGUID b);
