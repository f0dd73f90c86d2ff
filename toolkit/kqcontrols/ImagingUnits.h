// The start-up and end of the imaging units, as a scope object that the program's main and the
// test mains create: the blend forms are chosen, GDI+ starts, and the GDI+ picture classes are
// registered by extension; at the end of the scope the classes are taken off, the animation
// thread ends and GDI+ shuts down.
#pragma once

class TImagingUnits {
public:
    TImagingUnits();
    ~TImagingUnits();
    TImagingUnits(const TImagingUnits&) = delete;
    TImagingUnits& operator=(const TImagingUnits&) = delete;
};
