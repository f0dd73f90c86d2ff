// quellary-render: renders a slideshow project into a video file before the program window
// exists, through the project service, the editing engine and the object factory's converter,
// wired as the program's output wires them.
//
//   quellary-render PROJECT.vxp -o OUT [options]
//   quellary-render --theme FOLDER --photos FILE... [--music FILE] -o OUT [options]
//     --profile mp4|mov|avi|wmv|mpeg|mp3|dvd-ntsc|dvd-pal   default: from OUT's extension
//     --size WxH      default 1280x720 (DVD: the standard's)
//     --fps F         default 25 (DVD: the standard's)
//     --range A:B     seconds of the project; default all of it
//
// A progress bar shows on the terminal (plain lines when standard error is not one). Ctrl-C
// stops the run and deletes the partial file. FFmpeg's own log is silenced. Exit status 0 only for
// a complete file; 1 with one line naming the file and the cause on failure; 2 for wrong arguments;
// 130 when interrupted. The resource library root is $QUELLARY_RESOURCE_DIR when set, else the
// user's resource folder.
#include <fcntl.h>
#include <unistd.h>

extern "C" {
#include <libavutil/log.h>
}

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ProgressBar.h"
#include "ProjectSource.h"
#include "RenderJob.h"
#include "RenderProfiles.h"
#include "ResourceRoot.h"
#include "ToolSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace quellaryrender;

constexpr int kFailed = 1;
constexpr int kUsage = 2;
constexpr int kInterrupted = 130;

volatile std::sig_atomic_t g_interrupted = 0;

void OnInterrupt(int) {
    g_interrupted = 1;
}

struct Arguments {
    fs::path project;
    ThemeProject theme;
    fs::path output;
    std::string profile;
    OutputShape shape;
    double from = 0.0;
    double to = -1.0;
};

int Usage() {
    std::fprintf(stderr,
                 "usage: quellary-render PROJECT.vxp -o OUT [options]\n"
                 "       quellary-render --theme FOLDER --photos FILE... [--music FILE] -o OUT "
                 "[options]\n"
                 "options: --profile %s (default: from OUT's extension)\n"
                 "         --size WxH (default 1280x720)  --fps F (default 25)  --range A:B "
                 "(seconds)\n",
                 ProfileNames().c_str());
    return kUsage;
}

int Fail(const std::string& line) {
    std::fprintf(stderr, "quellary-render: %s\n", line.c_str());
    return kFailed;
}

// One option with its value at `at`; false for an unknown option or a bad value.
bool TakeOption(const std::vector<std::string>& words, std::size_t& at, Arguments& parsed) {
    const std::string& name = words[at];
    if (name == "--photos") {
        while (at + 1 < words.size() && words[at + 1].rfind('-', 0) != 0)
            parsed.theme.photos.emplace_back(words[++at]);
        return !parsed.theme.photos.empty();
    }
    if (at + 1 >= words.size()) return false;
    const std::string& value = words[++at];
    if (name == "-o")
        parsed.output = value;
    else if (name == "--theme")
        parsed.theme.theme = value;
    else if (name == "--music")
        parsed.theme.music = value;
    else if (name == "--profile")
        parsed.profile = value;
    else if (name == "--size")
        return toolsupport::ParsePair(value, 'x', parsed.shape.width, parsed.shape.height) &&
               parsed.shape.width > 0 && parsed.shape.height > 0;
    else if (name == "--fps")
        return toolsupport::ParseNumber(value, parsed.shape.frameRate) &&
               parsed.shape.frameRate > 0.0;
    else if (name == "--range")
        return toolsupport::ParsePair(value, ':', parsed.from, parsed.to) && parsed.from >= 0.0 &&
               parsed.to > parsed.from;
    else
        return false;
    return !value.empty();
}

std::optional<Arguments> Parse(const std::vector<std::string>& words) {
    Arguments parsed;
    for (std::size_t at = 0; at < words.size(); ++at) {
        if (words[at].rfind('-', 0) != 0) {
            if (!parsed.project.empty()) return std::nullopt;
            parsed.project = words[at];
            continue;
        }
        const std::string option = words[at];
        if (!TakeOption(words, at, parsed)) {
            std::fprintf(stderr, "quellary-render: bad option %s\n", option.c_str());
            return std::nullopt;
        }
    }
    // Either a project file or a theme with photos (and perhaps music), never both.
    const bool fromProject = !parsed.project.empty();
    const bool fromTheme = !parsed.theme.theme.empty();
    const bool themeParts = !parsed.theme.photos.empty() || !parsed.theme.music.empty();
    if (parsed.output.empty() || fromProject == fromTheme) return std::nullopt;
    if (fromTheme ? parsed.theme.photos.empty() : themeParts) return std::nullopt;
    return parsed;
}

