/*
 * Turns a loaded timeline into frames on disk. The arguments are parsed into one options struct,
 * which sets the stream's size and rate. The stream is then sought to the start of the range and
 * pulled frame by frame until the range or the stream ends. Each frame goes either to one
 * YUV4MPEG2 writer, open for the whole run, or to a picture file of its own. The caller's
 * `apartFromInputs` is asked about each output name before that file is opened for writing.
 */
#include "RenderCommand.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include "ToolSupport.h"
#include "base/com/ComPtr.h"
#include "pixara/Pixara.h"
#include "win/codepage.h"

const char* const kRenderUsage =
    "       timeline-tool render <file> [--size WxH] [--fps F] [--range A:B] "
    "-o out.y4m|out-%04d.png\n";

namespace {

struct RenderOptions {
    int width = 1280;
    int height = 720;
    double rate = 25.0;
    double from = 0.0;  // seconds
    double to = -1.0;   // seconds; below 0: the end
    std::string output;
};

// Options are read as name and value pairs, and a repeated option overrides the earlier one. A
// lone name at the end is not reached by the loop; the odd count fails the final check instead.
bool ParseOptions(const std::vector<std::string>& options, RenderOptions& parsed) {
    for (std::size_t k = 0; k + 1 < options.size(); k += 2) {
        const std::string& name = options[k];
        const std::string& value = options[k + 1];
        bool good = false;
        if (name == "--size")
            good = toolsupport::ParsePair(value, 'x', parsed.width, parsed.height);
        else if (name == "--fps")
            good = toolsupport::ParseNumber(value, parsed.rate);
        else if (name == "--range")
            good = toolsupport::ParsePair(value, ':', parsed.from, parsed.to) &&
                   parsed.from >= 0.0 && parsed.to > parsed.from;
        else if (name == "-o") {
            parsed.output = value;
            good = !value.empty();
        }
        if (!good) {
            std::fprintf(stderr, "timeline-tool: bad option %s %s\n", name.c_str(), value.c_str());
            return false;
        }
    }
    return options.size() % 2 == 0 && !parsed.output.empty();
}

// The size test comes first because the unsigned subtraction would wrap for a text shorter than
// the ending.
bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Writes each frame's planes after a YUV4MPEG2 header.
class Y4mWriter {
public:
    bool Open(const std::string& path) {
        m_file.reset(std::fopen(path.c_str(), "wb"));
        return static_cast<bool>(m_file);
    }
    bool Write(const PlanarFrame& frame, double rate) {
        // The header waits for the first frame because the size is taken from it. The rate is
        // written as a fraction over 1000, so 29.97 becomes F29970:1000.
        if (!m_headerWritten) {
            std::fprintf(m_file.get(), "YUV4MPEG2 W%d H%d F%lld:1000 Ip A1:1 C420jpeg\n",
                         frame.width, frame.height, std::llround(rate * 1000.0));
            m_headerWritten = true;
        }
        std::fputs("FRAME\n", m_file.get());
        // Halves are rounded up so that an odd last column or row keeps its chroma: a width of
        // 1279 gives 640.
        const int chromaWidth = (frame.width + 1) / 2;
        const int chromaHeight = (frame.height + 1) / 2;
        WritePlane(frame.y, frame.yStride, frame.width, frame.height);
        WritePlane(frame.u, frame.uStride, chromaWidth, chromaHeight);
        WritePlane(frame.v, frame.vStride, chromaWidth, chromaHeight);
        // The stream's error flag stays set once raised, so this one test covers all the writes
        // above.
        return std::ferror(m_file.get()) == 0;
    }
    // Releasing the pointer first keeps the deleter from closing the file twice. The result
    // matters because closing flushes buffered data, and a full disk may show only here.
    bool Close() { return m_file && std::fclose(m_file.release()) == 0; }

private:
    void WritePlane(const BYTE* plane, int stride, int width, int height) {
        // Rows lie `stride` bytes apart, which may exceed the width; only the visible bytes are
        // written.
        for (int row = 0; row < height; ++row)
            std::fwrite(plane + std::size_t(row) * stride, 1, std::size_t(width), m_file.get());
    }
    std::unique_ptr<std::FILE, FileCloser> m_file;
    bool m_headerWritten = false;
};

bool WritePicture(const PlanarFrame& frame, const std::string& name) {
    OwnedPicture picture = NewPicture(frame.width, frame.height);
    return picture &&
           PixFromYuv420(picture.get(), frame.y, frame.yStride, frame.u, frame.uStride, frame.v,
                         frame.vStride) &&
           PixSave(picture.get(), win::Utf8ToUtf16(name).c_str());
}

}  // namespace

int RenderTimeline(ITimeline* timeline, const std::vector<std::string>& options,
                   const std::function<bool(const std::string&)>& apartFromInputs) {
    RenderOptions parsed;
    if (!ParseOptions(options, parsed)) return 1;
    const bool y4m = EndsWith(parsed.output, ".y4m");
    // Naming frame 0 tests the pattern before any rendering; the name itself is not used.
    std::string probe;
    if (!y4m && !toolsupport::FrameFileName(parsed.output, 0, probe)) {
        std::fprintf(stderr, "timeline-tool: -o names a .y4m file or a %%d pattern\n");
        return 1;
    }
    ComPtr<IMediaStream> stream;
    if (FAILED(timeline->SetOutputFormat(1, parsed.width, parsed.height)) ||
        FAILED(timeline->GetVideoStream(stream.Put())) ||
        FAILED(stream->SetFormat(static_cast<INT>(std::llround(parsed.rate * 1000.0))))) {
        std::fprintf(stderr, "timeline-tool: cannot render at %dx%d, %g fps\n", parsed.width,
                     parsed.height, parsed.rate);
        return 1;
    }
    Y4mWriter writer;
    // This must precede Open, whose "wb" mode empties an existing file at once.
    if (y4m && !apartFromInputs(parsed.output)) return 1;
    if (y4m && !writer.Open(parsed.output)) {
        std::fprintf(stderr, "timeline-tool: cannot write %s\n", parsed.output.c_str());
        return 1;
    }
    if (stream->Seek(parsed.from, 0) < 0.0) return 0;  // nothing in the range
    // The first frame number past the range: at 25 fps an end of 2.0 s gives 50, so frame 49 is
    // the last, while 2.01 s gives 51. The small subtraction keeps a product a hair above a whole
    // number from adding a frame.
    const double last = parsed.to < 0.0 ? -1.0 : std::ceil(parsed.to * parsed.rate - 1e-9);
    int written = 0;
    for (double frame = stream->Position(); last < 0.0 || frame < last;
         frame = stream->Position()) {
        const MediaSample* sample = stream->GetSample();
        if (!sample) break;
        std::string name;
        // Pictures are numbered from 0 by `written`, wherever the range starts. A refusal midway
        // leaves the earlier pictures on disk.
        if (!y4m &&
            (!toolsupport::FrameFileName(parsed.output, written, name) || !apartFromInputs(name)))
            return 1;
        const bool saved =
            y4m ? writer.Write(sample->planar, parsed.rate) : WritePicture(sample->planar, name);
        if (!saved) {
            std::fprintf(stderr, "timeline-tool: cannot write frame %d\n", written);
            return 1;
        }
        ++written;
        if (!stream->Next()) break;
    }
    if (y4m && !writer.Close()) return 1;
    std::printf("rendered %d frames\n", written);
    return 0;
}
