// Where the media editor's two crop buttons ("Cancel" and "Done") float: at the crop rectangle's
// bottom-right corner and always inside the view, so that they cover none of the editor's other
// controls (the effect grid beside the view, the play bar and tools below it): below the corner
// and to its left when there is room, else to its right and above it, else inside the crop. The
// editor moves the buttons there after each change of the crop overlay; it needs no window.
#pragma once

#include "make/rules/ClipOrientation.h"

// The crop and the view it is drawn in, in the dialog's coordinates.
struct TCropButtonsInput {
    // The crop rectangle in the overlay's picture coordinates.
    TCropRect Crop;
    // Picture pixels per view pixel, across and down.
    double ScaleX = 1.0;
    double ScaleY = 1.0;
    // The view's edges, and the picture's offset inside the view.
    int ViewLeft = 0;
    int ViewTop = 0;
    int ViewRight = 0;
    int ViewBottom = 0;
    int LetterboxX = 0;
    int LetterboxY = 0;
    // The size of each button.
    int ButtonWidth = 0;
    int ButtonHeight = 0;
    // The side of the crop's square handles, centred on its corners and the middles of its edges.
    int HandleSize = 0;
};

// The top-left corners of the two buttons.
struct TCropButtonsPlace {
    int CancelLeft = 0;
    int CancelTop = 0;
    int DoneLeft = 0;
    int DoneTop = 0;
    bool operator==(const TCropButtonsPlace&) const = default;
};

// With the crop's bottom-right corner at (x, y) in the dialog: "Cancel" at
// (x - 2 x width - 4, y + 4) with "Done" 4 pixels to its right, ending at x; when that leaves the
// view, "Cancel" at (x + 4, y - 2 x height - 4, not above the view) with "Done" 4 pixels below
// it; when that leaves the view too (a crop that reaches the view's right edge and its bottom),
// the two side by side inside the crop, ending 4 pixels left of and above the corner's handle.
// A scale that is not positive counts as 1.
TCropButtonsPlace PlaceCropButtons(const TCropButtonsInput& input);
