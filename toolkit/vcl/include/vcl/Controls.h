// The main program's controls, VCL-shaped on Qt Widgets: TControl (a QWidget and a TComponent),
// TWinControl (a control with a window handle that holds other controls), TCustomControl (a
// windowed control that paints itself on a canvas) and TGraphicControl (a control without a
// window of its own, painted by its parent).
//
// Ownership and display are separate: the owner (a TComponent) frees a control, the parent (a
// TWinControl) shows it. A destroyed control tells those linked to it (opRemove), frees what it
// owns, leaves its owner and its parent, and, being windowed, destroys its child controls; all
// of that happens before QWidget's destructor runs, so Qt never deletes a control twice. A
// control without a parent is never shown (forms override ShowsWithoutParent).
//
// Layout is the VCL's, not a Qt layout: each windowed control aligns its children (alTop,
// alBottom, alLeft, alRight, alClient, alCustom, then the anchors of the others) inside its client
// area less Padding, whenever a child's bounds, visibility or alignment change and whenever its
// own size changes; DisableAlign/EnableAlign pause that and run one pass at the end. Every
// SetBounds passes the size constraints and AutoSize.
//
// Messages reach a control through Perform -> WindowProc (replaceable; WndProc by default) ->
// WndProc -> Dispatch (the class's message map, up the class chain) -> DefaultHandler. Qt's
// input arrives as the Windows messages (mouse, keys, focus, wheel), packed as Windows packs
// them; a windowed control hands mouse messages on to the windowless child under the mouse.
// Nothing thrown by a handler crosses into Qt: each entry from Qt catches it and gives it to
// ApplicationHandleException.
//
// Keyboard cues: the top-level control keeps the user-interface state of its tree (focus
// rectangles and accelerator underlines hidden when its handle is made). A key press of Tab or an
// arrow asks to show focus rectangles, Alt to show both; WM_CHANGEUISTATE goes up to the top-level
// control, which, when its state changes, sends WM_UPDATEUISTATE down to every control of its
// tree; WM_QUERYUISTATE to any control answers the top-level control's bits.
//
// Painting: a windowed control paints into a picture of its own through a device context
// (WM_ERASEBKGND, then WM_PAINT: the control's own painting, then its windowless children in
// z-order), and Qt draws that picture once. A Transparent control first paints its parent in at
// its own offset.
//
// Non-client inset: a windowed control may keep a band between its widget's edges and its client
// area (a form drawing its own caption and borders). Everything above speaks client coordinates
// inside the band; the band hears WM_NCPAINT before each client paint and the non-client mouse
// messages (WM_NCHITTEST first).
#pragma once

#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "vcl/Component.h"
#include "vcl/ComponentReader.h"
#include "vcl/Exceptions.h"
#include "vcl/Graphics.h"
#include "vcl/Handles.h"
#include "vcl/Messages.h"
#include "vcl/Method.h"

class QScrollBar;

VCL_EXCEPTION_CLASS(EInvalidOperation, Exception);

namespace Vcl {
Q_NAMESPACE

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
Q_ENUM_NS(TAlign)

enum TAnchorKind { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };
Q_DECLARE_FLAGS(TAnchors, TAnchorKind)
Q_FLAG_NS(TAnchors)

enum TMouseButton { mbLeft, mbRight, mbMiddle };
Q_ENUM_NS(TMouseButton)

enum TDragMode { dmManual, dmAutomatic };
Q_ENUM_NS(TDragMode)
enum TDragState { dsDragEnter, dsDragLeave, dsDragMove };
Q_ENUM_NS(TDragState)

}  // namespace Vcl
Q_DECLARE_OPERATORS_FOR_FLAGS(Vcl::TAnchors)

using Vcl::TAlign;
using Vcl::TAnchorKind;
using Vcl::TAnchors;
using Vcl::TMouseButton;
using enum Vcl::TAlign;
using enum Vcl::TAnchorKind;
using enum Vcl::TMouseButton;
using Vcl::TDragMode;
using Vcl::TDragState;
using enum Vcl::TDragMode;
using enum Vcl::TDragState;

inline constexpr TAnchors AnchorsLeftTop() {
    return TAnchors(akLeft) | akTop;
}

// Keys and buttons held while an input event happened.
enum TShiftStateFlag : std::uint32_t {
    ssShift = 1u << 0,
    ssAlt = 1u << 1,
    ssCtrl = 1u << 2,
    ssLeft = 1u << 3,
    ssRight = 1u << 4,
    ssMiddle = 1u << 5,
    ssDouble = 1u << 6,
};
using TShiftState = std::uint32_t;

// The mouse buttons and Shift/Ctrl of a mouse message's key state, with Alt as held now.
TShiftState KeysToShiftState(WPARAM keys);
// Shift, Ctrl and Alt as held now, with Alt taken from a key message's LParam.
TShiftState KeyDataToShiftState(LPARAM keyData);

class TControl;
class TWinControl;
class TBasicAction;
class TDragObject;
class TPopupMenu;

// The four edges of a control's margins or a windowed control's padding; a change notifies the
// control so it aligns again.
class TMargins : public TPersistent {
    Q_GADGET
    Q_PROPERTY(int Left READ Left WRITE SetLeft)
    Q_PROPERTY(int Top READ Top WRITE SetTop)
    Q_PROPERTY(int Right READ Right WRITE SetRight)
    Q_PROPERTY(int Bottom READ Bottom WRITE SetBottom)
public:
    explicit TMargins(int initial = 3) : m_edges{initial, initial, initial, initial} {}
    int Left() const { return m_edges[0]; }
    int Top() const { return m_edges[1]; }
    int Right() const { return m_edges[2]; }
    int Bottom() const { return m_edges[3]; }
    void SetLeft(int value) { SetEdge(0, value); }
    void SetTop(int value) { SetEdge(1, value); }
    void SetRight(int value) { SetEdge(2, value); }
    void SetBottom(int value) { SetEdge(3, value); }
    void SetBounds(int left, int top, int right, int bottom);
    void Assign(const TPersistent* source) override;

