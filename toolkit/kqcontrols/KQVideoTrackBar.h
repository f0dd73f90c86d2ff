// TKQVideoTrackBar: the seek bar of the players and editors, also their volume slider and the
// media editor's trim bar. A windowless control painted from one skin item (default
// "VideoTrackBar"), its parts taken by list position: 0 the track (state 0 unplayed, state 1
// played), 1 the thumb, 2 and 3 the cut-start and cut-end buttons. Each part's Position gives its
// insets and size; the arithmetic is TrackBarGeometry's. Without a two-state track part the track
// is the plain progress bar over the whole control; a missing thumb, button or track part turns
// its layer (thumb, cut buttons, ticks) off.
//
// Every position change, from code or from the mouse, passes SetPosition: clamped to Min..Max (and
// to the cut range with CutRangeSlide), offered to PreviewPositionChange, which may refuse it,
// then stored with OnChanging. A thumb drag (or a press on the track, which jumps the thumb under
// the mouse) fires OnTrackButtonDown, and at its end OnTrackButtonUp and OnChange even when the
// position did not move. A cut drag keeps the point of the button it gripped under the mouse; it
// fires OnCutButtonDown, OnCutRangeChanging for every stored cut change, and at its end
// OnCutRangeChange when the cut differs from where the drag began, then OnCutButtonUp. Values out
// of order are ignored, never raised.
#pragma once

#include <QString>
#include <optional>

#include "kqcontrols/TrackBarGeometry.h"
#include "vcl/Controls.h"
#include "vcl/Graphics.h"

class TSkinItem;
class TSkinItemPart;
class TKQVideoTrackBar;

namespace KQTrackBars {
Q_NAMESPACE
// How ticks are drawn: always, or each one as OnDrawTick answers.
enum TTickStyle { tkStandard, tkOwnerDraw };
Q_ENUM_NS(TTickStyle)
// Which cut a cut event is about.
enum TCutPointer { cpCutStart, cpCutEnd };
Q_ENUM_NS(TCutPointer)
}  // namespace KQTrackBars

using KQTrackBars::TCutPointer;
using KQTrackBars::TTickStyle;
using enum KQTrackBars::TCutPointer;
using enum KQTrackBars::TTickStyle;

// Asked for every owner-drawn tick with its top point, the tick length and its value; the tick line
// is drawn when it answers true.
using TDrawTickEvent = TMethodEvent<bool(TKQVideoTrackBar*, const TPoint&, int, int)>;
// Offered every new position before it is stored; setting the flag drops the change.
using TPreviewPositionChange = TMethodEvent<void(TObject*, const int, bool&)>;
using TCutChangeEvent = TMethodEvent<void(TKQVideoTrackBar*, TCutPointer)>;

