// The application, the screen and the mouse: the three objects the main program reaches through
// the globals Application, Screen and Mouse.
//
// Application runs the message loop over Qt's: HandleMessage handles what is queued or waits for
// it, ProcessMessages handles what is queued and returns, Run loops until Terminate (closing
// the main form terminates). Before the loop would block it runs the idle work: hints, OnIdle,
// then the actions' updates of every visible, enabled form. OnMessage sees every message taken
// from the queue (posts, timers and input) before it is dispatched (it is the application's entry
// in the message-filter stack). Exceptions that would cross into Qt go to HandleException:
// OnException when set, else the message is shown. The application window (Handle) is a hidden
// receiver whose messages pass the HookMainWindow hooks first.
//
// Hints: moving the mouse onto a control with ShowHint and a hint starts a pause of HintPause
// ms (HintShortPause when a hint was showing; the control may change it through
// CM_HINTSHOWPAUSE, whose LParam points to the pause as an int); then the control gets CM_HINTSHOW
// (a non-zero answer cancels), OnShowHint may change the text, and a window of HintWindowClass
// shows the short part of the hint (before "|") below the cursor. An empty text shows nothing. The
// long part goes to Application.Hint (OnHint).
//
// Activation: the application is active while one of its windows is; OnActivate and
// OnDeactivate follow it, and losing it posts CM_DEACTIVATE to the application window, where
// message filters see it. ModalPopupMode stands in for the PopupMode of modal forms that leave
// theirs at pmNone (see Forms.h). Input to a disabled top-level form is held back.
//
// Screen lists the forms (most recently active first), knows the active form, the cursor table
// with the stock numbers, the cursor shown everywhere (Screen.Cursor, crDefault for none), the
// fixed 96 pixels per inch and the work area. Mouse tells and sets the capture and holds the
// drag threshold (5 pixels).
#pragma once

#include <QKeyEvent>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <exception>
#include <functional>
#include <map>
#include <vector>

#include "vcl/Controls.h"
#include "vcl/Cursors.h"
#include "vcl/Forms.h"

class TApplication;
class THintWindow;

// The hint's parts: the short part is the text before the first "|" (the whole text without
// one), the long part the text after it (the whole text without one).
QString GetShortHint(const QString& hint);
QString GetLongHint(const QString& hint);

// What CM_HINTSHOW and OnShowHint may change before a hint shows (LParam of CM_HINTSHOW points
// to it).
struct THintInfo {
    TControl* HintControl = nullptr;
    QPoint HintPos;  // screen point of the hint window's top-left
    int HintMaxWidth = 0;
    TColor HintColor = TColor(0x80000018);  // the system colour of hint backgrounds
    TRect CursorRect{};  // in the control's client coordinates: the hint ends when it leaves
    QPoint CursorPos;    // in the control's client coordinates
    int ReshowTimeout = 0;
    int HideTimeout = 0;
    QString HintStr;
};

// The window a hint shows in: a top-level, frameless tool window painted with the hint colour.
class THintWindow : public TCustomControl {
    Q_OBJECT
public:
    explicit THintWindow(TComponent* owner);
    // The rectangle (origin 0, 0) the text needs, at most maxWidth wide.
    virtual TRect CalcHintRect(int maxWidth, const QString& hint);
    // Shows the text in `rect` (screen coordinates).
    virtual void ActivateHint(const TRect& rect, const QString& hint);
    void ReleaseHandle();

protected:
    bool ShowsWithoutParent() const override { return true; }
    // The text over the picture the control painted (the hint colour).
    void paintEvent(QPaintEvent* event) override;
};

using THintWindowClass = THintWindow* (*)(TComponent* owner);
template <class T>
THintWindow* NewHintWindow(TComponent* owner) {
    return new T(owner);
}
// The class of the windows hints show in; replaceable before the first hint.
extern THintWindowClass HintWindowClass;

