/*
 * Implements forms with their creation, placement, ownership, activation and modal running, plus
 * frames and scroll boxes. A form's life is guided by m_formState and by the events fired around
 * each change. ShowModal shows the form, disables its owner and spins a nested event loop until
 * SetModalResult wakes it; CloseModal may then refuse the result and the loop goes on. Handlers
 * can destroy the form along the way, so the modal code watches it through a QPointer. TScrollBox
 * scrolls by moving its children, with m_position recording how far.
 */
#include "vcl/Forms.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QScreen>
#include <algorithm>

#include "AppObjects.h"
#include "vcl/ActnList.h"
#include "vcl/Application.h"
#include "vcl/CaptureLoss.h"
#include "vcl/Dispatcher.h"
#include "vcl/DragDrop.h"
#include "vcl/Menus.h"

TShortCut ShortCut(WORD key, TShiftState shift) {
    // Only the low byte of the key is kept; the modifiers are added as flags beside it, so Ctrl+A
    // is the code of A with scCtrl set.
    TShortCut result = key & 0xFF;
    if (shift & ssShift) result |= scShift;
    if (shift & ssCtrl) result |= scCtrl;
    if (shift & ssAlt) result |= scAlt;
    return result;
}

TShortCut ShortCutOfKeyMessage(const TMessage& message) {
    return ShortCut(WORD(message.WParam), KeyDataToShiftState(message.LParam));
}

TRect CentredOver(const TRect& over, int width, int height) {
    // A width of 320 over 0 to 1000 gives 340 to 660. A window wider than the area starts left of
    // it, which KeepInside corrects for the form.
    const int left = over.left + (over.right - over.left - width) / 2;
    const int top = over.top + (over.bottom - over.top - height) / 2;
    return TRect{left, top, left + width, top + height};
}

TRect KeepInside(const TRect& bounds, const TRect& area) {
    int dx = 0;
    int dy = 0;
    // Right and bottom are corrected first and left and top last, so an oversized window keeps its
    // top left corner in view. In an area of 0 to 800, 600 to 1000 moves to 400 to 800, while -100
    // to 900 ends at 0 to 1000.
    if (bounds.right > area.right) dx = area.right - bounds.right;
    if (bounds.bottom > area.bottom) dy = area.bottom - bounds.bottom;
    if (bounds.left + dx < area.left) dx = area.left - bounds.left;
    if (bounds.top + dy < area.top) dy = area.top - bounds.top;
    return TRect{bounds.left + dx, bounds.top + dy, bounds.right + dx, bounds.bottom + dy};
}

TCustomForm* GetParentForm(TControl* control) {
    if (!control) return nullptr;
    while (control->Parent()) control = control->Parent();
    // Null when the topmost parent is not a form. A form placed inside another one yields the
    // outer form.
    return qobject_cast<TCustomForm*>(control);
}

// ---- TCustomForm ----

TCustomForm::TCustomForm(TComponent* owner)
    : TWinControl(owner), m_icon(std::make_unique<TIcon>()) {
    setWindowFlag(Qt::Window);
    SetVisible(false);
    SetBounds(0, 0, 320, 240);
    // A form keeps its own font, also when it is placed inside another control.
    SetParentFont(false);
    // Forms live under the application object: it watches their input and runs their idle work.
    static_cast<void>(static_cast<TApplication*>(Application));
    Screen->AddForm(this);
}

TCustomForm::~TCustomForm() {
    // A running modal loop is told to exit first. The pointer refers to a loop on RunModalLoop's
    // stack, which ends by itself once control returns there.
    WakeModalLoop();
    m_modalLoop = nullptr;
    Destroying();
    // An exception leaving a destructor would end the program, so a failing OnDestroy is reported
    // here.
    try {
        DoDestroy();
    } catch (...) {
        ApplicationHandleException(this, std::current_exception());
    }
    // Comes after OnDestroy, whose handler may still use the form's components.
    DestroyComponents();
    // The screen and the application may already be gone when a form dies late during shutdown,
    // hence the null tests.
    if (TScreen* screen = ExistingScreen()) screen->RemoveForm(this);
    if (TApplication* application = ExistingApplication()) application->FormDestroyed(this);
}

