// TControl (Controls.h), with its margins and size constraints: bounds, alignment and anchors,
// visibility, caption, colour and font, message dispatch, mouse, context menu and painting.
#include <QGuiApplication>
#include <algorithm>

#include "Capture.h"
#include "InputState.h"
#include "vcl/Controls.h"
#include "vcl/Graphics.h"
#include "vcl/Menus.h"
#include "vcl/SysUtils.h"

namespace {

// A system colour, not an RGB value: it is resolved through GetSysColor(15) each time the
// background is painted.
constexpr TColor kButtonFace = TColor(0x8000000F);

}  // namespace

// The mouse message's key flags have no bit for Alt, so that one comes from the current input
// modifiers.
TShiftState KeysToShiftState(WPARAM keys) {
    TShiftState shift = 0;
    if (keys & MK_SHIFT) shift |= ssShift;
    if (keys & MK_CONTROL) shift |= ssCtrl;
    if (keys & MK_LBUTTON) shift |= ssLeft;
    if (keys & MK_RBUTTON) shift |= ssRight;
    if (keys & MK_MBUTTON) shift |= ssMiddle;
    if (InputModifiers() & Qt::AltModifier) shift |= ssAlt;
    return shift;
}

// The reverse of the mouse case: key data carries Alt, while Shift and Ctrl must come from the
// current modifiers.
TShiftState KeyDataToShiftState(LPARAM keyData) {
    TShiftState shift = 0;
    const Qt::KeyboardModifiers modifiers = InputModifiers();
    if (modifiers & Qt::ShiftModifier) shift |= ssShift;
    if (modifiers & Qt::ControlModifier) shift |= ssCtrl;
    if (keyData & KF_ALTDOWN_BIT) shift |= ssAlt;
    return shift;
}

// ---- TMargins, TSizeConstraints ----

void TMargins::SetEdge(int index, int value) {
    if (m_edges[std::size_t(index)] == value) return;
    m_edges[std::size_t(index)] = value;
    if (OnChange) OnChange();
}

void TMargins::SetBounds(int left, int top, int right, int bottom) {
    const std::array<int, 4> edges{left, top, right, bottom};
    if (edges == m_edges) return;
    // All four edges change together, so listeners hear once and never see a half-changed set.
    m_edges = edges;
    if (OnChange) OnChange();
}

void TMargins::Assign(const TPersistent* source) {
    // Any other source, null included, goes to the base class.
    if (const auto* margins = dynamic_cast<const TMargins*>(source)) {
        SetBounds(margins->Left(), margins->Top(), margins->Right(), margins->Bottom());
        return;
    }
    TPersistent::Assign(source);
}

// Negative values become 0, which Apply reads as no limit.
void TSizeConstraints::Change(int& field, int value) {
    value = std::max(value, 0);
    if (field == value) return;
    field = value;
    if (OnChange) OnChange();
}

// A minimum above the maximum raises the maximum, a maximum below the minimum lowers the minimum.
void TSizeConstraints::SetMinWidth(int value) {
    // The other limit is written directly, so OnChange runs once, when both already agree. With a
    // maximum of 100, a minimum of 150 raises the maximum to 150; a maximum of 0 means none and
    // stays 0.
    if (value > 0 && m_maxWidth > 0 && value > m_maxWidth) m_maxWidth = value;
    Change(m_minWidth, value);
}

void TSizeConstraints::SetMinHeight(int value) {
    if (value > 0 && m_maxHeight > 0 && value > m_maxHeight) m_maxHeight = value;
    Change(m_minHeight, value);
}

void TSizeConstraints::SetMaxWidth(int value) {
    if (value > 0 && value < m_minWidth) m_minWidth = value;
    Change(m_maxWidth, value);
}

void TSizeConstraints::SetMaxHeight(int value) {
    if (value > 0 && value < m_minHeight) m_minHeight = value;
    Change(m_maxHeight, value);
}

