/*
 * Turns mouse events into a hot and a pressed flag and draws the button from them. The appearance
 * setters store a value and invalidate; Paint later picks a skin state or the classic frame, lays
 * out the caption and commits the result through the fade animator. The skin binding is resolved
 * again when the name changes or a skin-change message arrives. A press can also start a timer
 * whose ticks click the button until the mouse is released or leaves.
 */
#include "kqcontrols/KQAssociateSkinButton.h"

#include "kqcontrols/KQSkinEngine.h"
#include "kqcontrols/KQSkinItems.h"

namespace {

// DrawFrameControl's caption kinds by frame glyph.
constexpr UINT kCaptionKinds[] = {
    0, DFCS_CAPTIONCLOSE, DFCS_CAPTIONHELP, DFCS_CAPTIONMAX, DFCS_CAPTIONMIN, DFCS_CAPTIONRESTORE};

}  // namespace

TAssociateSkinButton::TAssociateSkinButton(TComponent* owner)
    : TGraphicControl(owner), m_fade(std::make_unique<TControlSkinFadeAnimator>(this)) {
    m_part.Init(this);
    SetControlStyle(ControlStyle() & ~TControlStyle{csCaptureMouse});
    SetSubComponent(true);
    SetBounds(0, 0, 16, 16);
}

// The timer goes first, since its handler calls back into this object. The animators follow while
// the control they serve is still whole.
TAssociateSkinButton::~TAssociateSkinButton() {
    m_repeatTimer.reset();
    m_fade.reset();
    m_part.FreeAnimator();
}

void TAssociateSkinButton::SetSkinName(const QString& value) {
    m_part.SetSkinName(value);
    ApplySkin();
}

// The part has to be resolved before it is applied, as applying works from the part just found.
void TAssociateSkinButton::ApplySkin() {
    m_part.ResolvePart();
    m_part.ApplyToControl();
    Invalidate();
}

void TAssociateSkinButton::SetAlignment(TAlignment value) {
    m_alignment = value;
    Invalidate();
}

void TAssociateSkinButton::SetVerticalAlignment(TVerticalAlignment value) {
    m_verticalAlignment = value;
    Invalidate();
}

void TAssociateSkinButton::SetWordWrap(bool value) {
    m_wordWrap = value;
    Invalidate();
}

void TAssociateSkinButton::SetDownOffset(int value) {
    m_downOffset = value;
    Invalidate();
}

void TAssociateSkinButton::SetMargin(int value) {
    m_margin = value;
    Invalidate();
}

void TAssociateSkinButton::SetThemedFrame(bool value) {
    if (m_themedFrame == value) return;
    m_themedFrame = value;
    Invalidate();
}

void TAssociateSkinButton::SetFrameGlyph(int value) {
    // Paint uses this value as an index into kCaptionKinds, so the range check keeps that access
    // inside the table. A new glyph needs an entry in both the enumeration and the table.
    if (value < fgNone || value > fgRestore || value == m_frameGlyph) return;
    m_frameGlyph = value;
    Invalidate();
}

void TAssociateSkinButton::SetHot(bool value) {
    if (m_hot == value) return;
    m_hot = value;
    Invalidate();
}

void TAssociateSkinButton::SetPressed(bool value) {
    if (m_pressed == value) return;
    m_pressed = value;
    Invalidate();
}

void TAssociateSkinButton::Assign(const TPersistent* source) {
    const auto* other = dynamic_cast<const TAssociateSkinButton*>(source);
    if (!other) return TGraphicControl::Assign(source);
    SetBoundsRect(other->BoundsRect());
    SetHint(other->Hint());
    SetCaption(other->Caption());
    SetEnabled(other->Enabled());
    SetVisible(other->Visible());
    // Both flags are written directly instead of through their setters; the Invalidate at the end
    // covers all the changes.
    m_hot = other->m_hot;
    m_pressed = other->m_pressed;
    OnClick = other->OnClick;
    OnContextPopup = other->OnContextPopup;
    OnMouseDown = other->OnMouseDown;
    OnMouseUp = other->OnMouseUp;
    OnMouseMove = other->OnMouseMove;
    OnMouseEnter = other->OnMouseEnter;
    OnMouseLeave = other->OnMouseLeave;
    OnResize = other->OnResize;
    // Name, id and resolved part are taken together, so they agree without another ResolvePart.
    m_part.ItemName = other->m_part.ItemName;
    m_part.PartId = other->m_part.PartId;
    m_part.Part = other->m_part.Part;
    m_frameGlyph = other->m_frameGlyph;
    m_themedFrame = other->m_themedFrame;
    Invalidate();
}

void TAssociateSkinButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TGraphicControl::MouseDown(button, shift, x, y);
    SetPressed(true);
    if (!m_repeatClk) return;
    // Created on the first press that needs it, then kept for later presses.
    if (!m_repeatTimer) {
        m_repeatTimer = std::make_unique<TKQTimer>(nullptr);
        m_repeatTimer->SetOnTimer(TNotifyEvent(this, &TAssociateSkinButton::RepeatTick));
    }
    // An earlier hold may have left the interval at 50 ms. Stopping, setting 500 and starting
    // again gives every press the full first delay; a press held for 620 ms ticks at about 500,
    // 550 and 600 ms.
    m_repeatTimer->SetEnabled(false);
    m_repeatTimer->SetInterval(kFirstRepeatDelay);
    m_repeatTimer->SetEnabled(true);
}

void TAssociateSkinButton::RepeatTick(TObject*) {
    // Changes the long first delay to the short one; on later ticks the value is already the same.
    m_repeatTimer->SetInterval(kRepeatInterval);
    // Comes last, so that nothing here uses the object after the click handler has run.
    Click();
}

void TAssociateSkinButton::StopRepeat() {
    if (m_repeatTimer) m_repeatTimer->SetEnabled(false);
}

void TAssociateSkinButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    TGraphicControl::MouseUp(button, shift, x, y);
    StopRepeat();
    SetPressed(false);
}

void TAssociateSkinButton::MouseEnter() {
    TGraphicControl::MouseEnter();
    SetHot(true);
}

void TAssociateSkinButton::MouseLeave() {
    TGraphicControl::MouseLeave();
    SetHot(false);
    // The mouse is not captured, so a release outside the button need not reach MouseUp. Stopping
    // here keeps the clicks from running on.
    StopRepeat();
}

void TAssociateSkinButton::Dispatch(TMessage& message) {
    TGraphicControl::Dispatch(message);
    // The family is tested as well because a message number has its meaning only within its
    // family. The inherited handling comes first.
    if (message.Family == mfToolkit && message.Msg == CM_SKINCHANGED) ApplySkin();
}

UINT TAssociateSkinButton::TextFlags() const {
    return ButtonTextFlags(m_wordWrap, m_alignment, m_verticalAlignment);
}

void TAssociateSkinButton::DrawCaption(TRect& rect, UINT flags) {
    DrawButtonCaption(Canvas(), Caption(), rect, flags, m_wordWrap);
}

void TAssociateSkinButton::Paint() {
    // The animator gets the same enabled, hot and pressed values that SelectState gets below, so
    // the fade and the drawn state agree. It needs them before the paint object is made.
    m_fade->SetHotState(Enabled(), m_hot, false, m_pressed);
    TSkinFadePaint paint(m_fade.get(), Canvas(), ClientRect());
    // Leaves before anything is drawn here: OnPaint is not called and the last caption rectangle
    // keeps its value.
    if (!paint.Painting()) return;
    TCanvas* canvas = Canvas();
    TRect client = ClientRect();
    // The control's own font is the base; a skin state then applies its font over it, and without
    // a state it stays as it is.
    canvas->Font().Assign(Font());
    TSkinItemState* state =
        m_part.Part ? m_part.Part->SelectState(Enabled(), m_hot, false, m_pressed) : nullptr;
    if (state) {
        m_part.SetAnimState(state, true);
        state->Font.ApplyTo(canvas->Font());
        state->Draw(canvas, client, false, false, nullptr, 0, m_part.Frame());
    } else {
        if (m_themedFrame)
            DrawPushButtonFrame(this, canvas->Handle(), client, false, false, false, m_pressed,
                                m_hot, Enabled());
        if (m_frameGlyph != fgNone) {
            UINT flags = kCaptionKinds[m_frameGlyph] | DFCS_FLAT | DFCS_TRANSPARENT;
            if (!Enabled()) flags |= DFCS_INACTIVE;
            if (m_pressed) flags |= DFCS_PUSHED;
            DrawFrameControl(canvas->Handle(), &client, DFC_CAPTION, flags);
        }
    }
    // Cleared first, so that a button without a caption reports an empty rectangle and not the one
    // of an earlier caption.
    m_lastCaptionRect = TRect{0, 0, 0, 0};
    if (!Caption().isEmpty()) {
        const UINT flags = TextFlags();
        TRect measured = ClientRect();
        // With DT_CALCRECT nothing is drawn; the rectangle is changed to the size the text needs
        // under the same flags as the real drawing.
        DrawCaption(measured, flags | DT_CALCRECT);
        const int width = measured.right - measured.left;
        const int height = measured.bottom - measured.top;
        int glyphX = 0;
        int glyphY = 0;
        int textX = 0;
        int textY = 0;
        // Only the text position is used, and the glyph results are dropped. The down offset
        // counts only while pressed, which makes the caption move with the press.
        CalcButtonLayout(blGlyphLeft, m_alignment, m_verticalAlignment, Width(), Height(), 0, 0,
                         width, height, m_pressed ? m_downOffset : 0, m_margin, 0, glyphX, glyphY,
                         textX, textY);
        TRect text{textX, textY, textX + width, textY + height};
        m_lastCaptionRect = text;
        DrawCaption(text, flags);
    }
    // The handler runs after the button's own drawing and before Commit, while the fade paint is
    // still open.
    if (OnPaint) OnPaint(this);
    paint.Commit();
}
