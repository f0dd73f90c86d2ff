/*
 * Runs a one-line text field whose border comes from a skin item, with a QLineEdit lying inside
 * it. LoadSkin binds the item and applies its leading part; PaintWindow then picks the frame's
 * state from the enabled, hover and pressed flags, the last two kept by the mouse handlers. The
 * editor's background depends on border, focus and button look, so changes to these end in
 * UpdateEditorBase, which asks EditorSeeThrough. Dispatch lets the base class act first, then
 * reacts to changes of skin, font, colour, focus and edge.
 */
#include "kqcontrols/KQEdit.h"

#include <QEvent>
#include <QLineEdit>
#include <QPainter>

#include "kqcontrols/KQCommon.h"
#include "kqcontrols/KQSkinEngine.h"
#include "kqcontrols/KQSkinItems.h"
#include "vcl/ClassRegistry.h"

// ---- the skin item's layouts ----

bool IsButtonFirstLayout(const TSkinItem& item) {
    // The count is tested first because parts 0 and 2 are read below. A "Button" part of 4 states
    // with a third part of 1 state gives true; with only 2 states on the first part the result is
    // false.
    if (item.Parts.size() < 3) return false;
    const TSkinItemPart& first = *item.Parts[0];
    const TSkinItemPart& third = *item.Parts[2];
    return first.Name.compare(u"Button", Qt::CaseInsensitive) == 0 && first.StateCount() > 2 &&
           (third.StateCount() < 3 || third.Name.compare(u"Frame", Qt::CaseInsensitive) == 0);
}

TFieldSkinParts FieldSkinParts(TSkinItem* item) {
    if (!item) return {};
    if (IsButtonFirstLayout(*item)) return {item->GetPart(2), item->GetPart(0), item->GetPart(1)};
    return {item->GetPart(0), item->GetPart(1), item->GetPart(2)};
}

namespace {

const QString kEditSkinName = QStringLiteral("Edit");

QColor QtColor(TColor color) {
    const COLORREF rgb = ColorToRGB(color);
    return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

// The item part a field applies to itself: the third when the item leads with a "Button" part
// of more than two states (and has three parts), else the first.
TSkinItemPart* LeadingPart(const TSkinItem& item) {
    if (item.Parts.empty()) return nullptr;
    const TSkinItemPart& first = *item.Parts[0];
    if (item.Parts.size() >= 3 && first.Name.compare(u"Button", Qt::CaseInsensitive) == 0 &&
        first.StateCount() > 2)
        return item.Parts[2].get();
    return item.Parts[0].get();
}

}  // namespace

// Draws the focus rectangle round the editor of a field in the button look, over what the
// editor painted.
class TKQCustomEdit::TFocusCue : public QObject {
public:
    TFocusCue(TKQCustomEdit& edit) : m_edit(edit) { edit.Editor()->installEventFilter(this); }
    // Still needs the editor, so the cue must be destroyed before the TEdit base; as a member of
    // the derived class it is.
    ~TFocusCue() override { m_edit.Editor()->removeEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Paint || !m_edit.ButtonLook() || !m_edit.Focused() ||
            !IsFocusRectShown(m_edit.Handle()))
            return false;
        QLineEdit& editor = *m_edit.Editor();
        // Calling event() directly bypasses event filters, so this filter is not entered again.
        // The editor paints its text first and the rectangle lands on top; returning true
        // afterwards keeps Qt from delivering the same paint a second time, which would cover the
        // rectangle.
        static_cast<QObject&>(editor).event(event);
        QPainter painter(&editor);
        QPen pen(Qt::black, 1, Qt::DotLine);
        painter.setPen(pen);
        // A one-pixel pen draws the right and bottom lines at x + width and y + height, so an
        // editor 100 wide needs a rectangle 99 wide to have its right line on pixel 99.
        painter.drawRect(editor.rect().adjusted(0, 0, -1, -1));
        return true;
    }

private:
    TKQCustomEdit& m_edit;
};

// ---- TKQCustomEdit ----

TKQCustomEdit::TKQCustomEdit(TComponent* owner)
    : TEdit(owner), m_skinName(kEditSkinName), m_focusCue(std::make_unique<TFocusCue>(*this)) {
    SetAutoSize(true);
    LoadSkin();
}

// Defined here, where TFocusCue is a complete type, because the unique_ptr member has to delete
// it.
TKQCustomEdit::~TKQCustomEdit() = default;

