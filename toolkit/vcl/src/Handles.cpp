/*
 * Gives controls and plain message receivers Win32-style window handles on top of Qt. A handle is
 * a number that is looked up in a registry at each use, so one whose window is gone resolves to
 * nothing. A post is recorded in a pending list and also sent as a Qt event; a serial number ties
 * the two together. Posts and timer ticks go through DispatchQueuedMessage, which asks the message
 * filter first and runs deferred work last, while SendMessage reaches the target directly.
 * Contexts handed out by GetDC and its relatives must be given back with ReleaseDC.
 */
#include "vcl/Handles.h"
#include "vcl/Regions.h"

#include <QApplication>
#include <QCursor>
#include <QObject>
#include <QPointer>
#include <QTimerEvent>
#include <QWidget>
#include <atomic>
#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "HandleRegistry.h"
#include "WindowStack.h"
#include "vcl/Controls.h"
#include "vcl/Dispatcher.h"

namespace {

// What a handle stands for: a windowed control or a hidden receiver's method.
struct TWindowEntry {
    // A QPointer turns null by itself when the control is destroyed, so an entry that outlives its
    // control is harmless to look up.
    QPointer<TWinControl> control;
    TWndMethod method;
};

// The posts not yet delivered, oldest first. PeekMessage looks at them and may take one out;
// the queue's event of a post taken out finds nothing when it arrives and is dropped.
class TPendingPosts {
public:
    // Returns the serial that the Qt event must carry so that Take can find this entry again.
    // Serials start at 1, which leaves 0 free to mean an event without an entry.
    std::uint64_t Add(std::uintptr_t window, const TMessage& message) {
        std::lock_guard guard(m_lock);
        const std::uint64_t serial = m_next++;
        m_entries.push_back(TPending{serial, window, message});
        return serial;
    }

    // Takes the post out for delivery; false when PeekMessage took it already.
    bool Take(std::uint64_t serial) {
        std::lock_guard guard(m_lock);
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            if (it->serial != serial) continue;
            m_entries.erase(it);
            return true;
        }
        return false;
    }

    // Finds the oldest post that matches. A null window matches posts to all windows, and a filter
    // of 0 and 0 matches all message numbers; otherwise both ends of the range are included, so
    // 256 to 264 accepts 256 and 264. The cursor position is left empty here for PeekMessage to
    // fill in.
    bool Peek(TMsg* found, HWND window, UINT filterMin, UINT filterMax, bool remove) {
        std::lock_guard guard(m_lock);
        const bool anyNumber = filterMin == 0 && filterMax == 0;
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            if (window && it->window != HandleNumber(window)) continue;
            if (!anyNumber && (it->message.Msg < filterMin || it->message.Msg > filterMax))
                continue;
            // The message is copied out before the entry is erased, as erasing invalidates the
            // iterator.
            if (found) {
                *found = TMsg{HandleFromNumber(it->window), it->message.Msg,    it->message.WParam,
                              it->message.LParam,           it->message.Family, QPoint()};
            }
            if (remove) m_entries.erase(it);
            return true;
        }
        return false;
    }

    // Drops the posts to a handle that is going away.
    void Forget(std::uintptr_t window) {
        std::lock_guard guard(m_lock);
        std::erase_if(m_entries,
                      [window](const TPending& entry) { return entry.window == window; });
    }

private:
    struct TPending {
        std::uint64_t serial;
        std::uintptr_t window;
        TMessage message;
    };
    std::mutex m_lock;
    std::deque<TPending> m_entries;
    std::uint64_t m_next = 1;
};

// Allocated once and never deleted, so it can still be used by code that runs while static objects
// are being destroyed. The registry and the timer host below follow the same pattern.
TPendingPosts& PendingPosts() {
    static TPendingPosts* posts = new TPendingPosts;
    return *posts;
}

