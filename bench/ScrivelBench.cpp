// The caption library at 1080p, run with scripts/bench ScrivelBench.
//
// CaptionFrame1080p: the shipped opening title ("Our Story" in bordered gold Times New Roman
// rolling down, "A year in pictures" fading in below it) drawn at frame 10 of 100, when both items
// are partly in, onto a 1920x1080 frame. The frame is refilled each iteration from a camera-like
// picture made once, as a renderer hands over a new video frame; the render covers it with the
// template's opaque background anyway. Beside it, FFmpeg's drawtext filter fading in the same two
// lines on the same picture in the same run: a chain of two drawtext filters on BGRA (the byte
// order of our frames), each line in the font file fontconfig gives for the template's font, at
// the size, border and shadow offset ours draws it at 1080p and in a flat colour near its own,
// fading in by an alpha expression (the title also moving down). drawtext changes the frame in
// place, so libavfilter copies each input frame before it draws, the counterpart of our refill.
// What differs: ours copies the background picture (scaled once) into a working picture of the
// frame's size, lays the titles out and draws them again with our font renderer (the title's
// two-colour gradient, its border, blurred shadows) at the frame's scale, composes each item onto
// the working picture through its effect plug-in and blends the whole picture over the frame;
// drawtext draws flat-coloured glyphs with a border and a hard shadow straight onto the frame.
//
// LongestCaptionFrame1080p: the same template with a long text in its rolling title (16384
// characters on one line, or as many as a project may hold, 65536, on one line or in lines of
// 50), given anew each iteration (as a project that holds it opens, or a person edits it) and
// drawn onto a 1920x1080 frame at frame 50 of 100, where the title stands at rest. The title is
// laid out whole, but only the window of its canvas that the frame can show is drawn. Goal: 1 s
// or less per frame on one core.
//
// CaptionPreviewStream: the template's preview stream (five seconds at 25 frames per second over
// the sample picture, YV12), frame after frame, reported as frames per second; at its end the
// stream is sought back to the start inside the timing.
#include <benchmark/benchmark.h>
#include <fontconfig/fontconfig.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "BenchSupport.h"
#include "FilterGraph.h"
#include "base/com/Bstr.h"
#include "base/com/ComPtr.h"
#include "pixara/Pixara.h"
#include "scrivel/Scrivel.h"
#include "win/codepage.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
constexpr UINT kFrame = 10, kFrames = 100;
constexpr char16_t kOpeningTitle[] = u"{3C1E0B52-7A44-4D1B-9E60-0C2A5F1B0001}";

const OwnedPicture& CameraFrame() {
    static const OwnedPicture picture = bench::CameraLikePhoto(kWidth, kHeight, 5);
    return picture;
}

// The shipped captions of the build's program folder and the opening title among them.
class ShippedCaptions {
public:
    ShippedCaptions() {
        const std::string folder =
            (std::filesystem::path(QUELLARY_PROGRAM_FOLDER) / "Resource" / "Caption").string();
        if (FAILED(CreateScrivelInstance(m_manager.PutVoid())) ||
            FAILED(m_manager->Initialize(win::Utf8ToUtf16(folder).c_str())))
            throw std::runtime_error("no caption manager for " + folder);
        INT count = 0;
        m_manager->GetCount(&count);
        for (INT i = 0; i < count && !m_opening; ++i) {
            ComPtr<IMoxResource> resource;
            ComPtr<ICaptionResource> caption;
            Bstr guid;
            if (SUCCEEDED(m_manager->GetResource(i, resource.Put())) &&
                SUCCEEDED(resource.As(IID_ICaptionResource, caption)) &&
                SUCCEEDED(caption->GetGUID(guid.Put())) && guid.Text() == kOpeningTitle)
                m_opening = caption;
        }
        if (!m_opening) throw std::runtime_error("no opening title in " + folder);
    }
    ~ShippedCaptions() { m_manager->Clear(); }

    ICaptionResource& Opening() { return *m_opening.Get(); }

private:
    ComPtr<IScrivel> m_manager;
    ComPtr<ICaptionResource> m_opening;
};

// The first title of the template's first item, owned by the template.
ITitle* FirstTitle(ICaptionResource& caption) {
    ComPtr<IMoxTitle> item;
    ComPtr<ITitleManager> titles;
    ITitle* title = nullptr;
    if (FAILED(caption.GetFirstTitleItem(item.Put())) ||
        FAILED(item->GetTitleManager(titles.Put())) || !titles->GetTitle(0, &title))
        throw std::runtime_error("the template has no title");
    return title;
}

// `length` characters of running text, every 50th a line break when `lines` is set, ending in
// `last`.
std::u16string LongText(std::size_t length, bool lines, char16_t last) {
    constexpr std::u16string_view kWords = u"The quick brown fox jumps over the lazy dog. ";
    std::u16string text;
    while (text.size() < length) text += kWords;
    text.resize(length - 1);
    for (std::size_t at = 49; lines && at < text.size(); at += 50) text[at] = u'\n';
    return text + last;
}

void LongestCaptionFrame(benchmark::State& state) {
    ShippedCaptions captions;
    ICaptionResource& opening = captions.Opening();
    ITitle* title = FirstTitle(opening);
    const auto length = static_cast<std::size_t>(state.range(0));
    const bool lines = state.range(1) != 0;
    const std::u16string texts[] = {LongText(length, lines, u'a'), LongText(length, lines, u'b')};
    OwnedPicture frame = NewPicture(kWidth, kHeight);
    // Untimed: the first frame loads the background and the fonts.
    opening.RenderFrame(frame.get(), 50, 100);
    std::size_t turn = 0;
    for (auto _ : state) {
        if (!title->SetText(texts[turn++ % 2].c_str()) ||
            !PixCopy(frame.get(), CameraFrame().get()) ||
            FAILED(opening.RenderFrame(frame.get(), 50, 100))) {
            state.SkipWithError("RenderFrame failed");
            break;
        }
    }
    bench::GoalMilliseconds(state, 1000);
}