// The minimum is applied after the maximum and so would win if they disagreed, which the setters
// prevent. A limit of 0 is skipped.
void TSizeConstraints::Apply(int& width, int& height) const {
    if (m_maxWidth > 0 && width > m_maxWidth) width = m_maxWidth;
    if (m_minWidth > 0 && width < m_minWidth) width = m_minWidth;
    if (m_maxHeight > 0 && height > m_maxHeight) height = m_maxHeight;
    if (m_minHeight > 0 && height < m_minHeight) height = m_minHeight;
}

void TSizeConstraints::Assign(const TPersistent* source) {
    if (const auto* other = dynamic_cast<const TSizeConstraints*>(source)) {
        // The fields are copied directly, because the setters adjust each other: copying a minimum
        // of 80 over an old maximum of 50 would change that maximum on the way. OnChange runs even
        // if nothing differs.
        m_minWidth = other->m_minWidth;
        m_minHeight = other->m_minHeight;
        m_maxWidth = other->m_maxWidth;
        m_maxHeight = other->m_maxHeight;
        if (OnChange) OnChange();
        return;
    }
    TPersistent::Assign(source);
}

// ---- TControl: life ----

TControl::TControl(TComponent* owner)
    : QWidget(nullptr),
      TComponent(owner),
      WindowProc(this, &TControl::WndProc),
      m_margins(std::make_unique<TMargins>(3)),
      m_constraints(std::make_unique<TSizeConstraints>()),
      m_color(kButtonFace),
      m_font(std::make_unique<TFont>()) {
    m_margins->OnChange = [this] { MarginsChanged(); };
    m_constraints->OnChange = [this] { ConstraintsChanged(); };
    m_font->OnChange = TNotifyEvent(this, &TControl::FontChanged);
    // Qt must not erase the widget itself; the background is painted in answer to WM_ERASEBKGND.
    setAttribute(Qt::WA_NoSystemBackground);
    // The Qt widget starts hidden although Visible starts true; UpdateShowing brings the two
    // together later.
    QWidget::hide();
}

TControl::~TControl() {
    Destroying();
    // Has to precede SetParent(nullptr), since a windowless control's mouse grab is found through
    // its parent.
    ForgetCaptureControl(this);
    DestroyComponents();
    SetParent(nullptr);
    if (Owner()) Owner()->RemoveComponent(this);
}

// The caption follows the name as long as the two are equal: renaming Button1 to OkButton changes
// a caption of Button1 but not one of Save. The comparison must be made before the base class
// stores the new name.
void TControl::SetName(const QString& value) {
    const bool captionIsName =
        (m_controlStyle & csSetCaption) && !(ComponentState() & csLoading) && Name() == m_caption;
    TComponent::SetName(value);
    if (captionIsName) SetCaption(value);
}

void TControl::SetParentComponent(TComponent* parent) {
    if (auto* windowed = dynamic_cast<TWinControl*>(parent)) SetParent(windowed);
}

TComponent* TControl::GetParentComponent() const {
    return m_parent;
}

void TControl::ReadState(TComponentReader& reader) {
    m_controlState |= csReadingState;
    // The parent is set before the properties are read, so setters that look at the parent find
    // it.
    SetParentComponent(reader.Parent());
    try {
        TComponent::ReadState(reader);
    } catch (...) {
        // The flag is cleared on this path as well, else a failed read would leave the control
        // marked as reading.
        m_controlState &= ~TControlState{csReadingState};
        throw;
    }
    m_controlState &= ~TControlState{csReadingState};
}

// Leaves the old parent before entering the new one. Nothing is assigned here; the two parents'
// RemoveControl and InsertControl do the move. Null just detaches the control.
void TControl::SetParent(TWinControl* parent) {
    if (m_parent == parent) return;
    if (parent == this) throw EInvalidOperation("A control cannot have itself as its parent");
    if (m_parent) m_parent->RemoveControl(this);
    if (parent) parent->InsertControl(this);
}

// Walks to the topmost ancestor, which may be the control itself, and gives null when that one is
// windowless.
TWinControl* TControl::RootControl() {
    TControl* control = this;
    while (control->m_parent) control = control->m_parent;
    return static_cast<TWinControl*>(control->IsWindowed() ? control : nullptr);
}

