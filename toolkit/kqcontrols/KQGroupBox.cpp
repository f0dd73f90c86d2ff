/*
 * Draws a group box with a skinned or classic frame and keeps its child controls clear of the
 * caption. The skin name is resolved to a part in ApplySkin, which runs at construction, on a new
 * name and on CM_SKINCHANGED; Paint then picks a state of that part from the enabled and hot
 * flags. Mouse and text messages mostly just invalidate, so the look is worked out afresh in
 * Paint. The layout depends on the font and Ctl3D through AdjustClientRect, not on the skin.
 */
#include "kqcontrols/KQGroupBox.h"

#include "kqcontrols/KQSkinButton.h"
#include "kqcontrols/KQSkinEngine.h"
#include "kqcontrols/KQSkinItems.h"

TKQCustomGroupBox::TKQCustomGroupBox(TComponent* owner) : TGroupBox(owner) {
    m_part.Init(this);
    SetControlStyle(ControlStyle() | csAcceptsControls);
    SetBounds(0, 0, 185, 105);
    m_part.SetSkinName(QStringLiteral("GroupBox"));
    ApplySkin();
}

TKQCustomGroupBox::~TKQCustomGroupBox() {
    m_part.FreeAnimator();
}

bool TKQCustomGroupBox::IsSkinNameStored() const {
    // Case does not matter here, so "groupbox" without a part id still counts as the default.
    return m_part.ItemName.compare(u"GroupBox", Qt::CaseInsensitive) != 0 || m_part.PartId != 0;
}

void TKQCustomGroupBox::SetSkinName(const QString& value) {
    if (value == SkinName()) return;
    m_part.SetSkinName(value);
    ApplySkin();
}

void TKQCustomGroupBox::ApplySkin() {
    m_part.ResolvePart();
    // Without a part the transparency stays as it was and Paint falls back to the classic frame;
    // the repaint is needed in both cases.
    if (const TSkinItemPart* part = m_part.Part) {
        m_part.ApplyToControl();
        SetTransparent(part->IsTransparent());
    }
    Invalidate();
}

// A 1 by 1 bitmap lends its canvas, so the font can be measured before the control has a window.
// Measuring "0" and not the caption keeps the children in place when the caption is emptied.
int TKQCustomGroupBox::DigitHeight() const {
    TBitmap measure;
    measure.SetSize(1, 1);
    measure.Canvas()->Font().Assign(Font());
    return measure.Canvas()->TextHeight(QStringLiteral("0"));
}

void TKQCustomGroupBox::AdjustClientRect(TRect& rect) {
    TCustomControl::AdjustClientRect(rect);
    // If the base leaves 0, 0, 185, 105 and a digit is 13 high, Ctl3D gives 2, 15, 183, 103.
    rect.top += DigitHeight();
    const int inset = Ctl3D() ? 2 : 1;
    rect = TRect{rect.left + inset, rect.top + inset, rect.right - inset, rect.bottom - inset};
}

void TKQCustomGroupBox::MouseEnter() {
    TGroupBox::MouseEnter();
    m_hot = true;
    Invalidate();
}

void TKQCustomGroupBox::MouseLeave() {
    TGroupBox::MouseLeave();
    m_hot = false;
    Invalidate();
}

void TKQCustomGroupBox::Dispatch(TMessage& message) {
    // Toolkit messages are numbered apart from window messages, so they return here and are not
    // compared with the cases below.
    if (message.Family == mfToolkit) {
        TGroupBox::Dispatch(message);
        if (message.Msg == CM_SKINCHANGED) ApplySkin();
        return;
    }
    switch (message.Msg) {
        case CM_DIALOGCHAR:
            // The accelerator moves the focus to the first control inside the box. The key counts
            // as handled even if there is none, so the search for its owner ends here.
            if (IsCaptionAccel(char16_t(message.WParam), Caption()) && CanFocus()) {
                if (TWinControl* first = FindNextControl(nullptr, true, true, false))
                    first->SetFocus();
                message.Result = 1;
                return;
            }
            break;
        case CM_ENABLEDCHANGED:
            Invalidate();
            break;
        case CM_TEXTCHANGED:
        case CM_CTL3DCHANGED:
            // The base takes the change first, then the children are realigned because Ctl3D
            // alters the inset in AdjustClientRect. Returning keeps the message from being
            // dispatched a second time below.
            TGroupBox::Dispatch(message);
            Invalidate();
            Realign();
            return;
        default:
            break;
    }
    TGroupBox::Dispatch(message);
}

