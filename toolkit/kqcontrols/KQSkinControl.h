// TSkinControl: a persistent object that takes over part of another control's message handling
// and painting. It is bound either to a windowed control, whose WindowProc it replaces (every
// message reaches BeforeMessage first; when that answers true the replaced handler runs, then
// AfterMessage), or to a plain widget it only follows (a Qt scroll area's window). Destroying it
// gives the replaced WindowProc back to its control.
//
// Painting goes through PaintNC: with a device context the object paints into it (window
// coordinates of the bound window); without one it asks its own widgets to repaint.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <memory>

#include "gdi/Gdi.h"
#include "kqcontrols/KQSkinEngine.h"
#include "vcl/Controls.h"
#include "vcl/Object.h"

class TSkinControl : public TPersistent {
    Q_GADGET
public:
    // `owner` is the control the object belongs to (it is not attached yet); `engine` the skin
    // engine the object's items come from (may be null: nothing is skinned).
    TSkinControl(TWinControl* owner, TKQSkinEngine* engine);
    ~TSkinControl() override;

    TKQSkinEngine* Engine() const { return m_engine; }
    TWinControl* OwnerControl() const { return m_owner; }
    // The control whose WindowProc is replaced (control mode), or null.
    TWinControl* AttachedControl() const { return m_control; }
    // The window the object paints over: the attached control, or the attached plain widget.
    QWidget* Window() const;
    bool Attached() const { return m_attached; }
    // The window had the focus when it was attached.
    bool Focused() const { return m_focused; }
    // False between WM_SETREDRAW False and WM_SETREDRAW True.
    bool Redraw() const { return m_redraw; }
    // The window's rectangle on the screen at the last PaintNC.
    TRect WindowRect() const { return m_windowRect; }

    // Paints into `dc` (window coordinates) when given, else asks for a repaint of what the
    // object draws; exceptions thrown while painting are swallowed.
    virtual void PaintNC(HDC dc = nullptr);

protected:
    // Decides about a message of the attached control: true passes it to the replaced handler
    // (and then AfterMessage runs); false means the object took it. The base passes everything.
    virtual bool BeforeMessage(TMessage& message);
    // After the replaced handler: the base records WM_SETREDRAW's flag.
    virtual void AfterMessage(TMessage& message);
    // The attached window went away (its widget was destroyed).
    virtual void Detached();
    // Fills `rect` of `dc` before the object paints over it: the button face by default.
    virtual void PaintBackground(HDC dc, const TRect& rect);
    // Binds to a windowed control: the first time, its WindowProc is replaced; records the focus
    // and repaints.
    virtual void Attach(TWinControl* control);
    // Binds to a plain widget (no messages reach the object).
    virtual void AttachHandle(QWidget* window);
    // The object's own painting into `dc`, window coordinates.
    virtual void DoPaintNC(HDC dc);
    // Asks the object's widgets to repaint (PaintNC without a context).
    virtual void RequestRepaint() {}

private:
    void WindowProcHook(TMessage& message);
    void Unhook();

    // Shared only with the hook's weak references, which see the object gone.
    const std::shared_ptr<const bool> m_alive = std::make_shared<const bool>(true);
    QPointer<TKQSkinEngine> m_engine;
    QPointer<TWinControl> m_owner;
    QPointer<TWinControl> m_control;
    QPointer<QWidget> m_window;
    TWndMethod m_previous;
    QMetaObject::Connection m_destroyed;
    TRect m_windowRect{0, 0, 0, 0};
    bool m_focused = false;
    bool m_redraw = true;
    bool m_attached = false;
};
