// Qt's input as Windows messages: a windowed control turns each mouse, wheel, key and focus
// event into the message Windows would have sent, passes it through the message filter and
// performs it on itself, or, for the mouse, on the windowless child under the mouse or the
// control that holds the capture.
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include "Capture.h"
#include "InputState.h"
#include "KeyCodes.h"
#include "vcl/Controls.h"
#include "vcl/Dispatcher.h"

namespace {

WPARAM MouseKeys(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
    WPARAM keys = 0;
    if (buttons & Qt::LeftButton) keys |= MK_LBUTTON;
    if (buttons & Qt::RightButton) keys |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton) keys |= MK_MBUTTON;
    if (modifiers & Qt::ShiftModifier) keys |= MK_SHIFT;
    if (modifiers & Qt::ControlModifier) keys |= MK_CONTROL;
    return keys;
}

// The user-interface state after WM_CHANGEUISTATE or WM_UPDATEUISTATE's action on its bits.
WORD ChangedUIState(WORD state, WPARAM wParam) {
    const WORD bits = HIWORD(wParam) & (UISF_HIDEFOCUS | UISF_HIDEACCEL);
    switch (LOWORD(wParam)) {
        case UIS_SET:
            return state | bits;
        case UIS_CLEAR:
            return state & WORD(~bits);
        case UIS_INITIALIZE:
            return LastInputFromKeyboard() ? state & WORD(~bits) : state | bits;
        default:
            return state;
    }
}

// The button message for a press, double click or release of `button`; 0 for other buttons.
UINT ButtonMessage(QEvent::Type type, Qt::MouseButton button) {
    UINT base = 0;
    if (button == Qt::LeftButton) base = WM_LBUTTONDOWN;
    if (button == Qt::RightButton) base = WM_RBUTTONDOWN;
    if (button == Qt::MiddleButton) base = WM_MBUTTONDOWN;
    if (base == 0) return 0;
    if (type == QEvent::MouseButtonRelease) return base + 1;
    if (type == QEvent::MouseButtonDblClick) return base + 2;
    return base;
}

}  // namespace

bool TWinControl::event(QEvent* event) {
    try {
        if (HandleQtEvent(event)) return true;
    } catch (...) {
        ApplicationHandleException(this, std::current_exception());
        return true;
    }
    return QWidget::event(event);
}

bool TWinControl::HandleQtEvent(QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
            DeliverMouse(event);
            return true;
        case QEvent::Wheel:
            DeliverWheel(event);
            return true;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            DeliverKey(event);
            return true;
        case QEvent::FocusIn:
            Perform(WM_SETFOCUS, 0, 0);
            return false;
        case QEvent::FocusOut:
            Perform(WM_KILLFOCUS, 0, 0);
            return false;
        case QEvent::Enter:
            Perform(CM_MOUSEENTER, 0, 0);
            return false;
        case QEvent::Leave:
            TrackMouseControl(nullptr);
            Perform(CM_MOUSELEAVE, 0, 0);
            return false;
        case QEvent::Close:
            Perform(WM_CLOSE, 0, 0);
            event->ignore();
            return true;
        case QEvent::Hide:
            if (!event->spontaneous()) DropPicture();
            return false;
        case QEvent::Resize:
        case QEvent::Move:
            // A top-level window moved or sized by the window system takes its new bounds.
            if (!Parent() && isWindow() && geometry() != m_bounds)
                SetBounds(x(), y(), QWidget::width(), QWidget::height());
            return false;
        default:
            return false;
    }
}

void TWinControl::DeliverInput(UINT message, WPARAM wParam, LPARAM lParam) {
    TMsg queued{Handle(), message, wParam, lParam, mfWindow, QCursor::pos()};
    if (!FilterMessage(queued)) Perform(queued.message, queued.wParam, queued.lParam);
}

// The control that gets a mouse message at a client point: the capture holder, else the
// windowless child under the point, else this control; `local` becomes the point in its
// client coordinates.
TControl* TWinControl::MouseTarget(QPoint pos, QPoint& local) {
    TControl* capture = GetCaptureControl();
    TControl* target = this;
    if (capture && capture != this) {
        target = capture;
    } else if (!capture) {
        TControl* child = ControlAtPos(pos, false);
        if (child) target = child;
    }
    local = target == this ? pos : target->ScreenToClient(ClientToScreen(pos));
    return target;
}

void TWinControl::TrackMouseControl(TControl* control) {
    if (m_mouseControl == control) return;
    QPointer<TControl> previous = m_mouseControl;
    m_mouseControl = control;
    if (previous) previous->Perform(CM_MOUSELEAVE, 0, 0);
    if (control) control->Perform(CM_MOUSEENTER, 0, 0);
}