// The queue's receiver on the main thread: every posted message travels to it, and it looks
// the handle up only when the message is delivered, so a message for a window that died
// meanwhile is dropped.
class TMessagePump : public QObject {
protected:
    void customEvent(QEvent* event) override {
        if (event->type() != TMessageEvent::EventType()) return;
        const auto* posted = static_cast<TMessageEvent*>(event);
        // Taking the entry out before delivery means that a handler calling PeekMessage does not
        // see the message it is handling. Serial 0 skips the check.
        if (posted->Serial != 0 && !PendingPosts().Take(posted->Serial)) return;
        TMsg message{HandleFromNumber(posted->Window), posted->Message.Msg,
                     posted->Message.WParam,           posted->Message.LParam,
                     posted->Message.Family,           QCursor::pos()};
        // An exception must not travel into Qt's event loop, so it goes to the application's
        // handler and the queue carries on.
        try {
            DispatchQueuedMessage(message);
        } catch (...) {
            ApplicationHandleException(nullptr, std::current_exception());
        }
    }
};

class TWindowRegistry {
public:
    // The pump is created with the first registration, so a caller that holds a registered handle
    // can count on Pump() not being null.
    HWND Register(TWindowEntry entry) {
        if (!m_pump.load()) m_pump.store(new TMessagePump);
        std::lock_guard guard(m_lock);
        const std::uintptr_t number = m_next;
        // Handles go up in steps of 4: 65536, 65540, 65544 and so on.
        m_next += 4;
        m_entries.emplace(number, std::move(entry));
        return HandleFromNumber(number);
    }

    void Unregister(HWND window) {
        std::lock_guard guard(m_lock);
        m_entries.erase(HandleNumber(window));
    }

    bool Contains(HWND window) {
        std::lock_guard guard(m_lock);
        return m_entries.count(HandleNumber(window)) != 0;
    }

    // A copy of the entry (empty when unknown), so the caller runs it without the lock.
    TWindowEntry Find(HWND window) {
        std::lock_guard guard(m_lock);
        const auto found = m_entries.find(HandleNumber(window));
        return found == m_entries.end() ? TWindowEntry{} : found->second;
    }

    QObject* Pump() const { return m_pump.load(); }

private:
    std::mutex m_lock;
    std::unordered_map<std::uintptr_t, TWindowEntry> m_entries;
    // Numbers start well above the special values (HWND_BOTTOM is 1) and are never reused.
    std::uintptr_t m_next = 0x10000;
    std::atomic<TMessagePump*> m_pump{nullptr};
};

TWindowRegistry& Registry() {
    static TWindowRegistry* registry = new TWindowRegistry;
    return *registry;
}

// Delivers to the control if it is alive, otherwise to the method. With neither, the message is
// dropped and Result keeps the value it came with, 0 from the callers here.
LRESULT SendOnMainThread(HWND window, TMessage& message) {
    const TWindowEntry entry = Registry().Find(window);
    if (entry.control) {
        message.Result =
            entry.control->Perform(message.Msg, message.WParam, message.LParam, message.Family);
    } else if (entry.method) {
        entry.method(message);
    }
    return message.Result;
}

// The owner is just a key for finding the entry again; it is compared and never dereferenced.
struct TFilterEntry {
    const void* owner;
    TMessageFilter filter;
};

std::vector<TFilterEntry>& FilterStack() {
    static std::vector<TFilterEntry> stack;
    return stack;
}

// The windows' timers: one Qt timer each on a main-thread object, so killing one (also from
// its own WM_TIMER) never deletes anything.
class TTimerHost : public QObject {
public:
    // Starting a timer that already exists for this window and id replaces it, so the interval
    // begins anew and a pair never has two timers.
    void Start(HWND window, std::uintptr_t id, UINT elapse) {
        Kill(window, id);
        const int timer = startTimer(int(elapse));
        // Qt returns 0 when it could not start a timer, and nothing is recorded then.
        if (timer != 0) m_timers[timer] = {HandleNumber(window), id};
    }

    bool Kill(HWND window, std::uintptr_t id) {
        for (auto it = m_timers.begin(); it != m_timers.end(); ++it) {
            if (it->second == std::pair{HandleNumber(window), id}) {
                killTimer(it->first);
                m_timers.erase(it);
                return true;
            }
        }
        return false;
    }

