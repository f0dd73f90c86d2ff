// The disc library's DVD-Video image of a 600 MB DVD folder (DVDBurn_FromTreeToImage) beside
// genisoimage run directly with the same arguments, and beside libisofs writing an image of the
// same folder in process, in the same run.
//
// The folder is a real DVD-Video folder made once: ten seconds of PAL DVD video and AC-3 sound
// (ffmpeg -target pal-dvd), copied over and over into one program stream of about 600 MB, authored
// by dvdauthor into VIDEO_TS (genisoimage's DVD-Video layout reads the IFO files, so patterned
// bytes would not do). Every side writes its image into the same folder on the same file system
// and the image is removed between iterations, outside the timing.
//
// The disc library sizes the folder first (genisoimage -print-size), writes the image into a
// temporary file following the progress lines, syncs it to disk and renames it over the target.
// genisoimage run directly ends when its last byte is in the page cache; the anchor's image is
// synced after the timing, so its writing back does not fall into the next measure. Beside it,
// "DvdImage600MB_SyncedGenisoimage" times the library again beside genisoimage followed by fsync
// of its image, the same durable end the library gives. libisofs has no UDF and no DVD-Video
// layout: it writes a plain ISO 9660 image with Rock Ridge of the same files, synced too, as a
// reference of what an image writer in process costs.
//
// Goal: the library at most 1.05 times genisoimage's time (both pairs carry it; the first is
// the plain program's time, the second the like-for-like one). Each iteration writes one image;
// run pinned to one core:
//   taskset -c 6 build-bench/bench/DiscBench --benchmark_repetitions=3
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#ifdef HAVE_LIBISOFS
// libburn is not included, so libisofs declares its burn source itself.
#define LIBISOFS_WITHOUT_LIBBURN
#include <libisofs/libisofs.h>
#endif

#include "BenchSupport.h"
#include "discora/Discora.h"

namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kFolderBytes = 600ll << 20;
constexpr char kLabel[] = "HOLIDAY";
constexpr char16_t kLabel16[] = u"HOLIDAY";
constexpr double kGoalRatio = 1.05;
constexpr int kIterations = 3;

std::int64_t FolderBytes(const fs::path& folder) {
    std::int64_t bytes = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) bytes += std::int64_t(entry.file_size());
    return bytes;
}

// Writes the file's data to disk; false when it cannot be opened or synced.
bool SyncFile(const fs::path& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = fsync(fd) == 0;
    return close(fd) == 0 && synced;
}

// The DVD folder, made once, and the folder the images go to; removed at exit.
struct Fixture {
    fs::path root;
    fs::path dvd;  // holds VIDEO_TS and AUDIO_TS
    std::int64_t bytes = 0;
    std::string failure;

    Fixture() {
        root = fs::temp_directory_path() / ("disc-bench-" + std::to_string(getpid()));
        fs::create_directories(root);
        dvd = root / "dvd";
        const fs::path clip = root / "clip.mpg";
        const fs::path title = root / "title.mpg";
        const fs::path xml = root / "dvd.xml";
        if (!bench::WriteDvdTitle(clip.string(), 10)) {
            failure = "ffmpeg cannot make the DVD clip";
            return;
        }
        const auto copies = std::int64_t(std::ceil(
            double(kFolderBytes) / double(std::max<std::uintmax_t>(fs::file_size(clip), 1))));
        if (bench::RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-stream_loop",
                               std::to_string(copies - 1), "-i", clip.string(), "-c", "copy", "-f",
                               "dvd", "-y", title.string()}) != 0) {
            failure = "ffmpeg cannot join the clip into a title";
            return;
        }
        std::ofstream(xml) << bench::DvdauthorInstructions(title.string());
        if (bench::RunProgram({"dvdauthor", "-o", dvd.string(), "-x", xml.string()}, true) != 0) {
            failure = "dvdauthor cannot author the folder";
            return;
        }
        fs::remove(clip);
        fs::remove(title);
        fs::remove(xml);
        bytes = FolderBytes(dvd);
    }
    ~Fixture() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    // The image files of the sides, beside each other.
    fs::path Image(const char* side) const { return root / (std::string(side) + ".iso"); }
};

Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

// Removes the image of the last iteration outside the timing; `sync` writes it to disk first.
void DropImage(benchmark::State& state, const fs::path& image, bool sync) {
    state.PauseTiming();
    if (sync) SyncFile(image);
    std::error_code ignored;
    fs::remove(image, ignored);
    state.ResumeTiming();
}

void Report(benchmark::State& state, std::int64_t imageBytes) {
    state.SetBytesProcessed(state.iterations() * Shared().bytes);
    state.counters["folder_MB"] = double(Shared().bytes) / (1 << 20);
    state.counters["image_MB"] = double(imageBytes) / (1 << 20);
}

std::int32_t CountProgress(std::int32_t event, std::uint32_t, std::int64_t*, std::int64_t*) {
    static std::int64_t reports = 0;
    if (event == DiscoraEventProgress) ++reports;
    return 0;
}

