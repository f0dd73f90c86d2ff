// TKQSkinButton: the skinned speed button of tool bars, page tabs, player controls and the main
// window's caption bar. A windowless control that draws a main skin part (its state chosen by
// enabled, hot and the pressed look), an optional glyph (a picture, else a glyph skin part) and
// its caption, through a fade animator. It keeps the speed button's Down / GroupIndex /
// AllowAllUp behaviour; staying down after a click is switched on by Exclusive (a toggle
// without a group, radio-like within one). Buttons of one group under one parent hear each
// other through CM_BUTTONPRESSED (WParam the group index, LParam the button that went down).
//
// Also here: the caption drawing both skin buttons share, and the vertical alignment values.
#pragma once

#include <QString>
#include <memory>

#include "kqcontrols/KQButtonText.h"
#include "kqcontrols/KQCommon.h"
#include "kqcontrols/KQSkinAnimator.h"
#include "kqcontrols/KQSkinPart.h"
#include "vcl/Controls.h"
#include "vcl/Graphics.h"
#include "vcl/StdCtrls.h"

// The DrawText flags of a button caption: word break with `wordWrap`, tabs expanded, and the
// horizontal and vertical alignment.
UINT ButtonTextFlags(bool wordWrap, TAlignment alignment, TVerticalAlignment verticalAlignment);

// Draws (or, with DT_CALCRECT in `flags`, measures into `rect`) a button caption in the canvas's
// font with a clear brush. Measuring an empty caption or a lone "&" measures it with a blank
// added; tab expansion is dropped; with `wordWrap` the caption loses its last word (up to the
// last blank or tab) while it measures taller than the rectangle and than one line.
void DrawButtonCaption(TCanvas* canvas, QString caption, TRect& rect, UINT flags, bool wordWrap);

// Makes TKQSkinButton and TAssociateSkinButton known to form files.
void RegisterSkinButtonClasses();

// Whether `key` is the accelerator ("&x", case ignored) of the caption.
bool IsCaptionAccel(char16_t key, const QString& caption);

class TKQSkinButton : public TGraphicControl {
    Q_OBJECT
    Q_PROPERTY(QString SkinName READ SkinName WRITE SetSkinName)
    Q_PROPERTY(QString GlyphSkinName READ GlyphSkinName WRITE SetGlyphSkinName)
    Q_PROPERTY(KQCommon::TKQButtonLayout Layout READ Layout WRITE SetLayout)
    Q_PROPERTY(VclStd::TAlignment Alignment READ Alignment WRITE SetAlignment)
    Q_PROPERTY(KQButtons::TVerticalAlignment VerticalAlignment READ VerticalAlignment WRITE
                   SetVerticalAlignment)
    Q_PROPERTY(int Margin READ Margin WRITE SetMargin)
    Q_PROPERTY(int Spacing READ Spacing WRITE SetSpacing)
    Q_PROPERTY(int DownOffset READ DownOffset WRITE SetDownOffset)
    Q_PROPERTY(bool WordWrap READ WordWrap WRITE SetWordWrap)
    Q_PROPERTY(bool ThemedFrame READ ThemedFrame WRITE SetThemedFrame)
    Q_PROPERTY(bool Stretch READ Stretch WRITE SetStretch)
    Q_PROPERTY(int GroupIndex READ GroupIndex WRITE SetGroupIndex)
    Q_PROPERTY(bool Down READ Down WRITE SetDown)
    Q_PROPERTY(bool AllowAllUp READ AllowAllUp WRITE SetAllowAllUp)
    Q_PROPERTY(bool Exclusive READ Exclusive WRITE SetExclusive)
public:
    // The speed button's states.
    enum TButtonState { bsUp = 0, bsDisabled = 1, bsDown = 2, bsExclusive = 3 };

    explicit TKQSkinButton(TComponent* owner);
    ~TKQSkinButton() override;