    std::function<void()> OnChange;

private:
    void SetEdge(int index, int value);
    std::array<int, 4> m_edges;
};

class TPadding : public TMargins {
    Q_GADGET
public:
    TPadding() : TMargins(0) {}
};

// Limits on a control's size; 0 means no limit.
class TSizeConstraints : public TPersistent {
    Q_GADGET
    Q_PROPERTY(int MinWidth READ MinWidth WRITE SetMinWidth)
    Q_PROPERTY(int MinHeight READ MinHeight WRITE SetMinHeight)
    Q_PROPERTY(int MaxWidth READ MaxWidth WRITE SetMaxWidth)
    Q_PROPERTY(int MaxHeight READ MaxHeight WRITE SetMaxHeight)
public:
    int MinWidth() const { return m_minWidth; }
    int MinHeight() const { return m_minHeight; }
    int MaxWidth() const { return m_maxWidth; }
    int MaxHeight() const { return m_maxHeight; }
    void SetMinWidth(int value);
    void SetMinHeight(int value);
    void SetMaxWidth(int value);
    void SetMaxHeight(int value);
    // Clamps a proposed size: at most the maximum, then at least the minimum.
    void Apply(int& width, int& height) const;
    void Assign(const TPersistent* source) override;

    std::function<void()> OnChange;

private:
    void Change(int& field, int value);
    int m_minWidth = 0;
    int m_minHeight = 0;
    int m_maxWidth = 0;
    int m_maxHeight = 0;
};

// What a control class is and does (fixed by the class, mostly in its constructor).
enum TControlStyleFlag : std::uint32_t {
    csAcceptsControls = 1u << 0,
    csCaptureMouse = 1u << 1,
    csDesignInteractive = 1u << 2,
    csClickEvents = 1u << 3,
    csFramed = 1u << 4,
    csSetCaption = 1u << 5,
    csOpaque = 1u << 6,
    csDoubleClicks = 1u << 7,
    csFixedWidth = 1u << 8,
    csFixedHeight = 1u << 9,
    csNoDesignVisible = 1u << 10,
    csReplicatable = 1u << 11,
    csNoStdEvents = 1u << 12,
    csDisplayDragImage = 1u << 13,
    csReflector = 1u << 14,
    csActionClient = 1u << 15,
    csMenuEvents = 1u << 16,
    csNeedsBorderPaint = 1u << 17,
    csParentBackground = 1u << 18,
};
using TControlStyle = std::uint32_t;

// What a control is doing now.
enum TControlStateFlag : std::uint32_t {
    csLButtonDown = 1u << 0,
    csClicked = 1u << 1,
    csPalette = 1u << 2,
    csReadingState = 1u << 3,
    csAlignmentNeeded = 1u << 4,
    csFocusing = 1u << 5,
    csCreating = 1u << 6,
    csPaintCopy = 1u << 7,
    csCustomPaint = 1u << 8,
    csDestroyingHandle = 1u << 9,
    csDocking = 1u << 10,
};
using TControlState = std::uint32_t;

using TCursor = std::int16_t;
inline constexpr TCursor crDefault = 0;

using TMouseEvent = TMethodEvent<void(TObject*, TMouseButton, TShiftState, int, int)>;
using TMouseMoveEvent = TMethodEvent<void(TObject*, TShiftState, int, int)>;
using TKeyEvent = TMethodEvent<void(TObject*, WORD&, TShiftState)>;
using TKeyPressEvent = TMethodEvent<void(TObject*, char16_t&)>;
using TMouseWheelEvent = TMethodEvent<void(TObject*, TShiftState, int, QPoint, bool&)>;
using TCanResizeEvent = TMethodEvent<void(TObject*, int&, int&, bool&)>;
// Drag and drop (DragDrop.h): sender, source, point in the sender's client coordinates.
using TStartDragEvent = TMethodEvent<void(TObject*, TDragObject*&)>;
using TDragOverEvent = TMethodEvent<void(TObject*, TObject*, int, int, TDragState, bool&)>;
using TDragDropEvent = TMethodEvent<void(TObject*, TObject*, int, int)>;
using TEndDragEvent = TMethodEvent<void(TObject*, TObject*, int, int)>;
// Before a control's pop-up menu shows: the point in client coordinates, (-1, -1) from the
// keyboard; Handled stops the menu.
using TContextPopupEvent = TMethodEvent<void(TObject*, QPoint, bool&)>;

