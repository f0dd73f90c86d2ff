// The base form: frame metrics, caption buttons, the frame state, hit testing, the non-client
// mouse, system commands and the system menu, window states and frame painting.
#include "kqcontrols/KQBaseForm.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QVariantAnimation>
#include <QWindow>
#include <algorithm>
#include <utility>

#include "kqcontrols/KQWindowSystem.h"
#include "kqcontrols/LanguageMgr.h"
#include "vcl/Application.h"
#include "vcl/Cursors.h"
#include "vcl/Dispatcher.h"
#include "vcl/SysUtils.h"

// ---- TNCMetrics ----

void TNCMetrics::Changing() {
    if (m_updateCount == 0 && OnChanging) OnChanging(this);
}

void TNCMetrics::Changed() {
    if (m_updateCount == 0 && OnChange) OnChange(this);
}

void TNCMetrics::SetField(int& field, int value) {
    if (field == value) return;
    Changing();
    field = value;
    Changed();
}

void TNCMetrics::SetAll(int left, int top, int right, int bottom, int captionHeight) {
    if (m_left == left && m_top == top && m_right == right && m_bottom == bottom &&
        m_captionHeight == captionHeight)
        return;
    Changing();
    m_left = left;
    m_top = top;
    m_right = right;
    m_bottom = bottom;
    m_captionHeight = captionHeight;
    Changed();
}

void TNCMetrics::Reset() {
    Changing();
    m_left = m_top = m_right = m_bottom = kDefaultBorder;
    m_captionHeight = kDefaultCaptionHeight;
    Changed();
}

void TNCMetrics::Assign(const TPersistent* source) {
    const auto* metrics = dynamic_cast<const TNCMetrics*>(source);
    if (!metrics) return TPersistent::Assign(source);
    Changing();
    m_left = metrics->m_left;
    m_top = metrics->m_top;
    m_right = metrics->m_right;
    m_bottom = metrics->m_bottom;
    m_captionHeight = metrics->m_captionHeight;
    Changed();
}

TPublishedObject TNCMetrics::Published() {
    return TPublishedObject{&staticMetaObject, this, false, this};
}

// ---- TCaptionButton ----

TCaptionButton::TCaptionButton(TBaseForm* form, int sysCommand, int hitCode)
    : m_form(form), m_sysCommand(sysCommand), m_hitCode(hitCode) {
    m_skinPart.Init(form);
}

TCaptionButton::~TCaptionButton() = default;

void TCaptionButton::SetBounds(const TRect& value) {
    TRect bounds = value;
    if (bounds.right < bounds.left) bounds.right = bounds.left + value.right;
    if (bounds.bottom < bounds.top) bounds.bottom = bounds.top + value.bottom;
    m_bounds = bounds;
}

void TCaptionButton::Reframe() {
    m_form->Reframe();
}

void TCaptionButton::SetHot(bool value) {
    if (m_hot == value) return;
    m_hot = value;
    Reframe();
}

void TCaptionButton::SetPressed(bool value) {
    if (m_pressed == value) return;
    m_pressed = value;
    Reframe();
}

void TCaptionButton::SetEnabled(bool value) {
    if (m_enabled == value) return;
    m_enabled = value;
    Reframe();
}

void TCaptionButton::SetVisible(bool value) {
    if (m_visible == value) return;
    m_visible = value;
    Reframe();
}

QString TCaptionButton::SkinName() const {
    return m_skinPart.GetSkinName();
}

void TCaptionButton::SetSkinName(const QString& value) {
    if (value == m_skinPart.GetSkinName()) return;
    m_skinPart.SetSkinName(value);
    m_skinPart.ResolvePart();
}

TSkinItemPart* TCaptionButton::Part() const {
    return m_skinPart.Part ? m_skinPart.Part : m_formPart;
}

namespace {

constexpr int kIconSize = 16;

// A copy of an icon stretched to size x size pixels (colour and mask), or nullptr.
HICON ScaledIcon(const TIcon& icon, int size) {
    ICONINFO info{};
    if (icon.Empty() || !GetIconInfo(icon.Handle(), &info)) return nullptr;
    void* bits = nullptr;
    HBITMAP color = CreateTopDownSection32(size, size, &bits);
    HBITMAP mask = CreateBitmap(size, size, 1, 1, nullptr);
    HDC source = CreateCompatibleDC(nullptr);
    HDC target = CreateCompatibleDC(nullptr);
    const auto stretch = [&](HBITMAP from, HBITMAP to, int mode) {
        HGDIOBJ oldSource = SelectObject(source, from);
        HGDIOBJ oldTarget = SelectObject(target, to);
        SetStretchBltMode(target, mode);
        StretchBlt(target, 0, 0, size, size, source, 0, 0, icon.Width(), icon.Height(), SRCCOPY);
        SelectObject(source, oldSource);
        SelectObject(target, oldTarget);
    };
    if (info.hbmColor) stretch(info.hbmColor, color, HALFTONE);
    if (info.hbmMask) stretch(info.hbmMask, mask, COLORONCOLOR);
    ICONINFO scaled{true, 0, 0, mask, color};
    HICON result = CreateIconIndirect(&scaled);
    DeleteDC(source);
    DeleteDC(target);
    for (HBITMAP bitmap : {color, mask, info.hbmColor, info.hbmMask}) {
        if (bitmap) DeleteObject(bitmap);
    }
    return result;
}

}  // namespace

TIcon* TCaptionButton::IconCopy() {
    if (!m_iconCopy) {
        m_iconCopy = std::make_unique<TIcon>();
        if (m_form->Icon()) m_iconCopy->SetHandle(ScaledIcon(*m_form->Icon(), kIconSize));
    }
    return m_iconCopy.get();
}

TSkinFadeAnimator* TCaptionButton::FadeAnimator() {
    if (!m_fade) m_fade = std::make_unique<TSkinFadeAnimator>(m_form, true);
    return m_fade.get();
}

bool TCaptionButton::Contains(QPoint windowPoint) const {
    const POINT point{windowPoint.x(), windowPoint.y()};
    return PtInRect(&m_bounds, point);
}

bool TCaptionButton::MouseMove(QPoint windowPoint, bool leftDown) {
    const bool over = m_visible && Contains(windowPoint);
    if (over && m_enabled) SetHot(true);
    if (!over) SetHot(false);
    if (m_pressed && !leftDown) SetPressed(false);
    return over;
}

bool TCaptionButton::MouseDown(QPoint windowPoint) {
    if (!m_visible || !Contains(windowPoint)) return false;
    if (m_enabled) SetPressed(true);
    return true;
}

bool TCaptionButton::MouseUp(QPoint windowPoint) {
    const bool clicks = m_pressed && m_visible && m_enabled && Contains(windowPoint);
    SetPressed(false);
    if (clicks) Click();
    return clicks;
}

