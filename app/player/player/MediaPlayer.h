// The media player wrapper: TMediaPlayer wraps the object factory's player engine into one object
// for the preview frame, the media editor, the caption text editor, the make page and the welcome
// dialog. It makes the engine, its view (a window inside a host panel) and the volume stage,
// feeds them a video and a sound stream, drives play, pause, resume, stop and seek, turns the
// engine thread's reports into messages on the main thread, toggles full screen, and carries the
// crop rectangle (TMPVCroper) drawn over the view with four dotted edge lines (TMPVFrameLine) and
// eight square handles (TMPVResizeHandler).
//
// Threads: the engine calls back on its own thread; the callback touches only the position
// (under a lock) and posts WM_PLAYERNOTIFY to the wrapper's private window. Everything else runs
// on the main thread. Callers that must not see stale reports remove the pending ones
// (RemovePendingReports, or PeekMessage on NotifyHandle()).
//
// Every engine failure becomes a false result; nothing is raised. Before the first OpenStreams,
// play, pause, resume, stop and seek answer false at once.
#pragma once

#include <QPointer>
#include <QSize>
#include <QString>
#include <array>
#include <memory>
#include <mutex>

#include "base/com/ComPtr.h"
#include "factorion/PlayerInterfaces.h"
#include "factorion/StageInterfaces.h"
#include "vcl/Controls.h"

class TMPVCroper;
class TFullScreenWindow;

// The engine's report, posted to the private window: WParam PLAYER_REPORT_POSITION or
// PLAYER_REPORT_END.
inline constexpr UINT WM_PLAYERNOTIFY = 3025;

// The size a video shows at: the coded size widened (aspect x > y) or heightened to the display
// aspect x:y, rounded; a display width less than 1 % above the coded width keeps the coded width.
// Without an aspect (either part 0) the coded size.
QSize VideoDisplaySize(int codedWidth, int codedHeight, int aspectX, int aspectY);

// A crop rectangle in source pixels, fields in this order.
struct TMPVCropRect {
    int Width = 0;
    int Height = 0;
    int Left = 0;
    int Top = 0;
    friend bool operator==(const TMPVCropRect&, const TMPVCropRect&) = default;
};

// One of the four dotted edges of the crop rectangle: a 1-pixel strip, a dotted black line on
// white along its length. Types: 0 left, 1 top, 2 right, 3 bottom.
class TMPVFrameLine : public TCustomControl {
    Q_OBJECT
public:
    TMPVFrameLine(TComponent* owner, int lineType);
    ~TMPVFrameLine() override;
    int LineType() const { return m_lineType; }

protected:
    void Paint() override;
    void WndProc(TMessage& message) override;

private:
    int m_lineType;
};

// One of the eight handles: an 8 x 8 black square with a white frame centred on its point,
// showing the sizing cursor of its type. Types: 0 top-left, 1 top-middle, 2 top-right,
// 3 middle-left, 4 middle-right, 5 bottom-left, 6 bottom-middle, 7 bottom-right. Dragging it
// resizes the crop rectangle (TMPVCroper::ResizeBy) by the mouse's travel from the press.
class TMPVResizeHandler : public TCustomControl {
    Q_OBJECT
public:
    TMPVResizeHandler(TComponent* owner, TMPVCroper* croper, int handlerType);
    ~TMPVResizeHandler() override;
    int HandlerType() const { return m_handlerType; }
    // The sizing cursor of a handle type (crSizeNWSE -8, crSizeNS -7, crSizeNESW -6, crSizeWE -9).
    static TCursor CursorOfType(int handlerType);

protected:
    void Paint() override;
    void WndProc(TMessage& message) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

private:
    TMPVCroper* m_croper;
    int m_handlerType;
    bool m_pressed = false;
    QPoint m_pressPoint;  // client coordinates of the press
    QPoint m_lastScreen;  // the cursor's last screen position while pressed
};

// The crop rectangle over the view window: kept in source pixels, shown in window pixels through
// the letterbox of the source inside the view's client area.
class TMPVCroper : public TComponent {
public:
    // Minimum crop size in window pixels, each direction.
    static constexpr int MinimumCropSize = 16;
    static constexpr int HandleSize = 8;

    // Lines and handles are made as children of the view window's control (none when the view
    // has no window of the program); the crop object owns them. Source size 0 x 0, hidden.
    explicit TMPVCroper(HWND viewWindow);
    ~TMPVCroper() override;

