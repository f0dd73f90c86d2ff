// The media editor's and the caption text editor's speed, offscreen: the real dialogs over the
// make page (TfraMake in a 1023 x 685 main window, the shipped Simple theme, the default skin and
// English texts, every player on the object factory's engine) with a project of a generated
// 60 s 1080p H.264 video (with sound) and 100 generated camera-like 12-megapixel photos.
//
// A picture counts as shown when the player's frame window draws it: the benchmark's window host
// hands every call on to the program's host and notes each frame a frame window draws with a
// hash of its pixels. After an action, the time is taken to the first drawing of the picture the
// window then keeps (nothing new drawn for 300 ms), which must differ from the one before.
//
// Each measure is set beside its anchor: the same clip's frame made by the engine alone, in the
// same process and clip state, the clip as its own stream (IMediaStream: Seek, GetSample) turned
// into view-sized ARGB by libyuv (I420Scale, bilinear as the player, then I420ToARGB).
//
// EditorOpen: ShowMediaEditor on the video until its first frame shows. Goal: at most 1.5 times
//   the anchor + 150 ms.
// EditorStrip: a click in the strip from one photo to another that the editor has not shown
//   before, until the new photo shows (the anchor makes other photos new to it, set up as the
//   editor sets a clip up); the counter from_video_ms is the switch from the video to the first
//   photo. Goal: at most 1.5 times the anchor + 16 ms.
// EditorRotate: the rotate-right button on a 12-megapixel photo, until the turned photo shows
//   (after one unmeasured turn round, so both sides find the photo decoded); the anchor makes the
//   same turned frame anew. Goal: at most 1.5 times the anchor + 16 ms.
// EditorCropDone: the crop's Done button after a drag of its corner, until the cropped photo
//   shows; the anchor makes the same cropped frame anew. Goal: at most 1.5 times + 16 ms.
// CaptionKey: a keystroke in the caption text editor opened by a photo cell's caption button
//   (a letter, then a backspace, in turn), until the make page's paused player shows the frame
//   again. The anchor is the photo clip's own frame with its caption drawn in, at the clip's size
//   (the page's player shows the project's frame at its view's size). Goal: at most 1.5 times
//   the anchor + 16 ms.
// The last four also report the main thread's longest stall (stall_ms, the tools' shared
// LoopLatencyProbe) from the action until the picture settled; goal below 50 ms.
//
// The waits sleep between events as the program's event loop does, so that they take no
// processor time from the engine's threads.
//
// One session opens the page and the editor once and measures every sample of every measure;
// each benchmark run takes the next session's medians, so that repetitions (scripts/bench) get
// sessions of their own. EDITORBENCH_PHOTOS sets how many photos (for quick runs while working
// on the editor).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport.h"
#include "ForwardingVideoHost.h"
#include "LoopLatencyProbe.h"
#include "MakePageScope.h"
#include "TestMedia.h"
#include "core/KQClip.h"
#include "enginor/EngineInterfaces.h"
#include "kqcontrols/KQButton.h"
#include "kqcontrols/KQButtonEdit.h"
#include "kqcontrols/KQPhotoView.h"
#include "kqcontrols/KQSkinButton.h"
#include "kqcontrols/KQSkinEngine.h"
#include "libyuv/convert_argb.h"
#include "libyuv/scale.h"
#include "make/EditMedia.h"
#include "make/EditTextForm.h"
#include "player/MediaPlayer.h"

namespace {

using makebench::Clock;
using makebench::Milliseconds;
using makebench::MsSince;
using makebench::Percentile;
using makebench::WaitUntil;

constexpr int kPhotoWidth = 4000;
constexpr int kPhotoHeight = 3000;
constexpr int kVideoWidth = 1920;
constexpr int kVideoHeight = 1080;
constexpr int kVideoRate = 25;
constexpr int kVideoSeconds = 60;
constexpr int kStripSwitches = 5;
constexpr int kRotations = 4;
constexpr int kCrops = 4;
constexpr int kKeystrokes = 6;
constexpr double kQuietMs = 300.0;
constexpr double kSettleMs = 1000.0;
constexpr double kShowSeconds = 20.0;
constexpr double kStallGoalMs = 50.0;
constexpr double kOpenExtraMs = 150.0;
constexpr double kStepExtraMs = 16.0;

int PhotoCount() {
    const char* count = std::getenv("EDITORBENCH_PHOTOS");
    return count && std::atoi(count) > 0 ? std::atoi(count) : 100;
}

// ---- what every session stands on ----

// The application, the photos and the video: made once for the run.
struct TEditorScope : makebench::TMakePageScope {
    QStringList photos;
    QString video;

