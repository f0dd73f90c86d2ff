// TWinControl (Controls.h): a windowed control's children, tab order, handle, focus and non-client
// band, its painting into a picture of its own (and printing), its scroll bars and Ctl3D.
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalBlocker>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <utility>

#include "HandleRegistry.h"
#include "StockText.h"
#include "vcl/Controls.h"
#include "vcl/Dispatcher.h"
#include "vcl/SysUtils.h"

namespace {

constexpr int kScrollBarSize = 16;

template <class T>
void EraseFrom(std::vector<T*>& list, const TControl* control) {
    const auto found = std::find(list.begin(), list.end(), control);
    if (found != list.end()) list.erase(found);
}

bool Contains(const TRect& rect, QPoint point) {
    return PtInRect(&rect, POINT{point.x(), point.y()});
}

// Set on a child whose mask ClipToParentClient set (a window region of its own is left alone).
constexpr const char* kClippedToParent = "clippedToParentClient";

// As the window system clips a child window to its parent's client area: the child of a window
// with a frame band of its own shows, and takes the mouse, only inside its parent's client
// area, so that the band stays the frame's (its paint and its presses on the sizing edges).
void ClipToParentClient(TWinControl& child) {
    const TWinControl* parent = child.Parent();
    const bool clipped = child.property(kClippedToParent).toBool();
    if (!clipped && !child.mask().isEmpty()) return;
    const QRect bounds = child.geometry();
    QRect client;
    if (parent && parent->HasNonClientInset()) {
        const TRect r = parent->ClientRect();
        client = QRect(r.left, r.top, r.right - r.left, r.bottom - r.top)
                     .translated(parent->ClientOffset());
    }
    if (!client.isValid() || client.contains(bounds)) {
        if (clipped) {
            child.clearMask();
            child.setProperty(kClippedToParent, false);
        }
        return;
    }
    const QRect visible = client.intersected(bounds).translated(-bounds.topLeft());
    // An empty mask would show the whole child: a pixel outside it shows none.
    child.setMask(visible.isEmpty() ? QRegion(-1, -1, 1, 1) : QRegion(visible));
    child.setProperty(kClippedToParent, true);
}

// The Qt font of a new control's font (8-point "MS Sans Serif"), made once.
const QFont& DefaultQtFont() {
    static const QFont font = [] {
        TFont standard;
        return stocktext::QtFont(standard);
    }();
    return font;
}

// Pixel memory of the pictures of controls that are gone, kept for the controls made next: a
// window made and freed again and again (a dialog, a page) would otherwise take fresh memory
// from the system each time and pay a page fault per page before its first paint. Small
// pictures come from the ordinary heap, which keeps its memory anyway. Main thread only, as the
// controls are.
class TPixelStore {
public:
    struct TFreePixels {
        void operator()(std::uint32_t* pixels) const { std::free(pixels); }
    };
    // Taken with calloc (see TPaintBuffer::Resize).
    using TBlock = std::unique_ptr<std::uint32_t[], TFreePixels>;

    static constexpr std::size_t kSmallestKept = 64 * 1024;    // pixels: 256 KB
    static constexpr std::size_t kMostKept = 8 * 1024 * 1024;  // pixels: 32 MB in all

    // A kept block of at least `pixels` and not wastefully larger (below three times), the
    // smallest such; null when there is none.
    TBlock Take(std::size_t pixels, std::size_t& capacity) {
        auto best = m_blocks.end();
        for (auto it = m_blocks.begin(); it != m_blocks.end(); ++it) {
            if (it->capacity < pixels || it->capacity >= 3 * pixels) continue;
            if (best == m_blocks.end() || it->capacity < best->capacity) best = it;
        }
        if (best == m_blocks.end()) return nullptr;
        TBlock block = std::move(best->block);
        capacity = best->capacity;
        m_kept -= capacity;
        m_blocks.erase(best);
        return block;
    }

    // Keeps a block of a control's picture; the oldest kept go when the store is full.
    void Give(TBlock block, std::size_t capacity) {
        if (!block || capacity < kSmallestKept || capacity > kMostKept) return;
        m_blocks.push_back({std::move(block), capacity});
        m_kept += capacity;
        while (m_kept > kMostKept) {
            m_kept -= m_blocks.front().capacity;
            m_blocks.erase(m_blocks.begin());
        }
    }

    // Never freed: controls may still give blocks back during the program's end.
    static TPixelStore& Instance() {
        static TPixelStore* store = new TPixelStore;
        return *store;
    }

private:
    struct TKept {
        TBlock block;
        std::size_t capacity;
    };
    std::vector<TKept> m_blocks;
    std::size_t m_kept = 0;
};

}  // namespace

// The picture a windowed control paints into: a 32-bit top-down section selected into a memory
// device context, seen by Qt as an RGB32 image over the same pixels.
// The control's picture. Its pixels live in memory kept across sizes: a window sized step by
// step (a live resize) gets a new picture per step, and fresh memory for each costs a page fault
// per page. A new size starts black, as a new bitmap does. Memory that held an earlier picture
// is cleared only where a paint reaches, and wholly before the picture is handed out (PaintDC):
// a paint shows only what it drew, and the part under the control's children, which no paint
// of its own reaches, is never written.
struct TWinControl::TPaintBuffer {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ previous = nullptr;
    QImage image;
    TPixelStore::TBlock storage;
    std::size_t capacity = 0;
    // Pixels of an earlier picture may remain outside what was cleared or painted since.
    bool stale = false;

