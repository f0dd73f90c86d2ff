// quellary-render: makes a slideshow project's output from the command line, through the output
// back end the program's output page uses: the profile catalogues beside the program (with a
// language's texts), the encoder parameters and size rules (TOutputParams), and the export job
// (TExportJob) its progress window runs: the converter wrapper and, for a DVD, the DVD builder and
// the disc burner.
//
//   quellary-render PROJECT.vxp -o OUT [options]
//   quellary-render --theme FOLDER --photos FILE... [--music FILE] -o OUT [options]
//   quellary-render (PROJECT.vxp | --theme ...) --profile dvd-ntsc|dvd-pal --dvd-folder DIR
//                   [--iso FILE] [--burn X: [--erase]] [--label TEXT] [--dvd-quality Q] [--disc D]
//   quellary-render --dvd-folder DIR [--iso FILE] [--burn X: [--erase]] [--label TEXT]
//   quellary-render --list-profiles | --list-drives | --estimate SECONDS (--profile ... | --device
//   ID)
//
//     --profile NAME|ID    a Local Files profile by its Format without the dot (mp4, mov, avi, wmv,
//                          mpg, mp3) or its id, or dvd-ntsc|dvd-pal; default: from OUT's extension
//     --device ID          a Mobile Device profile by its id
//     --quality hd|std     the HD or Standard choice of files and devices (default hd)
//     --dvd-quality 0|1|2  high, medium or low DVD quality (default 0); --disc d5|d9 (default d5)
//     --size WxH, --fps F  the file's picture size and rate instead of the profile's (not for DVD,
//                          which has the standard's and renders at 854x484); sides of 16 to 4096
//                          pixels, at most 120 frames a second: other values are refused
//     --range A:B          converts seconds A to B of the project only; sizes count B - A
//     --language NAME|FILE the texts of a language of the program folder (its Id or name) or of a
//                          language file: profile names, warnings, questions; default ENG
//     --dvd-folder DIR     after a DVD render, builds the DVD folder DIR from the MPEG file (-o, or
//                          DIR.mpg) and deletes that file; without a project, DIR is an existing
//                          folder to write or burn
//     --iso FILE           writes the DVD folder into an ISO image (UDF bridge)
//     --burn X:            burns the DVD folder onto drive X: (see --list-drives); the disc is
//                          checked before converting, as the output page does
//     --erase              answers Yes to the questions about erasing a disc; else Cancel or No
//     --label TEXT         the disc's label (default "My DVD")
//     --list-profiles      "file|device ID FORMAT CONTAINER/VIDEO/AUDIO "NAME"" per profile
//     --list-drives        the writable drives
//     --estimate SECONDS   the page's sizes for a project of that length (at most
//                          922337203685 s), without rendering; it needs --profile or --device
//                          (there is no output to tell it by)
//
// The disc steps print "event NAME ARGS" per DVD builder event and "ask KEY -> ANSWER" per
// question. A progress bar shows on the terminal (plain lines when standard error is not one).
// Ctrl-C, SIGTERM and SIGHUP stop the run with a line naming the step stopped and delete its
// partial file or folder, which lies beside the output under the name of the program's temporary
// files ("OUT.~PID.XXXXXX"; a DVD's MPEG file keeps that name until the folder is built); those a
// killed run left go when the next run to the same outputs starts. A DVD folder that holds
// anything is refused, unless it is one a DVD build made (it carries the build's mark, which its
// image leaves out): the run builds it again, so the same command run after a run stopped in its
// image or burn finishes. An output (or image) that is the project's file or one the project
// reads, however its path reaches it, is refused before anything is written. Exit status 0 only
// when every step succeeded; 1 with one line naming the file and the cause on failure; 2 for
// wrong arguments (such an output among them); 130 when interrupted. The resource library root
// is $QUELLARY_RESOURCE_DIR when set, else the user's resource folder.
#include <unistd.h>

extern "C" {
#include <libavutil/log.h>
}

#include <QCoreApplication>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "OutputChoice.h"
#include "ProgressBar.h"
#include "ProjectRefusal.h"
#include "ProjectSource.h"
#include "RenderSteps.h"
#include "ResourceRoot.h"
#include "ToolSupport.h"
#include "factorion/EncParams.h"
#include "kqcontrols/LanguageMgr.h"
#include "output/DVDBuilder.h"
#include "vcl/Application.h"
#include "vcl/Exceptions.h"
#include "win/filecause.h"

