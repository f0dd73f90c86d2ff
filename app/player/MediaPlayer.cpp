/*
 * Plays a video and an audio stream through a COM media engine in a view placed on a host panel,
 * and lets the user mark a crop rectangle on the picture with the mouse. Engine reports enter at
 * EngineCallback, which stores the position under m_lock and posts a message; NotifyWindowProc
 * then calls the event handlers. The view's messages pass through ViewWindowProc, which drives
 * crop dragging, repainting, full screen and keys alongside the procedure it replaced. The crop is
 * kept in source pixels and mapped to the view by a scale and a letterbox offset, so resizing the
 * view changes the mapping and not the crop. Play, Pause, Resume, Stop and Seek are refused until
 * OpenStreams has run.
 */
#include "player/MediaPlayer.h"

#include <algorithm>

#include "factorion/FactorionLoader.h"
#include "vcl/Application.h"
#include "vcl/Cursors.h"
#include "vcl/Forms.h"
#include "vcl/SysUtils.h"

namespace {

// Shared by all players and read while one is being constructed, so a change through
// SetObjectFactory affects players built afterwards.
TMediaPlayer::TObjectFactory g_objectFactory = &CreateFactorionObject;

// Clamps to lower..upper; an empty range (upper below lower) gives lower.
int Clamp(int value, int lower, int upper) {
    return std::max(lower, std::min(value, upper));
}

int RoundToInt(double value) {
    return static_cast<int>(Round(value));
}

// Handle types run row by row over a 3 x 3 grid without its centre: 0 1 2 along the top, 3 and 4
// at the sides, 5 6 7 along the bottom. A corner belongs to two edges, so type 0 answers true both
// here and for the top edge.
bool IsLeftEdgeHandle(int type) {
    return type == 0 || type == 3 || type == 5;
}
bool IsRightEdgeHandle(int type) {
    return type == 2 || type == 4 || type == 7;
}
bool IsTopEdgeHandle(int type) {
    return type == 0 || type == 1 || type == 2;
}
bool IsBottomEdgeHandle(int type) {
    return type == 5 || type == 6 || type == 7;
}

TRect BoundsOf(int left, int top, int width, int height) {
    return Rect(left, top, left + width, top + height);
}

bool SameRect(const TRect& a, const TRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace

// Turns a coded size and a display aspect into the size to show, stretching one dimension and
// keeping the other. A zero in the aspect means the coded size is used unchanged. An aspect wider
// than high keeps the height: 720 x 576 at 16:9 gives 1024 x 576. Otherwise the width stays: 1080
// x 1080 at 9:16 gives 1080 x 1920.
QSize VideoDisplaySize(int codedWidth, int codedHeight, int aspectX, int aspectY) {
    if (aspectX == 0 || aspectY == 0) return QSize(codedWidth, codedHeight);
    if (aspectX > aspectY) {
        const double displayWidth = double(aspectX) * codedHeight / aspectY;
        // Only a width just above the coded one counts as the coded width: a narrower display
        // (720 x 480 shown at 4:3) is a real change of shape.
        const bool withinTolerance =
            displayWidth >= codedWidth && double(codedWidth) * 101 > displayWidth * 100;
        // For example, 1920 x 1088 at 16:9 works out at about 1934, less than one percent above
        // 1920, so the width stays 1920 and the picture is not rescaled for a few padding lines.
        return QSize(withinTolerance ? codedWidth : RoundToInt(displayWidth), codedHeight);
    }
    return QSize(codedWidth, RoundToInt(double(aspectY) * codedWidth / aspectX));
}

// ---- TMPVFrameLine ----

TMPVFrameLine::TMPVFrameLine(TComponent* owner, int lineType)
    : TCustomControl(owner), m_lineType(lineType) {}

TMPVFrameLine::~TMPVFrameLine() = default;

// Draws a dotted line by setting every second pixel black on white, which stays visible over both
// dark and light video. Types 1 and 3 are the top and bottom lines, 0 and 2 the left and right
// ones, matching the bounds given in UpdateControls.
void TMPVFrameLine::Paint() {
    TCanvas* canvas = Canvas();
    canvas->Brush().SetColor(clWhite);
    canvas->FillRect(ClientRect());
    const bool horizontal = m_lineType == 1 || m_lineType == 3;
    const int length = horizontal ? ClientWidth() : ClientHeight();
    for (int i = 0; i < length; i += 2) {
        if (horizontal) {
            canvas->SetPixel(i, 0, clBlack);
        } else {
            canvas->SetPixel(0, i, clBlack);
        }
    }
}

void TMPVFrameLine::WndProc(TMessage& message) {
    // A result of 1 tells Windows the background is already erased. Paint fills the whole client
    // area itself, so a separate erase would only add flicker.
    if (message.Msg == WM_ERASEBKGND) return void(message.Result = 1);
    // Windows uses the low four bits of a system command internally, so they are masked off before
    // the comparison.
    if (message.Msg == WM_SYSCOMMAND && (message.WParam & 0xFFF0) == SC_CLOSE) return;
    TCustomControl::WndProc(message);
}

// ---- TMPVResizeHandler ----

TMPVResizeHandler::TMPVResizeHandler(TComponent* owner, TMPVCroper* croper, int handlerType)
    : TCustomControl(owner), m_croper(croper), m_handlerType(handlerType) {
    SetCursor(CursorOfType(handlerType));
}

TMPVResizeHandler::~TMPVResizeHandler() = default;

// Opposite handles share a cursor: types 0 and 7 lie on one diagonal, 2 and 5 on the other, 1 and
// 6 move vertically, and the default covers the side handles 3 and 4.
TCursor TMPVResizeHandler::CursorOfType(int handlerType) {
    switch (handlerType) {
        case 0:
        case 7:
            return crSizeNWSE;
        case 1:
        case 6:
            return crSizeNS;
        case 2:
        case 5:
            return crSizeNESW;
        default:
            return crSizeWE;
    }
}

void TMPVResizeHandler::Paint() {
    TCanvas* canvas = Canvas();
    canvas->Brush().SetColor(clBlack);
    canvas->FillRect(ClientRect());
    canvas->Brush().SetColor(clWhite);
    canvas->FrameRect(ClientRect());
}

void TMPVResizeHandler::WndProc(TMessage& message) {
    if (message.Msg == WM_ERASEBKGND) return void(message.Result = 1);
    if (message.Msg == WM_SYSCOMMAND && (message.WParam & 0xFFF0) == SC_CLOSE) return;
    TCustomControl::WndProc(message);
}

void TMPVResizeHandler::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TCustomControl::MouseDown(button, shift, x, y);
    if (button != mbLeft) return;
    m_pressed = true;
    // Kept in the handle's own coordinates and left unchanged for the whole drag, because
    // MouseMove measures travel from it.
    m_pressPoint = QPoint(x, y);
    m_lastScreen = ClientToScreen(m_pressPoint);
    // Takes the snapshot that EndDrag compares with, so it has to come before the first ResizeBy.
    m_croper->BeginDrag();
}

// The handle follows the crop's corner or edge, so the distance from the press point in its own
// coordinates is the travel since the last move.
void TMPVResizeHandler::MouseMove(TShiftState shift, int x, int y) {
    TCustomControl::MouseMove(shift, x, y);
    if (!m_pressed) return;
    const QPoint screen = ClientToScreen(QPoint(x, y));
    // Moving the handle under a resting mouse changes the client coordinates and can bring another
    // move message. Comparing screen points drops such messages, which would otherwise resize the
    // crop again without any mouse travel.
    if (screen == m_lastScreen) return;
    m_lastScreen = screen;
    // With a press at (3, 3) and the mouse now at (10, 3), the travel is 7. Once the handle has
    // followed by 7 pixels the mouse is at (3, 3) in it again, so the next move starts from zero.
    m_croper->ResizeBy(m_handlerType, x - m_pressPoint.x(), y - m_pressPoint.y());
}

void TMPVResizeHandler::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    TCustomControl::MouseUp(button, shift, x, y);
    // Without a press seen by this handle there is no drag to finish, and EndDrag would raise
    // events that have no matching begin.
    if (button != mbLeft || !m_pressed) return;
    m_pressed = false;
    m_croper->EndDrag();
}

