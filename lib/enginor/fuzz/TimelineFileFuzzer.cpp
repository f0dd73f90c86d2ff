// Fuzzes the editing engine's timeline file load, which opens both a project file and a
// downloaded theme's Template.xml: any bytes are written to a scratch file and loaded into a new
// timeline the way a template is loaded; a timeline that loaded is walked track by track and clip
// by clip, saved and loaded again.
//
// The resource library root is opened first (it reads QUELLARY_RESOURCE_DIR, so point that at a
// scratch copy of the program folder's Resource folder: the root writes its lists there).
//
// Build: cmake --build build-fuzz --target TimelineFileFuzzer FuzzThemeSeeds -j3
//   (build-fuzz configured as in scripts/fuzz-build)
// Seed corpus: build-fuzz/corpus/timelinefile, the shipped themes' Template.xml
// Run: QUELLARY_RESOURCE_DIR=<scratch copy> build-fuzz/fuzz/TimelineFileFuzzer
//   -max_total_time=600 -max_len=65536 build-fuzz/corpus/timelinefile
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "asseta/Asseta.h"
#include "base/com/ComPtr.h"
#include "enginor/EngineInterfaces.h"
#include "enginor/Enginor.h"
#include "win/codepage.h"

namespace {

namespace fs = std::filesystem;

const fs::path& Scratch() {
    static const fs::path folder = [] {
        std::string pattern = (fs::temp_directory_path() / "timelinefuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        return fs::path(pattern);
    }();
    return folder;
}

IEditService* Service() {
    static IEditService* service = [] {
        IMoxResourceLib* root = nullptr;
        if (CreateMoxResourceLibInstance(reinterpret_cast<void**>(&root)) != S_OK || !root)
            std::abort();
        root->Initialize();  // kept for the whole run
        IEditService* made = nullptr;
        if (EngCreateEditService(&made) != S_OK || !made) std::abort();
        return made;
    }();
    return service;
}

INT WalkTracks(ITimeline* timeline) {
    INT clips = 0;
    for (bool video : {true, false}) {
        ComPtr<ITrackList> list;
        if ((video ? timeline->GetVideoTracks(list.Put()) : timeline->GetAudioTracks(list.Put())) !=
            S_OK)
            std::abort();
        INT count = 0;
        list->GetCount(&count);
        for (INT index = 0; index < count; ++index) {
            ComPtr<ITrack> track;
            if (list->GetTrack(index, track.Put()) != S_OK) std::abort();
            INT here = 0;
            track->GetClipCount(&here);
            for (INT at = 0; at < here; ++at) {
                ComPtr<IClip> clip;
                if (track->GetClip(at, clip.Put()) != S_OK) std::abort();
            }
            clips += here;
        }
    }
    LONGLONG length = 0;
    timeline->GetLength(&length);
    return clips;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path file = Scratch() / "Template.xml";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    ComPtr<ITimeline> timeline;
    if (Service()->GetTimeline(timeline.Put()) != S_OK) std::abort();
    ComPtr<ISerialize> serialize;
    if (timeline.As(IID_ISerialize, serialize) != S_OK) std::abort();
    EngSetTemplateLoading(1);
    const HRESULT loaded = serialize->LoadFromFile(win::Utf8ToUtf16(file.string()).c_str());
    if (loaded == S_OK || loaded == S_FALSE) {
        const INT clips = WalkTracks(timeline.Get());
        // What was saved loads again with every clip rebuilt and as many clips.
        const std::u16string saved = win::Utf8ToUtf16((Scratch() / "Saved.xml").string());
        if (serialize->SaveToFile(saved.c_str()) == S_OK) {
            ComPtr<ITimeline> again;
            ComPtr<ISerialize> reader;
            if (Service()->GetTimeline(again.Put()) != S_OK ||
                again.As(IID_ISerialize, reader) != S_OK)
                std::abort();
            const HRESULT reloaded = reader->LoadFromFile(saved.c_str());
            if (reloaded != S_OK && reloaded != S_FALSE) std::abort();
            if (WalkTracks(again.Get()) != clips) std::abort();
        }
    }
    EngSetTemplateLoading(0);
    return 0;
}
