// The project service with a project of 200 small photos (320 x 180, so that decoding and
// thumbnails stay small and the service's own work shows): opening the project file
// (LoadProject: the theme, the engine's timeline, regrouping the clips, the layout and the
// music), and adding the 200 photos to a new project (AddMediaFiles).
//
// The anchor of LoadProject is the engine loading the same file into a fresh timeline: the floor
// of any way of opening it; the service's own share is the difference. The whole has a goal of
// 0.3 s. LoadProjectPerPhoto puts the same load, per photo, beside making the same clips: adding
// the 200 photos to a new project of the theme, per photo (the theme opened untimed); its ratio
// is what reading a photo's clips back costs in times making them. The theme (opening and
// closing captions, a picture group and a caption group that repeat, music), the photos and the
// project are written once per run into a temporary folder over a copy of the shipped resource
// folder, as the program's first start would.
//
// OpenRealPhotos opens a project of 200 photos of the size people have (2560 x 1600) the way a
// person does: the first time, with no scaled copy of its photos in the cache of scaled copies
// (emptied before each run, untimed), and again, with the copies the opening before left there.
// Their anchor is building the same project from its photos (the theme opened untimed, the cache
// emptied): opening the project once should cost no more than making it did. These run on every
// core the process may use (BENCH_CPU=0-7 for eight). The cache lives in the temporary folder of
// the run ($XDG_CACHE_HOME points there).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "MediaFileList.h"
#include "TestMedia.h"
#include "asseta/Asseta.h"
#include "base/com/ComPtr.h"
#include "hubrix/Hubrix.h"
#include "win/codepage.h"

namespace {

namespace fs = std::filesystem;

constexpr int kPhotos = 200;
constexpr double kGoalLoadMilliseconds = 300;
constexpr int kRealWidth = 2560;
constexpr int kRealHeight = 1600;
constexpr double kGoalFirstOpenMilliseconds = 1500;
constexpr double kGoalSecondOpenMilliseconds = 300;
// The per-photo measures count a fraction of each run, too little for the library to pick a
// number of runs by; this many whole runs give a steady figure.
constexpr int kPerPhotoRuns = 5;
constexpr const char* kCaption = "{3C1E0B52-7A44-4D1B-9E60-0C2A5F1B0001}";

std::string Clip(int track, int kind, long long at, long long length, const std::string& source,
                 int group, int type, bool content) {
    std::string text = "<Track Index=\"" + std::to_string(track) + "\"><Clip Kind=\"" +
                       std::to_string(kind) + "\" Position=\"" + std::to_string(at) +
                       "\" TrimIn=\"0\" TrimOut=\"" + std::to_string(length) + "\" Active=\"1\">";
    if (!source.empty()) text += "<Source>|?" + source + "</Source>";
    text += "<Attr Name=\"GroupIndex\" Value=\"" + std::to_string(group) +
            "\"/><Attr Name=\"GroupType\" Value=\"" + std::to_string(type) + "\"/>";
    if (content) text += "<Attr Name=\"Content\" Value=\"1\"/>";
    if (kind == 5)
        text += std::string("<CaptionRef GUID=\"") + kCaption +
                "\"/><TitleText Index=\"0\">Holiday</TitleText>";
    return text + "</Clip></Track>";
}

// Groups: 0 opening caption, 1 picture, 2 caption, 3 closing caption; music on track 7.
std::string ThemeTimeline() {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><TimeLineProgram Version=\"1\">";
    const struct {
        int group, type;
        long long at, length;
        bool picture;
    } groups[] = {{0, 0, 0, 3000, false},
                  {1, 1, 3000, 4000, true},
                  {2, 1, 7000, 2000, false},
                  {3, 2, 9000, 3000, false}};
    for (const auto& g : groups) {
        text += Clip(0, 7, g.at, g.length, "Background.jpg", g.group, g.type, false);
        text += g.picture ? Clip(1, 7, g.at, g.length, "Slot.jpg", g.group, g.type, true)
                          : Clip(4, 5, g.at, g.length, "", g.group, g.type, true);
    }
    text +=
        "<Track Index=\"7\"><Clip Kind=\"1\" Position=\"0\" TrimIn=\"0\" TrimOut=\"20000\" "
        "Active=\"1\"><Source>|?Music.wav</Source></Clip></Track>";
    return text + "</TimeLineProgram>";
}

// The folder with the resources, the theme, the photos and the project; removed at exit.
class BenchProject {
public:
    BenchProject()
        : m_folder(fs::temp_directory_path() /
                   ("quellary-hubrix-bench-" + std::to_string(getpid()))) {
        m_error = Prepare();
    }
    ~BenchProject() {
        ComPtr<IMoxResourceLib> root;
        if (SUCCEEDED(CreateMoxResourceLibInstance(root.PutVoid())) && root) root->Finalize();
        fs::remove_all(m_folder);
    }
    const std::string& Error() const { return m_error; }
    IKQTemplate* Theme() const { return m_theme.Get(); }
    const std::vector<std::u16string>& Photos() const { return m_photos; }
    const std::vector<std::u16string>& RealPhotos() const { return m_realPhotos; }
    std::u16string ProjectFile() const {
        return win::Utf8ToUtf16((m_folder / "bench.vxp").string());
    }
    std::u16string RealProjectFile() const {
        return win::Utf8ToUtf16((m_folder / "real.vxp").string());
    }
    // Empties the cache of scaled copies.
    void ClearCache() const { fs::remove_all(m_folder / "cache"); }

private:
    std::string Prepare() {
        fs::create_directories(m_folder);
        setenv("XDG_CACHE_HOME", (m_folder / "cache").c_str(), 1);
        fs::copy(fs::path(QUELLARY_PROGRAM_FOLDER) / "Resource", m_folder / "Resource",
                 fs::copy_options::recursive);
        setenv("QUELLARY_RESOURCE_DIR", (m_folder / "Resource").c_str(), 1);
        ComPtr<IMoxResourceLib> root;
        if (FAILED(CreateMoxResourceLibInstance(root.PutVoid())) || !root || root->Initialize() < 0)
            return "the resource library does not start";
        if (std::string error = WriteTheme(); !error.empty()) return error;
        if (std::string error = WritePhotos("photo", 320, 180, m_photos); !error.empty())
            return error;
        if (std::string error = WritePhotos("real", kRealWidth, kRealHeight, m_realPhotos);
            !error.empty())
            return error;
        if (std::string error = SaveProject(m_photos, ProjectFile()); !error.empty()) return error;
        return SaveProject(m_realPhotos, RealProjectFile());
    }