// ---- bounds ----

bool TControl::CanResize(int& width, int& height) {
    bool resize = true;
    if (OnCanResize) OnCanResize(this, width, height, resize);
    return resize;
}

bool TControl::CanAutoSize(int&, int&) {
    return false;
}

// The order decides who wins: OnCanResize first, then automatic sizing, then the constraints with
// the last word. With a maximum width of 200, a request for 300 that the handler accepts still
// ends at 200. A refused size keeps the old one, but the new position is applied.
void TControl::SetBounds(int left, int top, int width, int height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    if ((width != Width() || height != Height()) && !CanResize(width, height)) {
        width = Width();
        height = Height();
    }
    // CanAutoSize works on copies, so whatever it writes before returning false is dropped.
    int autoWidth = width;
    int autoHeight = height;
    if (m_autoSize && CanAutoSize(autoWidth, autoHeight)) {
        width = autoWidth;
        height = autoHeight;
    }
    m_constraints->Apply(width, height);
    ApplyBounds(QRect(left, top, width, height));
}

void TControl::ApplyBounds(const QRect& bounds) {
    if (bounds == m_bounds) return;
    const QRect previous = m_bounds;
    // A windowless control's pixels belong to its parent, so the area it leaves is marked with the
    // old bounds, before they change. The Invalidate below marks the new area.
    if (!IsWindowed() && m_parent && m_visible) m_parent->InvalidateRect(BoundsRect());
    m_bounds = bounds;
    // A move or resize from outside becomes the new starting point for the anchors.
    UpdateAnchorRules();
    UpdateWidgetBounds();
    Invalidate();
    // A pure move sends WM_MOVE but neither WM_SIZE nor Resize, and WM_SIZE carries the client
    // size rather than the outer one. While loading, the messages still go out and only Resize is
    // held back.
    const bool sized = previous.size() != bounds.size();
    if (previous.topLeft() != bounds.topLeft())
        Perform(WM_MOVE, 0, MAKELPARAM(bounds.left(), bounds.top()));
    if (sized) Perform(WM_SIZE, 0, MAKELPARAM(ClientWidth(), ClientHeight()));
    RequestAlign();
    if (sized && !(ComponentState() & csLoading)) Resize();
}

TRect TControl::BoundsRect() const {
    // The far edges are exclusive, unlike QRect's right() and bottom(), which lie one pixel less:
    // left 10 and width 5 give right 15.
    return TRect{m_bounds.left(), m_bounds.top(), m_bounds.left() + m_bounds.width(),
                 m_bounds.top() + m_bounds.height()};
}

