// TKQCheckBox: the skinned check box, and TKQCheckControl, what it shares with the skinned radio
// button (KQRadioButton.h). The mark comes from the skin item ("CheckBox" by default): part id 0
// is the checked look, part id 1 the unchecked look, each in the state of (enabled, hot = mouse
// in the client area, pressed), drawn at its natural size and played by a frame animator; without
// the item the classic 13 x 13 mark is drawn. The caption lies beside the mark (right of it for
// taRightJustify, left of it for taLeftJustify), both placed vertically by Layout. The control
// fades between its normal and hot looks and, with AutoSize, sizes itself to mark and caption.
//
// Checked only stores and repaints; a click (mouse release, Space) toggles the check box and then
// fires OnClick, and its caption's accelerator toggles it without OnClick.
#pragma once

#include <QString>
#include <memory>

#include "kqcontrols/KQCommon.h"
#include "kqcontrols/KQSkinAnimator.h"
#include "vcl/StdCtrls.h"

class TSkinItem;

class TKQCheckControl : public TButtonControl {
    Q_OBJECT
    Q_PROPERTY(QString SkinName READ SkinName WRITE SetSkinName)
    Q_PROPERTY(bool Checked READ Checked WRITE SetChecked)
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE SetAutoSize)
    Q_PROPERTY(VclStd::TAlignment Alignment READ Alignment WRITE SetAlignment)
    Q_PROPERTY(VclStd::TTextLayout Layout READ Layout WRITE SetLayout)
    Q_PROPERTY(int Spacing READ Spacing WRITE SetSpacing)
    Q_PROPERTY(bool WordWrap READ WordWrap WRITE SetWordWrap)
    Q_PROPERTY(bool Shadow READ Shadow WRITE SetShadow)
    Q_PROPERTY(TColor ShadowColor READ ShadowColor WRITE SetShadowColor)
    Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)

public:
    ~TKQCheckControl() override;

    // The skin item's name, optionally with a part id, which is kept but not used for drawing.
    QString SkinName() const { return m_skinName; }
    void SetSkinName(const QString& value);
    // Whether form files keep SkinName (the classes' own rules).
    virtual bool IsSkinNameStored() const = 0;
    bool Checked() const { return m_checked; }
    virtual void SetChecked(bool value);

    // Shadows the control's AutoSize: on by default, sizing by AdjustBounds.
    bool AutoSize() const { return m_autoSize; }
    void SetAutoSize(bool value) override { SetSizing(m_autoSize, value); }
    TAlignment Alignment() const { return m_alignment; }
    void SetAlignment(TAlignment value) { SetSizing(m_alignment, value); }
    TTextLayout Layout() const { return m_layout; }
    void SetLayout(TTextLayout value) { SetSizing(m_layout, value); }
    int Spacing() const { return m_spacing; }
    void SetSpacing(int value) { SetSizing(m_spacing, value); }
    bool WordWrap() const { return m_wordWrap; }
    void SetWordWrap(bool value) { SetSizing(m_wordWrap, value); }
    bool Shadow() const { return m_shadow; }
    void SetShadow(bool value);
    TColor ShadowColor() const { return m_shadowColor; }
    void SetShadowColor(TColor value);
    // The parent painted behind the control (ParentBackground).
    bool Transparent() const { return ParentBackground(); }
    void SetTransparent(bool value) { SetParentBackground(value); }

    // Finds the skin item by name and applies its first part to the control (position, size,
    // colour, Enabled, Visible, font); the check box also re-sizes. Repaints.
    void ApplySkin();
    // With AutoSize and not while read from a form: mark and caption size the control.
    void AdjustBounds();
    // The mark's size; unless measuring, draws it in `rect`.
    TSize DrawCheck(const TRect& rect, bool measureOnly);
    // The caption in `rect` (disabled grey, or with its shadow), then the focus rectangle.
    void DrawCaption(const TRect& rect, UINT flags);

    // Applies the skin again once read from a form file.
    void Loaded() override;
    TSkinItem* SkinItem() const { return m_item; }
    bool MouseInClient() const { return m_mouseInClient; }
    bool HideFocus() const { return m_hideFocus; }
    // Where the last paint put the mark and the caption text.
    TRect LastMarkRect() const { return m_lastMarkRect; }
    TRect LastCaptionRect() const { return m_lastCaptionRect; }

