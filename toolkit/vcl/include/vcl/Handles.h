// Window handles and the functions that take them: the main program reaches windows (controls
// and hidden receivers) by HWND, the way it did on Windows.
//
// A handle is a number from a registry that maps it to its receiver; numbers are never given out
// twice in a run, so a stale handle finds nothing instead of another window. Windowed controls
// get theirs on demand (see TWinControl::Handle); AllocateHWnd makes a hidden receiver that
// hands every message to one method (the converter's and the uploader's workers post to such
// windows).
//
// SendMessage runs the receiver's window procedure and answers its result; from a worker thread
// it runs on the main thread as a blocking Synchronize. PostMessage may be called from any thread:
// it queues the message for the main thread and answers false for a handle that is not (or no
// longer) registered; a message whose receiver is gone by the time it is delivered is dropped.
//
// Messages taken from the queue (posts and translated input) first pass the message filter: a
// stack of filters, each entry keyed by its owner. Only the top filter runs; any owner may take
// its entry out wherever it sits, and the entry below the top becomes the top when the top
// leaves.
#pragma once

#include <QPoint>
#include <QString>
#include <cstdint>
#include <functional>

#include "gdi/Gdi.h"
#include "vcl/Messages.h"
#include "vcl/Method.h"

struct HWND__;
using HWND = HWND__*;

class QObject;
class TWinControl;

using TWndMethod = TMethodEvent<void(TMessage&)>;

// The handle's number as it travels in a message or a log line, and back.
inline std::uintptr_t HandleNumber(HWND window) {
    return reinterpret_cast<std::uintptr_t>(window);
}
inline HWND HandleFromNumber(std::uintptr_t number) {
    return reinterpret_cast<HWND>(number);
}

// A hidden receiver whose messages all go to `method`. Main thread only.
HWND AllocateHWnd(TWndMethod method);
// Takes the receiver out of the registry; messages posted to it and not yet delivered are
// dropped. Nothing for an unknown handle.
void DeallocateHWnd(HWND window);

// The windowed control behind a handle, or null (unknown handle or a hidden receiver).
TWinControl* FindControl(HWND window);

LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                    TMessageFamily family = mfWindow);
bool PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                 TMessageFamily family = mfWindow);

bool IsWindow(HWND window);
bool IsWindowVisible(HWND window);
bool IsWindowEnabled(HWND window);
bool EnableWindow(HWND window, bool enable);  // answers whether the window was disabled before
HWND GetParent(HWND window);
// Moves a windowed control into another windowed control (null: out of any, hidden), keeping its
// handle (TWinControl::MoveWindowTo); answers the previous parent's handle. Null and nothing
// changed for an unknown window or parent, or a parent inside the window itself. (Inside a
// control's member functions, call it as ::SetParent: TControl::SetParent hides it.)
HWND SetParent(HWND window, HWND parent);
bool ShowWindow(HWND window, int command);  // answers whether it was visible before
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_SHOWNA = 8;

// Position and size in the parent's client coordinates (a top-level window's in the screen's).
// Unless SWP_NOZORDER, the window goes to the top (HWND_TOP), the bottom (HWND_BOTTOM) or, for a
// top-level window, just below the top-level window `insertAfter`.
bool SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags);
inline const HWND HWND_TOP = nullptr;
inline const HWND HWND_BOTTOM = reinterpret_cast<HWND>(std::uintptr_t(1));
inline constexpr UINT SWP_NOSIZE = 0x0001;
inline constexpr UINT SWP_NOMOVE = 0x0002;
inline constexpr UINT SWP_NOZORDER = 0x0004;
inline constexpr UINT SWP_NOACTIVATE = 0x0010;
inline constexpr UINT SWP_SHOWWINDOW = 0x0040;
inline constexpr UINT SWP_HIDEWINDOW = 0x0080;
bool MoveWindow(HWND window, int x, int y, int width, int height, bool repaint);
// Whether the point lies in the rectangle (right and bottom edges excluded).
inline bool PtInRect(const RECT* rect, POINT point) {
    return point.x >= rect->left && point.x < rect->right && point.y >= rect->top &&
           point.y < rect->bottom;
}
bool GetWindowRect(HWND window, RECT* rect);  // in screen coordinates, the inset included
bool GetClientRect(HWND window, RECT* rect);  // (0, 0, client width, client height)
// WM_NCCALCSIZE with WParam 1: LParam points to the proposed window rectangles; the handler
// moves rgrc[0] to the client rectangle and answers WVR_VALIDRECTS when it set rgrc[1] too.
struct NCCALCSIZE_PARAMS {
    RECT rgrc[3];
    void* lppos;
};
inline constexpr LRESULT WVR_VALIDRECTS = 0x0400;
bool ClientToScreen(HWND window, POINT* point);
bool ScreenToClient(HWND window, POINT* point);

