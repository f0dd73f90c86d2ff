/*
 * Implements two skinned progress bars, one a graphic control and one with its own window, on top
 * of one shared state type. The state's setters clamp the numbers and answer what changed; Notify
 * turns that answer into a repaint, an OnChange call, both or neither. Skin loading resolves a
 * part, applies it to the control and takes its transparency. The windowed bar also derives from
 * its width how far the position must move before it repaints.
 */
#include "kqcontrols/KQProgressBar.h"

#include <algorithm>
#include <cstdlib>

#include "kqcontrols/KQSkinDraw.h"
#include "kqcontrols/KQSkinItems.h"
#include "vcl/ClassRegistry.h"

namespace {

constexpr int kDefaultWidth = 200;
constexpr int kDefaultHeight = 16;

}  // namespace

// ---- the shared state ----

bool TProgressBarState::IsSkinNameStored() const {
    return Skin.ItemName.compare(kDefaultSkinName, Qt::CaseInsensitive) != 0 || Skin.PartId != 0;
}

TProgressBarState::TChange TProgressBarState::SetPosition(int value) {
    // Min may lie above Max (the Min setter does not compare them): Min wins then.
    value = std::max(Min, std::min(value, Max));
    if (value == Position) return kUnchanged;
    Position = value;
    // Small steps are stored without a repaint. With RepaintStep 5 and LastPainted 100, 103 is
    // only stored and 105 repaints; 0 and Max repaint whatever the distance. The difference is
    // taken in 64 bits, so it cannot overflow.
    if (value != 0 && value != Max && std::abs(qint64(value) - LastPainted) < RepaintStep)
        return kStored;
    LastPainted = value;
    return kRepaint;
}

TProgressBarState::TChange TProgressBarState::SetMax(int value) {
    // Max stays above Min: with Min 10, a value of 5 becomes 11.
    if (value <= Min) value = Min + 1;
    if (value == Max) return kUnchanged;
    Max = value;
    Position = std::min(Position, Max);
    return kRepaint;
}

TProgressBarState::TChange TProgressBarState::SetMin(int value) {
    if (value == Min) return kUnchanged;
    Min = value;
    // Raising Min carries the position along: 5 becomes 20 when Min is set to 20.
    Position = std::max(Position, Min);
    return kRepaint;
}

void TProgressBarState::UpdateRepaintStep(int clientWidth) {
    // Range units per pixel, at least 1: 0 to 1000 over 200 pixels gives 5, 0 to 100 gives 1. The
    // absolute value covers a Min above Max.
    const qint64 range = std::abs(qint64(Max) - Min);
    RepaintStep = clientWidth > 0 ? int(std::max<qint64>(range / clientWidth, 1)) : 1;
}

void TProgressBarState::Notify(TChange change, TControl* control, const TNotifyEvent& onChange) {
    if (change == kRepaint) control->Invalidate();
    // A stored change still reaches OnChange, though nothing is redrawn.
    if (change != kUnchanged && onChange) onChange(control);
}

void TProgressBarState::Paint(TCanvas* canvas, const TFont* font, const TRect& rect) const {
    canvas->Font().Assign(font);
    DrawSkinProgress(canvas, rect, Skin.Part, Position, Min, Max, ShowPercent);
}

// ---- TKQProgressBar ----

TKQProgressBar::TKQProgressBar(TComponent* owner) : TGraphicControl(owner) {
    m_state.Skin.Init(this);
    SetControlStyle(ControlStyle() | csOpaque);
    SetBounds(0, 0, kDefaultWidth, kDefaultHeight);
    m_state.Skin.SetSkinName(TProgressBarState::kDefaultSkinName);
    LoadSkin();
}

void TKQProgressBar::SetSkinName(const QString& value) {
    if (value == SkinName()) return;
    m_state.Skin.SetSkinName(value);
    // The old name's part is dropped so that LoadSkin cannot apply it again.
    m_state.Skin.Part = nullptr;
    LoadSkin();
}

