#include "make/rules/CropButtons.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kGap = 4;

// The view coordinate of a picture coordinate.
int ToView(int picture, double scale) {
    const double factor = scale > 0.0 && std::isfinite(scale) ? scale : 1.0;
    return static_cast<int>(std::nearbyint(picture / factor));
}

// Whether both buttons lie wholly inside the view.
bool InView(const TCropButtonsPlace& place, const TCropButtonsInput& input) {
    const int right = std::max(place.CancelLeft, place.DoneLeft) + input.ButtonWidth;
    const int bottom = std::max(place.CancelTop, place.DoneTop) + input.ButtonHeight;
    return std::min(place.CancelLeft, place.DoneLeft) >= input.ViewLeft &&
           std::min(place.CancelTop, place.DoneTop) >= input.ViewTop && right <= input.ViewRight &&
           bottom <= input.ViewBottom;
}

// "Cancel" with "Done" to its right, the pair ending `right`.
TCropButtonsPlace SideBySide(int right, int top, const TCropButtonsInput& input) {
    const int doneLeft = right - input.ButtonWidth;
    return {doneLeft - kGap - input.ButtonWidth, top, doneLeft, top};
}

}  // namespace

TCropButtonsPlace PlaceCropButtons(const TCropButtonsInput& input) {
    const int x = ToView(input.Crop.Right, input.ScaleX) + input.ViewLeft + input.LetterboxX;
    const int y = ToView(input.Crop.Bottom, input.ScaleY) + input.ViewTop + input.LetterboxY;
    const TCropButtonsPlace below = SideBySide(x, y + kGap, input);
    if (InView(below, input)) return below;
    TCropButtonsPlace right;
    right.CancelLeft = x + kGap;
    right.CancelTop = std::max(y - 2 * input.ButtonHeight - kGap, input.ViewTop);
    right.DoneLeft = right.CancelLeft;
    right.DoneTop = right.CancelTop + input.ButtonHeight + kGap;
    if (InView(right, input)) return right;
    // Inside the crop, clear of the handle on its corner.
    const int clear = kGap + input.HandleSize / 2;
    return SideBySide(x - clear, y - clear - input.ButtonHeight, input);
}
