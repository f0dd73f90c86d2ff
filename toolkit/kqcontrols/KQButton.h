// TKQCustomButton and TKQButton: the push button of every skinned form and dialog. It draws its
// face from a skin part ("Button" by default, or "Item(N)"), with an optional glyph (a picture, or
// a second skin part) beside its caption, both placed by CalcButtonLayout; without a resolved part
// it draws the classic push button. It keeps the stock button's behaviour for focus, Space, the
// caption's accelerator, Default (Enter), Cancel (Esc) and ModalResult.
//
// The look follows the skin state of (enabled, hot = mouse in the client area, focused = Focused
// or Default, pressed = pressed under the mouse) and fades between the normal and the hot look
// through a fade animator. Pressing the mouse and leaving the button clears the pressed look;
// coming back shows the button unpressed.
//
// The skin parts are resolved at construction, on Loaded, when a skin name changes and on
// CM_SKINCHANGED (a skin reload or a language change).
#pragma once

#include <QString>
#include <memory>

#include "kqcontrols/KQButtonText.h"
#include "kqcontrols/KQCommon.h"
#include "kqcontrols/KQSkinAnimator.h"
#include "kqcontrols/KQSkinPart.h"
#include "vcl/StdCtrls.h"

class TKQCustomButton : public TButton {
    Q_OBJECT
    Q_PROPERTY(QString SkinName READ SkinName WRITE SetSkinName)
    Q_PROPERTY(QString GlyphSkinName READ GlyphSkinName WRITE SetGlyphSkinName)
    Q_PROPERTY(KQCommon::TKQButtonLayout Layout READ Layout WRITE SetLayout)
    Q_PROPERTY(VclStd::TAlignment Alignment READ Alignment WRITE SetAlignment)
    Q_PROPERTY(KQButtons::TVerticalAlignment VerticalAlignment READ VerticalAlignment WRITE
                   SetVerticalAlignment)
    Q_PROPERTY(int Margin READ Margin WRITE SetMargin)
    Q_PROPERTY(int Spacing READ Spacing WRITE SetSpacing)
    Q_PROPERTY(bool DownOffset READ DownOffset WRITE SetDownOffset)
    Q_PROPERTY(bool ShowFocusRect READ ShowFocusRect WRITE SetShowFocusRect)
    Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)

public:
    static inline const QString kDefaultSkinName = QStringLiteral("Button");

    explicit TKQCustomButton(TComponent* owner);
    ~TKQCustomButton() override;

    // The main part's skin name; form files keep it only when it is not "Button"
    // (IsSkinNameStored).
    QString SkinName() const { return m_skin.GetSkinName(); }
    void SetSkinName(const QString& value);
    bool IsSkinNameStored() const { return SkinName() != kDefaultSkinName; }
    QString GlyphSkinName() const { return m_glyphSkin.GetSkinName(); }
    void SetGlyphSkinName(const QString& value);

    // The glyph picture, which goes before the glyph part. Assigning a non-empty picture copies
    // it; assigning none or an empty one clears it.
    TPicture* Glyph() const { return m_glyph.get(); }
    void SetGlyph(const TPicture* value);

    TKQButtonLayout Layout() const { return m_layout; }
    void SetLayout(TKQButtonLayout value) { SetValue(m_layout, value); }
    TAlignment Alignment() const { return m_alignment; }
    void SetAlignment(TAlignment value) { SetValue(m_alignment, value); }
    TVerticalAlignment VerticalAlignment() const { return m_verticalAlignment; }
    void SetVerticalAlignment(TVerticalAlignment value) { SetValue(m_verticalAlignment, value); }
    int Margin() const { return m_margin; }
    void SetMargin(int value) { SetValue(m_margin, value); }
    int Spacing() const { return m_spacing; }
    void SetSpacing(int value) { SetValue(m_spacing, value); }
    bool DownOffset() const { return m_downOffset; }
    void SetDownOffset(bool value) { SetValue(m_downOffset, value); }
    bool ShowFocusRect() const { return m_showFocusRect; }
    void SetShowFocusRect(bool value) { SetValue(m_showFocusRect, value); }
    // The parent painted behind the button (ParentBackground).
    bool Transparent() const { return ParentBackground(); }
    void SetTransparent(bool value) { SetParentBackground(value); }

    // Resolve the main (glyph) part and apply it to the button, then repaint. A resolved main
    // part with key or alpha transparency makes the button transparent.
    void ApplySkin();
    void ApplyGlyphSkin();
    // Whether hot and pressed change the look: enabled, and either no main part or a main or
    // glyph part with more than one state.
    bool IsHoverSensitive() const;
    bool MouseInClient() const { return m_mouseInClient; }
    // The parts as resolved (null when the skin has none).
    // Applies the skin again once read from a form file.
    void Loaded() override;
    TSkinItemPart* SkinPart() const { return m_skin.Part; }
    TSkinItemPart* GlyphPart() const { return m_glyphSkin.Part; }
    // Where the last paint put the caption and the glyph (empty when there was none).
    TRect LastCaptionRect() const { return m_lastCaptionRect; }
    TRect LastGlyphRect() const { return m_lastGlyphRect; }