class TKQVideoTrackBar : public TGraphicControl {
    Q_OBJECT
    Q_PROPERTY(QString SkinName READ SkinName WRITE SetSkinName)
    Q_PROPERTY(int Min READ Min WRITE SetMin)
    Q_PROPERTY(int Max READ Max WRITE SetMax)
    Q_PROPERTY(int Position READ Position WRITE SetPosition)
    Q_PROPERTY(bool SlideVisible READ SlideVisible WRITE SetSlideVisible)
    Q_PROPERTY(bool CutRangeSlide READ CutRangeSlide WRITE SetCutRangeSlide)
    Q_PROPERTY(bool ShowCuts READ ShowCuts WRITE SetShowCuts)
    Q_PROPERTY(int CutStartPos READ CutStartPos WRITE SetCutStartPos)
    Q_PROPERTY(int CutEndPos READ CutEndPos WRITE SetCutEndPos)
    Q_PROPERTY(TColor CutRangeColor READ CutRangeColor WRITE SetCutRangeColor)
    Q_PROPERTY(bool ShowTicks READ ShowTicks WRITE SetShowTicks)
    Q_PROPERTY(KQTrackBars::TTickStyle TickStyle READ TickStyle WRITE SetTickStyle)
    Q_PROPERTY(TColor TickColor READ TickColor WRITE SetTickColor)
    Q_PROPERTY(int TickStep READ TickStep WRITE SetTickStep)
    Q_PROPERTY(TDrawTickEvent OnDrawTick MEMBER OnDrawTick)
    Q_PROPERTY(TNotifyEvent OnChanging MEMBER OnChanging)
    Q_PROPERTY(TPreviewPositionChange PreviewPositionChange MEMBER PreviewPositionChange)
    Q_PROPERTY(TNotifyEvent OnChange MEMBER OnChange)
    Q_PROPERTY(TCutChangeEvent OnCutRangeChanging MEMBER OnCutRangeChanging)
    Q_PROPERTY(TCutChangeEvent OnCutRangeChange MEMBER OnCutRangeChange)
    Q_PROPERTY(TNotifyEvent OnCutButtonDown MEMBER OnCutButtonDown)
    Q_PROPERTY(TNotifyEvent OnCutButtonUp MEMBER OnCutButtonUp)
    Q_PROPERTY(TNotifyEvent OnTrackButtonDown MEMBER OnTrackButtonDown)
    Q_PROPERTY(TNotifyEvent OnTrackButtonUp MEMBER OnTrackButtonUp)
public:
    static inline const QString kDefaultSkinName = QStringLiteral("VideoTrackBar");

    // 360 x 24, range 0..100, thumb shown, blue cut line, ticks every value in the button shadow
    // colour; the skin item is looked up.
    explicit TKQVideoTrackBar(TComponent* owner);

    QString SkinName() const { return m_skinName; }
    // A different name drops the resolved item and looks the new one up.
    void SetSkinName(const QString& value);
    // Stored only when it is not "VideoTrackBar".
    Q_INVOKABLE bool IsSkinNameStored() const;

    int Min() const { return m_min; }
    // Ignored above Max or unchanged; raises CutStartPos to the new Min (without event) and
    // re-applies Position.
    void SetMin(int value);
    int Max() const { return m_max; }
    // Ignored below Min or unchanged; lowers CutEndPos to the new Max (without event) and
    // re-applies Position.
    void SetMax(int value);
    int Position() const { return m_position; }
    // Clamps to Min..Max, then with CutRangeSlide raises to CutStartPos and lowers to CutEndPos;
    // a different result is offered to PreviewPositionChange and, unless refused, stored with
    // OnChanging and a repaint.
    void SetPosition(int value);
    bool SlideVisible() const { return m_slideVisible; }
    void SetSlideVisible(bool value);
    bool CutRangeSlide() const { return m_cutRangeSlide; }
    // A change re-applies Position.
    void SetCutRangeSlide(bool value);
    bool ShowCuts() const { return m_showCuts; }
    void SetShowCuts(bool value);
    int CutStartPos() const { return m_cutStart; }
    // Lowered to CutEndPos first; then ignored below Min or unchanged; else stored, Position
    // re-applied and OnCutRangeChanging(cpCutStart) fired.
    void SetCutStartPos(int value);
    int CutEndPos() const { return m_cutEnd; }
    // Raised to CutStartPos first; then ignored above Max or unchanged; else stored, Position
    // re-applied and OnCutRangeChanging(cpCutEnd) fired.
    void SetCutEndPos(int value);
    TColor CutRangeColor() const { return m_cutRangeColor; }
    // clNone hides the line between the cut buttons.
    void SetCutRangeColor(TColor value);
    bool ShowTicks() const { return m_showTicks; }
    void SetShowTicks(bool value);
    TTickStyle TickStyle() const { return m_tickStyle; }
    void SetTickStyle(TTickStyle value);
    TColor TickColor() const { return m_tickColor; }
    void SetTickColor(TColor value);
    int TickStep() const { return m_tickStep; }
    // Only a value above 0 is taken.
    void SetTickStep(int value);

    // Looks the skin item up and takes its parts 0-3 (each null when missing); repaints.
    void LoadSkin();
    TSkinItem* SkinItem() const { return m_item; }
    // The part at list position 0 (track), 1 (thumb), 2 (cut start) or 3 (cut end), or null.
    TSkinItemPart* Part(int index) const;