void TCustomForm::AfterConstruction() {
    if (m_created) return;
    // Set before OnCreate runs: a handler that calls Show comes back here and must not fire the
    // event again.
    m_created = true;
    m_formState &= ~TFormState{fsCreating};
    DoCreate();
}

void TCustomForm::DoCreate() {
    if (OnCreate) OnCreate(this);
}

void TCustomForm::DoDestroy() {
    if (OnDestroy) OnDestroy(this);
}

void TCustomForm::DoShow() {
    if (OnShow) OnShow(this);
}

void TCustomForm::DoHide() {
    if (OnHide) OnHide(this);
}

void TCustomForm::DoClose(TCloseAction& action) {
    if (OnClose) OnClose(this, action);
}

void TCustomForm::Activate() {
    if (OnActivate) OnActivate(this);
}

void TCustomForm::Deactivate() {
    if (OnDeactivate) OnDeactivate(this);
}

void TCustomForm::Show() {
    // Makes sure OnCreate has run before the form's first OnShow.
    AfterConstruction();
    PlaceOnFirstShow();
    // The right owner may have changed since the window was made, for instance with the active
    // form, so it is chosen again at each show.
    if (EffectivePopupMode() != pmNone) UpdatePopupOwner();
    SetVisible(true);
    raise();
    activateWindow();
}

void TCustomForm::Hide() {
    SetVisible(false);
}

// The first show places the form as Position asks (centred in the screen's work area or over
// the main form), inside the work area of the monitor it lands on.
void TCustomForm::PlaceOnFirstShow() {
    if (m_placed) return;
    // Set whatever Position says: later shows leave the form where the user or the program has put
    // it.
    m_placed = true;
    TRect over{};
    if (m_position == poScreenCenter) {
        over = Screen->WorkAreaRect();
    } else if (m_position == poMainFormCenter || m_position == poOwnerFormCenter) {
        TCustomForm* form = m_position == poOwnerFormCenter ? dynamic_cast<TCustomForm*>(Owner())
                                                            : Application->MainForm();
        // Without a usable owner form the main form stands in, and the main form itself is centred
        // in the work area.
        if (!form || form == this) form = Application->MainForm();
        over = form && form != this ? form->BoundsRect() : Screen->WorkAreaRect();
    } else {
        return;
    }
    const TRect centred = CentredOver(over, Width(), Height());
    const TRect placed = KeepInside(centred, Screen->WorkAreaOf(centred));
    SetBounds(placed.left, placed.top, Width(), Height());
}

namespace {

Qt::WindowStates QtWindowState(TWindowState state) {
    // Indexed by the state, so the order must stay normal, minimized, maximized.
    const Qt::WindowStates states[] = {Qt::WindowNoState, Qt::WindowMinimized, Qt::WindowMaximized};
    return states[state];
}

}  // namespace

// A window manager reads a window's state when it takes the window over: a form shown maximized
// or minimized asks for its state before its window is mapped.
void TCustomForm::UpdateShowing() {
    if (isWindow() && Visible() && !Showing() && m_windowState != wsNormal) {
        HandleNeeded();
        RequestShowState(m_windowState);
    }
    TWinControl::UpdateShowing();
}

void TCustomForm::RequestShowState(TWindowState state) {
    setWindowState(QtWindowState(state));
}

void TCustomForm::CMShowingChanged(TMessage&) {
    if (Showing()) {
        // The flag changes before OnShow or OnHide fires, so a handler already sees the new state.
        m_formState |= fsVisible;
        DoShow();
    } else {
        m_formState &= ~TFormState{fsVisible};
        DoHide();
    }
}

void TCustomForm::SetWindowState(TWindowState value) {
    // On a form that is not showing the state is only remembered; UpdateShowing asks for it when
    // the form appears.
    m_windowState = value;
    if (Showing()) setWindowState(QtWindowState(value));
}

// ---- owner window, frame and enabling ----

TPopupMode TCustomForm::EffectivePopupMode() const {
    // A mode set on the form wins. Only a modal form without one falls back to the application's
    // mode, so the result can change while ShowModal runs.
    if (m_popupMode != pmNone || !(m_formState & fsModal)) return m_popupMode;
    return Application->ModalPopupMode();
}

