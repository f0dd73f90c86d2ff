// TBaseForm: the form under every window of the program. While it draws its own frame (its
// window exists, it is not minimized, SkinEnabled is on and a subclass made the skin active) its
// Qt window is frameless and the form computes, hit-tests and handles the non-client band itself:
// the band's sizes come from NCMetrics, the caption buttons are six TCaptionButton objects, and
// moving, sizing, maximizing, minimizing and the system menu are driven by its own message
// handling. Otherwise the window manager frames it and every handler falls back to the platform.
//
// TBaseForm paints nothing itself: a skin-bound subclass (TSkinForm) overrides PaintNC,
// CreateFormRegion, UpdateFormRegion and LoadSkin and sets SkinActive and the skin item.
//
// Every route that minimizes, maximizes, restores or closes the form (a caption button, the
// system menu, the keyboard, the window manager) ends in the matching button's OnClick.
//
// Beside the form: TNCMetrics (the band's sizes), TCaptionButton, and the window helpers
// CenterWindow, ClampToWorkArea and FindBlockingPopup. InstallFormBase makes TKQHintWindow the
// application's hint window class.
#pragma once

#include <QMenu>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "kqcontrols/KQNCScrollBar.h"
#include "kqcontrols/KQSkinAnimator.h"
#include "kqcontrols/KQSkinItems.h"
#include "kqcontrols/KQSkinPart.h"
#include "vcl/Forms.h"

class QTimer;
class TBaseForm;

namespace KQBaseFormEnums {
Q_NAMESPACE
// The screen edge an auto-docking form is docked to.
enum TAutoDockPos { dpNone, dpTop, dpLeft, dpRight, dpBottom };
Q_ENUM_NS(TAutoDockPos)
}  // namespace KQBaseFormEnums
using KQBaseFormEnums::TAutoDockPos;
using enum KQBaseFormEnums::TAutoDockPos;

// Why ApplyKeepingSize runs.
inline constexpr int kKeepSkinEnabled = 0;
inline constexpr int kKeepSkinReloaded = 1;
inline constexpr int kKeepSkinDisabled = 2;
inline constexpr int kKeepStyleChanged = 3;

// The sizes of a self-drawn frame, in pixels: the borders and the caption band below the top
// border. OnChanging fires before and OnChange after every effective change (a setter given the
// value it has does nothing), both held back while an update is open (EndUpdate fires nothing).
class TNCMetrics : public TPersistent {
    Q_GADGET
    Q_PROPERTY(int CaptionHeight READ CaptionHeight WRITE SetCaptionHeight)
    Q_PROPERTY(int Top READ Top WRITE SetTop)
    Q_PROPERTY(int Left READ Left WRITE SetLeft)
    Q_PROPERTY(int Right READ Right WRITE SetRight)
    Q_PROPERTY(int Bottom READ Bottom WRITE SetBottom)
public:
    static constexpr int kDefaultCaptionHeight = 24;
    static constexpr int kDefaultBorder = 4;

    TNCMetrics() = default;

    int CaptionHeight() const { return m_captionHeight; }
    int Top() const { return m_top; }
    int Left() const { return m_left; }
    int Right() const { return m_right; }
    int Bottom() const { return m_bottom; }
    void SetCaptionHeight(int value) { SetField(m_captionHeight, value); }
    void SetTop(int value) { SetField(m_top, value); }
    void SetLeft(int value) { SetField(m_left, value); }
    void SetRight(int value) { SetField(m_right, value); }
    void SetBottom(int value) { SetField(m_bottom, value); }
    // All five at once (firing each event once when anything changes).
    void SetAll(int left, int top, int right, int bottom, int captionHeight);

    void BeginUpdate() { ++m_updateCount; }
    void EndUpdate() { --m_updateCount; }
    int UpdateCount() const { return m_updateCount; }
    // The defaults (caption 24, borders 4), firing both events once.
    void Reset();
    // From another TNCMetrics: all five, firing both events once.
    void Assign(const TPersistent* source) override;
    TPublishedObject Published() override;

    TNotifyEvent OnChanging;
    TNotifyEvent OnChange;

private:
    void SetField(int& field, int value);
    void Changing();
    void Changed();

    int m_captionHeight = kDefaultCaptionHeight;
    int m_top = kDefaultBorder;
    int m_left = kDefaultBorder;
    int m_right = kDefaultBorder;
    int m_bottom = kDefaultBorder;
    int m_updateCount = 0;
};