    TPaintBuffer(int width, int height) { Resize(width, height); }
    ~TPaintBuffer() {
        Release();
        TPixelStore::Instance().Give(std::move(storage), capacity);
    }
    TPaintBuffer(const TPaintBuffer&) = delete;
    TPaintBuffer& operator=(const TPaintBuffer&) = delete;

    void Resize(int width, int height) {
        Release();
        const std::size_t pixels = std::size_t(width) * std::size_t(height);
        bool black = false;
        if (pixels > capacity) {
            TPixelStore::Instance().Give(std::move(storage), capacity);
            capacity = 0;
            storage = TPixelStore::Instance().Take(pixels, capacity);
            if (!storage) {
                // Room to grow: a window growing by steps keeps its memory for a while. Fresh
                // memory from calloc is black without being written, and the system hands out
                // its pages only as the paints touch them: the part of a picture that children
                // cover, which its own paints never reach, costs no page.
                const std::size_t room = pixels + pixels / 2;
                storage.reset(
                    static_cast<std::uint32_t*>(std::calloc(room, sizeof(std::uint32_t))));
                if (storage) capacity = room;
                black = true;
            }
        }
        stale = storage && !black;
        bitmap = storage ? CreateTopDownSection32On(width, height, storage.get()) : nullptr;
        if (!bitmap) throw EOutOfResources("Out of system resources");
        dc = CreateCompatibleDC(nullptr);
        previous = SelectObject(dc, bitmap);
        image = QImage(reinterpret_cast<uchar*>(storage.get()), width, height, width * 4,
                       QImage::Format_RGB32);
    }

    // The control's picture of its current size, made or sized as needed.
    static TPaintBuffer& Of(TWinControl& control) {
        const int width = std::max(control.Width(), 1);
        const int height = std::max(control.Height(), 1);
        std::unique_ptr<TPaintBuffer>& buffer = control.m_paintBuffer;
        if (!buffer) {
            buffer = std::make_unique<TPaintBuffer>(width, height);
        } else if (buffer->image.width() != width || buffer->image.height() != height) {
            buffer->Resize(width, height);
        }
        return *buffer;
    }

    void ClearStale() {
        if (!stale) return;
        std::fill_n(storage.get(), std::size_t(image.width()) * std::size_t(image.height()), 0u);
        stale = false;
    }

    // Clears what remains of an earlier picture inside `area`, row by row.
    void ClearStale(const QRegion& area) {
        if (!stale) return;
        for (const QRect& rect : area) {
            const QRect part = rect.intersected(image.rect());
            for (int y = part.top(); y <= part.bottom(); ++y)
                std::fill_n(storage.get() + std::size_t(y) * std::size_t(image.width()) +
                                std::size_t(part.left()),
                            std::size_t(part.width()), 0u);
        }
    }

    void Release() {
        if (!dc) return;
        image = QImage();
        SelectObject(dc, previous);
        DeleteDC(dc);
        DeleteObject(bitmap);
        dc = nullptr;
        bitmap = nullptr;
    }
};

TWinControl::TWinControl(TComponent* owner)
    : TControl(owner), m_padding(std::make_unique<TPadding>()) {
    m_padding->OnChange = [this] { Realign(); };
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Qt widgets inside the control (the editors) show its font.
    setFont(DefaultQtFont());
}

TWinControl::~TWinControl() {
    Destroying();
    DestroyComponents();
    DestroyChildren();
    // Leave the parent while this is still a windowed control (the parent destroys the handle).
    SetParent(nullptr);
    if (QWidget::mouseGrabber() == this) releaseMouse();
    DestroyHandle();
}

void TWinControl::DestroyChildren() {
    while (ControlCount() > 0) {
        TControl* child = Controls(ControlCount() - 1);
        RemoveControl(child);
        delete child;
    }
}

// ---- children ----

int TWinControl::ControlCount() const {
    return int(m_graphicControls.size() + m_winControls.size());
}

TControl* TWinControl::Controls(int index) const {
    const int graphicCount = int(m_graphicControls.size());
    if (index < 0 || index >= ControlCount())
        throw EListError(Format(u"List index out of bounds (%d)", {index}));
    if (index < graphicCount) return m_graphicControls[std::size_t(index)];
    return m_winControls[std::size_t(index - graphicCount)];
}

bool TWinControl::ContainsControl(const TControl* control) const {
    for (; control; control = control->Parent()) {
        if (control == this) return true;
    }
    return false;
}