void TKQProgressBar::SetMax(int value) {
    TProgressBarState::Notify(m_state.SetMax(value), this, OnChange);
}

void TKQProgressBar::SetMin(int value) {
    TProgressBarState::Notify(m_state.SetMin(value), this, OnChange);
}

void TKQProgressBar::SetPosition(int value) {
    TProgressBarState::Notify(m_state.SetPosition(value), this, OnChange);
}

void TKQProgressBar::SetShowPercent(bool value) {
    m_state.ShowPercent = value;
    Invalidate();
}

void TKQProgressBar::SetTransparent(bool value) {
    if (value == Transparent()) return;
    TControl::SetTransparent(value);
    // csOpaque promises that the control covers its whole rectangle, which a transparent bar does
    // not.
    SetControlStyle(value ? ControlStyle() & ~TControlStyle{csOpaque} : ControlStyle() | csOpaque);
    Invalidate();
}

void TKQProgressBar::LoadSkin() {
    m_state.Skin.ResolvePart();
    if (TSkinItemPart* part = m_state.Skin.Part) {
        part->ApplyTo(this);
        SetTransparent(part->IsTransparent());
    }
    Invalidate();
}

void TKQProgressBar::Loaded() {
    TGraphicControl::Loaded();
    // Form-file properties are set by now, so the part is resolved against the final name.
    LoadSkin();
}

void TKQProgressBar::CMSkinChanged(TMessage& message) {
    TGraphicControl::Dispatch(message);
    LoadSkin();
}

void TKQProgressBar::Paint() {
    m_state.Paint(Canvas(), Font(), ClientRect());
}

// ---- TKQProgressBar2 ----

TKQProgressBar2::TKQProgressBar2(TComponent* owner) : TCustomControl(owner) {
    m_state.Skin.Init(this);
    SetBounds(0, 0, kDefaultWidth, kDefaultHeight);
    m_state.Skin.SetSkinName(TProgressBarState::kDefaultSkinName);
    LoadSkin();
}

void TKQProgressBar2::SetSkinName(const QString& value) {
    if (value == SkinName()) return;
    m_state.Skin.SetSkinName(value);
    m_state.Skin.Part = nullptr;
    LoadSkin();
}

void TKQProgressBar2::SetMax(int value) {
    TProgressBarState::Notify(m_state.SetMax(value), this, OnChange);
}

void TKQProgressBar2::SetMin(int value) {
    TProgressBarState::Notify(m_state.SetMin(value), this, OnChange);
}

void TKQProgressBar2::SetPosition(int value) {
    TProgressBarState::Notify(m_state.SetPosition(value), this, OnChange);
}

void TKQProgressBar2::SetShowPercent(bool value) {
    m_state.ShowPercent = value;
    Invalidate();
}

void TKQProgressBar2::LoadSkin() {
    m_state.Skin.ResolvePart();
    if (TSkinItemPart* part = m_state.Skin.Part) {
        part->ApplyTo(this);
        SetTransparent(part->IsTransparent());
        if (Transparent()) SetDoubleBuffered(true);
    }
    Invalidate();
}

void TKQProgressBar2::CreateWnd() {
    TCustomControl::CreateWnd();
    // The step needs the client width, which is known once the window exists.
    ResetRepaintStep();
}

void TKQProgressBar2::WMSize(TMessage& message) {
    // The base class handles the new size first, so ClientWidth is current when the step is worked
    // out.
    TCustomControl::Dispatch(message);
    ResetRepaintStep();
}

void TKQProgressBar2::ResetRepaintStep() {
    m_state.UpdateRepaintStep(ClientWidth());
    Invalidate();
}

void TKQProgressBar2::CMSkinChanged(TMessage& message) {
    TCustomControl::Dispatch(message);
    LoadSkin();
}

void TKQProgressBar2::Paint() {
    m_state.Paint(Canvas(), Font(), ClientRect());
}

void RegisterKQProgressBars() {
    RegisterClasses({ClassOf<TKQProgressBar>(), ClassOf<TKQProgressBar2>()});
}