    void KillAll(HWND window) {
        for (auto it = m_timers.begin(); it != m_timers.end();) {
            if (it->second.first == HandleNumber(window)) {
                killTimer(it->first);
                // Erasing returns the next iterator; incrementing the erased one would be invalid.
                it = m_timers.erase(it);
            } else {
                ++it;
            }
        }
    }

protected:
    void timerEvent(QTimerEvent* event) override {
        const auto found = m_timers.find(event->timerId());
        if (found == m_timers.end()) return;
        // All that is needed from the map entry is copied into the message before dispatch,
        // because the handler may kill this very timer and erase the entry. `found` must not be
        // used after that.
        TMsg message{HandleFromNumber(found->second.first),
                     WM_TIMER,
                     found->second.second,
                     0,
                     mfWindow,
                     QCursor::pos()};
        try {
            DispatchQueuedMessage(message);
        } catch (...) {
            ApplicationHandleException(nullptr, std::current_exception());
        }
    }

private:
    // From Qt's timer id to the window's number and the id the caller chose. Ticks arrive with the
    // Qt id and use the key; Kill searches by value.
    std::map<int, std::pair<std::uintptr_t, std::uintptr_t>> m_timers;
};

TTimerHost& Timers() {
    static TTimerHost* host = new TTimerHost;
    return *host;
}

// The saved states of the window contexts handed out and not yet released, newest last.
std::map<HDC, std::vector<int>>& HandedOutContexts() {
    // A list for each context, because the same one can be handed out again before it is released.
    // Each hand-out adds a saved state and each release takes the newest back, so nested uses must
    // end in reverse order.
    static std::map<HDC, std::vector<int>> contexts;
    return contexts;
}

// The control's picture as a fresh context (no clip, or `clip` in pixel coordinates), its state
// saved for ReleaseDC: a window context has its origin at the window's top-left, a client
// context at the client area's, clipped to the window less the non-client inset.
HDC HandOutContext(TWinControl& control, HRGN clip, bool window) {
    HDC dc = control.PaintDC();
    // The state is saved before the origin and clip are reset, so an outer user of the same
    // context gets its own settings back on release.
    HandedOutContexts()[dc].push_back(SaveDC(dc));
    SetWindowOrgEx(dc, 0, 0, nullptr);
    SelectClipRgn(dc, clip);
    if (window || !control.HasNonClientInset()) return dc;
    const TRect inset = control.NonClientInset();
    // A negative window origin moves drawing inwards: with an inset of 2 on the left, logical x 0
    // lands on pixel 2. The clip below is in these shifted coordinates, so it starts at 0, and a
    // control 100 wide with 2 on both sides gets a client width of 96.
    SetWindowOrgEx(dc, -inset.left, -inset.top, nullptr);
    IntersectClipRect(dc, 0, 0, control.Width() - inset.left - inset.right,
                      control.Height() - inset.top - inset.bottom);
    return dc;
}

// Gives the context the state it had before it was handed out last.
void TakeBackContext(HDC dc) {
    auto& contexts = HandedOutContexts();
    const auto found = contexts.find(dc);
    // A context that was not handed out, or was already released, is ignored.
    if (found == contexts.end()) return;
    RestoreDC(dc, found->second.back());
    found->second.pop_back();
    // An entry is removed with its last state, so back() above never meets an empty list.
    if (found->second.empty()) contexts.erase(found);
}

}  // namespace