void TControl::SetBoundsRect(const TRect& rect) {
    SetBounds(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

TRect TControl::ClientRect() const {
    return TRect{0, 0, Width(), Height()};
}

int TControl::ClientWidth() const {
    const TRect rect = ClientRect();
    return rect.right - rect.left;
}

int TControl::ClientHeight() const {
    const TRect rect = ClientRect();
    return rect.bottom - rect.top;
}

void TControl::SetClientWidth(int value) {
    // Adds the border, the difference between outer and client width, to the request: with an
    // outer width of 104 and a client width of 100, asking for 50 sets 54.
    SetWidth(Width() - ClientWidth() + value);
}

void TControl::SetClientHeight(int value) {
    SetHeight(Height() - ClientHeight() + value);
}

// A windowless control adds its position to its parent's client origin, and so on up to the
// nearest windowed ancestor, which asks Qt. Without any parent, its own position counts as the
// screen position.
QPoint TControl::ClientOrigin() const {
    if (IsWindowed()) return mapToGlobal(static_cast<const TWinControl*>(this)->ClientOffset());
    if (!m_parent) return QPoint(Left(), Top());
    return m_parent->ClientOrigin() + QPoint(Left(), Top());
}

QPoint TControl::ClientToScreen(QPoint point) const {
    return point + ClientOrigin();
}

QPoint TControl::ScreenToClient(QPoint point) const {
    return point - ClientOrigin();
}

// Adds up positions from this control up to, but not including, the other one. With null the walk
// goes past the topmost control and includes that control's position too.
QPoint TControl::ClientToParent(QPoint point, const TWinControl* other) const {
    const TControl* control = this;
    while (control && control != other) {
        point += QPoint(control->Left(), control->Top());
        control = control->m_parent;
    }
    // The walk ran out of parents without meeting the requested one.
    if (other && control != other)
        throw EInvalidOperation(Format(u"'%s' is not a parent of '%s'", {other->Name(), Name()}));
    return point;
}

void TControl::Resize() {
    if (OnResize) OnResize(this);
}

// ---- alignment ----

namespace {

// The anchors an alignment implies: the edges it ties the control to.
TAnchors AnchorsOfAlign(TAlign align) {
    switch (align) {
        case alTop:
            return TAnchors(akLeft) | akTop | akRight;
        case alBottom:
            return TAnchors(akLeft) | akRight | akBottom;
        case alLeft:
            return TAnchors(akLeft) | akTop | akBottom;
        case alRight:
            return TAnchors(akRight) | akTop | akBottom;
        case alClient:
            return TAnchors(akLeft) | akTop | akRight | akBottom;
        default:
            return AnchorsLeftTop();
    }
}

}  // namespace

void TControl::SetAlign(TAlign value) {
    if (m_align == value) return;
    m_align = value;
    // The alignment's anchors replace any set before, so custom anchors have to be assigned after
    // the alignment. An alignment without edges of its own goes back to left and top.
    m_anchors = AnchorsOfAlign(value);
    UpdateAnchorRules();
    RequestAlign();
}

void TControl::SetAnchors(TAnchors value) {
    if (m_anchors == value) return;
    m_anchors = value;
    UpdateAnchorRules();
}

void TControl::SetAlignWithMargins(bool value) {
    if (m_alignWithMargins == value) return;
    m_alignWithMargins = value;
    RequestAlign();
}

// Margins play no part in the layout unless AlignWithMargins is on, so otherwise nothing has to
// move.
void TControl::MarginsChanged() {
    if (m_alignWithMargins) RequestAlign();
}

void TControl::ConstraintsChanged() {
    // Sending the current bounds through SetBounds again lets the new limits act at once.
    SetBounds(Left(), Top(), Width(), Height());
}

void TControl::SetAutoSize(bool value) {
    if (m_autoSize == value) return;
    m_autoSize = value;
    if (value) AdjustSize();
}

void TControl::AdjustSize() {
    if (!m_autoSize) return;
    // The size is unchanged, so OnCanResize is not asked, but CanAutoSize gets its chance to pick
    // another one.
    SetBounds(Left(), Top(), Width(), Height());
}

void TControl::RequestAlign() {
    if (m_parent) m_parent->AlignControl(this);
}

// The rule per axis: both anchors keep the width as the parent's size minus the distance it
// had to the far edge; the far anchor alone keeps that distance with the width; no anchor on the
// axis keeps the centre at the same proportion (only the near anchor keeps the position).
void TControl::UpdateAnchorRules() {
    // While m_anchorMove is set or the control is loading, the rule and parent size recorded
    // earlier stay in force.
    if (m_anchorMove || (ComponentState() & csLoading)) return;
    if (m_anchors == AnchorsLeftTop() || !m_parent) {
        // Left and top anchors need no rule, and without a parent there is nothing to measure, so
        // the recorded parent size goes back to (0, 0).
        m_originalParentSize = QPoint();
        return;
    }
    // For position 10 and size 81, both anchors record 81, the far one alone records 10, and no
    // far anchor records the centre, 10 + 40 = 50.
    const auto rule = [](bool nearAnchor, bool farAnchor, int position, int size) {
        if (farAnchor) return nearAnchor ? size : position;
        return position + size / 2;
    };
    m_anchorRules = QPoint(rule(m_anchors & akLeft, m_anchors & akRight, Left(), Width()),
                           rule(m_anchors & akTop, m_anchors & akBottom, Top(), Height()));
    // The rule has meaning only against the parent's size at this moment, so the two are always
    // stored together.
    m_originalParentSize = QPoint(m_parent->ClientWidth(), m_parent->ClientHeight());
}

// ---- visibility and appearance ----

void TControl::SetVisible(bool value) {
    // Visible starts true; a window that shows without a parent shows when told so.
    if (m_visible == value) return UpdateShowing();
    VisibleChanging();
    // Runs while m_visible still has its old value, to mark the area of a windowless control that
    // is about to vanish. One that appears is marked by the Invalidate at the end, which needs the
    // new value.
    if (!IsWindowed() && m_parent && m_visible) m_parent->InvalidateRect(BoundsRect());
    m_visible = value;
    Perform(CM_VISIBLECHANGED, value, 0);
    RequestAlign();
    UpdateShowing();
    if (!IsWindowed() && value) Invalidate();
}

bool TControl::Showing() const {
    // One hidden ancestor is enough to make this false, and so is having no parent.
    return m_visible && m_parent && m_parent->Showing();
}

void TControl::SetEnabled(bool value) {
    if (m_enabled == value) return;
    m_enabled = value;
    // Only a windowed control has a Qt widget in use, so a windowless one relies on m_enabled and
    // the message.
    if (IsWindowed()) QWidget::setEnabled(value);
    Perform(CM_ENABLEDCHANGED, 0, 0);
    Invalidate();
}

void TControl::SetCaption(const QString& value) {
    if (m_caption == value) return;
    m_caption = value;
    Perform(CM_TEXTCHANGED, 0, 0);
    Invalidate();
}

void TControl::SetColor(TColor value) {
    // Setting a colour ends the link to the parent even when the colour is the same. Code that
    // copies the parent's colour through here must therefore turn the flag on again.
    m_parentColor = false;
    if (m_color == value) return;
    m_color = value;
    Perform(CM_COLORCHANGED, 0, 0);
    Invalidate();
    // Children with ParentColor on answer by calling SetColor in turn, so a change travels down
    // through the windowed controls.
    if (IsWindowed()) static_cast<TWinControl*>(this)->NotifyControls(CM_PARENTCOLORCHANGED);
}

void TControl::SetParentColor(bool value) {
    if (m_parentColor == value) return;
    m_parentColor = value;
    if (value && m_parent) {
        SetColor(m_parent->Color());
        // SetColor has just cleared the flag.
        m_parentColor = true;
    }
}

void TControl::SetFont(TFont* value) {
    // Copies the settings into the control's own font object; the caller keeps its font, and null
    // is ignored.
    if (value) m_font->Assign(value);
}

void TControl::FontChanged(TObject*) {
    m_parentFont = false;
    Perform(CM_FONTCHANGED, 0, 0);
}

void TControl::SetParentFont(bool value) {
    if (m_parentFont == value) return;
    m_parentFont = value;
    // The flag is stored first because CMParentFontChanged tests it; after switching it off, that
    // handler does nothing. While loading, the message waits for Loaded.
    if (m_parent && !(ComponentState() & csLoading)) Perform(CM_PARENTFONTCHANGED, 0, 0);
}

void TControl::Loaded() {
    // Comes first, since UpdateAnchorRules below does nothing while csLoading is set.
    TComponent::Loaded();
    if (m_parentFont && m_parent) Perform(CM_PARENTFONTCHANGED, 0, 0);
    // Anchors were not followed while loading; from here on they are, from where the file put
    // the control in its parent.
    UpdateAnchorRules();
}

// Takes the parent's font while ParentFont is on (taking it turns ParentFont off, so it is
// turned back on).
void TControl::CMParentFontChanged(TMessage&) {
    if (!m_parentFont || !m_parent) return;
    SetFont(m_parent->Font());
    m_parentFont = true;
}

void TControl::SetTransparent(bool value) {
    if (m_transparent == value) return;
    m_transparent = value;
    Invalidate();
}

void TControl::SetShowHint(bool value) {
    // Works like SetColor: an explicit value ends the link to the parent, even if it changes
    // nothing else.
    m_parentShowHint = false;
    if (m_showHint == value) return;
    m_showHint = value;
    Perform(CM_SHOWHINTCHANGED, 0, 0);
    if (IsWindowed()) static_cast<TWinControl*>(this)->NotifyControls(CM_PARENTSHOWHINTCHANGED);
}

void TControl::SetParentShowHint(bool value) {
    if (m_parentShowHint == value) return;
    m_parentShowHint = value;
    if (value && m_parent) {
        SetShowHint(m_parent->ShowHint());
        m_parentShowHint = true;
    }
}

void TControl::SetCursor(int value) {
    if (m_cursor == value) return;
    m_cursor = TCursor(value);
    Perform(CM_CURSORCHANGED, 0, 0);
}

// ---- messages ----

LRESULT TControl::Perform(UINT message, WPARAM wParam, LPARAM lParam, TMessageFamily family) {
    TMessage record{message, wParam, lParam, 0, family};
    if (WindowProc) {
        WindowProc(record);
    } else {
        WndProc(record);
    }
    return record.Result;
}

void TControl::WndProc(TMessage& message) {
    if (message.Family == mfWindow) {
        // A class without double clicks gets a second press instead.
        if (!(m_controlStyle & csDoubleClicks)) {
            // Each button's press code lies two below its double-click code, so 0x203 becomes
            // 0x201.
            if (message.Msg == WM_LBUTTONDBLCLK || message.Msg == WM_RBUTTONDBLCLK ||
                message.Msg == WM_MBUTTONDBLCLK)
                message.Msg -= 2;
        }
        // Tested after that conversion, though both forms count as the left button being down.
        if (message.Msg == WM_LBUTTONDOWN || message.Msg == WM_LBUTTONDBLCLK)
            m_controlState |= csLButtonDown;
        if (message.Msg == WM_LBUTTONUP) m_controlState &= ~TControlState{csLButtonDown};
    }
    Dispatch(message);
}

void TControl::Dispatch(TMessage& message) {
    // Numbers from other message families may coincide with window messages, so they must not
    // reach the switch.
    if (message.Family != mfWindow) return DefaultHandler(message);
    switch (message.Msg) {
        case WM_LBUTTONDOWN:
            return ButtonDown(message, mbLeft, 0);
        case WM_RBUTTONDOWN:
            return ButtonDown(message, mbRight, 0);
        case WM_MBUTTONDOWN:
            return ButtonDown(message, mbMiddle, 0);
        case WM_LBUTTONDBLCLK:
            return ButtonDown(message, mbLeft, ssDouble);
        case WM_RBUTTONDBLCLK:
            return ButtonDown(message, mbRight, ssDouble);
        case WM_MBUTTONDBLCLK:
            return ButtonDown(message, mbMiddle, ssDouble);
        case WM_LBUTTONUP:
            return ButtonUp(message, mbLeft);
        case WM_RBUTTONUP:
            return ButtonUp(message, mbRight);
        case WM_MBUTTONUP:
            return ButtonUp(message, mbMiddle);
        case WM_MOUSEMOVE:
            return WMMouseMove(message);
        case CM_MOUSEENTER:
            return CMMouseEnter(message);
        case CM_MOUSELEAVE:
            return CMMouseLeave(message);
        case CM_DRAG:
            return CMDrag(message);
        case CM_HITTEST:
            return CMHitTest(message);
        case WM_ERASEBKGND:
            return WMEraseBkgnd(message);
        case CM_PARENTCOLORCHANGED:
            if (m_parentColor && m_parent) {
                SetColor(m_parent->Color());
                // SetColor clears the flag; without this line the control would follow its
                // parent's colour only once.
                m_parentColor = true;
            }
            return;
        case CM_FONTCHANGED:
            return Invalidate();
        case CM_PARENTFONTCHANGED:
            return CMParentFontChanged(message);
        case WM_CONTEXTMENU:
            return WMContextMenu(message);
        case CM_PARENTSHOWHINTCHANGED:
            if (m_parentShowHint && m_parent) {
                SetShowHint(m_parent->ShowHint());
                m_parentShowHint = true;
            }
            return;
        default:
            return DefaultHandler(message);
    }
}

void TControl::DefaultHandler(TMessage&) {}

// ---- mouse ----

void TControl::ButtonDown(TMessage& message, TMouseButton button, TShiftState extra) {
    if (button == mbLeft) {
        // With the capture, the release arrives here even if the pointer has left the control
        // meanwhile.
        if (m_controlStyle & csCaptureMouse) SetMouseCapture(true);
        // A double click does not set csClicked, so its release brings no further Click: two quick
        // presses give one Click and one DblClick.
        if (extra & ssDouble) {
            if (m_controlStyle & csClickEvents) DblClick();
        } else if (m_controlStyle & csClickEvents) {
            m_controlState |= csClicked;
        }
    }
    if (m_controlStyle & csNoStdEvents) return;
    MouseDown(button, KeysToShiftState(message.WParam) | extra, GET_X_LPARAM(message.LParam),
              GET_Y_LPARAM(message.LParam));
}

void TControl::ButtonUp(TMessage& message, TMouseButton button) {
    const int x = GET_X_LPARAM(message.LParam);
    const int y = GET_Y_LPARAM(message.LParam);
    if (button == mbLeft) {
        // The capture is given up before Click, so that a handler which opens another window
        // starts without it.
        if (m_controlStyle & csCaptureMouse) SetMouseCapture(false);
        if (m_controlState & csClicked) {
            // Cleared before Click runs, so one press cannot count twice if the handler lets
            // further messages in.
            m_controlState &= ~TControlState{csClicked};
            // Releasing outside the client area cancels the click, but MouseUp is still reported.
            const TRect client = ClientRect();
            if (x >= client.left && x < client.right && y >= client.top && y < client.bottom)
                Click();
        }
    }
    if (m_controlStyle & csNoStdEvents) return;
    MouseUp(button, KeysToShiftState(message.WParam), x, y);
}

void TControl::WMMouseMove(TMessage& message) {
    if (m_controlStyle & csNoStdEvents) return;
    MouseMove(KeysToShiftState(message.WParam), GET_X_LPARAM(message.LParam),
              GET_Y_LPARAM(message.LParam));
}

void TControl::CMMouseEnter(TMessage&) {
    MouseEnter();
}

void TControl::CMMouseLeave(TMessage&) {
    MouseLeave();
}

void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
}

void TControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
}