void TCaptionButton::Click() {
    if (m_sysCommand != 0) {
        m_form->Perform(WM_SYSCOMMAND, WPARAM(m_sysCommand), 0);
    } else if (OnClick) {
        OnClick(m_form);
    }
}

TPublishedObject TCaptionButton::Published() {
    return TPublishedObject{&staticMetaObject, this, false, this};
}

// ---- TBaseForm: construction and frame state ----

namespace {

// Where the system menu opens, relative to the window's top-left corner.
const QPoint kSystemMenuPoint(12, 26);

bool IsToolStyle(TFormBorderStyle style) {
    return style == bsToolWindow || style == bsSizeToolWin;
}

}  // namespace

// Made anew only when the window outgrows it or the target's depth changes: a resize paints
// every step, and a screen-sized bitmap made per paint costs more than the paint.
struct TBaseForm::TNCBuffer {
    HBITMAP buffer = nullptr;
    HBITMAP mask = nullptr;
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;

    TNCBuffer(HDC dc, int w, int h, int depth)
        : buffer(CreateCompatibleBitmap(dc, w, h)),
          mask(CreateBitmap(w, h, 1, 1, nullptr)),
          width(w),
          height(h),
          bitsPerPixel(depth) {}
    ~TNCBuffer() {
        DeleteObject(buffer);
        DeleteObject(mask);
    }
    TNCBuffer(const TNCBuffer&) = delete;
    TNCBuffer& operator=(const TNCBuffer&) = delete;
};

// The frame is drawn into one buffer that every form shares (painting is on the main thread and
// one form's frame is finished before the next starts). Kept for the program's life: a buffer
// made and freed with each window costs more in fresh memory than the drawing itself.
const TBaseForm::TNCBuffer& TBaseForm::SharedNCBuffer(HDC dc, int width, int height, int depth) {
    // Never freed: the program's end takes it, after the graphics layer may be gone.
    static TNCBuffer* shared = nullptr;
    if (shared && shared->width >= width && shared->height >= height &&
        shared->bitsPerPixel == depth)
        return *shared;
    // Grown to cover the old size and the new one, rounded up to whole blocks of pixels: a window
    // sized step by step makes it again only every few hundred pixels.
    constexpr int kBlock = 256;
    const auto roundUp = [](int side) { return (side + kBlock - 1) / kBlock * kBlock; };
    const bool grows = shared && shared->bitsPerPixel == depth;
    const int newWidth = roundUp(std::max(width, grows ? shared->width : 0));
    const int newHeight = roundUp(std::max(height, grows ? shared->height : 0));
    delete std::exchange(shared, nullptr);
    shared = new TNCBuffer(dc, newWidth, newHeight, depth);
    return *shared;
}

TBaseForm::TBaseForm(TComponent* owner)
    : TForm(owner),
      m_ncMetrics(std::make_unique<TNCMetrics>()),
      m_previousSystemMetrics(std::make_unique<TNCMetrics>()),
      m_systemMetrics(std::make_unique<TNCMetrics>()),
      m_sysMenuIcon(std::make_unique<TCaptionButton>(this, 0, HTSYSMENU)),
      m_minButton(std::make_unique<TCaptionButton>(this, SC_MINIMIZE, HTMINBUTTON)),
      m_maxButton(std::make_unique<TCaptionButton>(this, SC_MAXIMIZE, HTMAXBUTTON)),
      m_restoreButton(std::make_unique<TCaptionButton>(this, SC_RESTORE, HTMAXBUTTON)),
      m_closeButton(std::make_unique<TCaptionButton>(this, SC_CLOSE, HTCLOSE)),
      m_customButton(std::make_unique<TCaptionButton>(this, 0, HTOBJECT)),
      m_canvas(std::make_unique<TCanvas>()),
      m_ncScrollBar(std::make_unique<TNCScrollBar>(this, SkinEngine())) {
    m_buttons = {m_sysMenuIcon.get(),   m_minButton.get(),   m_maxButton.get(),
                 m_restoreButton.get(), m_closeButton.get(), m_customButton.get()};
    m_sysMenuIcon->SetBounds(TRect{12, 10, 28, 26});
    m_minButton->OnClick = TNotifyEvent(this, &TBaseForm::MinButtonClick);
    m_maxButton->OnClick = TNotifyEvent(this, &TBaseForm::MaxButtonClick);
    m_restoreButton->OnClick = TNotifyEvent(this, &TBaseForm::RestoreButtonClick);
    m_closeButton->OnClick = TNotifyEvent(this, &TBaseForm::CloseButtonClick);
    m_customButton->SetVisible(false);
    m_ncMetrics->OnChanging = TNotifyEvent(this, &TBaseForm::NCMetricsChanging);
    m_ncMetrics->OnChange = TNotifyEvent(this, &TBaseForm::NCMetricsChanged);
    UpdateSystemMetrics();
    SetShowHint(true);
}

TBaseForm::~TBaseForm() {
    // The bars give the form's message method back before the form goes.
    m_ncScrollBar.reset();
    if (m_systemMenu) delete m_systemMenu.data();
}

void TBaseForm::AfterConstruction() {
    TForm::AfterConstruction();
    if (m_constructed) return;
    m_constructed = true;
    if (m_skinEnabled && !m_skinActive && !(ComponentState() & csDesigning)) {
        try {
            LoadSkin();
        } catch (...) {
            ApplicationHandleException(this, std::current_exception());
        }
    }
    LayoutCaptionButtons();
}

void TBaseForm::Loaded() {
    TForm::Loaded();
    UpdateSystemMetrics();
    StoreSize();
}

void TBaseForm::WMSettingChange(TMessage& message) {
    TForm::Dispatch(message);
    StoreSize();
    UpdateSystemMetrics();
    Reframe();
    ApplyKeepingSize(kKeepStyleChanged);
}

// The form's own hint window shows the hint of the caption button under the cursor.
void TBaseForm::CMHintShow(TMessage& message) {
    TForm::Dispatch(message);
    auto* info = reinterpret_cast<THintInfo*>(message.LParam);
    if (!info || info->HintControl != this) return;
    const QPoint point = info->CursorPos + ClientOffset();
    for (TCaptionButton* button : {m_customButton.get(), m_minButton.get(), m_maxButton.get(),
                                   m_restoreButton.get(), m_closeButton.get()}) {
        if (!button->Visible() || !button->HasHint() || !button->Contains(point)) continue;
        const TRect bounds = button->Bounds();
        const QPoint offset = ClientOffset();
        info->HintStr = button->Hint();
        info->CursorRect = TRect{bounds.left - offset.x(), bounds.top - offset.y(),
                                 bounds.right - offset.x(), bounds.bottom - offset.y()};
        return;
    }
}

