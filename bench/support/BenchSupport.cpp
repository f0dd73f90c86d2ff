/*
 * Makes the inputs the benchmarks work on, starts outside programs for them, and marks goals and
 * anchors on a benchmark's state. A photo is painted in memory from a seed, and the JPEG and TIFF
 * writers then read it as four-byte B, G, R, A pixels in rows stored bottom-up. The DVD title
 * comes from ffmpeg through RunProgram, which also measures a child's peak memory. Library and
 * child-process failures are reported as false or -1, so callers have to test each result.
 */
#include "BenchSupport.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <tiffio.h>
#include <turbojpeg.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace bench {

void GoalRatio(benchmark::State& state, double ratio) {
    state.counters["goal_ratio"] = ratio;
}

void GoalMilliseconds(benchmark::State& state, double milliseconds) {
    state.counters["goal_ms"] = milliseconds;
}

// SkipWithError marks the run but does not leave the benchmark's function, so a caller has to
// return by itself when this answers false.
bool FixtureReady(benchmark::State& state, const std::string& failure) {
    if (!failure.empty()) state.SkipWithError(failure.c_str());
    return failure.empty();
}

void Anchor(benchmark::State& state, const char* library) {
    state.SetLabel(library);
}

namespace {

// Adding 0.5 before the cast rounds to the nearest level: 99.6 becomes 100. A level of exactly 255
// becomes 255.5, which still truncates to 255.
std::uint8_t Clamp(double level) {
    return static_cast<std::uint8_t>(level < 0 ? 0 : level > 255 ? 255 : level + 0.5);
}

// A few soft discs and stripes over a sky-like gradient: shapes with edges at every angle.
struct Scene {
    // Centre and radius are in pixels, the colours in levels from 0 to 255.
    struct Disc {
        double x, y, radius, blue, green, red;
    };
    std::vector<Disc> discs;

    // Radii run from 3 to 18 percent of the shorter side, so 90 to 540 pixels in a 4000 x 3000
    // picture. The braces fix the order of the six draws for each disc; reordering them changes
    // the picture a seed gives.
    Scene(int width, int height, std::mt19937& random) {
        std::uniform_real_distribution<double> unit(0, 1);
        for (int i = 0; i < 24; ++i)
            discs.push_back({unit(random) * width, unit(random) * height,
                             (0.03 + 0.15 * unit(random)) * std::min(width, height),
                             255 * unit(random), 255 * unit(random), 255 * unit(random)});
    }
};

// The bench's environment without its allocator settings.
std::vector<char*> ProgramEnvironment() {
    // The entries point into the environment's own strings and are not copies, so the list is good
    // only while the environment stays unchanged.
    std::vector<char*> variables;
    for (char** variable = environ; *variable; ++variable)
        if (!std::string_view(*variable).starts_with(kAllocatorSettings))
            variables.push_back(*variable);
    // posix_spawnp finds the end of the list by this null entry.
    variables.push_back(nullptr);
    return variables;
}

}  // namespace

// Answers an empty picture when none can be allocated. One generator feeds first the scene and
// then the noise table, so adding a draw to either changes every photo.
OwnedPicture CameraLikePhoto(int width, int height, unsigned seed) {
    OwnedPicture picture = NewPicture(width, height);
    if (!picture) return picture;
    std::mt19937 random(seed);
    const Scene scene(width, height, random);
    std::normal_distribution<float> sensor(0.0f, 4.0f);
    // The table's size is a power of two, so masking an index with 4095 wraps it around. Drawing
    // 4096 samples once is much cheaper than drawing several for each pixel.
    std::vector<float> noise(4096);
    for (float& value : noise) value = sensor(random);
    std::size_t next = 0;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = PixBits(picture.get()) + std::size_t(PixStride(picture.get())) * y;
        const double v = double(y) / height;
        for (int x = 0; x < width; ++x) {
            const double u = double(x) / width;
            // Gradient, then a fine texture like foliage or fabric.
            double blue = 170 - 60 * v + 12 * std::sin(x * 0.37) * std::cos(y * 0.29);
            double green = 120 + 50 * u - 30 * v + 10 * std::sin((x + 2 * y) * 0.21);
            double red = 90 + 80 * u * v + 8 * std::cos((3 * x - y) * 0.17);
            // Each disc covers 70 percent of what lies under it, so the texture still shows
            // through. Where two discs overlap, 0.3 x 0.3 = 9 percent of the background is left.
            for (const Scene::Disc& disc : scene.discs) {
                const double dx = x - disc.x, dy = y - disc.y;
                if (dx * dx + dy * dy < disc.radius * disc.radius) {
                    blue = 0.3 * blue + 0.7 * disc.blue;
                    green = 0.3 * green + 0.7 * disc.green;
                    red = 0.3 * red + 0.7 * disc.red;
                }
            }
            // All three channels share this grain, and blue and red each add a second sample from
            // elsewhere in the table. With next at 10, the grain is entry 10, next becomes 11, and
            // blue adds entry 77 and red entry 143.
            const float grain = noise[next++ & 4095];
            row[4 * x] = Clamp(blue + grain + noise[(next * 7) & 4095]);
            row[4 * x + 1] = Clamp(green + grain);
            row[4 * x + 2] = Clamp(red + grain + noise[(next * 13) & 4095]);
            row[4 * x + 3] = 255;
        }
        // Without this step, a picture 4096 pixels wide would start every row at the same table
        // entry, and its noise would stand in vertical stripes.
        next += 1237;  // a different noise phase on every row
    }
    return picture;
}

