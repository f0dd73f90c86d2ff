// The output page's create button beside the render tool's path, offscreen, in one process over
// the same project: the shipped Simple theme with 12 generated camera-like 12-megapixel photos,
// made into "MP4 HD 1280 x 720" (the Local Files MP4 profile at HD) on the default skin with the
// English texts.
//
// OutputCreateHD/anchor: what quellary-render runs, with no window: the output chosen through its
//   OutputChoice (the catalogues, TOutputParams filling the encoder record), the project's render
//   size and streams through the export job, run to its end as the tool follows it.
// OutputCreateHD/ours: btnCreate pressed on the real TfraOutput (in a 900 x 600 form, the mode and
//   profile chosen): the checks, the saved settings, the converter made by the page, and
//   TfrmConvert shown modally with its step, total, progress bars and frame previews painted, up
//   to Finish; its end is answered at once (the finish chime and the opening of the result are
//   recorded by TRecordedOutputActions, nothing plays or opens) and the time ends when the button
//   returns.
//
// After one untimed run of the tool's path (the caches both read filled), the two run alternately,
// three times each, so that both see the same load; each side's time is the median of its three,
// and each round's times go to the standard error. Goal: the window's median at most 1.05 times the
// tool's. Both sides must write a video of the same encoder record (size, rate, bit rates, codecs),
// and the window must have drawn a preview and ended without a message box.
#include <benchmark/benchmark.h>

extern "C" {
#include <libavutil/log.h>
}

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "MakePageScope.h"
#include "OutputChoice.h"
#include "core/KQProj.h"
#include "core/OperBase.h"
#include "kqcontrols/KQButton.h"
#include "kqcontrols/KQMessageBox.h"
#include "kqcontrols/KQRadioButton.h"
#include "kqcontrols/KQSkinButton.h"
#include "kqcontrols/KQSkinEngine.h"
#include "output/ExportJob.h"
#include "output/ui/JQProfileEdit.h"
#include "output/ui/ProfilePane.h"
#include "output/ui/RecordedOutputActions.h"
#include "output/ui/fraOutput.h"
#include "output/ui/frmConvert.h"
#include "vcl/Forms.h"

namespace {

using makebench::Clock;
using makebench::MsSince;

// OUTPUTPAGEBENCH_PHOTOS sets another count, for quick runs while working on the page.
int PhotoCount() {
    const char* count = std::getenv("OUTPUTPAGEBENCH_PHOTOS");
    return count && std::atoi(count) > 0 ? std::atoi(count) : 12;
}
constexpr int kPhotoWidth = 4000;
constexpr int kPhotoHeight = 3000;
constexpr int kRunsEach = 3;
// How long the render tool runs the event loop between looks at its run.
constexpr int kToolWaitMs = 100;
constexpr double kGoalRatio = 1.05;

// The files the output page and the render tool read from the program folder.
constexpr const char* kCatalogueFiles[] = {"profile.dat", "format.dat", "Deviceprofile.dat",
                                           "Deviceformat.dat"};

// Whether two encoder records make the same video.
bool SameVideo(const TEncParams& one, const TEncParams& other) {
    return one.VideoCodec == other.VideoCodec && one.Width == other.Width &&
           one.Height == other.Height && one.FrameRate == other.FrameRate &&
           one.VideoBitrate == other.VideoBitrate && one.AudioCodec == other.AudioCodec &&
           one.SampleRate == other.SampleRate && one.Channels == other.Channels &&
           one.AudioBitrate == other.AudioBitrate;
}

// The application, the photos, the project, the page showing it in Local Files mode with the MP4
// profile at HD, and the render tool's choice of the same output.
struct TOutputScope : makebench::TMakePageScope {
    QString videos;
    std::unique_ptr<TForm> host;
    QPointer<TfraOutput> page;
    std::unique_ptr<TKQProj> project;
    std::unique_ptr<quellaryrender::OutputChoice> choice;
    TRecordedOutputActions* actions = nullptr;