// On show: the buttons are placed, an auto-docking form snaps, a modal form comes fully into
// the work area, and the show animation fades the window in where a compositor blends windows.
void TBaseForm::Shown() {
    LayoutCaptionButtons();
    if ((FormState() & fsModal) && CurrentState() == wsNormal) {
        const TRect inside = ClampToWorkArea(BoundsRect());
        TForm::SetBounds(inside.left, inside.top, Width(), Height());
    }
    if (m_autoDock) SnapToEdges();
    if (!m_showAnimate || AlphaBlend() || CurrentState() == wsMaximized || !CompositorRunning())
        return;
    m_activeCaption = true;
    // Transparent before the window is mapped (the animation's first step comes with its timer).
    setWindowOpacity(0.0);
    auto* fade = new QVariantAnimation(this);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->setDuration(m_animateTime);
    connect(fade, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setWindowOpacity(value.toDouble()); });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

bool TBaseForm::DrawsFrame() const {
    return m_drawsFrame;
}

// A window's tool-window style follows its border style on this platform, so the style its
// frame has is always the form's own.
TFormBorderStyle TBaseForm::EffectiveBorderStyle() const {
    return BorderStyle();
}

bool TBaseForm::IsSizeable() const {
    const TFormBorderStyle style = EffectiveBorderStyle();
    return style == bsSizeable || style == bsSizeToolWin;
}

// The icon and the minimize, maximize and restore buttons belong to single and sizeable frames.
bool TBaseForm::HasButtonBorder() const {
    return BorderStyle() == bsSingle || BorderStyle() == bsSizeable;
}

TWindowState TBaseForm::CurrentState() const {
    if (m_stateAsked) return WindowState();
    if (isMinimized()) return wsMinimized;
    if (isMaximized()) return wsMaximized;
    return WindowState() == wsMinimized ? wsNormal : WindowState();
}

void TBaseForm::UpdateSystemMetrics() {
    m_previousSystemMetrics->Assign(m_systemMetrics.get());
    const TFormBorderStyle style = EffectiveBorderStyle();
    m_metricsStyle = style;
    TNCMetrics& sys = *m_systemMetrics;
    int caption = sys.CaptionHeight();
    if (style != bsNone)
        caption = GetSystemMetrics(IsToolStyle(style) ? SM_CYSMCAPTION : SM_CYCAPTION);
    int width = 0;
    int height = 0;
    if (style == bsSizeable || style == bsSizeToolWin) {
        width = GetSystemMetrics(SM_CXSIZEFRAME);
        height = GetSystemMetrics(SM_CYSIZEFRAME);
    } else if (style != bsNone) {
        width = GetSystemMetrics(SM_CXDLGFRAME);
        height = GetSystemMetrics(SM_CYDLGFRAME);
    }
    sys.SetAll(width, height, width, height, caption);
}

void TBaseForm::SetSkinActive(bool value) {
    if (m_skinActive == value) return;
    StoreSize();
    m_skinActive = value;
    UpdateFrameState();
    ApplyKeepingSize(value ? kKeepSkinEnabled : kKeepSkinDisabled);
}

void TBaseForm::SetSkinEnabled(bool value) {
    if (m_skinEnabled == value) return;
    StoreSize();
    m_skinEnabled = value;
    if (value && !m_skinActive && m_constructed && !(ComponentState() & csDesigning)) LoadSkin();
    UpdateFrameState();
    ApplyKeepingSize(value ? kKeepSkinEnabled : kKeepSkinDisabled);
}

// While the frame is drawn the Qt window is frameless and the band is the inset; otherwise the
// window manager frames the window and the widget is the client area. A minimized window draws
// no frame but keeps its Qt window and inset until it is restored (remaking a minimized window
// would bring it back).
void TBaseForm::UpdateFrameState() {
    const bool skinned = HandleAllocated() && m_skinEnabled && m_skinActive;
    m_drawsFrame = skinned && !isMinimized();
    if (isMinimized()) return;
    SetDrawsOwnFrame(skinned);
    SetNonClientInset(FrameInset());
    LayoutCaptionButtons();
    update();
}

// The client rectangle the platform proposes (the window less its own frame), moved by
// WM_NCCALCSIZE, gives the band.
TRect TBaseForm::FrameInset() {
    if (m_metricsStyle != BorderStyle()) UpdateSystemMetrics();
    if (!m_drawsFrame || BorderStyle() == bsNone) return TRect{0, 0, 0, 0};
    const TNCMetrics& sys = *m_systemMetrics;
    NCCALCSIZE_PARAMS params{};
    params.rgrc[0] = RECT{sys.Left(), sys.Top() + sys.CaptionHeight(), Width() - sys.Right(),
                          Height() - sys.Bottom()};
    Perform(WM_NCCALCSIZE, 1, LPARAM(&params));
    const RECT& client = params.rgrc[0];
    return TRect{client.left, client.top, Width() - client.right, Height() - client.bottom};
}

void TBaseForm::WMNCCalcSize(TMessage& message) {
    if (m_drawsFrame && BorderStyle() != bsNone) CalcNCSize(message);
}

void TBaseForm::CalcNCSize(TMessage& message) {
    if (!message.WParam) {
        message.Result = 0;
        return;
    }
    auto* params = reinterpret_cast<NCCALCSIZE_PARAMS*>(message.LParam);
    const TNCMetrics& nc = *m_ncMetrics;
    const TNCMetrics& sys = *m_systemMetrics;
    RECT& client = params->rgrc[0];
    client.left += nc.Left() - sys.Left();
    client.right += sys.Right() - nc.Right();
    client.top += (nc.Top() + nc.CaptionHeight()) - (sys.Top() + sys.CaptionHeight());
    client.bottom += sys.Bottom() - nc.Bottom();
    params->rgrc[1] = client;
    message.Result = WVR_VALIDRECTS;
}

void TBaseForm::Reframe() {
    if (!m_drawsFrame) return;
    SetNonClientInset(FrameInset());
    update();
}

void TBaseForm::NCMetricsChanging(TObject*) {
    StoreSize();
}

void TBaseForm::NCMetricsChanged(TObject*) {
    Reframe();
}

void TBaseForm::CreateWnd() {
    TForm::CreateWnd();
    m_ncScrollBar->AttachControl(this, true);
    StoreSize();
    // A form with its own task bar entry has no owner (no transient parent).
    if (m_taskIcon && !Parent()) SetWindowLongPtr(Handle(), GWLP_HWNDPARENT, 0);
    if (m_autoDock) SetAutoDock(true);
    UpdateFrameState();
}

void TBaseForm::DestroyWnd() {
    if (m_dockTimer) m_dockTimer->stop();
    TForm::DestroyWnd();
}

void TBaseForm::SetTaskIcon(bool value) {
    if (m_taskIcon == value) return;
    m_taskIcon = value;
    // A form with its own task bar entry is owned by no window (so no transient parent).
    if (HandleAllocated() && !Parent())
        SetWindowLongPtr(Handle(), GWLP_HWNDPARENT,
                         value ? 0 : LONG_PTR(HandleNumber(Application->Handle())));
}

