/*
 * Puts a clickable button into the right end of a one-line edit field by narrowing the editor and
 * handling the mouse on the freed strip. Mouse input is tested against the button's area first,
 * and what is not the button's goes on to TKQCustomEdit. Two flags carry the state between
 * messages: hot follows the pointer, while pressed can outlast the pointer leaving the button.
 * PaintButton reads both, and their setters repaint only on a change.
 */
#include "kqcontrols/KQButtonEdit.h"

#include <QLineEdit>
#include <algorithm>

#include "kqcontrols/KQCommon.h"
#include "kqcontrols/KQSkinItems.h"
#include "vcl/ClassRegistry.h"

namespace {

TRect Inset(const TRect& rect, int by) {
    return TRect{rect.left + by, rect.top + by, rect.right - by, rect.bottom - by};
}

}  // namespace

// Virtual calls made while the base constructor runs cannot reach this class's overrides, so the
// skin name and the editor's place are set here.
TKQCustomButtonEdit::TKQCustomButtonEdit(TComponent* owner) : TKQCustomEdit(owner) {
    SetSkinName(DefaultSkinName());
    PlaceEditor();
}

QString TKQCustomButtonEdit::DefaultSkinName() const {
    return QStringLiteral("ButtonEdit");
}

void TKQCustomButtonEdit::SetButtonMode(bool value) {
    if (m_buttonMode == value) return;
    m_buttonMode = value;
    if (value) SetButtonLook(true);
    Editor()->setAttribute(Qt::WA_TransparentForMouseEvents, value);
    Invalidate();
}

void TKQCustomButtonEdit::SetButtonCaption(const QString& value) {
    m_buttonCaption = value;
    Invalidate();
}

void TKQCustomButtonEdit::SetButtonWidth(int value) {
    m_buttonWidth = value;
    PlaceEditor();
    Invalidate();
}

// Take a 100 x 21 field with ButtonWidth 20, bsSingle and a BorderOffset of 2. The first inset
// gives x 1 to 99, the left edge becomes 79, then 78 by the border term and 79 by the gap, and the
// last inset leaves x 80 to 98, y 2 to 19. Without a border the same field gives x 82 to 99, y 1
// to 20.
TRect TKQCustomButtonEdit::GetButtonRect(bool screen) const {
    TRect rect{0, 0, Width(), Height()};
    const bool single = BorderStyle() == bsSingle;
    if (single) rect = Inset(rect, 1);
    rect.left = rect.right - m_buttonWidth;
    if (single) rect.left += 1 - BorderOffset();
    rect.left += 1;
    rect = Inset(rect, 1);
    if (!screen) return rect;
    const QPoint origin = ClientToScreen(QPoint(0, 0));
    return TRect{rect.left + origin.x(), rect.top + origin.y(), rect.right + origin.x(),
                 rect.bottom + origin.y()};
}

TRect TKQCustomButtonEdit::EditorRect() const {
    TRect rect = TKQCustomEdit::EditorRect();
    // Clamped so that a ButtonWidth larger than the field leaves an empty editor, not a rectangle
    // with its right edge left of its left edge.
    rect.right = std::max(rect.left, rect.right - m_buttonWidth);
    return rect;
}

