// The base form's placement: edge snapping and auto-docking, the owner of a modal form, and the
// window helpers (centre over a window, keep inside the work area, find the blocking pop-up).
#include <QCoreApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <cstdlib>

#include "kqcontrols/KQBaseForm.h"
#include "vcl/Application.h"

namespace {

// QGuiApplication::screenAt answers null for a point on no monitor, such as one past the desktop's
// edge. The primary screen stands in then, so null comes back only when there is no primary screen
// either.
QScreen* ScreenAt(QPoint point) {
    QScreen* screen = QGuiApplication::screenAt(point);
    return screen ? screen : QGuiApplication::primaryScreen();
}

// The work area (screen coordinates, right and bottom excluded) of the screen holding a point.
TRect WorkAreaAt(QPoint point) {
    QScreen* screen = ScreenAt(point);
    if (!screen) return TRect{0, 0, 0, 0};
    const QRect work = screen->availableGeometry();
    // The edges are built from position plus size because QRect::right() and bottom() name the
    // last pixel inside: at x 0 and width 1920 right() is 1919, while a TRect needs 1920.
    return TRect{work.x(), work.y(), work.x() + work.width(), work.y() + work.height()};
}

bool IsToolWindow(HWND window) {
    return GetWindowLong(window, GWL_EXSTYLE) & WS_EX_TOOLWINDOW;
}

// Climbs the owner chain, so indirect ownership counts too. It starts at the window's owner, hence
// a window is not owned through itself.
bool OwnedThrough(HWND window, HWND owner) {
    for (HWND step = GetWindow(window, GW_OWNER); step; step = GetWindow(step, GW_OWNER)) {
        if (step == owner) return true;
    }
    return false;
}

}  // namespace

// ---- snapping and auto-docking ----

QPoint TBaseForm::SnappedPosition(QPoint position, QSize size, TAutoDockPos& dockPos) const {
    // The form's centre picks the monitor, so a form lying across two snaps to the edges of the
    // one that holds its middle.
    const TRect work = WorkAreaAt(position + QPoint(size.width() / 2, size.height() / 2));
    // The distance counts in both directions: a form slightly past an edge is pulled back just as
    // one slightly short of it is pulled out. A distance of exactly kSnapBuffer does not snap.
    const auto near = [](int a, int b) { return std::abs(a - b) < kSnapBuffer; };
    int x = position.x();
    int y = position.y();
    // The four tests run left, top, right, bottom, and a later hit overwrites dockPos: in the top
    // left corner both coordinates snap but the answer is dpTop, in the bottom right it is
    // dpBottom. With no edge near, dockPos keeps the value the caller passed in.
    if (near(x, work.left)) {
        x = work.left;
        dockPos = dpLeft;
    }
    if (near(y, work.top)) {
        y = work.top;
        dockPos = dpTop;
    }
    if (near(x + size.width(), work.right)) {
        x = work.right - size.width();
        dockPos = dpRight;
    }
    if (near(y + size.height(), work.bottom)) {
        y = work.bottom - size.height();
        dockPos = dpBottom;
    }
    return QPoint(x, y);
}

void TBaseForm::SnapToEdges() {
    const QPoint snapped =
        SnappedPosition(QPoint(Left(), Top()), QSize(Width(), Height()), m_dockPos);
    TForm::SetBounds(snapped.x(), snapped.y(), Width(), Height());
}

void TBaseForm::SetAutoDock(bool value) {
    m_autoDock = value;
    if (!value) {
        if (m_dockTimer) m_dockTimer->stop();
        return;
    }
    // Before the window exists only the flag is kept; the timer starts when this is called with
    // true once there is a handle.
    if (!HandleAllocated()) return;
    if (!m_dockTimer) {
        m_dockTimer = new QTimer(this);
        m_dockTimer->setInterval(500);
        connect(m_dockTimer, &QTimer::timeout, this, [this] { DockTimerTick(); });
    }
    m_dockTimer->start();
}