HWND TCustomForm::PopupOwnerWindow() {
    // Filters out the form itself, since a window cannot own itself.
    const auto other = [this](TCustomForm* form) { return form && form != this ? form : nullptr; };
    switch (EffectivePopupMode()) {
        case pmNone:
            return Application->Handle();
        case pmAuto: {
            // A modal form takes the application's active form window, any other form the screen's
            // active form. If that gives nothing or this very window, the main form is tried
            // below, then the application's window.
            const HWND active =
                (m_formState & fsModal)
                    ? Application->ActiveFormHandle()
                    : (other(Screen->ActiveForm()) ? Screen->ActiveForm()->Handle() : nullptr);
            if (active && active != Handle()) return active;
            break;
        }
        case pmExplicit:
            if (TCustomForm* parent = other(m_popupParent)) return parent->Handle();
            break;
    }
    TCustomForm* mainForm = other(Application->MainForm());
    return mainForm ? mainForm->Handle() : Application->Handle();
}

void TCustomForm::SetWindowOwner(HWND owner) {
    // For a top-level window this index sets the owner, not a parent: the form stays above its
    // owner and is not clipped by it.
    SetWindowLongPtr(Handle(), GWLP_HWNDPARENT, LONG_PTR(HandleNumber(owner)));
}

void TCustomForm::UpdatePopupOwner() {
    if (!Parent()) SetWindowOwner(PopupOwnerWindow());
}

void TCustomForm::CreateWnd() {
    TWinControl::CreateWnd();
    UpdatePopupOwner();
}

void TCustomForm::SetPopupMode(TPopupMode value) {
    if (m_popupMode == value) return;
    m_popupMode = value;
    // Without a handle there is nothing to change yet; CreateWnd picks the owner when the window
    // is made.
    if (HandleAllocated()) UpdatePopupOwner();
}

void TCustomForm::SetPopupParent(TCustomForm* value) {
    m_popupParent = value;
    // Naming a parent switches to explicit mode. Clearing it keeps that mode, and PopupOwnerWindow
    // then falls back to the main form.
    if (value) m_popupMode = pmExplicit;
    if (HandleAllocated()) UpdatePopupOwner();
}

HWND TCustomForm::DisableModalOwner() {
    const HWND owner = GetWindow(Handle(), GW_OWNER);
    // Null means nothing was disabled here. An owner that was already disabled is left out on
    // purpose, or the end of this modal run would enable a window that something else holds
    // disabled.
    if (!owner || owner == Application->Handle() || !IsWindowEnabled(owner)) return nullptr;
    EnableWindow(owner, false);
    return owner;
}

void TCustomForm::SetBorderStyle(TFormBorderStyle value) {
    if (m_borderStyle == value) return;
    m_borderStyle = value;
    ApplyBorderStyle();
}

void TCustomForm::SetDrawsOwnFrame(bool value) {
    if (m_drawsOwnFrame == value) return;
    m_drawsOwnFrame = value;
    ApplyBorderStyle();
}

void TCustomForm::ApplyBorderStyle() {
    if (!isWindow()) return;
    static const Qt::WindowFlags kFlags[] = {Qt::Window | Qt::FramelessWindowHint,
                                             Qt::Window,
                                             Qt::Window,
                                             Qt::Dialog,
                                             Qt::Tool,
                                             Qt::Tool};
    // Indexed by the border style, so the table must follow the enum's order.
    Qt::WindowFlags flags = kFlags[m_borderStyle];
    if (m_drawsOwnFrame) flags |= Qt::FramelessWindowHint;
    // Qt hides a window whose flags change and makes it anew; the form stays as it was, where
    // it was.
    const bool wasShown = isVisible();
    const TRect bounds = BoundsRect();
    setWindowFlags(flags);
    if (wasShown) QWidget::show();
    SetBoundsRect(bounds);
    UpdateWidgetBounds();
    // The new flags take the Qt window's transient parent away: give it back.
    if (HandleAllocated()) SetWindowOwner(GetWindow(Handle(), GW_OWNER));
}

void TCustomForm::SetIcon(TIcon* value) {
    if (value) {
        // The form keeps its own icon object and only copies into it; the caller keeps the one
        // passed in.
        m_icon->Assign(value);
    } else {
        m_icon->SetHandle(nullptr);
    }
}

