// Forms: the main program's top-level windows (TForm), the reusable panels it builds pages from
// (TFrame) and the scrolling container (TScrollBox).
//
// A form is a top-level window on the platform's frame. It starts hidden; Show and Hide change
// Visible; OnShow and OnHide follow its showing. Close asks CloseQuery (OnCloseQuery), then
// OnClose decides what happens: hide (caHide, the default), minimise, nothing (caNone) or free
// (caFree, through Release, which frees the form once the messages already queued for it are
// done). Closing the main form ends the application.
//
// ShowModal shows the form application-modal and runs a loop of its own until ModalResult is
// set (a button's ModalResult, Close giving mrCancel, a worker's synchronised call); CloseQuery
// and OnClose may still keep it open. A form that is visible, disabled or already modal raises
// EInvalidOperation "Cannot make a visible window modal". Everything queued for the main thread
// (posted messages, synchronised and queued calls, timers) runs inside the loop, also inside a
// modal loop nested in another.
//
// Keys: with KeyPreview the form sees its controls' keys first; OnShortCut sees every key press
// before the focused control and before the form's actions' shortcuts.
#pragma once

#include <QPointer>
#include <vector>

#include "vcl/Controls.h"

class QEventLoop;
class TCustomForm;

// Modal results.
using TModalResult = int;
inline constexpr TModalResult mrNone = 0;
inline constexpr TModalResult mrOk = 1;
inline constexpr TModalResult mrCancel = 2;
inline constexpr TModalResult mrAbort = 3;
inline constexpr TModalResult mrRetry = 4;
inline constexpr TModalResult mrIgnore = 5;
inline constexpr TModalResult mrYes = 6;
inline constexpr TModalResult mrNo = 7;
inline constexpr TModalResult mrAll = 8;
inline constexpr TModalResult mrNoToAll = 9;
inline constexpr TModalResult mrYesToAll = 10;

namespace VclForms {
Q_NAMESPACE
enum TCloseAction { caNone, caHide, caFree, caMinimize };
Q_ENUM_NS(TCloseAction)
enum TPosition { poDesigned, poDefault, poScreenCenter, poMainFormCenter, poOwnerFormCenter };
Q_ENUM_NS(TPosition)
enum TWindowState { wsNormal, wsMinimized, wsMaximized };
Q_ENUM_NS(TWindowState)
}  // namespace VclForms
using VclForms::TCloseAction;
using VclForms::TPosition;
using VclForms::TWindowState;
using enum VclForms::TCloseAction;
using enum VclForms::TPosition;
using enum VclForms::TWindowState;

// A key combination as menus and actions store it: the virtual key with scShift, scCtrl, scAlt.
using TShortCut = WORD;
inline constexpr TShortCut scShift = 0x2000;
inline constexpr TShortCut scCtrl = 0x4000;
inline constexpr TShortCut scAlt = 0x8000;
inline constexpr TShortCut scNone = 0;
TShortCut ShortCut(WORD key, TShiftState shift);
// The shortcut of a key message (WM_KEYDOWN / CN_KEYDOWN): its key with Shift, Ctrl and Alt.
TShortCut ShortCutOfKeyMessage(const TMessage& message);

using TCloseEvent = TMethodEvent<void(TObject*, TCloseAction&)>;
using TCloseQueryEvent = TMethodEvent<void(TObject*, bool&)>;
using TShortCutEvent = TMethodEvent<void(TMessage&, bool&)>;

// What a form is doing now.
enum TFormStateFlag : std::uint32_t {
    fsCreating = 1u << 0,
    fsVisible = 1u << 1,
    fsShowing = 1u << 2,
    fsModal = 1u << 3,
    fsCreatedMDIChild = 1u << 4,
    fsActivated = 1u << 5,
};
using TFormState = std::uint32_t;

class TCustomForm : public TWinControl {
    Q_OBJECT
    Q_PROPERTY(bool KeyPreview READ KeyPreview WRITE SetKeyPreview)
    Q_PROPERTY(int ModalResult READ ModalResult WRITE SetModalResult STORED false)
    Q_PROPERTY(VclForms::TPosition Position READ Position WRITE SetPosition)
    Q_PROPERTY(VclForms::TWindowState WindowState READ WindowState WRITE SetWindowState)
    Q_PROPERTY(TNotifyEvent OnCreate MEMBER OnCreate)
    Q_PROPERTY(TNotifyEvent OnDestroy MEMBER OnDestroy)
    Q_PROPERTY(TNotifyEvent OnShow MEMBER OnShow)
    Q_PROPERTY(TNotifyEvent OnHide MEMBER OnHide)
    Q_PROPERTY(TNotifyEvent OnActivate MEMBER OnActivate)
    Q_PROPERTY(TNotifyEvent OnDeactivate MEMBER OnDeactivate)
    Q_PROPERTY(TCloseEvent OnClose MEMBER OnClose)
    Q_PROPERTY(TCloseQueryEvent OnCloseQuery MEMBER OnCloseQuery)
    Q_PROPERTY(TShortCutEvent OnShortCut MEMBER OnShortCut)

public:
    explicit TCustomForm(TComponent* owner);
    ~TCustomForm() override;

