/*
 * Adds a running-block mode to the skinned progress bar, for work of unknown length. The timer is
 * the mode switch: while it is enabled, each tick moves m_offset and asks for a repaint, and Paint
 * draws the block. While it is off, painting is left to the base class.
 */
#include "update/MarqueeProgressBar.h"

#include <algorithm>

#include "kqcontrols/KQSkinDraw.h"
#include "vcl/ClassRegistry.h"
#include "vcl/ExtCtrls.h"

namespace {

// The block is a quarter of the bar, at least this wide; each step moves it this far.
constexpr int kMinBlockWidth = 12;
constexpr int kStepPixels = 2;

}  // namespace

// The timer gets no owner because the unique_ptr frees it; a component owner would free it a
// second time.
TMarqueeProgressBar::TMarqueeProgressBar(TComponent* owner)
    : TKQProgressBar(owner), m_timer(std::make_unique<TTimer>(nullptr)) {
    SetTransparent(true);
    m_timer->SetEnabled(false);
    m_timer->SetInterval(kStepMilliseconds);
    m_timer->SetOnTimer(TNotifyEvent(this, &TMarqueeProgressBar::MarqueeTimer));
}

TMarqueeProgressBar::~TMarqueeProgressBar() = default;

void TMarqueeProgressBar::LoadSkin() {
    TKQProgressBar::LoadSkin();
    // Set again because loading a skin may change it.
    SetTransparent(true);
}

bool TMarqueeProgressBar::Marquee() const {
    return m_timer->Enabled();
}

void TMarqueeProgressBar::SetMarquee(bool value) {
    // Setting the same value again must not throw a running block back to its start.
    if (value == Marquee()) return;
    m_offset = 0;
    m_timer->SetEnabled(value);
    Invalidate();
}

void TMarqueeProgressBar::StepMarquee() {
    const int width = ClientWidth();
    m_offset += kStepPixels;
    // A bar 200 wide has a block of 50, so the offset runs to 250 and the step to 252 starts again
    // at 0.
    if (m_offset > width + BlockWidth()) m_offset = 0;
    Invalidate();
}

void TMarqueeProgressBar::MarqueeTimer(TObject*) {
    StepMarquee();
}

// A bar 200 wide gives 50; one 40 wide would give 10 and gets 12.
int TMarqueeProgressBar::BlockWidth() const {
    return std::max(ClientWidth() / 4, kMinBlockWidth);
}

// The empty track, then the full bar clipped to the block.
void TMarqueeProgressBar::Paint() {
    if (!Marquee()) return TKQProgressBar::Paint();
    TCanvas* canvas = Canvas();
    canvas->Font().Assign(Font());
    const TRect rect = ClientRect();
    DrawSkinProgress(canvas, rect, Part(), Min(), Min(), Max(), false);
    const int left = rect.left + MarqueeOffset();
    const int right = std::min(left + BlockWidth(), int(rect.right));
    if (right <= rect.left) return;
    const HDC dc = canvas->Handle();
    const int saved = SaveDC(dc);
    // With the bar starting at 0, a left of -20 and a block of 50 show pixels 0 to 30. Without the
    // save and restore around it, the clip would also cut later drawing on this canvas.
    IntersectClipRect(dc, std::max(left, int(rect.left)), rect.top, right, rect.bottom);
    DrawSkinProgress(canvas, rect, Part(), Max(), Min(), Max(), false);
    RestoreDC(dc, saved);
}

void RegisterMarqueeProgressBar() {
    RegisterClasses({ClassOf<TMarqueeProgressBar>()});
}