void TControl::MouseMove(TShiftState shift, int x, int y) {
    if (OnMouseMove) OnMouseMove(this, shift, x, y);
}

void TControl::MouseEnter() {
    if (OnMouseEnter) OnMouseEnter(this);
}

void TControl::MouseLeave() {
    if (OnMouseLeave) OnMouseLeave(this);
}

// ---- context menu ----

void TControl::SetPopupMenu(TPopupMenu* value) {
    if (m_popupMenu == value) return;
    // The notification lets Notification drop the pointer when the menu is destroyed first, so the
    // old menu's is withdrawn and the new one's requested.
    if (m_popupMenu) RemoveFreeNotification(m_popupMenu);
    m_popupMenu = value;
    if (value) FreeNotification(value);
}

void TControl::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    if (operation == opRemove && component == m_popupMenu) m_popupMenu = nullptr;
}

void TControl::DoContextPopup(QPoint mousePos, bool& handled) {
    if (OnContextPopup) OnContextPopup(this, mousePos, handled);
}

// A point outside the control's client area is not its own (Result stays 0). Otherwise
// OnContextPopup may handle it, else the menu with AutoPopup shows; a windowed control that
// showed nothing passes the message to its parent, as the window system does.
void TControl::WMContextMenu(TMessage& message) {
    // Someone has already answered this message.
    if (message.Result != 0) return;
    const QPoint screen(GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam));
    // Position (-1, -1) stands for the keyboard. It skips the bounds test, reaches the handler
    // unconverted, and opens the menu at the client area's top-left corner.
    const bool fromKeyboard = screen == QPoint(-1, -1);
    const QPoint local = fromKeyboard ? screen : ScreenToClient(screen);
    const TRect client = ClientRect();
    if (!fromKeyboard && (local.x() < client.left || local.x() >= client.right ||
                          local.y() < client.top || local.y() >= client.bottom))
        return;
    bool handled = false;
    DoContextPopup(local, handled);
    if (handled) {
        message.Result = 1;
        return;
    }
    if (m_popupMenu && m_popupMenu->AutoPopup()) {
        const QPoint at = fromKeyboard ? ClientToScreen(QPoint(0, 0)) : screen;
        // Set before the menu opens, so that its handlers can tell which control it was opened
        // for.
        m_popupMenu->SetPopupComponent(this);
        m_popupMenu->Popup(at.x(), at.y());
        message.Result = 1;
        return;
    }
    // The coordinates are screen ones, so the parent can take the message unchanged.
    if (IsWindowed() && m_parent)
        message.Result = m_parent->Perform(WM_CONTEXTMENU, message.WParam, message.LParam);
}

