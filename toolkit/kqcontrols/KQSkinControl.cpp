#include "kqcontrols/KQSkinControl.h"

TSkinControl::TSkinControl(TWinControl* owner, TKQSkinEngine* engine)
    : m_engine(engine), m_owner(owner) {}

TSkinControl::~TSkinControl() {
    Unhook();
    QObject::disconnect(m_destroyed);
}

QWidget* TSkinControl::Window() const {
    if (m_window) return m_window;
    return m_control;
}

void TSkinControl::PaintNC(HDC dc) {
    try {
        if (const QWidget* window = Window()) {
            const QPoint topLeft = window->mapToGlobal(QPoint(0, 0));
            m_windowRect = TRect{topLeft.x(), topLeft.y(), topLeft.x() + window->width(),
                                 topLeft.y() + window->height()};
        }
        if (dc)
            DoPaintNC(dc);
        else
            RequestRepaint();
    } catch (...) {
        // A failing paint leaves the picture as it was; the window keeps working.
    }
}

bool TSkinControl::BeforeMessage(TMessage&) {
    return true;
}

void TSkinControl::AfterMessage(TMessage& message) {
    if (message.Msg == WM_SETREDRAW && message.Family == mfWindow) m_redraw = message.WParam != 0;
}

void TSkinControl::Detached() {}

void TSkinControl::PaintBackground(HDC dc, const TRect& rect) {
    FillRect(dc, &rect, reinterpret_cast<HBRUSH>(std::uintptr_t{COLOR_BTNFACE + 1}));
}

void TSkinControl::Attach(TWinControl* control) {
    if (control != m_control) {
        Unhook();
        QObject::disconnect(m_destroyed);
        m_window = nullptr;
        m_control = control;
        if (control) {
            m_previous = control->WindowProc;
            control->WindowProc = TWndMethod(this, &TSkinControl::WindowProcHook);
            m_destroyed = QObject::connect(control, &QObject::destroyed, [this] {
                m_attached = false;
                Detached();
            });
        }
    }
    m_attached = control != nullptr;
    if (!control) return;
    m_focused = control->Focused();
    control->Invalidate();
}

void TSkinControl::AttachHandle(QWidget* window) {
    if (window != m_window || m_control) {
        Unhook();
        QObject::disconnect(m_destroyed);
        m_control = nullptr;
        m_window = window;
        if (window)
            m_destroyed = QObject::connect(window, &QObject::destroyed, [this] {
                m_attached = false;
                Detached();
            });
    }
    m_attached = window != nullptr;
    if (window) m_focused = window->hasFocus();
}

void TSkinControl::DoPaintNC(HDC) {}

// A handler may free this object while the message is with it (its control freed by its own
// message): the rest runs only while the object lives.
void TSkinControl::WindowProcHook(TMessage& message) {
    if (!BeforeMessage(message)) return;
    const std::weak_ptr<const bool> alive = m_alive;
    const TWndMethod previous = m_previous;
    previous(message);
    if (alive.expired()) return;
    AfterMessage(message);
}

// Gives the control its WindowProc back, when it is still the one this object put there (a
// handler installed later keeps calling through this object's).
void TSkinControl::Unhook() {
    if (!m_control) return;
    if (m_control->WindowProc == TWndMethod(this, &TSkinControl::WindowProcHook))
        m_control->WindowProc = m_previous;
    m_previous = nullptr;
}