QString TKQCustomEdit::DefaultSkinName() const {
    return kEditSkinName;
}

void TKQCustomEdit::SetBorderStyle(TFormBorderStyle value) {
    TEdit::SetBorderStyle(value);
    UpdateEditorBase();
}

void TKQCustomEdit::SetBorderColor(TColor value) {
    if (m_borderColor == value) return;
    m_borderColor = value;
    Invalidate();
}

void TKQCustomEdit::SetSkinName(const QString& value) {
    QString itemName = value;
    int partId = 0;
    ParseSkinName(value, itemName, partId);
    // Only the item name counts: going from "Edit" to "Edit(3)" does not reload. The comparison is
    // case-sensitive, unlike the one in IsSkinNameStored.
    if (itemName == m_skinName) return;
    m_skinName = itemName;
    LoadSkin();
}

bool TKQCustomEdit::IsSkinNameStored() const {
    return m_skinName.compare(DefaultSkinName(), Qt::CaseInsensitive) != 0;
}

void TKQCustomEdit::SetAlignment(TAlignment value) {
    m_alignment = value;
    const Qt::Alignment horizontal = value == taRightJustify ? Qt::AlignRight
                                     : value == taCenter     ? Qt::AlignHCenter
                                                             : Qt::AlignLeft;
    Editor()->setAlignment(horizontal | Qt::AlignVCenter);
}

void TKQCustomEdit::SetTransparent(bool value) {
    SetParentBackground(value);
    UpdateEditorBase();
    Invalidate();
}

void TKQCustomEdit::LoadSkin() {
    TKQSkinEngine* engine = SkinEngine();
    // The item is only borrowed from the engine, so the pointer is looked up again on
    // CM_SKINCHANGED. Without an engine it is null, and painting falls back to the classic border.
    m_item = engine ? engine->FindItem(m_skinName) : nullptr;
    if (m_item) {
        if (const TSkinItemPart* part = LeadingPart(*m_item)) {
            part->ApplyTo(this);
            SetParentBackground(part->IsTransparent());
        }
    }
    // Comes after the part is applied, since the base colour is computed from the control's
    // present colour and transparency.
    UpdateEditorBase();
    Invalidate();
}

int TKQCustomEdit::BorderOffset() const {
    if (BorderStyle() == bsNone) return 0;
    return Ctl3D() ? 2 : 1;
}

// Without a border only Transparent decides, whatever the skin or focus. With one, a skinned Ctl3D
// field is see-through until it gets the focus, and the button look keeps it so even then.
bool TKQCustomEdit::EditorSeeThrough() const {
    if (BorderStyle() == bsNone) return Transparent();
    if (!m_item || !Ctl3D()) return false;
    return m_buttonLook || !Focused();
}

void TKQCustomEdit::UpdateEditorBase() {
    QPalette palette = Editor()->palette();
    palette.setColor(QPalette::Base,
                     EditorSeeThrough() ? QColor(Qt::transparent) : QtColor(Color()));
    Editor()->setPalette(palette);
}

void TKQCustomEdit::AdjustHeight() {
    // The font is measured in a memory context, so no window is needed. The previous font goes
    // back in before the context is deleted. A text height of 16 gives a control height of 24.
    const HDC dc = CreateCompatibleDC(nullptr);
    const HGDIOBJ previous = SelectObject(dc, Font()->Handle());
    TEXTMETRIC metrics{};
    GetTextMetrics(dc, &metrics);
    SelectObject(dc, previous);
    DeleteDC(dc);
    SetHeight(metrics.tmHeight + 8);
}

void TKQCustomEdit::Loaded() {
    TEdit::Loaded();
    if (AutoSize() && !(ComponentState() & csDesigning)) AdjustHeight();
}

void TKQCustomEdit::SetMouseDown(bool value) {
    if (m_mouseDown == value) return;
    m_mouseDown = value;
    // Only the skin's frame has hover and pressed states; the classic borders look the same either
    // way, so no repaint is needed without an item.
    if (m_item) Invalidate();
}

void TKQCustomEdit::SetMouseInClient(bool value) {
    if (m_mouseInClient == value) return;
    m_mouseInClient = value;
    if (m_item) Invalidate();
}