// Painting: the window's own picture as a device context. GetWindowDC's origin is the window's
// top-left, without a clip; GetDC's is the client area's, clipped to the window less its
// non-client inset (the same context for a window without one).
// ReleaseDC hands the context back as it was before (a paint in progress keeps its state);
// drawings made in it show at the next paint.
HDC GetDC(HWND window);
HDC GetWindowDC(HWND window);
int ReleaseDC(HWND window, HDC dc);
// GetDC's context (GetWindowDC's with DCX_WINDOW); with DCX_INTERSECTRGN and a region (screen
// coordinates) drawing is clipped to the region until ReleaseDC, and the context takes the region
// over (deletes it) unless DCX_KEEPCLIPRGN. The other flags ask for nothing this platform does
// differently.
inline constexpr DWORD DCX_WINDOW = 0x00000001;
inline constexpr DWORD DCX_CACHE = 0x00000002;
inline constexpr DWORD DCX_CLIPSIBLINGS = 0x00000010;
inline constexpr DWORD DCX_INTERSECTRGN = 0x00000080;
inline constexpr DWORD DCX_USESTYLE = 0x00010000;
inline constexpr DWORD DCX_KEEPCLIPRGN = 0x00040000;
HDC GetDCEx(HWND window, HRGN region, DWORD flags);
bool InvalidateRect(HWND window, const RECT* rect, bool erase);
bool UpdateWindow(HWND window);
// RDW_INVALIDATE marks the region (client coordinates), else the rectangle, else the whole window
// for painting; RDW_UPDATENOW paints the window at once. Every paint erases the background, a
// window has no separate frame, and child windows inside the marked part are painted with it, so
// RDW_ERASE, RDW_FRAME and RDW_ALLCHILDREN ask for what always happens here.
inline constexpr UINT RDW_INVALIDATE = 0x0001;
inline constexpr UINT RDW_ERASE = 0x0004;
inline constexpr UINT RDW_ALLCHILDREN = 0x0080;
inline constexpr UINT RDW_UPDATENOW = 0x0100;
inline constexpr UINT RDW_FRAME = 0x0400;
bool RedrawWindow(HWND window, const RECT* rect, HRGN region, UINT flags);
// The window's shape, in coordinates from its top-left corner (the widget's mask): on success
// the window takes the region over (deletes it); null removes the shape; `redraw` repaints it.
// 0 for no such window (the region stays the caller's).
int SetWindowRgn(HWND window, HRGN region, bool redraw);

// Focus and capture.
HWND GetFocus();
HWND SetFocus(HWND window);  // answers the previous focus
HWND WindowFromPoint(POINT screenPoint);
// The mouse capture may go to any handle: a windowed control, or a hidden receiver, which then
// gets the mouse messages of every control with its point in screen coordinates. The window
// that loses the capture gets WM_CAPTURECHANGED (LParam the gaining handle). SetCapture answers
// the previous holder.
HWND SetCapture(HWND window);
HWND GetCapture();
bool ReleaseCapture();