    TEditorScope() {
        // Every thread allocates from one arena, which keeps what is freed (scripts/bench sets
        // no trimming): the engine's threads, which make the editors' frames, then pay for
        // fresh memory as little as the anchor does on the main thread.
        mallopt(M_ARENA_MAX, 1);
        photos = MakePhotos(QStringLiteral("photo%1.jpg"), PhotoCount(), kPhotoWidth, kPhotoHeight);
        if (photos.isEmpty()) failure = "cannot write the photos";
        video = scratch.filePath(QStringLiteral("video.mp4"));
        testmedia::VideoSpec spec;
        spec.width = kVideoWidth;
        spec.height = kVideoHeight;
        spec.framesPerSecond = kVideoRate;
        spec.frames = kVideoSeconds * kVideoRate;
        spec.keyFrameInterval = 2 * kVideoRate;
        spec.preset = "ultrafast";
        spec.withSound = true;
        const std::string written = testmedia::WriteVideo(video.toStdString(), spec);
        if (!written.empty()) failure = "cannot write the video: " + written;
    }
};

TEditorScope& Scope() {
    static TEditorScope scope;
    return scope;
}

// A window host that notes every frame a frame window draws, with a hash of its pixels.
class TFrameWatch final : public toolsupport::ForwardingVideoHost {
public:
    struct TDrawn {
        HWND window;
        Clock::time_point at;
        std::uint64_t hash;
    };

    explicit TFrameWatch(IVideoWindowHost& host) : ForwardingVideoHost(host) {}

    HRESULT CreateFrameWindow(HWND parent, const RECT* bounds, IVideoFrameSource* source,
                              HWND* window) override {
        if (!source || !window)
            return ForwardingVideoHost::CreateFrameWindow(parent, bounds, source, window);
        auto watched = std::make_unique<TWatchedSource>(*this, *source);
        const HRESULT result =
            ForwardingVideoHost::CreateFrameWindow(parent, bounds, watched.get(), window);
        if (result < 0) return result;
        watched->window = *window;
        m_sources[*window] = std::move(watched);
        return result;
    }
    void DestroyFrameWindow(HWND window) override {
        ForwardingVideoHost::DestroyFrameWindow(window);
        m_sources.erase(window);
    }

    // The hash of the picture `window` drew last; none before its first.
    std::optional<std::uint64_t> LastHash(HWND window) const {
        for (auto drawn = drawings.rbegin(); drawn != drawings.rend(); ++drawn)
            if (drawn->window == window) return drawn->hash;
        return std::nullopt;
    }
    // The view's client size.
    QSize ClientSize(HWND window) {
        int32_t width = 0;
        int32_t height = 0;
        GetClientSize(window, &width, &height);
        return {width, height};
    }

    std::vector<TDrawn> drawings;  // main thread only

private:
    class TWatchedSource final : public IVideoFrameSource {
    public:
        TWatchedSource(TFrameWatch& watch, IVideoFrameSource& source)
            : m_watch(watch), m_source(source) {}
        void SetViewSize(int32_t width, int32_t height) override {
            m_source.SetViewSize(width, height);
        }
        bool LockFrame(VideoFrameView* frame) override {
            if (!m_source.LockFrame(frame)) return false;
            m_watch.drawings.push_back({window, Clock::now(), Hash(*frame)});
            return true;
        }
        void UnlockFrame() override { m_source.UnlockFrame(); }
        HWND window = nullptr;

    private:
        // FNV-1a over every other row's pixels, and the size.
        static std::uint64_t Hash(const VideoFrameView& frame) {
            std::uint64_t hash = 1469598103934665603ull ^ std::uint64_t(frame.width) << 32 ^
                                 std::uint64_t(frame.height);
            for (int row = 0; row < frame.height; row += 2) {
                const uint8_t* pixel = frame.pixels + std::ptrdiff_t(row) * frame.stride;
                for (int byte = 0; byte < frame.width * 4; ++byte)
                    hash = (hash ^ pixel[byte]) * 1099511628211ull;
            }
            return hash;
        }
        TFrameWatch& m_watch;
        IVideoFrameSource& m_source;
    };