void TControl::Click() {
    if (OnClick) OnClick(this);
}

void TControl::DblClick() {
    if (OnDblClick) OnDblClick(this);
}

bool TControl::MouseCapture() const {
    return GetCaptureControl() == this;
}

void TControl::SetMouseCapture(bool value) {
    if (value) {
        SetCaptureControl(this);
    } else if (MouseCapture()) {
        SetCaptureControl(nullptr);
    }
}

// ---- painting ----

void TControl::Invalidate() {
    if (!m_visible || !m_parent) return;
    m_parent->InvalidateRect(BoundsRect());
}

void TControl::Update() {
    if (m_parent) m_parent->Update();
}

void TControl::Repaint() {
    Invalidate();
    Update();
}

// WParam carries the context to paint on. A transparent control, or a windowed one with
// ParentBackground, shows its parent's picture; others are filled with their colour.
void TControl::WMEraseBkgnd(TMessage& message) {
    HDC dc = reinterpret_cast<HDC>(message.WParam);
    const bool parentPaints =
        m_transparent ||
        (IsWindowed() && static_cast<const TWinControl*>(this)->ParentBackground());
    if (parentPaints) {
        PaintParentBackground(dc);
    } else {
        HBRUSH brush = CreateSolidBrush(ColorRef(m_color));
        const TRect client = ClientRect();
        ::FillRect(dc, &client, brush);
        DeleteObject(brush);
    }
    // Reports the background as painted.
    message.Result = 1;
}

