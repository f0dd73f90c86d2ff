// KQSkinAnimator: the skinned controls' state animations and the one clock that drives them.
//
// A frame animator plays a skin state whose image holds several frames as a loop; a fade
// animator cross-fades a control between its normal and its hot look when it becomes hot or
// stops being hot. Animators that run register with the animation clock, a 50 ms timer on the
// main thread made at the first registration and ended 8000 ms after its list empties. A tick
// calls every animator's Step in list order with the millisecond tick count; when a step asked
// for a repaint (Invalidate), the tick posts WM_SKIN_ANIMATE to the application window, whose
// hook repaints every dirty animator. Removing animators during a tick or a repaint is safe.
//
// A faded control paints through its fade animator:
//
//   m_fade->SetHotState(Enabled(), MouseInside(), Focused(), Down());
//   TSkinFadePaint paint(m_fade.get(), Canvas(), ClientRect());
//   if (paint.Painting()) PaintSkin(Canvas());
//   paint.Commit();
//
// While a fade runs, the guard's BeginPaint draws the blend of the two captured looks itself
// and the control does not paint; otherwise the control paints into a captured image, which
// EndPaint draws (the first frame of a fade that just started blended over the other look).
#pragma once

#include <QPointer>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <vector>

#include "gdi/Gdi.h"
#include "vcl/Application.h"
#include "vcl/Controls.h"
#include "vcl/Graphics.h"

class TSkinItemState;

// Messages on the application window (private family): paint the animator in wParam now, and
// paint every dirty animator.
inline constexpr UINT WM_SKIN_ANIPAINT = WM_USER + 1000;
inline constexpr UINT WM_SKIN_ANIMATE = WM_USER + 1001;

// The millisecond tick count the animations run on: a monotonic clock, replaceable by a
// function of the caller's (tests and tools step time by hand); null restores the clock. While
// the caller's function is set, the caller also steps the animator clock (TSkinAnimatorClock::
// Tick): the clock's own timer steps nothing, so a slow machine adds no tick of its own.
using TSkinTickSource = std::uint64_t (*)();
void SetSkinTickSource(TSkinTickSource source);
std::uint64_t SkinTickCount();

class TSkinAnimator : public TObject {
public:
    // `control` may be null; `onPaint` is called by Paint when a new frame waits.
    TSkinAnimator(TControl* control, bool active, TNotifyEvent onPaint = nullptr);
    // Leaves the clock's list.
    ~TSkinAnimator() override;

    virtual void Paint();
    // Called by the clock on every tick with the tick count.
    virtual void Step(std::uint64_t now) = 0;
    virtual void Reset();

    bool Active() const { return m_active; }
    // True registers with the clock (when running), false unregisters.
    void SetActive(bool value);
    // Joins the clock's list (making the clock when there is none) when running and not yet in
    // it; never in design mode.
    void Register();
    void Unregister();
    bool Registered() const { return m_registered; }
    bool Running() const { return m_running; }
    bool Dirty() const { return m_dirty; }
    bool DesignMode() const { return m_designMode; }
    TControl* Control() const { return m_control; }
    // When running: marks a new frame; a registered animator is painted with the clock's next
    // repaint, any other at once.
    void Invalidate();

protected:
    // Control animators: invalidates the control and leaves the dirty mark (it is cleared when
    // the animation restarts, stops or is reset); answers false without control or new frame.
    bool InvalidateControl();

    QPointer<TControl> m_control;
    TNotifyEvent m_onPaint;
    bool m_active = false;
    bool m_registered = false;
    bool m_running = false;
    bool m_dirty = false;
    bool m_designMode = false;
};

// Plays the frames of an animated skin state (its Animation block) as a loop.
class TSkinFrameAnimator : public TSkinAnimator {
public:
    using TSkinAnimator::TSkinAnimator;

    // With a state: its frame count and delay; running while it has more than one frame (and
    // registered when active). Without one: stopped at frame 0 of 1.
    void SetState(const TSkinItemState* state);
    int Frame() const { return m_frame; }
    // Moves to a frame inside 0..FrameCount-1 and invalidates; others are ignored.
    void SetFrame(int frame);
    int FrameCount() const { return m_frameCount; }
    int FrameDelay() const { return m_frameDelay; }

    void Step(std::uint64_t now) override;
    void Reset() override;

private:
    int m_frame = 0;
    int m_frameDelay = 10;
    std::uint64_t m_lastStep = 0;
    int m_frameCount = 1;
};

// A frame animator whose new frames repaint its control.
class TControlSkinFrameAnimator : public TSkinFrameAnimator {
public:
    TControlSkinFrameAnimator(TControl* control, bool active);
    void Paint() override;
};

// Cross-fades between a control's normal and hot looks (see the file comment for the paint
// protocol).
class TSkinFadeAnimator : public TSkinAnimator {
public:
    static constexpr int kFadeInSteps = 4;
    static constexpr int kFadeInInterval = 15;
    static constexpr int kFadeOutSteps = 10;
    static constexpr int kFadeOutInterval = 15;

    TSkinFadeAnimator(TControl* control, bool active, TNotifyEvent onPaint = nullptr);
    ~TSkinFadeAnimator() override;

