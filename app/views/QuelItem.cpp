/*
 * Draws one cell of the board and turns mouse input into selection, button clicks and hints. The
 * cell reads its sizes and skin parts from its view on every call, so the view has to outlive it.
 * The view's event handlers supply the picture and decide about each button: whether it shows, its
 * text, skin part and hint. Buttons put those questions to the cell as messages, which the base
 * cell class passes on to ButtonVisible, ButtonClicked and ButtonPart.
 */
#include "views/QuelItem.h"

#include <algorithm>
#include <memory>

#include "gdi/Gdi.h"
#include "kqcontrols/GPObjects.h"
#include "kqcontrols/KQSkinItems.h"
#include "vcl/Application.h"
#include "views/QuelView.h"

namespace {

constexpr int kProgressSize = 52;

// Numbers start at 1 and are not handed out again, so a posted deletion that names a cell by
// serial cannot hit a newer cell at the same address.
std::uint64_t NextSerial() {
    static std::uint64_t serial = 0;
    return ++serial;
}

}  // namespace

TQuelItem::TQuelItem(TQuelView* view, int group)
    : m_view(view), m_group(group), m_serial(NextSerial()) {
    // A new cell stays hidden until the view's LayoutItems finds it in view, places it and shows
    // it.
    SetVisible(false);
    SetBounds(0, 0, view->ItemWidth(), view->ItemHeight());
}

TQuelItem::~TQuelItem() = default;

void TQuelItem::SetSelected(bool value) {
    if (m_selected == value) return;
    m_selected = value;
    Invalidate();
}

// The view asks this before a wheel scroll, so that the cells do not move under a drag or a held
// button.
bool TQuelItem::IsBusy() const {
    return m_bodyDragging || Dragging() || AnyQuelButtonPressed(m_buttons);
}

TRect TQuelItem::ThumbRect() const {
    const int left = m_view->ThumbLeft();
    const int top = m_view->ThumbTop();
    return TRect{left, top, left + m_view->ThumbWidth, top + m_view->ThumbHeight};
}

TRect TQuelItem::PictureRect() const {
    const TRect thumb = ThumbRect();
    const int left = thumb.left + m_view->ImageLeft;
    const int top = thumb.top + m_view->ImageTop;
    return TRect{left, top, left + m_view->ImageWidth, top + m_view->ImageHeight};
}

// The picture's rectangle moved down by its height plus 6 and cut by 50 on the right. A picture at
// (10, 10, 110, 85) gives down = 81 and the caption (10, 91, 60, 166), 6 pixels below the picture.
TRect TQuelItem::CaptionRect() const {
    const TRect picture = PictureRect();
    const int down = m_view->ImageHeight + 6;
    return TRect{picture.left, picture.top + down, picture.right - 50, picture.bottom + down};
}

// ---- painting ----

void TQuelItem::Paint() {
    TCanvas* canvas = Canvas();
    if (TSkinItemPart* frame = m_view->FramePart()) {
        TSkinItemState* state = frame->GetState(m_selected ? 1 : 0);
        if (!state) state = frame->GetState(0);
        if (state) state->Draw(canvas, ThumbRect());
    }
    // Drawn after the frame and before the caption and buttons, which therefore lie over whatever
    // the handler paints.
    if (m_view->OnDrawItem) m_view->OnDrawItem(m_view, this, PictureRect());
    DrawQuelText(canvas, CaptionRect(), Caption(), m_selected ? kQuelLightText : kQuelDarkText,
                 DT_LEFT);
    for (const auto& button : m_buttons) {
        QString text;
        if (m_view->OnItemBtnDrawText) m_view->OnItemBtnDrawText(m_view, this, text, button->Tag);
        button->Paint(canvas, text);
    }
}