void TKQCustomButtonEdit::PaintButton(HDC dc) {
    TRect rect = GetButtonRect();  // DrawText takes it writable
    // Dragging off the button while holding it shows it raised, although m_buttonPressed stays
    // set.
    const bool pressed = m_buttonHot && m_buttonPressed;
    const TFieldSkinParts parts = SkinParts();
    TSkinItemState* state =
        parts.Button ? parts.Button->SelectState(Enabled(), m_buttonHot, false, pressed) : nullptr;
    if (state) {
        if (!Transparent() && parts.Button->IsTransparent()) FillColor(dc, rect, Color());
        state->Draw(dc, rect);
        TSkinItemState* glyph =
            parts.Glyph ? parts.Glyph->SelectState(Enabled(), m_buttonHot, false, pressed)
                        : nullptr;
        if (glyph) {
            // A glyph 8 wide in a button 18 wide starts 5 pixels in. One wider than the button
            // starts at its left edge, while a taller one is not clamped and begins above the top.
            const int left =
                rect.left + std::max(0, (rect.right - rect.left - glyph->GetWidth()) / 2);
            const int top = rect.top + (rect.bottom - rect.top - glyph->GetHeight()) / 2;
            glyph->Draw(dc, TRect{left, top, left + glyph->GetWidth(), top + glyph->GetHeight()});
        }
    } else {
        // The column between the editor and the button in the field's colour, then the classic
        // push button one pixel in.
        FillColor(dc, TRect{rect.left, rect.top + 1, rect.left + 1, rect.bottom - 1}, Color());
        const TRect face = Inset(rect, 1);
        DrawPushButtonFrame(this, dc, face, false, false, false, pressed, m_buttonHot, Enabled());
    }
    if (m_buttonCaption.isEmpty()) return;
    // The old values are kept and put back below, so the caller gets its DC unchanged and the font
    // does not stay selected in it.
    const int mode = SetBkMode(dc, TRANSPARENT);
    const HGDIOBJ font = SelectObject(dc, Font()->Handle());
    const COLORREF color = SetTextColor(dc, ColorToRGB(Font()->Color()));
    DrawText(dc, reinterpret_cast<const WCHAR*>(m_buttonCaption.utf16()),
             int(m_buttonCaption.size()), &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    SetTextColor(dc, color);
    SelectObject(dc, font);
    SetBkMode(dc, mode);
}

void TKQCustomButtonEdit::ButtonClick() {
    if (OnButtonClick) OnButtonClick(this);
}

void TKQCustomButtonEdit::ButtonMouseDown(int screenX, int screenY) {
    if (OnButtonMouseDown) OnButtonMouseDown(this, mbLeft, 0, screenX, screenY);
}

void TKQCustomButtonEdit::ButtonMouseUp(int screenX, int screenY) {
    if (OnButtonMouseUp) OnButtonMouseUp(this, mbLeft, 0, screenX, screenY);
}

bool TKQCustomButtonEdit::OnButton(int x, int y) const {
    const TRect rect = m_buttonMode ? TRect{0, 0, Width(), Height()} : GetButtonRect();
    return PtInRect(&rect, POINT{x, y});
}

void TKQCustomButtonEdit::TrackButton(bool over, TShiftState shift) {
    // Read before SetButtonHot changes the flag. Coming back with the left button up ends a press
    // left over from a release outside; coming back with it still down keeps the press, which can
    // then still click.
    const bool cameHot = over && !m_buttonHot;
    SetButtonHot(over);
    if (cameHot && !(shift & ssLeft)) SetButtonPressed(false);
}

void TKQCustomButtonEdit::SetButtonHot(bool value) {
    if (m_buttonHot == value) return;
    m_buttonHot = value;
    Invalidate();
}

void TKQCustomButtonEdit::SetButtonPressed(bool value) {
    if (m_buttonPressed == value) return;
    m_buttonPressed = value;
    Invalidate();
}

// Over the button the mouse is the button's, not the editor's.
void TKQCustomButtonEdit::MouseMove(TShiftState shift, int x, int y) {
    const bool over = OnButton(x, y);
    TrackButton(over, shift);
    if (over) {
        SetMouseInClient(false);
        return;
    }
    TKQCustomEdit::MouseMove(shift, x, y);
}

void TKQCustomButtonEdit::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    // Remembered for left presses only, because Click looks at it later to tell whose press it
    // was.
    if (button == mbLeft) m_pressOnButton = OnButton(x, y);
    if (button != mbLeft || !m_pressOnButton) {
        TKQCustomEdit::MouseDown(button, shift, x, y);
        return;
    }
    TrackButton(true, shift);
    if (m_buttonMode) SetMouseDown(true);
    SetButtonPressed(true);
    const QPoint at = ClientToScreen(QPoint(x, y));
    ButtonMouseDown(at.x(), at.y());
    if (!Focused() && CanFocus()) SetFocus();
}

// A release over the button clicks it when it was pressed there; one elsewhere in the field ends
// the press; one outside the field leaves a press for the mouse's return.
void TKQCustomButtonEdit::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    if (button != mbLeft) {
        TKQCustomEdit::MouseUp(button, shift, x, y);
        return;
    }
    if (OnButton(x, y)) {
        if (!m_buttonPressed) return;
        // The press is cleared before the handlers run, so an OnButtonClick handler sees
        // ButtonPressed as false.
        SetButtonPressed(false);
        if (m_buttonMode) SetMouseDown(false);
        ButtonClick();
        const QPoint at = ClientToScreen(QPoint(x, y));
        ButtonMouseUp(at.x(), at.y());
        return;
    }
    const bool inField = x >= 0 && y >= 0 && x < Width() && y < Height();
    if (!inField && m_buttonPressed) return;
    TKQCustomEdit::MouseUp(button, shift, x, y);
    SetButtonPressed(false);
}

void TKQCustomButtonEdit::KeyDown(WORD& key, TShiftState shift) {
    TKQCustomEdit::KeyDown(key, shift);
    // Tested after the base class has had the key, which it gets by reference: a key it sets to 0
    // no longer clicks.
    if ((key == VK_UP || key == VK_DOWN) && (shift & ssAlt)) ButtonClick();
}

void TKQCustomButtonEdit::Click() {
    if (!m_pressOnButton) TKQCustomEdit::Click();
}

void TKQCustomButtonEdit::Dispatch(TMessage& message) {
    TKQCustomEdit::Dispatch(message);
    // Only the hot look ends here; the press survives, so returning with the left button held can
    // still click.
    if (message.Family == mfWindow && message.Msg == CM_MOUSELEAVE) SetButtonHot(false);
}

void RegisterKQButtonEdit() {
    RegisterClass(ClassOf<TKQButtonEdit>());
}