// ---- keeping the size ----

void TBaseForm::StoreSize() {
    if ((ComponentState() & csLoading) && !(ComponentState() & csDesigning)) return;
    m_storedClientWidth = ClientWidth();
    m_storedClientHeight = ClientHeight();
    m_storedClientValid = true;
    m_storedWidth = Width();
    m_storedHeight = Height();
}

void TBaseForm::ApplyKeepingSize(int reason) {
    if (CurrentState() == wsMaximized || reason > kKeepStyleChanged) return;
    if (m_keepingSize == kstWindow) {
        SetBounds(Left(), Top(), m_storedWidth, m_storedHeight);
    } else if (m_storedClientValid) {
        const TRect inset = NonClientInset();
        SetBounds(Left(), Top(), m_storedClientWidth + inset.left + inset.right,
                  m_storedClientHeight + inset.top + inset.bottom);
    }
    StoreSize();
}

// ---- hit testing ----

QPoint TBaseForm::WindowPoint(LPARAM screenPoint) const {
    const QPoint screen(GET_X_LPARAM(screenPoint), GET_Y_LPARAM(screenPoint));
    return screen - mapToGlobal(QPoint(0, 0));
}

// The platform's answer: the client area, the band above it (the caption) and the borders.
void TBaseForm::WMNCHitTest(TMessage& message) {
    TForm::Dispatch(message);
    const QPoint point = WindowPoint(message.LParam);
    if (message.Result != HTCLIENT && point.y() < NonClientInset().top) message.Result = HTCAPTION;
    if (m_drawsFrame) message.Result = HitTest(point, message.Result);
}

LRESULT TBaseForm::HitTest(QPoint point, LRESULT result) {
    const TNCMetrics& nc = *m_ncMetrics;
    const int x = point.x();
    const int y = point.y();
    if (nc.Top() <= y && y < nc.CaptionHeight()) result = HTCAPTION;
    if (TControl* child = ControlAtPos(point - ClientOffset(), false)) {
        if (!(child->ControlStyle() & csNoStdEvents)) result = HTCLIENT;
    }
    if (result == HTSYSMENU || result == HTMINBUTTON || result == HTMAXBUTTON ||
        result == HTCLOSE || result == HTHELP)
        result = HTCAPTION;
    for (TCaptionButton* button : m_buttons) {
        if (button == m_sysMenuIcon.get() && !HasButtonBorder()) continue;
        if (!button->Visible() || !button->Contains(point)) continue;
        if (button->Enabled()) {
            result = button->HitCode();
        } else {
            result = button == m_sysMenuIcon.get() ? HTCAPTION : HTOBJECT;
        }
        break;
    }
    if (!IsSizeable() || CurrentState() == wsMaximized) return result;
    const bool left = x < nc.Left();
    const bool right = x > Width() - nc.Right();
    const bool top = y < nc.Top();
    const bool bottom = y > Height() - nc.Bottom();
    if (left && top) return HTTOPLEFT;
    if (right && top) return HTTOPRIGHT;
    if (right && bottom) return HTBOTTOMRIGHT;
    if (left && bottom) return HTBOTTOMLEFT;
    if (left) return HTLEFT;
    if (right) return HTRIGHT;
    if (top) return HTTOP;
    if (bottom) return HTBOTTOM;
    return result;
}

namespace {

bool IsSizingCode(LRESULT hit) {
    return hit == HTGROWBOX || (hit >= HTLEFT && hit <= HTBOTTOMRIGHT);
}

// The system menu's items in order (command 0: a separator): each one's text is the language's
// text of its key, the English text without a language.
struct TSystemMenuItem {
    WPARAM command;
    const char* key;
    const char* text;
};
constexpr TSystemMenuItem kSystemMenuItems[] = {
    {SC_RESTORE, "INF_SysRestore", "&Restore"},
    {SC_MOVE, "INF_SysMove", "&Move"},
    {SC_SIZE, "INF_SysSize", "&Size"},
    {SC_MINIMIZE, "INF_SysMinimize", "Mi&nimize"},
    {SC_MAXIMIZE, "INF_SysMaximize", "Ma&ximize"},
    {0, nullptr, nullptr},
    {SC_CLOSE, "INF_SysClose", "&Close\tAlt+F4"},
};

QString SystemMenuText(WPARAM command) {
    for (const TSystemMenuItem& item : kSystemMenuItems) {
        if (item.command == command)
            return GetLangTextDef(QLatin1String(item.key), QString::fromLatin1(item.text));
    }
    return {};
}

}  // namespace

// A press on the disabled form brings forward the window it waits for.
void TBaseForm::WMSetCursor(TMessage& message) {
    const UINT mouseMessage = HIWORD(std::uintptr_t(message.LParam));
    if (std::int16_t(LOWORD(std::uintptr_t(message.LParam))) == HTERROR &&
        (mouseMessage == WM_LBUTTONDOWN || mouseMessage == WM_RBUTTONDOWN ||
         mouseMessage == WM_MBUTTONDOWN)) {
        if (HWND popup = FindBlockingPopup(Handle())) {
            SetWindowPos(popup, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
            SetActiveWindow(popup);
        }
        message.Result = 1;
        return;
    }
    if (!m_drawsFrame) return TForm::Dispatch(message);
    TCursor cursor = crDefault;
    switch (LOWORD(std::uintptr_t(message.LParam))) {
        case HTLEFT:
        case HTRIGHT:
            cursor = crSizeWE;
            break;
        case HTTOP:
        case HTBOTTOM:
            cursor = crSizeNS;
            break;
        case HTTOPLEFT:
        case HTBOTTOMRIGHT:
            cursor = crSizeNWSE;
            break;
        case HTTOPRIGHT:
        case HTBOTTOMLEFT:
            cursor = crSizeNESW;
            break;
        default:
            return TForm::Dispatch(message);
    }
    ::SetCursor(Screen->Cursors(cursor));
    message.Result = 1;
}

// ---- the non-client mouse ----

void TBaseForm::WMNCMouseMove(TMessage& message) {
    TForm::Dispatch(message);
    if (!m_drawsFrame) return;
    const QPoint point = WindowPoint(message.LParam);
    const bool leftDown = GetKeyState(VK_LBUTTON) < 0;
    bool onButton = false;
    for (TCaptionButton* button : m_buttons)
        onButton = button->MouseMove(point, leftDown) || onButton;
    if (onButton) m_ncTracking = true;
    m_mouseInside = true;
    ExpandIfCollapsed();
}

void TBaseForm::WMNCMouseLeave(TMessage& message) {
    TForm::Dispatch(message);
    m_ncTracking = false;
    for (TCaptionButton* button : m_buttons) button->SetHot(false);
}

void TBaseForm::WMNCLButtonDown(TMessage& message) {
    if (!m_drawsFrame) return TForm::Dispatch(message);
    const QPoint point = WindowPoint(message.LParam);
    const QPoint screen(GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam));
    m_sysMenuIcon->MouseDown(point);
    for (TCaptionButton* button : m_buttons) {
        if (button != m_sysMenuIcon.get() && button->MouseDown(point)) return;
    }
    const LRESULT hit = LRESULT(message.WParam);
    if (hit == HTCAPTION) {
        raise();
        DragMoveFrom(screen);
    } else if (hit == HTSYSMENU) {
        if (m_systemMenuOpen) return;
        m_systemMenuFromIcon = true;
        m_systemMenuTick = GetTickCount64();
        ShowSystemMenu(mapToGlobal(kSystemMenuPoint));
    } else if (IsSizingCode(hit)) {
        StartMoveOrSize(hit, screen);
    } else {
        TForm::Dispatch(message);
    }
}

