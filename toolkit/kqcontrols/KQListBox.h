// TKQListBox: the platform's list box with skinned scroll bars and a frame colour of its own, for
// the video-standard country list.
//
// Its border is the two-pixel band round the rows. bsSingle with Ctl3D on is the platform's
// sunken edge; bsSingle with Ctl3D off is flat: the outer ring in BorderColor (the window-frame
// colour for clNone) and the inner ring in Color; bsNone fills the band with Color. Printed with
// the non-client part asked for (WM_PRINT with PRF_NONCLIENT), the band is framed in BorderColor
// with Color inside it (unless Color is clNone or clWindowFrame), whatever the style.
//
// The scroll bars (the vertical one for rows that do not fit, the horizontal one for rows wider
// than the box, ScrollWidth) are the window's own bars, painted from the skin by the list box's
// TNCScrollBar (ScrollBar) once the window exists.
#pragma once

#include <memory>

#include "kqcontrols/KQNCScrollBar.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

class TKQListBox : public TListBox {
    Q_OBJECT
    Q_PROPERTY(TNCScrollBar* ScrollBar READ ScrollBar WRITE SetScrollBar)
    Q_PROPERTY(TColor BorderColor READ BorderColor WRITE SetBorderColor)
    Q_PROPERTY(VclForms::TFormBorderStyle BorderStyle READ BorderStyle WRITE SetBorderStyle)
public:
    explicit TKQListBox(TComponent* owner);
    ~TKQListBox() override;

    // The skinned bars (made with the list box over the global skin engine).
    TNCScrollBar* ScrollBar() const { return m_scrollBar.get(); }
    // Copies the bars' settings (Enabled, AddSizeGrid, SkinName, SizeGridSkinName).
    void SetScrollBar(TNCScrollBar* value) { m_scrollBar->Assign(value); }
    using TWinControl::ScrollBar;

    TColor BorderColor() const { return m_borderColor; }
    // Stores the colour; a list box whose window exists redraws its frame.
    void SetBorderColor(TColor value);
    // Form files keep BorderColor only when it is not the window-frame colour.
    Q_INVOKABLE bool IsBorderColorStored() const { return m_borderColor != clWindowFrame; }
    // bsSingle (the default) or bsNone; other styles count as bsSingle.
    TFormBorderStyle BorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(TFormBorderStyle value);
    // Form files keep BorderStyle only when it is bsNone.
    Q_INVOKABLE bool IsBorderStyleStored() const { return m_borderStyle == bsNone; }

    // Whether the list box draws the flat BorderColor frame (bsSingle, Ctl3D off).
    bool DrawsFlatBorder() const { return m_borderStyle != bsNone && !Ctl3D(); }

protected:
    // Making the window binds the skinned bars to it (the live thumb: dragging scrolls).
    void CreateWnd() override;
    void PaintWindow(HDC dc) override;

    BEGIN_MESSAGE_MAP
    MESSAGE_HANDLER(WM_PRINTCLIENT, mfWindow, WMPrintClient)
    MESSAGE_HANDLER(CM_CTL3DCHANGED, mfWindow, CMCtl3DChanged)
    END_MESSAGE_MAP(TListBox)

private:
    void WMPrintClient(TMessage& message);
    void CMCtl3DChanged(TMessage& message);

    std::unique_ptr<TNCScrollBar> m_scrollBar;
    TColor m_borderColor = clWindowFrame;
    TFormBorderStyle m_borderStyle = bsSingle;
};

// Registers TKQListBox for form files (once).
void RegisterKQListBox();
