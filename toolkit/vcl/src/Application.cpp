/*
 * Holds the program's application, screen and mouse objects and drives its main loop. The
 * application and the screen are made on first use through their accessors and deleted by
 * DoneApplication. As an event filter on the Qt application, TApplication sees input before the
 * widgets do: it refuses input to disabled forms, picks the cursor and feeds the hint timers. Idle
 * work hangs on the event dispatcher's signal that it is about to wait. The screen keeps the list
 * of forms, which the idle updates, Minimize and the lookup of forms by name walk through.
 */
#include "vcl/Application.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCursor>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QThread>
#include <algorithm>
#include <limits>

#include "AppObjects.h"
#include "CursorTarget.h"
#include "vcl/ActnList.h"
#include "vcl/CaptureLoss.h"
#include "vcl/Dispatcher.h"
#include "vcl/DragDrop.h"
#include "vcl/GlobalLoading.h"
#include "vcl/StockClasses.h"
#include "vcl/SysUtils.h"

// Optional start-up hook. Initialize runs it after the stock classes are registered, so it can
// already find them by name.
std::function<void()> InitProc;

namespace {

TApplication* g_application = nullptr;
TScreen* g_screen = nullptr;
TMouse g_mouse;

constexpr LPARAM kHitClient = 1;
constexpr int kHintCursorMargin = 16;

// The control whose hint shows for `control`: the first, going up, with ShowHint.
TControl* HintControlOf(TControl* control) {
    while (control && !control->ShowHint()) control = control->Parent();
    return control;
}

// A control's hint text: its own, else its nearest parent's that has one.
QString HintTextOf(TControl* control) {
    for (; control; control = control->Parent()) {
        if (!control->Hint().isEmpty()) return control->Hint();
    }
    return {};
}

// The deepest control at a windowed control's client point (a windowless child, or itself).
TControl* ControlUnder(TWinControl* windowed, QPoint local) {
    if (TControl* child = windowed->ControlAtPos(local, true)) return child;
    return windowed;
}

// The windowed control a Qt widget belongs to.
TWinControl* WindowedControlOf(QObject* object) {
    // A plain Qt widget inside a control counts as that control; objects that are not widgets give
    // null.
    for (auto* widget = qobject_cast<QWidget*>(object); widget; widget = widget->parentWidget()) {
        if (auto* control = qobject_cast<TWinControl*>(widget)) return control;
    }
    return nullptr;
}

// The cursor a control asks for: the screen's when it sets one, else the first control's from
// `control` up whose Cursor is not crDefault.
TCursor CursorFor(TControl* control) {
    if (Screen->Cursor() != crDefault) return Screen->Cursor();
    for (; control; control = control->Parent()) {
        if (control->Cursor() != crDefault) return control->Cursor();
    }
    return crDefault;
}

// Qt sends ShortcutOverride and ContextMenu as events of their own beside the key or button event,
// so they are listed too. Events not listed, such as painting, still reach a disabled form.
bool IsInput(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::ContextMenu:
            return true;
        default:
            return false;
    }
}

// Whether the object is a widget on a disabled top-level form (which takes no input).
bool OnDisabledForm(QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    // Looks at the top-level window only. Qt's own windows, a message box for one, are not
    // TCustomForm and keep their input.
    auto* form = widget ? qobject_cast<TCustomForm*>(widget->window()) : nullptr;
    return form && !form->Enabled();
}

// A press on a disabled form asks it for its cursor with HTERROR and the button-down message, as
// the window system does, so the form can bring forward the window it waits for.
void RefusedPress(QObject* watched, QEvent* event) {
    // The unchecked casts hold only because eventFilter calls this after OnDisabledForm has found
    // a widget on a form.
    auto* form = static_cast<TCustomForm*>(static_cast<QWidget*>(watched)->window());
    const auto button = static_cast<QMouseEvent*>(event)->button();
    const UINT message = button == Qt::RightButton    ? WM_RBUTTONDOWN
                         : button == Qt::MiddleButton ? WM_MBUTTONDOWN
                                                      : WM_LBUTTONDOWN;
    // HTERROR is negative, so WORD cuts it to the low 16 bits before it is packed with the message
    // number in the high word.
    form->Perform(WM_SETCURSOR, WPARAM(HandleNumber(form->Handle())),
                  MAKELPARAM(WORD(HTERROR), message));
}

