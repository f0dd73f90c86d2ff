/*
 * Supplies the separate decisions of a frame search. SearchRule settles the rule that the others
 * take, CandidateTimes lists where to look, and the spread measured for each frame decides whether
 * it replaces the best and whether to stop.
 */
#include "FrameChoice.h"

#include <algorithm>
#include <cmath>

#include "base/resource/MediaFileInterfaces.h"

int SearchRule(int flag, double length) {
    return flag == THUMB_FOR_RESOURCE && length > 0.0 ? THUMB_FOR_RESOURCE : THUMB_FOR_CLIP;
}

std::vector<double> CandidateTimes(int rule, double length) {
    std::vector<double> times;
    if (rule == THUMB_FOR_RESOURCE) {
        for (double share : {0.1, 0.3, 0.5, 0.7, 0.9}) times.push_back(share * length);
        return times;
    }
    const double end = length > 0.0 ? std::min(length, kClipLookAhead) : kClipLookAhead;
    // The end is exclusive: a length of 2 gives 0, 0.5, 1 and 1.5.
    for (int step = 0; step == 0 || step * kClipStep < end; ++step)
        times.push_back(step * kClipStep);
    return times;
}

double BrightnessSpread(const PlanarFrame& frame) {
    if (!frame.y || frame.width <= 0 || frame.height <= 0) return 0.0;
    const int columns = std::min(frame.width, 64);
    const int rows = std::min(frame.height, 64);
    double sum = 0.0;
    double squares = 0.0;
    for (int row = 0; row < rows; ++row) {
        const BYTE* line =
            frame.y + static_cast<long long>(row * frame.height / rows) * frame.yStride;
        for (int column = 0; column < columns; ++column) {
            const double value = line[column * frame.width / columns];
            sum += value;
            squares += value * value;
        }
    }
    const double count = static_cast<double>(rows) * columns;
    const double mean = sum / count;
    // Rounding can make a flat frame's variance slightly negative, and its square root would be
    // NaN.
    return std::sqrt(std::max(0.0, squares / count - mean * mean));
}

bool IsBetterCandidate(int rule, double spread, double bestSpread) {
    if (bestSpread < 0.0) return true;
    if (rule == THUMB_FOR_RESOURCE) return spread > bestSpread;
    // For the clip the first frame stays unless a later one is the first that is not blank.
    return bestSpread < kBlankSpread && spread >= kBlankSpread;
}

bool EndsSearch(int rule, double spread) {
    // The resource rule needs every candidate to find the widest spread.
    return rule != THUMB_FOR_RESOURCE && spread >= kBlankSpread;
}
