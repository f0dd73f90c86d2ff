// Milliseconds per media file added to the media-file manager (CreateFromFile, then Add): a
// camera-like 12-megapixel JPEG photo of about 5 MB (decoding, the 1024 x 768 scaled copy written
// as a bitmap into the cache of scaled copies, both thumbnails), the same photo and 100 such
// photos through `mediary-tool add` (a process of its own), the photo through the tool into a
// list of 200 entries against the same add into an empty list, 10, 50 and 100 such photos into one
// manager one after another and on the add workers (made side by side, added in order, as the
// project service adds them; the 100 also report their peak memory), and a 1080p H.264 video
// (probing, opening the decoder, picking both thumbnails). The media are made once per run in a
// temporary folder, with the shipped settings' sizes, and the cache ($XDG_CACHE_HOME) is there
// too; resources are removed and released and the cache emptied outside the timing, so that every
// add decodes its photos.
//
// No library adds a photo as the manager does. The photo's anchor is TurboJPEG decoding the same
// file at full size into a reused buffer: the floor for any way of adding it that decodes it whole.
// The anchor of many photos is TurboJPEG's reduced decoding of each (the reduction the manager
// uses for the saved size) one after another, divided by the number of workers: the floor for
// adding them on that many cores.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport.h"
#include "TestMedia.h"
#include "base/com/OrderedWork.h"
#include "mediary/Mediary.h"
#include "pixara/Pixara.h"
#include "win/codepage.h"

namespace {

namespace fs = std::filesystem;

constexpr int kPhotos = 100;  // the most photos one measure adds
constexpr double kGoalMillisecondsPerPhoto = 60;
constexpr double kGoalMillisecondsFor100OnEight = 2000;
// Many photos through the tool, against the anchor of decoding them on as many cores.
constexpr double kGoalToolRatio = 1.2;
// An add into a list of 200 entries, against an add into an empty list.
constexpr double kGoalListRatio = 2;

std::string PhotoName(int index) {
    return "photo-" + std::to_string(index) + ".jpg";
}

// The folder with the media, the settings and the copies; removed at exit. The photos are copies
// of one file under different names, so that no two resources share a path.
class BenchMedia {
public:
    BenchMedia()
        : m_folder(fs::temp_directory_path() /
                   ("quellary-mediary-bench-" + std::to_string(getpid()))) {
        fs::create_directories(m_folder / "Saved");
        setenv("XDG_CACHE_HOME", (m_folder / "cache").c_str(), 1);
        WriteSettings();
        const OwnedPicture photo = bench::CameraLikePhoto(4000, 3000);
        if (!bench::WriteJpeg((m_folder / PhotoName(0)).string(), photo.get()))
            m_error = "cannot write the photo";
        for (int index = 1; index < kPhotos && m_error.empty(); ++index)
            fs::copy_file(m_folder / PhotoName(0), m_folder / PhotoName(index));
        testmedia::VideoSpec spec;
        spec.width = 1920;
        spec.height = 1080;
        spec.frames = 250;
        spec.keyFrameInterval = 50;
        spec.withSound = true;
        if (m_error.empty())
            m_error = testmedia::WriteVideo((m_folder / "clip.mp4").string(), spec);
        IMoxResourceMgr* manager = nullptr;
        CreateAVFileResourceMgrInstance(reinterpret_cast<void**>(&manager));
        manager->QueryInterface(IID_IAVFileResourceMgr, reinterpret_cast<void**>(&m_manager));
        manager->Release();
        m_manager->Initialize(win::Utf8ToUtf16(m_folder.string() + "/").c_str());
    }
    ~BenchMedia() {
        m_manager->Release();
        fs::remove_all(m_folder);
    }
    const std::string& Error() const { return m_error; }
    IAVFileResourceMgr* Manager() const { return m_manager; }
    // Empties the cache of scaled copies, so that the next add decodes its photos again.
    void ClearCache() const { fs::remove_all(m_folder / "cache"); }
    std::string File(const std::string& name) const { return (m_folder / name).string(); }
    std::u16string WideFile(const std::string& name) const { return win::Utf8ToUtf16(File(name)); }

private:
    void WriteSettings() {
        std::ofstream file(m_folder / "MoxResourceLib.xml");
        file << "<MoxResourceLib><ResourceMgr><ResourceMgrType>0</ResourceMgrType><ThumbnaiInfo>"
                "<ResThumbWidth>160</ResThumbWidth><ResThumbHeight>120</ResThumbHeight>"
                "<ClipThumbWidth>160</ClipThumbWidth><ClipThumbHeight>120</ClipThumbHeight>"
                "<ImgSavedWidth>1024</ImgSavedWidth><ImgSavedHeight>768</ImgSavedHeight>"
                "<ImageSavePath>"
             << (m_folder / "Saved").string()
             << "/</ImageSavePath></ThumbnaiInfo></ResourceMgr></MoxResourceLib>";
    }

