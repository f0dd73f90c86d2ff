#include "views/QuelItemBtn.h"

#include "gdi/Gdi.h"
#include "kqcontrols/KQSkinItems.h"

void DrawLineText(TCanvas* canvas, const TRect& rect, const QString& text, TColor color,
                  UINT format) {
    HDC dc = canvas->Handle();
    SetBkMode(dc, TRANSPARENT);
    SelectObject(dc, canvas->Font().Handle());
    SetTextColor(dc, ColorToRGB(color));
    RECT box{rect.left, rect.top, rect.right, rect.bottom};
    const std::u16string units = text.toStdU16String();
    DrawText(dc, reinterpret_cast<const WCHAR*>(units.c_str()), int(units.size()), &box,
             format | DT_SINGLELINE | DT_NOPREFIX);
}

void DrawQuelText(TCanvas* canvas, const TRect& rect, const QString& text, TColor color,
                  UINT alignment) {
    canvas->Font().SetStyle(TFontStyles{fsBold});
    canvas->Font().SetColor(color);
    DrawLineText(canvas, rect, text, color, alignment | DT_END_ELLIPSIS);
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
