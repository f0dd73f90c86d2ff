// The skinned combo box: the platform's combo box whose face (frame, drop-down button with its
// glyph, and the selected item) is painted from a skin item ("ComboBox" by default); without the
// item it is the platform's classic combo box.
//
// The skin item's parts come in one of two layouts. Layout A (the default): frame id 0, button
// id 1, glyph id 2. Layout B: button id 0, glyph id 1, frame id 2; it is taken when the item has
// at least three parts, the first is named "Button" (any case) with more than two states, and the
// third has fewer than three states or is named "Frame". The part applied to the control (bounds,
// colour, font, transparency) is the third when the first three conditions hold, else the first.
// Each part's state follows (Enabled, hot = the mouse over the button, pressed = the list down).
//
// TKQCustomComboBoxStrings and TKQComboBoxStrings are the items over the combo's list (as the
// platform's, raising EOutOfResources "Unable to insert a line" for a row the list refuses);
// TKQCustomCombo is the combo box base with the platform's geometry and defaults;
// TKQCustomComboBox adds the skin, owner drawing through DrawItem and the button's hot look;
// TKQComboBox publishes the properties.
#pragma once

#include <QString>
#include <memory>

#include "kqcontrols/KQSkinAnimator.h"
#include "vcl/StdCtrls.h"

class TNCScrollBar;
class TSkinItem;
class TSkinItemPart;
class TSkinItemState;

class TKQCustomComboBoxStrings : public TComboBoxStrings {
public:
    using TComboBoxStrings::TComboBoxStrings;
};

class TKQComboBoxStrings : public TKQCustomComboBoxStrings {
public:
    using TKQCustomComboBoxStrings::TKQCustomComboBoxStrings;
    // A new row repaints a skinned face that shows the selected item.
    std::int32_t Add(const QString& text) override;
    void Insert(std::int32_t index, const QString& text) override;
};

// The combo box base: 145 x 25, ItemHeight 16, DropDownCount 8, no item selected.
class TKQCustomCombo : public TComboBox {
    Q_OBJECT
public:
    explicit TKQCustomCombo(TComponent* owner);

    // The list's height when it drops down: max(1, min(count, DropDownCount)) rows of ItemHeight,
    // plus the control's height and 2.
    virtual int AdjustDropDown() const;
    virtual int GetItemHt() const { return ItemHeight(); }
    virtual int GetItemCount() const { return Items()->Count(); }
};

class TKQCustomComboBox : public TKQCustomCombo {
    Q_OBJECT
public:
    static inline const QString kDefaultSkinName = QStringLiteral("ComboBox");

    explicit TKQCustomComboBox(TComponent* owner);
    ~TKQCustomComboBox() override;

    // The skin item's name; "Item(part)" keeps only the item name. Form files keep it only when
    // it is not "ComboBox" (IsSkinNameStored).
    QString SkinName() const { return m_skinName; }
    void SetSkinName(const QString& value);
    Q_INVOKABLE bool IsSkinNameStored() const { return m_skinName != kDefaultSkinName; }
    // The parent painted behind the control (ParentBackground).
    bool Transparent() const { return ParentBackground(); }
    void SetTransparent(bool value) { SetParentBackground(value); }
    // The skinned bars of the list (the drop-down list, or csSimple's list below the editor).
    TNCScrollBar* ScrollBars() const { return m_scrollBars.get(); }
    // With the list's size grip; recreates the window.
    bool EnableResizing() const { return m_enableResizing; }
    void SetEnableResizing(bool value);
    bool NoIntegralHeight() const { return m_noIntegralHeight; }
    void SetNoIntegralHeight(bool value);
    // bsSingle: the plain frame (no frame state in the skin) has a black pen, else the Color.
    TFormBorderStyle BorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(TFormBorderStyle value);
    // The editor takes no typing; Backspace is swallowed, typed characters still pick an item.
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool value);

    // Resolves the skin item, chooses the layout, applies the applied part and repaints.
    void LoadSkin();
    TSkinItem* SkinItem() const { return m_item; }
    bool LayoutB() const { return m_layoutB; }
    // The part of each role in the present layout (null when the item has none).
    TSkinItemPart* FramePart() const;
    TSkinItemPart* ButtonPart() const;
    TSkinItemPart* GlyphPart() const;
    // The part applied to the control by the last LoadSkin (null without item).
    TSkinItemPart* AppliedPart() const { return m_appliedPart; }

    // The drop-down button: the right SM_CXHSCROLL pixels inset by SM_CXEDGE at top and bottom,
    // moved left by SM_CXEDGE, one pixel wider to the left. In screen coordinates when asked.
    TRect GetButtonRect(bool screen = false) const;
    // The client rectangle inset by the edges, less the button's width at the right.
    TRect GetEditRect() const;
    bool ButtonHot() const { return m_buttonHot; }
    // Stores the flag; a change repaints the button alone for csDropDown, else the whole face.
    void SetButtonHot(bool value);
    void SetStyle(TComboBoxStyle value) override;

protected:
    // Paints the face from the skin through the fade animator when the item is bound.
    virtual void PaintSkin(TCanvas* canvas);
    void PaintFrame(TCanvas* canvas);
    void PaintButton(TCanvas* canvas);
    void PaintContent(TCanvas* canvas, const TRect& rect);
    void PaintWindow(HDC dc) override;
    void Loaded() override;
    void CreateWnd() override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void KeyDown(WORD& key, TShiftState shift) override;
    void KeyPress(char16_t& key) override;
    void CloseUp() override;
    void DoEnter() override;
    void DoExit() override;
    void Dispatch(TMessage& message) override;

private:
    TSkinItemState* StateOf(TSkinItemPart* part) const;
    TSkinItemPart* PartOfRole(int layoutA, int layoutB) const;
    // The edit child's colours: transparent over the frame for Color clNone when skinned.
    void ApplyEditorColours();
    void ApplyReadOnly();
    // Gives the present list the skinned bars, with the grip when EnableResizing.
    void AttachListBars();

    QString m_skinName = kDefaultSkinName;
    TSkinItem* m_item = nullptr;
    TSkinItemPart* m_appliedPart = nullptr;
    std::unique_ptr<TControlSkinFadeAnimator> m_fade;
    std::unique_ptr<TNCScrollBar> m_scrollBars;
    TFormBorderStyle m_borderStyle = bsSingle;
    bool m_layoutB = false;
    bool m_buttonHot = false;
    bool m_hideFocusCues = false;
    bool m_enableResizing = false;
    bool m_noIntegralHeight = true;
    bool m_readOnly = false;
};

// The combo box form files create.
class TKQComboBox : public TKQCustomComboBox {
    Q_OBJECT
    Q_PROPERTY(QString SkinName READ SkinName WRITE SetSkinName)
    Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)
    Q_PROPERTY(bool EnableResizing READ EnableResizing WRITE SetEnableResizing)
    Q_PROPERTY(bool NoIntegralHeight READ NoIntegralHeight WRITE SetNoIntegralHeight)
    Q_PROPERTY(VclForms::TFormBorderStyle BorderStyle READ BorderStyle WRITE SetBorderStyle)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
public:
    using TKQCustomComboBox::TKQCustomComboBox;
};

// Registers TKQComboBox for form files (once).
void RegisterKQComboBox();
