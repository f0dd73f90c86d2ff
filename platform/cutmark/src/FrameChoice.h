// How the thumbnail extractor chooses a frame, apart from any stream: which times it looks at for
// each purpose, and how it tells a frame with something on it from a blank one.
//
//   THUMB_FOR_CLIP      how the clip begins: its first frame, unless that is blank (a black
//                       leader or a fade-in), then the first frame that is not blank among those
//                       at kClipStep intervals over the first kClipLookAhead seconds; when all are
//                       blank, the first frame.
//   THUMB_FOR_RESOURCE  what the video shows: of the frames at 10, 30, 50, 70 and 90 per cent of
//                       its length, the one with the most detail (the widest spread of
//                       brightness), the earliest on a tie; a video of unknown length is treated
//                       as for the clip.
#pragma once

#include <vector>

#include "base/media/StreamRecords.h"

inline constexpr double kClipStep = 0.5;       // seconds
inline constexpr double kClipLookAhead = 5.0;  // seconds
inline constexpr double kBlankSpread = 8.0;    // brightness spread below which a frame is blank

// The rule that serves `flag` for a video `length` seconds long (0 when unknown).
int SearchRule(int flag, double length);

// The times the rule looks at in a video `length` seconds long, in order.
std::vector<double> CandidateTimes(int rule, double length);

// The standard deviation of the frame's brightness, sampled on a grid of at most 64 x 64 points.
double BrightnessSpread(const PlanarFrame& frame);

// Whether the candidate with `spread` replaces the best so far (`bestSpread`, negative when
// there is none yet) under the rule.
bool IsBetterCandidate(int rule, double spread, double bestSpread);

// Whether the rule's search can stop at a frame with `spread`.
bool EndsSearch(int rule, double spread);
