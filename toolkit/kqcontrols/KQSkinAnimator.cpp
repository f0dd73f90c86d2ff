/*
 * Runs frame loops and hot/normal cross-fades from one shared clock and paints the fades through
 * GDI. A state change sets an animator running and registers it; the clock's Tick calls Step,
 * which moves the frame and marks the clock dirty through Invalidate. The message Tick then posts
 * comes back through ApplicationHook to PaintDirty and each animator's Paint. For a control's
 * fade, Paint only invalidates the control, whose own repaint goes through BeginPaint and
 * EndPaint. Those two must be paired, because they lock the canvas and may swap its handle.
 */
#include "kqcontrols/KQSkinAnimator.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "kqcontrols/BmpUtils.h"
#include "kqcontrols/ColorBlend.h"
#include "kqcontrols/KQSkinItems.h"
#include "vcl/SysUtils.h"

namespace {

// Null means the steady clock. The clock's timer also looks at this to decide whether it may call
// Tick.
TSkinTickSource g_tickSource = nullptr;
// The clock in use. End and the destructor clear it, so the next registration makes a new one.
TSkinAnimatorClock* g_clock = nullptr;

std::uint64_t SteadyMilliseconds() {
    using namespace std::chrono;
    return std::uint64_t(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

int RectWidth(const TRect& rect) {
    return rect.right - rect.left;
}

int RectHeight(const TRect& rect) {
    return rect.bottom - rect.top;
}

bool SameSize(TBitmap& a, TBitmap& b) {
    return a.Width() == b.Width() && a.Height() == b.Height();
}

}  // namespace

void SetSkinTickSource(TSkinTickSource source) {
    g_tickSource = source;
}

std::uint64_t SkinTickCount() {
    return g_tickSource ? g_tickSource() : SteadyMilliseconds();
}

// ---- TSkinAnimator ----

TSkinAnimator::TSkinAnimator(TControl* control, bool active, TNotifyEvent onPaint)
    : m_control(control), m_onPaint(onPaint), m_active(active) {}

TSkinAnimator::~TSkinAnimator() {
    SetActive(false);
    // Register does not look at m_active, so an inactive animator can still be in the list, and
    // SetActive returns early for it. This call keeps the clock from holding a dangling pointer.
    Unregister();
}

void TSkinAnimator::SetActive(bool value) {
    if (value == m_active) return;
    m_active = value;
    if (value) {
        Register();
    } else {
        Unregister();
    }
}

void TSkinAnimator::Register() {
    // The m_registered test keeps an animator from entering the list twice and being stepped twice
    // per tick.
    if (!m_running || m_registered || m_designMode) return;
    EnsureAnimatorClock()->Add(this);
    m_registered = true;
}

void TSkinAnimator::Unregister() {
    if (!m_registered) return;
    // The clock may already be gone; then only the flag has to be cleared.
    if (TSkinAnimatorClock* clock = AnimatorClock()) clock->Remove(this);
    m_registered = false;
}

void TSkinAnimator::Invalidate() {
    if (!m_running) return;
    m_dirty = true;
    // Without a clock no later repaint would come, so the new frame is painted at once.
    TSkinAnimatorClock* clock = m_registered ? AnimatorClock() : nullptr;
    if (clock) {
        clock->SetDirty();
    } else {
        Paint();
    }
}

void TSkinAnimator::Paint() {
    if (m_dirty && m_onPaint) m_onPaint(this);
    // The mark is cleared even when there is no callback to call.
    m_dirty = false;
}

void TSkinAnimator::Reset() {
    // The animator stays in the clock's list; its Step returns at once while m_running is false.
    m_running = false;
}

bool TSkinAnimator::InvalidateControl() {
    if (!m_control || !m_dirty) return false;
    m_control->Invalidate();
    return true;
}

// ---- TSkinFrameAnimator ----

void TSkinFrameAnimator::SetState(const TSkinItemState* state) {
    if (!state) {
        m_running = false;
        m_frame = 0;
        m_frameCount = 1;
        return;
    }
    m_frameCount = state->Animation.FrameCount;
    m_frameDelay = state->Animation.FrameDelay;
    m_running = m_frameCount > 1;
    // Register refuses an animator that is not running, so a state with a single frame does not
    // join the clock.
    if (m_active) Register();
}

void TSkinFrameAnimator::SetFrame(int frame) {
    if (frame == m_frame || frame < 0 || frame >= m_frameCount) return;
    m_frame = frame;
    // Invalidate does nothing while stopped, so the frame number then changes without a repaint.
    Invalidate();
}

void TSkinFrameAnimator::Step(std::uint64_t now) {
    // Frames move only on ticks, so the delay is rounded up to them: with 50 ms ticks, a delay of
    // 120 changes the frame at every third tick. A negative delay counts as 0.
    if (!m_running || now - m_lastStep < std::uint64_t(std::max(m_frameDelay, 0))) return;
    m_lastStep = now;
    SetFrame(m_frame + 1 < m_frameCount ? m_frame + 1 : 0);
}

void TSkinFrameAnimator::Reset() {
    TSkinAnimator::Reset();
    m_dirty = false;
    m_frame = 0;
}

TControlSkinFrameAnimator::TControlSkinFrameAnimator(TControl* control, bool active)
    : TSkinFrameAnimator(control, active) {}

void TControlSkinFrameAnimator::Paint() {
    // The base Paint is reached when there is no control or no new frame. No callback is set by
    // the constructor, so it then just clears the mark.
    if (!InvalidateControl()) TSkinFrameAnimator::Paint();
}

// ---- TSkinFadeAnimator ----

TSkinFadeAnimator::TSkinFadeAnimator(TControl* control, bool active, TNotifyEvent onPaint)
    : TSkinAnimator(control, active, onPaint) {
    // Both looks are 32-bit because the blending and the alpha fills work on four bytes per pixel.
    m_hotImage.SetPixelFormat(pf32bit);
    m_normalImage.SetPixelFormat(pf32bit);
}

TSkinFadeAnimator::~TSkinFadeAnimator() {
    // A paint still open holds the canvas lock and perhaps its handle; ending it without commit
    // gives both back.
    if (m_paintDC) EndPaint(false);
    // The bitmap has to be selected out before its context is deleted.
    ReleaseMemoryContext();
    if (m_memoryDC) DeleteDC(m_memoryDC);
}

void TSkinFadeAnimator::SetHotState(bool enabled, bool hot, bool focused, bool checked) {
    const BYTE keyEnabled = enabled ? 1 : 0;
    const BYTE keyFocused = focused ? 1 : 0;
    const BYTE keyChecked = checked ? 1 : 0;
    // The keys start at 0, so a first call for an enabled control lands here, where Stop has
    // nothing to do. This branch leaves m_target alone: if the hot state changed in the same call,
    // its fade starts with the next call.
    if (keyEnabled != m_keyEnabled || keyFocused != m_keyFocused || keyChecked != m_keyChecked) {
        Stop();
    } else if (hot) {
        FadeIn();
    } else {
        FadeOut();
    }
    m_keyEnabled = keyEnabled;
    m_keyFocused = keyFocused;
    m_keyChecked = keyChecked;
}

void TSkinFadeAnimator::SetHotState(bool hot, bool key1, bool key2) {
    SetHotState(true, hot, key1, key2);
}

void TSkinFadeAnimator::FadeIn() {
    // Repeated calls while the control stays hot must not restart the fade.
    if (m_target) return;
    m_running = false;
    m_dirty = false;
    m_steps = kFadeInSteps;
    m_interval = kFadeInInterval;
    m_target = true;
    // ImageOf(m_fadingOut) is the look faded from: false picks the normal image, true the hot one.
    m_fadingOut = false;
    Start();
}

void TSkinFadeAnimator::FadeOut() {
    if (!m_target) return;
    m_running = false;
    m_dirty = false;
    m_steps = kFadeOutSteps;
    m_interval = kFadeOutInterval;
    m_target = false;
    m_fadingOut = true;
    Start();
}

void TSkinFadeAnimator::Start() {
    m_step = 0;
    // Makes the next BeginPaint capture the control's new look before any blending.
    m_restart = true;
    m_dirty = false;
    m_lastTick = SkinTickCount();
    m_running = true;
    if (m_active && m_steps > 0) Register();
}

// Leaves m_target as it is and asks for no repaint. With m_running false, the next BeginPaint lets
// the control paint itself.
void TSkinFadeAnimator::Stop() {
    if (!m_running) return;
    m_running = false;
    m_step = 0;
    m_steps = 0;
    m_dirty = false;
}

BYTE TSkinFadeAnimator::GetAlpha() const {
    // With 4 steps the weights are about 64, 128, 191 and 255. After Stop, m_steps is 0 and the
    // lower bound of 1 avoids dividing by zero, giving 255, the full target look.
    return BYTE(std::clamp(MulDiv(m_step + 1, 255, std::max(m_steps, 1)), 0, 255));
}

void TSkinFadeAnimator::SetStep(int step) {
    if (step == m_step) return;
    m_step = step;
    Invalidate();
}

void TSkinFadeAnimator::Step(std::uint64_t now) {
    // The fade intervals of 15 ms are shorter than the 50 ms tick, so a tick normally moves one
    // step. A fade-in thus shows its last step at the third tick and stops at the fourth.
    if (!m_running || now - m_lastTick < std::uint64_t(std::max(m_interval, 0))) return;
    m_lastTick = now;
    if (m_step < m_steps - 1) {
        SetStep(m_step + 1);
    } else {
        // The last step was already drawn at weight 255, so the end needs no further repaint.
        Stop();
    }
}

void TSkinFadeAnimator::SelectIntoMemoryContext(TBitmap& image) {
    // The context is made compatible with m_paintDC, so BeginPaint must have set that first.
    if (!m_memoryDC) m_memoryDC = CreateCompatibleDC(m_paintDC);
    m_previousBitmap = SelectObject(m_memoryDC, image.Handle());
}

void TSkinFadeAnimator::ReleaseMemoryContext() {
    // GDI allows a bitmap in only one memory context at a time. DrawOnTarget selects the same
    // images into a context of its own, so they must be released here before it runs.
    if (!m_previousBitmap) return;
    SelectObject(m_memoryDC, m_previousBitmap);
    m_previousBitmap = nullptr;
    // BeginPaint moves the origin to the rectangle's corner; its next background copy to 0, 0
    // counts on finding it reset.
    SetWindowOrgEx(m_memoryDC, 0, 0, nullptr);
}

TBitmap& TSkinFadeAnimator::BlendedFrame(TBitmap& over) {
    TBitmap& from = ImageOf(m_fadingOut);  // 32-bit, as both looks are
    m_frame.SetPixelFormat(pf32bit);
    m_frame.SetSize(from.Width(), from.Height());
    // The blend is made on a copy, because the captured look must stay unblended for the steps
    // that follow.
    CopyBitmapPixels(&m_frame, &from);
    BlendBitmapRect(&m_frame, &over, 0, 0, over.Width(), over.Height(), 0, 0, GetAlpha());
    return m_frame;
}

void TSkinFadeAnimator::DrawOnTarget(TBitmap& image) {
    const HDC source = CreateCompatibleDC(m_paintDC);
    const HGDIOBJ previous = SelectObject(source, image.Handle());
    // The image is stretched when its size differs from the rectangle being painted.
    StretchBlt(m_paintDC, m_paintRect.left, m_paintRect.top, RectWidth(m_paintRect),
               RectHeight(m_paintRect), source, 0, 0, image.Width(), image.Height(), SRCCOPY);
    SelectObject(source, previous);
    DeleteDC(source);
}

bool TSkinFadeAnimator::BlendOnTarget(TBitmap& over) {
    TBitmap& from = ImageOf(m_fadingOut);
    // Pixels are copied one to one below, so any other format or a size that needs scaling is left
    // to DrawOnTarget.
    if (from.PixelFormat() != pf32bit || over.PixelFormat() != pf32bit ||
        RectWidth(m_paintRect) != from.Width() || RectHeight(m_paintRect) != from.Height()) {
        return false;
    }
    TSectionView view;
    RECT box{};
    POINT origin{};
    if (!ViewSection(m_paintDC, view) || view.bitsPerPixel != 32 ||
        GetClipBox(m_paintDC, &box) != SIMPLEREGION || !GetWindowOrgEx(m_paintDC, &origin)) {
        return false;
    }
    for (TBitmap* look : {&from, &over}) {
        BITMAP record{};
        // A look that shares its pixels with the target would be overwritten while it is being
        // read.
        if (GetObject(look->Handle(), sizeof record, &record) < int(sizeof record) ||
            record.bmBits == view.bits) {
            return false;
        }
    }
    // The visible part of the rectangle (the clip box lies inside the section), in the frame's
    // pixels.
    const int left = std::max(box.left, m_paintRect.left) - m_paintRect.left;
    // For a rectangle from 10 to 110 and a clip box from 30 to 200, the visible columns are 20 up
    // to 100 of the frame.
    const int right = std::min(box.right, m_paintRect.right) - m_paintRect.left;
    const int top = std::max(box.top, m_paintRect.top) - m_paintRect.top;
    const int bottom = std::min(box.bottom, m_paintRect.bottom) - m_paintRect.top;
    // With nothing visible the work is done; answering false would only start the slower path.
    if (left >= right || top >= bottom) return true;
    // Rows lie one stride apart in each bitmap: two scan lines give every row.
    const auto rowOf = [](TBitmap& bitmap, int first, int last) {
        auto* base = static_cast<BYTE*>(bitmap.ScanLine(first));
        // The step is signed, since rows of a bottom-up bitmap lie at falling addresses. For a
        // single row it is 0, so no scan line past the range is asked for.
        const std::ptrdiff_t step =
            last - first > 1 ? static_cast<BYTE*>(bitmap.ScanLine(first + 1)) - base : 0;
        return [base, step, first](int row) { return base + std::ptrdiff_t(row - first) * step; };
    };
    const auto fromRow = rowOf(from, top, bottom);
    // The look blended on covers the frame's top-left part that both share.
    const int overBottom = std::min(bottom, over.Height());
    // Can be zero or negative when the look is narrower than the visible part; then only the copy
    // is made.
    const int overCount = std::min(right, over.Width()) - left;
    const bool blends = overBottom > top && overCount > 0;
    const auto overRow = rowOf(over, blends ? top : 0, blends ? overBottom : 1);
    const BYTE alpha = GetAlpha();
    const std::size_t offset = std::size_t(left) * 4;
    for (int y = top; y < bottom; ++y) {
        // Subtracting the window origin turns logical coordinates into section rows and columns:
        // top 5, row 3 and origin -20 give row 28.
        BYTE* to = view.Row(std::int64_t(m_paintRect.top) + y - origin.y) +
                   (std::int64_t(m_paintRect.left) + left - origin.x) * 4;
        // The look faded from goes down first, and the other is then blended onto it in place.
        std::memcpy(to, fromRow(y) + offset, std::size_t(right - left) * 4);
        if (blends && y < overBottom) {
            BlendPixelRowMaster(overRow(y) + offset, to, overCount, alpha);
            ClearMMXState();
        }
    }
    return true;
}

bool TSkinFadeAnimator::BeginPaint(TCanvas* canvas, const TRect& rect) {
    // Without a canvas nothing is locked or captured, and EndPaint finds nothing to undo.
    if (!canvas) return true;
    canvas->Lock();
    m_canvas = canvas;
    m_paintDC = canvas->Handle();
    m_paintRect = rect;
    // The control paints straight on the canvas; m_captured stays false, so EndPaint draws nothing
    // over it.
    if (m_designMode) return true;
    ReleaseMemoryContext();
    const int width = RectWidth(rect);
    const int height = RectHeight(rect);
    // A changed target, a restarted fade or no fade at all calls for a fresh picture of the
    // control. Otherwise both looks are expected from earlier paints.
    if (m_target != m_lastPainted || m_restart || !m_running) {
        TBitmap& image = ImageOf(m_target);
        // An inverted rectangle would give a negative size, so both sides are held at 0 or more.
        image.SetSize(std::max(width, 0), std::max(height, 0));
        SetBitmapAlpha(&image, 0);
        SelectIntoMemoryContext(image);
        // A control that paints transparently paints over its real background.
        BitBlt(m_memoryDC, 0, 0, width, height, m_paintDC, rect.left, rect.top, SRCCOPY);
        // The control keeps drawing in its own coordinates, and the point left, top lands on pixel
        // 0, 0 of the image.
        SetWindowOrgEx(m_memoryDC, rect.left, rect.top, nullptr);
        canvas->SetHandle(m_memoryDC);
        m_switched = true;
        m_captured = true;
        return true;
    }
    // A blend needs both looks. If one was never captured, the control paints directly on the
    // canvas.
    if (m_hotImage.Empty() || m_normalImage.Empty()) return true;
    // The look faded to: the hot image on a fade-in, the normal one on a fade-out.
    TBitmap& over = ImageOf(!m_fadingOut);
    if (!BlendOnTarget(over)) DrawOnTarget(BlendedFrame(over));
    return false;
}

bool TSkinFadeAnimator::EndPaint(bool commit) {
    // The order matters: the captured image leaves the memory context before DrawOnTarget uses it,
    // and the canvas gets its own handle back while m_paintDC still holds it.
    ReleaseMemoryContext();
    if (m_switched && m_canvas) m_canvas->SetHandle(m_paintDC);
    m_switched = false;
    if (commit && m_captured) {
        TBitmap& captured = ImageOf(m_target);
        // Plain GDI drawing does not maintain the alpha bytes, so the captured look is made opaque
        // before it is blended or drawn.
        SetBitmapAlpha(&captured, 255);
        TBitmap& from = ImageOf(m_fadingOut);
        // An unchanged target means that no fade has just begun. After a resize the other look
        // still has its old size and cannot be blended, so the new one is drawn alone.
        if (m_target == m_lastPainted || !SameSize(from, captured)) {
            DrawOnTarget(captured);
        } else {
            // The first frame of a fade that just started.
            DrawOnTarget(BlendedFrame(captured));
        }
    }
    // Must be read before the fields are cleared, since m_paintDC is what tells whether a paint
    // was open.
    const bool began = m_paintDC != nullptr;
    m_restart = false;
    m_lastPainted = m_target;
    m_captured = false;
    m_paintDC = nullptr;
    m_paintRect = TRect{};
    if (m_canvas) m_canvas->Unlock();
    m_canvas = nullptr;
    return began;
}

TControlSkinFadeAnimator::TControlSkinFadeAnimator(TControl* control, bool active)
    : TSkinFadeAnimator(control, active) {
    if (control && (control->ComponentState() & csDesigning)) {
        // Set directly, because nothing is registered yet during construction.
        m_active = false;
        SetDesignMode(true);
    }
}

void TControlSkinFadeAnimator::Paint() {
    InvalidateControl();
}

// ---- TSkinFadePaint ----

TSkinFadePaint::TSkinFadePaint(TSkinFadeAnimator* animator, TCanvas* canvas, const TRect& rect)
    : m_animator(animator) {
    if (m_animator) m_painting = m_animator->BeginPaint(canvas, rect);
}

TSkinFadePaint::~TSkinFadePaint() {
    if (m_animator) m_animator->EndPaint(m_committed);
}

// ---- TSkinAnimatorClock ----

TSkinAnimatorClock::TSkinAnimatorClock()
    : m_emptySince(SkinTickCount()), m_application(Application) {
    // Kept for Tick, which posts its repaint message to this window.
    m_applicationWindow = m_application->Handle();
    m_application->HookMainWindow(TWindowHook(this, &TSkinAnimatorClock::ApplicationHook));
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (!g_tickSource) Tick();
    });
    // Begins with the idle period, so a clock that gets no animator ends by itself; Add switches
    // to the tick interval.
    m_timer.start(kIdleTimeout);
}