protected:
    // `skinName` is the class's default item; `skinSizes`: applying the skin re-sizes.
    TKQCheckControl(TComponent* owner, const QString& skinName, bool skinSizes);

    void CreateWnd() override;
    void Paint() override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void KeyDown(WORD& key, TShiftState shift) override;
    void KeyUp(WORD& key, TShiftState shift) override;
    void DoExit() override;
    // The mark without skin item.
    virtual void DrawPlatformMark(HDC dc, const TRect& rect) = 0;
    // Space released after it pressed the control.
    virtual void SpaceReleased() = 0;
    UINT TextFlags();
    void StopFade();

private:
    template <class T>
    void SetSizing(T& field, T value) {
        if (field == value) return;
        field = value;
        AdjustBounds();
        Invalidate();
    }
    void SetMouseInClient(bool value);
    // Where an element of `size` starts vertically by Layout.
    int PlaceVertically(int size) const;
    void CMMouseEnter(TMessage& message);
    void CMMouseLeave(TMessage& message);
    void CMEnabledChanged(TMessage& message);
    void CMFontChanged(TMessage& message);
    void CMTextChanged(TMessage& message);
    void CMSkinChanged(TMessage& message);
    void WMUpdateUIState(TMessage& message);

    QString m_skinName;
    TSkinItem* m_item = nullptr;
    bool m_skinSizes;
    bool m_checked = false;
    bool m_autoSize = true;
    TAlignment m_alignment = taRightJustify;
    TTextLayout m_layout = tlCenter;
    int m_spacing = 4;
    bool m_wordWrap = false;
    bool m_shadow = false;
    TColor m_shadowColor = clNone;
    bool m_hideFocus;
    bool m_mouseInClient = false;
    std::unique_ptr<TControlSkinFrameAnimator> m_markAnimator;
    std::unique_ptr<TControlSkinFadeAnimator> m_fade;
    TRect m_lastMarkRect{0, 0, 0, 0};
    TRect m_lastCaptionRect{0, 0, 0, 0};

    BEGIN_MESSAGE_MAP
    MESSAGE_HANDLER(CM_MOUSEENTER, mfWindow, CMMouseEnter)
    MESSAGE_HANDLER(CM_MOUSELEAVE, mfWindow, CMMouseLeave)
    MESSAGE_HANDLER(CM_ENABLEDCHANGED, mfWindow, CMEnabledChanged)
    MESSAGE_HANDLER(CM_FONTCHANGED, mfWindow, CMFontChanged)
    MESSAGE_HANDLER(CM_TEXTCHANGED, mfWindow, CMTextChanged)
    MESSAGE_HANDLER(CM_SKINCHANGED, mfToolkit, CMSkinChanged)
    MESSAGE_HANDLER(WM_UPDATEUISTATE, mfWindow, WMUpdateUIState)
    END_MESSAGE_MAP(TButtonControl)
};

class TKQCheckBox : public TKQCheckControl {
    Q_OBJECT
public:
    static inline const QString kDefaultSkinName = QStringLiteral("CheckBox");

    explicit TKQCheckBox(TComponent* owner);
    // Kept when the item name is not "CheckBox".
    bool IsSkinNameStored() const override;
    // Inverts Checked, then fires OnClick.
    void Click() override;

protected:
    // Inverts Checked.
    void Toggle() override;
    // Focuses the box and inverts Checked, without OnClick.
    void AccelPressed() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void DrawPlatformMark(HDC dc, const TRect& rect) override;
    void SpaceReleased() override { Click(); }
};

// Makes TKQCheckBox known to form files by name.
void RegisterKQCheckBox();