using TApplicationMessageEvent = TMethodEvent<void(TMsg&, bool&)>;
using TIdleEvent = TMethodEvent<void(TObject*, bool&)>;
using TExceptionEvent = TMethodEvent<void(TObject*, const Exception&)>;
using TShowHintEvent = TMethodEvent<void(QString&, bool&, THintInfo&)>;
using TWindowHook = TMethodEvent<bool(TMessage&)>;

// What TApplication::MessageBox shows (one button set, one icon) and answers, numbered as Windows
// numbers them.
inline constexpr UINT MB_OK = 0x00;
inline constexpr UINT MB_OKCANCEL = 0x01;
inline constexpr UINT MB_YESNO = 0x04;
inline constexpr UINT MB_ICONERROR = 0x10;
inline constexpr UINT MB_ICONQUESTION = 0x20;
inline constexpr UINT MB_ICONWARNING = 0x30;
inline constexpr UINT MB_ICONINFORMATION = 0x40;
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// Run by Application.Initialize when set (the program's start-up hook).
extern std::function<void()> InitProc;

class TApplication : public QObject, public TComponent {
    Q_OBJECT
    Q_PROPERTY(QString Title READ Title WRITE SetTitle)
    Q_PROPERTY(bool ShowHint READ ShowHint WRITE SetShowHint)
    Q_PROPERTY(int HintPause READ HintPause WRITE SetHintPause)
    Q_PROPERTY(int HintShortPause READ HintShortPause WRITE SetHintShortPause)
    Q_PROPERTY(int HintHidePause READ HintHidePause WRITE SetHintHidePause)
    Q_PROPERTY(TColor HintColor READ HintColor WRITE SetHintColor)
    Q_PROPERTY(VclForms::TPopupMode ModalPopupMode READ ModalPopupMode WRITE SetModalPopupMode)

public:
    explicit TApplication(TComponent* owner);
    ~TApplication() override;

    void Initialize();
    // Makes a form owned by the application; the first one becomes the main form.
    template <class T>
    void CreateForm(T*& reference) {
        T* form = new T(this);
        reference = form;
        FormCreated(form);
    }
    TCustomForm* MainForm() const { return m_mainForm; }
    // Shows the main form and handles messages until Terminate.
    void Run();
    void Terminate();
    bool Terminated() const { return m_terminated; }
    // Minimizes every shown top-level form; their WindowState stays as it was (restoring one
    // brings it back as it was).
    void Minimize();
    // Handles what is queued, then returns.
    void ProcessMessages();
    // Handles what is queued; with nothing queued, runs the idle work and waits for a message.
    void HandleMessage();

    // The hidden application window.
    HWND Handle();
    // Whether one of the program's windows is active.
    bool Active() const;
    // The active window, else the active form's (while it shows), else null.
    HWND ActiveFormHandle() const;
    TPopupMode ModalPopupMode() const { return m_modalPopupMode; }
    void SetModalPopupMode(TPopupMode value) { m_modalPopupMode = value; }
    void HookMainWindow(TWindowHook hook);
    void UnhookMainWindow(TWindowHook hook);

    // Gives the exception to OnException, or shows its message. Never throws.
    void HandleException(TObject* sender, std::exception_ptr error = std::current_exception());
    // Shows the message in a message box that does not block the caller.
    void ShowException(const Exception& error);
    // Shows a modal message box (MB_OK, MB_OKCANCEL or MB_YESNO with at most one MB_ICON... flag)
    // and answers the button that closed it: IDOK, IDCANCEL, IDYES or IDNO. Escape presses the
    // only button, Cancel, or No.
    int MessageBox(const QString& text, const QString& caption, UINT flags);

    QString Title() const { return m_title; }
    void SetTitle(const QString& value) { m_title = value; }