bool WriteJpeg(const std::string& path, PixImage* picture, int quality, JpegForm form) {
    const std::unique_ptr<void, int (*)(tjhandle)> handle(tjInitCompress(), tjDestroy);
    if (!handle || !picture) return false;
    // A null buffer makes TurboJPEG allocate the output itself, which is why tjFree and not free
    // releases it.
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    if (tjCompress2(handle.get(), PixBits(picture), PixWidth(picture), PixStride(picture),
                    PixHeight(picture), TJPF_BGRA, &jpeg, &size,
                    form.fullColour ? TJSAMP_444 : TJSAMP_420, quality,
                    TJFLAG_BOTTOMUP | (form.progressive ? TJFLAG_PROGRESSIVE : 0)) != 0)
        return false;
    // The close is checked too, since buffered bytes may reach the disk only then and a full disk
    // can show up there. It runs even after a short write, so the file does not stay open.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    const bool written = file && std::fwrite(jpeg, 1, size, file) == size;
    const bool closed = file && std::fclose(file) == 0;
    tjFree(jpeg);
    return written && closed;
}

bool WriteTiff(const std::string& path, PixImage* picture, TiffForm form) {
    if (!picture) return false;
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    if (!tiff) return false;
    const int width = PixWidth(picture), height = PixHeight(picture);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, form.lzw ? COMPRESSION_LZW : COMPRESSION_NONE);
    // libtiff works out its default from the fields set above, so this has to follow them. A row
    // of 1000 RGB pixels takes 3000 bytes, which puts 2 rows in a strip of 8 KB.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP,
                 form.rowsPerStrip ? form.rowsPerStrip : TIFFDefaultStripSize(tiff, 0));
    std::vector<std::uint8_t> row(std::size_t(width) * 3);
    bool written = true;
    for (int y = 0; y < height && written; ++y) {
        // The picture's rows are stored bottom-up, with B, G, R, A pixels.
        const BYTE* pixel = PixBits(picture) + std::size_t(PixStride(picture)) * (height - 1 - y);
        for (int x = 0; x < width; ++x, pixel += 4) {
            // TIFF wants R, G, B, so bytes 2, 1 and 0 of the pixel are taken in that order and
            // byte 3, the alpha, is dropped.
            row[3 * x] = pixel[2];
            row[3 * x + 1] = pixel[1];
            row[3 * x + 2] = pixel[0];
        }
        written = TIFFWriteScanline(tiff, row.data(), y, 0) == 1;
    }
    TIFFClose(tiff);
    return written;
}

namespace {

// The process's resident set's high-water mark in KiB ("VmHWM:" of /proc/<pid>/status); -1 when
// it cannot be read.
long HighWaterKilobytes(pid_t process) {
    // stol skips the blanks after the label and stops at the unit. A child that has ended but has
    // not been waited for has no such line, so the answer is then -1.
    std::ifstream status("/proc/" + std::to_string(process) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

}  // namespace

// The words are taken by value because argv needs writable strings that live until the spawn has
// returned.
int RunProgram(std::vector<std::string> words, bool quiet, long* peakKilobytes) {
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // These redirections are carried out in the child, so the bench's own output is untouched.
    if (quiet) {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    pid_t child = 0;
    int status = 0;
    // The temporary environment list lives until the end of this whole expression, by which time
    // posix_spawnp has read it.
    const bool started = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(),
                                      ProgramEnvironment().data()) == 0;
    posix_spawn_file_actions_destroy(&actions);
    long peak = -1;
    pid_t ended = 0;
    // waitpid answers 0 while the child runs, and its id once it has ended and been reaped. A
    // reading of -1 cannot lower the peak, because the larger value is kept.
    while (started && peakKilobytes && (ended = waitpid(child, &status, WNOHANG)) == 0) {
        peak = std::max(peak, HighWaterKilobytes(child));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (started && !peakKilobytes) ended = waitpid(child, &status, 0);
    const bool ran = started && ended == child;
    if (peakKilobytes) *peakKilobytes = ran ? peak : -1;
    // A child ended by a signal has no exit status and gives -1, like one that never started.
    return ran && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Both generated sources are endless, so the -t after them is what ends the file. An existing file
// at the path is overwritten.
bool WriteDvdTitle(const std::string& path, int seconds) {
    return RunProgram({"ffmpeg",  "-nostdin",
                       "-v",      "error",
                       "-f",      "lavfi",
                       "-i",      "testsrc2=size=720x576:rate=25",
                       "-f",      "lavfi",
                       "-i",      "sine=frequency=440:sample_rate=48000",
                       "-t",      std::to_string(seconds),
                       "-target", "pal-dvd",
                       "-aspect", "16:9",
                       "-y",      path}) == 0;
}

// The PAL, 16:9 and AC-3 attributes describe the kind of stream WriteDvdTitle makes, so a change
// of format there needs one here.
std::string DvdauthorInstructions(const std::string& mpeg) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<dvdauthor>\n"
           "  <vmgm>\n"
           "    <menus>\n"
           "      <video format=\"pal\"/>\n"
           "    </menus>\n"
           "  </vmgm>\n"
           "  <titleset>\n"
           "    <titles>\n"
           "      <video format=\"pal\" aspect=\"16:9\" widescreen=\"nopanscan\"/>\n"
           "      <audio format=\"ac3\" channels=\"2\" samplerate=\"48khz\" lang=\"en\"/>\n"
           "      <pgc>\n"
           "        <vob file=\"" +
           mpeg +
           "\"/>\n"
           "      </pgc>\n"
           "    </titles>\n"
           "  </titleset>\n"
           "</dvdauthor>\n";
}

}  // namespace bench