void TWinControl::DeliverMouse(QEvent* event) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    SetLastInputFromKeyboard(false);
    SetInputModifiers(mouse->modifiers());
    SetInputButtons(mouse->buttons());
    const UINT message = event->type() == QEvent::MouseMove
                             ? WM_MOUSEMOVE
                             : ButtonMessage(event->type(), mouse->button());
    if (message == 0) return;
    const WPARAM keys = MouseKeys(mouse->buttons(), mouse->modifiers());
    const QPoint screen = mouse->globalPosition().toPoint();
    if (HWND hidden = HiddenCaptureWindow()) {
        // A hidden receiver has no place of its own: it gets screen coordinates.
        TMsg queued{hidden, message, keys, MAKELPARAM(screen.x(), screen.y()), mfWindow, screen};
        if (!FilterMessage(queued))
            SendMessage(hidden, queued.message, queued.wParam, queued.lParam);
        return;
    }
    const QPoint widgetPos = mouse->position().toPoint();
    const QPoint pos = widgetPos - ClientOffset();
    // The band of a window that draws its own frame hears the non-client messages: every point
    // its WM_NCHITTEST does not answer HTCLIENT for.
    if (HitTestsMouse() && !GetCaptureControl() && rect().contains(widgetPos)) {
        const LPARAM at = MAKELPARAM(screen.x(), screen.y());
        const LRESULT hit = Perform(WM_NCHITTEST, 0, at);
        if (hit != HTCLIENT) return DeliverNonClientMouse(message, screen, hit);
    }
    QPoint local;
    TControl* target = MouseTarget(pos, local);
    if (message == WM_MOUSEMOVE)
        TrackMouseControl(target != this && target->Parent() == this ? target : nullptr);
    // The filter sees the message as Windows queues it: for this window, at this window's point.
    TMsg queued{Handle(), message, keys, MAKELPARAM(pos.x(), pos.y()), mfWindow, screen};
    if (FilterMessage(queued)) return;
    if (queued.lParam != MAKELPARAM(pos.x(), pos.y()))
        local = QPoint(GET_X_LPARAM(queued.lParam), GET_Y_LPARAM(queued.lParam));
    QPointer<TWinControl> self(this);
    target->Perform(queued.message, queued.wParam, MAKELPARAM(local.x(), local.y()));
    // The window system asks for the context menu once the right button is up.
    if (queued.message == WM_RBUTTONUP && self)
        Perform(WM_CONTEXTMENU, WPARAM(Handle()), MAKELPARAM(screen.x(), screen.y()));
}

// A mouse message over the non-client band: its non-client form with the window's WM_NCHITTEST
// answer and the screen point; the windowless child the mouse was over hears it leave, and a
// released right button asks for the context menu, as over the client area.
void TWinControl::DeliverNonClientMouse(UINT clientMessage, QPoint screen, LRESULT hit) {
    if (clientMessage == WM_MOUSEMOVE) TrackMouseControl(nullptr);
    const LPARAM at = MAKELPARAM(screen.x(), screen.y());
    TMsg queued{Handle(), clientMessage - kNonClientMouseOffset, WPARAM(hit), at, mfWindow, screen};
    if (FilterMessage(queued)) return;
    QPointer<TWinControl> self(this);
    Perform(queued.message, queued.wParam, queued.lParam);
    if (queued.message == WM_NCRBUTTONUP && self) Perform(WM_CONTEXTMENU, WPARAM(Handle()), at);
}

void TWinControl::DeliverWheel(QEvent* event) {
    auto* wheel = static_cast<QWheelEvent*>(event);
    SetInputModifiers(wheel->modifiers());
    const int delta = wheel->angleDelta().y();
    if (delta == 0) return;
    const QPoint screen = wheel->globalPosition().toPoint();
    const WPARAM keys = MouseKeys(wheel->buttons(), wheel->modifiers());
    DeliverInput(WM_MOUSEWHEEL, MAKEWPARAM(int(keys), delta), MAKELPARAM(screen.x(), screen.y()));
}