class TControl : public QWidget, public TComponent {
    Q_OBJECT
    Q_MOC_INCLUDE("vcl/ActnList.h")
    Q_MOC_INCLUDE("vcl/Menus.h")
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(qintptr Tag READ Tag WRITE SetTag)
    Q_PROPERTY(int Left READ Left WRITE SetLeft)
    Q_PROPERTY(int Top READ Top WRITE SetTop)
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
    Q_PROPERTY(int Height READ Height WRITE SetHeight)
    Q_PROPERTY(int ClientWidth READ ClientWidth WRITE SetClientWidth STORED false)
    Q_PROPERTY(int ClientHeight READ ClientHeight WRITE SetClientHeight STORED false)
    Q_PROPERTY(Vcl::TAlign Align READ Align WRITE SetAlign)
    Q_PROPERTY(Vcl::TAnchors Anchors READ Anchors WRITE SetAnchors)
    Q_PROPERTY(bool AlignWithMargins READ AlignWithMargins WRITE SetAlignWithMargins)
    Q_PROPERTY(TMargins* Margins READ Margins)
    Q_PROPERTY(TSizeConstraints* Constraints READ Constraints)
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE SetAutoSize)
    Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(QString Text READ Caption WRITE SetCaption STORED false)
    Q_PROPERTY(TColor Color READ Color WRITE SetColor)
    Q_PROPERTY(bool ParentColor READ ParentColor WRITE SetParentColor)
    Q_PROPERTY(TFont* Font READ Font WRITE SetFont)
    Q_PROPERTY(bool ParentFont READ ParentFont WRITE SetParentFont)
    Q_PROPERTY(TPopupMenu* PopupMenu READ PopupMenu WRITE SetPopupMenu)
    Q_PROPERTY(TBasicAction* Action READ Action WRITE SetAction)
    Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)
    Q_PROPERTY(QString Hint READ Hint WRITE SetHint)
    Q_PROPERTY(bool ShowHint READ ShowHint WRITE SetShowHint)
    Q_PROPERTY(bool ParentShowHint READ ParentShowHint WRITE SetParentShowHint)
    Q_PROPERTY(TCursor Cursor READ Cursor WRITE SetCursor)
    Q_PROPERTY(TNotifyEvent OnClick MEMBER OnClick)
    Q_PROPERTY(TNotifyEvent OnDblClick MEMBER OnDblClick)
    Q_PROPERTY(TNotifyEvent OnResize MEMBER OnResize)
    Q_PROPERTY(TMouseEvent OnMouseDown MEMBER OnMouseDown)
    Q_PROPERTY(TMouseEvent OnMouseUp MEMBER OnMouseUp)
    Q_PROPERTY(TMouseMoveEvent OnMouseMove MEMBER OnMouseMove)
    Q_PROPERTY(TNotifyEvent OnMouseEnter MEMBER OnMouseEnter)
    Q_PROPERTY(TNotifyEvent OnMouseLeave MEMBER OnMouseLeave)
    Q_PROPERTY(TCanResizeEvent OnCanResize MEMBER OnCanResize)
    Q_PROPERTY(Vcl::TDragMode DragMode READ DragMode WRITE SetDragMode)
    Q_PROPERTY(TCursor DragCursor READ DragCursor WRITE SetDragCursor)
    Q_PROPERTY(TStartDragEvent OnStartDrag MEMBER OnStartDrag)
    Q_PROPERTY(TDragOverEvent OnDragOver MEMBER OnDragOver)
    Q_PROPERTY(TDragDropEvent OnDragDrop MEMBER OnDragDrop)
    Q_PROPERTY(TEndDragEvent OnEndDrag MEMBER OnEndDrag)
    Q_PROPERTY(TContextPopupEvent OnContextPopup MEMBER OnContextPopup)

