// The make page's speed, offscreen: the real page (TfraMake) filling a 1023 x 685 main window on
// the shipped default skin and English texts, over projects of the shipped Simple theme, its
// preview player on the object factory's engine with the program's video window host.
//
// MakeBoardScroll500: the storyboard of 500 cells (the theme's fixed cells and small photos, every
//   thumbnail stored by a first pass) scrolled one cell a step and repainted at once, beside a
//   QListView in icon mode, one row of the same thumbnails in the same grid and viewport. Goal:
//   at least 60 repaints a second and at most 1.0 times Qt's time per repaint.
// MakeScrub200: the player paused over the project of the 100 photos below, its position bar
//   moved 200 times at 60 Hz from start to end; each move timed to the player's report of the
//   frame it shows (a move whose seek a later one superseded before its frame showed reports
//   nothing and is not counted). Time: the median; counters: p95, the moves shown, the main
//   thread's longest stall, and whether the frame of the release position came last. Beside the
//   project timeline's own video stream (ITimeline::GetVideoStream) seeking to the same times,
//   each frame pulled and turned into ARGB with libyuv. Goals: median at most 1.5 times the
//   anchor's + 16 ms, stall under 50 ms, the release position's frame last. Both sides run after
//   one pass of the anchor has filled the engine's picture cache, and the storyboard, which
//   follows the position, has stored every cell's thumbnail.
// MakeAdd100x12MP: 100 generated camera-like 12-megapixel JPEGs added through the page's
//   AddMediaFiles (as the add button does) before the closing cell, timed until every cell in
//   view has painted its stored thumbnail; beside TurboJPEG decoding each file whole and
//   QImage::scaled to 160 x 90 on one thread. Goals: at most 2.0 times the anchor's time, the
//   first new thumbnail painted within 1 s, the main thread's longest stall under 50 ms.
// MakeLongestCaption: a project of two of the photos whose opening caption holds a text as long
//   as a project may hold (65536 characters) handed to the page, timed until every cell in view
//   has painted its thumbnail. Goal: the main thread's longest stall under 1 s (the storyboard
//   shows the caption's start, the preview and the thumbnail what the frame shows of it).
//
// Stalls are measured by the probe the tools share (LoopLatencyProbe: a 2 ms timer on the main
// thread, the longest gap less 2 ms). The photos are generated once per run into a temporary
// folder removed at exit; MAKEPAGEBENCH_PHOTOS sets how many (for quick runs while working on
// the page).
#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <QApplication>
#include <QImage>
#include <QListView>
#include <QPointer>
#include <QSet>
#include <QStandardItemModel>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "BenchSupport.h"
#include "LoopLatencyProbe.h"
#include "MakePageScope.h"
#include "SkinBenchScope.h"
#include "core/KQClip.h"
#include "core/KQProj.h"
#include "kqcontrols/KQScrollBar.h"
#include "kqcontrols/KQVideoTrackBar.h"
#include "libyuv/convert_argb.h"
#include "make/MakeFrame.h"
#include "make/QuelBoard.h"
#include "player/PlayerFrame.h"

namespace {

using makebench::Clock;
using makebench::MsSince;
using makebench::Percentile;
using makebench::RunUntil;

constexpr int kPhotoWidth = 4000;
constexpr int kPhotoHeight = 3000;
constexpr int kBoardCells = 500;
constexpr int kScrubMoves = 200;
constexpr double kMovePeriodMs = 1000.0 / 60.0;
constexpr QSize kAnchorThumb(160, 90);
constexpr double kStallGoalMs = 50.0;

int PhotoCount() {
    const char* count = std::getenv("MAKEPAGEBENCH_PHOTOS");
    return count && std::atoi(count) > 0 ? std::atoi(count) : 100;
}

// ---- what every measure stands on ----

// The page's application and the generated photos: made once for the run.
struct TPageScope : makebench::TMakePageScope {
    QStringList photos;       // the 12-megapixel JPEGs
    QStringList smallPhotos;  // enough small ones to fill the 500 cells