    fs::path m_folder;
    std::string m_error;
    IAVFileResourceMgr* m_manager = nullptr;
};

const BenchMedia& Media() {
    static BenchMedia media;
    return media;
}

// Adds the files to the manager in order, made by `threads` workers; false when one cannot be
// added.
bool AddFiles(const std::vector<std::u16string>& files, std::vector<IAVFileResource*>& added,
              int threads = 1) {
    IAVFileResourceMgr* manager = Media().Manager();
    std::vector<IAVFileResource*> made(files.size(), nullptr);
    std::vector<HRESULT> results(files.size(), E_FAIL);
    OrderedWorkSteps steps;
    steps.proceed = [] { return true; };
    steps.make = [&](int index) {
        const auto at = static_cast<std::size_t>(index);
        results[at] = manager->CreateFromFile(files[at].c_str(), &made[at]);
    };
    steps.take = [&](int index) {
        const auto at = static_cast<std::size_t>(index);
        if (FAILED(results[at])) return;
        manager->Add(made[at]);
        added.push_back(made[at]);
    };
    RunInOrder(static_cast<int>(files.size()), threads, steps);
    return added.size() == files.size();
}

void RemoveAll(std::vector<IAVFileResource*>& added) {
    for (IAVFileResource* resource : added) {
        Media().Manager()->Remove(resource);
        resource->Release();
    }
    added.clear();
}

// A size in kB from /proc/self/status: "VmRSS:" resident now, "VmHWM:" the resident peak.
long long StatusKilobytes(const char* field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field, 0) == 0) return std::stoll(line.substr(std::string(field).size()));
    return -1;
}