// Asks the window under the mouse for its cursor (WM_SETCURSOR); a window that does not answer
// gets the cursor of the control under the mouse.
// A window that hit-tests its mouse input is asked with the hit code of the point; outside
// its client area an unanswered request shows the arrow.
void UpdateCursor(TWinControl* windowed, QPoint local, QPoint screen) {
    const TCursorTarget target(windowed);
    // The point goes out in screen coordinates, as WM_NCHITTEST expects, while `local` serves the
    // search for the child control below.
    const LRESULT hit = windowed->HitTestsMouse()
                            ? windowed->Perform(WM_NCHITTEST, 0, MAKELPARAM(screen.x(), screen.y()))
                            : kHitClient;
    const LRESULT answered = windowed->Perform(
        WM_SETCURSOR, WPARAM(HandleNumber(windowed->Handle())), MAKELPARAM(hit, WM_MOUSEMOVE));
    if (answered != 0) return;
    if (hit != kHitClient) return void(SetCursor(Screen->Cursors(crDefault)));
    SetCursor(Screen->Cursors(CursorFor(ControlUnder(windowed, local))));
}

}  // namespace

TApplication* ExistingApplication() {
    return g_application;
}

TScreen* ExistingScreen() {
    return g_screen;
}

// The pointer is assigned only after the constructor returns, so code that the constructor runs
// must not come back through this accessor.
TApplication* TApplicationAccess::operator->() const {
    if (!g_application) g_application = new TApplication(nullptr);
    return g_application;
}

TApplicationAccess::operator TApplication*() const {
    return operator->();
}

TScreen* TScreenAccess::operator->() const {
    if (!g_screen) g_screen = new TScreen(nullptr);
    return g_screen;
}

TScreenAccess::operator TScreen*() const {
    return operator->();
}

TMouse* TMouseAccess::operator->() const {
    return &g_mouse;
}

// The application goes first, so the components it owns are destroyed while the screen still
// exists. Using either accessor afterwards makes a new object.
void DoneApplication() {
    delete g_application;
    g_application = nullptr;
    delete g_screen;
    g_screen = nullptr;
}

// "Save|Saves the file" gives "Save" here and "Saves the file" from GetLongHint; without a bar
// both return the whole text.
QString GetShortHint(const QString& hint) {
    const qsizetype bar = hint.indexOf(u'|');
    return bar < 0 ? hint : hint.left(bar);
}

// Only the first bar splits: "A|B|C" gives "B|C".
QString GetLongHint(const QString& hint) {
    const qsizetype bar = hint.indexOf(u'|');
    return bar < 0 ? hint : hint.mid(bar + 1);
}

// ---- TApplication ----

TApplication::TApplication(TComponent* owner) : TComponent(owner) {
    SetName(QStringLiteral("Application"));
    m_handle = AllocateHWnd(TWndMethod(this, &TApplication::WndProc));
    // The handler captures this object, so the destructor has to withdraw it.
    SetApplicationExceptionHandler(
        [this](TObject* sender, std::exception_ptr error) { HandleException(sender, error); });
    m_hintTimer.setSingleShot(true);
    m_hintHideTimer.setSingleShot(true);
    connect(&m_hintTimer, &QTimer::timeout, this, [this] { HintTimerExpired(); });
    connect(&m_hintHideTimer, &QTimer::timeout, this, [this] { CancelHint(); });
    // A filter on the application object sees events of the main thread's objects before the
    // objects themselves do.
    if (QCoreApplication* application = QCoreApplication::instance())
        application->installEventFilter(this);
    WatchCaptureLoss();
    WatchDrags();
    ConnectIdle();
}

// The order matters. The exception handler and the filters go first so nothing calls into a
// half-destroyed object. The hint window was made without an owner and needs its own delete, after
// the components, since a form being destroyed may call CancelHint, which still touches it. The
// window handle goes last.
TApplication::~TApplication() {
    SetApplicationExceptionHandler(nullptr);
    RemoveMessageFilter(this);
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeEventFilter(this);
    Destroying();
    DestroyComponents();
    delete m_hintWindow;
    DeallocateHWnd(m_handle);
}

void TApplication::Initialize() {
    RegisterStockClasses();
    if (InitProc) InitProc();
}

// The first form reported here becomes the main form, the one Run shows. It is set before
// AfterConstruction, so code run from there already finds it.
void TApplication::FormCreated(TCustomForm* form) {
    if (!m_mainForm) m_mainForm = form;
    form->AfterConstruction();
}

