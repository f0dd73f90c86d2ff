// Fuzzes reading a theme's frame metadata file (VideoData.flg, which comes with a downloaded
// theme): any bytes are written to a scratch file and opened both ways the program opens one.
// The read-only view is walked record by record, every frame is looked up, each group's time
// range is asked for, and a metadata resource is seeked over every frame of each group. The
// editable document is loaded, walked frame by frame, saved and loaded again.
//
// Build: cmake --build build-fuzz --target FrameMetaDataFuzzer FuzzThemeSeeds -j3
//   (build-fuzz configured as in scripts/fuzz-build)
// Seed corpus: build-fuzz/corpus/framemetadata, the shipped themes' VideoData.flg
// Run: build-fuzz/fuzz/FrameMetaDataFuzzer -max_total_time=600 -max_len=65536
//   build-fuzz/corpus/framemetadata
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "base/com/ComPtr.h"
#include "framelog/Framelog.h"
#include "win/codepage.h"

namespace {

namespace fs = std::filesystem;

const fs::path& Scratch() {
    static const fs::path folder = [] {
        std::string pattern = (fs::temp_directory_path() / "flgfuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        return fs::path(pattern);
    }();
    return folder;
}

void WalkView(IMetaDataFile* view) {
    const FlgHeader* header = nullptr;
    if (view->GetHeader(&header) != S_OK || !header) std::abort();
    const FlgRecord* first = nullptr;
    const FlgRecord* end = nullptr;
    INT count = 0;
    view->GetFirstRecord(&first);
    view->GetEndRecord(&end);
    view->GetRecordCount(&count);
    // Without records both ends may be null.
    if (count < 0 || end - first != count) std::abort();
    std::set<std::uint16_t> groups;
    std::set<std::uint32_t> frames;
    volatile float sum = 0;
    for (const FlgRecord* record = first; record != end; ++record) {
        groups.insert(record->group);
        frames.insert(record->frame);
        for (const FlgPoint& corner : record->corners) sum = sum + corner.x + corner.y;
    }
    for (std::uint32_t frame : frames) {
        const FlgRecord* found = nullptr;
        // A file need not be in frame order, so a frame may not be found; one found is that frame.
        if (view->FindFrame(frame, &found) == S_OK && (!found || found->frame != frame))
            std::abort();
    }
    UINT last = 0;
    view->GetLastFrame(&last);
    int asked = 0;
    for (std::uint16_t group : groups) {
        if (++asked > 16) break;  // enough to reach every path; keeps each run short
        LONGLONG startMs = 0;
        LONGLONG endMs = 0;
        view->GetGroupTimeRange(group, &startMs, &endMs);
        ComPtr<IMetaDataResource> resource;
        if (view->CreateResource(0, static_cast<INT>(last), resource.Put()) != S_OK) continue;
        resource->SetGroup(group);
        int steps = 0;
        for (std::uint32_t frame : frames) {
            if (++steps > 256) break;
            resource->SeekFrame(static_cast<INT>(frame));
            const FlgRecord* record = nullptr;
            resource->GetRecord(&record);
            if (record && record->group != group) std::abort();
            resource->SeekFrame(static_cast<INT>(frame) + 1);
        }
    }
}

void WalkDocument(FlgDoc* doc) {
    FLGFileHeader(doc);
    if (!FLGSeek(doc, 0)) return;
    for (int frames = 0; frames < 4096; ++frames) {
        int records = 0;
        for (FlgRecord* record = FLGGetFrame(doc, nullptr); record && records < 4096;
             record = FLGGetFrame(doc, record))
            ++records;
        FLGGetFrameIndex(doc);
        if (!FLGForward(doc)) break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path file = Scratch() / "VideoData.flg";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const std::u16string path = win::Utf8ToUtf16(file.string());
    ComPtr<IMetaDataFile> view;
    if (CreateMetaDataFile(path.c_str(), view.Put())) WalkView(view.Get());

    FlgDoc* doc = FLGCreate();
    if (!doc) return 0;
    if (FLGLoad(doc, path.c_str())) {
        WalkDocument(doc);
        const std::u16string saved = win::Utf8ToUtf16((Scratch() / "Saved.flg").string());
        if (FLGSave(doc, saved.c_str()) && FLGLoad(doc, saved.c_str())) WalkDocument(doc);
    }
    FLGFree(doc);
    return 0;
}
