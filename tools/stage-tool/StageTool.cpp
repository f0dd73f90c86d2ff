// stage-tool: lets a reviewer see what the object factory's stages make of a media file, through
// libFactorion's export and libAvkit's decoding streams.
//
//   stage-tool resize <WxH> [--style stretch|fit|fill] <video> <frame> <out.png>
//       resizes frame <frame> of the video and writes it as a PNG picture.
//   stage-tool slide <fps> <video> <count>
//       re-times the video to <fps> and prints, for each of the first <count> output frames,
//       its number, the input frame it shows and its stamp in 100-ns units.
//   stage-tool audio <rate> <channels> <sound>
//       converts the sound and prints each output sample's frames and stamp, then the total.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "FileResource.h"
#include "ToolSupport.h"
#include "avkit/Avkit.h"
#include "base/com/ComPtr.h"
#include "factorion/Factorion.h"
#include "factorion/StageInterfaces.h"
#include "pixara/Pixara.h"
#include "win/codepage.h"

namespace {

// Returns 2 so that callers can write `return Usage()`; a wrong command line thus exits with 2,
// while work that fails after parsing exits with 1.
int Usage() {
    std::fprintf(stderr,
                 "usage: stage-tool resize <WxH> [--style stretch|fit|fill] <video> <frame> "
                 "<out.png>\n"
                 "       stage-tool slide <fps> <video> <count>\n"
                 "       stage-tool audio <rate> <channels> <sound>\n");
    return 2;
}

// Needs `style` to be 0 to 2 on entry, because an unknown text leaves it unchanged and it still
// indexes the table in the last line. With "fit" the loop stores 1 and the final comparison holds;
// with "squash" and style 0 it compares against "stretch" and returns false. The index goes to
// SetResizeStyle as it is, so the order of the names is the numbering of the styles.
bool ParseStyle(std::string_view text, INT& style) {
    constexpr std::string_view kStyles[] = {"stretch", "fit", "fill"};
    for (INT index = 0; index < 3; ++index)
        if (text == kStyles[index]) style = index;
    return text == kStyles[style];
}

// The file's video (or, with `sound`, audio) decoding stream; empty with a message on failure.
ComPtr<IMediaStream> OpenStream(const char* path, bool sound) {
    ComPtr<IMediaStreamFactory> factory;
    testmedia::FileResource resource(path);
    ComPtr<IMediaStream> video, audio;
    // One CreateStream call asks for both streams. The last test catches a file that opens but
    // lacks the wanted kind, such as a sound file given to `slide`.
    if (FAILED(CreateMediaStreamFactoryInstance(factory.Put())) ||
        FAILED(factory->CreateStream(&resource, audio.Put(), video.Put())) ||
        !(sound ? audio : video)) {
        std::fprintf(stderr, "stage-tool: %s has no %s stream that can be decoded\n", path,
                     sound ? "audio" : "video");
        return {};
    }
    return sound ? audio : video;
}

// A new stage of `clsid` fed by `input`, its settings in `settings`, its output returned.
template <class Settings, class InputPin, class OutputPin>
ComPtr<IMediaStream> NewStage(const CLSID& clsid, const IID& settingsIid, const IID& inputIid,
                              const IID& outputIid, IMediaStream* input,
                              ComPtr<Settings>& settings) {
    ComPtr<InputPin> inputPin;
    ComPtr<OutputPin> outputPin;
    ComPtr<IMediaStream> output;
    // The steps run in this order and stop at the first failure: create the stage through its
    // settings interface, get both pins from that same object, connect the input, then ask for the
    // output. `settings` is handed back so that the caller can configure the stage after it is
    // connected and before it pulls samples.
    if (FAILED(JQCreateInstance(&clsid, nullptr, 0, &settingsIid, settings.PutVoid())) ||
        FAILED(settings.As(inputIid, inputPin)) || FAILED(settings.As(outputIid, outputPin)) ||
        FAILED(inputPin->SetInput(input)) || FAILED(outputPin->GetOutput(output.Put())))
        return {};
    return output;
}

// Gives 0.0 when the stream has no video information, so callers must test the rate before
// dividing by it.
double FrameRateOf(IMediaStream* stream) {
    ComPtr<IStreamInfo> info;
    if (FAILED(stream->GetStreamInfo(info.Put())) || !info || !info->GetVideoInfo()) return 0.0;
    return info->GetVideoInfo()->FrameRate;
}

bool WritePlanarPng(const PlanarFrame& frame, const char* path) {
    const OwnedPicture picture = NewPicture(frame.width, frame.height);
    // The chain stops at the first step that fails, so nothing is converted into a missing picture
    // and no file is saved from a failed conversion.
    return picture &&
           PixFromYuv420(picture.get(), frame.y, frame.yStride, frame.u, frame.uStride, frame.v,
                         frame.vStride) != 0 &&
           PixSave(picture.get(), win::Utf8ToUtf16(path).c_str()) != 0;
}

int Resize(int count, char** args) {
    INT width = 0, height = 0, style = RESIZE_STYLE_STRETCH, frame = 0;
    // The count is tested first because args[0] exists only when at least one argument follows the
    // command.
    if (count < 1 || !toolsupport::ParsePair(args[0], 'x', width, height)) return Usage();
    ++args;
    --count;
    // With the size already consumed, five arguments mean that a style is given and three that it
    // is not. For `320x180 --style fit clip.mp4 3 out.png` the count goes from 6 to 5 here and to
    // 3 below, leaving args[0] to args[2] as video, frame and picture in both forms.
    if (count == 5 && std::strcmp(args[0], "--style") == 0) {
        if (!ParseStyle(args[1], style)) return Usage();
        args += 2;
        count -= 2;
    }
    if (count != 3 || !toolsupport::ParseNumber<INT>(args[1], frame)) return Usage();
    ComPtr<IMediaStream> video = OpenStream(args[0], false);
    if (!video) return 1;
    ComPtr<IVideoResizer> resizer;
    ComPtr<IMediaStream> output = NewStage<IVideoResizer, IVideoInput, IVideoOutput>(
        CLSID_VideoResizer, IID_IVideoResizer, IID_IVideoInput, IID_IVideoOutput, video.Get(),
        resizer);
    if (!output || FAILED(resizer->SetSize(width, height)) ||
        FAILED(resizer->SetResizeStyle(style))) {
        std::fprintf(stderr, "stage-tool: the resizer refused %dx%d\n", width, height);
        return 1;
    }
    const double rate = FrameRateOf(output.Get());
    // Seeking takes a time, so the frame number is divided by the output's rate: frame 3 at 30
    // frames per second is 0.1 s. The rate test comes first and prevents a division by zero; a
    // negative result from Seek means failure.
    if (rate <= 0.0 || output->Seek(frame / rate, 0) < 0.0) {
        std::fprintf(stderr, "stage-tool: frame %d cannot be reached\n", frame);
        return 1;
    }
    const MediaSample* sample = output->GetSample();
    if (!sample || !WritePlanarPng(sample->planar, args[2])) {
        std::fprintf(stderr, "stage-tool: frame %d could not be resized into %s\n", frame, args[2]);
        return 1;
    }
    // Prints the size the sample really has, not the one asked for.
    std::printf("%dx%d frame %d -> %s\n", sample->planar.width, sample->planar.height, frame,
                args[2]);
    return 0;
}

int Slide(int count, char** args) {
    double rate = 0.0;
    INT frames = 0;
    if (count != 3 || !toolsupport::ParseNumber(args[0], rate) ||
        !toolsupport::ParseNumber<INT>(args[2], frames))
        return Usage();
    ComPtr<IMediaStream> video = OpenStream(args[1], false);
    if (!video) return 1;
    ComPtr<IVideoSlider> slider;
    ComPtr<IMediaStream> output = NewStage<IVideoSlider, IVideoInput, IVideoOutput>(
        CLSID_VideoSlider, IID_IVideoSlider, IID_IVideoInput, IID_IVideoOutput, video.Get(),
        slider);
    if (!output || FAILED(slider->SetFrameRate(rate))) {
        std::fprintf(stderr, "stage-tool: the slider refused %g frames per second\n", rate);
        return 1;
    }
    std::printf("output input stamp\n");
    // A clip that ends before `count` frames stops the loop early and still exits with 0; a count
    // of zero or less prints only the heading.
    for (INT n = 0; n < frames; ++n) {
        const MediaSample* sample = output->GetSample();
        if (!sample) break;
        // The slider pulls from this same `video` stream, so the stream's position after GetSample
        // tells which input frame is being shown. It has to be read before Next moves the output
        // on.
        std::printf("%6d %5.0f %lld\n", n, video->Position(), static_cast<long long>(sample->time));
        output->Next();
    }
    return 0;
}

int Audio(int count, char** args) {
    INT rate = 0, channels = 0;
    if (count != 3 || !toolsupport::ParseNumber(args[0], rate) ||
        !toolsupport::ParseNumber(args[1], channels))
        return Usage();
    ComPtr<IMediaStream> sound = OpenStream(args[2], true);
    if (!sound) return 1;
    ComPtr<IAudioProcess> process;
    ComPtr<IMediaStream> output = NewStage<IAudioProcess, IAudioInput, IAudioOutput>(
        CLSID_AudioProcess, IID_IAudioProcess, IID_IAudioInput, IID_IAudioOutput, sound.Get(),
        process);
    if (!output || FAILED(process->SetSampleRate(rate)) || FAILED(process->SetChannels(channels))) {
        std::fprintf(stderr, "stage-tool: the audio process refused %d Hz x %d\n", rate, channels);
        return 1;
    }
    long long total = 0;
    INT samples = 0;
    // Next runs only after the body, so the sample is read before the stream advances; a null
    // sample ends the sound.
    for (const MediaSample* sample; (sample = output->GetSample()) != nullptr; output->Next()) {
        // Each channel's value takes 2 bytes, so a frame is 2 x channels bytes: 4096 bytes of
        // stereo are 1024 frames. The channel count comes from the sample itself, not from the
        // command line.
        const INT frames = sample->sound.length / (2 * sample->sound.channels);
        std::printf("%6d %6d frames at %lld\n", samples++, frames,
                    static_cast<long long>(sample->time));
        total += frames;
    }
    std::printf("%d samples, %lld frames at %d Hz x %d\n", samples, total, rate, channels);
    return 0;
}

}  // namespace

// Handlers get the arguments after the command name, so their args[0] is argv[2]. Their return
// value becomes the exit status.
int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    const std::string_view command = argv[1];
    if (command == "resize") return Resize(argc - 2, argv + 2);
    if (command == "slide") return Slide(argc - 2, argv + 2);
    if (command == "audio") return Audio(argc - 2, argv + 2);
    return Usage();
}