void TBaseForm::WMNCLButtonUp(TMessage& message) {
    if (!m_drawsFrame) return TForm::Dispatch(message);
    const LRESULT hit = LRESULT(message.WParam);
    if (hit == HTMINBUTTON || hit == HTMAXBUTTON || hit == HTCLOSE || hit == HTHELP)
        message.WParam = WPARAM(HTOBJECT);
    const QPoint point = WindowPoint(message.LParam);
    QPointer<TBaseForm> self(this);
    bool taken = false;
    for (TCaptionButton* button : m_buttons) {
        if (button == m_sysMenuIcon.get() && !HasButtonBorder()) continue;
        taken = button->MouseUp(point) || taken;
        if (!self) return;
    }
    if (taken) return;
    TForm::Dispatch(message);
    SetCaptureControl(nullptr);
}

void TBaseForm::WMNCLButtonDblClk(TMessage& message) {
    if (!m_drawsFrame || LRESULT(message.WParam) != HTCAPTION) return TForm::Dispatch(message);
    if (CurrentState() != wsNormal) {
        DoRestore();
    } else if (m_maxButton->Visible() && m_maxButton->Enabled()) {
        DoMaximize();
    }
    message.Result = 0;
}

// Tracks the mouse leaving the band: out of the window, or into the client area.
bool TBaseForm::event(QEvent* event) {
    if (m_pendingMove && StartPendingMove(event)) return true;
    if (m_grab && GrabMouseInput(event)) return true;
    switch (event->type()) {
        case QEvent::Leave:
            if (m_ncTracking) Perform(WM_NCMOUSELEAVE, 0, 0);
            break;
        case QEvent::MouseMove:
            if (m_ncTracking) {
                const QPoint screen = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
                if (Perform(WM_NCHITTEST, 0, MAKELPARAM(screen.x(), screen.y())) == HTCLIENT)
                    Perform(WM_NCMOUSELEAVE, 0, 0);
            }
            break;
        case QEvent::MouseButtonRelease: {
            // A press on a button released anywhere else leaves the button up.
            QPointer<TBaseForm> self(this);
            const bool handled = TForm::event(event);
            if (!self) return handled;
            for (TCaptionButton* button : m_buttons) button->SetPressed(false);
            return handled;
        }
        case QEvent::WindowStateChange:
            // Where nobody iconifies windows a minimized form would stay on screen without its
            // frame and deaf to its buttons: it stays as it was (the change back runs the rules).
            if (isMinimized() && !WindowStatesKept()) {
                setWindowState(windowState() & ~Qt::WindowMinimized);
                break;
            }
            UpdateFrameState();
            Resizing(CurrentState());
            break;
        case QEvent::ActivationChange:
            Perform(WM_NCACTIVATE, isActiveWindow() ? 1 : 0, 0);
            if (isActiveWindow() && !m_animating) ExpandIfCollapsed();
            break;
        case QEvent::Show:
            if (!static_cast<QShowEvent*>(event)->spontaneous()) Shown();
            break;
        case QEvent::WinIdChange:
            if (QWindow* window = windowHandle()) window->installEventFilter(this);
            break;
        default:
            break;
    }
    return TForm::event(event);
}

// ---- moving and sizing ----

namespace {

Qt::Edges EdgesOf(LRESULT hit) {
    switch (hit) {
        case HTLEFT:
            return Qt::LeftEdge;
        case HTRIGHT:
            return Qt::RightEdge;
        case HTTOP:
            return Qt::TopEdge;
        case HTBOTTOM:
            return Qt::BottomEdge;
        case HTTOPLEFT:
            return Qt::TopEdge | Qt::LeftEdge;
        case HTTOPRIGHT:
            return Qt::TopEdge | Qt::RightEdge;
        case HTBOTTOMLEFT:
            return Qt::BottomEdge | Qt::LeftEdge;
        default:
            return Qt::BottomEdge | Qt::RightEdge;
    }
}

}  // namespace

// The window manager moves or sizes the window; without one (it declines) the form follows the
// mouse itself until the left button is released.
void TBaseForm::StartMoveOrSize(LRESULT hitCode, QPoint screen) {
    QWindow* window = windowHandle();
    if (window) {
        const bool started = hitCode == HTCAPTION ? window->startSystemMove()
                                                  : window->startSystemResize(EdgesOf(hitCode));
        if (started) return;
    }
    m_grab = TGrab{hitCode, screen, BoundsRect()};
    if (isVisible()) grabMouse();
}

// A press that may move the window: the move starts once the mouse moves, so that a click stays a
// click and the second click of a double-click reaches the window (a window manager takes the
// pointer for the move). A maximized window does not move.
void TBaseForm::DragMoveFrom(QPoint screen) {
    if (CurrentState() != wsMaximized) m_pendingMove = screen;
}

// A caption press turns into a move when the mouse moves the drag distance with the button down;
// a release first leaves it a click.
bool TBaseForm::StartPendingMove(QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease) {
        m_pendingMove.reset();
        return false;
    }
    if (event->type() != QEvent::MouseMove) return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint start = *m_pendingMove;
    if (!(mouse->buttons() & Qt::LeftButton)) {
        m_pendingMove.reset();
        return false;
    }
    if ((mouse->globalPosition().toPoint() - start).manhattanLength() <
        QApplication::startDragDistance())
        return true;
    m_pendingMove.reset();
    StartMoveOrSize(HTCAPTION, start);
    if (m_grab) GrabMouseInput(event);
    return true;
}

