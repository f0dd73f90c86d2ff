#include "views/QuelItemBtn.h"

#include <algorithm>

#include "gdi/Gdi.h"
#include "kqcontrols/KQSkinItems.h"

void DrawQuelText(TCanvas* canvas, const TRect& rect, const QString& text, TColor color,
                  UINT alignment) {
    canvas->Font().SetStyle(TFontStyles{fsBold});
    canvas->Font().SetColor(color);
    HDC dc = canvas->Handle();
    SetBkMode(dc, TRANSPARENT);
    SelectObject(dc, canvas->Font().Handle());
    SetTextColor(dc, COLORREF(color));
    RECT box{rect.left, rect.top, rect.right, rect.bottom};
    const std::u16string units = text.toStdU16String();
    DrawText(dc, reinterpret_cast<const WCHAR*>(units.c_str()), int(units.size()), &box,
             alignment | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
}

TQuelItemBtn::TQuelItemBtn(TControl* owner, const TRect& rect, int tag)
    : Owner(owner),
      Left(rect.left),
      Top(rect.top),
      Right(rect.right),
      Bottom(rect.bottom),
      Tag(tag) {}

TRect TQuelItemBtn::ShownRect() const {
    if (!Owner || Owner->Perform(WM_ITEMNOTIFY, kItemNotifyVisible, Tag, mfPrivate) != 1)
        return TRect{0, 0, 0, 0};
    return BoundsRect();
}

TSkinItemPart* TQuelItemBtn::SkinPart() const {
    if (!Owner) return nullptr;
    return reinterpret_cast<TSkinItemPart*>(
        Owner->Perform(WM_ITEMNOTIFY, kItemNotifyPartId, Tag, mfPrivate));
}

void TQuelItemBtn::Clicked() const {
    if (Owner) Owner->Perform(WM_ITEMNOTIFY, kItemNotifyClick, Tag, mfPrivate);
}

void TQuelItemBtn::Paint(TCanvas* canvas, const QString& text) const {
    const TRect rect = ShownRect();
    if (rect.right <= rect.left || rect.bottom <= rect.top) return;
    const bool down = Hot && State == 2;
    if (TSkinItemPart* part = SkinPart()) {
        TSkinItemState* state = part->GetState(down  ? kStatePressed
                                               : Hot ? kStateHot
                                                     : kStateNormal);
        if (!state) state = part->GetState(kStateNormal);
        if (state) state->Draw(canvas, rect);
    } else if (Hot) {
        RECT edge{rect.left, rect.top, rect.right, rect.bottom};
        DrawEdge(canvas->Handle(), &edge, down ? BDR_SUNKENOUTER : BDR_RAISEDINNER,
                 BF_RECT | BF_MIDDLE);
    } else {
        canvas->Brush().SetStyle(bsSolid);
        canvas->Brush().SetColor(clBtnFace);
        canvas->FillRect(rect);
    }
    if (text.isEmpty()) return;
    const TRect textRect{rect.left + 2, rect.top + 4, rect.right - 2, rect.bottom + 4};
    DrawQuelText(canvas, textRect, text, down ? kQuelLightText : kQuelDarkText, DT_CENTER);
}

bool QuelRectHolds(const TRect& rect, QPoint point) {
    return point.x() >= rect.left && point.x() < rect.right && point.y() >= rect.top &&
           point.y() < rect.bottom;
}

TQuelItemBtn* QuelButtonAt(const TQuelItemBtns& buttons, QPoint point) {
    for (const auto& button : buttons)
        if (QuelRectHolds(button->ShownRect(), point)) return button.get();
    return nullptr;
}

bool AnyQuelButtonPressed(const TQuelItemBtns& buttons) {
    return std::any_of(buttons.begin(), buttons.end(),
                       [](const auto& button) { return button->Pressed; });
}

void TrackQuelButtons(const TQuelItemBtns& buttons, QPoint point) {
    for (const auto& button : buttons) {
        const bool inside = QuelRectHolds(button->ShownRect(), point);
        if (inside)
            button->Hot = true;
        else if (!button->Pressed)
            button->Hot = false;
        if (button->Pressed) button->State = inside ? 2 : 0;
    }
}

bool ReleaseQuelButtons(const TQuelItemBtns& buttons, QPoint point) {
    const auto held = std::find_if(buttons.begin(), buttons.end(),
                                   [](const auto& each) { return each->Pressed; });
    if (held == buttons.end()) return false;
    TQuelItemBtn* released = held->get();
    released->Pressed = false;
    released->State = 0;
    if (released->Owner) released->Owner->Invalidate();
    if (QuelRectHolds(released->ShownRect(), point)) released->Clicked();
    return true;
}