// ---- TMPVCroper ----

TMPVCroper::TMPVCroper(HWND viewWindow) : TComponent(nullptr), m_viewWindow(viewWindow) {
    // The lines and handles are owned by this component, which frees them, and are parented to the
    // view so that they lie over the picture. When the window belongs to no known control none are
    // made, and UpdateControls skips the empty entries.
    if (TWinControl* view = FindControl(viewWindow)) {
        for (int type = 0; type < 4; ++type) {
            auto* line = new TMPVFrameLine(this, type);
            line->SetVisible(false);
            line->SetParent(view);
            m_lines[type] = line;
        }
        for (int type = 0; type < 8; ++type) {
            auto* handler = new TMPVResizeHandler(this, this, type);
            handler->SetVisible(false);
            handler->SetParent(view);
            m_handlers[type] = handler;
        }
    }
    SetSourceSize(0, 0);
}

TMPVCroper::~TMPVCroper() = default;

// The scale is source pixels per view pixel, so the minimum is a fixed size on screen: with a
// source shown at half size the scale is 2 and the minimum is twice MinimumCropSize in source
// pixels. Without a valid scale it is 0.
int TMPVCroper::MinimumWidth() const {
    return RoundToInt(m_scaleX * MinimumCropSize);
}

int TMPVCroper::MinimumHeight() const {
    return RoundToInt(m_scaleY * MinimumCropSize);
}

void TMPVCroper::Fire(const TNotifyEvent& event) {
    if (m_eventsEnabled && event) event(this);
}

// The controls are placed before the event is raised, so a handler finds them already at the new
// crop.
void TMPVCroper::Changed(const TNotifyEvent& event) {
    UpdateControls();
    Fire(event);
}