// The cursor inside the window expands a collapsed form; leaving it collapses the form.
void TBaseForm::DockTimerTick() {
    // DockSlide processes events while it moves the form, so a tick can arrive in the middle of a
    // slide; m_animating turns it away.
    if (!m_autoDock || m_animating || !isVisible()) return;
    RECT window{};
    GetWindowRect(Handle(), &window);
    const QPoint cursor = QCursor::pos();
    if (PtInRect(&window, POINT{cursor.x(), cursor.y()})) {
        ExpandIfCollapsed();
        m_mouseInside = true;
        return;
    }
    // Collapsing needs an earlier tick that saw the cursor inside, so a form the cursor never
    // entered stays open. The flag is cleared even when DockSlide declines, for instance during a
    // drag by the user; the cursor must then enter again before the next collapse.
    if (m_mouseInside) DockSlide(true);
    m_mouseInside = false;
}

void TBaseForm::ExpandIfCollapsed() {
    if (m_collapsed && !m_animating) DockSlide(false);
}

void TBaseForm::DockSlide(bool collapse) {
    if (m_dockPos == dpNone || m_collapsed == collapse || m_userMoving ||
        CurrentState() != wsNormal || m_animating)
        return;
    // Set before OnBeforeDock runs, so that neither the handler nor an event processed below can
    // start a second slide inside this one.
    m_animating = true;
    if (OnBeforeDock) OnBeforeDock(this);
    const TRect work = WorkAreaAt(QPoint(Left() + Width() / 2, Top() + Height() / 2));
    const int strip = kCollapsedStrip;
    QPoint expanded(Left(), Top());
    QPoint collapsed = expanded;
    switch (m_dockPos) {
        case dpTop:
            expanded.setY(work.top);
            // Only the strip nearest the work area stays in view. With a work area starting at 0,
            // a strip of 4 and a height of 300 the top goes to 4 - 300 = -296, which leaves the
            // lowest 4 rows for the cursor to find.
            collapsed.setY(work.top + strip - Height());
            break;
        case dpLeft:
            expanded.setX(work.left);
            collapsed.setX(work.left + strip - Width());
            break;
        case dpRight:
            expanded.setX(work.right - Width());
            collapsed.setX(work.right - strip);
            break;
        default:
            expanded.setY(work.bottom - Height());
            collapsed.setY(work.bottom - strip);
            break;
    }
    const bool wasShowing = isVisible();
    // A hidden form that is to collapse is shown first so the slide can be seen, without taking
    // the focus from the window in use.
    if (!wasShowing && collapse) {
        setAttribute(Qt::WA_ShowWithoutActivating);
        QWidget::show();
    }
    const QPoint from = collapse ? expanded : collapsed;
    const QPoint to = collapse ? collapsed : expanded;
    // processEvents can run code that deletes this form. The guarded pointer tells, and the loop
    // returns before it touches another member.
    QPointer<TBaseForm> self(this);
    QElapsedTimer clock;
    clock.start();
    // The position follows the elapsed time, not a step count, so slow painting makes the slide
    // coarser but not longer. From 0 to -296, half the time gives -148. The loop ends short of the
    // target, which is why the exact end position is set after it.
    for (qint64 elapsed = 0; elapsed < kDockAnimateTime; elapsed = clock.elapsed()) {
        const QPoint at = from + (to - from) * double(elapsed) / kDockAnimateTime;
        TForm::SetBounds(at.x(), at.y(), Width(), Height());
        QCoreApplication::processEvents();
        if (!self) return;
        QThread::msleep(10);
    }
    TForm::SetBounds(to.x(), to.y(), Width(), Height());
    if (!wasShowing) SetVisible(true);
    // The new state is recorded and m_animating cleared before OnAfterDock, so a handler sees the
    // finished state and may start the next slide.
    m_collapsed = collapse;
    m_animating = false;
    update();
    if (OnAfterDock) OnAfterDock(this);
}

// ---- the owner of a modal form ----

