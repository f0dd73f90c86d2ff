// The vector instructions the pixel and text kernels are written for, chosen once at run time:
// 128-bit SSE2, which every x86-64 processor has, or 256-bit AVX2 where the processor has it; or
// none, for the one-at-a-time path the vector paths are tested against. Kernels mark their AVX2
// functions WIN_AVX2 instead of building with -mavx2, so the libraries run on any x86-64.
#pragma once

#include "win/comlite.h"

#define WIN_AVX2 __attribute__((target("avx2")))

namespace win {

enum class VectorWidth { kNone, k128, k256 };

// The widest this processor runs; every kernel uses it unless a test or benchmark forces another.
WIN_API VectorWidth WidestVectorWidth();

}  // namespace win