// The peak memory of adding the files, in MB above what was resident before: freed memory is
// handed back to the system first (malloc_trim), then a sampler reads the resident size every
// millisecond while the files are added (the kernel's own peak misses memory the workers' heaps
// give back by madvise). Untimed, before the measure's iterations. -1 when it cannot be read.
double PeakMegabytesOfAdding(const std::vector<std::u16string>& files, int threads) {
    Media().ClearCache();
    malloc_trim(0);
    const long long before = StatusKilobytes("VmRSS:");
    std::atomic<bool> adding{true};
    std::atomic<long long> peak{before};
    std::thread sampler([&] {
        while (adding.load()) {
            peak = std::max(peak.load(), StatusKilobytes("VmRSS:"));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    std::vector<IAVFileResource*> added;
    const bool addedAll = AddFiles(files, added, threads);
    adding = false;
    sampler.join();
    RemoveAll(added);
    Media().ClearCache();
    return addedAll && before >= 0 ? double(peak.load() - before) / 1024 : -1;
}

// Times adding the files, once per iteration.
void MeasureAdding(benchmark::State& state, const std::vector<std::u16string>& files,
                   int threads = 1) {
    if (!Media().Error().empty()) return state.SkipWithError(Media().Error().c_str());
    std::vector<IAVFileResource*> added;
    added.reserve(files.size());
    for (auto _ : state) {
        const bool addedAll = AddFiles(files, added, threads);
        state.PauseTiming();
        RemoveAll(added);
        Media().ClearCache();
        state.ResumeTiming();
        if (!addedAll) return state.SkipWithError("CreateFromFile failed");
    }
}

void AddPhoto12Mp(benchmark::State& state) {
    bench::GoalMilliseconds(state, kGoalMillisecondsPerPhoto);
    MeasureAdding(state, {Media().WideFile(PhotoName(0))});
}

// The same file decoded whole by TurboJPEG into a buffer allocated once.
void AddPhoto12MpAnchor(benchmark::State& state) {
    if (!Media().Error().empty()) return state.SkipWithError(Media().Error().c_str());
    bench::Anchor(state, "libjpeg-turbo");
    std::ifstream file(Media().File(PhotoName(0)), std::ios::binary);
    const std::vector<unsigned char> jpeg{std::istreambuf_iterator<char>(file), {}};
    const std::unique_ptr<void, int (*)(tjhandle)> handle(tjInitDecompress(), tjDestroy);
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    if (tjDecompressHeader3(handle.get(), jpeg.data(), jpeg.size(), &width, &height, &subsampling,
                            &colourspace) != 0)
        return state.SkipWithError("cannot read the photo");
    std::vector<unsigned char> pixels(std::size_t(width) * height * 4);
    for (auto _ : state)
        if (tjDecompress2(handle.get(), jpeg.data(), jpeg.size(), pixels.data(), width, width * 4,
                          height, TJPF_BGRA, TJFLAG_BOTTOMUP) != 0)
            return state.SkipWithError("cannot decode the photo");
}

// `count` photos through `mediary-tool add` into a list of its own (a folder without settings),
// a process per iteration; the list and the cache of scaled copies are emptied outside the
// timing.
void AddPhotosTool(benchmark::State& state, int count) {
    if (!bench::FixtureReady(state, Media().Error())) return;
    if (count == 1)
        bench::GoalMilliseconds(state, kGoalMillisecondsPerPhoto);
    else
        bench::GoalRatio(state, kGoalToolRatio);
    const std::string folder = Media().File("tool");
    std::vector<std::string> words{MEDIARY_TOOL, "add", folder};
    for (int index = 0; index < count; ++index) words.push_back(Media().File(PhotoName(index)));
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(folder);
        fs::create_directories(folder);
        Media().ClearCache();
        state.ResumeTiming();
        if (bench::RunProgram(words, true) != 0)
            return state.SkipWithError("mediary-tool add failed");
    }
    fs::remove_all(folder);
}

// The list of kListEntries entries that an add goes into, made once by `mediary-tool add` from
// stand-in photos: copies of one kStandInWidth x kStandInHeight camera-like photo, whose entries
// hold about as many bytes as those of the 12-megapixel photos the fault was found with (7.6 MB
// for 200 in a folder without settings, where the thumbnails are 80 x 60; 7.4 MB here: a smaller
// photo's thumbnails keep more of its fine texture); only the decoding is spared. Empty
// when it could not be made (after naming why in `failure`).
constexpr int kListEntries = 200;
constexpr int kStandInWidth = 512;
constexpr int kStandInHeight = 384;

std::string MakeBigList(std::string& failure) {
    const std::string folder = Media().File("standins");
    fs::create_directories(folder);
    const std::string standIn = folder + "/standin-0.jpg";
    if (!bench::WriteJpeg(standIn, bench::CameraLikePhoto(kStandInWidth, kStandInHeight, 7).get()))
        failure = "cannot write the stand-in photo";
    std::vector<std::string> words{MEDIARY_TOOL, "add", folder};
    for (int index = 0; index < kListEntries && failure.empty(); ++index) {
        const std::string name = folder + "/standin-" + std::to_string(index) + ".jpg";
        if (index > 0) fs::copy_file(standIn, name);
        words.push_back(name);
    }
    if (failure.empty() && bench::RunProgram(words, true) != 0)
        failure = "cannot make the list of " + std::to_string(kListEntries) + " entries";
    return failure.empty() ? folder + "/AVFileResource.xml" : std::string();
}

// One 12-megapixel photo through `mediary-tool add` into a list of `entries` entries (an empty
// folder for 0), a process per iteration; the list is put back and the cache of scaled copies
// emptied outside the timing, so that every add reads the same list and decodes the photo. The
// add into an empty list is the anchor of the add into the big one.
void AddPhotoToolIntoList(benchmark::State& state, int entries) {
    static std::string failure;
    static const std::string bigList = MakeBigList(failure);
    if (!bench::FixtureReady(state, Media().Error()) || !bench::FixtureReady(state, failure))
        return;
    if (entries == 0)
        bench::Anchor(state, "mediary-tool add into an empty list");
    else
        bench::GoalRatio(state, kGoalListRatio);
    const std::string folder = Media().File("into-list");
    const std::string words[] = {MEDIARY_TOOL, "add", folder, Media().File(PhotoName(0))};
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(folder);
        fs::create_directories(folder);
        if (entries > 0) fs::copy_file(bigList, folder + "/AVFileResource.xml");
        Media().ClearCache();
        state.ResumeTiming();
        if (bench::RunProgram({std::begin(words), std::end(words)}, true) != 0)
            return state.SkipWithError("mediary-tool add failed");
    }
    state.counters["list_MB"] = entries > 0 ? double(fs::file_size(bigList)) / 1e6 : 0;
    fs::remove_all(folder);
}

std::vector<std::u16string> PhotoFiles(int count) {
    std::vector<std::u16string> files;
    for (int index = 0; index < count; ++index) files.push_back(Media().WideFile(PhotoName(index)));
    return files;
}

// `count` different photo files into one manager, one after another.
void AddPhotosSequential(benchmark::State& state, int count) {
    bench::GoalMilliseconds(state, kGoalMillisecondsPerPhoto * count);
    MeasureAdding(state, PhotoFiles(count), 1);
}

// The same on the add workers; the goal for 100 photos on 8 cores is 2 s.
void AddPhotosParallel(benchmark::State& state, int count) {
    const std::vector<std::u16string> files = PhotoFiles(count);
    const int workers = OrderedWorkThreads();
    state.counters["workers"] = workers;
    bench::GoalMilliseconds(state, kGoalMillisecondsFor100OnEight * count / kPhotos);
    if (count == kPhotos && Media().Error().empty())
        state.counters["peak_MB"] = PeakMegabytesOfAdding(files, workers);
    MeasureAdding(state, files, workers);
}

// TurboJPEG's reduced decoding of each photo file (read from disk as the manager reads it) into a
// reused buffer, one after another; the time shown is divided by the add workers.
void AddPhotosAnchor(benchmark::State& state, int count) {
    if (!bench::FixtureReady(state, Media().Error())) return;
    bench::Anchor(state, "libjpeg-turbo / workers");
    const int workers = OrderedWorkThreads();
    state.counters["workers"] = workers;
    const std::unique_ptr<void, int (*)(tjhandle)> handle(tjInitDecompress(), tjDestroy);
    std::vector<unsigned char> pixels;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int index = 0; index < count; ++index) {
            std::ifstream file(Media().File(PhotoName(index)), std::ios::binary);
            const std::vector<unsigned char> jpeg{std::istreambuf_iterator<char>(file), {}};
            int width = 0, height = 0, subsampling = 0, colourspace = 0;
            if (tjDecompressHeader3(handle.get(), jpeg.data(), jpeg.size(), &width, &height,
                                    &subsampling, &colourspace) != 0)
                return state.SkipWithError("cannot read the photo");
            // Half size: the most a 4000 x 3000 photo is reduced for a 1024 x 768 copy.
            width = TJSCALED(width, (tjscalingfactor{1, 2}));
            height = TJSCALED(height, (tjscalingfactor{1, 2}));
            pixels.resize(std::size_t(width) * height * 4);
            if (tjDecompress2(handle.get(), jpeg.data(), jpeg.size(), pixels.data(), width,
                              width * 4, height, TJPF_BGRA, TJFLAG_BOTTOMUP) != 0)
                return state.SkipWithError("cannot decode the photo");
        }
        const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(spent.count() / workers);
    }
}

