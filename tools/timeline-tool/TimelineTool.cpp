// timeline-tool: looks at the editing engine's timeline files (templates' Template.xml, project
// files) through the engine, as the project bridge would.
//
//   timeline-tool info <file>            shows every track with its clips, the attributes of the
//                                        template vocabulary (docs/timeline-format.md), the
//                                        length, how many clips were dropped and the media files
//                                        that cannot be opened, with why
//   timeline-tool roundtrip <in> <out>   reads <in> and writes it again as <out>
//   timeline-tool render <file> [--size WxH] [--fps F] [--range A:B] -o out.y4m|out-%04d.png
//                                        renders the video stream (1280x720 at 25 frames per
//                                        second by default; the range in seconds)
//   timeline-tool slideshow <out> [--caption TEXT] [--music FILE] <photo>...
//                                        builds a slideshow of the photos (4 s each with shipped
//                                        motions, 1 s cross-fades, a caption, the music on track 7
//                                        over its length, fading out over 2 s) and writes it
//   timeline-tool mix <file> -o out.wav  writes the timeline's sound (its audio stream: 44100 Hz,
//                                        stereo, 16 bits, as long as the timeline) to a WAVE file
//
// The tool initialises the resource library root first (the caption manager comes from there):
// $QUELLARY_RESOURCE_DIR when set, else the user's resource folder. Exit status 0 when the file
// was read whole, 1 when it could not be read or written (an output that is the file read or a
// media file its clips read, through whatever path, is refused before it is written), 2 when
// clips were dropped.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "MissingFiles.h"
#include "RenderCommand.h"
#include "ResourceRoot.h"
#include "Slideshow.h"
#include "ToolSupport.h"
#include "asseta/Asseta.h"
#include "base/com/ComPtr.h"
#include "enginor/ClipFile.h"
#include "enginor/Enginor.h"
#include "sonivar/WaveFile.h"
#include "win/codepage.h"
#include "win/filecause.h"
#include "win/filecontents.h"