ComPtr<IHubrix> BuildProject(const Arguments& arguments, std::string& reason) {
    return arguments.project.empty() ? BuildThemeProject(arguments.theme, reason)
                                     : OpenProjectFile(arguments.project, reason);
}

// The file the converter writes: beside the output, renamed over it only when complete, so a
// failed or interrupted run leaves a file the user had there as it was.
fs::path PartialFile(const fs::path& output) {
    std::string name = ".";
    name += output.filename().string();
    name += ".partial";
    return output.parent_path() / name;
}

// Flushes the finished file to the disk before it is renamed over the output, so a crash right
// after the rename cannot leave an empty file where the user's earlier one was. 0 or errno.
int SyncToDisk(const fs::path& file) {
    const int descriptor = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return errno;
    const int result = fsync(descriptor) == 0 ? 0 : errno;
    close(descriptor);
    return result;
}

void DeletePartial(const fs::path& partial) {
    std::error_code error;
    if (fs::is_regular_file(partial, error)) fs::remove(partial, error);
}

// Polls the run until it ends or the user interrupts it; the exit status.
int Follow(RenderJob& job, const fs::path& partial, const fs::path& output) {
    ProgressBar bar(stderr, isatty(STDERR_FILENO) != 0);
    for (;;) {
        const RenderState state = job.Wait(std::chrono::milliseconds(100));
        if (g_interrupted) {
            job.Stop();
            bar.Finish();
            DeletePartial(partial);
            Fail(output.string() + ": interrupted; the partial file is deleted");
            return kInterrupted;
        }
        bar.Show(job.Progress(), job.Frame());
        if (state == RenderState::Running) continue;
        bar.Finish();
        job.Stop();
        if (state == RenderState::Failed) {
            DeletePartial(partial);
            return Fail(output.string() + ": " + job.FailureText());
        }
        if (const int synced = SyncToDisk(partial); synced != 0) {
            DeletePartial(partial);
            return Fail(output.string() + ": cannot be written (" + std::strerror(synced) + ")");
        }
        std::error_code error;
        fs::rename(partial, output, error);
        if (!error) return 0;
        DeletePartial(partial);
        return Fail(output.string() + ": cannot be replaced (" + error.message() + ")");
    }
}

int Render(const Arguments& arguments) {
    const std::string profile =
        arguments.profile.empty() ? ProfileForFile(arguments.output.string()) : arguments.profile;
    std::optional<TEncParams> params = ProfileRecord(profile, arguments.shape);
    if (!params)
        return Fail(arguments.output.string() + ": no profile " +
                    (profile.empty() ? "for this extension (use --profile)" : profile));
    if (!toolsupport::InitializeResources())
        return Fail("no resource folder (set QUELLARY_RESOURCE_DIR to an absolute folder)");
    std::string reason;
    const ComPtr<IHubrix> hubrix = BuildProject(arguments, reason);
    ComPtr<ITimeline> timeline;
    if (!hubrix) return Fail(reason);
    if (FAILED(hubrix->GetTimeline(timeline.Put())) || !timeline)
        return Fail("the project has no timeline");
    const fs::path partial = PartialFile(arguments.output);
    RenderJob job;
    reason = job.Start(timeline.Get(), {*params, partial, arguments.from, arguments.to});
    if (!reason.empty()) {
        DeletePartial(partial);
        return Fail(arguments.output.string() + ": " + reason);
    }
    const int status = Follow(job, partial, arguments.output);
    if (status == 0) std::printf("%s\n", arguments.output.c_str());
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    const std::optional<Arguments> arguments = Parse({argv + 1, argv + argc});
    if (!arguments) return Usage();
    // The encoders' own statistics and notes would break the one-line failure messages; the
    // converter's failure text says what went wrong.
    av_log_set_level(AV_LOG_QUIET);
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    return Render(*arguments);
}