// A key press: the filter, then CN_KEYDOWN (dialog keys; a non-zero answer ends the key there),
// then WM_KEYDOWN, then WM_CHAR for each character the key typed. A release: WM_KEYUP.
void TWinControl::DeliverKey(QEvent* event) {
    auto* key = static_cast<QKeyEvent*>(event);
    SetLastInputFromKeyboard(true);
    SetInputModifiers(key->modifiers());
    const WORD virtualKey = VirtualKeyOf(key->key(), key->modifiers());
    const bool alt = key->modifiers() & Qt::AltModifier;
    LPARAM keyData = 1 | (alt ? KF_ALTDOWN_BIT : 0);
    if (event->type() == QEvent::KeyRelease) {
        if (virtualKey == 0) return;
        keyData |= KF_REPEAT_BIT | KF_UP_BIT;
        TMsg queued{Handle(),      alt ? WM_SYSKEYUP : WM_KEYUP, virtualKey, keyData, mfWindow,
                    QCursor::pos()};
        if (FilterMessage(queued)) return;
        if (Perform(CN_KEYUP, queued.wParam, queued.lParam) != 0) return;
        Perform(queued.message, queued.wParam, queued.lParam);
        return;
    }
    if (key->isAutoRepeat()) keyData |= KF_REPEAT_BIT;
    if (virtualKey != 0) {
        TMsg queued{Handle(),      alt ? WM_SYSKEYDOWN : WM_KEYDOWN, virtualKey, keyData, mfWindow,
                    QCursor::pos()};
        if (FilterMessage(queued)) return;
        ShowKeyboardCues(WORD(queued.wParam));
        if (Perform(queued.message == WM_KEYDOWN ? CN_KEYDOWN : CN_SYSKEYDOWN, queued.wParam,
                    queued.lParam) != 0)
            return;
        Perform(queued.message, queued.wParam, queued.lParam);
    }
    for (const QChar unit : key->text()) {
        if (unit.unicode() == 0x7F) continue;  // Delete types nothing on Windows
        TMsg queued{Handle(),      alt ? WM_SYSCHAR : WM_CHAR, unit.unicode(), keyData, mfWindow,
                    QCursor::pos()};
        if (FilterMessage(queued)) continue;
        if (Perform(queued.message == WM_CHAR ? CN_CHAR : CN_SYSCHAR, queued.wParam,
                    queued.lParam) != 0)
            continue;
        Perform(queued.message, queued.wParam, queued.lParam);
    }
}

// ---- key messages ----

void TWinControl::CNKeyDown(TMessage& message) {
    if (TWinControl* root = RootControl(); root && root->IsShortCut(message)) {
        message.Result = 1;
        return;
    }
    const WORD key = WORD(message.WParam);
    LRESULT wanted = 0;
    switch (key) {
        case VK_TAB:
            wanted = DLGC_WANTTAB;
            break;
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN:
            wanted = DLGC_WANTARROWS;
            break;
        case VK_RETURN:
        case VK_ESCAPE:
        case VK_CANCEL:
            wanted = DLGC_WANTALLKEYS;
            break;
        default:
            return;
    }
    if (Perform(CM_WANTSPECIALKEY, key, message.LParam) != 0) return;
    if (Perform(WM_GETDLGCODE, 0, 0) & (wanted | DLGC_WANTALLKEYS)) return;
    TWinControl* root = RootControl();
    if (root && root->Perform(CM_DIALOGKEY, key, message.LParam) != 0) message.Result = 1;
}

// A character the focused control does not want goes to its form's controls as CM_DIALOGCHAR
// (accelerators); one that a control takes there is typed no further.
void TWinControl::CNChar(TMessage& message) {
    if (Perform(WM_GETDLGCODE, 0, 0) & DLGC_WANTCHARS) return;
    TWinControl* root = RootControl();
    if (root && root->Perform(CM_DIALOGCHAR, message.WParam, message.LParam) != 0)
        message.Result = 1;
}

// Alt plus a character is an accelerator whatever the focused control wants (Alt+Space belongs
// to the window menu).
void TWinControl::CNSysChar(TMessage& message) {
    if (message.WParam == VK_SPACE) return;
    TWinControl* root = RootControl();
    if (root) message.Result = root->Perform(CM_DIALOGCHAR, message.WParam, message.LParam);
}

// A windowless child under the point gets the first say, then the control itself.
void TWinControl::WMContextMenu(TMessage& message) {
    if (message.Result != 0) return;
    const QPoint screen(GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam));
    if (screen != QPoint(-1, -1)) {
        if (TControl* child = ControlAtPos(ScreenToClient(screen), false))
            message.Result = child->Perform(WM_CONTEXTMENU, message.WParam, message.LParam);
    }
    if (message.Result == 0) TControl::Dispatch(message);
}

bool TWinControl::ContextMenuKey(WORD key, TShiftState shift) {
    const bool wanted = (key == VK_APPS && shift == 0) || (key == VK_F10 && shift == ssShift);
    if (wanted) Perform(WM_CONTEXTMENU, WPARAM(Handle()), MAKELPARAM(-1, -1));
    return wanted;
}