void CaptionFrame(benchmark::State& state) {
    ShippedCaptions captions;
    ICaptionResource& opening = captions.Opening();
    OwnedPicture frame = NewPicture(kWidth, kHeight);
    // Untimed: the first frame loads the background and the fonts.
    opening.RenderFrame(frame.get(), kFrame, kFrames);
    for (auto _ : state) {
        if (!PixCopy(frame.get(), CameraFrame().get()) ||
            FAILED(opening.RenderFrame(frame.get(), kFrame, kFrames))) {
            state.SkipWithError("RenderFrame failed");
            break;
        }
    }
    bench::GoalMilliseconds(state, 4);
}

// The camera frame as a BGRA frame of FFmpeg's, rows from the top, made once.
const AVFrame* BgraFrame() {
    static AVFrame* const bgra = [] {
        PixImage* picture = CameraFrame().get();
        AVFrame* frame = av_frame_alloc();
        frame->format = AV_PIX_FMT_BGRA;
        frame->width = kWidth;
        frame->height = kHeight;
        if (av_frame_get_buffer(frame, 0) < 0) throw std::runtime_error("no frame");
        for (int y = 0; y < kHeight; ++y)
            std::memcpy(frame->data[0] + std::size_t(frame->linesize[0]) * y,
                        PixBits(picture) + std::size_t(PixStride(picture)) * (kHeight - 1 - y),
                        std::size_t(kWidth) * 4);
        return frame;
    }();
    return bgra;
}

// The font file fontconfig gives for a pattern ("Times New Roman:bold"), as our font renderer asks
// for the template's fonts.
std::string FontFile(const char* pattern) {
    std::string file;
    FcPattern* asked = FcNameParse(reinterpret_cast<const FcChar8*>(pattern));
    if (asked && FcConfigSubstitute(nullptr, asked, FcMatchPattern)) {
        FcDefaultSubstitute(asked);
        FcResult result = FcResultNoMatch;
        FcPattern* found = FcFontMatch(nullptr, asked, &result);
        FcChar8* path = nullptr;
        if (found && FcPatternGetString(found, FC_FILE, 0, &path) == FcResultMatch)
            file = reinterpret_cast<const char*>(path);
        if (found) FcPatternDestroy(found);
    }
    if (asked) FcPatternDestroy(asked);
    if (file.empty()) throw std::runtime_error(std::string("no font for ") + pattern);
    return file;
}

// One line of the template as drawtext draws it: the file of its font, its size in
// pixels at 1080p, its centre in percent of the frame, its colours, border width and shadow.
std::string DrawLine(const char* text, const char* font, int size, int centreY, const char* colour,
                     int border, const char* borderColour, const char* yMove) {
    return std::string("text='") + text + "':fontfile='" + FontFile(font) +
           "':fontsize=" + std::to_string(size) + ":fontcolor=" + colour +
           ":borderw=" + std::to_string(border) + ":bordercolor=" + borderColour +
           ":shadowx=6:shadowy=6:shadowcolor=black@0.63:x=(w-text_w)/2:y=h*" +
           std::to_string(centreY) + "/100-text_h/2" + yMove +
           // Fades in over the 100 frames of the entrance, again and again, never quite off.
           ":alpha='0.01+mod(n,100)/100'";
}

void DrawTextFrame(benchmark::State& state) {
    bench::FilterGraph graph(
        kWidth, kHeight, AV_PIX_FMT_BGRA,
        {{"drawtext", DrawLine("Our Story", "Times New Roman:bold", 192, 42, "0xFFC850", 6,
                               "0x3C1E00", "-200*(1-mod(n,100)/100)")},
         {"drawtext",
          DrawLine("A year in pictures", "Arial:italic", 72, 64, "white", 0, "black", "")}});
    // Untimed: the first frame loads the fonts.
    if (!graph.Feed(BgraFrame()) || !graph.Take()) throw std::runtime_error("drawtext failed");
    for (auto _ : state) {
        if (!graph.Feed(BgraFrame()) || !graph.Take()) {
            state.SkipWithError("drawtext failed");
            break;
        }
    }
    bench::Anchor(state, "FFmpeg drawtext");
}

void CaptionPreviewStream(benchmark::State& state) {
    ShippedCaptions captions;
    ComPtr<IMediaStream> stream;
    if (FAILED(captions.Opening().CreateMediaStream(stream.Put(), nullptr)) || !stream)
        throw std::runtime_error("no preview stream");
    std::int64_t frames = 0;
    for (auto _ : state) {
        if (!stream->GetSample()) {
            // Past the end: back to the first frame, which this iteration then makes.
            stream->Seek(0.0, 0);
            if (!stream->GetSample()) {
                state.SkipWithError("no preview frame");
                break;
            }
        }
        ++frames;
        stream->Next();
    }
    state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(CaptionFrame)->Name("CaptionFrame1080p/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(DrawTextFrame)->Name("CaptionFrame1080p/anchor")->Unit(benchmark::kMillisecond);
BENCHMARK(LongestCaptionFrame)
    ->Name("LongestCaptionFrame1080p/ours")
    ->ArgNames({"characters", "lines"})
    ->Args({16384, 0})
    ->Args({65536, 0})
    ->Args({65536, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(CaptionPreviewStream)->Name("CaptionPreviewStream/ours")->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