void TWinControl::InsertControl(TControl* control) {
    if (control->IsWindowed()) {
        auto* windowed = static_cast<TWinControl*>(control);
        if (windowed->ContainsControl(this))
            throw EInvalidOperation(
                Format(u"Control '%s' cannot be its own ancestor's child", {control->Name()}));
        m_winControls.push_back(windowed);
        m_tabList.push_back(windowed);
    } else {
        m_graphicControls.push_back(control);
    }
    control->m_parent = this;
    control->QWidget::setParent(this);
    control->UpdateAnchorRules();
    control->Perform(CM_PARENTCOLORCHANGED, 0, 0);
    control->Perform(CM_PARENTFONTCHANGED, 0, 0);
    control->Perform(CM_PARENTCTL3DCHANGED, 0, 0);
    if (control->IsWindowed()) {
        control->UpdateWidgetBounds();
        control->UpdateShowing();
    } else {
        control->Invalidate();
    }
    Perform(CM_CONTROLLISTCHANGE, WPARAM(control), 1);
    AlignControl(control);
}

void TWinControl::RemoveControl(TControl* control) {
    if (control->m_parent != this) return;
    Perform(CM_CONTROLLISTCHANGE, WPARAM(control), 0);
    if (control->IsWindowed()) {
        auto* windowed = static_cast<TWinControl*>(control);
        if (!windowed->m_keepingHandle) windowed->DestroyHandle();
        EraseFrom(m_winControls, control);
        EraseFrom(m_tabList, control);
    } else {
        if (control->Visible()) InvalidateRect(control->BoundsRect());
        EraseFrom(m_graphicControls, control);
    }
    // Off its parent the control is no longer under the mouse: it hears it leave, unless it is
    // being freed.
    const bool underMouse = m_mouseControl == control;
    if (underMouse) m_mouseControl = nullptr;
    control->m_parent = nullptr;
    control->QWidget::setParent(nullptr);
    control->UpdateShowing();
    if (underMouse && !(control->ComponentState() & csDestroying))
        control->Perform(CM_MOUSELEAVE, 0, 0);
    if (!(ComponentState() & csDestroying)) Realign();
}

TControl* TWinControl::ControlAtPos(QPoint pos, bool allowDisabled, bool allowWinControls,
                                    bool allLevels) {
    const auto hits = [&](TControl* control) {
        if (!control->Visible() || (!allowDisabled && !control->Enabled())) return false;
        if (!Contains(control->BoundsRect(), pos)) return false;
        const QPoint local = pos - QPoint(control->Left(), control->Top());
        return control->Perform(CM_HITTEST, 0, MAKELPARAM(local.x(), local.y())) != 0;
    };
    TControl* found = nullptr;
    if (allowWinControls) {
        for (auto it = m_winControls.rbegin(); it != m_winControls.rend() && !found; ++it)
            if (hits(*it)) found = *it;
    }
    for (auto it = m_graphicControls.rbegin(); it != m_graphicControls.rend() && !found; ++it)
        if (hits(*it)) found = *it;
    if (allLevels && found && found->IsWindowed()) {
        auto* windowed = static_cast<TWinControl*>(found);
        const QPoint local = pos - QPoint(found->Left(), found->Top());
        if (TControl* deeper = windowed->ControlAtPos(local, allowDisabled, allowWinControls, true))
            return deeper;
    }
    return found;
}

// ---- tab order ----

int TWinControl::TabOrder() const {
    if (!Parent()) return -1;
    const auto& list = Parent()->m_tabList;
    return int(std::find(list.begin(), list.end(), this) - list.begin());
}

void TWinControl::SetTabOrder(int value) {
    if (!Parent()) return;
    auto& list = Parent()->m_tabList;
    const int count = int(list.size());
    if (value < 0 || value >= count) value = count - 1;
    EraseFrom(list, this);
    list.insert(list.begin() + value, this);
}

std::vector<TWinControl*> TWinControl::TabOrderList() const {
    std::vector<TWinControl*> list;
    for (TWinControl* child : m_tabList) {
        list.push_back(child);
        const auto inner = child->TabOrderList();
        list.insert(list.end(), inner.begin(), inner.end());
    }
    return list;
}

TWinControl* TWinControl::FindNextControl(TWinControl* current, bool goForward, bool checkTabStop,
                                          bool checkParent) const {
    const std::vector<TWinControl*> list = TabOrderList();
    const int count = int(list.size());
    if (count == 0) return nullptr;
    int start = int(std::find(list.begin(), list.end(), current) - list.begin());
    if (start == count) start = goForward ? count - 1 : 0;
    int index = start;
    for (int step = 0; step < count; ++step) {
        index = goForward ? (index + 1) % count : (index + count - 1) % count;
        TWinControl* candidate = list[std::size_t(index)];
        if (candidate == current) break;
        if (checkTabStop && !candidate->TabStop()) continue;
        if (checkParent && candidate->Parent() != this) continue;
        if (candidate->CanFocus()) return candidate;
    }
    return nullptr;
}

void TWinControl::SelectNext(TWinControl* current, bool goForward, bool checkTabStop) {
    if (TWinControl* next = FindNextControl(current, goForward, checkTabStop, !checkTabStop))
        next->SetFocus();
}

// ---- messages to children ----

void TWinControl::Broadcast(TMessage& message) {
    for (int i = 0; i < ControlCount(); ++i) {
        TControl* child = Controls(i);
        if (child->WindowProc) {
            child->WindowProc(message);
        } else {
            child->WndProc(message);
        }
        if (message.Result != 0) return;
    }
}

