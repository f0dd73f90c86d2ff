// TKQRadioButton: the skinned radio button, the twin of TKQCheckBox (KQCheckBox.h) with the skin
// item "RadioButton" by default. Radio buttons of one parent with the same GroupIndex exclude
// each other: checking one unchecks the others, and only the checked one is a tab stop. A click
// (mouse release, Space on an unchecked one) checks it and fires OnClick; its caption's
// accelerator only focuses it.
#pragma once

#include "kqcontrols/KQCheckBox.h"

class TKQRadioButton : public TKQCheckControl {
    Q_OBJECT
    Q_PROPERTY(int GroupIndex READ GroupIndex WRITE SetGroupIndex)
public:
    static inline const QString kDefaultSkinName = QStringLiteral("RadioButton");

    explicit TKQRadioButton(TComponent* owner);
    // Kept when the item name is not "RadioButton" or a part id is given.
    bool IsSkinNameStored() const override { return SkinName() != kDefaultSkinName; }
    // A change sets TabStop to the value; checking unchecks the parent's other radio buttons of
    // the same group.
    void SetChecked(bool value) override;
    int GroupIndex() const { return m_groupIndex; }
    void SetGroupIndex(int value) { m_groupIndex = value; }
    // Checks the radio button, then fires OnClick.
    void Click() override;

protected:
    void AccelPressed() override { SetFocus(); }
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void DrawPlatformMark(HDC dc, const TRect& rect) override;
    void SpaceReleased() override;

private:
    int m_groupIndex = 0;
};

// Makes TKQRadioButton known to form files by name.
void RegisterKQRadioButton();