void TCustomForm::SetAlphaBlend(bool value) {
    m_alphaBlend = value;
    ApplyOpacity();
}

void TCustomForm::SetAlphaBlendValue(int value) {
    // Kept also while blending is off, so switching it on later uses the last value. 128 gives an
    // opacity of about 0.5.
    m_alphaBlendValue = std::clamp(value, 0, 255);
    ApplyOpacity();
}

void TCustomForm::ApplyOpacity() {
    setWindowOpacity(m_alphaBlend ? m_alphaBlendValue / 255.0 : 1.0);
}

// Windows keeps a disabled owner window's controls looking as they were; Qt's own disabling
// would grey every Qt-drawn editor of a form while a modal form it owns runs. So a top-level
// form stays enabled for Qt, and the application holds back its input while it is disabled.
void TCustomForm::SetEnabled(bool value) {
    if (!isWindow()) return TWinControl::SetEnabled(value);
    // Qt's disabling takes the focus from the form's control; it keeps it, as on Windows.
    const QPointer<QWidget> focus = QWidget::focusWidget();
    TWinControl::SetEnabled(value);
    // Still enabled for Qt means there is nothing to undo. Otherwise only Qt's side is switched
    // back on, and the focus is returned if the disabling moved it.
    if (QWidget::isEnabled()) return;
    QWidget::setEnabled(true);
    if (focus && QWidget::focusWidget() != focus) focus->setFocus(Qt::OtherFocusReason);
}

bool TCustomForm::CloseQuery() {
    bool canClose = true;
    if (OnCloseQuery) OnCloseQuery(this, canClose);
    return canClose;
}

void TCustomForm::Close() {
    if (m_formState & fsModal) {
        // A modal form is not closed here: the result wakes RunModalLoop, and CloseModal then asks
        // CloseQuery and OnClose. Asking here as well would fire both events twice.
        SetModalResult(mrCancel);
        return;
    }
    if (!CloseQuery()) return;
    TCloseAction action = caHide;
    DoClose(action);
    if (action == caNone) return;
    // For the main form every action except caNone ends the application, even caMinimize.
    if (Application->MainForm() == this) {
        Application->Terminate();
    } else if (action == caHide) {
        Hide();
    } else if (action == caMinimize) {
        SetWindowState(wsMinimized);
    } else {
        Release();
    }
}

void TCustomForm::Release() {
    // Posted rather than deleted at once, so a form may release itself from one of its own
    // handlers and still return from it.
    PostMessage(Handle(), CM_RELEASE, 0, 0);
}

// The message came through WindowProc, which hooks (a skin) may have replaced, and they go on
// after this handler returns: the form goes once the message is back from all of them.
void TCustomForm::CMRelease(TMessage&) {
    // The QPointer covers a form destroyed before the queued call runs; deleting null does
    // nothing.
    AfterQueuedMessage([form = QPointer<TCustomForm>(this)] { delete form.data(); });
}

void TCustomForm::SetModalResult(TModalResult value) {
    m_modalResult = value;
    // A result set before the loop starts, for example in OnShow, has no loop to wake;
    // RunModalLoop sees it and does not wait.
    if (value != mrNone) WakeModalLoop();
}

void TCustomForm::WakeModalLoop() {
    if (m_modalLoop) m_modalLoop->exit();
}

namespace {

// The owner window a modal loop disabled, enabled again when the loop ends however it ends
// (the window may be gone by then: its handle then finds nothing).
class TModalOwnerLock {
public:
    TModalOwnerLock() = default;
    TModalOwnerLock(const TModalOwnerLock&) = delete;
    TModalOwnerLock& operator=(const TModalOwnerLock&) = delete;
    ~TModalOwnerLock() { Release(); }
    void Hold(HWND window) { m_window = window; }
    // May be called early and again by the destructor: the handle is cleared, so the window is
    // enabled only once.
    void Release() {
        if (m_window) EnableWindow(m_window, true);
        m_window = nullptr;
    }

private:
    HWND m_window = nullptr;
};

}  // namespace

