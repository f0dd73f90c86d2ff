#include "kqcontrols/KQMemo.h"

#include <QPlainTextEdit>

#include "vcl/ClassRegistry.h"

namespace {

void FrameIn(HDC dc, const RECT& rect, TColor color) {
    const HBRUSH brush = CreateSolidBrush(ColorToRGB(color));
    FrameRect(dc, &rect, brush);
    DeleteObject(brush);
}

}  // namespace

TKQCustomMemo::TKQCustomMemo(TComponent* owner)
    : TMemo(owner), m_scrollBar(std::make_unique<TNCScrollBar>(this, SkinEngine())) {}

// The bars give the memo's message method back before the memo goes.
TKQCustomMemo::~TKQCustomMemo() {
    m_scrollBar.reset();
}

void TKQCustomMemo::CreateWnd() {
    TMemo::CreateWnd();
    m_scrollBar->AttachControl(this, true, Editor());
}

void TKQCustomMemo::SetBorderColor(TColor value) {
    m_borderColor = value;
    if (HandleAllocated()) Invalidate();
}

void TKQCustomMemo::Clear() {
    if (HandleAllocated()) Lines()->Clear();
}

// The flat border and the frame take the two pixels the platform's sunken edge takes, so the
// text keeps its place whatever the border.
void TKQCustomMemo::PaintWindow(HDC dc) {
    if (!DrawsFlatBorder()) {
        TMemo::PaintWindow(dc);
        return;
    }
    const RECT rect = ClientRect();
    FrameIn(dc, rect, clWindowFrame);
    if (m_borderColor == clNone) return;
    FrameIn(dc, RECT{rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1}, m_borderColor);
}

void TKQCustomMemo::Dispatch(TMessage& message) {
    TMemo::Dispatch(message);
    if (message.Family != mfWindow) return;
    switch (message.Msg) {
        case CM_CTL3DCHANGED:
        case CM_PARENTCOLORCHANGED:
            Invalidate();
            break;
        default:
            break;
    }
}

void RegisterKQMemo() {
    RegisterClass(ClassOf<TKQMemo>());
}