bool TBaseForm::GrabMouseInput(QEvent* event) {
    if (event->type() != QEvent::MouseMove && event->type() != QEvent::MouseButtonRelease)
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (event->type() == QEvent::MouseButtonRelease) {
        if (mouse->button() != Qt::LeftButton) return true;
        m_grab.reset();
        if (QWidget::mouseGrabber() == this) releaseMouse();
        return true;
    }
    const TGrab grab = *m_grab;
    const QPoint delta = mouse->globalPosition().toPoint() - grab.Start;
    TRect bounds = grab.Bounds;
    if (grab.HitCode == HTCAPTION) {
        m_userMoving = true;
        m_dockPos = dpNone;
        SetBounds(bounds.left + delta.x(), bounds.top + delta.y(), bounds.right - bounds.left,
                  bounds.bottom - bounds.top);
        return true;
    }
    // The window keeps its band and one client pixel, and stays within the form's constraints;
    // the edge opposite the dragged one stays where it is.
    const TRect inset = NonClientInset();
    const TSizeConstraints& limits = *Constraints();
    constexpr int kUnlimited = 1 << 20;
    const int minWidth = std::max(inset.left + inset.right + 1, limits.MinWidth());
    const int minHeight = std::max(inset.top + inset.bottom + 1, limits.MinHeight());
    const int maxWidth = limits.MaxWidth() > 0 ? std::max(limits.MaxWidth(), minWidth) : kUnlimited;
    const int maxHeight =
        limits.MaxHeight() > 0 ? std::max(limits.MaxHeight(), minHeight) : kUnlimited;
    const Qt::Edges edges = EdgesOf(grab.HitCode);
    if (edges & Qt::LeftEdge)
        bounds.left =
            std::clamp(bounds.left + delta.x(), bounds.right - maxWidth, bounds.right - minWidth);
    if (edges & Qt::RightEdge)
        bounds.right =
            std::clamp(bounds.right + delta.x(), bounds.left + minWidth, bounds.left + maxWidth);
    if (edges & Qt::TopEdge)
        bounds.top = std::clamp(bounds.top + delta.y(), bounds.bottom - maxHeight,
                                bounds.bottom - minHeight);
    if (edges & Qt::BottomEdge)
        bounds.bottom =
            std::clamp(bounds.bottom + delta.y(), bounds.top + minHeight, bounds.top + maxHeight);
    m_userMoving = true;
    StoreSize();
    SetBounds(bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top);
    return true;
}

// ---- system commands and the system menu ----

void TBaseForm::WMSysCommand(TMessage& message) {
    if (ComponentState() & csDesigning) return TForm::Dispatch(message);
    const auto click = [this, &message](TCaptionButton& button) {
        message.Result = 0;
        if (button.OnClick) button.OnClick(this);
    };
    switch (message.WParam & 0xFFF0) {
        case SC_MINIMIZE:
            return click(*m_minButton);
        case SC_MAXIMIZE:
            return click(*m_maxButton);
        case SC_RESTORE:
            return click(*m_restoreButton);
        case SC_CLOSE:
            return click(*m_closeButton);
        case SC_KEYMENU:
            if (message.LParam == VK_SPACE) ShowSystemMenu(mapToGlobal(kSystemMenuPoint));
            return;
        case SC_MOVE:
            // The command a press sends (the caption's hit code in its low bits, the press's
            // screen point in LParam) moves as a press on the caption does.
            if ((message.WParam & 0xF) == HTCAPTION && GetKeyState(VK_LBUTTON) < 0)
                return DragMoveFrom(
                    QPoint(GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam)));
            return StartMoveOrSize(HTCAPTION, QCursor::pos());
        case SC_SIZE:
            return StartMoveOrSize(HTBOTTOMRIGHT, QCursor::pos());
        default:
            return TForm::Dispatch(message);
    }
}

bool TBaseForm::IsShortCut(TMessage& message) {
    if (TForm::IsShortCut(message)) return true;
    if (ShortCutOfKeyMessage(message) != ShortCut(VK_SPACE, ssAlt)) return false;
    Perform(WM_SYSCOMMAND, SC_KEYMENU, VK_SPACE);
    return true;
}

void TBaseForm::WMContextMenu(TMessage& message) {
    if (m_drawsFrame) {
        const LRESULT hit = Perform(WM_NCHITTEST, 0, message.LParam);
        if (hit == HTCAPTION || hit == HTSYSMENU) {
            ShowSystemMenu(QPoint(GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam)));
            return;
        }
    }
    TForm::Dispatch(message);
}

void TBaseForm::ShowSystemMenu(QPoint screen) {
    if (!m_systemMenu) {
        m_systemMenu = new QMenu(this);
        for (const TSystemMenuItem& item : kSystemMenuItems) {
            if (item.command == 0) {
                m_systemMenu->addSeparator();
                continue;
            }
            QAction* action = m_systemMenu->addAction(QString());
            action->setData(QVariant::fromValue(qulonglong(item.command)));
        }
        connect(m_systemMenu, &QMenu::triggered, this, [this](QAction* action) {
            PostMessage(Handle(), WM_SYSCOMMAND, WPARAM(action->data().toULongLong()), 0);
        });
        connect(m_systemMenu, &QMenu::aboutToHide, this, [this] { SystemMenuClosed(); });
    }
    UpdateSystemMenu();
    m_systemMenuOpen = true;
    m_systemMenu->popup(screen);
}

// The items speak the current language and follow the window state and the buttons.
void TBaseForm::UpdateSystemMenu() {
    const TWindowState state = CurrentState();
    const auto available = [](const TCaptionButton& button) {
        return button.Visible() && button.Enabled();
    };
    for (QAction* action : m_systemMenu->actions()) {
        const WPARAM command = WPARAM(action->data().toULongLong());
        if (command != 0) action->setText(SystemMenuText(command));
        switch (command) {
            case SC_MINIMIZE:
                action->setEnabled(state != wsMinimized && available(*m_minButton));
                break;
            case SC_SIZE:
                action->setEnabled(state == wsNormal && IsSizeable());
                break;
            case SC_MOVE:
                action->setEnabled(state == wsNormal);
                break;
            case SC_RESTORE:
                action->setEnabled(state != wsNormal && m_restoreButton->Enabled());
                if (state != wsNormal) m_systemMenu->setDefaultAction(action);
                break;
            case SC_MAXIMIZE:
                action->setEnabled(state != wsMaximized && available(*m_maxButton));
                if (state == wsNormal) m_systemMenu->setDefaultAction(action);
                break;
            default:
                break;
        }
    }
}

