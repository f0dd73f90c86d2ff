#include "PlaySession.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "CountingStream.h"
#include "MediaRefusal.h"
#include "PlaySurroundings.h"
#include "ProjectRefusal.h"
#include "ToolSupport.h"
#include "WatchingHost.h"
#include "core/KQResource.h"
#include "core/MoxResourceLib.h"
#include "enginor/EngineInterfaces.h"
#include "factorion/AudioOutput.h"
#include "kqcontrols/KQPanel.h"
#include "morphis/Morphis.h"
#include "player/PlayerFrame.h"
#include "vcl/Application.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/VideoWindowHost.h"
#include "win/codepage.h"
#include "win/filecontents.h"

namespace quellaryplay {
namespace {

namespace fs = std::filesystem;

// How long a run may take beyond what it plays before the tool gives up on it.
constexpr int kGraceMs = 30000;
// The smallest and the largest pictures a timeline makes, each side.
constexpr int kSmallestTimelineSide = 16;
constexpr int kLargestTimelineSide = 4096;

struct Streams {
    ComPtr<IMediaStream> video;
    ComPtr<IMediaStream> audio;
};

// The file's streams; false with the cause in the shared words when the media-file library
// cannot open it, or the player's own words when it opens but gives no stream.
bool OpenFileStreams(const fs::path& file, Streams& streams, std::string& error) {
    TAVFileResourceMgr* files = ResourceLib ? ResourceLib->AVFileMgr() : nullptr;
    HRESULT refusal = E_FAIL;
    std::unique_ptr<TAVFileResource> resource =
        files ? files->OpenFile(QString::fromStdString(fs::absolute(file).string()), &refusal)
              : nullptr;
    if (!resource || !resource->Resource()) {
        error = file.string() + ": " +
                toolsupport::ReadCause(file, toolsupport::MediaRefusalText(refusal));
        return false;
    }
    if (FAILED(resource->Resource()->CreateMediaStream(streams.video.Put(), streams.audio.Put())) ||
        (!streams.video && !streams.audio)) {
        error = file.string() + ": not a media file the player can open";
        return false;
    }
    return true;
}

// The project's timeline streams, its pictures made at the view's size.
bool OpenProjectStreams(const PlayOptions& options, Streams& streams, std::string& error) {
    const ComPtr<IHubrix> hubrix = options.mode == PlayMode::Project
                                       ? quellaryrender::OpenProjectFile(options.input, error)
                                       : quellaryrender::BuildThemeProject(options.theme, error);
    if (!hubrix) return false;
    const std::string project =
        options.mode == PlayMode::Project ? fs::absolute(options.input).string() : std::string();
    for (const fs::path& written : {options.shot, options.log}) {
        if (written.empty()) continue;
        error = toolsupport::OutputRefusal(hubrix.Get(), project, written.string());
        if (!error.empty()) return false;
    }
    const std::string name =
        options.mode == PlayMode::Project ? options.input.string() : options.theme.theme.string();
    ComPtr<ITimeline> timeline;
    LONGLONG length = 0;
    if (FAILED(hubrix->GetTimeline(timeline.Put())) || !timeline ||
        FAILED(timeline->GetLength(&length)) || length <= 0) {
        error = name + ": the project is empty";
        return false;
    }
    const auto side = [](int value) {
        return std::clamp(value, kSmallestTimelineSide, kLargestTimelineSide);
    };
    if (FAILED(timeline->SetOutputFormat(1, side(options.width), side(options.height))) ||
        FAILED(timeline->GetVideoStream(streams.video.Put())) || !streams.video) {
        error = name + ": the project gives no pictures";
        return false;
    }
    timeline->GetAudioStream(streams.audio.Put());
    return true;
}

// Which output the player's sound goes to: the sound device when one takes the stream's format
// now, else the null output (as the player decides at its Play).
std::string SoundOutputKind(IMediaStream* audio) {
    ComPtr<IStreamInfo> info;
    const AudioInfo* format = nullptr;
    if (!audio || FAILED(audio->GetStreamInfo(info.Put())) || !info ||
        !(format = info->GetAudioInfo()))
        return "null";
    AudioOutput output;
    if (!output.Open(format->SampleRate, format->Channels)) return "null";
    const std::string kind = output.Kind();
    output.Close();
    return kind;
}

// Runs the event loop until `done` or `ms` pass; false on the time-out.
bool WaitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms) return false;
        QEventLoop loop;
        QTimer::singleShot(2, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// The frame on a window of its own, its video area `width` x `height`; the player hooked to the
// record.
class PlayWindow : public TObject {
public:
    PlayWindow(int width, int height, PlayRecord& record) : m_record(record) {
        m_form = std::make_unique<TForm>(nullptr);
        m_frame = CreateSkinned<TfraPlayer>(m_form.get());
        m_frame->SetParent(m_form.get());
        m_frame->SetAlign(alClient);
        m_form->SetClientWidth(width);
        m_form->SetClientHeight(height);
        m_form->Show();
        Application->ProcessMessages();
        // The bar and the margins around the video area come on top.
        m_form->SetClientWidth(2 * width - m_frame->pnlPlayView->ClientWidth());
        m_form->SetClientHeight(2 * height - m_frame->pnlPlayView->ClientHeight());
        Application->ProcessMessages();
        m_frame->OnPlayerPosition = TPlayerPositionEvent(this, &PlayWindow::Position);
        // The tool keeps the last frame at the end instead of the frame's own end handling.
        if (TMediaPlayer* player = Player())
            player->OnEnd = TPlayerPositionEvent(this, &PlayWindow::PlayerEnded);
    }
    ~PlayWindow() override {
        if (TMediaPlayer* player = Player()) player->OnEnd = {};
        m_frame->OnPlayerPosition = {};
        m_form.reset();
    }

    TfraPlayer* Frame() const { return m_frame; }
    TMediaPlayer* Player() const { return m_frame->MediaPlayer(); }
    bool Ended() const { return m_ended; }
    double EndPosition() const { return m_endPosition; }

private:
    void Position(TObject*, double position, double) { m_record.Report(position); }
    void PlayerEnded(TObject* sender, double position, double) {
        m_ended = true;
        m_endPosition = position;
        m_record.End(position, static_cast<TMediaPlayer*>(sender)->State());
    }

    PlayRecord& m_record;
    std::unique_ptr<TForm> m_form;
    TfraPlayer* m_frame = nullptr;
    bool m_ended = false;
    double m_endPosition = 0.0;
};

bool SaveShot(TMediaPlayer& player, const fs::path& shot, std::string& error) {
    if (shot.empty()) return true;
    SnapshotParams params{};
    params.format = SNAPSHOT_FORMAT_PNG;
    if (player.SaveSnapshot(params, QString::fromStdString(fs::absolute(shot).string())))
        return true;
    error = shot.string() + ": the player has no frame to save there";
    return false;
}

}  // namespace

bool RunPlay(const PlayOptions& options, PlayRecord& record, std::string& error) {
    if (options.audio == AudioChoice::Null) setenv("QUELLARY_AUDIO", "null", 1);
    if (options.audio == AudioChoice::Auto) unsetenv("QUELLARY_AUDIO");
    PlaySurroundings surroundings;
    if (!surroundings.Ready(error)) return false;

    Streams streams;
    if (options.mode == PlayMode::File ? !OpenFileStreams(options.input, streams, error)
                                       : !OpenProjectStreams(options, streams, error))
        return false;
    ComPtr<CountingStream> counting;
    if (streams.video) counting.Attach(new CountingStream(streams.video.Get(), record));
    record.SetAudio(SoundOutputKind(streams.audio.Get()));

    PlayWindow window(options.width, options.height, record);
    TMediaPlayer* player = window.Player();
    const std::string name =
        options.mode == PlayMode::Theme ? options.theme.theme.string() : options.input.string();
    if (!player || !window.Frame()->OpenStreams(counting.Get(), streams.audio.Get())) {
        error = name + ": the player does not take its streams";
        return false;
    }
    const double duration = player->GetDuration();
    const double rate = counting ? counting->FrameRate() : 25.0;
    // The player shows the frame at or before the time asked for, and plays on from its time.
    double from = std::min(options.seek.value_or(0.0), duration);
    if (counting) from = std::floor(from * rate + 1e-6) / rate;
    const bool plays = options.frames > 0 || options.seconds > 0.0 || !options.seek;

    if (!plays) {
        // Only the seek: the player shows that frame and stays still.
        if (counting) counting->Arm(from, false);
        player->Seek(0, from);
        const bool shown = WaitFor([&] { return !counting || counting->FrameShown(); }, kGraceMs);
        if (counting) counting->Disarm();
        if (!shown) {
            error = name + ": the player shows no frame at " + std::to_string(from) + " s";
            return false;
        }
    } else {
        double stop = duration;
        if (options.frames > 0) {
            stop = from + (options.frames - 0.5) / rate;
        } else if (options.seconds > 0.0) {
            stop = from + options.seconds;
        }
        const bool capped = stop < duration;
        player->SetRange(from, capped ? stop : duration);
        if (from > 0.0) player->Seek(0, from);
        if (counting) counting->Arm(from, true);
        window.Frame()->Play();
        const int budget = static_cast<int>((std::min(stop, duration) - from) * 1000.0) + kGraceMs;
        const bool ended = WaitFor([&] { return window.Ended(); }, budget);
        if (counting) counting->Disarm();
        if (!ended) {
            window.Frame()->Pause();
            error = name + ": play did not end in time";
            return false;
        }
        record.SetEnd(!capped || (counting && counting->RanOut()));
    }
    return SaveShot(*player, options.shot, error);
}

namespace {

// Morphis's log lines are not the tool's; the preview's ticks and pictures are.
std::int32_t IgnoreLogLine(const char16_t*) {
    return 0;
}

// Morphis over its modules for the run; the preview goes before the manager.
class MorphisRun {
public:
    explicit MorphisRun(IVideoWindowHost& host) : m_ready(InitMorphis(&IgnoreLogLine) != 0) {
        SetTransitionPreviewHost(&host);
    }
    ~MorphisRun() {
        if (m_preview) DeInitPreviewTransition();
        SetTransitionPreviewHost(nullptr);
        if (m_ready) DeInitMorphis();
    }
    bool Ready() const { return m_ready; }
    bool StartPreview() { return m_preview = InitPreviewTransition() != 0; }

private:
    bool m_ready;
    bool m_preview = false;
};

// The transition's record in the catalogue, or -1.
std::int32_t TransitionIndex(std::int32_t id) {
    for (std::int32_t index = 0; index < GetTransitionCount(); ++index)
        if (GetTransitionID(index) == id) return index;
    return -1;
}

bool SavePicture(const QImage& picture, const fs::path& shot, std::string& error) {
    QByteArray png;
    QBuffer buffer(&png);
    if (!picture.isNull() && buffer.open(QIODevice::WriteOnly) && picture.save(&buffer, "PNG") &&
        win::ReplaceFileContents(
            shot.string(),
            std::string_view(png.constData(), static_cast<std::size_t>(png.size()))) == 0)
        return true;
    error = shot.string() +
            (picture.isNull() ? ": the preview shows no picture" : ": cannot be written");
    return false;
}

std::u16string Wide(const fs::path& file) {
    return win::Utf8ToUtf16(fs::absolute(file).string());
}

}  // namespace

bool RunTransition(const PlayOptions& options, PlayRecord& record, std::string& error) {
    PlaySurroundings surroundings;
    if (!surroundings.Ready(error)) return false;
    WatchingHost host(surroundings.Host(), record);
    // The window the preview docks into; it outlives the preview.
    auto form = std::make_unique<TForm>(nullptr);
    auto* panel = new TPanel(form.get());
    panel->SetParent(form.get());
    panel->SetBevelOuter(bvNone);
    panel->SetBounds(0, 0, options.width, options.height);
    form->SetClientWidth(options.width);
    form->SetClientHeight(options.height);
    form->Show();
    Application->ProcessMessages();
    MorphisRun morphis(host);
    const std::string name = "--transition " + std::to_string(options.transitionId);
    if (!morphis.Ready()) {
        error = "libMorphis.so: the transition manager cannot start";
        return false;
    }
    const std::int32_t index = TransitionIndex(options.transitionId);
    if (index < 0) {
        error = name + ": no transition has this ID (see morphis-tool list)";
        return false;
    }
    TransitionParam param{};
    param.id = options.transitionId;
    GetTransitionParameterByIndex(index, &param.param1, &param.param2);

    if (!morphis.StartPreview()) {
        error = name + ": the preview cannot start";
        return false;
    }
    const std::u16string a = Wide(options.pictureA);
    const std::u16string b = Wide(options.pictureB);
    if (!ReadyToPlayTransition(panel->Handle(), a.c_str(), b.c_str(),
                               static_cast<std::uint32_t>(options.fps))) {
        error = options.pictureA.string() + " or " + options.pictureB.string() +
                ": not pictures the preview can read";
        return false;
    }
    const auto hundredNs = [](double seconds) { return std::llround(seconds * 1e7); };
    if (options.seek) {
        // The preview takes the transition and its length from a play request: one that is
        // stopped at once, before a tick can come, here on the window thread.
        if (!PlayTransition(&param, hundredNs(options.duration)) || !StopTransition()) {
            error = name + ": the preview does not take the transition";
            return false;
        }
        QElapsedTimer clock;
        clock.start();
        if (!SeekTransitionTo(hundredNs(*options.seek))) {
            error = name + ": the preview did not seek";
            return false;
        }
        record.FirstFrame(double(clock.nsecsElapsed()) / 1e6);
    } else {
        if (!PlayTransition(&param, hundredNs(options.duration))) {
            error = name + ": the preview did not play";
            return false;
        }
        // Frames 0 to whole seconds x rate, one a tick, then the preview stops its timer.
        const double frames = std::floor(options.duration) * options.fps + 1;
        const int budget = static_cast<int>(frames * 1000.0 / options.fps) + kGraceMs;
        const bool ended =
            WaitFor([&] { return host.Ticks() > 0 && !host.TimerRunning(); }, budget);
        if (!ended) {
            StopTransition();
            error = name + ": the preview did not end in time";
            return false;
        }
        record.End(std::floor(options.duration), 0);
        record.SetEnd(true);
    }
    Application->ProcessMessages();
    if (!options.shot.empty() && !SavePicture(host.Picture(), options.shot, error)) return false;
    return true;
}

}  // namespace quellaryplay
