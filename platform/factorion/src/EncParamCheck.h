// The parameter check's rules: corrects a TEncParams record to what the encoders of its codes
// and its container accept, without changing a code. CCheckEncParams answers ICheckEncParams
// with it; the converter applies it again at Start, so a record that skipped the check still
// opens.
#pragma once

#include "factorion/EncParams.h"

// True when the record was changed.
bool CorrectEncParams(TEncParams& params);

// The frame rate's exact fraction: N000/1001 for the NTSC family of rates, else the rate over a
// denominator that keeps it to within 1/100000.
struct RateFraction {
    int numerator;
    int denominator;
};
RateFraction FrameRateFraction(double framesPerSecond);
