// TCustomControl and TGraphicControl (Controls.h): controls that paint themselves on a canvas bound
// to each paint's device context; a graphic control has no window, its parent paints it.
#include "vcl/Controls.h"

namespace {

// Runs `paint` with the canvas pointing at `dc`; the canvas lets go of it afterwards, also when
// the painting throws.
template <class Paint>
void PaintOnCanvas(TCanvas& canvas, HDC dc, Paint paint) {
    struct Binding {
        TCanvas& canvas;
        Binding(TCanvas& target, HDC dc) : canvas(target) {
            canvas.Lock();
            canvas.SetHandle(dc);
        }
        ~Binding() {
            canvas.SetHandle(nullptr);
            canvas.Unlock();
        }
    } binding(canvas, dc);
    paint();
}

}  // namespace

TCustomControl::TCustomControl(TComponent* owner)
    : TWinControl(owner), m_canvas(std::make_unique<TCanvas>()) {}

TCustomControl::~TCustomControl() = default;

void TCustomControl::PaintWindow(HDC dc) {
    PaintOnCanvas(*m_canvas, dc, [this] { Paint(); });
}

// Qt never shows the widget of a windowless control: its parent paints it and hands it the mouse.
TGraphicControl::TGraphicControl(TComponent* owner)
    : TControl(owner), m_canvas(std::make_unique<TCanvas>()) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

TGraphicControl::~TGraphicControl() = default;

void TGraphicControl::WMPaint(TMessage& message) {
    HDC dc = reinterpret_cast<HDC>(message.WParam);
    if (dc) PaintOnCanvas(*m_canvas, dc, [this] { Paint(); });
}