// The active window (not minimized, hidden or disabled; a tool window stands for its first
// owner that is not one), else the owning form, else the main form, else the application.
HWND TBaseForm::ChooseModalOwner() {
    if (Parent()) return nullptr;
    HWND active = GetActiveWindow();
    // GetActiveWindow knows only the calling thread's windows; when none is active, the pop-up
    // last active under the application's window is tried.
    if (!active) active = GetLastActivePopup(Application->Handle());
    if (active && active != Handle() && !IsIconic(active) && IsWindowVisible(active) &&
        IsWindowEnabled(active)) {
        if (!IsToolWindow(active)) return active;
        // Climbs past every tool window in the chain. If there is no other owner, the main form is
        // taken unless it is a tool window itself, and the application's window last.
        for (HWND owner = GetWindow(active, GW_OWNER); owner; owner = GetWindow(owner, GW_OWNER)) {
            if (!IsToolWindow(owner)) return owner;
        }
        TCustomForm* mainForm = Application->MainForm();
        if (mainForm && !IsToolWindow(mainForm->Handle())) return mainForm->Handle();
        return Application->Handle();
    }
    auto* owningForm = dynamic_cast<TCustomForm*>(Owner());
    // An owning form embedded in a parent is passed over, since a child window cannot own a
    // top-level one.
    if (owningForm && !owningForm->Parent()) return owningForm->Handle();
    TCustomForm* mainForm = Application->MainForm();
    if (mainForm && mainForm != this) return mainForm->Handle();
    return Application->Handle();
}

int TBaseForm::ShowModal() {
    // With both modes at pmAuto the choice of owner is left to TForm. Otherwise the form around
    // the Owner control comes first and ChooseModalOwner second, and the result is set only if
    // m_modalOwner allows it and the window would not own itself.
    if (!(Application->ModalPopupMode() == pmAuto && PopupMode() == pmAuto)) {
        HWND owner = nullptr;
        if (auto* ownerControl = dynamic_cast<TWinControl*>(Owner())) {
            if (TCustomForm* form = GetParentForm(ownerControl)) owner = form->Handle();
        }
        if (!owner) owner = ChooseModalOwner();
        if (m_modalOwner && owner && owner != Handle())
            SetWindowLongPtr(Handle(), GWLP_HWNDPARENT, LONG_PTR(HandleNumber(owner)));
    }
    return ShowModalPlain();
}

int TBaseForm::ShowModalPlain() {
    return TForm::ShowModal();
}

// ---- window helpers ----

TRect ClampToWorkArea(const TRect& bounds) {
    return KeepInside(bounds, WorkAreaAt(QPoint((bounds.left + bounds.right) / 2,
                                                (bounds.top + bounds.bottom) / 2)));
}

void CenterWindow(HWND over, HWND window) {
    RECT place{};
    if (!GetWindowRect(window, &place)) return;
    RECT target{};
    if (!over || !GetWindowRect(over, &target)) {
        // Without a usable target the window is centred on the whole screen of the active or main
        // form; ClampToWorkArea then keeps it off the task bar.
        TCustomForm* form = Screen->ActiveForm() ? Screen->ActiveForm() : Application->MainForm();
        QScreen* screen = form && form->screen() ? form->screen() : nullptr;
        if (!screen && !QGuiApplication::screens().isEmpty())
            screen = QGuiApplication::screens().first();
        if (!screen) return;
        const QRect bounds = screen->geometry();
        target =
            RECT{bounds.x(), bounds.y(), bounds.x() + bounds.width(), bounds.y() + bounds.height()};
    }
    const TRect centred =
        ClampToWorkArea(CentredOver(target, place.right - place.left, place.bottom - place.top));
    // SWP_NOSIZE and SWP_NOZORDER make the call ignore the zero size and the null window, so only
    // the position changes.
    SetWindowPos(window, nullptr, centred.left, centred.top, 0, 0,
                 SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOSIZE);
}

// Owned windows lie above their owner, so the search walks up the z-order from the window and
// answers the nearest enabled, visible window it owns. A window with nothing above it starts from
// its own owner instead; null means no pop-up was found.
HWND FindBlockingPopup(HWND window) {
    HWND step = GetWindow(window, GW_HWNDPREV);
    if (!step) step = GetWindow(window, GW_OWNER);
    for (; step; step = GetWindow(step, GW_HWNDPREV)) {
        if (IsWindowEnabled(step) && IsWindowVisible(step) && OwnedThrough(step, window))
            return step;
    }
    return nullptr;
}