// ---- user-interface state ----

void TWinControl::ShowKeyboardCues(WORD key) {
    WORD bits = 0;
    switch (key) {
        case VK_TAB:
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN:
            bits = UISF_HIDEFOCUS;
            break;
        case VK_MENU:
            bits = UISF_HIDEFOCUS | UISF_HIDEACCEL;
            break;
        default:
            return;
    }
    Perform(WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, bits), 0);
}

void TWinControl::WMChangeUIState(TMessage& message) {
    if (Parent()) {
        message.Result = Parent()->Perform(message.Msg, message.WParam, message.LParam);
        return;
    }
    if (ChangedUIState(m_uiState, message.WParam) != m_uiState)
        Perform(WM_UPDATEUISTATE, message.WParam, message.LParam);
}

void TWinControl::WMUpdateUIState(TMessage& message) {
    if (!Parent()) m_uiState = ChangedUIState(m_uiState, message.WParam);
    NotifyControls(message.Msg, message.WParam, message.LParam);
}

void TWinControl::WMQueryUIState(TMessage& message) {
    message.Result = RootControl()->m_uiState;
}

void TWinControl::CMDialogKey(TMessage& message) {
    Broadcast(message);
}

// The form previews the key first when it asks to; a key zeroed by a handler ends there.
bool TWinControl::DoKeyDown(TMessage& message) {
    return DoKeyEvent(message, &TWinControl::DoKeyDown, &TWinControl::KeyDown);
}

bool TWinControl::DoKeyUp(TMessage& message) {
    return DoKeyEvent(message, &TWinControl::DoKeyUp, &TWinControl::KeyUp);
}

bool TWinControl::DoKeyEvent(TMessage& message, bool (TWinControl::*preview)(TMessage&),
                             void (TWinControl::*handler)(WORD&, TShiftState)) {
    TWinControl* root = RootControl();
    if (root && root != this && root->PreviewsKeys() && (root->*preview)(message)) return true;
    if (ControlStyle() & csNoStdEvents) return false;
    WORD key = WORD(message.WParam);
    (this->*handler)(key, KeyDataToShiftState(message.LParam));
    message.WParam = key;
    return key == 0;
}

bool TWinControl::DoKeyPress(TMessage& message) {
    TWinControl* root = RootControl();
    if (root && root != this && root->PreviewsKeys() && root->DoKeyPress(message)) return true;
    if (ControlStyle() & csNoStdEvents) return false;
    char16_t character = char16_t(message.WParam);
    KeyPress(character);
    message.WParam = character;
    return character == 0;
}

void TWinControl::KeyDown(WORD& key, TShiftState shift) {
    if (OnKeyDown) OnKeyDown(this, key, shift);
}

void TWinControl::KeyUp(WORD& key, TShiftState shift) {
    if (OnKeyUp) OnKeyUp(this, key, shift);
}

void TWinControl::KeyPress(char16_t& key) {
    if (OnKeyPress) OnKeyPress(this, key);
}

void TWinControl::WMKeyDown(TMessage& message) {
    if (DoKeyDown(message)) return;
    if (ContextMenuKey(WORD(message.WParam), KeyDataToShiftState(message.LParam))) return;
    DefaultHandler(message);
}

void TWinControl::WMKeyUp(TMessage& message) {
    if (!DoKeyUp(message)) DefaultHandler(message);
}

void TWinControl::WMChar(TMessage& message) {
    if (!DoKeyPress(message)) DefaultHandler(message);
}

// ---- wheel and focus ----

// Unhandled turns of the wheel go on to the parent.
void TWinControl::WMMouseWheel(TMessage& message) {
    const QPoint screen(GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam));
    const TShiftState shift = KeysToShiftState(WPARAM(GET_KEYSTATE_WPARAM(message.WParam)));
    if (DoMouseWheel(shift, GET_WHEEL_DELTA_WPARAM(message.WParam), screen)) {
        message.Result = 1;
        return;
    }
    if (Parent()) message.Result = Parent()->Perform(message.Msg, message.WParam, message.LParam);
}

bool TWinControl::DoMouseWheel(TShiftState shift, int wheelDelta, QPoint mousePos) {
    bool handled = false;
    if (OnMouseWheel) OnMouseWheel(this, shift, wheelDelta, mousePos, handled);
    return handled;
}

void TWinControl::WMSetFocus(TMessage&) {
    DoEnter();
}

void TWinControl::WMKillFocus(TMessage&) {
    DoExit();
}

void TWinControl::DoEnter() {
    if (OnEnter) OnEnter(this);
}

void TWinControl::DoExit() {
    if (OnExit) OnExit(this);
}
