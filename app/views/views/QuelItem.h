// TQuelItem: one cell of a theme board (TQuelView): a framed thumbnail, a caption and overlay
// buttons. The cell knows nothing of its data: the picture, the buttons' texts, hints, skin parts
// and visibility, and what a click does, are asked of the board's owner through the board's
// events. Only the thumbnail area answers hit tests; the rest of the cell lets the mouse through.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "views/QuelItemBtn.h"

class TQuelView;

class TQuelItem : public TQuelCell {
    Q_OBJECT
public:
    // A hidden cell of `view` (which owns it through its item list).
    TQuelItem(TQuelView* view, int group);
    ~TQuelItem() override;

    TQuelView* View() const { return m_view; }
    int Group() const { return m_group; }
    // A number no other cell of the process ever had: a queued notice names the cell by it, so
    // a notice for a cell freed meanwhile finds nothing (not another cell at the same address).
    std::uint64_t Serial() const { return m_serial; }
    // The owner's item (not owned).
    TObject* Data = nullptr;

    void SetSelected(bool value);
    // The left button went down on the body (not on a button, not as a double-click).
    bool BodyDragging() const { return m_bodyDragging; }
    QPoint DownPoint() const { return m_down; }
    TQuelItemBtn* HintButton() const { return m_hintButton; }
    // The body is being dragged, the platform's drag runs, or a button is held down.
    bool IsBusy() const;

    // The framed thumbnail area, the picture inside it and the caption below the picture.
    TRect ThumbRect() const;
    TRect PictureRect() const;
    TRect CaptionRect() const;

    // The download circle: a 52 x 52 square centred in `rect`; the board's progress part drawn
    // into it with a pie of `percent` (clamped to 0..100) from twelve o'clock clockwise, or a red
    // frame without the part.
    void DrawProgress(TCanvas* canvas, const TRect& rect, int percent);

protected:
    void Paint() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseLeave() override;
    // Double-clicks are told to the board from MouseDown, where the point is known.
    void DblClick() override {}
    // Button 1 shows always, the others while the mouse is over the cell, each unless the board's
    // owner hides it; the owner answers the rest.
    bool ButtonVisible(int tag) override;
    void ButtonClicked(int tag) override;
    TSkinItemPart* ButtonPart(int tag) override;

    BEGIN_MESSAGE_MAP
    MESSAGE_HANDLER(CM_HITTEST, mfWindow, CMHitTest)
    END_MESSAGE_MAP(TQuelCell)

private:
    void CMHitTest(TMessage& message);
    void HintButtonChanged(TQuelItemBtn* button);

    TQuelView* m_view;
    int m_group;
    std::uint64_t m_serial;
    bool m_bodyDragging = false;
    QPoint m_down;
    TQuelItemBtn* m_hintButton = nullptr;
};
