// TKQCustomEdit and TKQEdit: the one-line text field of the skinned forms. Over the platform edit
// (a QLineEdit inside the control's edge) it draws its own border: from the frame part of a skin
// item ("Edit" by default), or, without one, the classic sunken edge (Ctl3D) or a one-pixel
// BorderColor frame (no Ctl3D). It can accept digits only (NumberOnly) and align its text.
//
// The border takes 2 pixels for bsSingle with Ctl3D, 1 for bsSingle without, none for bsNone;
// the editor lies inside it. Skinned with bsSingle and Ctl3D, the editor has a transparent base,
// so the frame part's centre shows behind the text; it turns opaque in Color while it has the
// focus (not in the button look of a button edit).
//
// Skin items have two layouts of their parts. Layout A: frame id 0, button id 1, glyph id 2.
// Layout B (the first part is named "Button" with more than two states, the item has at least
// three parts, and the third has fewer than three states or is named "Frame"): button id 0,
// glyph id 1, frame id 2. The frame's state follows (Enabled, hot = the mouse over the editor,
// pressed = the left button went down in the editor and is not up yet).
//
// The item is looked up at creation, when SkinName changes and on CM_SKINCHANGED; the part the
// item leads with is applied to the control and its transparency sets Transparent.
#pragma once

#include <QString>
#include <memory>

#include "vcl/StdCtrls.h"

class TSkinItem;
class TSkinItemPart;

// The parts of a field's skin item by the layout of the item; null where the item has none.
struct TFieldSkinParts {
    TSkinItemPart* Frame = nullptr;
    TSkinItemPart* Button = nullptr;
    TSkinItemPart* Glyph = nullptr;
};
// Layout B: the first part is "Button" with more than two states, there are at least three
// parts and the third has fewer than three states or is named "Frame".
bool IsButtonFirstLayout(const TSkinItem& item);
TFieldSkinParts FieldSkinParts(TSkinItem* item);

class TKQCustomEdit : public TEdit {
    Q_OBJECT
    Q_PROPERTY(TColor BorderColor READ BorderColor WRITE SetBorderColor)
    Q_PROPERTY(QString SkinName READ SkinName WRITE SetSkinName)
    Q_PROPERTY(VclStd::TAlignment Alignment READ Alignment WRITE SetAlignment)
    Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)
    Q_PROPERTY(VclForms::TFormBorderStyle BorderStyle READ BorderStyle WRITE SetBorderStyle)
public:
    explicit TKQCustomEdit(TComponent* owner);
    ~TKQCustomEdit() override;

    // The platform edit's, then the editor's base for the new border.
    void SetBorderStyle(TFormBorderStyle value);

    TColor BorderColor() const { return m_borderColor; }
    void SetBorderColor(TColor value);
    Q_INVOKABLE bool IsBorderColorStored() const { return m_borderColor != clWindowFrame; }
    // The item name only: "Item(3)" is taken as "Item".
    QString SkinName() const { return m_skinName; }
    void SetSkinName(const QString& value);
    // Stored when it is not the class's default name.
    Q_INVOKABLE bool IsSkinNameStored() const;
    TAlignment Alignment() const { return m_alignment; }
    void SetAlignment(TAlignment value);
    // Digits only, typed or pasted.
    bool NumberOnly() const { return NumbersOnly(); }
    void SetNumberOnly(bool value) { SetNumbersOnly(value); }
    // The parent painted behind the field (ParentBackground).
    bool Transparent() const { return ParentBackground(); }
    void SetTransparent(bool value);

    // Looks the item up by SkinName, applies its leading part and takes its transparency;
    // restyles the editor and repaints.
    void LoadSkin();
    TSkinItem* SkinItem() const { return m_item; }
    TFieldSkinParts SkinParts() const { return FieldSkinParts(m_item); }

    // 2 for bsSingle with Ctl3D, 1 for bsSingle without, 0 for bsNone.
    int BorderOffset() const;
    // The mouse is over the editor; the left button went down there and is not up yet.
    bool MouseInClient() const { return m_mouseInClient; }
    bool MouseDownInClient() const { return m_mouseDown; }
    // Whether the editor's base is see-through (skinned bsSingle with Ctl3D, unfocused or in the
    // button look; or Transparent without a border).
    bool EditorSeeThrough() const;
    // Height = the font's text height + 8.
    void AdjustHeight();

    void Loaded() override;

protected:
    // The class's default skin name.
    virtual QString DefaultSkinName() const;
    int EditorEdge() const override { return BorderOffset(); }
    void PaintWindow(HDC dc) override;
    // The border over `rect`, for bsSingle: the frame part's state, else the classic look.
    virtual void PaintBorder(HDC dc, const TRect& rect);
    // Nothing here; the button edit draws its button.
    virtual void PaintButton(HDC dc);
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void Dispatch(TMessage& message) override;
    // Stores the pressed flag; a change repaints when an item is bound.
    void SetMouseDown(bool value);
    void SetMouseInClient(bool value);
    // The look of a field that acts as one button: no caret, a focus rectangle round the editor
    // while focused (when focus cues show), and a see-through editor also when focused.
    bool ButtonLook() const { return m_buttonLook; }
    void SetButtonLook(bool value);
    // Gives the editor its base (see-through or Color) for the state of now.
    void UpdateEditorBase();
    // Fills the rectangle with a solid colour.
    static void FillColor(HDC dc, const TRect& rect, TColor color);

private:
    class TFocusCue;

    QString m_skinName;
    TSkinItem* m_item = nullptr;
    TColor m_borderColor = clWindowFrame;
    TAlignment m_alignment = taLeftJustify;
    bool m_mouseInClient = false;
    bool m_mouseDown = false;
    bool m_buttonLook = false;
    std::unique_ptr<TFocusCue> m_focusCue;
};

class TKQEdit : public TKQCustomEdit {
    Q_OBJECT
    Q_PROPERTY(bool NumberOnly READ NumberOnly WRITE SetNumberOnly)
public:
    using TKQCustomEdit::TKQCustomEdit;
};

// Makes TKQEdit known to form files.
void RegisterKQEdit();