TSkinAnimatorClock::~TSkinAnimatorClock() {
    // After End a newer clock may already be in use while this one waits for deletion, so only its
    // own pointer is cleared.
    if (g_clock == this) g_clock = nullptr;
    if (m_application)
        m_application->UnhookMainWindow(TWindowHook(this, &TSkinAnimatorClock::ApplicationHook));
}

void TSkinAnimatorClock::End() {
    if (g_clock == this) g_clock = nullptr;
    if (m_application)
        m_application->UnhookMainWindow(TWindowHook(this, &TSkinAnimatorClock::ApplicationHook));
    // Keeps the destructor from unhooking a second time.
    m_application = nullptr;
    m_timer.stop();
    // End is reached from Tick, which may be running inside the timer's own signal, so deleting at
    // once would destroy the timer during its call.
    deleteLater();
}

void TSkinAnimatorClock::Add(TSkinAnimator* animator) {
    if (!animator) return;
    m_animators.push_back(animator);
    // A timer already ticking is not restarted, as each new animator would otherwise push the next
    // tick back.
    if (m_timer.interval() != kTickInterval || !m_timer.isActive()) m_timer.start(kTickInterval);
}

void TSkinAnimatorClock::Remove(TSkinAnimator* animator) {
    // During a walk the entry is only set to null, so the indices of the walk stay right; Compact
    // drops the nulls afterwards.
    if (m_walking > 0) {
        std::replace(m_animators.begin(), m_animators.end(), animator,
                     static_cast<TSkinAnimator*>(nullptr));
    } else {
        std::erase(m_animators, animator);
    }
    if (Count() == 0) ListEmptied();
}