int TCustomForm::ShowModal() {
    if (Visible() || !Enabled() || (m_formState & fsModal))
        throw EInvalidOperation("Cannot make a visible window modal");
    // A running drag would go on swallowing the mouse input that the modal form needs.
    CancelDrag();
    CancelCapture();
    // Read before the form is shown, since showing it changes the active window.
    const HWND activeBefore = GetActiveWindow();
    m_formState |= fsModal;
    setWindowModality(Qt::ApplicationModal);
    Application->ModalStarted(this);
    QPointer<TCustomForm> alive(this);
    // Cleared before Show, so a result set by OnShow counts and one from an earlier run does not.
    m_modalResult = mrNone;
    TModalOwnerLock ownerLock;
    try {
        Show();
        // Only after Show, which chooses the owner through UpdatePopupOwner; disabling earlier
        // could hit the wrong window.
        ownerLock.Hold(DisableModalOwner());
        RunModalLoop();
    } catch (...) {
        // The owner is enabled before the form hides, here and on the normal path: with a disabled
        // owner, Windows would activate some other window instead.
        ownerLock.Release();
        if (alive) EndModal();
        throw;
    }
    ownerLock.Release();
    // The form was destroyed while modal, so no member may be touched any more.
    if (!alive) return mrCancel;
    // Copied before the handlers below run, since they may change it.
    const TModalResult result = m_modalResult;
    Perform(CM_DEACTIVATE, 0, 0);
    // The window that was active before comes back, unless the user went elsewhere meanwhile.
    const bool wasActive = GetActiveWindow() == Handle();
    EndModal();
    if (wasActive && activeBefore && IsWindowVisible(activeBefore) && IsWindowEnabled(activeBefore))
        SetActiveWindow(activeBefore);
    return result;
}

void TCustomForm::EndModal() {
    Hide();
    setWindowModality(Qt::NonModal);
    m_formState &= ~TFormState{fsModal};
    Application->ModalEnded(this);
}

// Runs until a result stays set (CloseQuery and OnClose may take it back) or the form dies.
void TCustomForm::RunModalLoop() {
    QPointer<TCustomForm> alive(this);
    for (;;) {
        // A result that is already set skips the wait and goes straight to CloseModal.
        if (m_modalResult == mrNone && !Application->Terminated()) {
            QEventLoop loop;
            m_modalLoop = &loop;
            struct TLoopEnd {
                QPointer<TCustomForm>& form;
                ~TLoopEnd() {
                    // The loop object is about to go out of scope, also when an exception passes,
                    // so the form must not keep its address. The form may be dead by then, which
                    // the QPointer shows.
                    if (form) form->m_modalLoop = nullptr;
                }
            } end{alive};
            loop.exec(QEventLoop::DialogExec);
            if (!alive) return;
        }
        // Ending the application overrides whatever result was set.
        if (Application->Terminated()) m_modalResult = mrCancel;
        if (m_modalResult == mrNone) continue;
        CloseModal();
        // CloseModal has put the result back to mrNone if the form refused to close, and then the
        // wait starts again.
        if (!alive || m_modalResult != mrNone) return;
    }
}

void TCustomForm::CloseModal() {
    // A refusal by CloseQuery keeps caNone, so OnClose is not called and the result is taken back
    // below.
    TCloseAction action = caNone;
    if (CloseQuery()) {
        action = caHide;
        DoClose(action);
    }
    if (action == caNone) m_modalResult = mrNone;
    // Release only posts a message, so ShowModal can still read the result and finish with a
    // living form.
    if (action == caFree) Release();
}

void TCustomForm::CMDialogKey(TMessage& message) {
    // GetKeyState is negative while a key is down. Ctrl+Tab, Alt+Tab and the other dialog keys
    // keep their usual handling.
    if (message.WParam != VK_TAB || GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0)
        return TWinControl::Dispatch(message);
    const bool forward = GetKeyState(VK_SHIFT) >= 0;
    TWinControl* focused = FindFocusedControl();
    // A focused control in another form is no starting point, so the search begins without one.
    if (focused && GetParentForm(focused) != this) focused = nullptr;
    if (TWinControl* next = FindNextControl(focused, forward, true, false)) {
        next->HandleNeeded();
        // As the keyboard gives it: an editor entered this way selects its text.
        next->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    }
    // Tab counts as handled even if there is no control to move to.
    message.Result = 1;
}