void TWinControl::CMDialogChar(TMessage& message) {
    Broadcast(message);
}

// Besides the control's own notice, the Qt widgets inside it take the font and the children
// that follow it take it too.
void TWinControl::CMFontChanged(TMessage& message) {
    TControl::Dispatch(message);
    setFont(stocktext::QtFont(*Font()));
    NotifyControls(CM_PARENTFONTCHANGED);
}

void TWinControl::NotifyControls(UINT message, WPARAM wParam, LPARAM lParam,
                                 TMessageFamily family) {
    // A copy: a handler may add or remove controls.
    std::vector<QPointer<TControl>> children;
    for (int i = 0; i < ControlCount(); ++i) children.emplace_back(Controls(i));
    for (const auto& child : children) {
        if (child) child->Perform(message, wParam, lParam, family);
    }
}

// ---- handles ----

HWND TWinControl::Handle() {
    HandleNeeded();
    return m_handle;
}

void TWinControl::HandleNeeded() {
    if (m_handle) return;
    if (!Parent() && !ShowsWithoutParent())
        throw EInvalidOperation(Format(u"Control '%s' has no parent window", {Name()}));
    if (Parent()) Parent()->HandleNeeded();
    CreateHandle();
}

void TWinControl::CreateHandle() {
    if (m_handle) return;
    CreateWnd();
    for (int i = 0; i < ControlCount(); ++i) Controls(i)->UpdateAnchorRules();
}

void TWinControl::CreateWnd() {
    m_handle = RegisterWindowHandle(this);
    m_uiState = UISF_HIDEFOCUS | UISF_HIDEACCEL;
}

void TWinControl::DestroyWnd() {
    UnregisterWindowHandle(m_handle);
    m_handle = nullptr;
}

void TWinControl::DestroyHandle() {
    if (!m_handle) return;
    SetControlState(ControlState() | csDestroyingHandle);
    for (TWinControl* child : m_winControls) child->DestroyHandle();
    DestroyWnd();
    SetControlState(ControlState() & ~TControlState{csDestroyingHandle});
}

void TWinControl::MoveWindowTo(TWinControl* parent) {
    const bool keeping = std::exchange(m_keepingHandle, true);
    struct TRestore {
        bool& flag;
        bool value;
        ~TRestore() { flag = value; }
    } restore{m_keepingHandle, keeping};
    SetParent(parent);
}

void TWinControl::RecreateWnd() {
    if (!m_handle) return;
    DestroyHandle();
    RestoreHandles();
}

void TWinControl::RestoreHandles() {
    if (!m_showing) return;
    HandleNeeded();
    for (TWinControl* child : m_winControls) child->RestoreHandles();
}

// ---- showing, bounds, focus ----

void TWinControl::UpdateShowing() {
    const bool showing = Visible() && (Parent() ? Parent()->Showing() : ShowsWithoutParent());
    if (showing == m_showing) return;
    if (showing) HandleNeeded();
    m_showing = showing;
    QWidget::setVisible(showing);
    Perform(CM_SHOWINGCHANGED, 0, 0);
    for (TWinControl* child : m_winControls) child->UpdateShowing();
}

void TWinControl::UpdateWidgetBounds() {
    const QPoint offset = Parent() ? Parent()->ClientOffset() : QPoint();
    setGeometry(Left() + offset.x(), Top() + offset.y(), Width(), Height());
    ClipToParentClient(*this);
    LayoutScrollBars();
}

bool TWinControl::ClientContains(QPoint point) const {
    return Contains(ClientRect(), point);
}

bool TWinControl::HasNonClientInset() const {
    const TRect& inset = m_nonClientInset;
    return inset.left != 0 || inset.top != 0 || inset.right != 0 || inset.bottom != 0;
}

void TWinControl::SetNonClientInset(const TRect& margins) {
    const TRect& inset = m_nonClientInset;
    if (margins.left == inset.left && margins.top == inset.top && margins.right == inset.right &&
        margins.bottom == inset.bottom)
        return;
    m_nonClientInset = margins;
    for (TWinControl* child : m_winControls) child->UpdateWidgetBounds();
    LayoutScrollBars();
    Perform(WM_SIZE, 0, MAKELPARAM(ClientWidth(), ClientHeight()));
    update();
}

// The client area answers HTCLIENT, the band around it HTBORDER; a window that draws its own
// frame answers its caption, buttons and sizing edges itself.
void TWinControl::WMNCHitTest(TMessage& message) {
    const QPoint point =
        ScreenToClient(QPoint(GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam)));
    message.Result = ClientContains(point) ? HTCLIENT : HTBORDER;
}

void TWinControl::WMSize(TMessage&) {
    Realign();
    for (TWinControl* child : m_winControls) ClipToParentClient(*child);
}

bool TWinControl::CanFocus() const {
    for (const TWinControl* control = this; control; control = control->Parent()) {
        if (!control->Visible() || !control->Enabled()) return false;
    }
    return m_showing;
}

bool TWinControl::Focused() const {
    return hasFocus();
}