    TOutputScope() {
        if (!failure.empty()) return;
        const QString program = scratch.filePath(QStringLiteral("program/"));
        for (const char* name : kCatalogueFiles)
            QFile::copy(QStringLiteral(QUELLARY_PROGRAM_FOLDER "/") + QLatin1String(name),
                        program + QLatin1String(name));
        auto recorded = std::make_unique<TRecordedOutputActions>();
        actions = recorded.get();
        SetOutputActions(std::move(recorded));
        videos = scratch.filePath(QStringLiteral("videos/"));
        QDir().mkpath(videos);
        app->Output = std::make_unique<TOutput>(*app->PathMgr);
        app->Output->OutputType = 0;
        app->Output->Format->VideoFolder = videos;
        app->Output->Format->VideoName = QStringLiteral("Window");
        app->Output->Format->VideoType = vqHD;
        const QStringList photos =
            MakePhotos(QStringLiteral("photo%1.jpg"), PhotoCount(), kPhotoWidth, kPhotoHeight);
        if (photos.isEmpty()) {
            failure = "cannot write the photos";
            return;
        }
        host = std::make_unique<TForm>(nullptr);
        host->SetBounds(0, 0, 900, 600);
        page = CreateSkinned<TfraOutput>(host.get());
        page->SetParent(host.get());
        page->SetBounds(0, 0, 900, 600);
        host->Show();
        bench::WaitForExposure(*host);
        project = makebench::OpenSimpleProject(photos, host->Handle());
        if (!project) {
            failure = "cannot make the project";
            return;
        }
        page->SetProject(project.get());
        page->btnFormatClick(page->btnFormat);
        if (!ChooseMp4()) {
            failure = "the page has no MP4 profile";
            return;
        }
        page->rbFormatHD->SetChecked(true);
        page->UpdateLabels();
        choice = std::make_unique<quellaryrender::OutputChoice>(
            QStringLiteral(QUELLARY_PROGRAM_FOLDER "/"));
        quellaryrender::OutputOptions options;
        options.profile = "mp4";
        options.quality = vqHD;
        if (!choice->Choose(options).empty()) failure = "the tool has no MP4 profile";
    }
    ~TOutputScope() {
        delete page.data();
        host.reset();
        project.reset();
        SetOutputActions(nullptr);
        FinalizeProjectBridge();
    }

