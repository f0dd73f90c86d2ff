// TKQCustomMemo and TKQMemo: the platform's memo with a frame colour of its own, for the error
// list and the video-site description.
//
// With BorderStyle bsSingle and Ctl3D off the memo has the plain one-pixel border of a flat
// edit (window-frame colour) and, inside it, a one-pixel frame in BorderColor (none for
// clNone, where the memo's Color shows); the text lies inside both. With Ctl3D on, or bsNone,
// it is the platform's memo (sunken edge, or no edge). The frame repaints when BorderColor,
// Ctl3D or the parent's colour changes.
//
// The scroll bars are the memo's text area's bars, painted from the skin by the memo's
// TNCScrollBar (ScrollBar) once the window exists.
#pragma once

#include <memory>

#include "kqcontrols/KQNCScrollBar.h"
#include "vcl/StdCtrls.h"

class TKQCustomMemo : public TMemo {
    Q_OBJECT
    Q_PROPERTY(TNCScrollBar* ScrollBar READ ScrollBar WRITE SetScrollBar)
    Q_PROPERTY(TColor BorderColor READ BorderColor WRITE SetBorderColor)
public:
    explicit TKQCustomMemo(TComponent* owner);
    ~TKQCustomMemo() override;

    // The skinned bars (made with the memo over the global skin engine).
    TNCScrollBar* ScrollBar() const { return m_scrollBar.get(); }
    // Copies the bars' settings (Enabled, AddSizeGrid, SkinName, SizeGridSkinName).
    void SetScrollBar(TNCScrollBar* value) { m_scrollBar->Assign(value); }
    using TWinControl::ScrollBar;

    TColor BorderColor() const { return m_borderColor; }
    // Stores the colour; a memo whose window exists redraws its frame.
    void SetBorderColor(TColor value);
    // Form files keep BorderColor only when it is not the window-frame colour.
    Q_INVOKABLE bool IsBorderColorStored() const { return m_borderColor != clWindowFrame; }

    // Empties the text; only once the memo's window exists (before that it does nothing).
    void Clear();

    // Whether the memo draws the flat border with the BorderColor frame (bsSingle, Ctl3D off).
    bool DrawsFlatBorder() const { return BorderStyle() == bsSingle && !Ctl3D(); }

protected:
    // Making the window binds the skinned bars to the text area's bars.
    void CreateWnd() override;
    void PaintWindow(HDC dc) override;
    void Dispatch(TMessage& message) override;

private:
    std::unique_ptr<TNCScrollBar> m_scrollBar;
    TColor m_borderColor = clWindowFrame;
};

class TKQMemo : public TKQCustomMemo {
    Q_OBJECT
public:
    using TKQCustomMemo::TKQCustomMemo;
};

// Registers TKQMemo for form files (once).
void RegisterKQMemo();