// Centres a 52 pixel square in the rectangle: between 0 and 100 it starts at 24. Without a skin
// part only a red outline marks the place.
void TQuelItem::DrawProgress(TCanvas* canvas, const TRect& rect, int percent) {
    const int left = rect.left + (rect.right - rect.left - kProgressSize) / 2;
    const int top = rect.top + (rect.bottom - rect.top - kProgressSize) / 2;
    const TRect square{left, top, left + kProgressSize, top + kProgressSize};
    TSkinItemPart* part = m_view->ProgressPart();
    if (!part) {
        canvas->Brush().SetStyle(bsSolid);
        canvas->Brush().SetColor(clRed);
        canvas->FrameRect(square);
        return;
    }
    if (TSkinItemState* ring = part->GetState(0)) ring->Draw(canvas, square);
    // The view lends the same brush to all its cells, so the offset set by an earlier call must be
    // reset before this cell's is applied.
    TGPTextureBrush* brush = m_view->ProgressBrush();
    const int clamped = std::clamp(percent, 0, 100);
    if (!brush || clamped == 0) return;
    // The fill picture has the ring's size: anchored at the square, the pie uncovers it in place.
    brush->ResetTransform();
    brush->TranslateTransform(REAL(left), REAL(top));
    std::unique_ptr<TGPGraphics> graphics(TGPGraphics::FromHDC(canvas->Handle()));
    graphics->SetSmoothingMode(SmoothingModeAntiAlias);
    // The pie starts at twelve o'clock (-90 degrees) and runs clockwise: 25 percent sweeps 90
    // degrees and ends at three o'clock.
    graphics->FillPie(brush, REAL(left), REAL(top), REAL(kProgressSize), REAL(kProgressSize), -90,
                      REAL(clamped) * 360 / 100);
}

// ---- the buttons' questions ----

bool TQuelItem::ButtonVisible(int tag) {
    // Without a handler a button counts as visible. Even then, only the button with tag 1 shows
    // while the mouse is elsewhere.
    bool visible = true;
    if (m_view->OnItemBtnVisible) m_view->OnItemBtnVisible(m_view, this, visible, tag);
    return visible && (m_hot || tag == 1);
}

void TQuelItem::ButtonClicked(int tag) {
    if (m_view->OnItemBtnClk) m_view->OnItemBtnClk(m_view, this, tag);
}

TSkinItemPart* TQuelItem::ButtonPart(int tag) {
    int partId = -1;
    if (m_view->OnItemBtnPartId) m_view->OnItemBtnPartId(m_view, this, partId, tag);
    return BoardPart(m_view->SkinItem(), partId);
}

// Only the thumb rectangle takes the mouse; the margin around it inside the cell's bounds does
// not.
void TQuelItem::CMHitTest(TMessage& message) {
    const QPoint point(GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam));
    message.Result = QuelRectHolds(ThumbRect(), point) ? 1 : 0;
}

// ---- mouse ----

void TQuelItem::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TGraphicControl::MouseDown(button, shift, x, y);
    const bool twice = (shift & ssDouble) != 0;
    // A press on a button starts no drag and no double click, but still reaches ItemPressed at the
    // end and selects the cell.
    if (!PressButtonAt(button, QPoint(x, y))) {
        if (button == mbLeft && !twice) {
            m_bodyDragging = true;
            m_down = QPoint(x, y);
        }
        if (twice && m_view->OnItemDblClick) {
            // Selected first, so the handler already finds this cell as the selection.
            m_view->ItemPressed(this);
            m_view->OnItemDblClick(m_view, this);
            return;
        }
    }
    m_view->ItemPressed(this);
}

void TQuelItem::MouseMove(TShiftState shift, int x, int y) {
    TGraphicControl::MouseMove(shift, x, y);
    // Hover and hints stand still while the body is dragged.
    if (m_bodyDragging) return;
    const QPoint point(x, y);
    TrackQuelButtons(m_buttons, point);
    Invalidate();
    HintButtonChanged(ButtonAt(point));
}

void TQuelItem::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    TGraphicControl::MouseUp(button, shift, x, y);
    if (ReleaseQuelButtons(m_buttons, QPoint(x, y))) return;
    if (button == mbLeft) m_bodyDragging = false;
}

void TQuelItem::MouseLeave() {
    TQuelCell::MouseLeave();
    HintButtonChanged(nullptr);
}

// Each button has its own hint: a change of the button under the mouse cancels the hint shown
// and gives the cell the new button's text, which the hint tracking shows afresh.
void TQuelItem::HintButtonChanged(TQuelItemBtn* button) {
    // The handler is asked once per change of button, not at each mouse move.
    if (button == m_hintButton) return;
    m_hintButton = button;
    QString hint;
    if (button && m_view->OnItemBtnShowHint)
        m_view->OnItemBtnShowHint(m_view, this, hint, button->Tag);
    SetHint(hint);
    SetShowHint(!hint.isEmpty());
    Application->ForgetHintControl();
}