void TWinControl::SetFocus() {
    if (!CanFocus()) throw EInvalidOperation("Cannot focus a disabled or invisible window");
    HandleNeeded();
    QWidget::setFocus(Qt::OtherFocusReason);
}

TWinControl* FindFocusedControl() {
    for (QWidget* widget = QApplication::focusWidget(); widget; widget = widget->parentWidget()) {
        if (auto* control = qobject_cast<TWinControl*>(widget)) return control;
    }
    return nullptr;
}

void TWinControl::SetParentBackground(bool value) {
    if (m_parentBackground == value) return;
    m_parentBackground = value;
    Perform(CM_PARENTBACKGROUNDCHANGED, 0, 0);
    Invalidate();
}

void TWinControl::SetZOrder(bool topMost) {
    TWinControl* parent = Parent();
    if (!parent) return;
    auto& list = parent->m_winControls;
    EraseFrom(list, this);
    list.insert(topMost ? list.end() : list.begin(), this);
    if (topMost) {
        raise();
    } else {
        lower();
    }
}

// ---- painting ----

void TWinControl::Invalidate() {
    m_invalid = QRegion(rect());
    update();
}

void TWinControl::InvalidateRect(const TRect& rect) {
    const QRect area = QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top)
                           .translated(ClientOffset());
    m_invalid += area;
    update(area);
}

void TWinControl::Update() {
    if (!isVisible()) return;
    // Qt paints every area due in the window with this one, also those marked by its own
    // update() calls; with nothing marked here the whole window is painted, as those are not
    // known.
    if (m_invalid.isEmpty()) {
        repaint();
    } else {
        repaint(std::exchange(m_invalid, QRegion()));
    }
}

HDC TWinControl::PaintDC() {
    TPaintBuffer& picture = TPaintBuffer::Of(*this);
    // Handed out during the control's own paint, the picture is cleared where that paint draws.
    if (!m_painting) picture.ClearStale();
    return picture.dc;
}

void TWinControl::DropPicture() {
    // A picture being drawn or shown stays.
    if (m_painting || !m_paintBuffer) return;
    m_paintBuffer.reset();
    m_presentOnly = false;
}

void TWinControl::ReleasePaintDC() {
    // A context released during a paint (the band's WM_NCPAINT) is shown by that paint.
    if (m_painting) return;
    m_presentOnly = true;
    update();
}

namespace {

// Limits the drawing into a fresh paint context (no clip, no offset) to `area`; nothing to do
// when it covers the whole `bounds`.
void ClipToArea(HDC dc, const QRegion& area, const QRect& bounds) {
    if ((QRegion(bounds) - area).isEmpty()) return;
    HRGN clip = CreateRectRgn(0, 0, 0, 0);
    for (const QRect& rect : area) {
        HRGN part = CreateRectRgn(rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1);
        CombineRgn(clip, clip, part, RGN_OR);
        DeleteObject(part);
    }
    SelectClipRgn(dc, clip);
    DeleteObject(clip);
}

}  // namespace

void TWinControl::paintEvent(QPaintEvent* event) {
    try {
        const QRegion& area = event->region();
        // After ReleasePaintDC the picture is only shown, except where an area was marked for
        // painting (Invalidate, InvalidateRect, a new size) and is painted as asked.
        const QRegion due =
            m_presentOnly && m_paintBuffer ? area.intersected(m_invalid) : QRegion(area);
        m_invalid -= area;
        if (!due.isEmpty()) {
            TPaintBuffer& picture = TPaintBuffer::Of(*this);
            // All that this paint shows starts black.
            picture.ClearStale(area);
            HDC dc = picture.dc;
            m_painting = true;
            const int saved = SaveDC(dc);
            struct TPaintEnd {
                bool& painting;
                HDC dc;
                int saved;
                ~TPaintEnd() {
                    RestoreDC(dc, saved);
                    painting = false;
                }
            } end{m_painting, dc, saved};
            // Only the area due is drawn: the picture elsewhere is still what was shown.
            ClipToArea(dc, due, rect());
            if (HasNonClientInset()) Perform(WM_NCPAINT, 1, 0);
            PaintClient(dc);
        }
        m_presentOnly = false;
        // The picture shown where it was asked for, rectangle by rectangle (the painter would
        // clip a whole picture to the same pixels).
        QPainter painter(this);
        for (const QRect& rect : area)
            painter.drawImage(rect.topLeft(), m_paintBuffer->image, rect);
    } catch (...) {
        ApplicationHandleException(this, std::current_exception());
    }
}

// With an inset the client paint sees client coordinates and stays inside the client area.
void TWinControl::PaintClient(HDC dc) {
    const int saved = SaveDC(dc);
    if (HasNonClientInset()) {
        const TRect& inset = m_nonClientInset;
        OffsetWindowOrgEx(dc, -inset.left, -inset.top, nullptr);
        IntersectClipRect(dc, 0, 0, Width() - inset.left - inset.right,
                          Height() - inset.top - inset.bottom);
    }
    Perform(WM_ERASEBKGND, WPARAM(dc), 0);
    Perform(WM_PAINT, WPARAM(dc), 0);
    RestoreDC(dc, saved);
}

