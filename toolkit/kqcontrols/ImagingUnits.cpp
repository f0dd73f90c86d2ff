/*
 * Ties imaging start-up to an object's lifetime, keeping picture formats registered only while
 * GDI+ is running.
 */
#include "kqcontrols/ImagingUnits.h"

#include "kqcontrols/ColorBlend.h"
#include "kqcontrols/GPGraphics.h"
#include "kqcontrols/GPObjects.h"

TImagingUnits::TImagingUnits() {
    SelectBlendFunctions();
    StartGdiPlus();
    RegisterGPPictureFormats();
}

TImagingUnits::~TImagingUnits() {
    UnregisterGPPictureFormats();
    StopGdiPlus();
}