QEvent::Type TMessageEvent::EventType() {
    // The number is registered once and then shared, so the events that PostMessage makes and the
    // test in customEvent agree on it.
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

// Registration comes first because the window stack is told the new handle.
HWND RegisterWindowHandle(TWinControl* control) {
    const HWND window = Registry().Register(TWindowEntry{control, {}});
    TrackWindow(window, control);
    return window;
}

// The registry entry goes last, after the timers, pending posts and window stack have let go of
// the handle. Qt events already queued for it still arrive, but find no entry and are dropped.
void UnregisterWindowHandle(HWND window) {
    Timers().KillAll(window);
    PendingPosts().Forget(HandleNumber(window));
    ForgetWindow(window);
    Registry().Unregister(window);
}

// Such a handle has a method and no control. It can receive messages and timers and counts as a
// window for IsWindow, but FindControl returns null for it, so the calls on position, painting or
// focus report failure.
HWND AllocateHWnd(TWndMethod method) {
    return Registry().Register(TWindowEntry{nullptr, method});
}

void DeallocateHWnd(HWND window) {
    if (window) UnregisterWindowHandle(window);
}

TWinControl* FindControl(HWND window) {
    if (!window) return nullptr;
    return Registry().Find(window).control.data();
}

// On the main thread the handler runs at once, inside this call, and neither the queue nor the
// message filter is involved.
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                    TMessageFamily family) {
    TMessage record{message, wParam, lParam, 0, family};
    if (IsMainThread()) return SendOnMainThread(window, record);
    // Saves a trip to the main thread for an unknown handle. The window may still disappear before
    // the work runs there, which SendOnMainThread copes with by looking it up again.
    if (!Registry().Contains(window)) return 0;
    // The record is captured by reference and its result is read on the next line, so this depends
    // on Synchronize returning only after the work is done.
    Synchronize([&] { SendOnMainThread(window, record); });
    return record.Result;
}

bool PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, TMessageFamily family) {
    if (!window || !Registry().Contains(window)) return false;
    const TMessage record{message, wParam, lParam, 0, family};
    // The entry must be in the list before the event is posted. In the other order the main thread
    // could receive the event first, find no entry for its serial and drop the message.
    const std::uint64_t serial = PendingPosts().Add(HandleNumber(window), record);
    // Qt takes ownership of the event and deletes it after delivery.
    QCoreApplication::postEvent(Registry().Pump(),
                                new TMessageEvent(HandleNumber(window), record, serial));
    return true;
}

// Sees only messages from PostMessage that are still pending; timer ticks do not pass through this
// list. Without removal the post stays and is delivered later as usual.
bool PeekMessage(TMsg* message, HWND window, UINT filterMin, UINT filterMax, UINT remove) {
    if (!PendingPosts().Peek(message, window, filterMin, filterMax, remove == PM_REMOVE))
        return false;
    // The cursor is a GUI matter, so its position is read only on the main thread; elsewhere pt
    // stays at 0, 0.
    if (message && IsMainThread()) message->pt = QCursor::pos();
    return true;
}

bool IsWindow(HWND window) {
    return window && Registry().Contains(window);
}

bool IsWindowVisible(HWND window) {
    const TWinControl* control = FindControl(window);
    return control && control->Showing();
}

bool IsWindowEnabled(HWND window) {
    const TWinControl* control = FindControl(window);
    return control && control->Enabled();
}

// Follows Win32 in returning the earlier state, not success: true means the window was disabled
// before. An unknown window also gives false.
bool EnableWindow(HWND window, bool enable) {
    TWinControl* control = FindControl(window);
    if (!control) return false;
    const bool wasDisabled = !control->Enabled();
    control->SetEnabled(enable);
    return wasDisabled;
}

HWND GetParent(HWND window) {
    TWinControl* control = FindControl(window);
    if (!control || !control->Parent()) return nullptr;
    return control->Parent()->Handle();
}

HWND SetParent(HWND window, HWND parent) {
    TWinControl* control = FindControl(window);
    TWinControl* target = parent ? FindControl(parent) : nullptr;
    if (!control || (parent && !target)) return nullptr;
    // A window cannot become its own parent or go inside one of its own children, as that would
    // make a loop in the parent chain.
    if (target && (target == control || control->ContainsControl(target))) return nullptr;
    TWinControl* previous = control->Parent();
    // Read before the move, after which the old parent is no longer known. Null can mean either a
    // refusal or that there was no parent.
    const HWND previousHandle = previous ? previous->Handle() : nullptr;
    control->MoveWindowTo(target);
    return previousHandle;
}

// Only SW_HIDE hides; each other command shows the window. The result is the earlier visibility,
// not success.
bool ShowWindow(HWND window, int command) {
    TWinControl* control = FindControl(window);
    if (!control) return false;
    const bool wasVisible = control->Visible();
    control->SetVisible(command != SW_HIDE);
    return wasVisible;
}