    std::map<HWND, std::unique_ptr<TWatchedSource>> m_sources;
};

// Milliseconds from `start` until `window` first drew the picture it then kept for kQuietMs,
// counting the drawings from index `from` on; none when it drew no picture other than `before`
// within kShowSeconds.
std::optional<double> ShownAfter(const TFrameWatch& watch, HWND window, Clock::time_point start,
                                 std::size_t from, std::optional<std::uint64_t> before) {
    std::optional<Clock::time_point> shown;
    WaitUntil(
        [&] {
            const auto& drawings = watch.drawings;
            std::optional<std::size_t> settledFrom;  // the first of the trailing equal drawings
            for (std::size_t index = from; index < drawings.size(); ++index) {
                if (drawings[index].window != window) continue;
                if (!settledFrom || drawings[*settledFrom].hash != drawings[index].hash)
                    settledFrom = index;
            }
            if (!settledFrom || drawings[*settledFrom].hash == before) return false;
            if (MsSince(drawings[*settledFrom].at) < kQuietMs) return false;
            shown = drawings[*settledFrom].at;
            return true;
        },
        kShowSeconds);
    if (!shown) return std::nullopt;
    return Milliseconds(*shown - start);
}

// Runs the main thread until `window` drew nothing for kSettleMs, long enough for a frame the
// engine is still making on a busy machine to arrive before the next step.
void Settle(const TFrameWatch& watch, HWND window) {
    WaitUntil([] { return false; }, kSettleMs / 1000.0);
    WaitUntil(
        [&] {
            for (auto drawn = watch.drawings.rbegin(); drawn != watch.drawings.rend(); ++drawn)
                if (drawn->window == window) return MsSince(drawn->at) >= kSettleMs;
            return true;
        },
        kShowSeconds);
}

// One timed action: the time until `window` shows a new picture and the longest stall meanwhile.
struct TStep {
    std::optional<double> ms;
    double stallMs = 0;
};

template <class Act>
TStep TimeStep(const TFrameWatch& watch, HWND window, Act act) {
    const std::optional<std::uint64_t> before = watch.LastHash(window);
    const std::size_t from = watch.drawings.size();
    toolsupport::LoopLatencyProbe probe;
    probe.Start();
    const Clock::time_point start = Clock::now();
    act();
    TStep step;
    step.ms = ShownAfter(watch, window, start, from, before);
    probe.Stop();
    step.stallMs = probe.StallMs();
    return step;
}

// ---- the anchor ----

ComPtr<IVideoClipProcessor> ProcessorOf(TKQClip* clip) {
    ComPtr<IVideoClipProcessor> processor;
    if (clip && clip->EngineClip())
        clip->EngineClip()->QueryInterface(IID_IVideoClipProcessor, processor.PutVoid());
    return processor;
}

// The clip's frame at `seconds` made by the engine alone and turned into ARGB fitted into
// `view` as the player letterboxes it; its milliseconds, none when the clip gives no frame.
std::optional<double> EngineFrameMs(TKQClip* clip, double seconds, QSize view) {
    std::vector<uint8_t> scaled;
    std::vector<uint8_t> argb;
    const Clock::time_point start = Clock::now();
    ComPtr<IMediaStream> stream;
    if (!clip || !clip->EngineClip() ||
        FAILED(clip->EngineClip()->QueryInterface(IID_IMediaStream, stream.PutVoid())) || !stream)
        return std::nullopt;
    stream->Seek(seconds, 0);
    const MediaSample* sample = stream->GetSample();
    if (!sample || sample->planar.layout != SAMPLE_LAYOUT_PLANAR) return std::nullopt;
    const PlanarFrame& frame = sample->planar;
    const double scale =
        std::min(double(view.width()) / frame.width, double(view.height()) / frame.height);
    const int width = std::max(2, int(frame.width * scale) & ~1);
    const int height = std::max(2, int(frame.height * scale) & ~1);
    const int chromaWidth = (width + 1) / 2;
    const int chromaHeight = (height + 1) / 2;
    scaled.resize(std::size_t(width) * height + 2 * std::size_t(chromaWidth) * chromaHeight);
    uint8_t* y = scaled.data();
    uint8_t* u = y + std::size_t(width) * height;
    uint8_t* v = u + std::size_t(chromaWidth) * chromaHeight;
    argb.resize(std::size_t(width) * height * 4);
    if (libyuv::I420Scale(frame.y, frame.yStride, frame.u, frame.uStride, frame.v, frame.vStride,
                          frame.width, frame.height, y, width, u, chromaWidth, v, chromaWidth,
                          width, height, libyuv::kFilterBilinear) != 0 ||
        libyuv::I420ToARGB(y, width, u, chromaWidth, v, chromaWidth, argb.data(), width * 4, width,
                           height) != 0)
        return std::nullopt;
    benchmark::DoNotOptimize(argb.data());
    return MsSince(start);
}

// The clip set up as the editor sets up the clip it loads: rendered for editing at the size of
// its whole source.
void SetUpAsEditorDoes(TKQClip* clip) {
    const ComPtr<IVideoClipProcessor> processor = ProcessorOf(clip);
    int width = 0;
    int height = 0;
    if (!processor || !GetClipVideoSize(clip->EngineClip(), width, height)) return;
    processor->SetRenderMode(4);
    processor->SetFrameSize(width, height);
}

// ---- one session ----

struct TSamples {
    std::vector<double> ours;
    std::vector<double> anchor;
    double stallMs = 0;
    double extraMs = 0;  // the measure's own counter, where it has one
};

enum TMeasure { mOpen, mStrip, mRotate, mCrop, mKey, kMeasures };

struct TSession {
    TSamples samples[kMeasures];
    std::string failure;
};

// Notes a timed step and the anchor's time beside it; false (and the failure noted) when either
// showed nothing.
bool Note(TSession& session, TMeasure measure, const TStep& step, std::optional<double> anchor,
          const char* what) {
    if (!step.ms || !anchor) {
        session.failure = std::string(what) +
                          (step.ms ? ": the engine made no frame" : ": no new picture showed");
        return false;
    }
    TSamples& samples = session.samples[measure];
    samples.ours.push_back(*step.ms);
    samples.anchor.push_back(*anchor);
    samples.stallMs = std::max(samples.stallMs, step.stallMs);
    return true;
}

TKQPhotoItem* StripItemOf(TfrmEditMedia& dialog, TKQClip* clip) {
    auto* items = dialog.pvMedia->Items();
    for (int index = 0; index < items->Count(); ++index) {
        auto* item = static_cast<TKQPhotoItem*>(items->GetItem(index));
        const int cell = int(item->UserData());
        if (cell >= 0 && cell < dialog.Board->Count() && dialog.Board->Clips(cell)->Clip == clip)
            return item;
    }
    return nullptr;
}

class TSessionRun {
public:
    TSessionRun(TSession& session, int number) : m_session(session), m_number(number) {}

