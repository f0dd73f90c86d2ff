// TAssociateSkinButton: the small (16 x 16) windowless button other controls own as a
// sub-component (inside edits and list panes): one skin part stretched over it and a caption;
// without a part, a classic push-button frame (ThemedFrame) and, when set, a caption-bar glyph
// (close, help, maximise, minimise, restore). With RepeatClk, holding a mouse button on it clicks
// again after the double-click time (500 ms) and then every 50 ms, on a window-less timer. It
// paints through a fade animator and never takes the mouse capture.
#pragma once

#include <QString>
#include <memory>

#include "kqcontrols/KQSkinButton.h"
#include "kqcontrols/WndLessTimer.h"

class TAssociateSkinButton : public TGraphicControl {
    Q_OBJECT
    Q_PROPERTY(QString SkinName READ SkinName WRITE SetSkinName)
    Q_PROPERTY(VclStd::TAlignment Alignment READ Alignment WRITE SetAlignment)
    Q_PROPERTY(KQButtons::TVerticalAlignment VerticalAlignment READ VerticalAlignment WRITE
                   SetVerticalAlignment)
    Q_PROPERTY(bool WordWrap READ WordWrap WRITE SetWordWrap)
    Q_PROPERTY(int DownOffset READ DownOffset WRITE SetDownOffset)
    Q_PROPERTY(int Margin READ Margin WRITE SetMargin)
    Q_PROPERTY(bool RepeatClk READ RepeatClk WRITE SetRepeatClk)
    Q_PROPERTY(bool ThemedFrame READ ThemedFrame WRITE SetThemedFrame)
    Q_PROPERTY(TNotifyEvent OnPaint MEMBER OnPaint)
public:
    // The caption-bar glyphs drawn without a skin part.
    enum TFrameGlyph { fgNone, fgClose, fgHelp, fgMaximize, fgMinimize, fgRestore };
    // The first repeat waits the double-click time, the following ones this long.
    static constexpr std::uint32_t kFirstRepeatDelay = 500;
    static constexpr std::uint32_t kRepeatInterval = 50;

    explicit TAssociateSkinButton(TComponent* owner);
    ~TAssociateSkinButton() override;

    QString SkinName() const { return m_part.GetSkinName(); }
    void SetSkinName(const QString& value);
    bool IsSkinNameStored() const { return !SkinName().isEmpty(); }
    TAlignment Alignment() const { return m_alignment; }
    void SetAlignment(TAlignment value);
    TVerticalAlignment VerticalAlignment() const { return m_verticalAlignment; }
    void SetVerticalAlignment(TVerticalAlignment value);
    bool WordWrap() const { return m_wordWrap; }
    void SetWordWrap(bool value);
    int DownOffset() const { return m_downOffset; }
    void SetDownOffset(int value);
    int Margin() const { return m_margin; }
    void SetMargin(int value);
    bool RepeatClk() const { return m_repeatClk; }
    void SetRepeatClk(bool value) { m_repeatClk = value; }
    bool ThemedFrame() const { return m_themedFrame; }
    void SetThemedFrame(bool value);
    int FrameGlyph() const { return m_frameGlyph; }
    // 0 none, 1 close, 2 help, 3 maximise, 4 minimise, 5 restore; others are ignored.
    void SetFrameGlyph(int value);

    bool Hot() const { return m_hot; }
    void SetHot(bool value);
    bool Pressed() const { return m_pressed; }
    // Where the last paint put the caption (empty without caption).
    TRect LastCaptionRect() const { return m_lastCaptionRect; }
    void SetPressed(bool value);
    bool HasSkinPart() const { return m_part.HasPart(); }
    const TControlSkinPart& SkinPart() const { return m_part; }
    // The repeat timer, null until the first press with RepeatClk.
    TKQTimer* RepeatTimer() const { return m_repeatTimer.get(); }

    void ApplySkin();
    // From another TAssociateSkinButton: bounds, hint, caption, Enabled, Visible, hot and
    // pressed, the click, context-popup, mouse and resize events, the skin binding, the frame
    // glyph and ThemedFrame; anything else as the platform assigns.
    void Assign(const TPersistent* source) override;

    TNotifyEvent OnPaint;

protected:
    void Paint() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseEnter() override;
    void MouseLeave() override;
    void Dispatch(TMessage& message) override;
    // A repeat: later ones come every 50 ms; clicks.
    void RepeatTick(TObject* sender);
    UINT TextFlags() const;
    void DrawCaption(TRect& rect, UINT flags);

private:
    void StopRepeat();

    TControlSkinPart m_part;
    std::unique_ptr<TControlSkinFadeAnimator> m_fade;
    std::unique_ptr<TKQTimer> m_repeatTimer;
    TAlignment m_alignment = taCenter;
    TVerticalAlignment m_verticalAlignment = taVerticalCenter;
    bool m_wordWrap = false;
    int m_downOffset = 1;
    int m_margin = 4;
    bool m_repeatClk = false;
    bool m_themedFrame = false;
    int m_frameGlyph = fgNone;
    bool m_hot = false;
    TRect m_lastCaptionRect{0, 0, 0, 0};
    bool m_pressed = false;
};
