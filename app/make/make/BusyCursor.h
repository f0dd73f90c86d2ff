// TBusyCursor: the hourglass on the screen for the life of the guard, the default cursor again
// however the scope ends. The make page and the media editor hold one around their slow steps.
#pragma once

#include "vcl/Forms.h"

class TBusyCursor {
public:
    TBusyCursor() { Screen->SetCursor(crHourGlass); }
    ~TBusyCursor() { Screen->SetCursor(crDefault); }
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};