namespace {

namespace fs = std::filesystem;
using namespace quellaryrender;

constexpr int kFailed = 1;
constexpr int kUsage = 2;
constexpr int kInterrupted = 130;
constexpr int kMaxLabel = 15;  // characters of a DVD label, as the output page takes it
// The longest length an estimate is told for: what a stream's clock counts, 100-ns units in
// 64 bits (the sizes of the longest stay within 64 bits at every profile's rate).
constexpr double kLongestEstimate = 922337203685.0;

volatile std::sig_atomic_t g_interrupted = 0;

void OnInterrupt(int) {
    g_interrupted = 1;
}

struct Arguments {
    fs::path project;
    ThemeProject theme;
    fs::path output;
    OutputOptions choice;
    std::string language;
    int width = 0, height = 0;  // 0: the profile's
    double frameRate = 0.0;     // 0: the profile's
    double from = 0.0;          // seconds of the project
    double to = -1.0;           // below 0: the project's end
    double estimate = -1.0;     // below 0: none asked
    bool listProfiles = false;
    bool listDrives = false;
    fs::path dvdFolder;
    fs::path iso;
    std::string drive;
    std::string label = "My DVD";
    bool erase = false;
    // An option whose value is of the right form but beyond what the run can keep, named with
    // what is allowed; empty when every value fits.
    std::string outOfRange;

