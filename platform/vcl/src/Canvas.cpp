// TCanvas: the drawing calls pictures and the program's helpers make on a device context.
#include "vcl/Graphics.h"

// Handle runs RequiredState before giving out the context, so a descendant can make it just before
// a drawing call needs it. Pictures are not painted here: Draw and StretchDraw skip null or empty
// ones and hand the canvas to the graphic's own Draw.
HDC TCanvas::Handle() {
    RequiredState();
    return m_handle;
}

void TCanvas::FillRect(const TRect& rect) {
    if (m_brush.Style == bsClear) return;
    const HBRUSH brush = CreateSolidBrush(COLORREF(m_brush.Color));
    ::FillRect(Handle(), &rect, brush);
    DeleteObject(brush);
}

void TCanvas::Draw(int x, int y, TGraphic* graphic) {
    if (graphic == nullptr || graphic->Empty()) return;
    // The right and bottom edges are exclusive: a 16x16 picture at (10, 20) gets the rectangle
    // (10, 20, 26, 36).
    graphic->Draw(*this, Rect(x, y, x + graphic->Width(), y + graphic->Height()));
}

void TCanvas::StretchDraw(const TRect& rect, TGraphic* graphic) {
    if (graphic == nullptr || graphic->Empty()) return;
    graphic->Draw(*this, rect);
}

void TCanvas::CopyRect(const TRect& dest, TCanvas& source, const TRect& sourceRect) {
    StretchBlt(Handle(), dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top,
               source.Handle(), sourceRect.left, sourceRect.top, sourceRect.right - sourceRect.left,
               sourceRect.bottom - sourceRect.top, m_copyMode);
}

TColor TCanvas::Pixel(int x, int y) {
    return TColor(GetPixel(Handle(), x, y));
}

void TCanvas::SetPixel(int x, int y, TColor color) {
    ::SetPixel(Handle(), x, y, COLORREF(color));
}