// The source letterboxed into the view's client area: bars left and right when the view is
// wider than the source, above and below when it is taller.
void TMPVCroper::ComputeLetterbox() {
    // Everything is cleared first, so each early return below leaves zero scales, which WindowRect
    // takes as no scaling.
    m_offsetX = 0;
    m_offsetY = 0;
    m_scaleX = 0.0;
    m_scaleY = 0.0;
    RECT client{};
    if (!m_viewWindow || !GetClientRect(m_viewWindow, &client)) return;
    const int viewWidth = client.right - client.left;
    const int viewHeight = client.bottom - client.top;
    if (viewWidth <= 0 || viewHeight <= 0 || m_sourceWidth <= 0 || m_sourceHeight <= 0) return;
    const double sourceRatio = double(m_sourceWidth) / m_sourceHeight;
    const double viewRatio = double(viewWidth) / viewHeight;
    if (viewRatio > sourceRatio) {
        // The leftover width is halved in whole pixels, and an odd pixel goes to the picture,
        // since the shown width is the view width less two offsets. A 1920 x 1080 source in a 1000
        // x 500 view leaves 111, so the offset is 55 and the shown width 890.
        m_offsetX = RoundToInt(viewWidth - sourceRatio * viewHeight) / 2;
    } else if (viewRatio < sourceRatio) {
        // A 1920 x 1080 source in an 800 x 600 view fills 450 rows, so 150 are left and the offset
        // is 75; both scales come to 2.4.
        m_offsetY = RoundToInt(viewHeight - viewWidth / sourceRatio) / 2;
    }
    const int shownWidth = viewWidth - 2 * m_offsetX;
    const int shownHeight = viewHeight - 2 * m_offsetY;
    // Each axis has its own scale because whole-pixel offsets can make the two differ slightly;
    // dividing by the true shown size lets the full crop reach both picture edges.
    if (shownWidth > 0) m_scaleX = double(m_sourceWidth) / shownWidth;
    if (shownHeight > 0) m_scaleY = double(m_sourceHeight) / shownHeight;
}

// Resets the crop to the whole new picture, since the old one was measured in another source's
// pixels. No crop event is raised; a caller that needs to know must read the crop itself.
void TMPVCroper::SetSourceSize(int width, int height) {
    m_sourceWidth = std::max(0, width);
    m_sourceHeight = std::max(0, height);
    ComputeLetterbox();
    m_crop = TMPVCropRect{m_sourceWidth, m_sourceHeight, 0, 0};
    UpdateControls();
}

// Must run whenever the view's client area changes, or mouse travel and the drawn frame would
// still use the old scale. The crop itself stays as it is in source pixels.
void TMPVCroper::ViewResized() {
    ComputeLetterbox();
    UpdateControls();
}

// Divides source pixels by the scale and adds the letterbox offset. With scale 2.4 and a vertical
// offset of 75, a crop at (240, 240) sized 960 x 480 becomes a rectangle at (100, 175) sized 400 x
// 200. The same rectangle serves for drawing and for hit tests in the view.
TRect TMPVCroper::WindowRect() const {
    const auto toWindow = [](int value, double scale) {
        return scale != 0.0 ? RoundToInt(value / scale) : value;
    };
    const int left = toWindow(m_crop.Left, m_scaleX) + m_offsetX;
    const int top = toWindow(m_crop.Top, m_scaleY) + m_offsetY;
    return BoundsOf(left, top, toWindow(m_crop.Width, m_scaleX), toWindow(m_crop.Height, m_scaleY));
}

void TMPVCroper::UpdateControls() {
    // SetCropRect sets this flag, so the half-applied steps between its setters never reach the
    // screen.
    if (m_updating) return;
    const TRect r = WindowRect();
    const int width = r.right - r.left;
    const int height = r.bottom - r.top;
    // Right and bottom are exclusive in a TRect, so those two lines sit one pixel inside it.
    const TRect lineBounds[4] = {
        BoundsOf(r.left, r.top, 1, height), BoundsOf(r.left, r.top, width, 1),
        BoundsOf(r.right - 1, r.top, 1, height), BoundsOf(r.left, r.bottom - 1, width, 1)};
    const int xs[3] = {r.left, r.left + width / 2, r.right};
    const int ys[3] = {r.top, r.top + height / 2, r.bottom};
    // Handle types by (column, row) of their point.
    const QPoint handlePoints[8] = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}};
    const auto place = [this](TCustomControl* control, const TRect& bounds) {
        if (!control) return;
        // Unchanged controls are neither resized nor repainted, which keeps a drag from
        // flickering.
        if (!SameRect(control->BoundsRect(), bounds)) {
            control->SetBoundsRect(bounds);
            control->Invalidate();
        }
        control->SetVisible(m_visible);
        if (m_visible) control->BringToFront();
    };
    // The lines go first: each placed control is brought to the front, so the handles placed
    // afterwards end up above them.
    for (int type = 0; type < 4; ++type) place(m_lines[type], lineBounds[type]);
    for (int type = 0; type < 8; ++type) {
        const QPoint cell = handlePoints[type];
        place(m_handlers[type], BoundsOf(xs[cell.x()] - HandleSize / 2,
                                         ys[cell.y()] - HandleSize / 2, HandleSize, HandleSize));
    }
}

void TMPVCroper::SetVisible(bool value) {
    m_visible = value;
    UpdateControls();
}

// Moves the left edge to a place that leaves room for the minimum width, then cuts the width if
// the crop would pass the source's right edge. In a 1920 wide source, a full-width crop moved to
// 400 becomes 1520 wide; a narrower crop that still fits keeps its width.
void TMPVCroper::SetLeft(int value) {
    m_crop.Left = Clamp(value, 0, m_sourceWidth - MinimumWidth());
    m_crop.Width = std::min(m_crop.Width, m_sourceWidth - m_crop.Left);
    Changed(OnCropChange);
}