void TWinControl::WMPaint(TMessage& message) {
    HDC dc = reinterpret_cast<HDC>(message.WParam);
    if (!dc) {
        Update();
        return;
    }
    PaintHandler(dc);
}

void TWinControl::PaintHandler(HDC dc) {
    const int saved = SaveDC(dc);
    PaintWindow(dc);
    RestoreDC(dc, saved);
    PaintControls(dc, nullptr);
}

void TWinControl::PaintWindow(HDC) {}

void TWinControl::PaintControls(HDC dc, TControl* first) {
    auto it = m_graphicControls.begin();
    if (first) it = std::find(m_graphicControls.begin(), m_graphicControls.end(), first);
    for (; it != m_graphicControls.end(); ++it) {
        TControl* control = *it;
        // Like the system, a control outside the area being painted is not asked to paint:
        // a transparent control's background paints its parent clipped to its own bounds.
        const RECT bounds{control->Left(), control->Top(), control->Left() + control->Width(),
                          control->Top() + control->Height()};
        if (!control->Visible() || !RectVisible(dc, &bounds)) continue;
        const int saved = SaveDC(dc);
        OffsetWindowOrgEx(dc, -control->Left(), -control->Top(), nullptr);
        IntersectClipRect(dc, 0, 0, control->Width(), control->Height());
        control->Perform(WM_PAINT, WPARAM(dc), 0);
        RestoreDC(dc, saved);
    }
}

void TWinControl::WMPrintClient(TMessage& message) {
    PaintHandler(reinterpret_cast<HDC>(message.WParam));
}

namespace {

// Makes the Qt line and text editors in `widget` (itself included) read-only while it lives, so
// a picture of them shows no caret; the editors that were writable become writable again, with the
// mouse cursor they had (making an editor read-only changes it).
class TCaretsHidden {
public:
    explicit TCaretsHidden(QWidget& widget) {
        Hide(widget, m_lines);
        Hide(widget, m_texts);
    }
    ~TCaretsHidden() {
        Restore(m_lines);
        Restore(m_texts);
    }
    TCaretsHidden(const TCaretsHidden&) = delete;
    TCaretsHidden& operator=(const TCaretsHidden&) = delete;

private:
    template <class Editor>
    struct THidden {
        QPointer<Editor> editor;
        std::optional<QCursor> cursor;  // none when the editor takes its parent's
    };

    template <class Editor>
    static void Hide(QWidget& widget, std::vector<THidden<Editor>>& hidden) {
        QList<Editor*> editors = widget.findChildren<Editor*>();
        if (auto* editor = qobject_cast<Editor*>(&widget)) editors.append(editor);
        for (Editor* editor : editors) {
            if (editor->isReadOnly()) continue;
            hidden.push_back({editor, editor->testAttribute(Qt::WA_SetCursor)
                                          ? std::optional<QCursor>(editor->cursor())
                                          : std::nullopt});
            editor->setReadOnly(true);
        }
    }

    template <class Editor>
    static void Restore(const std::vector<THidden<Editor>>& hidden) {
        for (const THidden<Editor>& entry : hidden) {
            if (!entry.editor) continue;
            entry.editor->setReadOnly(false);
            if (entry.cursor) {
                entry.editor->setCursor(*entry.cursor);
            } else {
                entry.editor->unsetCursor();
            }
        }
    }

    std::vector<THidden<QLineEdit>> m_lines;
    std::vector<THidden<QPlainTextEdit>> m_texts;
};

}  // namespace

// The Qt widgets of the control's own (its editors, its scroll bars) are drawn over what the
// control painted, as on screen: without a background of Qt's own and without a caret.
void TWinControl::PrintQtChildren(HDC dc) {
    for (QObject* object : children()) {
        auto* widget = qobject_cast<QWidget*>(object);
        if (!widget || qobject_cast<TControl*>(widget) || widget->isWindow() ||
            !widget->isVisibleTo(this) || widget->width() <= 0 || widget->height() <= 0)
            continue;
        const QRect place = widget->geometry();
        TPaintBuffer picture(place.width(), place.height());
        BitBlt(picture.dc, 0, 0, place.width(), place.height(), dc, place.x(), place.y(), SRCCOPY);
        {
            const TCaretsHidden caretsHidden(*widget);
            QPainter painter(&picture.image);
            widget->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
        }
        BitBlt(dc, place.x(), place.y(), place.width(), place.height(), picture.dc, 0, 0, SRCCOPY);
    }
}

void TWinControl::WMPrint(TMessage& message) {
    HDC dc = reinterpret_cast<HDC>(message.WParam);
    const LPARAM flags = message.LParam;
    if ((flags & PRF_CHECKVISIBLE) && !Visible()) return;
    const int clientSaved = SaveDC(dc);
    OffsetWindowOrgEx(dc, -m_nonClientInset.left, -m_nonClientInset.top, nullptr);
    if (flags & PRF_ERASEBKGND) Perform(WM_ERASEBKGND, WPARAM(dc), 0);
    if (flags & PRF_CLIENT) Perform(WM_PRINTCLIENT, WPARAM(dc), flags);
    RestoreDC(dc, clientSaved);
    if (!(flags & PRF_CHILDREN)) return;
    PrintQtChildren(dc);
    for (TWinControl* child : m_winControls) {
        if (!child->Visible()) continue;
        const int saved = SaveDC(dc);
        OffsetWindowOrgEx(dc, -m_nonClientInset.left - child->Left(),
                          -m_nonClientInset.top - child->Top(), nullptr);
        IntersectClipRect(dc, 0, 0, child->Width(), child->Height());
        child->Perform(WM_PRINT, WPARAM(dc), flags);
        RestoreDC(dc, saved);
    }
}