public:
    explicit TControl(TComponent* owner);
    ~TControl() override;

    // Renaming a control whose caption is its name (csSetCaption, not while loading) renames
    // the caption too, so a control made in code shows its name until given a caption.
    void SetName(const QString& value);

    // Display parent: a control shows inside its parent; null takes it out.
    TWinControl* Parent() const { return m_parent; }
    virtual void SetParent(TWinControl* parent);
    // Form files place a control in a windowed control (others are ignored).
    void SetParentComponent(TComponent* parent) override;
    TComponent* GetParentComponent() const override;
    // Read from a form file: takes the reader's parent when it is a windowed control, and is
    // marked csReadingState while its data are read.
    void ReadState(TComponentReader& reader) override;
    // The windowed control at the top of the parent chain (the form), or this one.
    TWinControl* RootControl();

    int Left() const { return m_bounds.left(); }
    int Top() const { return m_bounds.top(); }
    int Width() const { return m_bounds.width(); }
    int Height() const { return m_bounds.height(); }
    void SetLeft(int value) { SetBounds(value, Top(), Width(), Height()); }
    void SetTop(int value) { SetBounds(Left(), value, Width(), Height()); }
    void SetWidth(int value) { SetBounds(Left(), Top(), value, Height()); }
    void SetHeight(int value) { SetBounds(Left(), Top(), Width(), value); }
    // The bounds in the parent's client coordinates. Passes OnCanResize, AutoSize and the
    // constraints; a change records the anchor rules (outside alignment), moves the widget,
    // sends WM_SIZE / WM_MOVE and asks the parent to align again.
    virtual void SetBounds(int left, int top, int width, int height);
    TRect BoundsRect() const;
    void SetBoundsRect(const TRect& rect);
    // The client area: (0, 0, ClientWidth, ClientHeight).
    virtual TRect ClientRect() const;
    int ClientWidth() const;
    int ClientHeight() const;
    virtual void SetClientWidth(int value);
    virtual void SetClientHeight(int value);
    // The client origin in screen coordinates and the conversions.
    QPoint ClientOrigin() const;
    QPoint ClientToScreen(QPoint point) const;
    QPoint ScreenToClient(QPoint point) const;
    // A point of this control's client area in `other`'s client coordinates.
    QPoint ClientToParent(QPoint point, const TWinControl* other = nullptr) const;

    TAlign Align() const { return m_align; }
    void SetAlign(TAlign value);
    TAnchors Anchors() const { return m_anchors; }
    void SetAnchors(TAnchors value);
    bool AlignWithMargins() const { return m_alignWithMargins; }
    void SetAlignWithMargins(bool value);
    TMargins* Margins() const { return m_margins.get(); }
    TSizeConstraints* Constraints() const { return m_constraints.get(); }
    bool AutoSize() const { return m_autoSize; }
    virtual void SetAutoSize(bool value);
    // Sizes the control to its content when AutoSize is on.
    virtual void AdjustSize();

    bool Visible() const { return m_visible; }
    void SetVisible(bool value);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    // Visible, with every parent up to a shown top-level window visible too.
    virtual bool Showing() const;
    bool Enabled() const { return m_enabled; }
    virtual void SetEnabled(bool value);

    QString Caption() const { return m_caption; }
    void SetCaption(const QString& value);
    QString Text() const { return m_caption; }
    void SetText(const QString& value) { SetCaption(value); }

    TColor Color() const { return m_color; }
    void SetColor(TColor value);
    bool ParentColor() const { return m_parentColor; }
    void SetParentColor(bool value);
    // The font the control draws its text in. While ParentFont is true it follows the parent's
    // font; setting Font, or any of its members, turns ParentFont off. A change sends
    // CM_FONTCHANGED to the control, and a windowed control passes CM_PARENTFONTCHANGED on to its
    // children. A new control takes its parent's font; one without a parent keeps 8-point
    // "MS Sans Serif".
    TFont* Font() const { return m_font.get(); }
    void SetFont(TFont* value);
    bool ParentFont() const { return m_parentFont; }
    // While loading, the parent's font is taken once loading ends (Loaded).
    void SetParentFont(bool value);
    void Loaded() override;
    bool Transparent() const { return m_transparent; }
    void SetTransparent(bool value);
    QString Hint() const { return m_hint; }
    void SetHint(const QString& value) { m_hint = value; }
    bool ShowHint() const { return m_showHint; }
    void SetShowHint(bool value);
    bool ParentShowHint() const { return m_parentShowHint; }
    void SetParentShowHint(bool value);
    TCursor Cursor() const { return m_cursor; }
    void SetCursor(int value);

    TControlStyle ControlStyle() const { return m_controlStyle; }
    void SetControlStyle(TControlStyle value) { m_controlStyle = value; }
    TControlState ControlState() const { return m_controlState; }
    void SetControlState(TControlState value) { m_controlState = value; }

    // Messages.
    LRESULT Perform(UINT message, WPARAM wParam, LPARAM lParam, TMessageFamily family = mfWindow);
    // The message class's map; a message no handler takes goes to DefaultHandler.
    virtual void Dispatch(TMessage& message);
    virtual void DefaultHandler(TMessage& message);
    // The control's own processing before the map (mouse and key bookkeeping).
    virtual void WndProc(TMessage& message);
    TWndMethod WindowProc;

    // Painting.
    virtual void Invalidate();
    virtual void Update();
    void Repaint();
    void Refresh() { Repaint(); }

    // Z-order among the parent's controls of the same kind (windowless or windowed).
    void BringToFront() { SetZOrder(true); }
    void SendToBack() { SetZOrder(false); }
    virtual void SetZOrder(bool topMost);

    // Whether this class has a window of its own (TWinControl and below).
    virtual bool IsWindowed() const { return false; }

    // Mouse capture: the control that gets every mouse message until it is released.
    bool MouseCapture() const;
    void SetMouseCapture(bool value);

    virtual void Click();
    virtual void DblClick();

    // Paints the parent's background and picture into `dc` at this control's offset, clipped to
    // its bounds; nothing without a parent or while the parent is being destroyed.
    void PaintParentBackground(HDC dc);

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TNotifyEvent OnResize;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TMouseMoveEvent OnMouseMove;
    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;
    TCanResizeEvent OnCanResize;

    // The menu a right click (or Shift+F10, or the menu key) pops up over the control: the
    // control hears WM_CONTEXTMENU (LParam the screen point, -1/-1 from the keyboard), OnContext-
    // Popup may handle it, else the menu shows at the point (at the control's top-left from the
    // keyboard). A windowed control without a menu passes the message to its parent, so the
    // parent's menu shows. The menu's destruction clears the property.
    TPopupMenu* PopupMenu() const { return m_popupMenu; }
    void SetPopupMenu(TPopupMenu* value);
    TContextPopupEvent OnContextPopup;

    // The action the control is linked to (ActnList.h): it takes the action's Caption, Enabled,
    // Visible and Hint, and a click executes it.
    TBasicAction* Action() const;
    void SetAction(TBasicAction* action);

    // Drag and drop, run by the drag manager (DragDrop.h). BeginDrag starts at once or once the
    // mouse has moved `threshold` pixels (-1: Mouse.DragThreshold); the target under the mouse
    // hears CM_DRAG, which reaches DragOver and DragDrop.
    TDragMode DragMode() const { return m_dragMode; }
    void SetDragMode(TDragMode value) { m_dragMode = value; }
    TCursor DragCursor() const { return m_dragCursor; }
    void SetDragCursor(int value) { m_dragCursor = TCursor(value); }
    void BeginDrag(bool immediate, int threshold = -1);
    bool Dragging() const;
    void EndDrag(bool drop);
    virtual void DragOver(TObject* source, int x, int y, TDragState state, bool& accept);
    virtual void DragDrop(TObject* source, int x, int y);
    virtual void DoStartDrag(TDragObject*& dragObject);
    virtual void DoEndDrag(TObject* target, int x, int y);
    virtual void DragCanceled() {}

    TStartDragEvent OnStartDrag;
    TDragOverEvent OnDragOver;
    TDragDropEvent OnDragDrop;
    TEndDragEvent OnEndDrag;