void TMPVCroper::SetTop(int value) {
    m_crop.Top = Clamp(value, 0, m_sourceHeight - MinimumHeight());
    m_crop.Height = std::min(m_crop.Height, m_sourceHeight - m_crop.Top);
    Changed(OnCropChange);
}

// The left edge stays fixed, so the largest width is what remains to its right.
void TMPVCroper::SetWidth(int value) {
    m_crop.Width = Clamp(value, MinimumWidth(), m_sourceWidth - m_crop.Left);
    Changed(OnCropChange);
}

void TMPVCroper::SetHeight(int value) {
    m_crop.Height = Clamp(value, MinimumHeight(), m_sourceHeight - m_crop.Top);
    Changed(OnCropChange);
}

// The position first, so the size is clamped against the new one; one change event.
void TMPVCroper::SetCropRect(const TMPVCropRect& rect) {
    // The flags are saved and put back instead of being set to fixed values, so a call made while
    // either is already switched off leaves it so. In between, the four setters clamp but neither
    // move controls nor raise events; the final Changed does both once.
    const bool wasUpdating = m_updating;
    const bool eventsWereEnabled = m_eventsEnabled;
    m_updating = true;
    m_eventsEnabled = false;
    SetLeft(rect.Left);
    SetTop(rect.Top);
    SetWidth(rect.Width);
    SetHeight(rect.Height);
    m_updating = wasUpdating;
    m_eventsEnabled = eventsWereEnabled;
    Changed(OnCropChange);
}

void TMPVCroper::SetRatio(double ratio) {
    // Zero stands for no ratio; a negative value or one that is not a number also ends up here as
    // zero, which keeps ApplyRatio from dividing by it.
    m_ratio = ratio > 0.0 ? ratio : 0.0;
    if (m_keepRatio && m_ratio > 0.0)
        ApplyRatio(0, m_sourceHeight - m_crop.Top, m_sourceWidth - m_crop.Left);
    UpdateControls();
}

// Switching on reshapes the crop at once, keeping its top-left corner: type 0 makes the height
// follow the width, within the room below and to the right. Switching off leaves the crop alone.
// Neither raises an event.
void TMPVCroper::SetKeepRatio(bool value) {
    m_keepRatio = value;
    if (m_keepRatio && m_ratio > 0.0)
        ApplyRatio(0, m_sourceHeight - m_crop.Top, m_sourceWidth - m_crop.Left);
    UpdateControls();
}

// Takes travel in view pixels and shifts the crop without changing its size, stopping at the
// source's edges. It raises OnCropChanging; the final OnCropChange comes from EndDrag.
void TMPVCroper::MoveBy(int dx, int dy) {
    m_crop.Left = Clamp(RoundToInt(dx * m_scaleX) + m_crop.Left, 0, m_sourceWidth - m_crop.Width);
    m_crop.Top = Clamp(RoundToInt(dy * m_scaleY) + m_crop.Top, 0, m_sourceHeight - m_crop.Height);
    Changed(OnCropChanging);
}

// Applies the handle's travel, given in view pixels, to the edges it touches, then restores the
// ratio if one is kept. A corner handle passes through one horizontal and one vertical block.
void TMPVCroper::ResizeBy(int handlerType, int dx, int dy) {
    const int sourceDx = RoundToInt(dx * m_scaleX);
    const int sourceDy = RoundToInt(dy * m_scaleY);
    // The far edges are noted before anything moves, because dragging the left or top edge must
    // leave them in place.
    const int oldRight = m_crop.Left + m_crop.Width;
    const int oldBottom = m_crop.Top + m_crop.Height;
    if (IsLeftEdgeHandle(handlerType)) {
        // With Left 100 and Width 300 the right edge is 400; a travel of 50 gives Left 150 and
        // Width 250. The upper limit stops the edge a minimum width short of the right one, so the
        // crop cannot turn inside out.
        m_crop.Left = Clamp(m_crop.Left + sourceDx, 0, oldRight - MinimumWidth());
        m_crop.Width = oldRight - m_crop.Left;
    }
    if (IsRightEdgeHandle(handlerType))
        m_crop.Width = Clamp(m_crop.Width + sourceDx, MinimumWidth(), m_sourceWidth - m_crop.Left);
    if (IsTopEdgeHandle(handlerType)) {
        m_crop.Top = Clamp(m_crop.Top + sourceDy, 0, oldBottom - MinimumHeight());
        m_crop.Height = oldBottom - m_crop.Top;
    }
    if (IsBottomEdgeHandle(handlerType))
        m_crop.Height =
            Clamp(m_crop.Height + sourceDy, MinimumHeight(), m_sourceHeight - m_crop.Top);
    // Comes after the edges are moved, since the ratio is derived from the size the drag has just
    // produced.
    if (m_keepRatio && m_ratio > 0.0) {
        if (handlerType == 0) {
            // The bottom-right corner stays: the height has the room above the old bottom.
            ApplyRatio(0, oldBottom, oldRight);
            // Position is worked back from the fixed corner. With ratio 2, corner (700, 300) and
            // width 700, a height of 350 would not fit above 300, so ApplyRatio gives 600 x 300
            // and the crop starts at (100, 0). The lower bound of 0 and the recomputed width
            // absorb a pixel of rounding.
            m_crop.Left = std::max(0, oldRight - m_crop.Width);
            m_crop.Width = oldRight - m_crop.Left;
            m_crop.Top = oldBottom - m_crop.Height;
        } else {
            // Here the top-left corner stays where the steps above put it, so the room is measured
            // from it to the source's right and bottom edges.
            ApplyRatio(handlerType, m_sourceHeight - m_crop.Top, m_sourceWidth - m_crop.Left);
        }
    }
    Changed(OnCropChanging);
}