    // Hints.
    bool ShowHint() const { return m_showHint; }
    void SetShowHint(bool value);
    int HintPause() const { return m_hintPause; }
    void SetHintPause(int value) { m_hintPause = value; }
    int HintShortPause() const { return m_hintShortPause; }
    void SetHintShortPause(int value) { m_hintShortPause = value; }
    int HintHidePause() const { return m_hintHidePause; }
    void SetHintHidePause(int value) { m_hintHidePause = value; }
    TColor HintColor() const { return m_hintColor; }
    void SetHintColor(TColor value) { m_hintColor = value; }
    // The long part of the hint of the control under the mouse.
    QString Hint() const { return m_hint; }
    void SetHint(const QString& value);
    // Shows the hint of the control under `cursorPos` (screen) at once.
    void ActivateHint(QPoint cursorPos);
    void CancelHint();
    // Ends any hint and forgets the control under the mouse, as a press does, so that the next
    // move over a control starts its hint afresh: for input taken before the application sees
    // it (a drag owns the mouse from its press to its release).
    void ForgetHintControl();
    // The hint window while a hint shows, else null.
    THintWindow* HintWindow() const;

    // OnMessage: the application's entry in the message-filter stack.
    TApplicationMessageEvent OnMessage() const { return m_onMessage; }
    void SetOnMessage(TApplicationMessageEvent handler);

    TIdleEvent OnIdle;
    TExceptionEvent OnException;
    TNotifyEvent OnHint;
    TShowHintEvent OnShowHint;
    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;
    TShortCutEvent OnShortCut;

    // Runs the idle work now (what happens before the loop blocks).
    void Idle();

private:
    friend class TCustomForm;
    void FormCreated(TCustomForm* form);
    void FormDestroyed(TCustomForm* form);
    void ModalStarted(TCustomForm* form);
    void ModalEnded(TCustomForm* form);
    void WndProc(TMessage& message);
    void ConnectIdle();
    void UpdateActions();
    void ActivationChanged(bool active);
    // Hint tracking, fed by the input watcher.
    void HintMouseMove(TControl* control, QPoint screenPos);
    void HintTimerExpired();
    void ShowHintFor(TControl* control, QPoint screenPos);
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Whether the key event is the rest of a key (its repeats, its release) held while a modal
    // window came or went: the press answered a question box, or opened one. The window system
    // hands that rest to whichever window has the focus by then (the window behind the box, or
    // the box), where it must not act a second time; it is dropped until the key is let go.
    bool KeyRestAcrossModal(const QKeyEvent& key);

    HWND m_handle = nullptr;
    std::vector<TWindowHook> m_hooks;
    QPointer<TCustomForm> m_mainForm;
    std::vector<QPointer<TCustomForm>> m_modalForms;
    bool m_terminated = false;
    TPopupMode m_modalPopupMode = pmNone;
    bool m_inIdle = false;
    bool m_idleConnected = false;
    QString m_title;
    TApplicationMessageEvent m_onMessage;

    bool m_showHint = true;
    int m_hintPause = 500;
    int m_hintShortPause = 50;
    int m_hintHidePause = 2500;
    TColor m_hintColor = TColor(0x80000018);
    QString m_hint;
    QPointer<TControl> m_mouseControl;
    QPointer<TControl> m_hintControl;
    QPoint m_hintCursor;
    QTimer m_hintTimer;
    QTimer m_hintHideTimer;
    THintWindow* m_hintWindow = nullptr;
    bool m_hintActive = false;

    // The key pressed last while it is held, the modal window active at its press (a raw
    // pointer compared by identity, and a guard that tells when it is gone), and whether a modal
    // window came or went since.
    int m_heldKey = 0;
    const QWidget* m_heldKeyModal = nullptr;
    QPointer<const QWidget> m_heldKeyModalAlive;
    bool m_heldKeySpent = false;
};