    // Runs OnCreate once; Application.CreateForm calls it after construction, and a form shown
    // without it runs it before it first shows.
    void AfterConstruction();

    void Show();
    void Hide();
    void Close();
    // OnCloseQuery's answer (true without a handler).
    virtual bool CloseQuery();
    // Frees the form once the messages already queued for it have been handled.
    void Release();
    int ShowModal();

    TModalResult ModalResult() const { return m_modalResult; }
    void SetModalResult(TModalResult value);
    TFormState FormState() const { return m_formState; }

    bool KeyPreview() const { return m_keyPreview; }
    void SetKeyPreview(bool value) { m_keyPreview = value; }
    bool PreviewsKeys() const override { return m_keyPreview; }
    TPosition Position() const { return m_position; }
    void SetPosition(TPosition value) { m_position = value; }
    TWindowState WindowState() const { return m_windowState; }
    void SetWindowState(TWindowState value);

    // The control that has (or gets, when the form becomes active) the focus.
    TWinControl* ActiveControl() const { return m_activeControl; }
    void SetActiveControl(TWinControl* control);
    bool Active() const { return m_active; }

    // OnShortCut, then the shortcuts of the form's actions and pop-up menus; true when taken.
    bool IsShortCut(TMessage& message) override;

    TNotifyEvent OnCreate;
    TNotifyEvent OnDestroy;
    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;
    TCloseEvent OnClose;
    TCloseQueryEvent OnCloseQuery;
    TShortCutEvent OnShortCut;

protected:
    bool ShowsWithoutParent() const override { return true; }
    virtual void DoCreate();
    virtual void DoDestroy();
    virtual void DoShow();
    virtual void DoHide();
    virtual void DoClose(TCloseAction& action);
    virtual void Activate();
    virtual void Deactivate();
    bool event(QEvent* event) override;

    BEGIN_MESSAGE_MAP
    MESSAGE_HANDLER(WM_CLOSE, mfWindow, WMClose)
    MESSAGE_HANDLER(CM_RELEASE, mfWindow, CMRelease)
    MESSAGE_HANDLER(CM_SHOWINGCHANGED, mfWindow, CMShowingChanged)
    END_MESSAGE_MAP(TWinControl)

private:
    friend class TApplication;
    void WMClose(TMessage&) { Close(); }
    void CMRelease(TMessage&);
    void CMShowingChanged(TMessage& message);
    void PlaceOnFirstShow();
    void RunModalLoop();
    void CloseModal();
    // Ends the modal loop (if any) so that ShowModal re-checks its result.
    void WakeModalLoop();
    void SetActive(bool active);

    TModalResult m_modalResult = mrNone;
    TFormState m_formState = fsCreating;
    bool m_keyPreview = false;
    bool m_created = false;
    bool m_placed = false;
    bool m_active = false;
    TPosition m_position = poDesigned;
    TWindowState m_windowState = wsNormal;
    QPointer<TWinControl> m_activeControl;
    QEventLoop* m_modalLoop = nullptr;
};

class TForm : public TCustomForm {
    Q_OBJECT
public:
    using TCustomForm::TCustomForm;
};

// A reusable part of a form: a windowed container with its own controls, placed on a form
// (or another frame) like any control.
class TFrame : public TWinControl {
    Q_OBJECT
public:
    explicit TFrame(TComponent* owner);
};

// A container that scrolls its children: the scroll bars' ranges follow the children's extent
// beyond the client area, and scrolling moves the children.
class TScrollBox : public TWinControl {
    Q_OBJECT
    Q_PROPERTY(bool AutoScroll READ AutoScroll WRITE SetAutoScroll)
public:
    explicit TScrollBox(TComponent* owner);
    bool AutoScroll() const { return m_autoScroll; }
    void SetAutoScroll(bool value);
    // The scroll position (how far the content is scrolled right and down).
    QPoint ScrollPosition() const { return m_position; }
    void ScrollTo(QPoint position);
    // Brings a child's bounds into view.
    void ScrollInView(TControl* control);
    // Recomputes the ranges from the children's extent.
    void UpdateScrollBars();

protected:
    void AlignControls(TControl* control, TRect& rect) override;

    BEGIN_MESSAGE_MAP
    MESSAGE_HANDLER(WM_HSCROLL, mfWindow, WMHScroll)
    MESSAGE_HANDLER(WM_VSCROLL, mfWindow, WMVScroll)
    END_MESSAGE_MAP(TWinControl)

private:
    void WMHScroll(TMessage& message) { Scrolled(SB_HORZ, message); }
    void WMVScroll(TMessage& message) { Scrolled(SB_VERT, message); }
    void Scrolled(int bar, TMessage& message);
    QPoint ContentExtent() const;

    bool m_autoScroll = true;
    bool m_updating = false;
    QPoint m_position;
};

// The form a control sits on (the top of its parent chain when that is a form), or null.
TCustomForm* GetParentForm(TControl* control);