// Keeps width / height at the ratio: the height follows the width for the top-left, bottom-left
// and middle side handles, the width follows the height for the others, each within its room.
void TMPVCroper::ApplyRatio(int handlerType, int heightRoom, int widthRoom) {
    const double r = m_ratio;
    const bool heightFollows =
        handlerType == 0 || handlerType == 3 || handlerType == 4 || handlerType == 5;
    if (heightFollows) {
        const int needed = RoundToInt(m_crop.Width / r);
        // With ratio 2 and width 800 the height should be 400; if there is room for 300, the
        // height becomes 300 and the width is brought back to 600 to hold the ratio.
        if (needed > heightRoom) {
            m_crop.Height = heightRoom;
            m_crop.Width = RoundToInt(m_crop.Height * r);
        } else {
            m_crop.Height = needed;
        }
        return;
    }
    // The mirror case: height 400 at ratio 2 needs width 800, and with room for 600 the crop
    // becomes 600 x 300.
    const int needed = RoundToInt(r * m_crop.Height);
    if (needed > widthRoom) {
        m_crop.Width = widthRoom;
        m_crop.Height = RoundToInt(m_crop.Width / r);
    } else {
        m_crop.Width = needed;
    }
}

void TMPVCroper::BeginDrag() {
    m_dragStart = m_crop;
    Fire(OnCropBegin);
}

// Raises OnCropChange only when the crop differs from the snapshot taken in BeginDrag, so a plain
// click gives begin and end without a change. The change comes before the end.
void TMPVCroper::EndDrag() {
    if (!(m_crop == m_dragStart)) Fire(OnCropChange);
    Fire(OnCropEnd);
}

// ---- the full-screen window ----

// A frameless window kept above the others over the whole monitor, showing the view; it cannot
// be closed, only left through the player.
class TFullScreenWindow : public TForm {
public:
    TFullScreenWindow() : TForm(nullptr) {
        SetCaption(QString());
        SetBorderStyle(bsNone);
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
    }

protected:
    void WndProc(TMessage& message) override {
        // Swallowing the close messages keeps the window alive while it holds the engine's view as
        // a child.
        if (message.Msg == WM_CLOSE) return;
        if (message.Msg == WM_SYSCOMMAND && (message.WParam & 0xFFF0) == SC_CLOSE) return;
        TForm::WndProc(message);
    }
};

// ---- TMediaPlayer ----

TMediaPlayer::TObjectFactory TMediaPlayer::SetObjectFactory(TObjectFactory factory) {
    // Returns the factory used so far, so a caller can put it back later; null restores the
    // default one.
    return std::exchange(g_objectFactory, factory ? factory : &CreateFactorionObject);
}

// Builds what it can and carries on: an object that cannot be made leaves its holder empty, and
// the methods test the holders before use. The view must exist before it is subclassed and before
// the crop controls are parented to it.
TMediaPlayer::TMediaPlayer(const TRect& viewRect, TWinControl* hostPanel) : m_hostPanel(hostPanel) {
    const auto make = [](const CLSID& clsid, const IID& iid, auto& holder) {
        return SUCCEEDED(g_objectFactory(&clsid, nullptr, 0, &iid, holder.PutVoid()));
    };
    if (make(CLSID_MediaPlayer, IID_IMediaPlayer, m_player) &&
        SUCCEEDED(m_player->GetViewManager(m_viewManager.Put())) && m_hostPanel) {
        const RECT bounds = viewRect;
        if (SUCCEEDED(m_viewManager->CreateView(m_hostPanel->Handle(), &bounds, m_view.Put())))
            m_view->GetWindow(&m_viewWindow);
        if (TWinControl* view = ViewControl())
            view->SetControlStyle(view->ControlStyle() | csDoubleClicks);
        EnableWindow(m_hostPanel->Handle(), true);
    }
    if (m_player) {
        m_player.As(IID_IAudioInput, m_playerAudioInput);
        m_player->SetCallback(&TMediaPlayer::EngineCallback, this);
    }
    if (make(CLSID_VolumeSetting, IID_IVolumeSetting, m_volume)) {
        m_volume.As(IID_IAudioInput, m_volumeInput);
        m_volume.As(IID_IAudioOutput, m_volumeOutput);
    }
    if (make(CLSID_AudioProcess, IID_IAudioProcess, m_audioProcess)) {
        m_audioProcess.As(IID_IAudioInput, m_processInput);
        m_audioProcess.As(IID_IAudioOutput, m_processOutput);
    }
    // This hidden window belongs to the constructing thread, so posted reports are handled in that
    // thread's message loop and the event handlers run there.
    m_notifyWindow = AllocateHWnd(TWndMethod(this, &TMediaPlayer::NotifyWindowProc));
    if (TWinControl* view = ViewControl()) {
        // The old procedure is kept both to pass messages on and to be put back by the destructor.
        m_previousViewProc = view->WindowProc;
        view->WindowProc = TWndMethod(this, &TMediaPlayer::ViewWindowProc);
        m_viewSubclassed = true;
        m_subclassedView = view;
    }
    m_croper = new TMPVCroper(m_viewWindow);
    if (m_player) {
        // Calls the engine directly, because the player's own Play and Stop refuse until streams
        // have been opened.
        m_player->Play();
        m_player->Stop();
    }
}