void TWinControl::PaintTo(HDC dc, int x, int y) {
    const int saved = SaveDC(dc);
    OffsetWindowOrgEx(dc, -x, -y, nullptr);
    IntersectClipRect(dc, 0, 0, Width(), Height());
    Perform(WM_PRINT, WPARAM(dc), PRF_ERASEBKGND | PRF_CLIENT | PRF_CHILDREN | PRF_CHECKVISIBLE);
    RestoreDC(dc, saved);
}

void TWinControl::WMSetRedraw(TMessage& message) {
    setUpdatesEnabled(message.WParam != 0);
}

// ---- scroll bars ----

namespace {

// Ends every press on a window's bar that scrolled with SB_ENDSCROLL, as a system bar does when
// its button is released; a thumb drag ends through sliderReleased instead (SB_THUMBPOSITION,
// then SB_ENDSCROLL).
class TScrollPressWatch : public QObject {
public:
    TScrollPressWatch(QScrollBar* bar, std::function<void()> endScroll)
        : QObject(bar), m_bar(bar), m_endScroll(std::move(endScroll)) {
        bar->installEventFilter(this);
        connect(bar, &QAbstractSlider::actionTriggered, this, [this] {
            if (m_pressed) m_scrolled = true;
        });
    }

    bool eventFilter(QObject*, QEvent* event) override {
        const auto type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick &&
            type != QEvent::MouseButtonRelease)
            return false;
        if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) return false;
        if (type != QEvent::MouseButtonRelease) {
            m_pressed = true;
            m_scrolled = false;
            return false;
        }
        const bool ends = m_pressed && m_scrolled && !m_bar->isSliderDown();
        m_pressed = false;
        m_scrolled = false;
        if (ends) m_endScroll();
        return false;
    }

private:
    QScrollBar* m_bar;
    std::function<void()> m_endScroll;
    bool m_pressed = false;
    bool m_scrolled = false;
};

}  // namespace

QScrollBar* TWinControl::ScrollBar(int bar) {
    QScrollBar*& scrollBar = m_scrollBars[std::size_t(bar)];
    if (!scrollBar) {
        scrollBar = new QScrollBar(bar == SB_VERT ? Qt::Vertical : Qt::Horizontal, this);
        scrollBar->hide();
        scrollBar->setRange(0, 0);
        HookScrollBar(bar);
    }
    return scrollBar;
}

void TWinControl::HookScrollBar(int bar) {
    QScrollBar* scrollBar = m_scrollBars[std::size_t(bar)];
    connect(scrollBar, &QAbstractSlider::actionTriggered, this,
            [this, bar](int action) { ScrollBarAction(bar, action); });
    connect(scrollBar, &QAbstractSlider::sliderReleased, this,
            [this, bar] { ScrollBarAction(bar, -1); });
    new TScrollPressWatch(scrollBar, [this, bar] {
        try {
            Perform(bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0), 0);
        } catch (...) {
            ApplicationHandleException(this, std::current_exception());
        }
    });
}

void TWinControl::SetScrollBarWidget(int bar, QScrollBar* widget) {
    QScrollBar*& scrollBar = m_scrollBars[std::size_t(bar)];
    if (widget == scrollBar) return;
    QScrollBar* previous = scrollBar;
    if (!widget) widget = new QScrollBar(bar == SB_VERT ? Qt::Vertical : Qt::Horizontal, this);
    widget->setParent(this);
    {
        const QSignalBlocker blocker(widget);
        if (previous) {
            widget->setRange(previous->minimum(), previous->maximum());
            widget->setPageStep(previous->pageStep());
            widget->setValue(previous->value());
            widget->setEnabled(previous->isEnabled());
        } else {
            widget->setRange(0, 0);
        }
    }
    widget->setVisible(previous && !previous->isHidden());
    scrollBar = widget;
    HookScrollBar(bar);
    delete previous;
    LayoutScrollBars();
}

bool TWinControl::ScrollBarVisible(int bar) const {
    const QScrollBar* scrollBar = m_scrollBars[std::size_t(bar)];
    return scrollBar && !scrollBar->isHidden();
}

TRect TWinControl::ClientRect() const {
    const TRect& inset = m_nonClientInset;
    const int width =
        Width() - inset.left - inset.right - (ScrollBarVisible(SB_VERT) ? kScrollBarSize : 0);
    const int height =
        Height() - inset.top - inset.bottom - (ScrollBarVisible(SB_HORZ) ? kScrollBarSize : 0);
    return TRect{0, 0, std::max(width, 0), std::max(height, 0)};
}