void TCustomForm::SetActiveControl(TWinControl* control) {
    m_activeControl = control;
    // In an inactive form the control is only remembered; SetActive gives it the focus when the
    // form is activated.
    if (control && m_active && control->CanFocus()) control->SetFocus();
}

void TCustomForm::SetActive(bool active) {
    // Also absorbs the window system's own deactivate notice for a form that was already
    // deactivated below, so its events fire once.
    if (m_active == active) return;
    m_active = active;
    if (active) {
        // The window system tells the new window first; the forms hear it as Windows tells
        // them: the form losing the activation before the one gaining it.
        TCustomForm* previous = Screen->ActiveForm();
        if (previous && previous != this && previous->m_active) previous->SetActive(false);
        m_formState |= fsActivated;
        Screen->FormActivated(this);
        Perform(CM_ACTIVATE, 0, 0);
        Activate();
        if (m_activeControl && m_activeControl->CanFocus()) m_activeControl->SetFocus();
    } else {
        Perform(CM_DEACTIVATE, 0, 0);
        Deactivate();
    }
}

bool TCustomForm::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate) {
        // Exceptions from the activation handlers are reported here and do not pass through Qt;
        // the base class still gets the event.
        try {
            SetActive(event->type() == QEvent::WindowActivate);
        } catch (...) {
            ApplicationHandleException(this, std::current_exception());
        }
    }
    return TWinControl::event(event);
}

bool TCustomForm::IsShortCut(TMessage& message) {
    bool handled = false;
    if (OnShortCut) OnShortCut(message, handled);
    if (handled) return true;
    const TShortCut shortCut = ShortCutOfKeyMessage(message);
    // The first taker wins: OnShortCut, then popup menus, then action lists, and F1 help last, so
    // a menu or action can claim F1 for itself.
    return PopupMenusShortCut(this, shortCut) || ActionListsShortCut(this, shortCut) ||
           HelpKey(message);
}

bool TCustomForm::HelpKey(const TMessage& message) {
    // Modifier flags are part of the value, so only a plain F1 matches, not Shift+F1.
    if (!OnHelp || ShortCutOfKeyMessage(message) != VK_F1) return false;
    bool callHelp = true;
    OnHelp(HELP_CONTEXT, 0, callHelp);
    return true;
}

// ---- TFrame ----

TFrame::TFrame(TComponent* owner) : TWinControl(owner) {
    SetControlStyle(ControlStyle() | csAcceptsControls);
    SetBounds(0, 0, 320, 240);
}

// ---- TScrollBox ----

namespace {
constexpr int kScrollLine = 8;
}

TScrollBox::TScrollBox(TComponent* owner) : TWinControl(owner) {
    SetControlStyle(ControlStyle() | csAcceptsControls);
    SetBounds(0, 0, 185, 41);
}

void TScrollBox::SetAutoScroll(bool value) {
    if (m_autoScroll == value) return;
    m_autoScroll = value;
    UpdateScrollBars();
}

void TScrollBox::AlignControls(TControl* control, TRect& rect) {
    TWinControl::AlignControls(control, rect);
    UpdateScrollBars();
}

// The content's right and bottom edges in unscrolled client coordinates.
QPoint TScrollBox::ContentExtent() const {
    // Children sit at scrolled positions, so the scroll offset is added back: a child at -20 that
    // is 100 wide, scrolled by 30, ends at 110.
    QPoint extent;
    for (int i = 0; i < ControlCount(); ++i) {
        const TControl* child = Controls(i);
        if (!child->Visible()) continue;
        extent.setX(std::max(extent.x(), child->Left() + child->Width() + m_position.x()));
        extent.setY(std::max(extent.y(), child->Top() + child->Height() + m_position.y()));
    }
    return extent;
}