    std::string SaveProject(const std::vector<std::u16string>& photos, const std::u16string& file) {
        ComPtr<IHubrix> hubrix;
        if (FAILED(CreateKQServiceInstance(hubrix.Put())) ||
            FAILED(hubrix->OpenTemplate(m_theme.Get())))
            return "the theme does not open";
        toolsupport::MediaFileList list(photos);
        if (FAILED(hubrix->AddMediaFiles(&list, 1)) || !list.Failed().empty())
            return "the photos cannot be added";
        if (FAILED(hubrix->SaveProject(file.c_str()))) return "the project is not saved";
        return {};
    }

    std::string WriteTheme() {
        const fs::path theme = m_folder / "Theme";
        fs::create_directories(theme);
        const OwnedPicture picture = bench::CameraLikePhoto(320, 180, 7);
        if (!bench::WriteJpeg((theme / "Background.jpg").string(), picture.get()) ||
            !bench::WriteJpeg((theme / "Slot.jpg").string(), picture.get()))
            return "cannot write the theme's pictures";
        testmedia::SoundSpec sound;
        sound.rate = 8000;
        sound.channels = 1;
        sound.samples = 8000 * 20;
        if (std::string error = testmedia::WriteSound((theme / "Music.wav").string(), sound);
            !error.empty())
            return error;
        std::ofstream(theme / "Template.ini")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Template><Alians>Bench</Alians>"
               "<GUID>{5E1B3C2A-9D47-4F10-8B6E-0A1C2D3E4F50}</GUID><Description>bench"
               "</Description><TypeCaption>Bench</TypeCaption><Version>1</Version><Type>1</Type>"
               "<Other>0</Other></Template>";
        std::ofstream(theme / "Template.xml") << ThemeTimeline();
        ComPtr<IKQTemplateMgr> manager;
        if (FAILED(CreateKQTemplateMgrInstance(manager.PutVoid())) || !manager ||
            FAILED(manager->AddTemplateFolder(win::Utf8ToUtf16(theme.string()).c_str(),
                                              m_theme.Put())) ||
            !m_theme)
            return "the theme is not registered";
        return {};
    }