void TSkinAnimatorClock::ListEmptied() {
    m_emptySince = SkinTickCount();
    if (g_clock == this) m_timer.start(kIdleTimeout);
}

bool TSkinAnimatorClock::Contains(const TSkinAnimator* animator) const {
    return animator &&
           std::find(m_animators.begin(), m_animators.end(), animator) != m_animators.end();
}

int TSkinAnimatorClock::Count() const {
    // Null entries left by removals during a walk are not counted.
    return int(m_animators.size() -
               std::size_t(std::count(m_animators.begin(), m_animators.end(), nullptr)));
}

void TSkinAnimatorClock::Compact() {
    std::erase(m_animators, nullptr);
}

// Walks by index rather than iterator, because an action may add animators and make the vector
// reallocate. Each entry is read just before its turn, so one removed earlier in the walk is seen
// as null and skipped.
template <class Action>
void TSkinAnimatorClock::ForEachAnimator(Action action) {
    ++m_walking;
    // Animators added meanwhile wait for the next walk.
    const std::size_t count = m_animators.size();
    for (std::size_t index = 0; index < count; ++index) {
        TSkinAnimator* animator = m_animators[index];
        if (!animator) continue;
        // An exception from one animator must not keep the others from their turn.
        try {
            action(animator);
        } catch (...) {
            Application->HandleException(animator);
        }
    }
    // Walks can nest, and only the outermost may shrink the list, since the outer ones still use
    // their indices.
    if (--m_walking == 0) Compact();
}

