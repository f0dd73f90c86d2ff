// The skinned scroll bar control and the base of the program's own scrolling views.
//
// TKQScrollBar is the stock scroll bar with a scroll model of its own: SmallChange 8, LargeChange
// 80, Position kept within Min..Max, a PageSize at or above Max ignored, and a range with Max
// below Min or below PageSize refused with EInvalidOperation "Scrollbar property out of range".
// Every scroll request, from the mouse, the keys or anyone sending it WM_HSCROLL / WM_VSCROLL,
// goes through its scroll handling: the step for the code, OnScroll (which may change the
// proposed position or set Position itself), then Position. With a "ScrollBar" skin item the bar
// paints the item's seven parts of its orientation and does its own hit-testing, arrow and page
// repeat (first after the caret blink time, then every 50 ms, until the thumb reaches the
// cursor) and thumb dragging in a loop that pumps messages until the button is released; without
// the item it is the stock bar in look and mouse.
//
// TScrollControl is a custom control told of the changes and scrolls of the scroll bar attached
// to it (ScrollBar): the bar forwards its changes (ScrollPositionChanged) and scroll requests
// (DoScroll) to the control.
#pragma once

#include <QPointer>
#include <QString>
#include <memory>

#include "kqcontrols/ScrollGeometry.h"
#include "vcl/Controls.h"
#include "vcl/StdCtrls.h"

class TScrollControl;
class TSkinFadeAnimator;
class TSkinItem;

class TKQScrollBar : public TScrollBar {
    Q_OBJECT
    Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)
    Q_PROPERTY(bool DoubleBuffered READ DoubleBuffered WRITE SetDoubleBuffered)
    Q_PROPERTY(QString SkinName READ SkinName WRITE SetSkinName)
    Q_PROPERTY(VclStd::TScrollBarKind Kind READ Kind WRITE SetKind)
    Q_PROPERTY(int LargeChange READ LargeChange WRITE SetLargeChange)
    Q_PROPERTY(int Max READ Max WRITE SetMax)
    Q_PROPERTY(int Min READ Min WRITE SetMin)
    Q_PROPERTY(int PageSize READ PageSize WRITE SetPageSize)
    Q_PROPERTY(int Position READ Position WRITE SetPosition)
    Q_PROPERTY(int SmallChange READ SmallChange WRITE SetSmallChange)
    Q_PROPERTY(TScrollEvent OnScroll MEMBER OnScroll)
    Q_PROPERTY(TNotifyEvent OnChange MEMBER OnChange)
public:
    static inline const QString kDefaultSkinName = QStringLiteral("ScrollBar");
    // The repeat timer's id and its pace after the first delay (the caret blink time).
    static constexpr std::uintptr_t kRepeatTimer = 11;
    static constexpr UINT kRepeatInterval = 50;

    explicit TKQScrollBar(TComponent* owner);
    ~TKQScrollBar() override;

    // The parent painted behind the bar.
    bool Transparent() const { return ParentBackground(); }
    void SetTransparent(bool value) { SetParentBackground(value); }
    QString SkinName() const;
    // A different name is taken apart into item name and part id; the skin is loaded again.
    void SetSkinName(const QString& value);
    Q_INVOKABLE bool IsSkinNameStored() const;

    TScrollBarKind Kind() const { return TScrollBar::Kind(); }
    // Outside loading the width and height are swapped; the skin is loaded again.
    void SetKind(TScrollBarKind value);
    int Min() const { return m_min; }
    int Max() const { return m_max; }
    int Position() const { return m_position; }
    int PageSize() const { return m_pageSize; }
    int SmallChange() const { return m_smallChange; }
    int LargeChange() const { return m_largeChange; }
    void SetMin(int value) { SetParams(m_position, value, m_max); }
    void SetMax(int value) { SetParams(m_position, m_min, value); }
    void SetPosition(int value) { SetParams(value, m_min, m_max); }
    // Raises EInvalidOperation "Scrollbar property out of range" for max < min or max < PageSize;
    // the position is clamped to min..max; a changed position runs Change.
    void SetParams(int position, int min, int max);
    // Ignored at or above Max; a negative page counts as 0.
    void SetPageSize(int value);
    void SetSmallChange(int value) { m_smallChange = value; }
    void SetLargeChange(int value) { m_largeChange = value; }

    // The mouse's and the keys' scroll requests become the scroll message the bar sends itself.
    void Scroll(TScrollCode code, int trackPosition = 0) override;

    // The skin item in use, or null (then the bar is the stock one).
    TSkinItem* SkinItem() const { return m_item; }
    bool Skinned() const { return m_item != nullptr; }
    // The lengths along the bar the skinned look and mouse use (kept as they are while the
    // thumb is dragged, and when the range is too wide).
    const TScrollBarMetrics& Metrics() const { return m_metrics; }
    // The zone under the mouse and the zone held down, szOutside for none.
    TScrollZone HotZone() const { return m_hotZone; }
    TScrollZone PressedZone() const { return m_pressedZone; }
    bool Dragging() const { return m_dragging; }
    // The delay the repeat timer is armed with, 0 while it is stopped.
    UINT RepeatDelay() const { return m_repeatDelay; }
    // The position a dragged thumb stands for (what the thumb messages carry).
    int TrackPosition() const { return m_trackPosition; }
    // The zone at a client point (the bar's own zones while skinned).
    TScrollZone ZoneAt(int x, int y) const;
    // The control this bar forwards its changes and scrolls to, or null.
    TScrollControl* AttachedControl() const { return m_attached; }

    // Looks the item up (by the skin name's item name) and applies the orientation's first part;
    // a transparent part makes the bar transparent and double-buffered; repaints.
    void LoadSkin();
    void Loaded() override;