    QString SkinName() const { return m_main.GetSkinName(); }
    void SetSkinName(const QString& value);
    bool IsSkinNameStored() const { return !SkinName().isEmpty(); }
    QString GlyphSkinName() const { return m_glyphPart.GetSkinName(); }
    void SetGlyphSkinName(const QString& value);
    bool IsGlyphSkinNameStored() const { return !GlyphSkinName().isEmpty(); }
    // The glyph picture (made on first use); drawn before the glyph part.
    TPicture* Glyph();
    TKQButtonLayout Layout() const { return m_layout; }
    void SetLayout(TKQButtonLayout value);
    TAlignment Alignment() const { return m_alignment; }
    void SetAlignment(TAlignment value);
    TVerticalAlignment VerticalAlignment() const { return m_verticalAlignment; }
    void SetVerticalAlignment(TVerticalAlignment value);
    int Margin() const { return m_margin; }
    // Values below -1 are ignored.
    void SetMargin(int value);
    int Spacing() const { return m_spacing; }
    void SetSpacing(int value);
    int DownOffset() const { return m_downOffset; }
    void SetDownOffset(int value);
    bool WordWrap() const { return m_wordWrap; }
    void SetWordWrap(bool value);
    bool ThemedFrame() const { return m_themedFrame; }
    void SetThemedFrame(bool value);
    bool Stretch() const { return m_stretch; }
    void SetStretch(bool value);
    int GroupIndex() const { return m_groupIndex; }
    void SetGroupIndex(int value);
    bool Down() const { return m_down; }
    void SetDown(bool value);
    bool AllowAllUp() const { return m_allowAllUp; }
    void SetAllowAllUp(bool value);
    bool Exclusive() const { return m_exclusive; }
    void SetExclusive(bool value) { m_exclusive = value; }

    TButtonState State() const { return m_state; }
    bool Hot() const { return m_hot; }
    bool StretchMainState() const { return m_stretchMainState; }
    const TControlSkinPart& MainPart() const { return m_main; }
    const TControlSkinPart& GlyphPart() const { return m_glyphPart; }

    // Resolves the main part and applies it to the button; a FillMode of none or stretch turns
    // drawing the main state stretched off or on. The button is transparent without a main part,
    // with a colour-key or alpha part, or while the main state is not stretched. Repaints.
    void ApplySkin();
    // Resolves the glyph part, applies it to the button and takes Stretch from its FillMode
    // (none or stretch). Repaints.
    void ApplyGlyphSkin();
    void Loaded() override;
    // The glyph's size: the picture's, else the glyph part's state 0; 0 x 0 without either.
    TSize GetGlyphSize();
    // Where the last paint put the caption (before its shadow's offset; empty without caption).
    TRect LastCaptionRect() const { return m_lastCaptionRect; }

protected:
    void Paint() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseEnter() override;
    void MouseLeave() override;
    void Dispatch(TMessage& message) override;

    void SetHot(bool value);
    void SetState(TButtonState value);
    // Whether the look changes with the mouse: enabled, and a themed frame without main part or
    // a main or glyph part with more than one state.
    bool IsHoverSensitive() const;
    // Tells the other buttons of the group that this one went down.
    void UpdateExclusive();
    UINT TextFlags() const;
    // Places glyph and caption; `textRect` gets the caption's measured size at its place.
    void CalcLayout(bool pressedLook, TPoint& glyphPos, TRect& textRect);
    void DrawGlyph(const TPoint& pos);
    void DrawCaption(TRect& rect, UINT flags);

private:
    bool Inside(int x, int y) const;
    void ButtonPressed(TMessage& message);
    void Changed();
    void GlyphChanged(TObject* sender);

    TControlSkinPart m_main;
    TControlSkinPart m_glyphPart;
    std::unique_ptr<TPicture> m_glyph;
    std::unique_ptr<TControlSkinFadeAnimator> m_fade;
    TKQButtonLayout m_layout = blGlyphLeft;
    TAlignment m_alignment = taCenter;
    TVerticalAlignment m_verticalAlignment = taVerticalCenter;
    int m_margin = 4;
    int m_spacing = 4;
    int m_downOffset = 1;
    bool m_wordWrap = false;
    bool m_themedFrame = false;
    bool m_stretch = true;
    int m_groupIndex = 0;
    bool m_down = false;
    bool m_allowAllUp = false;
    bool m_exclusive = false;
    TButtonState m_state = bsUp;
    bool m_hot = false;
    bool m_dragging = false;
    bool m_stretchMainState = false;
    TRect m_lastCaptionRect{0, 0, 0, 0};
};