// One caption button of a self-drawn frame (system-menu icon, minimize, maximize, restore,
// close, custom). Bounds are window-relative. A change of Hot, Pressed, Enabled or Visible
// repaints the owner's frame. A click sends the button's system command to the form when it has
// one, else calls OnClick with the form as sender.
class TCaptionButton : public TPersistent {
    Q_GADGET
    Q_PROPERTY(QString SkinName READ SkinName WRITE SetSkinName)
    Q_PROPERTY(QString Hint READ Hint WRITE SetHint)
public:
    TCaptionButton(TBaseForm* form, int sysCommand, int hitCode);
    ~TCaptionButton() override;

    TBaseForm* Form() const { return m_form; }
    TRect Bounds() const { return m_bounds; }
    // A rectangle whose right is left of its left (bottom above its top) gives that right
    // (bottom) as the width (height).
    void SetBounds(const TRect& value);
    bool Hot() const { return m_hot; }
    void SetHot(bool value);
    bool Pressed() const { return m_pressed; }
    void SetPressed(bool value);
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool value);
    bool Visible() const { return m_visible; }
    void SetVisible(bool value);
    int SysCommand() const { return m_sysCommand; }
    void SetSysCommand(int value) { m_sysCommand = value; }
    int HitCode() const { return m_hitCode; }
    void SetHitCode(int value) { m_hitCode = value; }

    // The button's own skin part name; when set it wins over the part the form's item gives.
    QString SkinName() const;
    void SetSkinName(const QString& value);
    QString Hint() const { return m_hint; }
    void SetHint(const QString& value) { m_hint = value; }
    bool HasHint() const { return !m_hint.isEmpty(); }

    // The binding of the button's own skin name, and the part the form's skin item gives it.
    TControlSkinPart& SkinPart() { return m_skinPart; }
    TSkinItemPart* FormPart() const { return m_formPart; }
    void SetFormPart(TSkinItemPart* value) { m_formPart = value; }
    // The part to draw: the button's own when resolved, else the form's.
    TSkinItemPart* Part() const;
    // A 16 x 16 copy of the form's icon, made on first use.
    TIcon* IconCopy();
    // The animator the button paints through, made on first use.
    TSkinFadeAnimator* FadeAnimator();
    bool HasFadeAnimator() const { return m_fade != nullptr; }

    bool Contains(QPoint windowPoint) const;
    // The mouse at a window point: a visible enabled button under it becomes Hot, a Pressed one
    // whose left button is up stops being Pressed, a button elsewhere stops being Hot. Answers
    // whether the point is on the button.
    bool MouseMove(QPoint windowPoint, bool leftDown);
    // A left press: a visible button under the point becomes Pressed when enabled; answers
    // whether the button consumed the press (an enabled or disabled visible button under it).
    bool MouseDown(QPoint windowPoint);
    // A left release: a visible enabled Pressed button under the point clicks; Pressed is
    // cleared in every case. Answers whether the button clicked.
    bool MouseUp(QPoint windowPoint);
    // Sends the system command when there is one, else calls OnClick.
    void Click();

    TPublishedObject Published() override;

    TNotifyEvent OnClick;

private:
    void Reframe();

    TBaseForm* m_form;
    TRect m_bounds{0, 0, 20, 20};
    bool m_hot = false;
    bool m_pressed = false;
    bool m_enabled = true;
    bool m_visible = true;
    int m_sysCommand;
    int m_hitCode;
    TControlSkinPart m_skinPart;
    TSkinItemPart* m_formPart = nullptr;
    QString m_hint;
    std::unique_ptr<TIcon> m_iconCopy;
    std::unique_ptr<TSkinFadeAnimator> m_fade;
};

// Paints the frame through the form's Canvas (pointed at the target by DrawNCArea).
using TNCPaintProc = TMethodEvent<void()>;

class TBaseForm : public TForm {
    Q_OBJECT
public:
    explicit TBaseForm(TComponent* owner);
    ~TBaseForm() override;

    // Frame operations, in this order.
    // Paints `rect` (window coordinates) of the window into `dc` through `paint`: straight into
    // the DC, or buffered (a bitmap and a 1-bit mask of what BeforeNCPaint leaves, copied with a
    // masked blit so the client area of the target stays as it was).
    virtual void DrawNCArea(HDC dc, const TRect& rect, bool excludeClient, bool buffered,
                            TNCPaintProc paint);
    virtual void BeforeNCPaint(HDC dc, bool excludeClient);
    virtual void AfterNCPaint(HDC dc, bool excludeClient);
    virtual void PaintNC();
    virtual void DoMaximize();
    virtual void DoMinimize();
    virtual void DoRestore();