    TPageScope() {
        photos = MakePhotos(QStringLiteral("photo%1.jpg"), PhotoCount(), kPhotoWidth, kPhotoHeight);
        smallPhotos = MakePhotos(QStringLiteral("small%1.jpg"), kBoardCells, 320, 180);
        if (photos.isEmpty() || smallPhotos.isEmpty()) failure = "cannot write the photos";
    }
};

TPageScope& Scope() {
    static TPageScope scope;
    return scope;
}

// The main window with the page, and stepping through its storyboard.
struct TMakeWindow : makebench::TMakePageWindow {
    // Scrolls the storyboard one cell on (back to the start past the end) and repaints it.
    void ScrollOneCell() {
        TKQScrollBar* bar = page->sbQuelBoard;
        const int next = bar->Position() + kQuelCellWidth;
        bar->SetPosition(next > bar->Max() - bar->PageSize() + 1 ? 0 : next);
        Board()->Repaint();
    }
    // One pass through the storyboard stores every thumbnail, as a board the user has looked
    // through holds them.
    void StoreEveryThumbnail() {
        page->sbQuelBoard->SetPosition(0);
        do ScrollOneCell();
        while (page->sbQuelBoard->Position() != 0);
    }
};

// ---- scrolling the storyboard ----

// Fills the page's project to 500 cells with small photos: the theme puts a cell of its own
// between some of them, so they are added a few at a time, and a photo that overshoots is
// deleted again.
bool FillTo500Cells(TMakeWindow& window) {
    TKQProj& project = *window.project;
    const QStringList& photos = Scope().smallPhotos;
    int used = 0;
    while (project.GetClipCount() < kBoardCells && used < photos.size()) {
        const int take = std::max(1, (kBoardCells - project.GetClipCount()) * 3 / 4);
        ComPtr<TAddClipsParams> files(new TAddClipsParams(photos.mid(used, take)));
        if (!project.AddMediaFiles(files.Get(), project.GetClosingIndex())) return false;
        used += take;
    }
    while (project.GetClipCount() > kBoardCells) {
        for (int index = 0; index < project.GetClipCount(); ++index)
            project.GetClip(index)->SetMarked(index == project.GetClosingIndex() - 1);
        if (!project.DeleteMarked()) return false;
    }
    window.page->RebuildStoryboard();
    return project.GetClipCount() == kBoardCells;
}

void BoardScroll(benchmark::State& state) {
    if (!bench::FixtureReady(state, Scope().failure)) return;
    TMakeWindow window;
    if (!window.Open({}) || !FillTo500Cells(window))
        return state.SkipWithError("the project cannot be made");
    window.StoreEveryThumbnail();
    for (auto _ : state) window.ScrollOneCell();
    bench::RepaintRate(state);
    state.counters["board_width"] = window.Board()->Width();
    bench::GoalRatio(state, 1.0);
}
BENCHMARK(BoardScroll)->Name("MakeBoardScroll500/ours")->UseRealTime();

// The storyboard's thumbnail: the clip's picture fitted into the cell's thumbnail rectangle.
QImage CellThumbnail(const QString& photo, QSize box) {
    return QImage(photo).scaled(box, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void QtBoardScroll(benchmark::State& state) {
    if (!bench::FixtureReady(state, Scope().failure)) return;
    // The board's viewport, read from the page.
    QSize viewport;
    {
        TMakeWindow window;
        viewport = QSize(window.Board()->Width(), window.Board()->Height());
    }
    const TRect thumb = TQuelClip::ThumbRect();
    const QSize icon(thumb.right - thumb.left, thumb.bottom - thumb.top);
    QWidget form;
    form.setGeometry(0, 0, viewport.width(), viewport.height());
    auto* list = new QListView(&form);
    list->setGeometry(0, 0, viewport.width(), viewport.height());
    list->setViewMode(QListView::IconMode);
    list->setFlow(QListView::LeftToRight);
    list->setWrapping(false);
    list->setMovement(QListView::Static);
    list->setUniformItemSizes(true);
    list->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setIconSize(icon);
    list->setGridSize(QSize(kQuelCellWidth, kQuelCellHeight));
    QStandardItemModel model;
    const QStringList& photos = Scope().smallPhotos;
    for (int index = 0; index < kBoardCells; ++index) {
        auto* item = new QStandardItem(
            QIcon(QPixmap::fromImage(CellThumbnail(photos[index % photos.size()], icon))), {});
        item->setEditable(false);
        model.appendRow(item);
    }
    list->setModel(&model);
    form.show();
    bench::WaitForExposure(form);
    bench::ItemViewScrolls(state, *list, *list->horizontalScrollBar(), kQuelCellWidth);
    bench::Anchor(state, "QListView");
}
BENCHMARK(QtBoardScroll)->Name("MakeBoardScroll500/anchor")->UseRealTime();

// ---- scrubbing ----

// The position bar's 200 places from start to end, and the times they stand for.
struct TScrubPlan {
    std::vector<int> places;
    std::vector<double> seconds;
};

TScrubPlan ScrubPlan(int maximum, double duration) {
    TScrubPlan plan;
    // Up to the place before the end, whose time the timeline still has a frame for.
    for (int move = 1; move <= kScrubMoves; ++move) {
        const int place = int(std::lround(double(move) * (maximum - 1) / kScrubMoves));
        plan.places.push_back(place);
        // The time the player frame asks for at that place.
        plan.seconds.push_back(place * duration / maximum);
    }
    return plan;
}

// The seek of each time on the project timeline's own video stream, pulled and turned into
// ARGB; the milliseconds of each.
std::vector<double> TimelineSeeks(const std::vector<double>& seconds) {
    ComPtr<ITimeline> timeline;
    ComPtr<IMediaStream> stream;
    if (!ProjectBridge() || FAILED(ProjectBridge()->GetTimeline(timeline.Put())) ||
        FAILED(timeline->GetVideoStream(stream.Put())) || !stream)
        return {};
    std::vector<uint8_t> argb;
    std::vector<double> seeks;
    for (const double time : seconds) {
        const Clock::time_point start = Clock::now();
        stream->Seek(time, 0);
        const MediaSample* sample = stream->GetSample();
        if (!sample || sample->planar.layout != SAMPLE_LAYOUT_PLANAR) return {};
        const PlanarFrame& frame = sample->planar;
        argb.resize(std::size_t(frame.width) * frame.height * 4);
        libyuv::I420ToARGB(frame.y, frame.yStride, frame.u, frame.uStride, frame.v, frame.vStride,
                           argb.data(), frame.width * 4, frame.width, frame.height);
        seeks.push_back(MsSince(start));
    }
    return seeks;
}

// The page over the project of the 12-megapixel photos, its player paused, the engine's picture
// cache filled by one pass of the anchor; the plan of the moves.
struct TScrubWindow : TMakeWindow {
    TScrubPlan plan;
    std::vector<double> anchor;  // the anchor's milliseconds per time
    bool ready = false;

    TScrubWindow() {
        if (!Open(Scope().photos)) return;
        TfraPlayer* player = page->Player();
        TMediaPlayer* engine = player->MediaPlayer();
        if (!engine || player->Duration() <= 0.0) return;
        engine->Play();
        engine->Pause();
        RunUntil([&] { return engine->IsPaused(); }, 5.0);
        // The cells the selection brings into view show stored thumbnails: the scrub measures
        // the player, not the storyboard's first drawing of each cell.
        StoreEveryThumbnail();
        plan = ScrubPlan(player->vtbPlayer->Max(), player->Duration());
        TimelineSeeks(plan.seconds);
        anchor = TimelineSeeks(plan.seconds);
        ready = !anchor.empty() && player->vtbPlayer->Max() > 0;
    }
};

bool SameTime(double a, double b) {
    return std::abs(a - b) < 1e-6;
}

// Hears the player frame's reports before the page does, with the time each came.
class TReportLog : public TObject {
public:
    explicit TReportLog(TfraMake* page) : m_page(page) {
        page->Player()->OnPlayerPosition = TPlayerPositionEvent(this, &TReportLog::Heard);
    }
    ~TReportLog() override {
        m_page->Player()->OnPlayerPosition =
            TPlayerPositionEvent(m_page.data(), &TfraMake::SyncSelectionToPosition);
    }
    void Heard(TObject* sender, double position, double duration) {
        reports.push_back({Clock::now(), position});
        m_page->SyncSelectionToPosition(sender, position, duration);
    }
    struct TReport {
        Clock::time_point at;
        double seconds;
    };
    std::vector<TReport> reports;

private:
    QPointer<TfraMake> m_page;
};

void Scrub(benchmark::State& state) {
    if (!bench::FixtureReady(state, Scope().failure)) return;
    TScrubWindow window;
    if (!window.ready) return state.SkipWithError("the project cannot be scrubbed");
    TKQVideoTrackBar* bar = window.page->Player()->vtbPlayer;
    const TScrubPlan& plan = window.plan;
    bench::GoalMilliseconds(state, 1.5 * Percentile(window.anchor, 0.5) + 16.0);
    double p95 = 0;
    double stall = 0;
    int shown = 0;
    bool releaseLast = true;
    for (auto _ : state) {
        bar->SetPosition(0);
        window.Deliver();
        RunUntil([] { return false; }, 0.3);
        TReportLog log(window.page);
        toolsupport::LoopLatencyProbe probe;
        probe.Start();
        std::vector<Clock::time_point> moved;
        const Clock::time_point start = Clock::now();
        for (int move = 0; move < kScrubMoves; ++move) {
            RunUntil([&] { return MsSince(start) >= move * kMovePeriodMs; });
            moved.push_back(Clock::now());
            bar->SetPosition(plan.places[move]);
        }
        const double release = plan.seconds.back();
        const bool settled = RunUntil(
            [&] { return !log.reports.empty() && SameTime(log.reports.back().seconds, release); },
            10.0);
        RunUntil([] { return false; }, 0.2);  // any report after it
        probe.Stop();
        // Each report answers the newest move to its time at or before it came.
        std::vector<double> latencies;
        std::set<int> answered;
        for (const TReportLog::TReport& report : log.reports) {
            for (int move = kScrubMoves - 1; move >= 0; --move) {
                if (moved[move] > report.at || !SameTime(plan.seconds[move], report.seconds))
                    continue;
                if (answered.insert(move).second)
                    latencies.push_back(
                        std::chrono::duration<double>(report.at - moved[move]).count());
                break;
            }
        }
        if (!settled || latencies.empty()) return state.SkipWithError("no frame of the release");
        releaseLast = releaseLast && SameTime(log.reports.back().seconds, release);
        state.SetIterationTime(Percentile(latencies, 0.5));
        p95 = std::max(p95, Percentile(latencies, 0.95) * 1000.0);
        stall = std::max(stall, probe.StallMs());
        shown = int(latencies.size());
    }
    state.counters["p95_ms"] = p95;
    state.counters["shown"] = shown;
    state.counters["stall_ms"] = stall;
    state.counters["goal_stall_ms"] = kStallGoalMs;
    state.counters["release_last"] = releaseLast ? 1 : 0;
    state.counters["cores"] = double(std::thread::hardware_concurrency());
}
BENCHMARK(Scrub)
    ->Name("MakeScrub200/ours")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

void TimelineScrub(benchmark::State& state) {
    if (!bench::FixtureReady(state, Scope().failure)) return;
    TScrubWindow window;
    if (!window.ready) return state.SkipWithError("the project cannot be scrubbed");
    for (auto _ : state) {
        const std::vector<double> seeks = TimelineSeeks(window.plan.seconds);
        if (seeks.empty()) return state.SkipWithError("the timeline cannot seek");
        state.SetIterationTime(Percentile(seeks, 0.5) / 1000.0);
        state.counters["p95_ms"] = Percentile(seeks, 0.95);
    }
    bench::Anchor(state, "ITimeline video stream + libyuv");
}
BENCHMARK(TimelineScrub)
    ->Name("MakeScrub200/anchor")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

// ---- adding the photos ----

// Hears every cell the storyboard draws, after the page drew it: when the first new cell showed
// its thumbnail, and whether every cell in view has.
class TPaintLog : public TObject {
public:
    TPaintLog(TfraMake* page, const QStringList& added) : m_page(page) {
        for (const QString& file : added) m_added.insert(file);
        page->QuelBoard->OnDrawItem = TQBDrawItemEvent(this, &TPaintLog::Drawn);
    }
    ~TPaintLog() override {
        m_page->QuelBoard->OnDrawItem =
            TQBDrawItemEvent(m_page.data(), &TfraMake::QuelBoardDrawItem);
    }
    // A cell shows its thumbnail when the page's drawing changed the middle of the thumbnail
    // rectangle (the flags it may add lie in the bottom corners).
    void Drawn(TObject* sender, TQuelClip* cell, const TRect& rect) {
        std::vector<TColor> before;
        const auto sample = [&] {
            std::vector<TColor> colours;
            const int width = rect.right - rect.left;
            const int height = rect.bottom - rect.top;
            for (int row = 1; row <= 3; ++row)
                for (int column = 1; column <= 7; ++column)
                    colours.push_back(
                        cell->Canvas()->Pixel(rect.left + width / 4 + column * width / 16,
                                              rect.top + height / 4 + row * height / 8));
            return colours;
        };
        before = sample();
        m_page->QuelBoardDrawItem(sender, cell, rect);
        if (!cell->Clip || sample() == before) return;
        m_painted.insert(cell->Id());
        if (!firstNew && m_added.contains(cell->Clip->GetSourceFile())) firstNew = Clock::now();
    }
    // Every cell in view painted its thumbnail since the cells were last made.
    bool AllInViewPainted() const {
        TQuelBoard* board = m_page->QuelBoard;
        if (board->Count() < m_added.size()) return false;
        for (int index = 0; index < board->Count(); ++index) {
            TQuelClip* cell = board->Clips(index);
            if (cell->Visible() && cell->Parent() == board && cell->Clip &&
                !m_painted.contains(cell->Id()))
                return false;
        }
        return true;
    }
    std::optional<Clock::time_point> firstNew;

private:
    QPointer<TfraMake> m_page;
    QSet<QString> m_added;
    QSet<std::uint64_t> m_painted;  // by cell number: a freed cell's address comes again
};

void AddPhotos(benchmark::State& state) {
    if (!bench::FixtureReady(state, Scope().failure)) return;
    const QStringList& photos = Scope().photos;
    double first = 0;
    double stall = 0;
    for (auto _ : state) {
        TMakeWindow window;
        if (!window.Open({})) return state.SkipWithError("the project cannot be made");
        TPaintLog log(window.page, photos);
        toolsupport::LoopLatencyProbe probe;
        probe.Start();
        const Clock::time_point start = Clock::now();
        window.page->AddMediaFiles(photos);
        if (!RunUntil([&] { return log.AllInViewPainted(); }))
            return state.SkipWithError("the thumbnails were not painted");
        state.SetIterationTime(MsSince(start) / 1000.0);
        probe.Stop();
        stall = std::max(stall, probe.StallMs());
        first = std::max(
            first, log.firstNew
                       ? std::chrono::duration<double, std::milli>(*log.firstNew - start).count()
                       : MsSince(start));
    }
    bench::GoalRatio(state, 2.0);
    state.counters["first_thumb_ms"] = first;
    state.counters["goal_first_thumb_ms"] = 1000.0;
    state.counters["stall_ms"] = stall;
    state.counters["goal_stall_ms"] = kStallGoalMs;
    state.counters["cores"] = double(std::thread::hardware_concurrency());
}
BENCHMARK(AddPhotos)
    ->Name("MakeAdd100x12MP/ours")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

// ---- a caption as long as a project may hold ----

void LongestCaption(benchmark::State& state) {
    if (!bench::FixtureReady(state, Scope().failure)) return;
    QString text;
    while (text.size() < 65536)
        text += QStringLiteral("The quick brown fox jumps over the lazy dog. ");
    text.truncate(65536);
    double stall = 0;
    for (auto _ : state) {
        TMakeWindow window;
        std::unique_ptr<TKQProj> project =
            makebench::OpenSimpleProject(Scope().photos.mid(0, 2), window.form->Handle());
        const std::unique_ptr<TKQClip> opening = project ? project->GetClip(0) : nullptr;
        TCaptionClip* caption = opening ? opening->CaptionPart() : nullptr;
        if (!caption || caption->GetTitleCount() < 1)
            return state.SkipWithError("the project has no opening caption");
        caption->GetTitle(0)->SetText(text);
        TPaintLog log(window.page, {});
        toolsupport::LoopLatencyProbe probe;
        probe.Start();
        const Clock::time_point start = Clock::now();
        window.page->SetProject(project.get());
        window.project = std::move(project);
        if (!RunUntil([&] { return log.AllInViewPainted(); }))
            return state.SkipWithError("the thumbnails were not painted");
        state.SetIterationTime(MsSince(start) / 1000.0);
        probe.Stop();
        stall = std::max(stall, probe.StallMs());
    }
    state.counters["stall_ms"] = stall;
    state.counters["goal_stall_ms"] = 1000.0;
}
BENCHMARK(LongestCaption)
    ->Name("MakeLongestCaption/ours")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

std::vector<unsigned char> ReadFile(const QString& path) {
    std::ifstream file(path.toStdString(), std::ios::binary | std::ios::ate);
    std::vector<unsigned char> bytes(std::size_t(std::max<std::streamoff>(0, file.tellg())));
    file.seekg(0);
    file.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    return bytes;
}

void TurboJpegThumbnails(benchmark::State& state) {
    if (!bench::FixtureReady(state, Scope().failure)) return;
    const std::unique_ptr<void, int (*)(tjhandle)> handle(tjInitDecompress(), tjDestroy);
    std::vector<unsigned char> pixels;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        for (const QString& photo : Scope().photos) {
            const std::vector<unsigned char> jpeg = ReadFile(photo);
            int width = 0;
            int height = 0;
            int subsampling = 0;
            int colours = 0;
            if (tjDecompressHeader3(handle.get(), jpeg.data(), jpeg.size(), &width, &height,
                                    &subsampling, &colours) != 0)
                return state.SkipWithError("cannot read a photo");
            pixels.resize(std::size_t(width) * height * 4);
            if (tjDecompress2(handle.get(), jpeg.data(), jpeg.size(), pixels.data(), width,
                              width * 4, height, TJPF_BGRA, 0) != 0)
                return state.SkipWithError("cannot decode a photo");
            const QImage whole(pixels.data(), width, height, width * 4, QImage::Format_ARGB32);
            const QImage thumbnail =
                whole.scaled(kAnchorThumb, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            benchmark::DoNotOptimize(thumbnail.constBits());
        }
        state.SetIterationTime(MsSince(start) / 1000.0);
    }
    bench::Anchor(state, "TurboJPEG + QImage::scaled");
}
BENCHMARK(TurboJpegThumbnails)
    ->Name("MakeAdd100x12MP/anchor")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

}  // namespace