    void Run() {
        TVideoWindowHost programHost;
        TFrameWatch watch(programHost);
        makebench::TMakePageWindow window(&watch);
        m_watch = &watch;
        QStringList files{Scope().video};
        files << Scope().photos;
        if (!window.Open(files)) return Fail("the project cannot be made");
        for (int cell = 0; cell < window.Board()->Count(); ++cell) {
            TKQClip* clip = window.Board()->Clips(cell)->Clip;
            const INT type = clip ? clip->GetMediaType() : 0;
            if (type == CLIP_VIDEO) m_video = clip;
            if (type == CLIP_PICTURE && !clip->GetSourceFile().isEmpty()) m_photos.push_back(clip);
        }
        if (!m_video || m_photos.size() < 4) return Fail("the project lacks its video or photos");
        window.Deliver();
        RunEditor(window);
        if (m_session.failure.empty()) TypeCaption(window);
    }

private:
    void Fail(const std::string& failure) {
        if (m_session.failure.empty()) m_session.failure = failure;
    }

    // The photo `index` of this session's share of fresh photos, the last few kept for the
    // rotations, crops and captions.
    TKQClip* FreshPhoto(int index) const {
        const int kept = 2;
        const int fresh = std::max(1, int(m_photos.size()) - kept);
        const int perSession = 2 * kStripSwitches + 1;
        return m_photos[std::size_t((m_number * perSession + index) % fresh)];
    }
    TKQClip* KeptPhoto(int index) const { return m_photos[m_photos.size() - 1 - index]; }

    void RunEditor(makebench::TMakePageWindow& window) {
        SetMediaEditorRunner([this](TfrmEditMedia& dialog) {
            try {
                InsideEditor(dialog);
            } catch (const std::exception& error) {
                Fail(std::string("the editor raised: ") + error.what());
            }
            return int(mrCancel);
        });
        m_openStart = Clock::now();
        m_openFrom = m_watch->drawings.size();
        ShowMediaEditor(window.Board(), m_video);
        SetMediaEditorRunner({});
        window.Deliver();
    }