// A menu opened from the icon that closes within the double-click time, the mouse on the icon,
// was closed by the second click of a double-click: the form closes.
void TBaseForm::SystemMenuClosed() {
    m_systemMenuOpen = false;
    const bool fromIcon = std::exchange(m_systemMenuFromIcon, false);
    if (!fromIcon) return;
    const std::uint64_t elapsed = GetTickCount64() - m_systemMenuTick;
    if (elapsed >= std::uint64_t(QApplication::doubleClickInterval())) return;
    if (!m_sysMenuIcon->Contains(mapFromGlobal(QCursor::pos()))) return;
    PostMessage(Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
}

// ---- window states ----

void TBaseForm::MinButtonClick(TObject*) {
    DoMinimize();
}

void TBaseForm::MaxButtonClick(TObject*) {
    if (CurrentState() == wsMaximized) {
        DoRestore();
    } else {
        DoMaximize();
    }
}

void TBaseForm::RestoreButtonClick(TObject*) {
    DoRestore();
}

void TBaseForm::CloseButtonClick(TObject*) {
    Close();
}

// A window manager maximizes the window (AskWindowManager); without one (the offscreen platform,
// a bare X server) the form lays the maximized window out itself.
void TBaseForm::DoMaximize() {
    if (CurrentState() == wsMaximized) return;
    if (WindowManagerRunning()) return AskWindowManager(wsMaximized);
    m_restoreBounds = BoundsRect();
    RecordWindowState(wsMaximized);
    ApplyMaximizedBounds();
    Resizing(wsMaximized);
}

// The work area of the form's screen, the system frame's borders hanging off its edges.
void TBaseForm::ApplyMaximizedBounds() {
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect work = screen->availableGeometry();
    const TNCMetrics& sys = *m_systemMetrics;
    TForm::SetBounds(work.left() - sys.Left(), work.top() - sys.Top(),
                     work.width() + sys.Left() + sys.Right(),
                     work.height() + sys.Top() + sys.Bottom());
    LayoutCaptionButtons();
    UpdateFormRegion(true);
}

void TBaseForm::DoMinimize() {
    setWindowState(windowState() | Qt::WindowMinimized);
    if (isMinimized()) Resizing(wsMinimized);
}

void TBaseForm::DoRestore() {
    if (isMinimized()) {
        setWindowState(windowState() & ~Qt::WindowMinimized);
    } else if (WindowManagerRunning()) {
        AskWindowManager(wsNormal);
    } else if (isMaximized()) {
        SetWindowState(wsNormal);
    } else if (WindowState() == wsMaximized) {
        RecordWindowState(wsNormal);
        const TRect& r = m_restoreBounds;
        TForm::SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
    }
    UpdateFrameState();
    Resizing(CurrentState());
}

// The window manager changes the state when it gets to the request, and reports it. The form asks
// for one change at a time: a wish made while a change is on its way is asked for once the
// manager has reported, so that the report of an earlier change never crosses a later request
// (Qt would take the crossed report for the state asked for and drop the request). Meanwhile
// WindowState and CurrentState are the state asked for.
void TBaseForm::AskWindowManager(TWindowState state) {
    RecordWindowState(state);
    if (!m_stateAsked) SendAskedState();
}

void TBaseForm::SendAskedState() {
    if (WindowState() == wsMinimized || !isVisible()) return;
    const bool maximized = WindowState() == wsMaximized;
    if (isMaximized() == maximized) return;
    m_stateAsked = true;
    if (!m_managerTimer) {
        m_managerTimer = new QTimer(this);
        m_managerTimer->setSingleShot(true);
        connect(m_managerTimer, &QTimer::timeout, this, &TBaseForm::WindowManagerSilent);
    }
    m_managerTimer->start(m_managerPatienceMs);
    setWindowState(maximized ? windowState() | Qt::WindowMaximized
                             : windowState() & ~Qt::WindowMaximized);
}

// The window system's reports of the window's state reach the Qt window; the widget hears of one
// only when it differs from the state last asked for. The form takes the report once the Qt window
// has (the widget then has the reported state).
bool TBaseForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == windowHandle() && event->type() == QEvent::WindowStateChange &&
        WindowManagerRunning())
        QMetaObject::invokeMethod(this, &TBaseForm::WindowManagerReported, Qt::QueuedConnection);
    return TForm::eventFilter(watched, event);
}

// The window manager reported the window's state: after a request, the next wish (if it differs)
// is asked for; a change the manager made by itself (its keys, its task bar) becomes the form's.
void TBaseForm::WindowManagerReported() {
    if (m_managerTimer) m_managerTimer->stop();
    if (std::exchange(m_stateAsked, false)) return SendAskedState();
    RecordWindowState(isMinimized() ? wsMinimized : isMaximized() ? wsMaximized : wsNormal);
}

// No report of the change asked for came in time: the manager refused it, or it is gone. The form
// stops waiting and takes the state the manager keeps for the window as its own (as for a change
// the manager made by itself), the Qt window's with it, so that the next wish is asked for again.
void TBaseForm::WindowManagerSilent() {
    if (!std::exchange(m_stateAsked, false)) return;
    const bool maximized = ManagerMaximized(winId());
    setWindowState(maximized ? windowState() | Qt::WindowMaximized
                             : windowState() & ~Qt::WindowMaximized);
    RecordWindowState(maximized ? wsMaximized : wsNormal);
    UpdateFrameState();
    Resizing(CurrentState());
}

// Shown maximized where nobody keeps window states (an X server without a window manager), the
// form lays the maximized window out itself, as DoMaximize does: asked of the X server, the state
// would stay in a property nobody keeps, and Qt would read it back as the window's state.
void TBaseForm::RequestShowState(TWindowState state) {
    if (state != wsMaximized || WindowStatesKept()) return TForm::RequestShowState(state);
    m_restoreBounds = BoundsRect();
    ApplyMaximizedBounds();
    Resizing(wsMaximized);
}

void TBaseForm::Resizing(TWindowState state) {
    m_userMoving = false;
    if (!m_skinEnabled) return;
    const bool maxTest = HasButtonBorder() && (BorderIcons() & biMaximize);
    switch (state) {
        case wsNormal:
            m_maxButton->SetVisible(maxTest);
            m_restoreButton->SetVisible(false);
            break;
        case wsMinimized:
            m_restoreButton->SetVisible(maxTest);
            break;
        case wsMaximized:
            m_maxButton->SetVisible(false);
            m_restoreButton->SetVisible(maxTest);
            break;
    }
    if (state == wsMinimized || (ComponentState() & csLoading)) return;
    LayoutCaptionButtons();
    UpdateFormRegion(true);
}

void TBaseForm::UpdateCaptionButtons() {
    const TBorderIcons icons = BorderIcons();
    const bool border = HasButtonBorder();
    m_sysMenuIcon->SetVisible(icons & biSystemMenu);
    m_minButton->SetVisible((icons & biMinimize) && border);
    m_maxButton->SetVisible(m_minButton->Visible() && border);
    m_maxButton->SetEnabled(icons & biMaximize);
    m_restoreButton->SetVisible(!m_maxButton->Visible() && border);
    m_closeButton->SetVisible(icons & biSystemMenu);
}

void TBaseForm::LayoutCaptionButtons() {
    const TRect window{0, 0, Width(), Height()};
    for (TCaptionButton* button : {m_sysMenuIcon.get(), m_minButton.get(), m_restoreButton.get(),
                                   m_maxButton.get(), m_closeButton.get(), m_customButton.get()}) {
        if (TSkinItemPart* part = button->Part())
            button->SetBounds(part->Position.CalcRect(window));
    }
}

