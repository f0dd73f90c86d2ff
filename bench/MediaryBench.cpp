// Milliseconds per CreateFromFile of the media-file manager: a 12-megapixel JPEG photo (decoding,
// the 1024 x 768 scaled copy written as a bitmap, both thumbnails) and a 1080p H.264 video
// (probing, opening the decoder, picking both thumbnails). The media are made once per run in a
// temporary folder, with the shipped settings' sizes. Goal for the photo: 80 ms or less on one
// core (run under taskset -c 0).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "TestMedia.h"
#include "mediary/Mediary.h"
#include "pixara/Pixara.h"
#include "win/codepage.h"

namespace {

namespace fs = std::filesystem;

// The folder with the media, the settings and the copies; removed at exit.
class BenchMedia {
public:
    BenchMedia()
        : m_folder(fs::temp_directory_path() /
                   ("quellary-mediary-bench-" + std::to_string(getpid()))) {
        fs::create_directories(m_folder / "Saved");
        WriteSettings();
        if (!WritePhoto(m_folder / "photo.jpg")) m_error = "cannot write the photo";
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
    std::u16string File(const char* name) const {
        return win::Utf8ToUtf16((m_folder / name).string());
    }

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

    // 4000 x 3000 with gradients and fine texture, so that it compresses like a photo.
    static bool WritePhoto(const fs::path& path) {
        PixImage* picture = PixCreate();
        if (!picture || !PixSetSize(picture, 4000, 3000, 32)) return false;
        BYTE* pixels = PixBits(picture);
        for (int y = 0; y < 3000; ++y) {
            BYTE* row = pixels + static_cast<std::size_t>(y) * PixStride(picture);
            for (int x = 0; x < 4000; ++x) {
                const unsigned noise = (x * 2654435761u) ^ (y * 40503u);
                row[x * 4] = static_cast<BYTE>(x / 16 + (noise >> 28));
                row[x * 4 + 1] = static_cast<BYTE>(y / 12 + ((noise >> 20) & 15));
                row[x * 4 + 2] = static_cast<BYTE>((x + y) / 28 + ((noise >> 12) & 15));
                row[x * 4 + 3] = 255;
            }
        }
        const bool saved = PixSave(picture, win::Utf8ToUtf16(path.string()).c_str()) != 0;
        PixFree(picture);
        return saved;
    }

    fs::path m_folder;
    std::string m_error;
    IAVFileResourceMgr* m_manager = nullptr;
};

const BenchMedia& Media() {
    static BenchMedia media;
    return media;
}

// One CreateFromFile per iteration; the resource is removed and released outside the timing,
// which deletes a photo's scaled copy again.
void CreateFromFile(benchmark::State& state, const char* name) {
    if (!Media().Error().empty()) return state.SkipWithError(Media().Error().c_str());
    IAVFileResourceMgr* manager = Media().Manager();
    const std::u16string file = Media().File(name);
    for (auto _ : state) {
        IAVFileResource* resource = nullptr;
        if (FAILED(manager->CreateFromFile(file.c_str(), &resource)))
            return state.SkipWithError("CreateFromFile failed");
        state.PauseTiming();
        manager->Remove(resource);
        resource->Release();
        state.ResumeTiming();
    }
}

void Photo12Megapixels(benchmark::State& state) {
    CreateFromFile(state, "photo.jpg");
}
void Video1080p(benchmark::State& state) {
    CreateFromFile(state, "clip.mp4");
}

BENCHMARK(Photo12Megapixels)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Video1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