namespace {

namespace fs = std::filesystem;

const char* const kKindNames[] = {"?", "sound", "?", "colour", "?", "caption", "video", "picture"};

// The interfaces read attributes by name: the tool shows those of the template vocabulary.
const char16_t* const kClipAttributes[] = {u"GroupIndex", u"GroupType",  u"Content",     u"SeekPos",
                                           u"FrameID",    u"FrameWidth", u"FrameHeight", u"Scale",
                                           u"CaptionPos", u"Overtime",   u"Default",     u"ID"};
const char16_t* const kTimelineAttributes[] = {u"MetaData"};

// The service, a timeline loaded from a file, and what the load reported.
struct LoadedTimeline {
    ComPtr<IEditService> service;
    ComPtr<ITimeline> timeline;
    HRESULT result = E_FAIL;
    std::vector<std::string> unusable;  // "PATH: CAUSE" of each media file that did not open
};

// "unusable: PATH: CAUSE" for each media file of the timeline that did not open.
void PrintUnusable(const LoadedTimeline& loaded) {
    for (const std::string& line : loaded.unusable) std::printf("unusable: %s\n", line.c_str());
}

std::u16string Wide(const std::string& text) {
    return win::Utf8ToUtf16(text);
}

const char* KindName(INT kind) {
    return kind >= 0 && kind < 8 ? kKindNames[kind] : "?";
}

bool InitializeResources() {
    if (!toolsupport::InitializeResources()) {
        std::fprintf(stderr, "timeline-tool: no resource folder (set QUELLARY_RESOURCE_DIR)\n");
        return false;
    }
    return true;
}

LoadedTimeline Load(const std::string& file) {
    LoadedTimeline loaded;
    if (FAILED(EngCreateEditService(loaded.service.Put())) ||
        FAILED(loaded.service->GetTimeline(loaded.timeline.Put())))
        return loaded;
    ComPtr<ISerialize> serialize;
    loaded.timeline.As(IID_ISerialize, serialize);
    toolsupport::MissingFiles missing;
    loaded.service->AddListener(&missing);
    loaded.result = serialize->LoadFromFile(Wide(fs::absolute(file).string()).c_str());
    loaded.service->RemoveListener(&missing);
    loaded.unusable = missing.Lines();
    if (FAILED(loaded.result))
        std::fprintf(stderr, "timeline-tool: cannot read %s\n", file.c_str());
    return loaded;
}

// The number of Clip elements in the file's text, to tell how many the engine dropped.
int ClipElementsIn(const std::string& file) {
    std::FILE* stream = std::fopen(file.c_str(), "rb");
    if (!stream) return 0;
    std::string text;
    char buffer[65536];
    for (std::size_t read; (read = std::fread(buffer, 1, sizeof buffer, stream)) > 0;)
        text.append(buffer, read);
    std::fclose(stream);
    int count = 0;
    for (std::size_t at = text.find("<Clip"); at != std::string::npos;
         at = text.find("<Clip", at + 1)) {
        const char after = at + 5 < text.size() ? text[at + 5] : '\0';
        if (after == ' ' || after == '>' || after == '/' || after == '\r' || after == '\n') ++count;
    }
    return count;
}

void PrintClip(IClip* clip, LONGLONG position) {
    LONGLONG in = 0, out = 0;
    clip->GetTrimIn(&in);
    clip->GetTrimOut(&out);
    std::printf("  %-8s at %lld ms, source %lld-%lld ms", KindName(clip->GetMediaType()),
                static_cast<long long>(position), static_cast<long long>(in),
                static_cast<long long>(out));
    INT value = 0;
    for (const char16_t* name : kClipAttributes)
        if (clip->GetIntAttribute(name, &value) == S_OK)
            std::printf(", %s %d", win::Utf16ToUtf8(name).c_str(), value);
    std::printf("\n");
}

// Calls `visit` with each track of the timeline, its video tracks first, numbered from 0.
void ForEachTrack(ITimeline* timeline, const std::function<void(INT, ITrack*)>& visit) {
    INT trackIndex = 0;
    for (bool video : {true, false}) {
        ComPtr<ITrackList> list;
        if (FAILED(video ? timeline->GetVideoTracks(list.Put())
                         : timeline->GetAudioTracks(list.Put())))
            continue;
        INT count = 0;
        list->GetCount(&count);
        for (INT index = 0; index < count; ++index, ++trackIndex) {
            ComPtr<ITrack> track;
            if (SUCCEEDED(list->GetTrack(index, track.Put()))) visit(trackIndex, track.Get());
        }
    }
}

int PrintTracks(ITimeline* timeline) {
    int clips = 0;
    ForEachTrack(timeline, [&clips](INT trackIndex, ITrack* track) {
        INT clipCount = 0;
        track->GetClipCount(&clipCount);
        std::printf("track %d (type %d): %d clips\n", trackIndex, track->GetType(), clipCount);
        for (INT at = 0; at < clipCount; ++at, ++clips) {
            ComPtr<IClip> clip;
            LONGLONG position = 0;
            if (SUCCEEDED(track->GetClip(at, clip.Put())) &&
                SUCCEEDED(track->GetClipTime(clip.Get(), &position)))
                PrintClip(clip.Get(), position);
        }
    });
    return clips;
}

// The file writing `output` would write over: the timeline's own `file` (none when empty) or the
// media file a clip of it reads, judged by what the files are, not by how their paths are spelt;
// empty when it is none of them.
std::string InputAt(ITimeline* timeline, const std::string& file, const std::string& output) {
    if (!file.empty() && win::IsSameFile(output, file)) return file;
    std::string found;
    ForEachTrack(timeline, [&](INT, ITrack* track) {
        INT clipCount = 0;
        track->GetClipCount(&clipCount);
        for (INT at = 0; at < clipCount && found.empty(); ++at) {
            ComPtr<IClip> clip;
            if (FAILED(track->GetClip(at, clip.Put()))) continue;
            const std::string input = win::Utf16ToUtf8(ClipMediaFile(clip.Get()));
            if (!input.empty() && win::IsSameFile(output, input)) found = input;
        }
    });
    return found;
}

// False, having said so, when writing `output` would write over `file` or a file its timeline
// reads: nothing is written then.
bool ApartFromInputs(ITimeline* timeline, const std::string& file, const std::string& output) {
    const std::string input = InputAt(timeline, file, output);
    if (input.empty()) return true;
    std::fprintf(
        stderr, "timeline-tool: %s\n",
        toolsupport::OutputOverInputRefusal(output, input, "a file the timeline uses").c_str());
    return false;
}

int InfoCommand(const std::string& file) {
    const LoadedTimeline loaded = Load(file);
    if (FAILED(loaded.result)) return 1;
    for (const char16_t* name : kTimelineAttributes) {
        INT value = 0;
        if (loaded.timeline->GetIntAttribute(name, &value) == S_OK)
            std::printf("attribute %s: %d\n", win::Utf16ToUtf8(name).c_str(), value);
    }
    const int clips = PrintTracks(loaded.timeline.Get());
    LONGLONG length = 0;
    loaded.timeline->GetLength(&length);
    std::printf("length: %lld ms\n", static_cast<long long>(length));
    std::printf("dropped clips: %d\n", ClipElementsIn(file) - clips);
    PrintUnusable(loaded);
    return loaded.result == S_OK ? 0 : 2;
}

int RoundtripCommand(const std::string& input, const std::string& output) {
    const LoadedTimeline loaded = Load(input);
    if (FAILED(loaded.result) || !ApartFromInputs(loaded.timeline.Get(), input, output)) return 1;
    ComPtr<ISerialize> serialize;
    loaded.timeline.As(IID_ISerialize, serialize);
    if (FAILED(serialize->SaveToFile(Wide(fs::absolute(output).string()).c_str()))) {
        std::fprintf(stderr, "timeline-tool: cannot write %s\n", output.c_str());
        return 1;
    }
    PrintUnusable(loaded);
    return loaded.result == S_OK ? 0 : 2;
}

int RenderCommand(const std::string& file, const std::vector<std::string>& options) {
    const LoadedTimeline loaded = Load(file);
    if (FAILED(loaded.result)) return 1;
    PrintUnusable(loaded);
    return RenderTimeline(loaded.timeline.Get(), options, [&](const std::string& output) {
        return ApartFromInputs(loaded.timeline.Get(), file, output);
    });
}

int SlideshowCommand(const std::string& output, std::vector<std::string> arguments) {
    SlideshowSpec spec;
    while (arguments.size() >= 2 && (arguments[0] == "--caption" || arguments[0] == "--music")) {
        if (arguments[0] == "--caption")
            spec.caption = Wide(arguments[1]);
        else
            spec.music = Wide(fs::absolute(arguments[1]).string());
        arguments.erase(arguments.begin(), arguments.begin() + 2);
    }
    for (const std::string& photo : arguments)
        spec.photos.push_back(Wide(fs::absolute(photo).string()));
    ComPtr<IEditService> service;
    ComPtr<ITimeline> timeline;
    ComPtr<ISerialize> serialize;
    if (FAILED(EngCreateEditService(service.Put())) ||
        FAILED(service->GetTimeline(timeline.Put())) ||
        FAILED(BuildSlideshow(service.Get(), timeline.Get(), spec)) ||
        FAILED(timeline.As(IID_ISerialize, serialize))) {
        std::fprintf(stderr, "timeline-tool: cannot build the slideshow into %s\n", output.c_str());
        return 1;
    }
    if (!ApartFromInputs(timeline.Get(), {}, output)) return 1;
    if (FAILED(serialize->SaveToFile(Wide(fs::absolute(output).string()).c_str()))) {
        std::fprintf(stderr, "timeline-tool: cannot build the slideshow into %s\n", output.c_str());
        return 1;
    }
    return 0;
}

// The stream's samples from its start, as they lie in its buffers; false when it cannot start.
bool PullSound(IMediaStream* stream, std::string& pcm) {
    if (stream->Seek(0.0, 0) < 0.0) return false;
    for (const MediaSample* sample = stream->GetSample(); sample; sample = stream->GetSample()) {
        pcm.append(reinterpret_cast<const char*>(sample->sound.data),
                   static_cast<std::size_t>(sample->sound.length));
        if (!stream->Next()) break;
    }
    return true;
}

int MixCommand(const std::string& file, const std::string& output) {
    const LoadedTimeline loaded = Load(file);
    if (FAILED(loaded.result) || !ApartFromInputs(loaded.timeline.Get(), file, output)) return 1;
    ComPtr<IMediaStream> stream;
    ComPtr<IStreamInfo> info;
    std::string pcm;
    if (FAILED(loaded.timeline->GetAudioStream(stream.Put())) ||
        FAILED(stream->GetStreamInfo(info.Put())) || !info->GetAudioInfo() ||
        !PullSound(stream.Get(), pcm) || pcm.size() > UINT32_MAX - sonivar::kWaveHeaderBytes) {
        std::fprintf(stderr, "timeline-tool: cannot mix the sound of %s\n", file.c_str());
        return 1;
    }
    const AudioInfo& format = *info->GetAudioInfo();
    win::ReplacementFile wave;
    if (wave.Open(output) != 0 ||
        wave.Write(sonivar::PcmWaveHeader(static_cast<std::uint32_t>(pcm.size()),
                                          static_cast<std::uint32_t>(format.SampleRate),
                                          static_cast<std::uint16_t>(format.Channels),
                                          static_cast<std::uint16_t>(format.Bitspersample))) != 0 ||
        wave.Write(pcm) != 0 || wave.Commit() != 0) {
        std::fprintf(stderr, "timeline-tool: cannot write %s\n", output.c_str());
        return 1;
    }
    PrintUnusable(loaded);
    return loaded.result == S_OK ? 0 : 2;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: timeline-tool info <file>\n"
                 "       timeline-tool roundtrip <in> <out>\n%s"
                 "       timeline-tool slideshow <out> [--caption TEXT] [--music FILE] <photo>...\n"
                 "       timeline-tool mix <file> -o out.wav\n",
                 kRenderUsage);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.empty()) return Usage();
    const bool info = arguments[0] == "info" && arguments.size() == 2;
    const bool roundtrip = arguments[0] == "roundtrip" && arguments.size() == 3;
    const bool render = arguments[0] == "render" && arguments.size() >= 4;
    const bool mix = arguments[0] == "mix" && arguments.size() == 4 && arguments[2] == "-o";
    const bool slideshow = arguments[0] == "slideshow" && arguments.size() >= 3;
    if (!info && !roundtrip && !render && !slideshow && !mix) return Usage();
    if (!InitializeResources()) return 1;
    if (mix) return MixCommand(arguments[1], arguments[3]);
    if (render) return RenderCommand(arguments[1], {arguments.begin() + 2, arguments.end()});
    if (slideshow) return SlideshowCommand(arguments[1], {arguments.begin() + 2, arguments.end()});
    return info ? InfoCommand(arguments[1]) : RoundtripCommand(arguments[1], arguments[2]);
}