void TApplication::FormDestroyed(TCustomForm* form) {
    std::erase(m_modalForms, form);
    if (m_hintControl && GetParentForm(m_hintControl) == form) CancelHint();
}

// Modal forms can nest, hence a list; Terminate goes through it to wake each loop.
void TApplication::ModalStarted(TCustomForm* form) {
    CancelHint();
    m_modalForms.emplace_back(form);
}

void TApplication::ModalEnded(TCustomForm* form) {
    std::erase(m_modalForms, form);
}

// ConnectIdle is tried again because the application object may have been made before Qt had an
// event dispatcher.
void TApplication::Run() {
    ConnectIdle();
    if (m_mainForm) m_mainForm->Show();
    while (!m_terminated) {
        HandleMessage();
        // processEvents leaves deferred deletions alone, so without this call objects given to
        // deleteLater would pile up for as long as the loop runs.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Forms placed inside a parent and hidden forms are passed over. Adding the flag to the present
// state keeps a maximized form maximized once it is restored.
void TApplication::Minimize() {
    for (int i = 0; i < Screen->FormCount(); ++i) {
        TCustomForm* form = Screen->Forms(i);
        if (!form->Parent() && form->Showing())
            form->setWindowState(form->windowState() | Qt::WindowMinimized);
    }
}

// Setting the flag is not enough: the loops may be asleep waiting for events and would not test it
// until the next one, so the modal loops and the dispatcher are woken.
void TApplication::Terminate() {
    m_terminated = true;
    for (const auto& form : m_modalForms) {
        if (form) form->WakeModalLoop();
    }
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        dispatcher->wakeUp();
}

// Returns once nothing is pending, whereas HandleMessage sleeps until something arrives, which is
// also what sets off the idle work.
void TApplication::ProcessMessages() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TApplication::HandleMessage() {
    ConnectIdle();
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

// The idle work runs whenever the main thread's event dispatcher is about to wait.
void TApplication::ConnectIdle() {
    // Safe to repeat: once connected it returns at once, and without an application or dispatcher
    // the flag stays false so that a later call tries again.
    if (m_idleConnected || !QCoreApplication::instance()) return;
    QAbstractEventDispatcher* dispatcher =
        QAbstractEventDispatcher::instance(QCoreApplication::instance()->thread());
    if (!dispatcher) return;
    connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] { Idle(); });
    m_idleConnected = true;
}

// OnIdle may ask for more idle time (Done false): the loop is woken at once to run it again.
void TApplication::Idle() {
    // An OnIdle handler that processes messages can bring the dispatcher to the point of waiting
    // again; the flag stops that from nesting.
    if (m_inIdle) return;
    m_inIdle = true;
    bool done = true;
    try {
        if (OnIdle) OnIdle(this, done);
        // Actions are updated only when OnIdle leaves `done` true, so a handler that keeps asking
        // for time also holds back the updates.
        if (done) UpdateActions();
    } catch (...) {
        // Nothing may escape into Qt's signal code. As all exceptions end here, the line that
        // clears m_inIdle is reached after a failure too.
        HandleException(this);
    }
    m_inIdle = false;
    // The empty timer call exists for its wake-up alone: once it has run, the dispatcher is about
    // to wait again and emits the signal anew.
    if (!done) QTimer::singleShot(0, this, [] {});
}

// The actions of every visible, enabled form.
void TApplication::UpdateActions() {
    // Reads the pointer directly, so an idle pass does not create the screen.
    if (!g_screen) return;
    // Works on guarded copies because an OnUpdate handler may destroy a form or activate one, and
    // FormActivated reorders the screen's list.
    std::vector<QPointer<TCustomForm>> forms;
    for (int i = 0; i < g_screen->FormCount(); ++i) forms.emplace_back(g_screen->Forms(i));
    for (const auto& form : forms) {
        if (form && form->Showing() && form->Enabled()) UpdateFormActions(form);
    }
}

HWND TApplication::Handle() {
    return m_handle;
}

// With no active window, as when another program is in front, falls back to the screen's last
// active form if it is still showing.
HWND TApplication::ActiveFormHandle() const {
    if (HWND active = GetActiveWindow()) return active;
    TCustomForm* form = g_screen ? g_screen->ActiveForm() : nullptr;
    return form && form->Showing() ? form->Handle() : nullptr;
}

bool TApplication::Active() const {
    return QCoreApplication::instance() && QApplication::activeWindow();
}

// Qt tells the application before its window; the active form hears it first, as on Windows.
// Losing activation also posts CM_DEACTIVATE to the application window, so message filters see
// it come through the queue.
void TApplication::ActivationChanged(bool active) {
    TCustomForm* form = g_screen ? g_screen->ActiveForm() : nullptr;
    if (!active && form && form->Active()) form->SetActive(false);
    if (!active) PostMessage(Handle(), CM_DEACTIVATE, 0, 0);
    const TNotifyEvent& handler = active ? OnActivate : OnDeactivate;
    if (handler) handler(this);
}

// Hooking the same hook twice keeps the first entry and its place in the order.
void TApplication::HookMainWindow(TWindowHook hook) {
    if (std::find(m_hooks.begin(), m_hooks.end(), hook) == m_hooks.end()) m_hooks.push_back(hook);
}

void TApplication::UnhookMainWindow(TWindowHook hook) {
    std::erase(m_hooks, hook);
}

// The hooks see the application window's messages first (the last hooked first); one that
// answers true has handled it.
void TApplication::WndProc(TMessage& message) {
    // A copy, so a hook may unhook itself or others; one removed during this message may still be
    // called for it.
    const std::vector<TWindowHook> hooks = m_hooks;
    for (auto it = hooks.rbegin(); it != hooks.rend(); ++it) {
        if ((*it)(message)) return;
    }
}

void TApplication::SetOnMessage(TApplicationMessageEvent handler) {
    m_onMessage = handler;
    if (!handler) {
        RemoveMessageFilter(this);
        return;
    }
    // The filter is registered under this object, the key that removal uses, and reads m_onMessage
    // anew for each message rather than keeping a copy.
    InstallMessageFilter(this, [this](TMsg& message, bool& handled) {
        if (m_onMessage) m_onMessage(message, handled);
    });
}

// Hands OnException an Exception in every case: other thrown types are wrapped with the text of
// ExceptionMessage. The outer try is needed because a throw from inside a catch handler is not
// caught by the handlers beside it. A null error does nothing.
void TApplication::HandleException(TObject* sender, std::exception_ptr error) {
    if (!error) return;
    const auto report = [&](const Exception& exception) {
        if (OnException) {
            OnException(sender, exception);
        } else {
            ShowException(exception);
        }
    };
    try {
        try {
            std::rethrow_exception(error);
        } catch (const Exception& exception) {
            report(exception);
        } catch (...) {
            report(Exception(ExceptionMessage(error)));
        }
    } catch (...) {
        // A failing OnException must not take the loop down with it.
    }
}

void TApplication::ShowException(const Exception& error) {
    QString message = error.Message();
    // "File not found" becomes "File not found."; an empty message stays empty.
    if (!message.isEmpty() && !message.endsWith(u'.')) message += u'.';
    auto* box = new QMessageBox(QMessageBox::Critical, m_title, message, QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // show rather than exec: the caller continues while the box is open, and the box deletes
    // itself when closed.
    box->show();
}

int TApplication::MessageBox(const QString& text, const QString& caption, UINT flags) {
    // The low hex digit of the flags selects the buttons and the next one the icon. MB_YESNO |
    // MB_ICONQUESTION is 0x24: 0x04 gives Yes and No, 0x20 the question icon. A button set not
    // tested below leaves OK alone.
    constexpr UINT kButtonsMask = 0x0F;
    constexpr UINT kIconMask = 0xF0;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    if ((flags & kButtonsMask) == MB_OKCANCEL) buttons = QMessageBox::Ok | QMessageBox::Cancel;
    if ((flags & kButtonsMask) == MB_YESNO) buttons = QMessageBox::Yes | QMessageBox::No;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (flags & kIconMask) {
        case MB_ICONERROR:
            icon = QMessageBox::Critical;
            break;
        case MB_ICONQUESTION:
            icon = QMessageBox::Question;
            break;
        case MB_ICONWARNING:
            icon = QMessageBox::Warning;
            break;
        case MB_ICONINFORMATION:
            icon = QMessageBox::Information;
            break;
        default:
            break;
    }
    QMessageBox box(icon, caption, text, buttons);
    box.exec();
    // A box closed without a clicked button counts as NoButton and so returns IDCANCEL, like
    // Cancel itself.
    switch (box.clickedButton() ? box.standardButton(box.clickedButton()) : QMessageBox::NoButton) {
        case QMessageBox::Ok:
            return IDOK;
        case QMessageBox::Yes:
            return IDYES;
        case QMessageBox::No:
            return IDNO;
        default:
            return IDCANCEL;
    }
}

// ---- hints ----

void TApplication::SetShowHint(bool value) {
    if (m_showHint == value) return;
    m_showHint = value;
    if (!value) CancelHint();
}

void TApplication::SetHint(const QString& value) {
    if (m_hint == value) return;
    m_hint = value;
    if (OnHint) OnHint(this);
}

THintWindow* TApplication::HintWindow() const {
    return m_hintActive ? m_hintWindow : nullptr;
}

// Leaves m_hintControl set, so a hint that timed out does not return while the mouse stays on the
// same control. Callers that want it to start over clear the pointer themselves, as the input
// filter does after a press.
void TApplication::CancelHint() {
    m_hintTimer.stop();
    m_hintHideTimer.stop();
    m_hintActive = false;
    if (m_hintWindow) m_hintWindow->ReleaseHandle();
}

// With both pointers cleared, the next mouse move counts as an arrival on a new control and sets
// the long hint and the pause afresh.
void TApplication::ForgetHintControl() {
    CancelHint();
    m_hintControl = nullptr;
    m_mouseControl = nullptr;
}

// Follows two things separately: the long hint changes with each new control under the mouse, even
// when pop-up hints are off, while the pop-up follows the nearest control with ShowHint. Null
// means the mouse is over none.
void TApplication::HintMouseMove(TControl* control, QPoint screenPos) {
    m_hintCursor = screenPos;
    if (control != m_mouseControl) {
        m_mouseControl = control;
        SetHint(GetLongHint(HintTextOf(control)));
    }
    TControl* hintControl = m_showHint ? HintControlOf(control) : nullptr;
    // Moving between children that share one ShowHint parent leaves the running pause or the
    // visible hint as it is.
    if (hintControl == m_hintControl) return;
    // Must be read before CancelHint, which clears m_hintActive.
    const bool wasShowing = m_hintActive;
    CancelHint();
    m_hintControl = hintControl;
    if (!hintControl) return;
    // Moving on from a showing hint normally takes the short pause; the control may ask for
    // another one (WParam: whether a hint was showing, LParam: the pause in ms to change).
    int pause = wasShowing ? m_hintShortPause : m_hintPause;
    hintControl->Perform(CM_HINTSHOWPAUSE, wasShowing ? 1 : 0, LPARAM(&pause));
    // The control may have written any number into the pause; a negative one counts as 0 and shows
    // the hint on the next pass of the loop.
    m_hintTimer.start(std::max(0, pause));
}

void TApplication::HintTimerExpired() {
    // Works the hint control out again, since ShowHint may have been switched off somewhere on the
    // way up during the pause.
    if (m_hintControl && m_hintControl == HintControlOf(m_mouseControl))
        ShowHintFor(m_hintControl, m_hintCursor);
}

// Shows the hint at once, without the pause. Both pointers are set so that later mouse moves over
// the same place do not start it again.
void TApplication::ActivateHint(QPoint cursorPos) {
    const POINT point{cursorPos.x(), cursorPos.y()};
    TWinControl* windowed = FindControl(WindowFromPoint(point));
    if (!windowed) return;
    TControl* control = HintControlOf(ControlUnder(windowed, windowed->ScreenToClient(cursorPos)));
    m_mouseControl = control;
    m_hintControl = control;
    if (control) ShowHintFor(control, cursorPos);
}

// Fills in the defaults, then lets the control change or refuse them through CM_HINTSHOW (a
// nonzero answer refuses), and then OnShowHint. The window is built from what they leave in
// `info`; an empty text shows nothing.
void TApplication::ShowHintFor(TControl* control, QPoint screenPos) {
    CancelHint();
    if (!m_showHint) return;
    THintInfo info;
    info.HintControl = control;
    info.HintPos = screenPos + QPoint(0, kHintCursorMargin);
    info.HintMaxWidth = Screen->Width();
    info.HintColor = m_hintColor;
    info.CursorRect = control->ClientRect();
    info.CursorPos = control->ScreenToClient(screenPos);
    info.HideTimeout = m_hintHidePause;
    info.HintStr = GetShortHint(HintTextOf(control));
    bool canShow = control->Perform(CM_HINTSHOW, 0, LPARAM(&info)) == 0;
    if (canShow && OnShowHint) OnShowHint(info.HintStr, canShow, info);
    if (!canShow || info.HintStr.isEmpty()) return;
    // Made for the first hint and reused from then on, so a HintWindowClass assigned later is not
    // picked up.
    if (!m_hintWindow) m_hintWindow = HintWindowClass(nullptr);
    m_hintWindow->SetColor(info.HintColor);
    TRect rect = m_hintWindow->CalcHintRect(info.HintMaxWidth, info.HintStr);
    // CalcHintRect supplies only a size, which is moved to HintPos. With the mouse at (100, 200)
    // the default position is (100, 216), and an 80 by 18 hint covers 100, 216 to 180, 234.
    rect = TRect{info.HintPos.x(), info.HintPos.y(), info.HintPos.x() + rect.right - rect.left,
                 info.HintPos.y() + rect.bottom - rect.top};
    m_hintWindow->ActivateHint(rect, info.HintStr);
    m_hintActive = true;
    // A time-out of 0 or less keeps the hint up until something cancels it.
    if (info.HideTimeout > 0) m_hintHideTimer.start(info.HideTimeout);
}

// A fresh press records the key and the modal window of that moment; repeats and the release are
// then compared with it. If Enter opens a modal window, its repeats and release find another modal
// window than the press did and are dropped, so they cannot act on the new window.
bool TApplication::KeyRestAcrossModal(const QKeyEvent& key) {
    const QWidget* modal = QApplication::activeModalWidget();
    if (key.type() == QEvent::KeyPress && !key.isAutoRepeat()) {
        m_heldKey = key.key();
        m_heldKeyModal = modal;
        // The guarded pointer stands beside the raw one because a new modal window may get the
        // address of a destroyed one and would then compare equal.
        m_heldKeyModalAlive = modal;
        m_heldKeySpent = false;
        return false;
    }
    if (m_heldKey == 0 || key.key() != m_heldKey) return false;
    const bool modalGone = m_heldKeyModal && !m_heldKeyModalAlive;
    // Once spent, the key stays spent until its release or a new press, even if the first modal
    // window becomes active again.
    m_heldKeySpent = m_heldKeySpent || modal != m_heldKeyModal || modalGone;
    const bool spent = m_heldKeySpent;
    if (key.type() == QEvent::KeyRelease && !key.isAutoRepeat()) m_heldKey = 0;
    return spent;
}

// Watches the program's input for hints and cursors: mouse moves follow the control under the
// mouse; presses, keys and the wheel end a hint. The rest of a key held while a modal window
// came or went is dropped (KeyRestAcrossModal).
bool TApplication::eventFilter(QObject* watched, QEvent* event) {
    try {
        const bool key = event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease;
        // Returning true drops the event. This comes before the test for a disabled form, so the
        // key's release is tracked even when that form would refuse it.
        if (key && KeyRestAcrossModal(*static_cast<QKeyEvent*>(event))) return true;
        if (IsInput(event->type()) && OnDisabledForm(watched)) {
            if (event->type() == QEvent::MouseButtonPress) RefusedPress(watched, event);
            return true;
        }
        switch (event->type()) {
            case QEvent::ApplicationActivate:
            case QEvent::ApplicationDeactivate:
                if (watched == QCoreApplication::instance())
                    ActivationChanged(event->type() == QEvent::ApplicationActivate);
                break;
            case QEvent::MouseMove: {
                TWinControl* windowed = WindowedControlOf(watched);
                // Moves over the hint window itself are ignored; otherwise it would become the
                // control under the mouse and cancel its own hint.
                if (!windowed || windowed == m_hintWindow) break;
                const auto* mouse = static_cast<QMouseEvent*>(event);
                // Goes through the global position because the event's own position is relative to
                // `watched`, which may be a widget inside the control.
                const QPoint screen = mouse->globalPosition().toPoint();
                const QPoint local = windowed->ScreenToClient(screen);
                // While a window holds the capture the cursor is left alone; the hints still
                // follow the mouse.
                if (GetCapture() == nullptr) UpdateCursor(windowed, local, screen);
                HintMouseMove(ControlUnder(windowed, local), screen);
                break;
            }
            case QEvent::Leave:
                // Only a top-level window counts: leaving an inner control usually leads to
                // another one, whose mouse moves take over.
                if (WindowedControlOf(watched) && WindowedControlOf(watched)->isWindow())
                    HintMouseMove(nullptr, QCursor::pos());
                break;
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
            case QEvent::KeyPress:
            case QEvent::Wheel:
                if (m_hintActive || m_hintTimer.isActive()) {
                    CancelHint();
                    m_hintControl = nullptr;
                }
                break;
            default:
                break;
        }
    } catch (...) {
        // An exception is reported and the event still goes on to its receiver, since the function
        // then returns false.
        HandleException(this);
    }
    return false;
}

// ---- THintWindow ----

THintWindowClass HintWindowClass = &NewHintWindow<THintWindow>;

THintWindow::THintWindow(TComponent* owner) : TCustomControl(owner) {
    setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
    // Keeps the active window active when a hint appears.
    setAttribute(Qt::WA_ShowWithoutActivating);
    SetVisible(false);
    SetColor(TColor(0x80000018));
}

// The margins must agree with paintEvent. A text of 100 by 14 gives a window of 106 by 16, in
// which painting starts at (2, 1) and has 102 by 14 to draw in. The lower limit of 1 keeps the
// wrapping width positive.
TRect THintWindow::CalcHintRect(int maxWidth, const QString& hint) {
    const QRect text =
        fontMetrics().boundingRect(QRect(0, 0, std::max(maxWidth, 1), 0), Qt::TextWordWrap, hint);
    return TRect{0, 0, text.width() + 6, text.height() + 2};
}

void THintWindow::ActivateHint(const TRect& rect, const QString& hint) {
    SetCaption(hint);
    // Placed before it is shown, so it does not flash up at its old position. The Invalidate below
    // redraws a window that was already visible.
    SetBounds(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    SetVisible(true);
    Invalidate();
}

// Only hides the window; the object is kept for the next hint.
void THintWindow::ReleaseHandle() {
    SetVisible(false);
}

void THintWindow::paintEvent(QPaintEvent* event) {
    TCustomControl::paintEvent(event);
    QPainter painter(this);
    painter.setPen(Qt::black);
    painter.drawText(QRect(2, 1, Width() - 4, Height() - 2), Qt::TextWordWrap, Caption());
}

// ---- TScreen ----

namespace {

// Form files find other forms (fixups into them, unique form names) among the screen's forms.
TComponent* FindScreenForm(const QString& name) {
    // Uses ExistingScreen so that a name lookup does not create the screen.
    const TScreen* screen = ExistingScreen();
    if (!screen) return nullptr;
    for (int index = 0; index < screen->FormCount(); ++index) {
        TCustomForm* form = screen->Forms(index);
        if (SameText(form->Name(), name)) return form;
    }
    return nullptr;
}

}  // namespace

TScreen::TScreen(TComponent* owner) : TComponent(owner) {
    SetName(QStringLiteral("Screen"));
    RegisterFindGlobalComponentProc(FindScreenForm);
}

TScreen::~TScreen() {
    UnregisterFindGlobalComponentProc(FindScreenForm);
    // Takes back the one override cursor that SetCursor may have left on Qt's stack.
    if (m_cursor != crDefault && QGuiApplication::instance())
        QGuiApplication::restoreOverrideCursor();
}

TCustomForm* TScreen::Forms(int index) const {
    if (index < 0 || index >= FormCount())
        throw EListError(Format(u"List index out of bounds (%d)", {index}));
    return m_forms[std::size_t(index)];
}

TWinControl* TScreen::ActiveControl() const {
    return FindFocusedControl();
}

void TScreen::AddForm(TCustomForm* form) {
    m_forms.push_back(form);
}

void TScreen::RemoveForm(TCustomForm* form) {
    std::erase(m_forms, form);
    if (m_activeForm == form) m_activeForm = nullptr;
}

// The active form moves to the front of the list.
void TScreen::FormActivated(TCustomForm* form) {
    // The move to the front happens even when the form is already the active one;
    // OnActiveFormChange fires only for a change.
    std::erase(m_forms, form);
    m_forms.insert(m_forms.begin(), form);
    if (m_activeForm == form) return;
    m_activeForm = form;
    if (OnActiveFormChange) OnActiveFormChange(this);
}

// Keeps at most one entry on Qt's override stack: leaving crDefault pushes one, going from one
// cursor to another replaces it, and returning to crDefault pops it. Pushing on every change would
// leave old cursors behind after the single restore.
void TScreen::SetCursor(int value) {
    const TCursor cursor = TCursor(value);
    if (cursor == m_cursor) return;
    const TCursor previous = m_cursor;
    m_cursor = cursor;
    if (!QGuiApplication::instance()) return;
    if (cursor == crDefault) {
        QGuiApplication::restoreOverrideCursor();
        return;
    }
    const QCursor shape = QtCursor(Cursors(cursor)).value_or(QCursor(Qt::ArrowCursor));
    if (previous == crDefault) {
        QGuiApplication::setOverrideCursor(shape);
    } else {
        QGuiApplication::changeOverrideCursor(shape);
    }
}

HCURSOR TScreen::Cursors(int index) const {
    // A cursor the program set wins over the stock one of the same number. Unknown numbers give
    // the default cursor, which FindFreeCursorIndex relies on to spot unused ones.
    const auto found = m_cursors.find(index);
    if (found != m_cursors.end()) return found->second;
    if (HCURSOR stock = StockCursorHandle(TCursor(index))) return stock;
    return StockCursorHandle(crDefault);
}

// A null handle removes the program's entry, so the number falls back to its stock cursor. The
// handle itself is not destroyed.
void TScreen::SetCursors(int index, HCURSOR handle) {
    if (handle) {
        m_cursors[index] = handle;
    } else {
        m_cursors.erase(index);
    }
}

// A number counts as free when it yields the same handle as crDefault. Tries -3 downwards, then 1
// upwards; with all taken it returns 1, whose cursor AddScreenCursor then replaces.
int FindFreeCursorIndex() {
    const HCURSOR standard = Screen->Cursors(crDefault);
    const auto free = [&](int index) { return Screen->Cursors(index) == standard; };
    for (int index = -3; index >= std::numeric_limits<TCursor>::min(); --index) {
        if (free(index)) return index;
    }
    for (int index = 1; index <= std::numeric_limits<TCursor>::max(); ++index) {
        if (free(index)) return index;
    }
    return 1;
}

int AddScreenCursor(HCURSOR cursor) {
    // A null cursor uses up no number, and the result can still be assigned to a Cursor property.
    if (!cursor) return crDefault;
    const int index = FindFreeCursorIndex();
    Screen->SetCursors(index, cursor);
    return index;
}

int TScreen::Width() const {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().width() : 0;
}

int TScreen::Height() const {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().height() : 0;
}

TRect TScreen::WorkAreaRect() const {
    TRect area{};
    SystemParametersInfo(SPI_GETWORKAREA, 0, &area, 0);
    return area;
}

TRect TScreen::WorkAreaOf(const TRect& bounds) const {
    MONITORINFO info{};
    // Win32 requires the size to be set before the call. Taking the nearest monitor gives an
    // answer even for bounds that lie off every screen.
    info.cbSize = sizeof(info);
    if (!GetMonitorInfo(MonitorFromRect(&bounds, MONITOR_DEFAULTTONEAREST), &info))
        return WorkAreaRect();
    return info.rcWork;
}

int TScreen::WorkAreaWidth() const {
    const TRect area = WorkAreaRect();
    return area.right - area.left;
}

int TScreen::WorkAreaHeight() const {
    const TRect area = WorkAreaRect();
    return area.bottom - area.top;
}

TRect TScreen::DesktopRect() const {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return TRect{};
    const QRect area = screen->virtualGeometry();
    // QRect::right() is one less than left plus width, while TRect's right edge is exclusive. For
    // a desktop 1920 wide starting at 0, right() would give 1919 where 1920 is needed.
    return TRect{area.left(), area.top(), area.left() + area.width(), area.top() + area.height()};
}

// ---- TMouse ----

HWND TMouse::Capture() const {
    return GetCapture();
}

void TMouse::SetCapture(HWND window) {
    // Null releases the capture. The leading :: below is needed, since the plain name would mean
    // this member function.
    if (window) {
        ::SetCapture(window);
    } else {
        ReleaseCapture();
    }
}

QPoint TMouse::CursorPos() const {
    return QCursor::pos();
}

void TMouse::SetCursorPos(QPoint position) {
    QCursor::setPos(position);
}