// The callback goes first: once SetCallback(null) has returned the engine calls no more, so no
// report can reach a wrapper being taken apart.
TMediaPlayer::~TMediaPlayer() {
    if (m_player) m_player->SetCallback(nullptr, nullptr);
    // The view has to return to the host panel before the full-screen window goes, and
    // LeaveFullScreen is called directly so that no change event is raised during destruction.
    if (m_fullScreen) LeaveFullScreen();
    if (m_player) m_player->Stop();
    // The control itself, not its window: a view whose window was made anew keeps its procedure.
    if (m_subclassedView && m_viewSubclassed) m_subclassedView->WindowProc = m_previousViewProc;
    // Comes after the view's procedure is restored, because ViewWindowProc uses m_croper without
    // testing it.
    delete std::exchange(m_croper, nullptr);
    DeallocateHWnd(m_notifyWindow);
    // The input and output interfaces are released before the objects they were obtained from, and
    // the player goes last.
    m_processInput.Reset();
    m_processOutput.Reset();
    m_audioProcess.Reset();
    m_volumeInput.Reset();
    m_volumeOutput.Reset();
    m_volume.Reset();
    m_playerAudioInput.Reset();
    m_view.Reset();
    m_viewManager.Reset();
    m_player.Reset();
}

TWinControl* TMediaPlayer::ViewControl() const {
    return m_viewWindow ? FindControl(m_viewWindow) : nullptr;
}

// Does little on the engine's side: it copies the position and posts a message, so no event
// handler runs inside the engine's call. Reports are dropped, and the position not stored, while
// OnPosition is unassigned.
INT TMediaPlayer::EngineCallback(void* user, INT code, intptr_t wParam, void* data) {
    auto* player = static_cast<TMediaPlayer*>(user);
    if (code != PLAYER_NOTIFY || !player->OnPosition) return 0;
    {
        std::lock_guard lock(player->m_lock);
        if (wParam == PLAYER_REPORT_POSITION && data)
            player->m_position = *static_cast<const double*>(data);
    }
    // The report kind travels as WParam, which lets NotifyWindowProc recognise the end; the
    // position does not travel with it but is read from m_position later.
    PostMessage(player->m_notifyWindow, WM_PLAYERNOTIFY, WPARAM(wParam), 0);
    return 0;
}

void TMediaPlayer::NotifyWindowProc(TMessage& message) {
    if (OnMessage) OnMessage(message);
    if (message.Msg != WM_PLAYERNOTIFY) return;
    // Values are copied under the lock and the handlers called after it is released, so a handler
    // can call Position or Seek, which take the lock themselves. If several reports are queued,
    // each delivers the newest position.
    double position;
    double duration;
    {
        std::lock_guard lock(m_lock);
        position = m_position;
        duration = m_duration;
    }
    if (OnPosition) OnPosition(this, position, duration);
    // An end report raises OnPosition first and then OnEnd, so a progress display is up to date
    // when the end is told.
    if (message.WParam == WPARAM(PLAYER_REPORT_END) && OnEnd) OnEnd(this, position, duration);
}