void AddVideo1080p(benchmark::State& state) {
    MeasureAdding(state, {Media().WideFile("clip.mp4")});
}

// The table reads each measure's real time; the names stay as registered (no "/real_time").
BENCHMARK(AddPhoto12Mp)->Name("AddPhoto12Mp/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(AddPhoto12MpAnchor)->Name("AddPhoto12Mp/anchor")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AddPhotosTool, 1, 1)
    ->Name("AddPhoto12MpTool/ours")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AddPhotosTool, 100, kPhotos)
    ->Name("Add100Photos12MpTool/ours")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AddPhotosAnchor, tool, kPhotos)
    ->Name("Add100Photos12MpTool/anchor")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AddPhotoToolIntoList, 200, kListEntries)
    ->Name("AddPhoto12MpToolInto200/ours")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AddPhotoToolIntoList, 0, 0)
    ->Name("AddPhoto12MpToolInto200/anchor")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
#define QUELLARY_PHOTO_BATCH(count)                      \
    BENCHMARK_CAPTURE(AddPhotosSequential, count, count) \
        ->Name("Add" #count "Photos12Mp/sequential")     \
        ->Unit(benchmark::kMillisecond);                 \
    BENCHMARK_CAPTURE(AddPhotosParallel, count, count)   \
        ->Name("Add" #count "Photos12Mp/ours")           \
        ->Unit(benchmark::kMillisecond);                 \
    BENCHMARK_CAPTURE(AddPhotosAnchor, count, count)     \
        ->Name("Add" #count "Photos12Mp/anchor")         \
        ->UseManualTime()                                \
        ->Unit(benchmark::kMillisecond)
QUELLARY_PHOTO_BATCH(10);
QUELLARY_PHOTO_BATCH(50);
QUELLARY_PHOTO_BATCH(100);
#undef QUELLARY_PHOTO_BATCH
BENCHMARK(AddVideo1080p)->Name("AddVideo1080p/ours")->Unit(benchmark::kMillisecond);

}  // namespace