    // The setters clamp to the source, update the controls and fire OnCropChange.
    void SetLeft(int value);
    void SetTop(int value);
    void SetWidth(int value);
    void SetHeight(int value);
    void SetCropRect(const TMPVCropRect& rect);
    TMPVCropRect GetCropRect() const { return m_crop; }

    // A new source size: the letterbox and scales follow, the crop becomes the whole source.
    void SetSourceSize(int width, int height);
    int SourceWidth() const { return m_sourceWidth; }
    int SourceHeight() const { return m_sourceHeight; }
    // Width / height the crop keeps while KeepRatio is set (0: free); setting it applies it.
    void SetRatio(double ratio);
    double Ratio() const { return m_ratio; }
    void SetKeepRatio(bool value);
    bool KeepRatio() const { return m_keepRatio; }
    void SetVisible(bool value);
    bool Visible() const { return m_visible; }
    bool EventsEnabled() const { return m_eventsEnabled; }
    void SetEventsEnabled(bool value) { m_eventsEnabled = value; }
    // While updating, UpdateControls does nothing; clearing it does not update by itself.
    void SetUpdating(bool value) { m_updating = value; }

    // Source pixels per window pixel, and the letterbox offsets in window pixels.
    double ScaleX() const { return m_scaleX; }
    double ScaleY() const { return m_scaleY; }
    int OffsetX() const { return m_offsetX; }
    int OffsetY() const { return m_offsetY; }
    // The minimum crop size in source pixels.
    int MinimumWidth() const;
    int MinimumHeight() const;
    // The crop in the view window's client coordinates.
    TRect WindowRect() const;

    // Moves and repaints the lines and handles whose bounds changed.
    void UpdateControls();
    // The view window changed size: the letterbox and scales follow, the crop stays.
    void ViewResized();
    // Moves the crop by window pixels, kept inside the source; OnCropChanging.
    void MoveBy(int dx, int dy);
    // Moves the edges of handle type `handlerType` by window pixels (the ratio kept when set);
    // OnCropChanging.
    void ResizeBy(int handlerType, int dx, int dy);
    // A drag's start (saves the rectangle; OnCropBegin) and end (OnCropChange when the rectangle
    // differs from the saved one, then OnCropEnd).
    void BeginDrag();
    void EndDrag();

    HWND ViewWindow() const { return m_viewWindow; }
    // Null when the view has no window, or once the view window took them down with it.
    TMPVFrameLine* Line(int lineType) const { return m_lines[lineType]; }
    TMPVResizeHandler* Handler(int handlerType) const { return m_handlers[handlerType]; }

    TNotifyEvent OnCropBegin;
    TNotifyEvent OnCropChange;
    TNotifyEvent OnCropChanging;
    TNotifyEvent OnCropEnd;

private:
    void ComputeLetterbox();
    void Changed(const TNotifyEvent& event);
    // The room is how far the height and the width may grow.
    void ApplyRatio(int handlerType, int heightRoom, int widthRoom);
    void Fire(const TNotifyEvent& event);

    std::array<QPointer<TMPVFrameLine>, 4> m_lines;
    std::array<QPointer<TMPVResizeHandler>, 8> m_handlers;
    HWND m_viewWindow;
    int m_sourceWidth = 0;
    int m_sourceHeight = 0;
    double m_scaleX = 0.0;
    double m_scaleY = 0.0;
    TMPVCropRect m_crop;
    TMPVCropRect m_dragStart;
    bool m_eventsEnabled = true;
    bool m_visible = false;
    int m_offsetX = 0;
    int m_offsetY = 0;
    double m_ratio = 0.0;
    bool m_keepRatio = false;
    bool m_updating = false;
};

using TPlayerPositionEvent = TMethodEvent<void(TObject* sender, double position, double duration)>;
// A raw message of the view window or the private window; a Result of 1 set by the handler ends
// the view window's handling of it.
using TPlayerMessageEvent = TMethodEvent<void(TMessage& message)>;
using TPlayerKeyEvent = TMethodEvent<void(TObject* sender, WORD& key, TShiftState shift)>;

class TMediaPlayer : public TObject {
public:
    // The object factory the engine and its stages are made with (JQCreateInstance's shape).
    using TObjectFactory = HRESULT (*)(const GUID* clsid, IUnknown* outer, uint32_t context,
                                       const GUID* iid, void** out);
    // Replaces the factory for the players made afterwards (null restores CreateFactorionObject);
    // answers the previous one.
    static TObjectFactory SetObjectFactory(TObjectFactory factory);