    // Loads the form's skin (nothing here).
    virtual void LoadSkin();
    // The window's shape in window coordinates, or nullptr for a rectangle (caller deletes it).
    virtual HRGN CreateFormRegion();
    virtual void UpdateFormRegion(bool redraw);
    // Moves the proposed client rectangle of WM_NCCALCSIZE by NCMetrics less the system metrics.
    virtual void CalcNCSize(TMessage& message);
    // Places the buttons by their parts' positions in the window rectangle.
    virtual void LayoutCaptionButtons();
    // Brings back the stored size after a skin or style change (kKeep... reasons).
    virtual void ApplyKeepingSize(int reason);
    // Button visibility from BorderIcons and BorderStyle.
    virtual void UpdateCaptionButtons();

    // Whether the form draws its frame now.
    bool DrawsFrame() const;
    // Whether a maximize or restore asked of the window manager has not been reported yet
    // (WindowState is the state asked for meanwhile).
    bool AwaitsWindowManager() const { return m_stateAsked; }
    // How long the form waits for the window manager's report of a change it asked for before it
    // takes the window's state as the manager keeps it (the manager refused, or is gone).
    void SetManagerPatience(int milliseconds) { m_managerPatienceMs = milliseconds; }
    // Paints the band now into the window, client excluded, buffered.
    void RepaintNC();
    // The platform's modal loop, without the owner choice.
    int ShowModalPlain();
    int ShowModal() override;
    void SetBounds(int left, int top, int width, int height) override;
    void AfterConstruction() override;
    void Loaded() override;

    TNCMetrics* NCMetrics() const { return m_ncMetrics.get(); }
    void SetNCMetrics(TNCMetrics* value) { m_ncMetrics->Assign(value); }
    // The sizes of the window system's frame for the current border style.
    const TNCMetrics& SystemMetrics() const { return *m_systemMetrics; }
    const TNCMetrics& PreviousSystemMetrics() const { return *m_previousSystemMetrics; }

    TCaptionButton* SysMenuIcon() const { return m_sysMenuIcon.get(); }
    TCaptionButton* MinButton() const { return m_minButton.get(); }
    TCaptionButton* MaxButton() const { return m_maxButton.get(); }
    TCaptionButton* RestoreButton() const { return m_restoreButton.get(); }
    TCaptionButton* CloseButton() const { return m_closeButton.get(); }
    TCaptionButton* CustomButton() const { return m_customButton.get(); }

    bool SkinEnabled() const { return m_skinEnabled; }
    void SetSkinEnabled(bool value);
    bool SkinActive() const { return m_skinActive; }
    TSkinItem* SkinItem() const { return m_skinItem; }
    bool TaskIcon() const { return m_taskIcon; }
    void SetTaskIcon(bool value);
    bool ShowAnimate() const { return m_showAnimate; }
    void SetShowAnimate(bool value) { m_showAnimate = value; }
    int AnimateTime() const { return m_animateTime; }
    void SetAnimateTime(int value) { m_animateTime = value; }
    TKeepingSizeType KeepingSize() const { return m_keepingSize; }
    void SetKeepingSize(TKeepingSizeType value) { m_keepingSize = value; }
    bool AutoDock() const { return m_autoDock; }
    void SetAutoDock(bool value);
    TAutoDockPos DockPos() const { return m_dockPos; }
    void SetDockPos(TAutoDockPos value) { m_dockPos = value; }
    bool Collapsed() const { return m_collapsed; }
    bool Animating() const { return m_animating; }
    bool ActiveCaption() const { return m_activeCaption; }
    bool ModalOwner() const { return m_modalOwner; }
    void SetModalOwner(bool value) { m_modalOwner = value; }
    bool SystemMenuOpen() const { return m_systemMenuOpen; }
    // The system menu while it is open (nullptr otherwise).
    QMenu* SystemMenu() const { return m_systemMenuOpen ? m_systemMenu.data() : nullptr; }
    // The canvas the frame is painted through (pointed at the target during DrawNCArea).
    TCanvas* Canvas() const { return m_canvas.get(); }
    // The skinned bars of the form's own window bars (bound when the window is made).
    TNCScrollBar* NCScrollBar() const { return m_ncScrollBar.get(); }

