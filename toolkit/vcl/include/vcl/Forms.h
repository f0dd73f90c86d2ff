// Forms: the main program's top-level windows (TForm), the reusable panels it builds pages from
// (TFrame) and the scrolling container (TScrollBox).
//
// A form is a top-level window on the platform's frame, or, drawing its own frame
// (DrawsOwnFrame), a frameless window whose non-client inset (Controls.h) holds the frame it
// paints. It starts hidden; Show and Hide change Visible; OnShow and OnHide follow its showing.
// Close asks CloseQuery (OnCloseQuery), then OnClose decides what happens: hide (caHide, the
// default), minimise, nothing (caNone) or free (caFree, through Release, which frees the form
// once the messages already queued for it are done and its release message is back from every
// hook on its WindowProc). Closing the main form ends the application.
//
// ShowModal shows the form application-modal and runs a loop of its own until ModalResult is
// set (a button's ModalResult, Close giving mrCancel, a worker's synchronised call); CloseQuery
// and OnClose may still keep it open. A form that is visible, disabled or already modal raises
// EInvalidOperation "Cannot make a visible window modal". Everything queued for the main thread
// (posted messages, synchronised and queued calls, timers) runs inside the loop, also inside a
// modal loop nested in another.
//
// Owners: a top-level form's window is owned by another window (GetWindow(GW_OWNER), the Qt
// window's transient parent). PopupMode decides which: pmNone the application window; pmAuto the
// active form's window when the form shows; pmExplicit PopupParent's window. Without such a
// window pmAuto and pmExplicit fall back to the main form's (the application window for the main
// form itself). While a form is modal and its own mode is pmNone, Application.ModalPopupMode
// stands in for it. After a modal form shows, DisableModalOwner disables its owner window (not
// the application window, nor one already disabled); the window is enabled again when the loop
// ends, also by an exception, the form's destruction or Application.Terminate, before the form
// hides; when the modal form was still the active window, the window active before it becomes
// active again.
//
// A disabled top-level form (EnableWindow, Enabled false) takes no input, but its controls keep
// their look, as a disabled Windows owner window does.
//
// Keys: with KeyPreview the form sees its controls' keys first; OnShortCut sees every key press
// before the focused control and before the form's actions' shortcuts.
#pragma once

#include <QPointer>
#include <cstdint>
#include <memory>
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
enum TPopupMode { pmNone, pmAuto, pmExplicit };
Q_ENUM_NS(TPopupMode)
// The frame a top-level form gets: tool windows are Qt tool windows (WS_EX_TOOLWINDOW), a dialog
// frame a Qt dialog, bsNone a frameless window.
enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
Q_ENUM_NS(TFormBorderStyle)
// The caption buttons a form asks for (a frame the form draws itself shows them).
enum TBorderIcon { biSystemMenu = 1, biMinimize = 2, biMaximize = 4, biHelp = 8 };
Q_DECLARE_FLAGS(TBorderIcons, TBorderIcon)
Q_FLAG_NS(TBorderIcons)
}  // namespace VclForms
Q_DECLARE_OPERATORS_FOR_FLAGS(VclForms::TBorderIcons)
using VclForms::TBorderIcon;
using VclForms::TBorderIcons;
using VclForms::TCloseAction;
using VclForms::TFormBorderStyle;
using VclForms::TPopupMode;
using VclForms::TPosition;
using VclForms::TWindowState;
using enum VclForms::TBorderIcon;
using enum VclForms::TCloseAction;
using enum VclForms::TPosition;
using enum VclForms::TWindowState;
using enum VclForms::TPopupMode;
using enum VclForms::TFormBorderStyle;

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
// Asked for help: the command (HELP_CONTEXT), its data (the help context), and whether the help
// system should still be called; answers whether the handler took the request.
using THelpEvent = TMethodEvent<bool(WORD, std::intptr_t, bool&)>;
inline constexpr WORD HELP_CONTEXT = 0x0001;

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
    Q_PROPERTY(VclForms::TFormBorderStyle BorderStyle READ BorderStyle WRITE SetBorderStyle)
    Q_PROPERTY(VclForms::TPopupMode PopupMode READ PopupMode WRITE SetPopupMode)
    Q_PROPERTY(TCustomForm* PopupParent READ PopupParent WRITE SetPopupParent)
    Q_PROPERTY(VclForms::TBorderIcons BorderIcons READ BorderIcons WRITE SetBorderIcons)
    Q_PROPERTY(TIcon* Icon READ Icon WRITE SetIcon)
    Q_PROPERTY(bool AlphaBlend READ AlphaBlend WRITE SetAlphaBlend)
    Q_PROPERTY(int AlphaBlendValue READ AlphaBlendValue WRITE SetAlphaBlendValue)
    Q_PROPERTY(bool OldCreateOrder READ OldCreateOrder WRITE SetOldCreateOrder)
    Q_PROPERTY(int PixelsPerInch READ PixelsPerInch WRITE SetPixelsPerInch)
    Q_PROPERTY(THelpEvent OnHelp MEMBER OnHelp)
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
    // without it runs it before it first shows. Descendants extend it (calling this one first)
    // and must stay safe to run again.
    virtual void AfterConstruction();

    void Show();
    void Hide();
    void Close();
    // OnCloseQuery's answer (true without a handler).
    virtual bool CloseQuery();
    // Frees the form once the messages already queued for it have been handled.
    void Release();
    // Descendants (a skinned frame) override it to choose an owner first and call this one.
    virtual int ShowModal();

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
    TFormBorderStyle BorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(TFormBorderStyle value);
    // The caption buttons asked for; all but biHelp by default.
    TBorderIcons BorderIcons() const { return m_borderIcons; }
    void SetBorderIcons(TBorderIcons value) { m_borderIcons = value; }
    // The form's icon (the system-menu icon of a frame the form draws); setting copies it.
    TIcon* Icon() const { return m_icon.get(); }
    void SetIcon(TIcon* value);
    // With AlphaBlend on, the window shows at AlphaBlendValue (0 transparent .. 255 opaque).
    bool AlphaBlend() const { return m_alphaBlend; }
    void SetAlphaBlend(bool value);
    int AlphaBlendValue() const { return m_alphaBlendValue; }
    void SetAlphaBlendValue(int value);
    // Kept for form files: this platform has one creation order and a fixed 96 pixels per inch.
    bool OldCreateOrder() const { return m_oldCreateOrder; }
    void SetOldCreateOrder(bool value) { m_oldCreateOrder = value; }
    int PixelsPerInch() const { return m_pixelsPerInch; }
    void SetPixelsPerInch(int value) { m_pixelsPerInch = value; }

    // A form that draws its own frame: its Qt window has no frame of the window system's
    // (Qt::FramelessWindowHint) and its widget is the whole window. Switching makes the Qt window
    // anew where it was, with the same bounds and visibility.
    bool DrawsOwnFrame() const { return m_drawsOwnFrame; }
    void SetDrawsOwnFrame(bool value);

    TPopupMode PopupMode() const { return m_popupMode; }
    void SetPopupMode(TPopupMode value);
    // Setting a form makes the mode pmExplicit; a form freed meanwhile reads as null.
    TCustomForm* PopupParent() const { return m_popupParent; }
    void SetPopupParent(TCustomForm* value);
    void SetEnabled(bool value) override;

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
    // F1 asks it first (HELP_CONTEXT, 0) when no shortcut took the key.
    THelpEvent OnHelp;