    void InsideEditor(TfrmEditMedia& dialog) {
        TFrameWatch& watch = *m_watch;
        dialog.Show();
        const HWND view = dialog.Player()->ViewHandle();
        TStep open;
        open.ms = ShownAfter(watch, view, m_openStart, m_openFrom, std::nullopt);
        if (!Note(m_session, mOpen, open, EngineFrameMs(m_video, 0.0, watch.ClientSize(view)),
                  "opening"))
            return;
        // Rotations step past the half-second gate.
        dialog.Now = [now = Clock::now()]() mutable { return now += std::chrono::seconds(1); };

        // The strip: from the video to a first photo, then from photo to photo.
        const auto select = [&](TKQClip* clip) {
            TKQPhotoItem* item = StripItemOf(dialog, clip);
            return [item] {
                if (item) item->SetSelected(true);
            };
        };
        const TStep fromVideo = TimeStep(watch, view, select(FreshPhoto(0)));
        if (!fromVideo.ms) return Fail("strip from the video: no new picture showed");
        m_session.samples[mStrip].extraMs = *fromVideo.ms;
        for (int index = 0; index < kStripSwitches; ++index) {
            TKQClip* target = FreshPhoto(1 + 2 * index);
            TKQClip* other = FreshPhoto(2 + 2 * index);
            const TStep step = TimeStep(watch, view, select(target));
            if (dialog.CurrentClip() != target) return Fail("the strip did not switch");
            SetUpAsEditorDoes(other);
            if (!Note(m_session, mStrip, step, EngineFrameMs(other, 0.0, watch.ClientSize(view)),
                      "strip"))
                return;
        }

        // Rotations of a photo the editor shows.
        TKQClip* photo = KeptPhoto(0);
        TimeStep(watch, view, select(photo));
        for (int turn = 0; turn < 4; ++turn) {
            dialog.btnRotationR->Click();
            Settle(watch, view);
        }
        const ComPtr<IVideoClipProcessor> processor = ProcessorOf(photo);
        for (int index = 0; index < kRotations; ++index) {
            const TStep step = TimeStep(watch, view, [&] { dialog.btnRotationR->Click(); });
            // The engine alone makes the same turned frame anew (setting a clip's rotation,
            // even to what it is, drops the picture the clip kept).
            INT angle = 0;
            INT x = 0;
            INT y = 0;
            processor->GetRotation(&angle, &x, &y);
            processor->SetRotation(angle, x, y);
            if (!Note(m_session, mRotate, step, EngineFrameMs(photo, 0.0, watch.ClientSize(view)),
                      "rotation"))
                return;
        }

        // Crops of the same photo: the corner dragged in, then Done.
        for (int index = 0; index < kCrops; ++index) {
            dialog.btnCrop->Click();
            Settle(watch, view);
            TMPVCroper* croper = dialog.Player()->Croper();
            if (!croper || !croper->Visible()) return Fail("the crop did not start");
            croper->BeginDrag();
            croper->ResizeBy(7, -(30 + 10 * index), -(20 + 10 * index));
            croper->EndDrag();
            Settle(watch, view);
            const TStep step = TimeStep(watch, view, [&] { dialog.btnApplyCrop->Click(); });
            // The engine alone makes the same cropped frame anew.
            INT left = 0;
            INT top = 0;
            INT right = 0;
            INT bottom = 0;
            processor->GetCropRect(&left, &top, &right, &bottom);
            processor->SetCropRect(left, top, right, bottom);
            if (!Note(m_session, mCrop, step, EngineFrameMs(photo, 0.0, watch.ClientSize(view)),
                      "crop"))
                return;
        }
    }

    // Keystrokes in the caption text editor of a photo cell, shown on the page's player.
    void TypeCaption(makebench::TMakePageWindow& window) {
        TFrameWatch& watch = *m_watch;
        TfraMake& page = *window.page;
        page.Editors.ShowTextEditor = ShowTextEditor;
        TKQClip* photo = KeptPhoto(1);
        TQuelClip* cell = nullptr;
        for (int index = 0; index < window.Board()->Count(); ++index)
            if (window.Board()->Clips(index)->Clip == photo) cell = window.Board()->Clips(index);
        if (!cell) return Fail("the caption's photo has no cell");
        page.QuelBoardItemBtnClk(window.Board(), cell, 1);
        TfrmEditText* editor = nullptr;
        for (int index = 0; index < Screen->FormCount(); ++index)
            if (auto* form = qobject_cast<TfrmEditText*>(Screen->Forms(index));
                form && form->Showing())
                editor = form;
        if (!editor || !editor->Line(0)) return Fail("the caption text editor did not open");
        TMediaPlayer* player = page.Player()->MediaPlayer();
        const HWND view = player ? player->ViewHandle() : nullptr;
        if (!view) return Fail("the page has no player");
        Settle(watch, view);
        QLineEdit* line = editor->Line(0)->Editor();
        for (int index = 0; index < kKeystrokes; ++index) {
            const bool letter = index % 2 == 0;
            const int key = letter ? Qt::Key_X : Qt::Key_Backspace;
            const QString text = letter ? QStringLiteral("x") : QString();
            const TStep step = TimeStep(watch, view, [&] {
                QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
                QCoreApplication::sendEvent(line, &press);
                QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
                QCoreApplication::sendEvent(line, &release);
            });
            if (!Note(m_session, mKey, step, EngineFrameMs(photo, 0.0, watch.ClientSize(view)),
                      "caption keystroke"))
                break;
        }
        editor->Hide();
        window.Deliver();
    }

