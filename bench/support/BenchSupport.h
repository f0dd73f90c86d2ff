// What every benchmark shares: the names scripts/bench pairs into its table, the goals, and
// camera-like photos for the measures whose cost depends on the picture.
//
// A measure is registered as "<measure>/ours" and, where a library does the same work,
// "<measure>/anchor"; the anchor's label names the library. Our side carries its goal as a
// counter: at most `ratio` times the anchor's time, or at most `milliseconds` per iteration.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pixara/Pixara.h"

namespace bench {

// The goal of our side of a measure, shown in the table's last column.
void GoalRatio(benchmark::State& state, double ratio);
void GoalMilliseconds(benchmark::State& state, double milliseconds);

// False, with the run marked failed, when the benchmark's shared input could not be made
// (`failure` says why; empty when it was made).
bool FixtureReady(benchmark::State& state, const std::string& failure);

// Names the library that the anchor side calls, in the table's anchor column.
void Anchor(benchmark::State& state, const char* library);

// A 32-bit picture that decodes, scales and compresses like a camera's photo: soft shapes and
// gradients, fine detail (edges, texture) and sensor noise of a few levels, alpha 255. The same
// seed gives the same picture.
OwnedPicture CameraLikePhoto(int width, int height, unsigned seed = 1);

// How WriteJpeg stores a picture: at half colour resolution (4:2:0, what cameras and most
// programs write) or full (4:4:4), in one scan or progressive (scans that each refine the whole
// picture).
struct JpegForm {
    bool fullColour = false;
    bool progressive = false;
};

// `picture` as a JPEG file at `quality`, written with TurboJPEG; false when it cannot be written.
// A 4000 x 3000 camera-like photo at quality 95 takes about 5 MB, as a camera's does.
bool WriteJpeg(const std::string& path, PixImage* picture, int quality = 95, JpegForm form = {});

// How WriteTiff stores a picture: uncompressed or LZW-compressed, `rowsPerStrip` rows a strip
// (0: libtiff's choice, strips of about 8 KB, as scanners write them).
struct TiffForm {
    bool lzw = false;
    std::uint32_t rowsPerStrip = 0;
};

// `picture` as an 8-bit RGB TIFF file (its alpha left out), written with libtiff; false when it
// cannot be written.
bool WriteTiff(const std::string& path, PixImage* picture, TiffForm form = {});

// The prefix of the allocator settings scripts/bench gives the benches (MALLOC_...): a program a
// bench starts runs without them, with the allocator's defaults, as a person's would.
inline constexpr std::string_view kAllocatorSettings = "MALLOC_";

// Runs the program words[0] (found on PATH, no shell) with the other words as its arguments and
// waits for it; its exit status, or -1 when it could not run or did not exit. `quiet` sends its
// standard output and error to /dev/null. `peakKilobytes`, when given, receives the most memory
// the program held at once: its resident set's high-water mark, read from /proc every millisecond
// while it runs (the system's count at its end, ru_maxrss, starts from the bench's own peak, which
// the program inherits through posix_spawn's shared memory until it starts).
int RunProgram(std::vector<std::string> words, bool quiet = false, long* peakKilobytes = nullptr);

// `seconds` of PAL DVD video (16:9, a moving test picture) and AC-3 sound (a tone) as an MPEG-2
// program stream made by ffmpeg -target pal-dvd; false when ffmpeg fails.
bool WriteDvdTitle(const std::string& path, int seconds);

// dvdauthor's instructions for `mpeg` as the one title of a PAL DVD without menus, 16:9 without
// pan and scan, one AC-3 stereo track at 48 kHz in English: the text the object factory's DVD
// helper writes for the DVD builder's settings.
std::string DvdauthorInstructions(const std::string& mpeg);

}  // namespace bench