protected:
    // Whether a control of this class shows without a parent (forms, hint windows).
    virtual bool ShowsWithoutParent() const { return false; }
    // The size the content needs; false keeps the proposed size.
    virtual bool CanAutoSize(int& width, int& height);
    virtual bool CanResize(int& width, int& height);
    // Asks the parent to align its controls again (with this one first among its alignment).
    void RequestAlign();
    // Records the anchor rules from the present bounds and the parent's client size.
    void UpdateAnchorRules();
    // Moves the Qt widget to the bounds (windowed controls).
    virtual void UpdateWidgetBounds() {}
    // Shows or hides the Qt widget after Visible or the parent changed.
    virtual void UpdateShowing() {}
    virtual void VisibleChanging() {}
    virtual void Resize();

    virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseMove(TShiftState shift, int x, int y);
    virtual void MouseEnter();
    virtual void MouseLeave();
    // OnContextPopup; `mousePos` in client coordinates, (-1, -1) from the keyboard.
    virtual void DoContextPopup(QPoint mousePos, bool& handled);
    void Notification(TComponent* component, TOperation operation) override;

    // The colour of an RGB or system TColor.
    static COLORREF ColorRef(TColor color);

private:
    friend class TWinControl;

    void WMLButtonDown(TMessage& message) { ButtonDown(message, mbLeft, 0); }
    void WMRButtonDown(TMessage& message) { ButtonDown(message, mbRight, 0); }
    void WMMButtonDown(TMessage& message) { ButtonDown(message, mbMiddle, 0); }
    void WMLButtonDblClk(TMessage& message) { ButtonDown(message, mbLeft, ssDouble); }
    void WMRButtonDblClk(TMessage& message) { ButtonDown(message, mbRight, ssDouble); }
    void WMMButtonDblClk(TMessage& message) { ButtonDown(message, mbMiddle, ssDouble); }
    void WMLButtonUp(TMessage& message) { ButtonUp(message, mbLeft); }
    void WMRButtonUp(TMessage& message) { ButtonUp(message, mbRight); }
    void WMMButtonUp(TMessage& message) { ButtonUp(message, mbMiddle); }
    void WMMouseMove(TMessage& message);
    void CMMouseEnter(TMessage& message);
    void CMMouseLeave(TMessage& message);
    void CMHitTest(TMessage& message) { message.Result = 1; }
    void CMDrag(TMessage& message);
    void CMParentFontChanged(TMessage& message);
    void WMContextMenu(TMessage& message);
    void WMEraseBkgnd(TMessage& message);
    void ButtonDown(TMessage& message, TMouseButton button, TShiftState extra);
    void ButtonUp(TMessage& message, TMouseButton button);
    void ApplyBounds(const QRect& bounds);
    void MarginsChanged();
    void ConstraintsChanged();
    void FontChanged(TObject* sender);

    TWinControl* m_parent = nullptr;
    QRect m_bounds{0, 0, 0, 0};
    TAlign m_align = alNone;
    TAnchors m_anchors = AnchorsLeftTop();
    bool m_anchorMove = false;
    QPoint m_anchorRules;
    QPoint m_originalParentSize;
    bool m_alignWithMargins = false;
    std::unique_ptr<TMargins> m_margins;
    std::unique_ptr<TSizeConstraints> m_constraints;
    bool m_autoSize = false;
    bool m_visible = true;
    bool m_enabled = true;
    QString m_caption;
    TColor m_color;
    bool m_parentColor = false;
    std::unique_ptr<TFont> m_font;
    bool m_parentFont = true;
    TPopupMenu* m_popupMenu = nullptr;
    bool m_transparent = false;
    QString m_hint;
    bool m_showHint = false;
    bool m_parentShowHint = true;
    TCursor m_cursor = crDefault;
    TDragMode m_dragMode = dmManual;
    TCursor m_dragCursor = -12;  // crDrag
    TControlStyle m_controlStyle = csCaptureMouse | csClickEvents | csSetCaption | csDoubleClicks;
    TControlState m_controlState = 0;
};

class TWinControl : public TControl {
    Q_OBJECT
    Q_PROPERTY(int TabOrder READ TabOrder WRITE SetTabOrder)
    Q_PROPERTY(bool TabStop READ TabStop WRITE SetTabStop)
    Q_PROPERTY(TPadding* Padding READ Padding)
    Q_PROPERTY(bool ParentBackground READ ParentBackground WRITE SetParentBackground)
    Q_PROPERTY(bool DoubleBuffered READ DoubleBuffered WRITE SetDoubleBuffered)
    Q_PROPERTY(bool Ctl3D READ Ctl3D WRITE SetCtl3D)
    Q_PROPERTY(bool ParentCtl3D READ ParentCtl3D WRITE SetParentCtl3D)
    Q_PROPERTY(TNotifyEvent OnEnter MEMBER OnEnter)
    Q_PROPERTY(TNotifyEvent OnExit MEMBER OnExit)
    Q_PROPERTY(TKeyEvent OnKeyDown MEMBER OnKeyDown)
    Q_PROPERTY(TKeyEvent OnKeyUp MEMBER OnKeyUp)
    Q_PROPERTY(TKeyPressEvent OnKeyPress MEMBER OnKeyPress)
    Q_PROPERTY(TMouseWheelEvent OnMouseWheel MEMBER OnMouseWheel)

public:
    explicit TWinControl(TComponent* owner);
    ~TWinControl() override;