class TScreen : public QObject, public TComponent {
    Q_OBJECT
    Q_PROPERTY(TCursor Cursor READ Cursor WRITE SetCursor)
    Q_PROPERTY(int PixelsPerInch READ PixelsPerInch WRITE SetPixelsPerInch)
public:
    explicit TScreen(TComponent* owner);
    ~TScreen() override;

    int FormCount() const { return int(m_forms.size()); }
    TCustomForm* Forms(int index) const;
    int CustomFormCount() const { return FormCount(); }
    TCustomForm* CustomForms(int index) const { return Forms(index); }
    TCustomForm* ActiveForm() const { return m_activeForm; }
    TCustomForm* ActiveCustomForm() const { return m_activeForm; }
    TWinControl* ActiveControl() const;

    // The cursor shown over every window of the program; crDefault lets each window decide.
    TCursor Cursor() const { return m_cursor; }
    void SetCursor(int value);
    // The cursor table: stock numbers and the numbers the program adds; an unknown number gives
    // the default cursor's handle.
    HCURSOR Cursors(int index) const;
    void SetCursors(int index, HCURSOR handle);

    int PixelsPerInch() const { return m_pixelsPerInch; }
    void SetPixelsPerInch(int value) { m_pixelsPerInch = value; }
    int Width() const;
    int Height() const;
    // The primary screen's area without panels and docks.
    TRect WorkAreaRect() const;
    int WorkAreaLeft() const { return WorkAreaRect().left; }
    int WorkAreaTop() const { return WorkAreaRect().top; }
    int WorkAreaWidth() const;
    int WorkAreaHeight() const;
    // The work area of the monitor that holds the most of `bounds`, or of the nearest one.
    TRect WorkAreaOf(const TRect& bounds) const;
    TRect DesktopRect() const;

    TNotifyEvent OnActiveFormChange;

private:
    friend class TCustomForm;
    void AddForm(TCustomForm* form);
    void RemoveForm(TCustomForm* form);
    void FormActivated(TCustomForm* form);

    std::vector<TCustomForm*> m_forms;
    QPointer<TCustomForm> m_activeForm;
    TCursor m_cursor = crDefault;
    int m_pixelsPerInch = 96;
    std::map<int, HCURSOR> m_cursors;
};

class TMouse {
public:
    // The window that holds the mouse capture, or null.
    HWND Capture() const;
    void SetCapture(HWND window);
    QPoint CursorPos() const;
    void SetCursorPos(QPoint position);
    int DragThreshold() const { return m_dragThreshold; }
    void SetDragThreshold(int value) { m_dragThreshold = value; }
    bool DragImmediate() const { return m_dragImmediate; }
    void SetDragImmediate(bool value) { m_dragImmediate = value; }
    bool WheelPresent() const { return true; }

private:
    int m_dragThreshold = 5;
    bool m_dragImmediate = true;
};

// Access to the one object of each kind, made on first use (after the QApplication exists).
struct TApplicationAccess {
    TApplication* operator->() const;
    operator TApplication*() const;
};
struct TScreenAccess {
    TScreen* operator->() const;
    operator TScreen*() const;
};
struct TMouseAccess {
    TMouse* operator->() const;
};
inline constexpr TApplicationAccess Application{};
inline constexpr TScreenAccess Screen{};
inline constexpr TMouseAccess Mouse{};

// The screen object while it exists (null before its first use and after DoneApplication), for
// code that must not make it.
TScreen* ExistingScreen();

// The first cursor number from -3 downwards whose entry in the screen's cursor table is still
// the default cursor; failing that the first such number from 1 upwards; failing that 1.
int FindFreeCursorIndex();
// Stores a loaded cursor in the screen's table at FindFreeCursorIndex and answers that number
// (crDefault, storing nothing, for a null handle). Setting the entry to null frees it again.
int AddScreenCursor(HCURSOR cursor);

// Frees the application's forms and components, its window and the screen object; the program
// calls it before the QApplication ends. The objects are made anew on the next use.
void DoneApplication();
