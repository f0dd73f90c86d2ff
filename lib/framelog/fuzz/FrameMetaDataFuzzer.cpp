// Fuzzes reading a theme's frame metadata file (VideoData.flg, which comes with a downloaded
// theme): any bytes are read from memory both ways the program reads a file, through the same
// code that reads one from disk. The read-only view is walked record by record, every frame is
// looked up, some groups' time ranges are asked for, and a metadata resource is seeked over
// frames of each of them. The editable document is read and walked frame by frame; for one input
// in four (chosen by the input's hash, so a run repeats) it is also written, read again and
// walked again, which takes about a quarter of the time of an input.
//
// Build, seeds and runs: docs/fuzzing.md (seeds: the shipped themes' VideoData.flg, written to
// build-fuzz/corpus/framemetadata by the build; kept crash inputs: FrameMetaDataFuzzer/).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string_view>
#include <vector>

#include "FlgDoc.h"
#include "MemoryStreams.h"
#include "MetaData.h"
#include "base/com/ComPtr.h"

namespace {

// Enough groups and frames to reach every path of the view and the resource; more only makes
// each run longer.
constexpr int kGroupsAsked = 4;
constexpr int kFramesSeeked = 32;
constexpr int kFramesWalked = 64;
// One input in this many is written and read again.
constexpr std::size_t kRoundTripEvery = 4;

template <class Number>
void Distinct(std::vector<Number>& numbers) {
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
}

void WalkView(CMetaData& view) {
    const FlgHeader* header = nullptr;
    if (view.GetHeader(&header) != S_OK || !header || !IsFlgFrameRate(header->frameRate))
        std::abort();
    const FlgRecord* first = nullptr;
    const FlgRecord* end = nullptr;
    INT count = 0;
    view.GetFirstRecord(&first);
    view.GetEndRecord(&end);
    view.GetRecordCount(&count);
    // Without records both ends may be null.
    if (count < 0 || end - first != count) std::abort();
    std::vector<std::uint16_t> groups;
    std::vector<std::uint32_t> frames;
    volatile float sum = 0;
    for (const FlgRecord* record = first; record != end; ++record) {
        // Copies: the fields of a packed record may not be bound by reference.
        groups.push_back(std::uint16_t{record->group});
        frames.push_back(std::uint32_t{record->frame});
        for (const FlgPoint corner : record->corners) sum = sum + corner.x + corner.y;
    }
    Distinct(groups);
    Distinct(frames);
    int looked = 0;
    for (std::uint32_t frame : frames) {
        if (++looked > kFramesWalked) break;
        const FlgRecord* found = nullptr;
        // A file need not be in frame order, so a frame may not be found; one found is that frame.
        if (view.FindFrame(frame, &found) == S_OK && (!found || found->frame != frame))
            std::abort();
    }
    UINT last = 0;
    view.GetLastFrame(&last);
    int asked = 0;
    for (std::uint16_t group : groups) {
        if (++asked > kGroupsAsked) break;
        LONGLONG startMs = 0;
        LONGLONG endMs = 0;
        view.GetGroupTimeRange(group, &startMs, &endMs);
        ComPtr<IMetaDataResource> resource;
        if (view.CreateResource(0, static_cast<INT>(last), resource.Put()) != S_OK) continue;
        resource->SetGroup(group);
        int steps = 0;
        for (std::uint32_t frame : frames) {
            if (++steps > kFramesSeeked) break;
            resource->SeekFrame(static_cast<INT>(frame));
            const FlgRecord* record = nullptr;
            resource->GetRecord(&record);
            if (record && record->group != group) std::abort();
            // The next frame as the first cast counts: no signed overflow past 0x7FFFFFFF.
            resource->SeekFrame(static_cast<INT>(frame + 1));
        }
    }
}

void WalkDocument(FlgDoc& doc) {
    if (!doc.Seek(0)) return;
    for (int frames = 0; frames < kFramesWalked; ++frames) {
        int records = 0;
        for (FlgRecord* record = doc.GetFrame(nullptr); record && records < kFramesWalked;
             record = doc.GetFrame(record))
            ++records;
        if (!doc.Forward()) break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    CMemoryReader viewed(bytes);
    const ComPtr<CMetaData> view(new CMetaData(viewed, u"VideoData.flg"));
    if (view->IsUsable()) WalkView(*view.Get());

    FlgDoc doc;
    CMemoryReader read(bytes);
    doc.Read(read);
    WalkDocument(doc);
    if (std::hash<std::string_view>{}(bytes) % kRoundTripEvery != 0) return 0;
    CMemoryWriter written;
    if (!doc.Write(written)) std::abort();
    CMemoryReader again(written.Bytes());
    doc.Read(again);
    WalkDocument(doc);
    return 0;
}