    bool IsWindowed() const override { return true; }
    // Its data are read with alignment paused: children are aligned once, at the end.
    void ReadState(TComponentReader& reader) override;

    // Children: windowless ones (below) and windowed ones, each in z-order, bottom first.
    int ControlCount() const;
    TControl* Controls(int index) const;
    void InsertControl(TControl* control);
    void RemoveControl(TControl* control);
    bool ContainsControl(const TControl* control) const;
    // The topmost visible control at a client point (enabled ones unless allowDisabled;
    // windowless ones unless allowWinControls; with allLevels, the deepest).
    TControl* ControlAtPos(QPoint pos, bool allowDisabled, bool allowWinControls = false,
                           bool allLevels = false);

    // Tab order: the position among the parent's windowed children, -1 without a parent.
    int TabOrder() const;
    void SetTabOrder(int value);
    bool TabStop() const { return m_tabStop; }
    void SetTabStop(bool value) { m_tabStop = value; }
    // The windowed descendants in tab order, depth first.
    std::vector<TWinControl*> TabOrderList() const;
    // The next (or previous) control after `current` that can take the focus, wrapping.
    TWinControl* FindNextControl(TWinControl* current, bool goForward, bool checkTabStop,
                                 bool checkParent) const;
    void SelectNext(TWinControl* current, bool goForward, bool checkTabStop);

    TPadding* Padding() const { return m_padding.get(); }
    void DisableAlign();
    void EnableAlign();
    bool AlignDisabled() const { return m_alignLevel > 0; }
    void Realign();
    // Aligns the children (the given one first among those of its alignment).
    void AlignControl(TControl* control);

    // Sends the message to every child in order until one answers non-zero.
    void Broadcast(TMessage& message);
    // Sends the message to every child without stopping.
    void NotifyControls(UINT message, WPARAM wParam = 0, LPARAM lParam = 0,
                        TMessageFamily family = mfWindow);

    // The window handle, made on first use; raises EInvalidOperation "Control '%s' has no
    // parent window" for a control that cannot have one yet.
    HWND Handle();
    bool HandleAllocated() const { return m_handle != nullptr; }
    void HandleNeeded();
    // Destroys the handle and, when the control needs one, makes a new one at once.
    void RecreateWnd();
    // Moves the control into `parent` (null: out of any, hidden) keeping its window handle and
    // its children's, as the system's SetParent on a handle does: what was given the handle
    // (timers, pending posts, a library holding it) keeps reaching the control. SetParent
    // destroys the handle instead and makes a new one when it is needed again.
    void MoveWindowTo(TWinControl* parent);

    bool Showing() const override { return m_showing; }
    bool CanFocus() const;
    bool Focused() const;
    virtual void SetFocus();

    bool ParentBackground() const { return m_parentBackground; }
    void SetParentBackground(bool value);
    bool DoubleBuffered() const { return m_doubleBuffered; }
    void SetDoubleBuffered(bool value) { m_doubleBuffered = value; }
    // The three-dimensional look a control may choose between (a group box's double frame).
    // Setting Ctl3D turns ParentCtl3D off, sends CM_CTL3DCHANGED to the control and
    // CM_PARENTCTL3DCHANGED to its children; while ParentCtl3D is on the control follows its
    // parent. Both are on by default.
    bool Ctl3D() const { return m_ctl3D; }
    void SetCtl3D(bool value);
    bool ParentCtl3D() const { return m_parentCtl3D; }
    void SetParentCtl3D(bool value);

    // The non-client band a window draws itself (a frameless form's caption and borders): the
    // margins (left, top, right, bottom) between the widget's edges and the client area. The
    // client area, its origin, the children, the mouse and the client paint all sit inside it;
    // the band is painted by the window's WM_NCPAINT (WParam 1: the whole band), sent before the
    // client paint, through GetWindowDC. No inset by default: the widget is the client area.
    TRect NonClientInset() const { return m_nonClientInset; }
    void SetNonClientInset(const TRect& margins);
    bool HasNonClientInset() const;
    // The client origin in the widget's own coordinates.
    QPoint ClientOffset() const { return QPoint(m_nonClientInset.left, m_nonClientInset.top); }
    // Whether mouse input on the widget itself is hit-tested (WM_NCHITTEST), points answered
    // other than HTCLIENT becoming non-client messages: with an inset, or for a window that
    // draws its own frame without one.
    virtual bool HitTestsMouse() const { return HasNonClientInset(); }

    TRect ClientRect() const override;
    // Invalidate and InvalidateRect mark areas due for painting; Update paints what is due at
    // once (only that when all of it was marked here, the whole window otherwise). A paint draws
    // only the area it was asked for: the rest of the picture stays as it was painted last.
    void Invalidate() override;
    void Update() override;
    void InvalidateRect(const TRect& rect);
    void SetZOrder(bool topMost) override;

    // The picture this control paints into and its device context (made on first use).
    HDC PaintDC();
    // Shows what was drawn in PaintDC outside a paint, without painting the control again
    // (areas marked for painting and not yet painted are still painted).
    void ReleasePaintDC();
    // Paints erase, the control and its windowless children into `dc` at its origin.
    void PaintTo(HDC dc, int x, int y);

    // Scroll bars (SB_HORZ, SB_VERT): the bar widget is made on first use; a shown bar takes its
    // strip off the client area.
    QScrollBar* ScrollBar(int bar);
    // Puts `widget` (a QScrollBar subclass; null: a plain QScrollBar) in place of the bar: it
    // takes the bar's range, page, value, enabled state and visibility and the same handling of
    // its actions; the previous widget is deleted.
    void SetScrollBarWidget(int bar, QScrollBar* widget);
    bool ScrollBarVisible(int bar) const;
    int SetScrollInfo(int bar, const SCROLLINFO& info, bool redraw);
    SCROLLINFO ScrollInfo(int bar) const;
    bool ShowScrollBar(int bar, bool show);