    // Snaps the form to the edges of its screen's work area within the snap buffer (10 px),
    // setting DockPos; later edges win.
    void SnapToEdges();
    // Slides an auto-docking form out of sight (leaving 2 pixels) or back.
    void DockSlide(bool collapse);
    // Opens the system menu at a screen point.
    void ShowSystemMenu(QPoint screen);

    TNotifyEvent OnBeforeDock;
    TNotifyEvent OnAfterDock;

    static constexpr int kSnapBuffer = 10;
    static constexpr int kDockAnimateTime = 250;
    static constexpr int kCollapsedStrip = 2;

protected:
    void SetSkinActive(bool value);
    void SetSkinItem(TSkinItem* value) { m_skinItem = value; }
    // Keeps the client and window sizes for ApplyKeepingSize.
    void StoreSize();
    // Recomputes the system metrics for the border style (the previous set is kept).
    void UpdateSystemMetrics();
    // Runs the window-state rules on a size change.
    virtual void Resizing(TWindowState state);
    void CreateWnd() override;
    void DestroyWnd() override;
    bool HitTestsMouse() const override { return DrawsFrame(); }
    bool IsShortCut(TMessage& message) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void RequestShowState(TWindowState state) override;

    BEGIN_MESSAGE_MAP
    MESSAGE_HANDLER(WM_NCHITTEST, mfWindow, WMNCHitTest)
    MESSAGE_HANDLER(WM_NCCALCSIZE, mfWindow, WMNCCalcSize)
    MESSAGE_HANDLER(WM_NCPAINT, mfWindow, WMNCPaint)
    MESSAGE_HANDLER(WM_NCACTIVATE, mfWindow, WMNCActivate)
    MESSAGE_HANDLER(WM_SETCURSOR, mfWindow, WMSetCursor)
    MESSAGE_HANDLER(WM_NCMOUSEMOVE, mfWindow, WMNCMouseMove)
    MESSAGE_HANDLER(WM_NCMOUSELEAVE, mfWindow, WMNCMouseLeave)
    MESSAGE_HANDLER(WM_NCLBUTTONDOWN, mfWindow, WMNCLButtonDown)
    MESSAGE_HANDLER(WM_NCLBUTTONUP, mfWindow, WMNCLButtonUp)
    MESSAGE_HANDLER(WM_NCLBUTTONDBLCLK, mfWindow, WMNCLButtonDblClk)
    MESSAGE_HANDLER(WM_SYSCOMMAND, mfWindow, WMSysCommand)
    MESSAGE_HANDLER(WM_CONTEXTMENU, mfWindow, WMContextMenu)
    MESSAGE_HANDLER(WM_PRINT, mfWindow, WMPrint)
    MESSAGE_HANDLER(WM_ENABLE, mfWindow, WMEnable)
    MESSAGE_HANDLER(WM_SETTINGCHANGE, mfWindow, WMSettingChange)
    MESSAGE_HANDLER(CM_HINTSHOW, mfWindow, CMHintShow)
    END_MESSAGE_MAP(TForm)

private:
    friend class TCaptionButton;

    // A move or size the form runs itself when the window manager does not (no window manager).
    struct TGrab {
        LRESULT HitCode = HTNOWHERE;
        QPoint Start;
        TRect Bounds{0, 0, 0, 0};
    };

    void WMNCHitTest(TMessage& message);
    void WMNCCalcSize(TMessage& message);
    void WMNCPaint(TMessage& message);
    void WMNCActivate(TMessage& message);
    void WMSetCursor(TMessage& message);
    void WMNCMouseMove(TMessage& message);
    void WMNCMouseLeave(TMessage& message);
    void WMNCLButtonDown(TMessage& message);
    void WMNCLButtonUp(TMessage& message);
    void WMNCLButtonDblClk(TMessage& message);
    void WMSysCommand(TMessage& message);
    void WMContextMenu(TMessage& message);
    void WMPrint(TMessage& message);
    void WMEnable(TMessage& message);
    void WMSettingChange(TMessage& message);
    void CMHintShow(TMessage& message);
    void Shown();

    void MinButtonClick(TObject* sender);
    void MaxButtonClick(TObject* sender);
    void RestoreButtonClick(TObject* sender);
    void CloseButtonClick(TObject* sender);
    void NCMetricsChanging(TObject* sender);
    void NCMetricsChanged(TObject* sender);

