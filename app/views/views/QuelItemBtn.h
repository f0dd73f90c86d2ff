// TQuelItemBtn: an overlay button of a board cell (a theme board item or a storyboard cell). The
// button keeps its rectangle, tag and mouse state; everything else it asks of the control that
// holds it with WM_ITEMNOTIFY (family mfPrivate, the tag in LParam): whether it may show
// (wParam 1, answer 1 = yes), that it was clicked (wParam 2) and which skin part draws it
// (wParam 3, answer a TSkinItemPart* or 0).
#pragma once

#include <QPoint>
#include <QString>
#include <memory>
#include <vector>

#include "vcl/Controls.h"

class TSkinItem;
class TSkinItemPart;

inline constexpr UINT WM_ITEMNOTIFY = 2024;
// Posted by a storyboard or a resource view to itself (family mfPrivate) once per burst of
// selection changes.
inline constexpr UINT WM_SELECTIONCHANGED = 1125;
inline constexpr WPARAM kItemNotifyVisible = 1;
inline constexpr WPARAM kItemNotifyClick = 2;
inline constexpr WPARAM kItemNotifyPartId = 3;

// Text colours of board cells and their buttons: light on dark (selected, pressed) and dark.
inline constexpr TColor kQuelLightText = TColor(0x00F3EEE7);  // RGB(231, 238, 243)
inline constexpr TColor kQuelDarkText = TColor(0x00444444);   // RGB(68, 68, 68)

// Draws one line of `text` in `rect` with the canvas's font (DT_ flags): transparent, in `color`.
void DrawLineText(TCanvas* canvas, const TRect& rect, const QString& text, TColor color,
                  UINT format);
// Draws one line of `text` in `rect` (DT_ alignment flags): transparent, bold, in `color`, with
// an ellipsis when too long.
void DrawQuelText(TCanvas* canvas, const TRect& rect, const QString& text, TColor color,
                  UINT alignment);

class TQuelItemBtn : public TObject {
public:
    TQuelItemBtn(TControl* owner, const TRect& rect, int tag);

    TControl* Owner = nullptr;
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    int Tag = 0;
    bool Pressed = false;  // the left button went down on it and has not come up yet
    bool Hot = false;      // the mouse is over it
    int State = 0;         // 0 normal, 2 pressed with the mouse inside

    TRect BoundsRect() const { return TRect{Left, Top, Right, Bottom}; }
    // The rectangle as shown: empty when the owner does not let the button show.
    TRect ShownRect() const;
    // Where the button's text goes (one line, bold, centred, cut with an ellipsis): its
    // rectangle 2 pixels in from either side, 4 pixels lower.
    TRect TextRect() const;
    // The skin part the owner draws the button with, or null.
    TSkinItemPart* SkinPart() const;
    // Paints the face, then `text` when not empty, on the owner's canvas.
    void Paint(TCanvas* canvas, const QString& text) const;
    // Notifies the owner of a click.
    void Clicked() const;
};

// The overlay buttons of one cell, owned by it.
using TQuelItemBtns = std::vector<std::unique_ptr<TQuelItemBtn>>;
// Whether the rectangle holds the point (right and bottom edges outside).
bool QuelRectHolds(const TRect& rect, QPoint point);
// The first button whose shown rectangle holds the point (cell coordinates), or null.
TQuelItemBtn* QuelButtonAt(const TQuelItemBtns& buttons, QPoint point);
bool AnyQuelButtonPressed(const TQuelItemBtns& buttons);
// The mouse moved to `point`: a button under it turns hot, one it left cools unless held, and a
// held button shows pressed only while the mouse is over it.
void TrackQuelButtons(const TQuelItemBtns& buttons, QPoint point);
// A left release at `point`: the held button lets go and reports its click when released over
// itself. Whether a button was held.
bool ReleaseQuelButtons(const TQuelItemBtns& buttons, QPoint point);

// What the cells of both boards share (a storyboard cell and a theme board item): the overlay
// buttons and the answers to their questions, the selected and hot flags, a press on a button and
// the mouse's coming and going. A cell says whether a button shows, what its click does and which
// skin part draws it.
class TQuelCell : public TGraphicControl {
public:
    TQuelItemBtn* AddButton(const TRect& rect, int tag);
    int ButtonCount() const { return int(m_buttons.size()); }
    TQuelItemBtn* Buttons(int index) const { return m_buttons.at(std::size_t(index)).get(); }
    // The first button whose shown rectangle holds the point (cell coordinates), or null.
    TQuelItemBtn* ButtonAt(QPoint point) const;

    bool Selected() const { return m_selected; }
    bool Hot() const { return m_hot; }

protected:
    TQuelCell();

    virtual bool ButtonVisible(int tag) = 0;
    virtual void ButtonClicked(int tag) = 0;
    // The skin part the button draws with, or null.
    virtual TSkinItemPart* ButtonPart(int tag) = 0;
    // The part `index` of the board's skin item, or null (no item, or -1).
    static TSkinItemPart* BoardPart(TSkinItem* item, int index);

    // A press at `point` on a button: a left press holds it. Whether a button was there.
    bool PressButtonAt(TMouseButton button, QPoint point);
    void MouseEnter() override;
    void MouseLeave() override;

    BEGIN_MESSAGE_MAP
    MESSAGE_HANDLER(WM_ITEMNOTIFY, mfPrivate, WMItemNotify)
    END_MESSAGE_MAP(TGraphicControl)

    TQuelItemBtns m_buttons;
    bool m_selected = false;
    bool m_hot = false;

private:
    void WMItemNotify(TMessage& message);
};