    // Whether this control previews its descendants' keys (forms with KeyPreview).
    virtual bool PreviewsKeys() const { return false; }
    // Whether a key press (CN_KEYDOWN) is a shortcut this control takes before the focused
    // control sees the key (forms: OnShortCut, actions, menus); asked of the top-level control.
    virtual bool IsShortCut(TMessage&) { return false; }

    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    TKeyEvent OnKeyDown;
    TKeyEvent OnKeyUp;
    TKeyPressEvent OnKeyPress;
    TMouseWheelEvent OnMouseWheel;

protected:
    // Window handle life: CreateWnd makes the handle (descendants call the base first, then do
    // their own setting up); DestroyWnd takes it away. C++ runs a base destructor without the
    // descendant's overrides, so a descendant whose DestroyWnd must run when it is destroyed
    // calls DestroyHandle() in its own destructor.
    virtual void CreateHandle();
    virtual void CreateWnd();
    virtual void DestroyWnd();
    void DestroyHandle();

    virtual void AlignControls(TControl* control, TRect& rect);
    virtual void AdjustClientRect(TRect& rect);
    // alCustom: the position of a control and whether c1 goes before c2.
    virtual void CustomAlignPosition(TControl* control, int& left, int& top, int& width,
                                     int& height, TRect& alignRect);
    virtual bool CustomAlignInsertBefore(TControl* c1, TControl* c2);
    bool CanAutoSize(int& width, int& height) override;

    // The control's own picture (TCustomControl paints its canvas here).
    virtual void PaintWindow(HDC dc);
    // Paints the windowless children from `first` (all when null) in z-order.
    void PaintControls(HDC dc, TControl* first);

    virtual bool DoKeyDown(TMessage& message);
    virtual bool DoKeyPress(TMessage& message);
    virtual bool DoKeyUp(TMessage& message);
    virtual void KeyDown(WORD& key, TShiftState shift);
    virtual void KeyUp(WORD& key, TShiftState shift);
    virtual void KeyPress(char16_t& key);
    virtual bool DoMouseWheel(TShiftState shift, int wheelDelta, QPoint mousePos);
    virtual void DoEnter();
    virtual void DoExit();

    void UpdateWidgetBounds() override;
    void UpdateShowing() override;

    // Qt entries.
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

    BEGIN_MESSAGE_MAP
    MESSAGE_HANDLER(WM_SIZE, mfWindow, WMSize)
    MESSAGE_HANDLER(WM_NCHITTEST, mfWindow, WMNCHitTest)
    MESSAGE_HANDLER(WM_PAINT, mfWindow, WMPaint)
    MESSAGE_HANDLER(WM_PRINT, mfWindow, WMPrint)
    MESSAGE_HANDLER(WM_PRINTCLIENT, mfWindow, WMPrintClient)
    MESSAGE_HANDLER(WM_KEYDOWN, mfWindow, WMKeyDown)
    MESSAGE_HANDLER(WM_SYSKEYDOWN, mfWindow, WMKeyDown)
    MESSAGE_HANDLER(WM_KEYUP, mfWindow, WMKeyUp)
    MESSAGE_HANDLER(WM_SYSKEYUP, mfWindow, WMKeyUp)
    MESSAGE_HANDLER(WM_CHAR, mfWindow, WMChar)
    MESSAGE_HANDLER(WM_MOUSEWHEEL, mfWindow, WMMouseWheel)
    MESSAGE_HANDLER(WM_SETFOCUS, mfWindow, WMSetFocus)
    MESSAGE_HANDLER(WM_KILLFOCUS, mfWindow, WMKillFocus)
    MESSAGE_HANDLER(WM_SETREDRAW, mfWindow, WMSetRedraw)
    MESSAGE_HANDLER(CM_DIALOGKEY, mfWindow, CMDialogKey)
    MESSAGE_HANDLER(CM_DIALOGCHAR, mfWindow, CMDialogChar)
    MESSAGE_HANDLER(CM_FONTCHANGED, mfWindow, CMFontChanged)
    MESSAGE_HANDLER(CM_PARENTCTL3DCHANGED, mfWindow, CMParentCtl3DChanged)
    MESSAGE_HANDLER(WM_CONTEXTMENU, mfWindow, WMContextMenu)
    MESSAGE_HANDLER(WM_CHANGEUISTATE, mfWindow, WMChangeUIState)
    MESSAGE_HANDLER(WM_UPDATEUISTATE, mfWindow, WMUpdateUIState)
    MESSAGE_HANDLER(WM_QUERYUISTATE, mfWindow, WMQueryUIState)
    MESSAGE_HANDLER(CN_KEYDOWN, mfWindow, CNKeyDown)
    MESSAGE_HANDLER(CN_SYSKEYDOWN, mfWindow, CNKeyDown)
    MESSAGE_HANDLER(CN_CHAR, mfWindow, CNChar)
    MESSAGE_HANDLER(CN_SYSCHAR, mfWindow, CNSysChar)
    END_MESSAGE_MAP(TControl)

private:
    friend class TControl;
    struct TPaintBuffer;

