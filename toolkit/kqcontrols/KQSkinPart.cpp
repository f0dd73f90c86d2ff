/*
 * Carries a control's skin name through to a drawn part: SetSkinName stores it as item name and
 * id, ResolvePart turns those into the part pointer, and ApplyToControl and SetAnimState act on
 * the result.
 */
#include "kqcontrols/KQSkinPart.h"

#include "kqcontrols/KQSkinEngine.h"
#include "kqcontrols/KQSkinItems.h"
#include "vcl/Controls.h"

void TControlSkinPart::Init(TControl* control) {
    // The animator goes first because it was made with the previous control.
    FreeAnimator();
    Clear();
    Control = control;
}

void TControlSkinPart::Clear() {
    ItemName.clear();
    PartId = 0;
    Part = nullptr;
}

QString TControlSkinPart::GetSkinName() const {
    return MakeSkinName(ItemName, PartId);
}

void TControlSkinPart::SetSkinName(const QString& skinName) {
    if (skinName == GetSkinName()) return;
    QString itemName;
    int partId = 0;
    ParseSkinName(skinName, itemName, partId);
    ItemName = itemName;
    PartId = partId;
}

void TControlSkinPart::ResolvePart() {
    TKQSkinEngine* engine = SkinEngine();
    Part = engine ? engine->FindPart(ItemName, PartId) : nullptr;
    if (Control) Control->Invalidate();
}

void TControlSkinPart::ApplyToControl() {
    if (Part) Part->ApplyTo(Control);
}

// A null state still reaches an existing animator but leaves its active flag alone.
void TControlSkinPart::SetAnimState(const TSkinItemState* state, bool active) {
    if (!Animator) {
        Animator = std::make_unique<TControlSkinFrameAnimator>(Control, active);
    } else if (state) {
        Animator->SetActive(active);
    }
    Animator->SetState(state);
}

void TControlSkinPart::FreeAnimator() {
    Animator.reset();
}
