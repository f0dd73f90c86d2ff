/*
 * Implements the range, position and repaint rules both progress bars share, then what differs
 * between the two controls. The state's setters answer with a TChange, which the control template
 * turns into Invalidate and OnChange. Only TKQProgressBar2 computes a repaint step; the other bar
 * keeps 0 and so repaints on every position change.
 */
#include "kqcontrols/KQProgressBar.h"

#include <algorithm>
#include <cstdlib>

#include "kqcontrols/KQSkinDraw.h"
#include "kqcontrols/KQSkinItems.h"
#include "vcl/ClassRegistry.h"

// ---- the shared state ----

bool TProgressBarState::IsSkinNameStored() const {
    return Skin.ItemName.compare(kDefaultSkinName, Qt::CaseInsensitive) != 0 || Skin.PartId != 0;
}

TProgressBarState::TChange TProgressBarState::SetPosition(int value) {
    // Min may lie above Max (the Min setter does not compare them): Min wins then.
    value = std::max(Min, std::min(value, Max));
    if (value == Position) return kUnchanged;
    Position = value;
    // With a step of 5 and 10 last painted, 14 is only stored and 15 repaints. The difference is
    // taken in 64 bits because two distant ints could overflow.
    if (value != 0 && value != Max && std::abs(qint64(value) - LastPainted) < RepaintStep)
        return kStored;
    LastPainted = value;
    return kRepaint;
}

TProgressBarState::TChange TProgressBarState::SetMax(int value) {
    // Keeps the range at least 1 wide: with Min 10, a value of 5 becomes 11.
    if (value <= Min) value = Min + 1;
    if (value == Max) return kUnchanged;
    Max = value;
    Position = std::min(Position, Max);
    return kRepaint;
}

TProgressBarState::TChange TProgressBarState::SetMin(int value) {
    if (value == Min) return kUnchanged;
    Min = value;
    Position = std::max(Position, Min);
    return kRepaint;
}

void TProgressBarState::UpdateRepaintStep(int clientWidth) {
    const qint64 range = std::abs(qint64(Max) - Min);
    // A range of 1000 over 300 pixels gives 3; 100 over 200 divides to 0 and is raised to 1.
    RepaintStep = clientWidth > 0 ? int(std::max<qint64>(range / clientWidth, 1)) : 1;
}

void TProgressBarState::Paint(TCanvas* canvas, const TFont* font, const TRect& rect) const {
    canvas->Font().Assign(font);
    DrawSkinProgress(canvas, rect, Skin.Part, Position, Min, Max, ShowPercent);
}

// ---- TKQProgressBar ----

TKQProgressBar::TKQProgressBar(TComponent* owner) : TProgressBarControl(owner) {
    SetControlStyle(ControlStyle() | csOpaque);
    // LoadSkin is pure virtual in the base, so each bar calls it from its own constructor.
    LoadSkin();
}

void TKQProgressBar::SetTransparent(bool value) {
    if (value == Transparent()) return;
    TControl::SetTransparent(value);
    SetControlStyle(value ? ControlStyle() & ~TControlStyle{csOpaque} : ControlStyle() | csOpaque);
    Invalidate();
}

void TKQProgressBar::LoadSkin() {
    // Without a part the current transparency stays as it is.
    if (const TSkinItemPart* part = ApplyPart()) SetTransparent(part->IsTransparent());
    Invalidate();
}

void TKQProgressBar::Loaded() {
    TProgressBarControl::Loaded();
    LoadSkin();
}

// ---- TKQProgressBar2 ----

TKQProgressBar2::TKQProgressBar2(TComponent* owner) : TProgressBarControl(owner) {
    ResetRepaintStep();
    LoadSkin();
}

void TKQProgressBar2::LoadSkin() {
    if (const TSkinItemPart* part = ApplyPart()) {
        SetTransparent(part->IsTransparent());
        if (Transparent()) SetDoubleBuffered(true);
    }
    Invalidate();
}

void TKQProgressBar2::CreateWnd() {
    TProgressBarControl::CreateWnd();
    ResetRepaintStep();
}

void TKQProgressBar2::WMSize(TMessage& message) {
    // The base handles the message first; the step is then taken from the client width.
    TProgressBarControl::Dispatch(message);
    ResetRepaintStep();
}

void TKQProgressBar2::ResetRepaintStep() {
    m_state.UpdateRepaintStep(ClientWidth());
    Invalidate();
}

void RegisterKQProgressBars() {
    RegisterClasses({ClassOf<TKQProgressBar>(), ClassOf<TKQProgressBar2>()});
}