    void WMPaint(TMessage& message);
    void WMNCHitTest(TMessage& message);
    void WMPrint(TMessage& message);
    // Paints the client part of the window (erase, paint) into the control's picture.
    void PaintClient(HDC dc);
    // A control the program hides keeps no picture, as the window system keeps none of a hidden
    // window: its memory goes back to the store, for the controls shown in its place (the page
    // that replaces a page takes the memory the page gave back, already in use, instead of
    // fresh memory that costs a page fault per page at its first paint). Shown again, the
    // control paints itself whole.
    void DropPicture();
    bool ClientContains(QPoint point) const;
    void DeliverNonClientMouse(UINT clientMessage, QPoint screen, LRESULT hit);
    void PrintQtChildren(HDC dc);
    void WMPrintClient(TMessage& message);
    void WMKeyDown(TMessage& message);
    void WMKeyUp(TMessage& message);
    void WMChar(TMessage& message);
    void WMMouseWheel(TMessage& message);
    void WMSetFocus(TMessage& message);
    void WMKillFocus(TMessage& message);
    void WMSetRedraw(TMessage& message);
    void CMDialogKey(TMessage& message);
    void CMDialogChar(TMessage& message);
    void CMFontChanged(TMessage& message);
    void CMParentCtl3DChanged(TMessage& message);
    // Takes the value, sends CM_CTL3DCHANGED and tells the children.
    void ChangeCtl3D(bool value);
    void WMContextMenu(TMessage& message);
    void WMChangeUIState(TMessage& message);
    void WMUpdateUIState(TMessage& message);
    void WMQueryUIState(TMessage& message);
    void CNKeyDown(TMessage& message);
    void CNChar(TMessage& message);
    void CNSysChar(TMessage& message);
    // Shift+F10 and the menu key ask for the context menu, from the keyboard.
    bool ContextMenuKey(WORD key, TShiftState shift);
    // Tab and the arrow keys show focus rectangles, Alt shows them and accelerator underlines.
    void ShowKeyboardCues(WORD key);

    bool DoKeyEvent(TMessage& message, bool (TWinControl::*preview)(TMessage&),
                    void (TWinControl::*handler)(WORD&, TShiftState));
    bool HandleQtEvent(QEvent* event);
    void DeliverMouse(QEvent* event);
    void DeliverWheel(QEvent* event);
    void DeliverKey(QEvent* event);
    // Passes the message filter, then performs the message unless the filter took it.
    void DeliverInput(UINT message, WPARAM wParam, LPARAM lParam);
    TControl* MouseTarget(QPoint pos, QPoint& local);
    void TrackMouseControl(TControl* control);
    void AlignLevelDone();
    void DoAlign(TControl* control, TAlign align, TRect& rect);
    void DoPosition(TControl* control, TAlign align, TRect& rect);
    void DestroyChildren();
    void RestoreHandles();
    void WMSize(TMessage& message);
    void LayoutScrollBars();
    void ScrollBarAction(int bar, int action);
    // Turns the bar's actions into WM_HSCROLL / WM_VSCROLL.
    void HookScrollBar(int bar);
    void PaintHandler(HDC dc);

    std::vector<TControl*> m_graphicControls;
    std::vector<TWinControl*> m_winControls;
    std::vector<TWinControl*> m_tabList;
    bool m_tabStop = false;
    std::unique_ptr<TPadding> m_padding;
    int m_alignLevel = 0;
    HWND m_handle = nullptr;
    bool m_showing = false;
    bool m_parentBackground = false;
    bool m_doubleBuffered = false;
    bool m_ctl3D = true;
    bool m_parentCtl3D = true;
    std::unique_ptr<TPaintBuffer> m_paintBuffer;
    // The area marked by Invalidate and InvalidateRect that no paint has covered yet.
    QRegion m_invalid;
    bool m_presentOnly = false;
    bool m_painting = false;
    bool m_keepingHandle = false;
    TRect m_nonClientInset{0, 0, 0, 0};
    std::array<QScrollBar*, 2> m_scrollBars{nullptr, nullptr};
    std::array<SCROLLINFO, 2> m_scrollInfo{};
    QPointer<TControl> m_mouseControl;
    // The user-interface state (UISF_ bits) a top-level control keeps for its tree.
    WORD m_uiState = UISF_HIDEFOCUS | UISF_HIDEACCEL;
};

// A windowed control that paints itself: Paint draws on Canvas, which points at the paint's
// device context while it runs.
class TCustomControl : public TWinControl {
    Q_OBJECT
public:
    explicit TCustomControl(TComponent* owner);
    ~TCustomControl() override;
    TCanvas* Canvas() const { return m_canvas.get(); }

protected:
    virtual void Paint() {}
    void PaintWindow(HDC dc) override;

private:
    std::unique_ptr<TCanvas> m_canvas;
};

// A control without a window: its parent paints it (over the parent's own picture, below the
// windowed children) and hands it the mouse messages that fall on it.
class TGraphicControl : public TControl {
    Q_OBJECT
public:
    explicit TGraphicControl(TComponent* owner);
    ~TGraphicControl() override;
    TCanvas* Canvas() const { return m_canvas.get(); }

protected:
    virtual void Paint() {}

    BEGIN_MESSAGE_MAP
    MESSAGE_HANDLER(WM_PAINT, mfWindow, WMPaint)
    END_MESSAGE_MAP(TControl)

private:
    void WMPaint(TMessage& message);
    std::unique_ptr<TCanvas> m_canvas;
};

// The control that has the mouse capture, or null; setting it sends WM_CAPTURECHANGED to the
// control that loses it.
TControl* GetCaptureControl();
void SetCaptureControl(TControl* control);

// The control that has the keyboard focus, or null.
TWinControl* FindFocusedControl();
