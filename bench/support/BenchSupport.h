// What every benchmark shares: the names scripts/bench pairs into its table, the goals, and
// camera-like photos for the measures whose cost depends on the picture.
//
// A measure is registered as "<measure>/ours" and, where a library does the same work,
// "<measure>/anchor"; the anchor's label names the library. Our side carries its goal as a
// counter: at most `ratio` times the anchor's time, or at most `milliseconds` per iteration.
#pragma once

#include <benchmark/benchmark.h>

#include <string>

#include "pixara/Pixara.h"

namespace bench {

// The goal of our side of a measure, shown in the table's last column.
void GoalRatio(benchmark::State& state, double ratio);
void GoalMilliseconds(benchmark::State& state, double milliseconds);

// Names the library that the anchor side calls, in the table's anchor column.
void Anchor(benchmark::State& state, const char* library);

// A 32-bit picture that decodes, scales and compresses like a camera's photo: soft shapes and
// gradients, fine detail (edges, texture) and sensor noise of a few levels, alpha 255. The same
// seed gives the same picture.
OwnedPicture CameraLikePhoto(int width, int height, unsigned seed = 1);

// `picture` as a JPEG file at `quality` (4:2:0), written with TurboJPEG; false when it cannot be
// written. A 4000 x 3000 camera-like photo at quality 95 takes about 5 MB, as a camera's does.
bool WriteJpeg(const std::string& path, PixImage* picture, int quality = 95);

}  // namespace bench