    // Makes the engine with a view at `viewRect` on `hostPanel`. A failure to make the engine
    // leaves a player whose every operation answers false.
    TMediaPlayer(const TRect& viewRect, TWinControl* hostPanel);
    // Clears the engine's callback first, stops it, restores the view window's procedure and
    // releases everything.
    ~TMediaPlayer() override;

    // Gives the engine a video and a sound stream (either may be null).
    bool OpenStreams(IMediaStream* video, IMediaStream* audio);
    bool Play();
    bool Pause();
    bool Resume();
    bool Stop();
    // A negative time seeks to 0. Stopped, OnPosition fires at once with the new time.
    bool Seek(int flag, double seconds);

    int State();  // PLAYER_STATE_*; stopped when the engine cannot tell
    bool IsPlaying() { return State() == PLAYER_STATE_PLAYING; }
    bool IsPaused() { return State() == PLAYER_STATE_PAUSED; }
    bool IsStopped() { return State() == PLAYER_STATE_STOPPED; }
    double Position();
    // Asks the engine and keeps the answer.
    double GetDuration();
    double Duration() const { return m_duration; }

    bool SetRange(double start, double stop);
    void SetVolume(int percent);
    int GetVolume();
    void ResizeView(int width, int height);
    void SetFullScreen(bool value);
    bool FullScreen() const { return m_fullScreen; }
    // Whether a double-click on the view toggles full screen (else it only leaves it).
    bool DblClickFullScreen() const { return m_dblClickFullScreen; }
    void SetDblClickFullScreen(bool value) { m_dblClickFullScreen = value; }
    void RefreshFrame();
    bool SaveSnapshot(const SnapshotParams& params, const QString& fileName);
    HWND ViewHandle() const { return m_viewWindow; }
    // The private window the reports are posted to.
    HWND NotifyHandle() const { return m_notifyWindow; }
    // Takes the reports not yet delivered out of the queue.
    void RemovePendingReports();

    // The crop source size, width and height exchanged when `swap` is set (a clip turned by 90
    // degrees).
    void SetCropSourceSize(QSize size, bool swap);
    TMPVCroper* Croper() const { return m_croper; }

    bool StreamsOpened() const { return m_streamsOpened; }
    bool HasVideo() const { return m_hasVideo; }
    bool HasAudio() const { return m_hasAudio; }

    TPlayerPositionEvent OnPosition;
    TPlayerPositionEvent OnEnd;
    TNotifyEvent OnFullScreenChanged;
    TNotifyEvent OnSpace;
    TPlayerMessageEvent OnMessage;
    TPlayerKeyEvent OnKeyDown;

private:
    static INT EngineCallback(void* user, INT code, intptr_t wParam, void* data);
    // An engine command, false at once without streams.
    bool RunCommand(HRESULT (IMediaPlayer::*command)());
    void NotifyWindowProc(TMessage& message);
    void ViewWindowProc(TMessage& message);
    void HandleViewMessage(TMessage& message);
    void SetCropSourceFromStream(IMediaStream* video);
    TWinControl* ViewControl() const;
    bool EnterFullScreen();
    void LeaveFullScreen();

    TWinControl* m_hostPanel;
    ComPtr<IMediaPlayer> m_player;
    ComPtr<IPlayerViewMgr> m_viewManager;
    ComPtr<IPlayerView> m_view;
    ComPtr<IAudioInput> m_playerAudioInput;
    ComPtr<IVolumeSetting> m_volume;
    ComPtr<IAudioInput> m_volumeInput;
    ComPtr<IAudioOutput> m_volumeOutput;
    ComPtr<IAudioProcess> m_audioProcess;
    ComPtr<IAudioInput> m_processInput;
    ComPtr<IAudioOutput> m_processOutput;

    std::recursive_mutex m_lock;  // guards m_position
    double m_position = 0.0;
    double m_duration = 0.0;

    HWND m_viewWindow = nullptr;
    HWND m_notifyWindow = nullptr;
    TWndMethod m_previousViewProc;
    bool m_viewSubclassed = false;
    QPointer<TWinControl> m_subclassedView;
    TFullScreenWindow* m_fullScreenWindow = nullptr;
    // The view's place on the panel while it shows full screen.
    TRect m_savedViewBounds{};
    TAlign m_savedViewAlign = alNone;

    bool m_fullScreen = false;
    bool m_dblClickFullScreen = true;
    bool m_streamsOpened = false;
    bool m_hasVideo = false;
    bool m_hasAudio = false;
    bool m_cropDragging = false;
    QPoint m_lastMousePoint;

    TMPVCroper* m_croper = nullptr;
};