void TControl::PaintParentBackground(HDC dc) {
    TWinControl* parent = m_parent;
    // A parent that is being destroyed must not be asked to paint.
    if (!parent || (parent->ComponentState() & csDestroying)) return;
    const int saved = SaveDC(dc);
    // Moves the origin so that the parent's point (Left, Top) falls on this control's (0, 0). The
    // clip below is given in the parent's coordinates, so it must come after the shift.
    OffsetWindowOrgEx(dc, Left(), Top(), nullptr);
    IntersectClipRect(dc, Left(), Top(), Left() + Width(), Top() + Height());
    parent->Perform(WM_ERASEBKGND, WPARAM(dc), 0);
    // Painting follows erasing, so what the parent draws over its background shows through as
    // well.
    parent->Perform(WM_PAINT, WPARAM(dc), 0);
    // Takes back both the shift and the clip, so the control's own painting starts from an
    // unchanged context.
    RestoreDC(dc, saved);
}

COLORREF TControl::ColorRef(TColor color) {
    return ColorToRGB(color);
}

// Moves the control within its parent's list of windowless controls, whose end is the topmost
// place. A control that is not in that list is left where it is.
void TControl::SetZOrder(bool topMost) {
    if (!m_parent) return;
    auto& list = m_parent->m_graphicControls;
    const auto found = std::find(list.begin(), list.end(), this);
    if (found == list.end()) return;
    list.erase(found);
    list.insert(topMost ? list.end() : list.begin(), this);
    m_parent->Invalidate();
}
