/*
 * A list box with scroll bars tied to the skin engine and a border it paints itself. The base
 * class paints first and the border is then drawn over the edge it left, both on normal paints and
 * when the window is printed into a given context. Border colour and style feed that last step.
 */
#include "kqcontrols/KQListBox.h"

#include "kqcontrols/KQCommon.h"
#include "vcl/ClassRegistry.h"

TKQListBox::TKQListBox(TComponent* owner)
    : TListBox(owner), m_scrollBar(std::make_unique<TNCScrollBar>(this, SkinEngine())) {}

// The bars give the list box's message method back before the list box goes.
TKQListBox::~TKQListBox() {
    m_scrollBar.reset();
}

void TKQListBox::CreateWnd() {
    TListBox::CreateWnd();
    // Runs again whenever the window is created anew, so the bars are attached to the current one.
    m_scrollBar->AttachControl(this, true);
}

void TKQListBox::SetBorderColor(TColor value) {
    m_borderColor = value;
    if (HandleAllocated()) Invalidate();
}

void TKQListBox::SetBorderStyle(TFormBorderStyle value) {
    if (value != bsNone) value = bsSingle;
    if (m_borderStyle == value) return;
    m_borderStyle = value;
    Invalidate();
}

// The platform paints the sunken edge in the band round the rows; the other looks paint over it.
void TKQListBox::PaintWindow(HDC dc) {
    const int saved = SaveDC(dc);
    TListBox::PaintWindow(dc);
    RestoreDC(dc, saved);
    // A look that is neither flat nor bsNone keeps the platform's edge.
    if (!DrawsFlatBorder() && m_borderStyle != bsNone) return;
    const TRect rect = ClientRect();
    const TRect inner{rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1};
    // For a client area of 100 by 50 the inner rectangle runs from 1,1 to 99,49 in the background
    // colour, and the outer one follows the full area.
    DrawBorderColors(dc, inner, clNone, false, Color());
    const TColor outer = m_borderStyle == bsNone
                             ? Color()
                             : (m_borderColor == clNone ? clWindowFrame : m_borderColor);
    DrawBorderColors(dc, rect, clNone, false, outer);
}

void TKQListBox::WMPrintClient(TMessage& message) {
    const bool doubleBuffered = DoubleBuffered();
    SetDoubleBuffered(false);
    TListBox::Dispatch(message);
    SetDoubleBuffered(doubleBuffered);
    const HDC dc = reinterpret_cast<HDC>(message.WParam);
    const LPARAM flags = message.LParam;
    // Only a print that asks for the non-client part gets the border.
    if (!dc || ((flags & PRF_CHECKVISIBLE) && !Visible()) || !(flags & PRF_NONCLIENT)) return;
    DrawBorderColors(dc, ClientRect(), Color(), false, m_borderColor);
}

void TKQListBox::CMCtl3DChanged(TMessage& message) {
    TListBox::Dispatch(message);
    Invalidate();
}

void RegisterKQListBox() {
    RegisterClass(ClassOf<TKQListBox>());
}