void ImageOurs(benchmark::State& state) {
    if (!bench::FixtureReady(state, Shared().failure)) return;
    const Fixture& fixture = Shared();
    const fs::path image = fixture.Image("discora");
    const std::u16string folder = fixture.dvd.u16string();
    const std::u16string file = image.u16string();
    std::int64_t imageBytes = 0;
    for (auto _ : state) {
        const std::int32_t result =
            DVDBurn_FromTreeToImage(folder.c_str(), file.c_str(), kLabel16, &CountProgress, 0);
        if (result != DiscoraOk) {
            state.SkipWithError(("the image write failed: " + std::to_string(result)).c_str());
            return;
        }
        imageBytes = std::int64_t(fs::file_size(image));
        DropImage(state, image, false);
    }
    Report(state, imageBytes);
    bench::GoalRatio(state, kGoalRatio);
}

// genisoimage as the disc library starts it for a DVD-Video folder, writing the file itself.
void Genisoimage(benchmark::State& state, bool syncTimed) {
    if (!bench::FixtureReady(state, Shared().failure)) return;
    const Fixture& fixture = Shared();
    const fs::path image = fixture.Image(syncTimed ? "synced" : "genisoimage");
    const std::vector<std::string> command{"genisoimage",  "-dvd-video",        "-udf",  "-V",
                                           kLabel,         "-input-charset",    "utf-8", "-o",
                                           image.string(), fixture.dvd.string()};
    std::int64_t imageBytes = 0;
    for (auto _ : state) {
        if (bench::RunProgram(command, true) != 0 || (syncTimed && !SyncFile(image))) {
            state.SkipWithError("genisoimage failed");
            return;
        }
        imageBytes = std::int64_t(fs::file_size(image));
        DropImage(state, image, !syncTimed);
    }
    Report(state, imageBytes);
    bench::Anchor(state, syncTimed ? "genisoimage+fsync" : "genisoimage");
}

#ifdef HAVE_LIBISOFS
// The folder's entries added under the image's root, in byte order; false when one fails.
bool AddFolder(IsoImage* image, const fs::path& folder) {
    std::vector<fs::path> entries;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        entries.push_back(entry.path());
    std::sort(entries.begin(), entries.end());
    for (const fs::path& entry : entries) {
        const int added =
            fs::is_directory(entry)
                ? iso_tree_add_dir_rec(image, iso_image_get_root(image), entry.c_str())
                : iso_tree_add_node(image, iso_image_get_root(image), entry.c_str(), nullptr);
        if (added < 0) return false;
    }
    return true;
}

// One image of `folder` read from libisofs' burn source into `fd`; false on any failure.
bool WriteLibisofsImage(const fs::path& folder, int fd) {
    IsoImage* image = nullptr;
    if (iso_image_new(kLabel, &image) < 0) return false;
    IsoWriteOpts* options = nullptr;
    burn_source* source = nullptr;
    bool written = AddFolder(image, folder) && iso_write_opts_new(&options, 1) >= 0 &&
                   iso_image_create_burn_source(image, options, &source) >= 0;
    if (written) {
        std::vector<unsigned char> buffer(64 * 2048);
        int count;
        while ((count = source->read_xt(source, buffer.data(), int(buffer.size()))) > 0)
            written = written && write(fd, buffer.data(), std::size_t(count)) == count;
        written = written && count == 0;
        source->free_data(source);
        free(source);
    }
    if (options) iso_write_opts_free(options);
    iso_image_unref(image);
    return written;
}

void ImageLibisofs(benchmark::State& state) {
    if (!bench::FixtureReady(state, Shared().failure)) return;
    if (iso_init() < 0) {
        state.SkipWithError("libisofs does not start");
        return;
    }
    const Fixture& fixture = Shared();
    const fs::path image = fixture.Image("libisofs");
    std::int64_t imageBytes = 0;
    for (auto _ : state) {
        const int fd = open(image.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const bool written = fd >= 0 && WriteLibisofsImage(fixture.dvd, fd) && fsync(fd) == 0;
        if (fd < 0 || close(fd) != 0 || !written) {
            state.SkipWithError("libisofs cannot write the image");
            break;
        }
        imageBytes = std::int64_t(fs::file_size(image));
        DropImage(state, image, false);
    }
    iso_finish();
    Report(state, imageBytes);
    bench::Anchor(state, "libisofs+fsync");
}
#endif

}  // namespace

// Wall time: genisoimage works in a child process.
BENCHMARK(ImageOurs)
    ->Name("DvdImage600MB/ours")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(kIterations);
BENCHMARK_CAPTURE(Genisoimage, direct, false)
    ->Name("DvdImage600MB/anchor")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(kIterations);
// The same write of ours beside genisoimage with the same durable end.
BENCHMARK(ImageOurs)
    ->Name("DvdImage600MB_SyncedGenisoimage/ours")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(kIterations);
BENCHMARK_CAPTURE(Genisoimage, synced, true)
    ->Name("DvdImage600MB_SyncedGenisoimage/anchor")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(kIterations);
#ifdef HAVE_LIBISOFS
BENCHMARK(ImageLibisofs)
    ->Name("DvdImage600MB_Libisofs/anchor")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(kIterations);
#endif