void TMediaPlayer::ViewWindowProc(TMessage& message) {
    if (message.Msg == WM_KEYDOWN && OnKeyDown) {
        WORD key = WORD(message.WParam);
        OnKeyDown(this, key, KeyDataToShiftState(message.LParam));
        // Written back so that a key changed by the handler also governs the Escape and Space
        // cases below and what the previous procedure sees.
        message.WParam = key;
    }
    if (OnMessage) {
        // Cleared first, so a result of 1 afterwards can only mean that the handler has dealt with
        // the message and nothing more should happen.
        message.Result = 0;
        OnMessage(message);
        if (message.Result == 1) return;
    }
    const QPoint point(GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam));
    switch (message.Msg) {
        case WM_LBUTTONDOWN: {
            const TRect crop = m_croper->WindowRect();
            // A drag of the whole crop starts only from inside a visible crop; m_cropDragging then
            // makes the move and button-up cases act.
            if (m_croper->Visible() && PtInRect(&crop, Point(point.x(), point.y()))) {
                m_cropDragging = true;
                m_lastMousePoint = point;
                m_croper->BeginDrag();
            }
            break;
        }
        case WM_PAINT:
            if (m_previousViewProc) m_previousViewProc(message);
            // While playing, new frames cover the view by themselves; otherwise the current frame
            // has to be asked for again after painting.
            if (m_player && !IsPlaying()) m_player->Redraw(PLAYER_REDRAW_CURRENT);
            return;
        case WM_SIZE:
            if (m_previousViewProc) m_previousViewProc(message);
            m_croper->ViewResized();
            // The previous procedure has already run in this case, so leaving by break would hand
            // it the message twice.
            return;
        case WM_LBUTTONDBLCLK:
            if (m_dblClickFullScreen) {
                SetFullScreen(!m_fullScreen);
            } else if (m_fullScreen) {
                // With the double-click option off, a double click can still leave full screen but
                // not enter it.
                SetFullScreen(false);
            }
            break;
        case WM_MOUSEMOVE:
            if (m_cropDragging) {
                const QPoint delta = point - m_lastMousePoint;
                // The view stays still while the crop moves, so the reference point must advance
                // with every move; otherwise the earlier travel would be added again.
                m_lastMousePoint = point;
                m_croper->MoveBy(delta.x(), delta.y());
            }
            break;
        case WM_LBUTTONUP:
            if (m_cropDragging) {
                m_cropDragging = false;
                m_croper->EndDrag();
            }
            break;
        case WM_SETCURSOR:
            if (m_croper->Visible() && LOWORD(message.LParam) == HTCLIENT) {
                // This message carries a hit-test code in LParam and not coordinates, so the
                // cursor position is fetched separately.
                POINT cursor{};
                GetCursorPos(&cursor);
                ScreenToClient(m_viewWindow, &cursor);
                const TRect crop = m_croper->WindowRect();
                if (PtInRect(&crop, cursor)) {
                    SetCursor(Screen->Cursors(crSizeAll));
                    // Tells Windows the cursor is set; passing the message on would let the
                    // previous procedure replace it.
                    message.Result = 1;
                    return;
                }
            }
            break;
        case WM_KEYDOWN:
            if (message.WParam == VK_ESCAPE && m_fullScreen) SetFullScreen(false);
            if (message.WParam == VK_SPACE && OnSpace) OnSpace(this);
            break;
        default:
            break;
    }
    if (m_previousViewProc) m_previousViewProc(message);
}

bool TMediaPlayer::OpenStreams(IMediaStream* video, IMediaStream* audio) {
    if (!m_player) return false;
    m_hasVideo = video != nullptr;
    m_hasAudio = audio != nullptr;
    // Each call stands to the left of the && so it still runs after an earlier one has failed; the
    // result then reports whether all the checked steps succeeded.
    bool succeeded = true;
    if (m_view) succeeded = SUCCEEDED(m_view->SetInput(PLAYER_VIEW_VIDEO_PIN, video)) && succeeded;
    // The player hears the sound through the volume stage; without sound it gets no input.
    ComPtr<IMediaStream> sound;
    if (m_volumeInput && m_volumeOutput) {
        m_volumeInput->SetInput(audio);
        if (audio) m_volumeOutput->GetOutput(sound.Put());
    }
    // Without a volume stage, or when it yields no output, the player is fed the audio stream
    // directly, so there is sound but no volume control.
    if (audio && !sound) sound = ComPtr<IMediaStream>(audio);
    if (m_playerAudioInput)
        succeeded = SUCCEEDED(m_playerAudioInput->SetInput(sound.Get())) && succeeded;
    // Set even when a step failed, so playback commands are passed to the engine from here on
    // whatever this method returns.
    m_streamsOpened = true;
    {
        std::lock_guard lock(m_lock);
        m_position = 0.0;
    }
    // Opening a new video resets the crop to the whole picture at its display size.
    if (video) SetCropSourceFromStream(video);
    GetDuration();
    return succeeded;
}

void TMediaPlayer::SetCropSourceFromStream(IMediaStream* video) {
    ComPtr<IStreamInfo> info;
    // Any failure here leaves the crop's source size as it was.
    if (FAILED(video->GetStreamInfo(info.Put())) || !info) return;
    const VideoInfo* videoInfo = info->GetVideoInfo();
    if (!videoInfo) return;
    const QSize size =
        VideoDisplaySize(videoInfo->Width, videoInfo->Height, videoInfo->xratio, videoInfo->yratio);
    m_croper->SetSourceSize(size.width(), size.height());
}

void TMediaPlayer::SetCropSourceSize(QSize size, bool swap) {
    if (swap) size.transpose();
    m_croper->SetSourceSize(size.width(), size.height());
}

// Common gate for the four playback commands, which pass the engine method to call. Gives false
// without reaching the engine until OpenStreams has run, and otherwise reports whether the engine
// accepted the command.
bool TMediaPlayer::RunCommand(HRESULT (IMediaPlayer::*command)()) {
    if (!m_streamsOpened || !m_player) return false;
    return SUCCEEDED((m_player.Get()->*command)());
}

bool TMediaPlayer::Play() {
    return RunCommand(&IMediaPlayer::Play);
}

bool TMediaPlayer::Pause() {
    return RunCommand(&IMediaPlayer::Pause);
}

bool TMediaPlayer::Resume() {
    return RunCommand(&IMediaPlayer::Resume);
}

bool TMediaPlayer::Stop() {
    return RunCommand(&IMediaPlayer::Stop);
}