void TKQCustomGroupBox::DrawCaptionText(TCanvas* canvas, const TRect& rect) {
    if (ParentBackground()) {
        canvas->Brush().SetStyle(bsClear);
    } else {
        canvas->Brush().SetStyle(bsSolid);
        canvas->Brush().SetColor(Color());
        canvas->FillRect(rect);
    }
    // DrawText works on the device context directly, so the canvas font and colour are selected by
    // hand. DT_NOPREFIX is not given: an ampersand underlines the accelerator that CM_DIALOGCHAR
    // answers to.
    const HDC dc = canvas->Handle();
    SelectObject(dc, canvas->Font().Handle());
    SetTextColor(dc, ColorToRGB(canvas->Font().Color()));
    SetBkMode(dc, TRANSPARENT);
    TRect text = rect;
    DrawText(dc, reinterpret_cast<const WCHAR*>(Caption().utf16()), int(Caption().size()), &text,
             DT_SINGLELINE);
}

void TKQCustomGroupBox::Paint() {
    TCanvas* canvas = Canvas();
    canvas->Font().Assign(Font());
    // Only the canvas's copy of the font turns grey; the control's own font keeps its colour for
    // when it is enabled again.
    if (!Enabled()) canvas->Font().SetColor(clBtnShadow);
    const TSize extent = Caption().isEmpty() ? TSize{0, 0} : canvas->TextExtent(Caption());
    const TRect caption{8, 0, 8 + extent.cx, extent.cy};
    m_lastCaptionRect = Caption().isEmpty() ? TRect{} : caption;
    const TRect client{0, 0, Width(), Height()};
    // The frame's top line runs through the middle of the caption: a text 16 high puts it at 8, no
    // caption puts it at 0.
    TRect frame{client.left, client.top + extent.cy / 2, client.right, client.bottom};
    TSkinItemState* state =
        m_part.Part ? m_part.Part->SelectState(Enabled(), m_hot, false, false) : nullptr;
    const auto drawFrame = [&] {
        if (state) {
            state->Draw(canvas, frame);
        } else if (Ctl3D()) {
            canvas->Brush().SetStyle(bsSolid);
            canvas->Brush().SetColor(clBtnHighlight);
            canvas->FrameRect(TRect{frame.left + 1, frame.top + 1, frame.right, frame.bottom});
            canvas->Brush().SetColor(clBtnShadow);
            canvas->FrameRect(TRect{frame.left, frame.top, frame.right - 1, frame.bottom - 1});
        } else {
            canvas->Brush().SetStyle(bsSolid);
            canvas->Brush().SetColor(clWindowFrame);
            canvas->FrameRect(frame);
        }
    };
    if (Caption().isEmpty()) {
        drawFrame();
        return;
    }
    // The frame around the caption widened by 2: left of it, right of it and below it.
    const TRect cut{caption.left - 2, caption.top, caption.right + 2, caption.bottom};
    // For a caption 50 wide and 16 high in a 185 by 105 box the cut spans 6 to 60. The pieces are
    // 0 to 6 and 60 to 185 at full height, and 6 to 60 from 16 down.
    const TRect pieces[] = {{client.left, client.top, cut.left, client.bottom},
                            {cut.right, client.top, client.right, client.bottom},
                            {cut.left, cut.bottom, cut.right, client.bottom}};
    const HDC dc = canvas->Handle();
    for (const TRect& piece : pieces) {
        // IntersectClipRect can only narrow the clip, so without the restore the second piece
        // would be cut by the first and vanish. The whole frame is drawn each time, which makes
        // the pieces join without a seam.
        const int saved = SaveDC(dc);
        IntersectClipRect(dc, piece.left, piece.top, piece.right, piece.bottom);
        drawFrame();
        RestoreDC(dc, saved);
    }
    DrawCaptionText(canvas, caption);
}