// The state of a key or mouse button as of the input being delivered: bit 15 (a negative value)
// when it is down. Knows the Shift, Ctrl and Alt keys and the mouse buttons; bit 0 holds the
// toggle of Num Lock, Caps Lock and Scroll Lock as the program set it (ToggleKeyState).
std::int16_t GetKeyState(int virtualKey);
// Flips the toggle GetKeyState reports for Num Lock, Caps Lock or Scroll Lock; other keys have
// none.
void ToggleKeyState(int virtualKey);
bool GetCursorPos(POINT* point);

// Window relations. The program's top-level windows (forms and other controls without a
// parent) are kept in z-order, topmost first: a window goes to the top when it is created, shown
// with activation, activated or placed there by SetWindowPos, and the windows it owns (directly
// or through others) always stay above it. A top-level window's owner (GWLP_HWNDPARENT) is a
// top-level window or a hidden receiver such as the application window; a control given as owner
// stands for its top-level window. The owner becomes the Qt window's transient parent (the
// window system keeps it above its owner); an owner that is gone answers null. Child windows are
// ordered among their siblings, topmost first.
inline constexpr UINT GW_HWNDFIRST = 0;
inline constexpr UINT GW_HWNDLAST = 1;
inline constexpr UINT GW_HWNDNEXT = 2;  // the next window below
inline constexpr UINT GW_HWNDPREV = 3;  // the next window above
inline constexpr UINT GW_OWNER = 4;
inline constexpr UINT GW_CHILD = 5;  // the topmost child window
HWND GetWindow(HWND window, UINT command);
inline constexpr UINT GA_PARENT = 1;
inline constexpr UINT GA_ROOT = 2;       // the top-level window of the parent chain
inline constexpr UINT GA_ROOTOWNER = 3;  // that window's owner chain followed to its end
HWND GetAncestor(HWND window, UINT flags);

// Styles as GetWindowLong reports them from the control's state and its Qt window flags: a tool
// window (Qt::Tool or a tool tip) has WS_EX_TOOLWINDOW, a window kept on top WS_EX_TOPMOST, a
// dialog WS_EX_DLGMODALFRAME.
using LONG_PTR = std::intptr_t;
inline constexpr int GWL_STYLE = -16;
inline constexpr int GWL_EXSTYLE = -20;
inline constexpr int GWLP_HWNDPARENT = -8;
inline constexpr LONG WS_POPUP = LONG(0x80000000u);
inline constexpr LONG WS_CHILD = 0x40000000;
inline constexpr LONG WS_MINIMIZE = 0x20000000;
inline constexpr LONG WS_VISIBLE = 0x10000000;
inline constexpr LONG WS_DISABLED = 0x08000000;
inline constexpr LONG WS_MAXIMIZE = 0x01000000;
inline constexpr LONG WS_CAPTION = 0x00C00000;
inline constexpr LONG WS_EX_DLGMODALFRAME = 0x00000001;
inline constexpr LONG WS_EX_TOPMOST = 0x00000008;
inline constexpr LONG WS_EX_TOOLWINDOW = 0x00000080;
LONG GetWindowLong(HWND window, int index);         // GWL_STYLE, GWL_EXSTYLE; 0 otherwise
LONG_PTR GetWindowLongPtr(HWND window, int index);  // also GWLP_HWNDPARENT: the owner
// Sets a top-level window's owner (GWLP_HWNDPARENT; 0 for none) and answers the previous one.
// Answers 0 and changes nothing for a child window, another index, or an owner whose own owner
// chain leads back to the window.
LONG_PTR SetWindowLongPtr(HWND window, int index, LONG_PTR value);