    // The first MP4 profile of the page's chooser, as the tool picks "mp4".
    bool ChooseMp4() {
        TProfilePane* pane = page->peFormat->Pane();
        const TProfileItemList& profiles = *pane->ProfileList();
        for (int index = 0; index < profiles.Count(); ++index) {
            if (profiles.Items(index)->Format.compare(u".mp4", Qt::CaseInsensitive) != 0) continue;
            pane->SetItemIndex(index);
            return pane->SelectedItem() == profiles.Items(index);
        }
        return false;
    }
};

// One run's time, or the reason it failed.
struct TRun {
    double ms = 0.0;
    std::string failure;
    qint64 bytes = 0;  // of the video written
};

// The render tool's path: the output chosen, the project's render size and streams, the
// converter to its finished report, followed as the tool follows it (the event loop run 100 ms at
// a time, its end seen at the next 100 ms at most). The render size is put back as the page puts
// it back.
TRun RunTool(TOutputScope& scope) {
    const QString output = scope.videos + QStringLiteral("Tool.mp4");
    QFile::remove(output);
    ComPtr<ITimeline> timeline;
    if (!ProjectBridge() || FAILED(ProjectBridge()->GetTimeline(timeline.Put())) || !timeline)
        return {0.0, "the project has no timeline"};
    quellaryrender::OutputOptions options;
    options.profile = "mp4";
    options.quality = vqHD;
    TRun run;
    const Clock::time_point start = Clock::now();
    if (!scope.choice->Choose(options).empty()) return {0.0, "the tool refuses MP4 HD"};
    const TOutputParams& params = scope.choice->Params();
    {
        TExportSettings settings;
        settings.EncParams = params.EncParams;
        settings.OutputFile = output;
        TExportJob job(settings);
        struct : IExportListener {
            void Failed(const TExportEnd& end) override {
                failure = "the tool failed: " + end.Text.toStdString();
            }
            std::string failure;
        } ending;
        job.SetListener(&ending);
        job.Settings().Duration = job.Prepare(timeline.Get(), params.RenderSize());
        job.Start();
        while (job.Wait(kToolWaitMs))
            ;
        run.failure = ending.failure;
    }
    run.ms = MsSince(start);
    scope.project->SetDefaultVideoSettings();
    run.bytes = QFileInfo(output).size();
    if (run.failure.empty() && run.bytes <= 0) run.failure = "the tool wrote nothing";
    return run;
}

// The window's path: btnCreate to the button's return, the window's end answered as soon as its
// finish chime is asked for, as a user's click on its open button would.
TRun RunWindow(TOutputScope& scope) {
    const QString output = scope.page->GetOutputFileName();
    QFile::remove(output);
    scope.actions->Lines.clear();
    bool previewed = false;
    scope.actions->OnAction = [&](const QString& line) {
        if (line != u"sound") return;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* window = qobject_cast<TfrmConvert*>(widget);
            if (!window || !window->isVisible()) continue;
            // The click comes from the window's loop, and goes with the window.
            QTimer::singleShot(0, window, [window, &previewed] {
                previewed = window->Preview() && !window->Preview()->Empty();
                window->DoOK();
            });
        }
    };
    // A box would wait for an answer: one queued answer takes it, and the run fails.
    ClearMessageBoxAnswers();
    QueueMessageBoxAnswer(IDCANCEL);
    TRun run;
    const Clock::time_point start = Clock::now();
    scope.page->btnCreateClick(scope.page->btnCreate);
    run.ms = MsSince(start);
    scope.actions->OnAction = {};
    if (!AnsweredMessageBoxes().isEmpty())
        run.failure = "a box asked: " + AnsweredMessageBoxes().first().Text.toStdString();
    else if (scope.actions->Lines !=
             QStringList{QStringLiteral("sound"), QStringLiteral("show ") + output})
        run.failure =
            "the window did not finish: " + scope.actions->Lines.join(u", ").toStdString();
    else if (!previewed)
        run.failure = "the window drew no preview";
    else if (!SameVideo(scope.page->Params().EncParams, scope.choice->Params().EncParams))
        run.failure = "the page and the tool chose different encoder records";
    else if ((run.bytes = QFileInfo(output).size()) <= 0)
        run.failure = "the window wrote nothing";
    ClearMessageBoxAnswers();
    return run;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The alternating runs, made once for both sides' reports.
struct TMeasures {
    std::vector<double> tool;
    std::vector<double> window;
    std::string failure;
};

// The scope goes with the runs, before the application object does.
const TMeasures& Measures() {
    static const TMeasures measures = [] {
        TMeasures made;
        TOutputScope scope;
        made.failure = scope.failure;
        av_log_set_level(AV_LOG_ERROR);  // the encoders' statistics
        // A first, untimed run fills the caches both sides read (the files, the engine's
        // pictures), so that no timed run pays for them alone.
        if (made.failure.empty()) made.failure = RunTool(scope).failure;
        for (int round = 0; round < kRunsEach && made.failure.empty(); ++round) {
            const TRun tool = RunTool(scope);
            const TRun window = tool.failure.empty() ? RunWindow(scope) : TRun{};
            made.failure = !tool.failure.empty() ? tool.failure : window.failure;
            made.tool.push_back(tool.ms);
            made.window.push_back(window.ms);
            std::fprintf(stderr,
                         "round %d: tool %.0f ms (%lld bytes), window %.0f ms (%lld bytes)\n",
                         round + 1, tool.ms, static_cast<long long>(tool.bytes), window.ms,
                         static_cast<long long>(window.bytes));
        }
        return made;
    }();
    return measures;
}

void Report(benchmark::State& state, const std::vector<double>& runs) {
    const TMeasures& measures = Measures();
    if (!bench::FixtureReady(state, measures.failure)) return;
    for (auto _ : state) state.SetIterationTime(Median(runs) / 1000.0);
    state.counters["min_ms"] = *std::min_element(runs.begin(), runs.end());
    state.counters["max_ms"] = *std::max_element(runs.begin(), runs.end());
}

void WindowCreate(benchmark::State& state) {
    Report(state, Measures().window);
    bench::GoalRatio(state, kGoalRatio);
}

void ToolCreate(benchmark::State& state) {
    Report(state, Measures().tool);
    bench::Anchor(state, "quellary-render");
}

}  // namespace

BENCHMARK(WindowCreate)
    ->Name("OutputCreateHD/ours")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);
BENCHMARK(ToolCreate)
    ->Name("OutputCreateHD/anchor")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);