void TKQCustomEdit::SetButtonLook(bool value) {
    // Set before UpdateEditorBase, which reads it through EditorSeeThrough.
    m_buttonLook = value;
    SetCaretHidden(value);
    UpdateEditorBase();
    Editor()->update();
}

// The parent's background (Transparent) comes with the erase; here the border and the button.
void TKQCustomEdit::PaintWindow(HDC dc) {
    if (BorderStyle() == bsSingle) PaintBorder(dc, TRect{0, 0, Width(), Height()});
    PaintButton(dc);
}

// Tries three looks in order: the flat frame without Ctl3D, the skin's frame state, then the
// sunken edge. A missing item, frame part or state leads to the last.
void TKQCustomEdit::PaintBorder(HDC dc, const TRect& rect) {
    if (!Ctl3D()) {
        DrawBorderColors(dc, rect, Color(), false, m_borderColor);
        return;
    }
    if (TSkinItemPart* frame = SkinParts().Frame) {
        if (TSkinItemState* state =
                frame->SelectState(Enabled(), m_mouseInClient, false, m_mouseDown)) {
            state->Draw(dc, rect);
            return;
        }
    }
    // DrawEdge is called without BF_MIDDLE and paints only the edge, so the inside is filled
    // beforehand.
    FillColor(dc, rect, Color());
    // BF_ADJUST makes DrawEdge shrink the rectangle it is given, hence the copy.
    RECT edge = rect;
    DrawEdge(dc, &edge, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
}

void TKQCustomEdit::PaintButton(HDC) {}

void TKQCustomEdit::FillColor(HDC dc, const TRect& rect, TColor color) {
    const HBRUSH brush = CreateSolidBrush(ColorToRGB(color));
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
}

void TKQCustomEdit::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    const TRect editor = EditorRect();
    // A press on the border or outside the editor neither sets the flag nor takes the focus here.
    // PtInRect leaves out the right and bottom edges: for an editor from 2 to 102, x = 101 is
    // inside and 102 is not.
    if (button == mbLeft && PtInRect(&editor, POINT{x, y})) {
        SetMouseDown(true);
        if (!Focused() && CanFocus()) SetFocus();
    }
    TEdit::MouseDown(button, shift, x, y);
}

void TKQCustomEdit::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    TEdit::MouseUp(button, shift, x, y);
    // Cleared wherever the button is released, so dragging out of the editor does not leave the
    // frame pressed.
    if (button == mbLeft) SetMouseDown(false);
}

void TKQCustomEdit::MouseMove(TShiftState shift, int x, int y) {
    const TRect editor = EditorRect();
    SetMouseInClient(PtInRect(&editor, POINT{x, y}));
    TEdit::MouseMove(shift, x, y);
}

void TKQCustomEdit::Dispatch(TMessage& message) {
    TEdit::Dispatch(message);
    // Message numbers are read within their family, so a toolkit message must not reach the
    // window-message switch below.
    if (message.Family == mfToolkit) {
        if (message.Msg == CM_SKINCHANGED) LoadSkin();
        return;
    }
    if (message.Family != mfWindow) return;
    switch (message.Msg) {
        case CM_MOUSELEAVE:
            // MouseMove clears the flag only for positions it is told about; when the mouse leaves
            // the control, this does it.
            SetMouseInClient(false);
            break;
        case CM_FONTCHANGED:
            // The height stays as it is only while loading and designing at once; a font change in
            // either state alone still adjusts it.
            if (AutoSize() &&
                (ComponentState() & (csLoading | csDesigning)) != (csLoading | csDesigning))
                AdjustHeight();
            UpdateEditorBase();
            break;
        case CM_COLORCHANGED:
        case WM_SETFOCUS:
            UpdateEditorBase();
            Invalidate();
            break;
        case WM_KILLFOCUS:
            if (!(ComponentState() & csDestroying)) {
                UpdateEditorBase();
                Invalidate();
            }
            break;
        case CM_CTL3DCHANGED:
            // Ctl3D moves a bsSingle border between 1 and 2 pixels, and EditorEdge passes that on,
            // so the editor has to be placed anew before repainting.
            PlaceEditor();
            UpdateEditorBase();
            Invalidate();
            break;
        case CM_ENABLEDCHANGED:
            Invalidate();
            break;
        default:
            break;
    }
}

void RegisterKQEdit() {
    RegisterClass(ClassOf<TKQEdit>());
}
