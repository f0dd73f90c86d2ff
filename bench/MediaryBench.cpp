// Milliseconds per media file added to the media-file manager (CreateFromFile, then Add): a
// camera-like 12-megapixel JPEG photo of about 5 MB (decoding, the 1024 x 768 scaled copy written
// as a bitmap, both thumbnails), 10, 50 and 100 such photos into one manager (the cost must grow
// linearly; the 100 also report their peak memory), and a 1080p H.264 video (probing, opening the
// decoder, picking both thumbnails). The media are made once per run in a temporary folder, with
// the shipped settings' sizes; resources are removed and released outside the timing, which
// deletes the photos' scaled copies again.
//
// No library adds a photo as the manager does. The photo's anchor is TurboJPEG decoding the same
// file at full size into a reused buffer: the floor for any way of adding it that decodes it whole.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "TestMedia.h"
#include "mediary/Mediary.h"
#include "pixara/Pixara.h"
#include "win/codepage.h"

namespace {

namespace fs = std::filesystem;

constexpr int kPhotos = 100;  // the most photos one measure adds
constexpr double kGoalMillisecondsPerPhoto = 60;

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

// Adds the files to the manager; false when one cannot be added.
bool AddFiles(const std::vector<std::u16string>& files, std::vector<IAVFileResource*>& added) {
    IAVFileResourceMgr* manager = Media().Manager();
    for (const std::u16string& file : files) {
        IAVFileResource* resource = nullptr;
        if (FAILED(manager->CreateFromFile(file.c_str(), &resource))) return false;
        manager->Add(resource);
        added.push_back(resource);
    }
    return true;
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
// handed back to the system first (malloc_trim), the peak is reset to the resident size
// (clear_refs 5), and the peak after adding is read. Untimed, before the measure's iterations.
// -1 when the peak cannot be reset or read.
double PeakMegabytesOfAdding(const std::vector<std::u16string>& files) {
    malloc_trim(0);
    std::ofstream clearRefs("/proc/self/clear_refs");
    if (!(clearRefs << "5" << std::flush)) return -1;
    const long long before = StatusKilobytes("VmRSS:");
    std::vector<IAVFileResource*> added;
    const bool addedAll = AddFiles(files, added);
    const long long peak = StatusKilobytes("VmHWM:");
    RemoveAll(added);
    return addedAll && before >= 0 && peak >= 0 ? double(peak - before) / 1024 : -1;
}

// Times adding the files, once per iteration.
void MeasureAdding(benchmark::State& state, const std::vector<std::u16string>& files) {
    if (!Media().Error().empty()) return state.SkipWithError(Media().Error().c_str());
    std::vector<IAVFileResource*> added;
    added.reserve(files.size());
    for (auto _ : state) {
        const bool addedAll = AddFiles(files, added);
        state.PauseTiming();
        RemoveAll(added);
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

// `count` different photo files into one manager; the goal grows with the count.
void AddPhotos(benchmark::State& state, int count) {
    std::vector<std::u16string> files;
    for (int index = 0; index < count; ++index) files.push_back(Media().WideFile(PhotoName(index)));
    bench::GoalMilliseconds(state, kGoalMillisecondsPerPhoto * count);
    if (count == kPhotos && Media().Error().empty())
        state.counters["peak_MB"] = PeakMegabytesOfAdding(files);
    MeasureAdding(state, files);
}

void AddVideo1080p(benchmark::State& state) {
    MeasureAdding(state, {Media().WideFile("clip.mp4")});
}

// The table reads each measure's real time; the names stay as registered (no "/real_time").
BENCHMARK(AddPhoto12Mp)->Name("AddPhoto12Mp/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(AddPhoto12MpAnchor)->Name("AddPhoto12Mp/anchor")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AddPhotos, 10, 10)->Name("Add10Photos12Mp/ours")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AddPhotos, 50, 50)->Name("Add50Photos12Mp/ours")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AddPhotos, 100, 100)
    ->Name("Add100Photos12Mp/ours")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(AddVideo1080p)->Name("AddVideo1080p/ours")->Unit(benchmark::kMillisecond);

}  // namespace
