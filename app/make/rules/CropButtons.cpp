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

}  // namespace

TCropButtonsPlace PlaceCropButtons(const TCropButtonsInput& input) {
    const int x = ToView(input.Crop.Right, input.ScaleX) + input.ViewLeft + input.LetterboxX;
    const int y = ToView(input.Crop.Bottom, input.ScaleY) + input.ViewTop + input.LetterboxY;
    TCropButtonsPlace place;
    place.CancelLeft = x - 2 * input.ButtonWidth - kGap;
    place.CancelTop = y + kGap;
    if (place.CancelLeft >= 0 && place.CancelTop <= input.ViewBottom - input.ButtonHeight) {
        place.DoneLeft = place.CancelLeft + input.ButtonWidth + kGap;
        place.DoneTop = place.CancelTop;
        return place;
    }
    place.CancelLeft = x + kGap;
    place.CancelTop = std::max(y - 2 * input.ButtonHeight - kGap, 0);
    place.DoneLeft = place.CancelLeft;
    place.DoneTop = place.CancelTop + input.ButtonHeight + kGap;
    return place;
}
