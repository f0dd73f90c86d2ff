// PixScale, PixResample and ippResize: the scaler of Scale.h between two pictures; a non-zero
// filter or mode asks for the thumbnail quality.
#include "Picture.h"
#include "Scale.h"
#include "win/guard.h"

namespace {

INT ScaleInto(PixImage* source, PixImage* target, INT filter) {
    PixelView from, to;
    if (!ViewOf32(source, from) || !ViewOf32(target, to)) return 0;
    if (source == target) return 1;
    return ScalePixels(from, to, filter != 0) ? 1 : 0;
}

}  // namespace

extern "C" {

INT PixScale(PixImage* source, PixImage* target, INT filter) {
    return win::GuardedCall(0, [&] { return ScaleInto(source, target, filter); });
}

INT PixResample(PixImage* target, PixImage* source, INT mode) {
    return win::GuardedCall(0, [&] { return ScaleInto(source, target, mode); });
}

INT ippResize(PixImage* source, PixImage* target, INT mode) {
    return win::GuardedCall(0, [&] { return ScaleInto(source, target, mode); });
}
}
