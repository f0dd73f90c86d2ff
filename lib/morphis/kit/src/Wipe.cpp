/*
 * Copies columns x0 to x1 - 1 of one row, unblended, from the picture already decided for them.
 */
#include "transitionkit/Wipe.h"

namespace transitionkit::detail {

void CopyDecidedRun(const Frame& frame, std::int32_t y, std::int32_t x0, std::int32_t x1,
                    Decided which) {
    const Picture& source = which == Decided::kA ? frame.a : frame.b;
    CopyRow(frame.out.Row(y) + x0, source.Row(y) + x0, x1 - x0);
}

}  // namespace transitionkit::detail