bool SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags) {
    TWinControl* control = FindControl(window);
    if (!control) return false;
    // RestackTopLevelWindow is asked first, and the control's own order is changed only when it
    // reports that it did not deal with the window.
    if (!(flags & SWP_NOZORDER) && !RestackTopLevelWindow(window, insertAfter)) {
        if (insertAfter == HWND_TOP) control->BringToFront();
        if (insertAfter == HWND_BOTTOM) control->SendToBack();
    }
    // A value that the flags exclude is replaced by the present one, so a single SetBounds call
    // covers a move, a resize, both or neither. With SWP_NOSIZE, for instance, width and height
    // are ignored.
    const int left = (flags & SWP_NOMOVE) ? control->Left() : x;
    const int top = (flags & SWP_NOMOVE) ? control->Top() : y;
    const int newWidth = (flags & SWP_NOSIZE) ? control->Width() : width;
    const int newHeight = (flags & SWP_NOSIZE) ? control->Height() : height;
    control->SetBounds(left, top, newWidth, newHeight);
    if (flags & SWP_SHOWWINDOW) control->SetVisible(true);
    if (flags & SWP_HIDEWINDOW) control->SetVisible(false);
    return true;
}

bool MoveWindow(HWND window, int x, int y, int width, int height, bool repaint) {
    TWinControl* control = FindControl(window);
    if (!control) return false;
    control->SetBounds(x, y, width, height);
    if (repaint) control->Invalidate();
    return true;
}

bool GetWindowRect(HWND window, RECT* rect) {
    TWinControl* control = FindControl(window);
    if (!control || !rect) return false;
    // Stepping back from the client area's origin by its offset gives the window's corner: a
    // client origin of 102, 130 with an offset of 2, 30 gives 100, 100.
    const QPoint origin = control->ClientOrigin() - control->ClientOffset();
    *rect =
        RECT{origin.x(), origin.y(), origin.x() + control->Width(), origin.y() + control->Height()};
    return true;
}

bool GetClientRect(HWND window, RECT* rect) {
    TWinControl* control = FindControl(window);
    if (!control || !rect) return false;
    *rect = control->ClientRect();
    return true;
}

bool ClientToScreen(HWND window, POINT* point) {
    TWinControl* control = FindControl(window);
    if (!control || !point) return false;
    const QPoint screen = control->ClientToScreen(QPoint(point->x, point->y));
    *point = POINT{screen.x(), screen.y()};
    return true;
}

bool ScreenToClient(HWND window, POINT* point) {
    TWinControl* control = FindControl(window);
    if (!control || !point) return false;
    const QPoint client = control->ScreenToClient(QPoint(point->x, point->y));
    *point = POINT{client.x(), client.y()};
    return true;
}

HDC GetDC(HWND window) {
    return GetDCEx(window, nullptr, 0);
}

HDC GetWindowDC(HWND window) {
    return GetDCEx(window, nullptr, DCX_WINDOW);
}

// The region counts only together with DCX_INTERSECTRGN, and is then in screen coordinates. It is
// deleted here once applied unless DCX_KEEPCLIPRGN is set, so without that flag the caller must
// not use it again.
HDC GetDCEx(HWND window, HRGN region, DWORD flags) {
    TWinControl* control = FindControl(window);
    if (!control) return nullptr;
    const bool windowContext = flags & DCX_WINDOW;
    if (!(flags & DCX_INTERSECTRGN) || !region)
        return HandOutContext(*control, nullptr, windowContext);
    RECT place{};
    GetWindowRect(window, &place);
    // The shift is made on a copy, so a region that the caller keeps is not altered. For a window
    // at 100, 50, a region starting at 110, 70 starts at 10, 20 in the picture.
    HRGN clip = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(clip, region, nullptr, RGN_COPY);
    OffsetRgn(clip, -place.left, -place.top);
    HDC dc = HandOutContext(*control, clip, windowContext);
    DeleteObject(clip);
    if (!(flags & DCX_KEEPCLIPRGN)) DeleteObject(region);
    return dc;
}