    // The frame state: a frameless window with the client inset while the frame is drawn.
    void UpdateFrameState();
    TRect FrameInset();
    void Reframe();
    // The point of a non-client message relative to the window's top-left corner.
    QPoint WindowPoint(LPARAM screenPoint) const;
    LRESULT HitTest(QPoint windowPoint, LRESULT platformResult);
    void PaintFrame(HDC dc, bool buffered);
    bool IsSizeable() const;
    bool HasButtonBorder() const;
    TFormBorderStyle EffectiveBorderStyle() const;
    TWindowState CurrentState() const;
    void StartMoveOrSize(LRESULT hitCode, QPoint screen);
    void DragMoveFrom(QPoint screen);
    bool StartPendingMove(QEvent* event);
    bool GrabMouseInput(QEvent* event);
    void ApplyMaximizedBounds();
    void AskWindowManager(TWindowState state);
    void SendAskedState();
    void WindowManagerReported();
    void WindowManagerSilent();
    void UpdateSystemMenu();
    void SystemMenuClosed();
    void DockTimerTick();
    void ExpandIfCollapsed();
    QPoint SnappedPosition(QPoint position, QSize size, TAutoDockPos& dockPos) const;
    HWND ChooseModalOwner();

    std::unique_ptr<TNCMetrics> m_ncMetrics;
    std::unique_ptr<TNCMetrics> m_previousSystemMetrics;
    std::unique_ptr<TNCMetrics> m_systemMetrics;
    std::unique_ptr<TCaptionButton> m_sysMenuIcon;
    std::unique_ptr<TCaptionButton> m_minButton;
    std::unique_ptr<TCaptionButton> m_maxButton;
    std::unique_ptr<TCaptionButton> m_restoreButton;
    std::unique_ptr<TCaptionButton> m_closeButton;
    std::unique_ptr<TCaptionButton> m_customButton;
    // The six in their test order: icon, Min, Max, Restore, Close, Custom.
    std::array<TCaptionButton*, 6> m_buttons{};
    std::unique_ptr<TCanvas> m_canvas;
    std::unique_ptr<TNCScrollBar> m_ncScrollBar;
    // The bitmap and mask of buffered frame paints, kept from one paint to the next.
    struct TNCBuffer;
    static const TNCBuffer& SharedNCBuffer(HDC dc, int width, int height, int depth);
    TSkinItem* m_skinItem = nullptr;

    int m_storedClientWidth = 0;
    int m_storedClientHeight = 0;
    bool m_storedClientValid = false;
    int m_storedWidth = 0;
    int m_storedHeight = 0;

    bool m_constructed = false;
    bool m_taskIcon = false;
    bool m_skinActive = false;
    bool m_skinEnabled = true;
    bool m_activeCaption = false;
    bool m_showAnimate = true;
    bool m_modalOwner = true;
    int m_animateTime = 200;
    bool m_autoDock = false;
    QTimer* m_dockTimer = nullptr;
    TAutoDockPos m_dockPos = dpNone;
    bool m_collapsed = false;
    bool m_mouseInside = false;
    bool m_userMoving = false;
    bool m_animating = false;
    TKeepingSizeType m_keepingSize = kstUndefine;
    bool m_systemMenuOpen = false;
    bool m_systemMenuFromIcon = false;
    std::uint64_t m_systemMenuTick = 0;
    QPointer<QMenu> m_systemMenu;
    bool m_drawsFrame = false;
    TFormBorderStyle m_metricsStyle = bsSizeable;
    bool m_ncTracking = false;
    std::optional<QPoint> m_pendingMove;
    bool m_stateAsked = false;
    // A busy machine's manager may answer late: the wait is generous.
    int m_managerPatienceMs = 5000;
    QTimer* m_managerTimer = nullptr;
    std::optional<TGrab> m_grab;
    TRect m_restoreBounds{0, 0, 0, 0};
};

// Moves a window so that it is centred over another window (or, with none, over the monitor of
// the active form, else the main form, else the first monitor), kept inside the work area.
void CenterWindow(HWND over, HWND window);
// Moves a rectangle (screen coordinates) inside the work area of its monitor: right and bottom
// edges first, then left and top.
TRect ClampToWorkArea(const TRect& bounds);
// The first enabled visible top-level window whose owner chain leads to `window` (the window a
// disabled window waits for), or nullptr.
HWND FindBlockingPopup(HWND window);
// Makes TKQHintWindow the application's hint window class.
void InstallFormBase();