    TSession& m_session;
    int m_number;
    TFrameWatch* m_watch = nullptr;
    TKQClip* m_video = nullptr;
    std::vector<TKQClip*> m_photos;
    Clock::time_point m_openStart;
    std::size_t m_openFrom = 0;
};

// ---- the benchmarks ----

// The sessions run so far; each side of each measure takes the next one it has not reported, so
// that its repetitions are sessions of their own whatever order the benchmarks run in.
std::vector<TSession>& Sessions() {
    static std::vector<TSession> sessions;
    return sessions;
}

const TSession& NextSession(TMeasure measure, bool anchor) {
    static std::map<std::pair<TMeasure, bool>, std::size_t> taken;
    const std::size_t number = taken[{measure, anchor}]++;
    while (Sessions().size() <= number) {
        Sessions().emplace_back();
        TSessionRun(Sessions().back(), int(Sessions().size() - 1)).Run();
    }
    return Sessions()[number];
}

void Ours(benchmark::State& state, TMeasure measure, double extraMs, bool stall) {
    if (!bench::FixtureReady(state, Scope().failure)) return;
    const TSession& session = NextSession(measure, false);
    const TSamples& samples = session.samples[measure];
    if (samples.ours.empty()) return state.SkipWithError(session.failure.c_str());
    for (auto _ : state) state.SetIterationTime(Percentile(samples.ours, 0.5) / 1000.0);
    bench::GoalMilliseconds(state, 1.5 * Percentile(samples.anchor, 0.5) + extraMs);
    state.counters["samples"] = double(samples.ours.size());
    state.counters["max_ms"] = *std::max_element(samples.ours.begin(), samples.ours.end());
    if (stall) {
        state.counters["stall_ms"] = samples.stallMs;
        state.counters["goal_stall_ms"] = kStallGoalMs;
    }
    if (measure == mStrip) state.counters["from_video_ms"] = samples.extraMs;
    state.counters["cores"] = double(std::thread::hardware_concurrency());
}

void Anchor(benchmark::State& state, TMeasure measure) {
    if (!bench::FixtureReady(state, Scope().failure)) return;
    const TSession& session = NextSession(measure, true);
    const TSamples& samples = session.samples[measure];
    if (samples.anchor.empty()) return state.SkipWithError(session.failure.c_str());
    for (auto _ : state) state.SetIterationTime(Percentile(samples.anchor, 0.5) / 1000.0);
    bench::Anchor(state, "clip stream + libyuv");
}

#define EDITOR_MEASURE(name, measure, extraMs, stall)      \
    BENCHMARK_CAPTURE(Ours, name, measure, extraMs, stall) \
        ->Name(#name "/ours")                              \
        ->Unit(benchmark::kMillisecond)                    \
        ->UseManualTime()                                  \
        ->Iterations(1);                                   \
    BENCHMARK_CAPTURE(Anchor, name, measure)               \
        ->Name(#name "/anchor")                            \
        ->Unit(benchmark::kMillisecond)                    \
        ->UseManualTime()                                  \
        ->Iterations(1)

EDITOR_MEASURE(EditorOpen, mOpen, kOpenExtraMs, false);
EDITOR_MEASURE(EditorStrip, mStrip, kStepExtraMs, true);
EDITOR_MEASURE(EditorRotate, mRotate, kStepExtraMs, true);
EDITOR_MEASURE(EditorCropDone, mCrop, kStepExtraMs, true);
EDITOR_MEASURE(CaptionKey, mKey, kStepExtraMs, true);

}  // namespace
