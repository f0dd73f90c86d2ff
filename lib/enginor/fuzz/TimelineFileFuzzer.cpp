// Fuzzes the editing engine's timeline file reading, which opens both a project file and a
// downloaded theme's Template.xml, from memory: any bytes are read as the file of a theme folder
// would be, every clip being rebuilt through the media-file, sub-picture, caption and effect
// libraries, and every part that cannot be read is reported with its place and why; for one
// input in four (chosen by the input's hash, so a run repeats), a timeline that was read is
// written to text, and that text must read again with as many clips on every track. Writing and
// reading again more than doubles the time of an input; done for a quarter of them, it still
// reaches the writer's paths while more inputs are tried.
//
// The resource library root is opened first. It writes its lists into $QUELLARY_RESOURCE_DIR or
// else $XDG_DATA_HOME/Quellary/Resource, seeded from the program folder's Resource folder: run
// the target with a scratch XDG_DATA_HOME, as the test of label fuzz does.
//
// Build, seeds and runs: docs/fuzzing.md (seeds: the shipped themes' Template.xml, written to
// build-fuzz/corpus/timelinefile by the build).
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>

#include "TimelineFile.h"
#include "asseta/Asseta.h"
#include "base/xml/XmlTextFile.h"

namespace {

// A theme folder that does not exist: media files named in the input are missing, as they are
// for most inputs anyway.
constexpr const char16_t* kFile = u"/nonexistent/Themes/Theme/Template.xml";

// One input in this many is written and read again.
constexpr std::size_t kRoundTripEvery = 4;

void OpenResources() {
    static const bool opened = [] {
        IMoxResourceLib* root = nullptr;
        if (CreateMoxResourceLibInstance(reinterpret_cast<void**>(&root)) != S_OK || !root)
            std::abort();
        root->Initialize();  // kept for the whole run
        return true;
    }();
    (void)opened;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    OpenResources();
    // A part that cannot be read is named where it is, with a reason.
    const TimelineReadReports reports{[](const std::u16string&, HRESULT) {},
                                      [](std::int32_t offset, const std::u16string& why) {
                                          if (offset < 0 || why.empty()) std::abort();
                                      }};
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    TimelineDescription read;
    if (FAILED(ReadTimelineBytes(bytes, kFile, reports, read))) return 0;
    if (std::hash<std::string_view>{}(bytes) % kRoundTripEvery != 0) return 0;
    std::u16string text;
    if (FAILED(TimelineFileText(read, text))) return 0;
    std::string written;
    CXmlResultLog log;
    XmlTextFile::Encode(text, 0, written, log);
    TimelineDescription again;
    if (FAILED(ReadTimelineBytes(written, kFile, reports, again))) std::abort();
    for (std::size_t track = 0; track < read.tracks.size(); ++track) {
        if (again.tracks[track].size() != read.tracks[track].size()) std::abort();
    }
    return 0;
}