    std::string WritePhotos(const std::string& name, int width, int height,
                            std::vector<std::u16string>& photos) {
        const OwnedPicture photo = bench::CameraLikePhoto(width, height);
        const fs::path first = m_folder / (name + "-0.jpg");
        if (!bench::WriteJpeg(first.string(), photo.get())) return "cannot write the photo";
        for (int index = 0; index < kPhotos; ++index) {
            const fs::path file = m_folder / (name + "-" + std::to_string(index) + ".jpg");
            if (index > 0) fs::copy_file(first, file);
            photos.push_back(win::Utf8ToUtf16(file.string()));
        }
        return {};
    }

    fs::path m_folder;
    std::string m_error;
    ComPtr<IKQTemplate> m_theme;
    std::vector<std::u16string> m_photos;
    std::vector<std::u16string> m_realPhotos;
};

const BenchProject& Project() {
    static BenchProject project;
    return project;
}

void LoadProject(benchmark::State& state) {
    if (!Project().Error().empty()) return state.SkipWithError(Project().Error().c_str());
    ComPtr<IHubrix> hubrix;
    if (FAILED(CreateKQServiceInstance(hubrix.Put())))
        return state.SkipWithError("no project service");
    for (auto _ : state)
        if (FAILED(hubrix->LoadProject(Project().ProjectFile().c_str())))
            return state.SkipWithError("LoadProject failed");
    bench::GoalMilliseconds(state, kGoalLoadMilliseconds);
}

void LoadProjectAnchor(benchmark::State& state) {
    if (!Project().Error().empty()) return state.SkipWithError(Project().Error().c_str());
    bench::Anchor(state, "Enginor LoadFromFile");
    ComPtr<IEditService> service;
    ComPtr<IHubrix> hubrix;
    if (FAILED(CreateKQServiceInstance(hubrix.Put())) ||
        FAILED(hubrix->GetEditService(service.Put())))
        return state.SkipWithError("no edit service");
    for (auto _ : state) {
        ComPtr<ITimeline> timeline;
        ComPtr<ISerialize> serialize;
        service->GetTimeline(timeline.Put());
        timeline->QueryInterface(IID_ISerialize, serialize.PutVoid());
        if (serialize->LoadFromFile(Project().ProjectFile().c_str()) != S_OK)
            return state.SkipWithError("the engine does not load the project");
    }
}

// Runs `prepare` untimed and then `step` once per iteration, and counts the wall-clock time of
// `step` divided by the photos. Each returns null, or why the run failed.
template <class Prepare, class Step>
void TimePerPhoto(benchmark::State& state, Prepare prepare, Step step) {
    for (auto _ : state) {
        const char* failure = prepare();
        const auto start = std::chrono::steady_clock::now();
        if (!failure) failure = step();
        const std::chrono::duration<double> taken = std::chrono::steady_clock::now() - start;
        if (failure) return state.SkipWithError(failure);
        state.SetIterationTime(taken.count() / kPhotos);
    }
}

void LoadProjectPerPhoto(benchmark::State& state) {
    if (!Project().Error().empty()) return state.SkipWithError(Project().Error().c_str());
    ComPtr<IHubrix> hubrix;
    if (FAILED(CreateKQServiceInstance(hubrix.Put())))
        return state.SkipWithError("no project service");
    TimePerPhoto(
        state, []() -> const char* { return nullptr; },
        [&]() -> const char* {
            return FAILED(hubrix->LoadProject(Project().ProjectFile().c_str()))
                       ? "LoadProject failed"
                       : nullptr;
        });
}

void MakeProjectPerPhoto(benchmark::State& state) {
    if (!Project().Error().empty()) return state.SkipWithError(Project().Error().c_str());
    bench::Anchor(state, "adding the photos");
    ComPtr<IHubrix> hubrix;
    if (FAILED(CreateKQServiceInstance(hubrix.Put())))
        return state.SkipWithError("no project service");
    TimePerPhoto(
        state,
        [&]() -> const char* {
            return FAILED(hubrix->OpenTemplate(Project().Theme())) ? "the theme does not open"
                                                                   : nullptr;
        },
        [&]() -> const char* {
            toolsupport::MediaFileList list(Project().Photos());
            hubrix->AddMediaFiles(&list, 1);
            return list.Failed().empty() ? nullptr : "a photo was not added";
        });
}

void AddMediaFiles(benchmark::State& state) {
    if (!Project().Error().empty()) return state.SkipWithError(Project().Error().c_str());
    ComPtr<IHubrix> hubrix;
    if (FAILED(CreateKQServiceInstance(hubrix.Put())))
        return state.SkipWithError("no project service");
    for (auto _ : state) {
        state.PauseTiming();
        const HRESULT opened = hubrix->OpenTemplate(Project().Theme());
        state.ResumeTiming();
        if (FAILED(opened)) return state.SkipWithError("the theme does not open");
        toolsupport::MediaFileList list(Project().Photos());
        hubrix->AddMediaFiles(&list, 1);
        if (!list.Failed().empty()) return state.SkipWithError("a photo was not added");
    }
}

// Opens the project of real-size photos, with the cache emptied before each opening (`first`) or
// as the opening before left it.
void OpenRealPhotos(benchmark::State& state, bool first) {
    if (!Project().Error().empty()) return state.SkipWithError(Project().Error().c_str());
    ComPtr<IHubrix> hubrix;
    if (FAILED(CreateKQServiceInstance(hubrix.Put())))
        return state.SkipWithError("no project service");
    if (!first && FAILED(hubrix->LoadProject(Project().RealProjectFile().c_str())))
        return state.SkipWithError("LoadProject failed");
    for (auto _ : state) {
        if (first) {
            state.PauseTiming();
            Project().ClearCache();
            state.ResumeTiming();
        }
        if (FAILED(hubrix->LoadProject(Project().RealProjectFile().c_str())))
            return state.SkipWithError("LoadProject failed");
    }
    bench::GoalMilliseconds(state,
                            first ? kGoalFirstOpenMilliseconds : kGoalSecondOpenMilliseconds);
}

void BuildRealPhotos(benchmark::State& state) {
    if (!Project().Error().empty()) return state.SkipWithError(Project().Error().c_str());
    bench::Anchor(state, "building the project from its photos");
    ComPtr<IHubrix> hubrix;
    if (FAILED(CreateKQServiceInstance(hubrix.Put())))
        return state.SkipWithError("no project service");
    for (auto _ : state) {
        state.PauseTiming();
        Project().ClearCache();
        const HRESULT opened = hubrix->OpenTemplate(Project().Theme());
        state.ResumeTiming();
        if (FAILED(opened)) return state.SkipWithError("the theme does not open");
        toolsupport::MediaFileList list(Project().RealPhotos());
        hubrix->AddMediaFiles(&list, 1);
        if (!list.Failed().empty()) return state.SkipWithError("a photo was not added");
    }
}

}  // namespace

BENCHMARK_CAPTURE(OpenRealPhotos, first, true)
    ->Name("OpenRealPhotosFirst/ours")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BuildRealPhotos)
    ->Name("OpenRealPhotosFirst/anchor")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OpenRealPhotos, second, false)
    ->Name("OpenRealPhotosSecond/ours")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BuildRealPhotos)
    ->Name("OpenRealPhotosSecond/anchor")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(LoadProject)->Name("LoadProject200Photos/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(LoadProjectAnchor)->Name("LoadProject200Photos/anchor")->Unit(benchmark::kMillisecond);
BENCHMARK(LoadProjectPerPhoto)
    ->Name("LoadProjectPerPhoto/ours")
    ->UseManualTime()
    ->Iterations(kPerPhotoRuns)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(MakeProjectPerPhoto)
    ->Name("LoadProjectPerPhoto/anchor")
    ->UseManualTime()
    ->Iterations(kPerPhotoRuns)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(AddMediaFiles)->Name("AddMediaFiles200Photos/ours")->Unit(benchmark::kMillisecond);