protected:
    bool ShowsWithoutParent() const override { return true; }
    void UpdateShowing() override;
    // Asks the window system for the state (maximized or minimized) the form is about to show in,
    // before its window shows.
    virtual void RequestShowState(TWindowState state);
    // Gives the new window its owner under PopupMode.
    void CreateWnd() override;
    // The window this form is owned by under its pop-up mode (see the header comment).
    virtual HWND PopupOwnerWindow();
    // Runs after a modal form shows: disables its owner window unless that is the application
    // window or already disabled, and answers the window it disabled (null for none), which
    // ShowModal enables again when the loop ends.
    virtual HWND DisableModalOwner();
    virtual void DoCreate();
    virtual void DoDestroy();
    virtual void DoShow();
    virtual void DoHide();
    virtual void DoClose(TCloseAction& action);
    virtual void Activate();
    virtual void Deactivate();
    // Records the state a descendant brought the window to by itself (a maximize the form lays
    // out on its own), without asking the window system for it.
    void RecordWindowState(TWindowState value) { m_windowState = value; }
    bool event(QEvent* event) override;

    BEGIN_MESSAGE_MAP
    MESSAGE_HANDLER(WM_CLOSE, mfWindow, WMClose)
    MESSAGE_HANDLER(CM_RELEASE, mfWindow, CMRelease)
    MESSAGE_HANDLER(CM_SHOWINGCHANGED, mfWindow, CMShowingChanged)
    MESSAGE_HANDLER(CM_DIALOGKEY, mfWindow, CMDialogKey)
    END_MESSAGE_MAP(TWinControl)

private:
    friend class TApplication;
    void WMClose(TMessage&) { Close(); }
    void CMRelease(TMessage&);
    void CMShowingChanged(TMessage& message);
    // Tab and Shift+Tab (without Ctrl or Alt) move the focus to the next or previous control of
    // the form's tab order that takes it; other dialog keys go to the controls.
    void CMDialogKey(TMessage& message);
    void PlaceOnFirstShow();
    TPopupMode EffectivePopupMode() const;
    void SetWindowOwner(HWND owner);
    void UpdatePopupOwner();
    void ApplyBorderStyle();
    void ApplyOpacity();
    bool HelpKey(const TMessage& message);
    void EndModal();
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
    TFormBorderStyle m_borderStyle = bsSizeable;
    TPopupMode m_popupMode = pmNone;
    TBorderIcons m_borderIcons = TBorderIcons(biSystemMenu) | biMinimize | biMaximize;
    std::unique_ptr<TIcon> m_icon;
    bool m_alphaBlend = false;
    int m_alphaBlendValue = 255;
    bool m_oldCreateOrder = false;
    int m_pixelsPerInch = 96;
    bool m_drawsOwnFrame = false;
    QPointer<TCustomForm> m_popupParent;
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

// Window placement in screen coordinates.
// A rectangle of width x height centred over `over`.
TRect CentredOver(const TRect& over, int width, int height);
// `bounds` moved by the least distance that brings it inside `area`: the right and bottom edges
// first, then the left and top, so that a window larger than the area shows its top-left part
// (its caption and menu).
TRect KeepInside(const TRect& bounds, const TRect& area);
