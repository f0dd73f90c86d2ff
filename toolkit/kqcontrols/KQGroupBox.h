// TKQCustomGroupBox and TKQGroupBox: the platform's group box with its frame drawn from a skin
// part (default "GroupBox"; state by enabled and the mouse over it), the caption 8 pixels from
// the left interrupting it. Without a part the classic frame is drawn: with Ctl3D a highlight
// frame one pixel down and right under a shadow frame, else a window-frame frame. Children lie
// below the height of "0" in the font, inset by 1 pixel (2 with Ctl3D).
#pragma once

#include <QString>

#include "kqcontrols/KQSkinPart.h"
#include "vcl/StdCtrls.h"

class TKQCustomGroupBox : public TGroupBox {
    Q_OBJECT
    Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)
public:
    explicit TKQCustomGroupBox(TComponent* owner);
    ~TKQCustomGroupBox() override;

    QString SkinName() const { return m_part.GetSkinName(); }
    // A different name is taken apart into item and part id and applied.
    void SetSkinName(const QString& value);
    // Stored when the item is not "GroupBox" or a part id is given.
    bool IsSkinNameStored() const;
    bool Transparent() const { return ParentBackground(); }
    void SetTransparent(bool value) { SetParentBackground(value); }
    bool Hot() const { return m_hot; }
    const TControlSkinPart& SkinPart() const { return m_part; }
    // Where the last paint drew the caption; empty without a caption.
    TRect LastCaptionRect() const { return m_lastCaptionRect; }

    void ApplySkin();

protected:
    void Paint() override;
    void AdjustClientRect(TRect& rect) override;
    void MouseEnter() override;
    void MouseLeave() override;
    void Dispatch(TMessage& message) override;

private:
    // The height of "0" in the control's font.
    int DigitHeight() const;
    void DrawCaptionText(TCanvas* canvas, const TRect& rect);

    TControlSkinPart m_part;
    bool m_hot = false;
    TRect m_lastCaptionRect{};
};

class TKQGroupBox : public TKQCustomGroupBox {
    Q_OBJECT
    Q_PROPERTY(QString SkinName READ SkinName WRITE SetSkinName)
public:
    using TKQCustomGroupBox::TKQCustomGroupBox;
};