void TWinControl::LayoutScrollBars() {
    const TRect client = ClientRect();
    const QPoint offset = ClientOffset();
    if (ScrollBarVisible(SB_VERT))
        m_scrollBars[SB_VERT]->setGeometry(
            QRect(client.right, 0, kScrollBarSize, client.bottom).translated(offset));
    if (ScrollBarVisible(SB_HORZ))
        m_scrollBars[SB_HORZ]->setGeometry(
            QRect(0, client.bottom, client.right, kScrollBarSize).translated(offset));
}

bool TWinControl::ShowScrollBar(int bar, bool show) {
    QScrollBar* scrollBar = ScrollBar(bar);
    if (scrollBar->isHidden() != show) return true;
    scrollBar->setVisible(show);
    LayoutScrollBars();
    Perform(WM_SIZE, 0, MAKELPARAM(ClientWidth(), ClientHeight()));
    return true;
}

int TWinControl::SetScrollInfo(int bar, const SCROLLINFO& info, bool) {
    SCROLLINFO& stored = m_scrollInfo[std::size_t(bar)];
    if (info.fMask & SIF_RANGE) {
        stored.nMin = info.nMin;
        stored.nMax = std::max(info.nMin, info.nMax);
    }
    if (info.fMask & SIF_PAGE)
        stored.nPage = std::min<UINT>(info.nPage, UINT(stored.nMax - stored.nMin + 1));
    if (info.fMask & SIF_POS) stored.nPos = info.nPos;
    const int highest = stored.nMax - std::max(int(stored.nPage) - 1, 0);
    stored.nPos = std::clamp(stored.nPos, stored.nMin, std::max(highest, stored.nMin));
    stored.nTrackPos = stored.nPos;

    QScrollBar* scrollBar = ScrollBar(bar);
    {
        const QSignalBlocker blocker(scrollBar);
        scrollBar->setRange(stored.nMin, std::max(highest, stored.nMin));
        scrollBar->setPageStep(std::max(int(stored.nPage), 1));
        scrollBar->setValue(stored.nPos);
    }
    const bool scrollable = highest > stored.nMin;
    if (info.fMask & (SIF_RANGE | SIF_PAGE)) {
        if (info.fMask & SIF_DISABLENOSCROLL) {
            ShowScrollBar(bar, true);
            scrollBar->setEnabled(scrollable);
        } else {
            ShowScrollBar(bar, scrollable);
        }
    }
    return stored.nPos;
}

SCROLLINFO TWinControl::ScrollInfo(int bar) const {
    return m_scrollInfo[std::size_t(bar)];
}

// The user's scroll-bar actions become WM_HSCROLL / WM_VSCROLL; as on Windows the bar's thumb
// stays where the window's own SetScrollInfo puts it (except while it is being dragged).
void TWinControl::ScrollBarAction(int bar, int action) {
    QScrollBar* scrollBar = m_scrollBars[std::size_t(bar)];
    const int position = scrollBar->sliderPosition();
    int code = SB_ENDSCROLL;
    switch (action) {
        case QAbstractSlider::SliderSingleStepAdd:
            code = SB_LINEDOWN;
            break;
        case QAbstractSlider::SliderSingleStepSub:
            code = SB_LINEUP;
            break;
        case QAbstractSlider::SliderPageStepAdd:
            code = SB_PAGEDOWN;
            break;
        case QAbstractSlider::SliderPageStepSub:
            code = SB_PAGEUP;
            break;
        case QAbstractSlider::SliderToMinimum:
            code = SB_TOP;
            break;
        case QAbstractSlider::SliderToMaximum:
            code = SB_BOTTOM;
            break;
        case QAbstractSlider::SliderMove:
            code = SB_THUMBTRACK;
            break;
        default:
            code = SB_THUMBPOSITION;
            break;
    }
    const UINT message = bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL;
    try {
        m_scrollInfo[std::size_t(bar)].nTrackPos = position;
        Perform(message, MAKEWPARAM(code, position), 0);
        if (code == SB_THUMBPOSITION) Perform(message, MAKEWPARAM(SB_ENDSCROLL, 0), 0);
    } catch (...) {
        ApplicationHandleException(this, std::current_exception());
    }
    if (code != SB_THUMBTRACK) {
        const QSignalBlocker blocker(scrollBar);
        scrollBar->setSliderPosition(m_scrollInfo[std::size_t(bar)].nPos);
    }
}

// ---- Ctl3D ----

void TWinControl::SetCtl3D(bool value) {
    m_parentCtl3D = false;
    if (m_ctl3D != value) ChangeCtl3D(value);
}

void TWinControl::SetParentCtl3D(bool value) {
    if (m_parentCtl3D == value) return;
    m_parentCtl3D = value;
    if (value) Perform(CM_PARENTCTL3DCHANGED, 0, 0);
}

void TWinControl::CMParentCtl3DChanged(TMessage&) {
    if (m_parentCtl3D && Parent() && Parent()->Ctl3D() != m_ctl3D) ChangeCtl3D(Parent()->Ctl3D());
}

void TWinControl::ChangeCtl3D(bool value) {
    m_ctl3D = value;
    Perform(CM_CTL3DCHANGED, 0, 0);
    NotifyControls(CM_PARENTCTL3DCHANGED);
}