    bool HasProject() const { return !project.empty() || !theme.theme.empty(); }
    bool Informs() const { return listProfiles || listDrives || estimate >= 0.0; }
    bool DiscSteps() const { return !iso.empty() || !drive.empty(); }
};

int Usage() {
    std::fprintf(
        stderr,
        "usage: quellary-render PROJECT.vxp -o OUT [options]\n"
        "       quellary-render --theme FOLDER --photos FILE... [--music FILE] -o OUT [options]\n"
        "       quellary-render (PROJECT.vxp | --theme ...) --profile dvd-ntsc|dvd-pal "
        "--dvd-folder "
        "DIR [--iso FILE] [--burn X: [--erase]] [--label TEXT]\n"
        "       quellary-render --dvd-folder DIR [--iso FILE] [--burn X: [--erase]] [--label "
        "TEXT]\n"
        "       quellary-render --list-profiles | --list-drives | --estimate SECONDS (--profile "
        "... | --device ID)\n"
        "options: --profile NAME|ID|dvd-ntsc|dvd-pal  --device ID  --quality hd|std\n"
        "         --dvd-quality 0|1|2  --disc d5|d9  --size WxH  --fps F  --range A:B\n"
        "         --language NAME|FILE (default ENG)\n");
    return kUsage;
}

// A wrong choice of profile, device, language or drive: one line, no usage text.
int WrongChoice(const std::string& line) {
    std::fprintf(stderr, "quellary-render: %s\n", line.c_str());
    return kUsage;
}

int Fail(const std::string& line) {
    std::fprintf(stderr, "quellary-render: %s\n", line.c_str());
    return kFailed;
}

// Letters, digits and blanks, at most 15: what the page's label box accepts.
bool ValidLabel(const std::string& label) {
    return !label.empty() && label.size() <= kMaxLabel &&
           std::all_of(label.begin(), label.end(), [](char c) {
               return std::isalnum(static_cast<unsigned char>(c)) || c == ' ';
           });
}

bool TakeFlag(const std::string& name, Arguments& parsed) {
    if (name == "--list-profiles")
        parsed.listProfiles = true;
    else if (name == "--list-drives")
        parsed.listDrives = true;
    else if (name == "--erase")
        parsed.erase = true;
    else
        return false;
    return true;
}

// A choice among `names`, stored as its index.
bool TakeIndex(const std::string& value, std::initializer_list<const char*> names, int& index) {
    int at = 0;
    for (const char* name : names) {
        if (value == name) {
            index = at;
            return true;
        }
        ++at;
    }
    return false;
}

// Notes the first value out of range (see Arguments::outOfRange).
void RefuseValue(Arguments& parsed, const std::string& option, const std::string& value,
                 const std::string& allowed) {
    if (parsed.outOfRange.empty()) parsed.outOfRange = option + " " + value + ": " + allowed;
}

// "WxH": each side the converter keeps as it is.
bool TakeSize(const std::string& value, Arguments& parsed) {
    if (!toolsupport::ParsePair(value, 'x', parsed.width, parsed.height) || parsed.width <= 0 ||
        parsed.height <= 0)
        return false;
    const auto kept = [](int side) { return side >= ENC_MIN_SIDE && side <= ENC_MAX_SIDE; };
    if (!kept(parsed.width) || !kept(parsed.height))
        RefuseValue(parsed, "--size", value,
                    "each side must be " + std::to_string(ENC_MIN_SIDE) + " to " +
                        std::to_string(ENC_MAX_SIDE) + " pixels");
    return true;
}

bool TakeFrameRate(const std::string& value, Arguments& parsed) {
    if (!toolsupport::ParseNumber(value, parsed.frameRate) || !(parsed.frameRate > 0.0))
        return false;
    if (parsed.frameRate > ENC_MAX_FRAME_RATE)
        RefuseValue(parsed, "--fps", value,
                    QStringLiteral("the rate must be above 0 and at most %1 frames a second")
                        .arg(ENC_MAX_FRAME_RATE)
                        .toStdString());
    return true;
}

// A number of seconds; one that is no length (below 0, not a number) or too long is refused with
// the range, and the estimate is still asked for, so that the refusal is what is told.
bool TakeEstimate(const std::string& value, Arguments& parsed) {
    if (!toolsupport::ParseNumber(value, parsed.estimate)) return false;
    if (!(parsed.estimate >= 0.0 && parsed.estimate <= kLongestEstimate)) {
        RefuseValue(parsed, "--estimate", value,
                    QStringLiteral("the length must be 0 to %1 seconds")
                        .arg(kLongestEstimate, 0, 'f', 0)
                        .toStdString());
        parsed.estimate = 0.0;
    }
    return true;
}

// One option with its value at `at`; false for an unknown option or a bad value.
bool TakeOption(const std::vector<std::string>& words, std::size_t& at, Arguments& parsed) {
    const std::string& name = words[at];
    if (TakeFlag(name, parsed)) return true;
    if (name == "--photos") {
        while (at + 1 < words.size() && words[at + 1].rfind('-', 0) != 0)
            parsed.theme.photos.emplace_back(words[++at]);
        return !parsed.theme.photos.empty();
    }
    if (at + 1 >= words.size()) return false;
    const std::string& value = words[++at];
    if (value.empty()) return false;
    OutputOptions& choice = parsed.choice;
    if (name == "-o")
        parsed.output = value;
    else if (name == "--theme")
        parsed.theme.theme = value;
    else if (name == "--music")
        parsed.theme.music = value;
    else if (name == "--profile")
        choice.profile = value;
    else if (name == "--device")
        choice.device = value;
    else if (name == "--language")
        parsed.language = value;
    else if (name == "--dvd-folder")
        parsed.dvdFolder = value;
    else if (name == "--iso")
        parsed.iso = value;
    else if (name == "--burn")
        parsed.drive = value;
    else if (name == "--label") {
        parsed.label = value;
        return ValidLabel(value);
    } else if (name == "--quality")
        return TakeIndex(value, {"hd", "std"}, choice.quality);
    else if (name == "--dvd-quality")
        return TakeIndex(value, {"0", "1", "2"}, choice.dvdQuality);
    else if (name == "--disc")
        return TakeIndex(value, {"d5", "d9"}, choice.disc);
    else if (name == "--size")
        return TakeSize(value, parsed);
    else if (name == "--fps")
        return TakeFrameRate(value, parsed);
    else if (name == "--range")
        return toolsupport::ParsePair(value, ':', parsed.from, parsed.to) && parsed.from >= 0.0 &&
               parsed.to > parsed.from;
    else if (name == "--estimate")
        return TakeEstimate(value, parsed);
    else
        return false;
    return true;
}

// Whether the options fit together; the profile itself is checked against the catalogue later.
bool Consistent(const Arguments& parsed) {
    const bool fromProject = !parsed.project.empty();
    const bool fromTheme = !parsed.theme.theme.empty();
    const bool themeParts = !parsed.theme.photos.empty() || !parsed.theme.music.empty();
    if (fromProject && fromTheme) return false;
    if (fromTheme ? parsed.theme.photos.empty() : themeParts) return false;
    if (parsed.erase && parsed.drive.empty()) return false;
    if (!parsed.choice.profile.empty() && !parsed.choice.device.empty()) return false;
    if (parsed.DiscSteps() && parsed.dvdFolder.empty()) return false;
    if (parsed.Informs())
        return !parsed.HasProject() && parsed.output.empty() && parsed.dvdFolder.empty();
    if (!parsed.HasProject()) return !parsed.dvdFolder.empty() && parsed.DiscSteps();
    return !parsed.output.empty() || !parsed.dvdFolder.empty();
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
    if (!Consistent(parsed)) return std::nullopt;
    parsed.choice.outputFile = parsed.output.string();
    return parsed;
}

QString Text(const fs::path& path) {
    return QString::fromStdString(path.string());
}

// A language of the program folder by its Id or name, or a language file.
bool SelectLanguage(const std::string& wanted, const QString& programFolder) {
    TLanguageMgr* languages = LanguageMgr();
    const bool isFile = wanted.find('/') != std::string::npos ||
                        QString::fromStdString(wanted).endsWith(".xml", Qt::CaseInsensitive);
    const QString mask =
        isFile ? Text(fs::absolute(wanted)) : programFolder + QStringLiteral("Languages/*.xml");
    languages->LoadLanguages(mask);
    const QString name = QString::fromStdString(wanted);
    for (std::int32_t k = 0; k < languages->Languages()->Count(); ++k) {
        const TLanguageItem* item = languages->Languages()->GetItem(k);
        if (isFile || item->Id().compare(name, Qt::CaseInsensitive) == 0 ||
            item->Name().compare(name, Qt::CaseInsensitive) == 0)
            return languages->SelectLanguage(item->Id());
    }
    return false;
}

void ListDrives() {
    TJQBurner* burner = JQBurner();
    if (const TStringList* devices = burner->Devices())
        for (std::int32_t k = 0; k < devices->Count(); ++k)
            std::printf("%s\n", devices->Get(k).toUtf8().constData());
}

ComPtr<IHubrix> BuildProject(const Arguments& arguments, std::string& reason) {
    return arguments.project.empty() ? BuildThemeProject(arguments.theme, reason)
                                     : OpenProjectFile(arguments.project, reason);
}

// The burner's drive: a listed writable drive "X:", else false.
bool ChooseDrive(const QString& drive) {
    TJQBurner* burner = JQBurner();
    const TStringList* devices = burner->Devices();
    if (!devices || drive.size() != 2 || !drive.endsWith(QLatin1Char(':'))) return false;
    for (std::int32_t k = 0; k < devices->Count(); ++k)
        if (devices->Get(k).startsWith(drive, Qt::CaseInsensitive)) {
            burner->SetDevice(devices->Get(k).left(2));
            return burner->HasHandle();
        }
    return false;
}

std::string Device() {
    return JQBurner()->Device().toStdString();
}

// The cause a failed step gives: the full disk that ended it, else `otherwise`.
std::string Cause(const TExportEnd& end, const std::string& otherwise) {
    if (end.FullDisk.isEmpty()) return otherwise;
    return win::FileProblemText({win::FileCause::DiskFull, end.FullDisk.toStdString(), {}});
}

// The cause of an output that could not be written: in the shared words when what is at its path
// tells it (a read-only folder, a link to nothing ...), else the system's reason.
std::string OutputCause(const TExportEnd& end, const fs::path& output) {
    const std::string seen = win::FileProblemText(win::WriteProblem(output.string()));
    return Cause(end, seen.empty() ? end.Text.toStdString() : seen);
}

// The failure line of a job that ended without finishing.
std::string FailureLine(const TExportJob& job, const TExportEnd& end, const fs::path& output) {
    const std::string text = end.Text.toStdString();
    switch (end.Failure) {
        case TExportFailure::Open:
            return output.string() + ": cannot be written (" + OutputCause(end, output) + ")";
        case TExportFailure::Replace:
            return output.string() + ": cannot be replaced (" + OutputCause(end, output) + ")";
        case TExportFailure::Build:
            return job.Settings().DiscFolder.toStdString() + ": the DVD folder cannot be built (" +
                   Cause(end, DVDBuildResultText(end.Code)) + ")" +
                   (end.Records.isEmpty()
                        ? std::string()
                        : "; what went wrong is in " + end.Records.join(", ").toStdString());
        case TExportFailure::Image:
            return job.Settings().ImageFile.toStdString() + ": the image cannot be written (" +
                   Cause(end, TDVDBuilder::BurnErrorText(end.Code).toStdString()) + ")";
        case TExportFailure::DiscRefused:
            return "the disc in " + Device() + " cannot be burned";
        case TExportFailure::Burn:
            return "the burn on " + Device() + " failed" + (text.empty() ? "" : " (" + text + ")");
        case TExportFailure::NoMpeg:
            return output.string() + ": the converted file is gone";
        case TExportFailure::Convert:
            // A disk that filled while the converter wrote: its partial file is gone.
            if (!end.FullDisk.isEmpty())
                return output.string() + ": cannot be written (" + Cause(end, text) + ")";
            [[fallthrough]];
        default:
            return output.string() + ": " + (text.empty() ? "the converter does not start" : text);
    }
}

// The line of a run an interrupt stopped, by the step it stopped in; the exit status.
int Interrupted(const TExportJob& job, const fs::path& output) {
    const TExportSettings& settings = job.Settings();
    switch (job.Step()) {
        case TExportStep::Converting:
            Fail(output.string() + ": interrupted; the partial file is deleted");
            break;
        case TExportStep::DVDFiles:
            Fail(settings.DiscFolder.toStdString() +
                 ": interrupted; the DVD build is stopped and its partial folder deleted");
            break;
        case TExportStep::ImageFile:
            Fail(settings.ImageFile.toStdString() +
                 ": interrupted; the image build is stopped and its partial file deleted");
            break;
        case TExportStep::Burning:
            Fail(Device() + ": interrupted; the burn is cancelled");
            break;
        case TExportStep::Uploading:
            break;
    }
    return kInterrupted;
}

// Follows the job until it ends or the user interrupts it; the exit status. The job writes the
// output beside it under a temporary name, which takes the output's place only when complete: a
// failed or interrupted run leaves a file the user had there as it was. The DVD build and the
// image write hold this thread until they end; the listener stops them on an interrupt.
int Follow(TExportJob& job, RenderSteps& steps, double frames, const fs::path& output) {
    ProgressBar bar(stderr, isatty(STDERR_FILENO) != 0);
    if (job.Running() && job.Step() == TExportStep::Converting) steps.ShowOn(bar, frames);
    while (job.Wait(100) && !g_interrupted)
        if (job.Step() == TExportStep::Converting) steps.ShowProgress();
    if (job.Running()) job.Cancel();
    if (const std::optional<TExportEnd>& end = steps.Failure()) {
        if (end->Failure == TExportFailure::Cancelled) return Interrupted(job, output);
        return Fail(FailureLine(job, *end, output));
    }
    if (!job.Settings().Burn) return 0;
    // The burn's thread ends a moment after its last report.
    while (!g_interrupted && JQBurner()->Burning()) RunEventLoopFor(50);
    if (!g_interrupted) return 0;
    Fail(Device() + ": interrupted; the burn is cancelled");
    return kInterrupted;
}

// The failed space check as one line of the page's warning.
std::string NoSpaceText(const TOutputParams& params, const TSpaceCheck& space) {
    if (space.Free < 0) return "the free space of the folder cannot be told";
    return params.SpaceWarning(space)
        .replace(QStringLiteral("\n\n"), QStringLiteral(" "))
        .toStdString();
}

// The DVD part of a job's settings: the folder, label, image and burn the options ask for.
void SetDiscSettings(const Arguments& arguments, TExportSettings& settings) {
    settings.OutputType = otDVD;
    settings.DiscFolder = Text(fs::absolute(arguments.dvdFolder));
    settings.VolumeLabel = QString::fromStdString(arguments.label);
    settings.ImageFile = arguments.iso.empty() ? QString() : Text(fs::absolute(arguments.iso));
    settings.CreateImage = !arguments.iso.empty();
    settings.Burn = !arguments.drive.empty();
}

// The lines the disc steps print as they succeed: the folder built, the image written.
void PrintDiscLines(const Arguments& arguments, RenderSteps& steps) {
    steps.PrintWhenDone(TExportStep::DVDFiles, arguments.dvdFolder.string());
    steps.PrintWhenDone(TExportStep::ImageFile, arguments.iso.string());
}

// An existing DVD folder written into an image or burned.
int WriteExistingFolder(const Arguments& arguments) {
    TExportSettings settings;
    SetDiscSettings(arguments, settings);
    RemoveWhatKilledRunsLeft(settings);
    if (const std::string refused = toolsupport::ReadRefusal(arguments.dvdFolder, true);
        !refused.empty())
        return Fail(refused);
    settings.RequiredSize = FolderBytes(Text(arguments.dvdFolder));
    TExportJob job(settings);
    RenderSteps steps(stdout, arguments.erase, g_interrupted);
    job.SetListener(&steps);
    if (!arguments.drive.empty() && !job.CheckDisc())
        return Fail("the disc in " + Device() + " cannot be burned");
    if (g_interrupted) return kInterrupted;
    PrintDiscLines(arguments, steps);
    job.StartDisc();
    return Follow(job, steps, 0.0, arguments.dvdFolder);
}

// The refusal of a file the run would write (the output, the DVD's image) that is the project's
// own file or one the project reads; empty when none is.
std::string OutputOverInput(IHubrix* hubrix, const Arguments& arguments, const fs::path& output) {
    const std::string project =
        arguments.project.empty() ? std::string() : fs::absolute(arguments.project).string();
    for (const fs::path& written : {output, arguments.iso})
        if (!written.empty())
            if (std::string refused = toolsupport::OutputRefusal(hubrix, project, written.string());
                !refused.empty())
                return refused;
    return {};
}

int Render(const Arguments& arguments, OutputChoice& choice) {
    TOutputParams& params = choice.Params();
    if (arguments.width > 0) {
        params.EncParams.Width = arguments.width;
        params.EncParams.Height = arguments.height;
    }
    if (arguments.frameRate > 0.0) params.EncParams.FrameRate = arguments.frameRate;
    const fs::path output = !arguments.output.empty()
                                ? arguments.output
                                : fs::path(arguments.dvdFolder.string() + ".mpg");
    const bool disc = choice.IsDVD() && !arguments.dvdFolder.empty();
    {
        // What killed runs left goes before this run works, so that it takes no room meanwhile.
        TExportSettings outputs;
        outputs.OutputFile = Text(fs::absolute(output));
        if (disc) SetDiscSettings(arguments, outputs);
        RemoveWhatKilledRunsLeft(outputs);
    }
    if (disc) {
        if (const int taken = TDVDBuilder::CanBuildInto(Text(fs::absolute(arguments.dvdFolder))))
            return Fail(arguments.dvdFolder.string() +
                        (taken == ENOTEMPTY ? ": exists and is not empty"
                                            : ": " + std::string(std::strerror(taken))));
    }
    if (!toolsupport::InitializeResources())
        return Fail("no resource folder (set QUELLARY_RESOURCE_DIR)");
    std::string reason;
    const ComPtr<IHubrix> hubrix = BuildProject(arguments, reason);
    if (!hubrix) return Fail(reason);
    if (const std::string refused = OutputOverInput(hubrix.Get(), arguments, output);
        !refused.empty())
        return WrongChoice(refused);
    ComPtr<ITimeline> timeline;
    if (FAILED(hubrix->GetTimeline(timeline.Put())) || !timeline)
        return Fail("the project has no timeline");

    TExportSettings settings;
    settings.EncParams = params.EncParams;
    settings.OutputFile = Text(fs::absolute(output));
    settings.TVStandard = params.TVStandard;
    if (disc) SetDiscSettings(arguments, settings);
    TExportJob job(settings);
    const double length = job.Prepare(timeline.Get(), params.RenderSize());
    if (length <= 0.0) return Fail("the project is empty");
    // The run ends where the converter would end the whole project.
    const double to =
        std::min(arguments.to < 0.0 ? length : arguments.to, length - kConvertEndMargin);
    if (arguments.from >= to)
        return Fail(output.string() + ": the range is not inside the project (" +
                    QString::number(length, 'f', 1).toStdString() + " s)");
    // The sizes count the seconds asked for, the whole project's as the page counts them.
    const double duration = (arguments.to < 0.0 ? length : to) - arguments.from;
    const TSpaceCheck space = params.CheckSpace(Text(fs::absolute(output)), duration);
    if (!space.Enough) return Fail(output.string() + ": " + NoSpaceText(params, space));
    job.Settings().RangeStart = arguments.from;
    job.Settings().Duration = to + kConvertEndMargin;
    job.Settings().RequiredSize = params.EstimateDVDSize(duration);

    RenderSteps steps(stdout, arguments.erase, g_interrupted);
    job.SetListener(&steps);
    if (disc && !arguments.drive.empty() && !job.CheckDisc())
        return Fail("the disc in " + Device() + " cannot be burned");
    if (disc)
        PrintDiscLines(arguments, steps);
    else
        steps.PrintWhenDone(TExportStep::Converting, output.string());
    job.Start();
    return Follow(job, steps, (to - arguments.from) * params.EncParams.FrameRate, output);
}

// The image is made of what the DVD folder holds: it cannot be written inside it.
bool ImageInsideItsFolder(const Arguments& arguments) {
    return !arguments.iso.empty() && win::LiesInside(fs::absolute(arguments.iso).string(),
                                                     fs::absolute(arguments.dvdFolder).string());
}

int Run(const Arguments& arguments) {
    if (ImageInsideItsFolder(arguments))
        return WrongChoice(arguments.iso.string() +
                           ": the image cannot be written inside the DVD folder it is made of, " +
                           arguments.dvdFolder.string());
    const QString programFolder = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    // The program's texts (warnings, questions) come from a language: English unless chosen.
    const std::string language = arguments.language.empty() ? "ENG" : arguments.language;
    if (!SelectLanguage(language, programFolder)) return WrongChoice("no language " + language);
    OutputChoice choice(programFolder);
    if (arguments.listProfiles) choice.ListProfiles(stdout);
    if (arguments.listDrives) ListDrives();
    if (arguments.estimate >= 0.0 || arguments.HasProject()) {
        if (const std::string wrong = choice.Choose(arguments.choice); !wrong.empty())
            return WrongChoice(wrong);
        if (choice.IsDVD() && (arguments.width > 0 || arguments.frameRate > 0.0))
            return WrongChoice("a DVD has the size and rate of its TV standard");
        if (!choice.IsDVD() && !arguments.dvdFolder.empty())
            return WrongChoice("--dvd-folder needs --profile dvd-ntsc or dvd-pal");
    }
    if (arguments.estimate >= 0.0) choice.PrintEstimate(stdout, arguments.estimate);
    if (!arguments.drive.empty() && !ChooseDrive(QString::fromStdString(arguments.drive)))
        return WrongChoice("no writable drive " + arguments.drive + " (see --list-drives)");
    if (arguments.HasProject()) return Render(arguments, choice);
    if (!arguments.dvdFolder.empty()) return WriteExistingFolder(arguments);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::optional<Arguments> arguments = Parse({argv + 1, argv + argc});
    if (!arguments) return Usage();
    if (!arguments->outOfRange.empty()) return WrongChoice(arguments->outOfRange);
    // The encoders' own statistics and notes would break the one-line failure messages; the
    // converter's failure text says what went wrong.
    av_log_set_level(AV_LOG_QUIET);
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    // A closed terminal (SIGHUP) ends a run as Ctrl-C and SIGTERM do.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
    int status = kFailed;
    {
        QCoreApplication application(argc, argv);
        try {
            status = Run(*arguments);
        } catch (const Exception& error) {
            status = Fail(error.Message().toStdString());
        }
        std::fflush(stdout);
        FreeJQBurner();
        DoneApplication();
    }
    return status;
}