void TScrollBox::UpdateScrollBars() {
    // Setting a bar can resize the client area and realign the children, which leads back here
    // through AlignControls; the flag stops that recursion.
    if (m_updating) return;
    m_updating = true;
    const QPoint extent = m_autoScroll ? ContentExtent() : QPoint();
    // Twice: a bar that appears narrows the client area, which may call for the other one.
    for (int pass = 0; pass < 2; ++pass) {
        for (int bar : {SB_HORZ, SB_VERT}) {
            SCROLLINFO info;
            info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
            // The range includes its last value, hence the minus one. An extent of 300 gives 0 to
            // 299, and with a page of 100 the last position is 200, the same limit that ScrollTo
            // applies.
            info.nMax = std::max((bar == SB_HORZ ? extent.x() : extent.y()) - 1, 0);
            info.nPage = UINT(bar == SB_HORZ ? ClientWidth() : ClientHeight());
            info.nPos = bar == SB_HORZ ? m_position.x() : m_position.y();
            SetScrollInfo(bar, info, true);
        }
    }
    m_updating = false;
    // The bars may have limited the position to their new range, so the children follow what the
    // bars now hold.
    ScrollTo(QPoint(ScrollInfo(SB_HORZ).nPos, ScrollInfo(SB_VERT).nPos));
}

void TScrollBox::ScrollTo(QPoint position) {
    const QPoint extent = ContentExtent();
    // Callers may pass values outside the range, as Scrolled does; content smaller than the client
    // area allows only 0.
    position.setX(std::clamp(position.x(), 0, std::max(extent.x() - ClientWidth(), 0)));
    position.setY(std::clamp(position.y(), 0, std::max(extent.y() - ClientHeight(), 0)));
    // Old minus new: scrolling down by 8 gives -8, which moves the children up.
    const QPoint delta = m_position - position;
    if (delta.isNull()) return;
    m_position = position;
    // Each SetBounds below could otherwise trigger a realign and a new extent while only some of
    // the children have moved.
    m_updating = true;
    DisableAlign();
    for (int i = 0; i < ControlCount(); ++i) {
        TControl* child = Controls(i);
        child->SetBounds(child->Left() + delta.x(), child->Top() + delta.y(), child->Width(),
                         child->Height());
    }
    // Cleared before aligning resumes, so a realign caused by EnableAlign can update the bars
    // again, now with all children moved.
    m_updating = false;
    EnableAlign();
    for (int bar : {SB_HORZ, SB_VERT}) {
        SCROLLINFO info;
        info.fMask = SIF_POS;
        info.nPos = bar == SB_HORZ ? position.x() : position.y();
        SetScrollInfo(bar, info, true);
    }
    Invalidate();
}

void TScrollBox::ScrollInView(TControl* control) {
    // Only direct children qualify, because their bounds are already in this box's client
    // coordinates.
    if (!control || control->Parent() != this) return;
    QPoint target = m_position;
    const TRect bounds = control->BoundsRect();
    if (bounds.left < 0) target.rx() += bounds.left;
    // Scrolls just far enough: a right edge at 130 in a client width of 100 adds 30.
    if (bounds.right > ClientWidth()) target.rx() += bounds.right - ClientWidth();
    if (bounds.top < 0) target.ry() += bounds.top;
    if (bounds.bottom > ClientHeight()) target.ry() += bounds.bottom - ClientHeight();
    ScrollTo(target);
}

void TScrollBox::Scrolled(int bar, TMessage& message) {
    const int page = bar == SB_HORZ ? ClientWidth() : ClientHeight();
    int position = bar == SB_HORZ ? m_position.x() : m_position.y();
    switch (LOWORD(message.WParam)) {
        case SB_LINEUP:
            position -= kScrollLine;
            break;
        case SB_LINEDOWN:
            position += kScrollLine;
            break;
        case SB_PAGEUP:
            position -= page;
            break;
        case SB_PAGEDOWN:
            position += page;
            break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK:
            // The thumb messages carry the thumb's position in the high word.
            position = HIWORD(message.WParam);
            break;
        case SB_TOP:
            position = 0;
            break;
        case SB_BOTTOM:
            // Larger than the last valid position; ScrollTo brings it back to the extent less the
            // client size.
            position = bar == SB_HORZ ? ContentExtent().x() : ContentExtent().y();
            break;
        default:
            return;
    }
    ScrollTo(bar == SB_HORZ ? QPoint(position, m_position.y()) : QPoint(m_position.x(), position));
}
