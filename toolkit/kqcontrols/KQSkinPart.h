// TControlSkinPart: the binding of a control to one skin part, embedded in the controls that
// draw a single part (caption buttons, skinned buttons). It keeps the skin name the control was
// given ("Button" or "Button(3)"), the part the engine resolved for it, and the frame animator
// that plays the part's animated states (made on first use, owned by the record).
//
// The part is looked up only by ResolvePart, which a control calls when its skin name is set and
// when the skin changes (CM_SKINCHANGED); between those the record holds the part as it was.
#pragma once

#include <QPointer>
#include <QString>
#include <memory>

#include "kqcontrols/KQSkinAnimator.h"

class TControl;
class TSkinItemPart;
class TSkinItemState;

struct TControlSkinPart {
    QPointer<TControl> Control;
    QString ItemName;
    int PartId = 0;
    TSkinItemPart* Part = nullptr;
    std::unique_ptr<TControlSkinFrameAnimator> Animator;

    // Clears the record (the animator too) and binds it to the control.
    void Init(TControl* control);
    // Empties the item name, sets part id 0 and drops the part.
    void Clear();
    QString GetSkinName() const;
    // Takes a different skin name apart into item name and part id; the part is not looked up.
    void SetSkinName(const QString& skinName);
    // Looks the part up in the engine and repaints the control.
    void ResolvePart();
    bool HasPart() const { return Part != nullptr; }
    // Applies the resolved part's position, colour, Enabled, Visible and font to the control.
    void ApplyToControl();
    // Hands the state to the frame animator, made on first use (active as given); an existing
    // animator takes the active flag when a state is given.
    void SetAnimState(const TSkinItemState* state, bool active);
    // The frame the control draws: the animator's current frame, 0 without animator.
    int Frame() const { return Animator ? Animator->Frame() : 0; }
    void FreeAnimator();
};