protected:
    // OnChange, then the attached control's ScrollPositionChanged.
    void Change() override;
    // The scroll event: OnScroll, then the attached control's DoScroll.
    virtual void DoScroll(TScrollCode code, int& position);
    void PaintWindow(HDC dc) override;
    void Resize() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseEnter() override;
    void MouseLeave() override;
    void DestroyWnd() override;

    BEGIN_MESSAGE_MAP
    MESSAGE_HANDLER(WM_HSCROLL, mfWindow, WMScroll)
    MESSAGE_HANDLER(WM_VSCROLL, mfWindow, WMScroll)
    MESSAGE_HANDLER(WM_TIMER, mfWindow, WMTimer)
    MESSAGE_HANDLER(WM_CAPTURECHANGED, mfWindow, WMCaptureChanged)
    MESSAGE_HANDLER(CM_SKINCHANGED, mfToolkit, CMSkinChanged)
    END_MESSAGE_MAP(TScrollBar)

private:
    friend class TScrollControl;

    void WMScroll(TMessage& message);
    void WMTimer(TMessage& message);
    void WMCaptureChanged(TMessage& message);
    void CMSkinChanged(TMessage& message);
    // Sends the bar's own scroll message (horizontal or vertical) with a code.
    void SendScroll(int code);
    void SendScrollMessage(UINT message, int code);
    // Gives the model to the stock bar underneath, which draws and hit-tests while unskinned.
    void SyncStockBar();
    // Recomputes the metrics from the size and the scroll values (not while dragging).
    void UpdateMetrics();
    int Along(int x, int y) const { return Kind() == sbVertical ? y : x; }
    void SetHotZone(TScrollZone zone);
    void SetPressedZone(TScrollZone zone);
    void StartRepeat(UINT delay);
    void StopRepeat();
    // The thumb drag: runs the message loop until the left button is released.
    void DragThumb(int x, int y);
    void DragTo(int x, int y);
    void EndDrag();

    QString m_itemName = kDefaultSkinName;
    int m_partId = 0;
    TSkinItem* m_item = nullptr;
    std::unique_ptr<TSkinFadeAnimator> m_fade;
    QPointer<TScrollControl> m_attached;

    int m_min = 0;
    int m_max = 100;
    int m_position = 0;
    int m_pageSize = 0;
    int m_smallChange = 8;
    int m_largeChange = 80;
    int m_trackPosition = 0;
    bool m_syncing = false;

    TScrollBarMetrics m_metrics;
    TScrollZone m_hotZone = szOutside;
    TScrollZone m_pressedZone = szOutside;
    bool m_mouseInside = false;
    QPoint m_mouse;
    // The scroll message a press remembered (0 for none) and the repeat timer's delay.
    UINT m_repeatMessage = 0;
    UINT m_repeatDelay = 0;
    // The thumb drag: whether it runs, where it started, the last position sent.
    bool m_dragging = false;
    int m_dragStartOffset = 0;
    int m_dragStartAlong = 0;
    int m_lastSent = 0;
};

// A custom control told of its attached scroll bar's changes and scrolls.
class TScrollControl : public TCustomControl {
    Q_OBJECT
    Q_PROPERTY(TKQScrollBar* ScrollBar READ ScrollBar WRITE SetScrollBar)
public:
    explicit TScrollControl(TComponent* owner);
    // Detaches the bar first.
    ~TScrollControl() override;

    TKQScrollBar* ScrollBar() const { return m_scrollBar; }
    // Detaches the previous bar, attaches the new one (null for none), then ScrollBarChanged.
    void SetScrollBar(TKQScrollBar* value);

protected:
    // After the ScrollBar property changed.
    virtual void ScrollBarChanged() {}
    // After the bar's position changed.
    virtual void ScrollPositionChanged() {}
    // After the bar's scroll event, with its code and the position it proposes (which may be
    // changed).
    virtual void DoScroll(TScrollCode code, int& position) {
        (void)code;
        (void)position;
    }
    // A bar being removed is let go.
    void Notification(TComponent* component, TOperation operation) override;

private:
    friend class TKQScrollBar;
    QPointer<TKQScrollBar> m_scrollBar;
};

// Makes the scroll bar and the scroll control known to form files.
void RegisterKQScrollBar();