int ReleaseDC(HWND window, HDC dc) {
    TWinControl* control = FindControl(window);
    if (!control || !dc) return 0;
    // The comparison comes before any use of the context, as RestoreDC must not be called on one
    // that no longer exists. Its saved states are forgotten with it.
    if (control->PaintDC() != dc) {
        // The picture was made anew (the window was sized): the old context is gone.
        HandedOutContexts().erase(dc);
        return 0;
    }
    TakeBackContext(dc);
    control->ReleasePaintDC();
    return 1;
}

bool InvalidateRect(HWND window, const RECT* rect, bool) {
    TWinControl* control = FindControl(window);
    if (!control) return false;
    if (rect) {
        control->InvalidateRect(*rect);
    } else {
        control->Invalidate();
    }
    return true;
}

bool UpdateWindow(HWND window) {
    TWinControl* control = FindControl(window);
    if (!control) return false;
    control->Update();
    return true;
}

bool RedrawWindow(HWND window, const RECT* rect, HRGN region, UINT flags) {
    TWinControl* control = FindControl(window);
    if (!control) return false;
    // Invalidating comes before the update below, so both flags together repaint the new area at
    // once. A region takes precedence over the rectangle, and with neither the whole window is
    // invalidated.
    if (flags & RDW_INVALIDATE) {
        if (region) {
            for (const RECT& part : RegionRects(region)) control->InvalidateRect(part);
        } else if (rect) {
            control->InvalidateRect(*rect);
        } else {
            control->Invalidate();
        }
    }
    if (flags & RDW_UPDATENOW) control->Update();
    return true;
}

// On success the window takes over the region and it is deleted here, so the caller must not use
// it afterwards. For an unknown window the region is left alone and still belongs to the caller. A
// null region removes the shape.
int SetWindowRgn(HWND window, HRGN region, bool redraw) {
    TWinControl* control = FindControl(window);
    if (!control) return 0;
    if (region) {
        QRegion shape;
        for (const RECT& part : RegionRects(region)) {
            // RECT's right and bottom are exclusive, while QRect takes a width and height: 10 to
            // 30 becomes a width of 20.
            shape += QRect(part.left, part.top, part.right - part.left, part.bottom - part.top);
        }
        control->setMask(shape);
        DeleteObject(region);
    } else {
        control->clearMask();
    }
    if (redraw) control->Invalidate();
    return 1;
}

HWND GetFocus() {
    TWinControl* control = FindFocusedControl();
    return control ? control->Handle() : nullptr;
}

HWND SetFocus(HWND window) {
    // Asked before the focus moves, as the return value is the window that had it until now.
    HWND previous = GetFocus();
    if (TWinControl* control = FindControl(window)) control->SetFocus();
    return previous;
}

HWND WindowFromPoint(POINT screenPoint) {
    // Qt may report an inner widget that is not a control, so the search climbs to the nearest
    // ancestor that is one.
    for (QWidget* widget = QApplication::widgetAt(screenPoint.x, screenPoint.y); widget;
         widget = widget->parentWidget()) {
        if (auto* control = qobject_cast<TWinControl*>(widget)) return control->Handle();
    }
    return nullptr;
}

int SetScrollInfo(HWND window, int bar, const SCROLLINFO* info, bool redraw) {
    TWinControl* control = FindControl(window);
    if (!control || !info || (bar != SB_HORZ && bar != SB_VERT)) return 0;
    return control->SetScrollInfo(bar, *info, redraw);
}

// Only the fields selected in fMask are written; the others keep what the caller had in them.
// fMask must therefore be set before the call.
bool GetScrollInfo(HWND window, int bar, SCROLLINFO* info) {
    TWinControl* control = FindControl(window);
    if (!control || !info || (bar != SB_HORZ && bar != SB_VERT)) return false;
    const UINT mask = info->fMask;
    const SCROLLINFO stored = control->ScrollInfo(bar);
    if (mask & SIF_RANGE) {
        info->nMin = stored.nMin;
        info->nMax = stored.nMax;
    }
    if (mask & SIF_PAGE) info->nPage = stored.nPage;
    if (mask & SIF_POS) info->nPos = stored.nPos;
    if (mask & SIF_TRACKPOS) info->nTrackPos = stored.nTrackPos;
    return true;
}

