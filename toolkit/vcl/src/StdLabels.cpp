// TGroupBox and TLabel (StdCtrls.h), in the classic look: a frame broken by its caption, and text
// with alignment, layout, word wrap, auto-size and an accelerator that focuses FocusControl.
#include "ClassicPaint.h"
#include "StockText.h"
#include "vcl/StdCtrls.h"

// ---- TGroupBox ----

TGroupBox::TGroupBox(TComponent* owner) : TCustomControl(owner) {
    SetControlStyle(ControlStyle() | csAcceptsControls);
    SetBounds(0, 0, 185, 105);
}

// The frame runs through the middle of the caption's line; the caption interrupts it 8 pixels
// from the left.
void TGroupBox::Paint() {
    const HDC dc = Canvas()->Handle();
    const HFONT font = Font()->Handle();
    const int lineHeight = stocktext::LineHeight(font);
    RECT frame{0, lineHeight / 2, Width(), Height()};
    // The whole frame is drawn first. The fill below then wipes a gap two pixels wider than the
    // text on each side, and the caption goes into it; in another order the line would cross the
    // text.
    DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
    if (Caption().isEmpty()) return;
    const UINT format = DT_SINGLELINE | DT_LEFT | DT_TOP;
    const RECT text = stocktext::Measure(font, Caption(), RECT{8, 0, 8, lineHeight}, format);
    classic::FillSolid(dc, RECT{text.left - 2, 0, text.right + 2, lineHeight}, ColorRef(Color()));
    stocktext::Draw(dc, font, Caption(), text, format, ColorRef(Font()->Color()), Enabled());
}

void TGroupBox::AdjustClientRect(TRect& rect) {
    TCustomControl::AdjustClientRect(rect);
    // With a 13-pixel line the top moves down 15 pixels in all and the other sides move in by 2,
    // which keeps aligned children off the caption and the etched edge.
    rect.top += stocktext::LineHeight(Font()->Handle());
    rect = TRect{rect.left + 2, rect.top + 2, rect.right - 2, rect.bottom - 2};
}

void TGroupBox::CMFontChanged(TMessage& message) {
    TCustomControl::Dispatch(message);
    // AdjustClientRect depends on the font's line height, so aligned children have to be placed
    // again.
    Realign();
}

// ---- TLabel ----

TLabel::TLabel(TComponent* owner) : TGraphicControl(owner) {
    SetBounds(0, 0, 65, 17);
    SetAutoSize(true);
}

// For changes that can alter the measured size of the text. Setters that merely move it inside the
// label, such as SetAlignment, call Invalidate alone.
void TLabel::Changed() {
    AdjustSize();
    Invalidate();
}

void TLabel::SetAlignment(TAlignment value) {
    if (m_alignment == value) return;
    m_alignment = value;
    Invalidate();
}

void TLabel::SetLayout(TTextLayout value) {
    if (m_layout == value) return;
    m_layout = value;
    Invalidate();
}

void TLabel::SetWordWrap(bool value) {
    if (m_wordWrap == value) return;
    m_wordWrap = value;
    Changed();
}

void TLabel::SetShowAccelChar(bool value) {
    if (m_showAccelChar == value) return;
    m_showAccelChar = value;
    Changed();
}

void TLabel::SetFocusControl(TWinControl* control) {
    if (m_focusControl == control) return;
    if (m_focusControl) RemoveFreeNotification(m_focusControl);
    m_focusControl = control;
    // The notification lets Notification clear the pointer when the control is destroyed first;
    // otherwise CMDialogChar would use a dangling one.
    if (control) FreeNotification(control);
}

void TLabel::Notification(TComponent* component, TOperation operation) {
    TGraphicControl::Notification(component, operation);
    if (operation == opRemove && component == m_focusControl) m_focusControl = nullptr;
}

// Measuring and drawing share these flags, so the size found by CanAutoSize matches what Paint
// puts out. DT_NOPREFIX makes an ampersand print as itself.
unsigned TLabel::TextFlags() const {
    UINT flags = stocktext::AlignmentFlags(m_alignment);
    if (m_wordWrap) flags |= DT_WORDBREAK;
    if (!m_showAccelChar) flags |= DT_NOPREFIX;
    return flags;
}

// The text as wide as the label when it wraps, else as wide as it is.
bool TLabel::CanAutoSize(int& width, int& height) {
    const RECT needed = stocktext::Measure(Font()->Handle(), Caption(),
                                           RECT{0, 0, m_wordWrap ? width : 0, 0}, TextFlags());
    if (!m_wordWrap) width = needed.right;
    height = needed.bottom;
    return true;
}

void TLabel::Paint() {
    const HDC dc = Canvas()->Handle();
    RECT rect = ClientRect();
    if (!Transparent()) classic::FillSolid(dc, rect, ColorRef(Color()));
    if (m_layout != tlTop) {
        const RECT needed = stocktext::Measure(Font()->Handle(), Caption(),
                                               RECT{0, 0, rect.right - rect.left, 0}, TextFlags());
        // A 40-pixel label with 13 pixels of text has 27 to spare: centred text starts at 13,
        // bottom text at 27. If the text is taller than the label, room is negative and the text
        // starts above the top edge.
        const int room = (rect.bottom - rect.top) - needed.bottom;
        rect.top += m_layout == tlCenter ? room / 2 : room;
    }
    stocktext::Draw(dc, Font()->Handle(), Caption(), rect, TextFlags(), ColorRef(Font()->Color()),
                    Enabled());
}

void TLabel::CMTextChanged(TMessage& message) {
    Changed();
    TGraphicControl::Dispatch(message);
}

void TLabel::CMDialogChar(TMessage& message) {
    // With m_showAccelChar off an ampersand is plain text, so it names no accelerator. A Result of
    // 1 marks the key as handled; in the other cases the message goes on to the base class.
    if (m_focusControl && Enabled() && m_showAccelChar &&
        stocktext::IsAccel(char16_t(message.WParam), Caption()) && m_focusControl->CanFocus()) {
        m_focusControl->SetFocus();
        message.Result = 1;
        return;
    }
    TGraphicControl::Dispatch(message);
}