    // Where the thumb and the cut buttons lie (empty without their part), in client pixels.
    TRect GetThumbRect() const;
    TRect GetCutStartRect() const;
    TRect GetCutEndRect() const;
    // The value a mouse x stands for on thumb drags and track clicks.
    int PositionAtX(int x) const;
    // The value a mouse x stands for on a drag of the cut button of `part` (2 or 3).
    int CutPositionAtX(int part, int x) const;

    bool ThumbHot() const { return m_thumbHot; }
    bool ThumbDragging() const { return m_thumbDragging; }
    bool CutStartHot() const { return m_cutStartHot; }
    bool CutStartDragging() const { return m_cutStartDragging; }
    bool CutEndHot() const { return m_cutEndHot; }
    bool CutEndDragging() const { return m_cutEndDragging; }

    TDrawTickEvent OnDrawTick;
    TNotifyEvent OnChanging;
    TPreviewPositionChange PreviewPositionChange;
    TNotifyEvent OnChange;
    TCutChangeEvent OnCutRangeChanging;
    TCutChangeEvent OnCutRangeChange;
    TNotifyEvent OnCutButtonDown;
    TNotifyEvent OnCutButtonUp;
    TNotifyEvent OnTrackButtonDown;
    TNotifyEvent OnTrackButtonUp;

protected:
    // Design frame, track, ticks, thumb, cut buttons and the cut line, in that order.
    void Paint() override;
    void PaintTrack();
    void PaintTicks();
    void PaintThumb();
    void PaintCuts();
    // Asks OnDrawTick about an owner-drawn tick; true without a handler.
    bool DoDrawTick(const TPoint& location, int maxTickHeight, int index);

    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseLeave() override;
    // After the default handling, CM_SKINCHANGED looks the skin item up again.
    void Dispatch(TMessage& message) override;
    // Applies the cut positions a form file gave, end first: read in declaration order, the start
    // would otherwise meet an end of 0 and be lowered to it.
    void Loaded() override;

private:
    TTrackBarLayout Layout() const;
    // The placement of part `index`, or null without the part.
    const TTrackPartPos* PartPos(int index) const;
    TRect SlidingRect(int index, int value) const;
    // Sets a hot or dragging flag, repainting on a change.
    void SetFlag(bool& flag, bool value);
    // Stores a different value and repaints.
    template <class T>
    void StoreAndRepaint(T& member, T value) {
        if (member == value) return;
        member = value;
        Invalidate();
    }

    QString m_skinName = kDefaultSkinName;
    TSkinItem* m_item = nullptr;
    TSkinItemPart* m_parts[4] = {nullptr, nullptr, nullptr, nullptr};
    TTrackPartPos m_partPos[4];
    int m_min = 0;
    int m_max = 100;
    int m_position = 0;
    bool m_slideVisible = true;
    bool m_cutRangeSlide = false;
    bool m_showCuts = false;
    int m_cutStart = 0;
    int m_cutEnd = 0;
    // The cut positions a form file gives, kept until loading ends.
    std::optional<int> m_loadedCutStart;
    std::optional<int> m_loadedCutEnd;
    TColor m_cutRangeColor = TColor(0xFF0000);
    bool m_showTicks = false;
    TTickStyle m_tickStyle = tkStandard;
    TColor m_tickColor = clBtnShadow;
    int m_tickStep = 1;
    // The cut values when the running cut drag began, and where it gripped its button (from the
    // button's left edge).
    int m_savedCutStart = 0;
    int m_savedCutEnd = 0;
    int m_cutGrip = 0;
    bool m_thumbHot = false;
    bool m_thumbDragging = false;
    bool m_cutStartHot = false;
    bool m_cutStartDragging = false;
    bool m_cutEndHot = false;
    bool m_cutEndDragging = false;
};

// Makes TKQVideoTrackBar known to form files.
void RegisterKQVideoTrackBar();
