/*
 * Makes the rounded shape smaller by the inset on both sides, then shifts it: width 100, inset 2
 * gives 96, moved by 2.
 */
#include "shell/FormRegion.h"

#include "gdi/Gdi.h"
#include "kqcontrols/KQSkinForm.h"

HRGN RoundedFormRegion(int width, int height, int corner, int inset) {
    TSkinFormShape shape;
    shape.SetShapeType(fstRoundRect);
    shape.SetValue1(corner);
    shape.SetValue2(corner);
    HRGN region = shape.CreateRegion(width - 2 * inset, height - 2 * inset, nullptr);
    OffsetRgn(region, inset, inset);
    return region;
}