    // A change of enabled, focused or checked (pressed) stops the fade, so it shows at once;
    // otherwise hot fades in and not hot fades out.
    void SetHotState(bool enabled, bool hot, bool focused, bool checked);
    // The form for callers without an enabled key.
    void SetHotState(bool hot, bool key1, bool key2);
    void FadeIn();
    void FadeOut();
    void Start();
    void Stop();
    // The blend weight of the look faded to at the current step: (step + 1) x 255 / steps.
    BYTE GetAlpha() const;
    int StepIndex() const { return m_step; }
    int Steps() const { return m_steps; }
    bool Target() const { return m_target; }
    bool FadingOut() const { return m_fadingOut; }

    // Begins a paint of `rect` on the canvas; false means that the control must not paint.
    bool BeginPaint(TCanvas* canvas, const TRect& rect);
    // Ends a paint; with commit, draws what was captured. Answers whether a paint was begun.
    bool EndPaint(bool commit);

    void Step(std::uint64_t now) override;

protected:
    void SetDesignMode(bool value) { m_designMode = value; }

private:
    TBitmap& ImageOf(bool hot) { return hot ? m_hotImage : m_normalImage; }
    void SetStep(int step);
    // Selects `image` into the memory context; the context is made once.
    void SelectIntoMemoryContext(TBitmap& image);
    void ReleaseMemoryContext();
    // The copy of the look faded from with `over` blended on it at GetAlpha, made in m_frame.
    TBitmap& BlendedFrame(TBitmap& over);
    void DrawOnTarget(TBitmap& image);
    // The blended frame written straight into the target's pixels, the pixels DrawOnTarget of
    // BlendedFrame(over) gives, when the target rectangle has the frame's size and the target is a
    // 32-bit section of its own whose visible part is one rectangle; false when this does not
    // apply.
    bool BlendOnTarget(TBitmap& over);

    int m_step = 0;
    int m_steps = 0;
    int m_interval = 0;
    std::uint64_t m_lastTick = 0;
    bool m_target = false;
    bool m_lastPainted = false;
    BYTE m_keyEnabled = 0;
    BYTE m_keyFocused = 0;
    BYTE m_keyChecked = 0;
    bool m_restart = true;
    bool m_fadingOut = false;
    TBitmap m_hotImage;
    TBitmap m_normalImage;
    TBitmap m_frame;  // the blended frame, kept from frame to frame
    HDC m_paintDC = nullptr;
    TRect m_paintRect{};
    TCanvas* m_canvas = nullptr;
    bool m_switched = false;
    HDC m_memoryDC = nullptr;
    HGDIOBJ m_previousBitmap = nullptr;
    bool m_captured = false;
};

// A fade animator bound to a control: its new frames repaint the control. At design time it is
// inactive and in design mode (the control paints directly, nothing registers).
class TControlSkinFadeAnimator : public TSkinFadeAnimator {
public:
    explicit TControlSkinFadeAnimator(TControl* control, bool active = true);
    void Paint() override;
};

// Wraps one paint of a faded control: BeginPaint at construction, EndPaint on every exit, with
// commit only after Commit(), so a paint that throws leaves the canvas on the control's own
// context. A null animator paints directly.
class TSkinFadePaint {
public:
    TSkinFadePaint(TSkinFadeAnimator* animator, TCanvas* canvas, const TRect& rect);
    ~TSkinFadePaint();
    TSkinFadePaint(const TSkinFadePaint&) = delete;
    TSkinFadePaint& operator=(const TSkinFadePaint&) = delete;
    // Whether the control paints its look.
    bool Painting() const { return m_painting; }
    void Commit() { m_committed = true; }

private:
    TSkinFadeAnimator* m_animator;
    bool m_painting = true;
    bool m_committed = false;
};

// The animation clock: the list of registered animators and the timer that steps them.
class TSkinAnimatorClock : public QObject {
    Q_OBJECT
public:
    static constexpr int kTickInterval = 50;
    static constexpr int kIdleTimeout = 8000;

    // Hooks the application window.
    TSkinAnimatorClock();
    ~TSkinAnimatorClock() override;

    void Add(TSkinAnimator* animator);
    // Takes every occurrence out of the list.
    void Remove(TSkinAnimator* animator);
    bool Contains(const TSkinAnimator* animator) const;
    int Count() const;
    bool Dirty() const { return m_dirty; }
    void SetDirty() { m_dirty = true; }

    // One clock tick (the timer calls it; tests and tools may call it with their own time):
    // steps every animator, posts WM_SKIN_ANIMATE when one is dirty, and ends the clock when
    // its list has been empty for kIdleTimeout.
    void Tick();
    // Paints every animator in list order when one is dirty, then clears the dirty mark.
    void PaintDirty();

private:
    bool ApplicationHook(TMessage& message);
    // Calls `action` for each animator in the list, tolerating removals meanwhile; exceptions go
    // to the application's handler.
    template <class Action>
    void ForEachAnimator(Action action);
    void Compact();
    void ListEmptied();
    // Takes the clock out of use at once and frees it from the event loop.
    void End();

    std::vector<TSkinAnimator*> m_animators;
    int m_walking = 0;
    bool m_dirty = false;
    std::uint64_t m_emptySince = 0;
    QTimer m_timer;
    QPointer<TApplication> m_application;
    HWND m_applicationWindow = nullptr;
};

// The clock while one exists, else null.
TSkinAnimatorClock* AnimatorClock();
// The clock, made when there is none.
TSkinAnimatorClock* EnsureAnimatorClock();
// Ends the clock (the skin units' end).
void FreeAnimatorClock();