// The program's active top-level window (null when another program or none is active).
HWND GetActiveWindow();
// Activates a top-level window; answers the window that was active.
HWND SetActiveWindow(HWND window);
// The most recently active window among an unowned top-level window and the windows it owns
// (directly or through others); the window itself when it is owned, a child, or none of them
// has been active.
HWND GetLastActivePopup(HWND window);
bool IsIconic(HWND window);  // a minimized top-level window
bool IsZoomed(HWND window);  // a maximized one
// The window's class name: the control's class ("TForm"), "TPUtilWindow" for a hidden receiver.
// Copies at most maxCount - 1 characters and a terminating zero; answers the characters copied
// (0 for an unknown window).
int GetClassName(HWND window, char16_t* buffer, int maxCount);

// Monitors: one handle per screen, valid while the screen is connected.
struct HMONITOR__;
using HMONITOR = HMONITOR__*;
inline constexpr DWORD MONITOR_DEFAULTTONULL = 0;
inline constexpr DWORD MONITOR_DEFAULTTOPRIMARY = 1;
inline constexpr DWORD MONITOR_DEFAULTTONEAREST = 2;
inline constexpr DWORD MONITORINFOF_PRIMARY = 1;
struct MONITORINFO {
    DWORD cbSize = sizeof(MONITORINFO);
    RECT rcMonitor{};
    RECT rcWork{};  // without panels and docks
    DWORD dwFlags = 0;
};
// The monitor sharing most area with the window's rectangle or the rectangle, or holding the
// point; with none, null, the primary or the nearest as `flags` asks.
HMONITOR MonitorFromWindow(HWND window, DWORD flags);
HMONITOR MonitorFromPoint(POINT point, DWORD flags);
HMONITOR MonitorFromRect(const RECT* rect, DWORD flags);
bool GetMonitorInfo(HMONITOR monitor, MONITORINFO* info);
// SPI_GETWORKAREA: the primary monitor's work area into the RECT `value` points to.
inline constexpr UINT SPI_GETWORKAREA = 0x0030;
bool SystemParametersInfo(UINT action, UINT parameter, void* value, UINT winIni);

// System metrics: the screen size of the primary monitor, and for the window parts the fixed
// classic sizes (the program draws its frames itself, so they do not follow the desktop's
// theme). 0 for an index not in the table.
inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
inline constexpr int SM_CXVSCROLL = 2;
inline constexpr int SM_CYHSCROLL = 3;
inline constexpr int SM_CYCAPTION = 4;
inline constexpr int SM_CXBORDER = 5;
inline constexpr int SM_CYBORDER = 6;
inline constexpr int SM_CXDLGFRAME = 7;
inline constexpr int SM_CYDLGFRAME = 8;
inline constexpr int SM_CXFIXEDFRAME = SM_CXDLGFRAME;
inline constexpr int SM_CYFIXEDFRAME = SM_CYDLGFRAME;
inline constexpr int SM_CYVTHUMB = 9;
inline constexpr int SM_CXHTHUMB = 10;
inline constexpr int SM_CYMENU = 15;
inline constexpr int SM_CYVSCROLL = 20;
inline constexpr int SM_CXHSCROLL = 21;
inline constexpr int SM_CXSIZEFRAME = 32;
inline constexpr int SM_CYSIZEFRAME = 33;
inline constexpr int SM_CXFRAME = SM_CXSIZEFRAME;
inline constexpr int SM_CYFRAME = SM_CYSIZEFRAME;
inline constexpr int SM_CXEDGE = 45;
inline constexpr int SM_CYEDGE = 46;
inline constexpr int SM_CYSMCAPTION = 51;
// How far the mouse moves with a button down, in x or in y, before a drag starts.
inline constexpr int SM_CXDRAG = 68;
inline constexpr int SM_CYDRAG = 69;
int GetSystemMetrics(int index);
// The fixed caret blink time (530 ms) and double-click time (500 ms) of the classic desktop.
UINT GetCaretBlinkTime();
UINT GetDoubleClickTime();