// A stopped engine reports nothing after a seek, so the new time is told here, at once.
bool TMediaPlayer::Seek(int flag, double seconds) {
    seconds = std::max(0.0, seconds);
    if (!m_streamsOpened || !m_player) return false;
    if (FAILED(m_player->Seek(seconds, flag))) return false;
    {
        // Stored only after the engine has accepted the seek, so a refused one leaves the last
        // known position.
        std::lock_guard lock(m_lock);
        m_position = seconds;
    }
    // The handler runs inside this call, before Seek returns to its caller.
    if (IsStopped() && OnPosition) OnPosition(this, seconds, m_duration);
    return true;
}

int TMediaPlayer::State() {
    INT state = PLAYER_STATE_STOPPED;
    // A missing engine or a failed query counts as stopped.
    if (!m_player || FAILED(m_player->GetState(&state))) return PLAYER_STATE_STOPPED;
    return state;
}

double TMediaPlayer::Position() {
    std::lock_guard lock(m_lock);
    // Gives the last time reported or sought and does not ask the engine, so it stands still
    // between reports.
    return m_position;
}

double TMediaPlayer::GetDuration() {
    double duration = 0.0;
    // A failed query keeps the last known duration.
    if (m_player && SUCCEEDED(m_player->GetDuration(&duration))) m_duration = duration;
    return m_duration;
}

bool TMediaPlayer::SetRange(double start, double stop) {
    return m_player && SUCCEEDED(m_player->SetRange(start, stop));
}

void TMediaPlayer::SetVolume(int percent) {
    if (m_volume) m_volume->SetVolume(percent);
}

int TMediaPlayer::GetVolume() {
    INT percent = 0;
    // Zero can therefore mean silence as well as a missing volume stage or a failed query.
    if (!m_volume || FAILED(m_volume->GetVolume(&percent))) return 0;
    return percent;
}

void TMediaPlayer::ResizeView(int width, int height) {
    // Ignored in full screen, where the size belongs to the full-screen window and LeaveFullScreen
    // will restore the bounds saved on entry.
    if (m_viewWindow && !m_fullScreen)
        SetWindowPos(m_viewWindow, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
}

void TMediaPlayer::RefreshFrame() {
    if (m_player) m_player->Redraw(PLAYER_REDRAW_CURRENT);
}

bool TMediaPlayer::SaveSnapshot(const SnapshotParams& params, const QString& fileName) {
    if (!m_player) return false;
    return SUCCEEDED(
        m_player->SaveFrame(&params, reinterpret_cast<const char16_t*>(fileName.utf16())));
}

void TMediaPlayer::RemovePendingReports() {
    TMsg message;
    // Both ends of the filter are the same message, so other messages to this window stay queued.
    // The loop body is empty because taking a report off the queue is all that is needed; the
    // stored position is not touched.
    while (PeekMessage(&message, m_notifyWindow, WM_PLAYERNOTIFY, WM_PLAYERNOTIFY, PM_REMOVE)) {
    }
}

void TMediaPlayer::SetFullScreen(bool value) {
    if (value == m_fullScreen) return;
    if (value) {
        // If there is no view to move, the state stays as it was and no event is raised.
        if (!EnterFullScreen()) return;
    } else {
        LeaveFullScreen();
    }
    if (OnFullScreenChanged) OnFullScreenChanged(this);
}

bool TMediaPlayer::EnterFullScreen() {
    TWinControl* view = ViewControl();
    if (!view) return false;
    if (!m_fullScreenWindow) m_fullScreenWindow = new TFullScreenWindow();
    MONITORINFO monitor;
    const HWND near = m_hostPanel ? m_hostPanel->Handle() : m_viewWindow;
    GetMonitorInfo(MonitorFromWindow(near, MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT& screen = monitor.rcMonitor;
    m_fullScreenWindow->SetBounds(screen.left, screen.top, screen.right - screen.left,
                                  screen.bottom - screen.top);
    // Bounds and alignment are saved before the move and the new alignment change them.
    m_savedViewBounds = view->BoundsRect();
    m_savedViewAlign = view->Align();
    // The engine keeps drawing into the window it made: it moves, keeping its handle.
    SetParent(m_viewWindow, m_fullScreenWindow->Handle());
    view->SetAlign(alClient);
    m_fullScreenWindow->Show();
    m_fullScreen = true;
    // Key messages go to the focused window, so the view needs the focus for Escape to reach
    // ViewWindowProc.
    if (view->CanFocus()) view->SetFocus();
    return true;
}

void TMediaPlayer::LeaveFullScreen() {
    m_fullScreen = false;
    if (TWinControl* view = ViewControl(); view && m_hostPanel) {
        // The alignment is put back before the bounds, since a view still aligned to fill its
        // parent would not keep them.
        view->SetAlign(m_savedViewAlign);
        SetParent(m_viewWindow, m_hostPanel->Handle());
        view->SetBoundsRect(m_savedViewBounds);
    }
    // Only now, after the view has moved out: destroying a window also destroys its child windows,
    // and the engine's view would be lost with it.
    delete std::exchange(m_fullScreenWindow, nullptr);
    if (TCustomForm* mainForm = Application->MainForm(); mainForm && mainForm->Showing())
        mainForm->SetFocus();
}
