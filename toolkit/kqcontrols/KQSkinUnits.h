// The start-up and end of the skin units, as a scope object that the program's main and the skin
// test mains create after TImagingUnits: the one skin engine (component "SkinEngine") is made,
// and SkinEngine() answers it until the end of the scope, which stops the animation clock and then
// frees it. The skin image list is registered for form files.
#pragma once

class TSkinUnits {
public:
    TSkinUnits();
    ~TSkinUnits();
    TSkinUnits(const TSkinUnits&) = delete;
    TSkinUnits& operator=(const TSkinUnits&) = delete;
};