void TSkinAnimatorClock::Tick() {
    if (Count() == 0) {
        const std::uint64_t idle = SkinTickCount() - m_emptySince;
        if (idle >= std::uint64_t(kIdleTimeout)) return End();
        // Waits only for the rest of the period: with the list empty for 5000 ms, the timer is set
        // to 3000.
        m_timer.start(int(std::uint64_t(kIdleTimeout) - idle));
        return;
    }
    const std::uint64_t now = SkinTickCount();
    ForEachAnimator([now](TSkinAnimator* animator) { animator->Step(now); });
    // Posting puts the repaint after the walk. The mark stays set until PaintDirty, so a further
    // tick may post again, and the extra message then finds nothing to do.
    if (m_dirty && m_application)
        PostMessage(m_applicationWindow, WM_SKIN_ANIMATE, 0, 0, mfPrivate);
}

void TSkinAnimatorClock::PaintDirty() {
    if (!m_dirty) return;
    ForEachAnimator([](TSkinAnimator* animator) { animator->Paint(); });
    m_dirty = false;
}

bool TSkinAnimatorClock::ApplicationHook(TMessage& message) {
    // Other message families may use the same numbers, so they are turned away first.
    if (message.Family != mfPrivate) return false;
    if (message.Msg == WM_SKIN_ANIMATE) {
        PaintDirty();
    } else if (message.Msg == WM_SKIN_ANIPAINT) {
        // Only an animator of the list is touched: wParam may name anything.
        auto* animator = reinterpret_cast<TSkinAnimator*>(message.WParam);
        if (Contains(animator)) {
            try {
                animator->Paint();
            } catch (...) {
                Application->HandleException(animator);
            }
        }
    }
    // False in every case, so the hook does not claim the message as handled.
    return false;
}

TSkinAnimatorClock* AnimatorClock() {
    return g_clock;
}

TSkinAnimatorClock* EnsureAnimatorClock() {
    if (!g_clock) g_clock = new TSkinAnimatorClock;
    return g_clock;
}

void FreeAnimatorClock() {
    // The pointer is cleared before the deletion, so code that runs meanwhile finds no clock.
    // Animators are not told, but Unregister copes with a null clock.
    delete std::exchange(g_clock, nullptr);
}