protected:
    void CreateWnd() override;
    void Paint() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    // The glyph picture's size, else the size of the glyph part's state 0, else 0 x 0.
    TSize GetGlyphSize() const;
    void DrawGlyph(int x, int y);
    // The classic push button over the client area; a disabled button's caption turns grey.
    void DrawPlatformFrame(bool pressed, bool hot);
    UINT TextFlags();
    // The caption in the canvas font's colour.
    void DrawCaption(const TRect& rect, UINT flags);

private:
    template <class T>
    void SetValue(T& field, T value) {
        if (field == value) return;
        field = value;
        Invalidate();
    }
    void SetMouseInClient(bool value);
    void StopFade();
    void PaintFace(bool hot);
    void CMMouseEnter(TMessage& message);
    void CMMouseLeave(TMessage& message);
    void CMEnabledChanged(TMessage& message);
    void CMTextChanged(TMessage& message);
    void CMDialogKey(TMessage& message);
    void CMSkinChanged(TMessage& message);
    void WMUpdateUIState(TMessage& message);
    void GlyphChanged(TObject* sender);

    TControlSkinPart m_skin;
    TControlSkinPart m_glyphSkin;
    std::unique_ptr<TPicture> m_glyph;
    std::unique_ptr<TControlSkinFadeAnimator> m_fade;
    TKQButtonLayout m_layout = blGlyphLeft;
    TAlignment m_alignment = taCenter;
    TVerticalAlignment m_verticalAlignment = taVerticalCenter;
    int m_margin = 4;
    int m_spacing = 4;
    bool m_downOffset = true;
    bool m_showFocusRect = false;
    bool m_mouseInClient = false;
    TColor m_shadowColor = clNone;
    TRect m_lastCaptionRect{0, 0, 0, 0};
    TRect m_lastGlyphRect{0, 0, 0, 0};

    BEGIN_MESSAGE_MAP
    MESSAGE_HANDLER(CM_MOUSEENTER, mfWindow, CMMouseEnter)
    MESSAGE_HANDLER(CM_MOUSELEAVE, mfWindow, CMMouseLeave)
    MESSAGE_HANDLER(CM_ENABLEDCHANGED, mfWindow, CMEnabledChanged)
    MESSAGE_HANDLER(CM_TEXTCHANGED, mfWindow, CMTextChanged)
    MESSAGE_HANDLER(CM_DIALOGKEY, mfWindow, CMDialogKey)
    MESSAGE_HANDLER(CM_SKINCHANGED, mfToolkit, CMSkinChanged)
    MESSAGE_HANDLER(WM_UPDATEUISTATE, mfWindow, WMUpdateUIState)
    END_MESSAGE_MAP(TButton)
};

// The published push button form files create.
class TKQButton : public TKQCustomButton {
    Q_OBJECT
public:
    explicit TKQButton(TComponent* owner);
};

// Makes TKQButton known to form files by name.
void RegisterKQButton();