int SetScrollPos(HWND window, int bar, int position, bool redraw) {
    TWinControl* control = FindControl(window);
    if (!control || (bar != SB_HORZ && bar != SB_VERT)) return 0;
    const int previous = control->ScrollInfo(bar).nPos;
    SCROLLINFO info;
    // With SIF_POS alone, the range and page in this otherwise unfilled structure are marked as
    // not to be used.
    info.fMask = SIF_POS;
    info.nPos = position;
    control->SetScrollInfo(bar, info, redraw);
    return previous;
}

int GetScrollPos(HWND window, int bar) {
    TWinControl* control = FindControl(window);
    if (!control || (bar != SB_HORZ && bar != SB_VERT)) return 0;
    return control->ScrollInfo(bar).nPos;
}

bool ShowScrollBar(HWND window, int bar, bool show) {
    TWinControl* control = FindControl(window);
    if (!control || (bar != SB_HORZ && bar != SB_VERT)) return false;
    return control->ShowScrollBar(bar, show);
}

std::uintptr_t SetTimer(HWND window, std::uintptr_t id, UINT elapse) {
    if (!IsWindow(window)) return 0;
    Timers().Start(window, id, elapse);
    return id;
}

bool KillTimer(HWND window, std::uintptr_t id) {
    return Timers().Kill(window, id);
}

void InstallMessageFilter(const void* owner, TMessageFilter filter) {
    // An owner has one filter at most. Installing again removes the old one and puts the new one
    // on top, even if the old one was further down.
    RemoveMessageFilter(owner);
    FilterStack().push_back(TFilterEntry{owner, std::move(filter)});
}

void RemoveMessageFilter(const void* owner) {
    auto& stack = FilterStack();
    std::erase_if(stack, [owner](const TFilterEntry& entry) { return entry.owner == owner; });
}

// Only the newest filter is asked; the ones below it wait until it is removed. It gets the message
// by reference and may change it.
bool FilterMessage(TMsg& message) {
    auto& stack = FilterStack();
    if (stack.empty() || !stack.back().filter) return false;
    // A copy: the filter may take itself (or others) off the stack while it runs.
    const TMessageFilter top = stack.back().filter;
    bool handled = false;
    top(message, handled);
    return handled;
}

namespace {

// The work deferred until the queued message being delivered now is done; the innermost
// delivery (a nested loop's) is the current one.
std::vector<std::function<void()>>* g_afterMessage = nullptr;

}  // namespace

// Delivers one queued message and then runs the work deferred meanwhile. Calls can nest when a
// handler runs its own loop, and each delivery then has its own list.
void DispatchQueuedMessage(TMsg& message) {
    std::vector<std::function<void()>> after;
    struct TDelivery {
        std::vector<std::function<void()>>& after;
        // Makes this delivery's list the current one and remembers the list of the delivery around
        // it, or null at the outermost level.
        std::vector<std::function<void()>>* outer = std::exchange(g_afterMessage, &after);
        // Also when a handler throws: the work was promised whatever the message's outcome.
        ~TDelivery() {
            // Restored before the work runs, so work that defers more work adds it to the outer
            // list, or runs it at once if there is none. `after` therefore does not grow while the
            // loop walks it.
            g_afterMessage = outer;
            for (auto& work : after) {
                // Each piece is guarded separately, so one failure does not stop the rest. An
                // exception leaving a destructor would end the program.
                try {
                    work();
                } catch (...) {
                    ApplicationHandleException(nullptr, std::current_exception());
                }
            }
        }
    } delivery{after};
    // The filter runs with the delivery already set up, so work that it defers is kept too, and it
    // still runs when the filter handles the message and returns early here.
    if (FilterMessage(message)) return;
    // Built only after the filter has run, so changes that the filter made to the message reach
    // the window.
    TMessage record{message.message, message.wParam, message.lParam, 0, message.family};
    SendOnMainThread(message.hwnd, record);
}

// Work given while no queued message is being delivered runs immediately, before this returns, so
// the caller must be ready for either case.
void AfterQueuedMessage(std::function<void()> work) {
    if (g_afterMessage)
        g_afterMessage->push_back(std::move(work));
    else
        work();
}