void TBaseForm::SetBounds(int left, int top, int width, int height) {
    const bool loading = ComponentState() & csLoading;
    const bool sized = width != Width() || height != Height();
    if (m_drawsFrame && sized && !loading) StoreSize();
    if (Showing() && (FormState() & fsModal)) {
        const TRect clamped = ClampToWorkArea(TRect{left, top, left + width, top + height});
        left = clamped.left;
        top = clamped.top;
    }
    if (m_autoDock && !m_collapsed && !m_animating && !sized && (left != 0 || top != 0)) {
        TAutoDockPos dockPos = m_dockPos;
        const QPoint snapped = SnappedPosition(QPoint(left, top), QSize(width, height), dockPos);
        left = snapped.x();
        top = snapped.y();
        m_dockPos = dockPos;
        m_userMoving = false;
    }
    TForm::SetBounds(left, top, width, height);
    if (!sized || loading) return;
    Resizing(CurrentState());
    if (!m_drawsFrame) return;
    LayoutCaptionButtons();
    UpdateFormRegion(true);
}

// ---- painting ----

void TBaseForm::BeforeNCPaint(HDC, bool) {}

void TBaseForm::AfterNCPaint(HDC, bool) {}

void TBaseForm::PaintNC() {}

void TBaseForm::LoadSkin() {}

HRGN TBaseForm::CreateFormRegion() {
    return nullptr;
}

void TBaseForm::UpdateFormRegion(bool) {}

namespace {

// Points a canvas at a context for a scope, then back where it was.
class TCanvasTarget {
public:
    TCanvasTarget(TCanvas& canvas, HDC dc)
        : m_canvas(canvas), m_previous(canvas.HandleAllocated() ? canvas.Handle() : nullptr) {
        m_canvas.SetHandle(dc);
    }
    ~TCanvasTarget() { m_canvas.SetHandle(m_previous); }
    TCanvasTarget(const TCanvasTarget&) = delete;
    TCanvasTarget& operator=(const TCanvasTarget&) = delete;

private:
    TCanvas& m_canvas;
    HDC m_previous;
};

}  // namespace

namespace {

int DepthOf(HDC dc) {
    BITMAP info{};
    GetObject(GetCurrentObject(dc, OBJ_BITMAP), sizeof(info), &info);
    return info.bmBitsPixel;
}

}  // namespace

void TBaseForm::DrawNCArea(HDC dc, const TRect& rect, bool excludeClient, bool buffered,
                           TNCPaintProc paint) {
    const int saved = SaveDC(dc);
    if (!buffered) {
        TCanvasTarget target(*m_canvas, dc);
        if (paint) paint();
        RestoreDC(dc, saved);
        return;
    }
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    const TNCBuffer& frameBuffer = SharedNCBuffer(dc, width, height, DepthOf(dc));
    HDC maskDC = CreateCompatibleDC(dc);
    HGDIOBJ oldMask = SelectObject(maskDC, frameBuffer.mask);
    HDC bufferDC = CreateCompatibleDC(dc);
    HGDIOBJ oldBuffer = SelectObject(bufferDC, frameBuffer.buffer);
    // Both are drawn as if they were exactly the size of `rect`.
    for (HDC target : {maskDC, bufferDC}) {
        SetWindowOrgEx(target, rect.left, rect.top, nullptr);
        IntersectClipRect(target, rect.left, rect.top, rect.right, rect.bottom);
    }

    BeforeNCPaint(dc, excludeClient);
    // What BeforeNCPaint leaves out of the mask (the client area) stays white: kept.
    PatBlt(maskDC, rect.left, rect.top, width, height, WHITENESS);
    BeforeNCPaint(maskDC, excludeClient);
    PatBlt(maskDC, rect.left, rect.top, width, height, BLACKNESS);
    BeforeNCPaint(bufferDC, excludeClient);
    // The paint starts on black with a 0 fourth byte, as on a new bitmap.
    PatBlt(bufferDC, rect.left, rect.top, width, height, BLACKNESS);
    {
        TCanvasTarget target(*m_canvas, bufferDC);
        if (paint) paint();
    }
    AfterNCPaint(bufferDC, excludeClient);
    SelectClipRgn(dc, nullptr);
    RestoreDC(dc, saved);
    // The buffer where the mask is black, the target kept where it is white.
    MaskBlt(dc, rect.left, rect.top, width, height, bufferDC, rect.left, rect.top, frameBuffer.mask,
            0, 0, MAKEROP4(DSTCOPY, SRCCOPY));

    SelectObject(bufferDC, oldBuffer);
    DeleteDC(bufferDC);
    SelectObject(maskDC, oldMask);
    DeleteDC(maskDC);
}

// The band into the window's context, clipped to the form's shape.
void TBaseForm::PaintFrame(HDC dc, bool buffered) {
    const int saved = SaveDC(dc);
    if (HRGN region = CreateFormRegion()) {
        SelectClipRgn(dc, region);
        DeleteObject(region);
    }
    DrawNCArea(dc, TRect{0, 0, Width(), Height()}, true, buffered,
               TNCPaintProc(this, &TBaseForm::PaintNC));
    RestoreDC(dc, saved);
}

void TBaseForm::RepaintNC() {
    if (!m_drawsFrame) return;
    HDC dc = GetWindowDC(Handle());
    PaintFrame(dc, true);
    ReleaseDC(Handle(), dc);
}

void TBaseForm::WMNCPaint(TMessage& message) {
    if (!m_drawsFrame || !Showing()) return TForm::Dispatch(message);
    RepaintNC();
    message.Result = 0;
}

void TBaseForm::WMNCActivate(TMessage& message) {
    m_activeCaption = message.WParam != 0;
    for (TCaptionButton* button : m_buttons) {
        if (button != m_sysMenuIcon.get() && button->HasFadeAnimator())
            button->FadeAnimator()->Stop();
    }
    if (!m_drawsFrame) return TForm::Dispatch(message);
    update();
    message.Result = 1;
}

// Printing with the frame: the band through DrawNCArea (pixels outside the form's shape left
// as they were), then the client part as the platform prints it.
void TBaseForm::WMPrint(TMessage& message) {
    if (!m_drawsFrame || !(message.LParam & PRF_NONCLIENT)) return TForm::Dispatch(message);
    HDC dc = reinterpret_cast<HDC>(message.WParam);
    if ((message.LParam & PRF_CHECKVISIBLE) && !isVisible()) return;
    PaintFrame(dc, false);
    TMessage client = message;
    client.LParam &= ~PRF_NONCLIENT;
    const int saved = SaveDC(dc);
    if (HRGN region = CreateFormRegion()) {
        SelectClipRgn(dc, region);
        DeleteObject(region);
    }
    TForm::Dispatch(client);
    RestoreDC(dc, saved);
    message.Result = client.Result;
}

void TBaseForm::WMEnable(TMessage& message) {
    TForm::Dispatch(message);
    if (!(ComponentState() & csDesigning) && Enabled() != (message.WParam != 0))
        SetEnabled(message.WParam != 0);
}