// Scroll bars: a windowed control's horizontal and vertical QScrollBars.
inline constexpr int SB_HORZ = 0;
inline constexpr int SB_VERT = 1;
inline constexpr UINT SIF_RANGE = 0x0001;
inline constexpr UINT SIF_PAGE = 0x0002;
inline constexpr UINT SIF_POS = 0x0004;
inline constexpr UINT SIF_DISABLENOSCROLL = 0x0008;
inline constexpr UINT SIF_TRACKPOS = 0x0010;
inline constexpr UINT SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;
struct SCROLLINFO {
    UINT cbSize = sizeof(SCROLLINFO);
    UINT fMask = 0;
    int nMin = 0;
    int nMax = 0;
    UINT nPage = 0;
    int nPos = 0;
    int nTrackPos = 0;
};
// Sets what fMask names; answers the resulting position. A page of 0 or a range that fits in
// one page hides the bar (unless SIF_DISABLENOSCROLL, which disables it instead).
int SetScrollInfo(HWND window, int bar, const SCROLLINFO* info, bool redraw);
bool GetScrollInfo(HWND window, int bar, SCROLLINFO* info);
int SetScrollPos(HWND window, int bar, int position, bool redraw);
// The request codes in the low word of WM_HSCROLL / WM_VSCROLL (the high word carries the
// position for SB_THUMBPOSITION and SB_THUMBTRACK; LParam is 0: the window's own bar).
inline constexpr int SB_LINEUP = 0;
inline constexpr int SB_LINEDOWN = 1;
inline constexpr int SB_PAGEUP = 2;
inline constexpr int SB_PAGEDOWN = 3;
inline constexpr int SB_THUMBPOSITION = 4;
inline constexpr int SB_THUMBTRACK = 5;
inline constexpr int SB_TOP = 6;
inline constexpr int SB_BOTTOM = 7;
inline constexpr int SB_ENDSCROLL = 8;
int GetScrollPos(HWND window, int bar);
bool ShowScrollBar(HWND window, int bar, bool show);

// Timers: every `elapse` milliseconds the window gets WM_TIMER (WParam the id) through the
// message filter. Setting an id again restarts it; 0 for an unknown window. Main thread only.
std::uintptr_t SetTimer(HWND window, std::uintptr_t id, UINT elapse);
bool KillTimer(HWND window, std::uintptr_t id);

// A message as it was taken from the queue, as filters see it.
struct TMsg {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    TMessageFamily family = mfWindow;
    QPoint pt;  // the cursor in screen coordinates when the message was taken
};

// A filter sees a message before it is dispatched; setting `handled` stops the dispatch.
using TMessageFilter = std::function<void(TMsg& message, bool& handled)>;

// Puts `filter` on top of the stack under `owner` (an owner already on the stack is moved to
// the top with its new filter).
void InstallMessageFilter(const void* owner, TMessageFilter filter);
// Takes the owner's entry out wherever it is; nothing when it has none.
void RemoveMessageFilter(const void* owner);
// Runs the top filter (only that one); answers whether it handled the message.
bool FilterMessage(TMsg& message);

// Delivers a message taken from the queue: the filter first, then the receiver's window
// procedure; nothing when the receiver is gone. Main thread only.
void DispatchQueuedMessage(TMsg& message);

// Runs `work` once the message being delivered from the queue now has come back from its
// receiver's window procedure and from every hook that replaced it (a form freeing itself on its
// release message); at once when no queued message is being delivered. Work deferred inside a
// nested loop runs when the nested loop's message is done. Main thread only.
void AfterQueuedMessage(std::function<void()> work);

// Looks at the posted messages not yet delivered, oldest first, for the first one to `window`
// (null: any window) whose number lies in filterMin .. filterMax (both 0: any number); with
// PM_REMOVE it is taken out of the queue and will not be delivered. Only posts are queued here:
// input, timers and sent messages never are. Answers whether one was found. Any thread.
inline constexpr UINT PM_NOREMOVE = 0;
inline constexpr UINT PM_REMOVE = 1;
bool PeekMessage(TMsg* message, HWND window, UINT filterMin, UINT filterMax, UINT remove);
