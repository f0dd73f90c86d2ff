// The skinned scroll bars of scrolling windows. A scrolling window (a list box, a memo, a form,
// the combo box's list) keeps its QScrollBars as the model of its scroll state; TNCScrollBar
// replaces those bar widgets by TSkinScrollBar widgets, which paint the "ScrollBar" skin item
// and handle the mouse themselves, and puts a TSkinSizeGrip ("SizeGrid" item) in the corner
// where the two bars meet (or, with AddSizeGrid, at the bottom of a lone vertical bar).
//
// The scroll model stays QAbstractSlider's: every writer of scroll state (the window's
// SetScrollInfo, a Qt scroll area's own updates) reaches setRange/setPageStep/setValue, whose
// sliderChange the skinned bar overrides to repaint; every user action goes out as a slider
// action, so a window control still gets WM_HSCROLL / WM_VSCROLL with the standard codes and a
// scroll area scrolls as it always did.
//
// Active (Enabled and the "ScrollBar" item found), a bar:
// - draws its seven parts (track, arrow buttons and glyphs, thumb and grip) by the window-bar
//   geometry (ScrollGeometry.h), the arrow and thumb in the states hot (under the mouse) and
//   pressed, enabled when the bar is scrollable;
// - on an arrow or page press scrolls once, again after the caret blink time, then every 50 ms
//   until the thumb reaches the mouse or the button is released;
// - drags the thumb: a thumb-track action only when the position changes, the release ends the
//   drag (thumb position, end scroll);
// - does nothing on a press when it is not scrollable (a page covering the range).
// Inactive, the bars are Qt's own bars in look and behaviour.
#pragma once

#include <QPointer>
#include <QScrollBar>
#include <QString>
#include <QWidget>
#include <array>
#include <functional>

#include "kqcontrols/KQSkinControl.h"
#include "kqcontrols/ScrollGeometry.h"

class QAbstractScrollArea;
class QTimer;
class TNCScrollBar;
class TSkinItem;

// Part codes of the pressed and hot part: none, left arrow, right arrow, up arrow, down arrow,
// horizontal thumb, vertical thumb.
inline constexpr int ncpNone = 0;
inline constexpr int ncpLeftArrow = 1;
inline constexpr int ncpRightArrow = 2;
inline constexpr int ncpUpArrow = 3;
inline constexpr int ncpDownArrow = 4;
inline constexpr int ncpHorzThumb = 5;
inline constexpr int ncpVertThumb = 6;

// The delay between repeated scrolls of a held arrow or page zone, after the first one.
inline constexpr int kScrollRepeatInterval = 50;

// One skinned bar of a scrolling window: a QScrollBar whose look and mouse handling are the
// skin's while its TNCScrollBar is active, and Qt's otherwise (also once the TNCScrollBar is
// gone).
class TSkinScrollBar : public QScrollBar {
    Q_OBJECT
public:
    TSkinScrollBar(Qt::Orientation orientation, TNCScrollBar* owner, QWidget* parent = nullptr);
    ~TSkinScrollBar() override;

    TNCScrollBar* Owner() const { return m_owner; }
    // Reads Min, Max and Page from this window's scroll information (SB_HORZ / SB_VERT) instead
    // of the slider's range and page step (a window keeps a page of 0, which a slider cannot).
    void SetScrollInfoSource(TWinControl* window, int bar);
    bool Vertical() const { return orientation() == Qt::Vertical; }
    // The skinned look and mouse are in use.
    bool Active() const;

    // Pixels at the bar's far end given to the size grip (a lone vertical bar with a grip).
    int EndReserve() const { return m_endReserve; }
    void SetEndReserve(int pixels);
    // The length along the bar the parts are laid out over (the bar less the reserve).
    int BarLength() const;
    int Thickness() const;

    // The scroll information drawn: the window's (or the slider's) range and page, the slider's
    // position.
    TScrollValues Values() const;
    // The metrics drawn: while the thumb is dragged, its offset follows the mouse.
    TScrollBarMetrics Metrics() const;

    // Part codes (ncpXxx) of the part under the mouse and the part held down.
    int HotPart() const { return m_hot; }
    int PressedPart() const { return m_pressed; }
    bool ThumbTracking() const { return m_tracking; }

    // The repeat of a held arrow or page zone: the delay until the next scroll (0 when none is
    // due), and one step of it as the timer runs it (tests step it by hand).
    int RepeatDelay() const;
    void RepeatTick();

    // Paints the bar into `dc` over `rect` (the bar's own size), as its paint event does.
    void PaintTo(HDC dc, const TRect& rect);

    // Recomputes the metrics and repaints (the owner's settings or skin changed).
    void Changed();
    // Qt's length along the bar; across it the system's bar thickness (SM_CXVSCROLL,
    // SM_CYHSCROLL), which a scroll area lays its bars out by, as a window's own bars are.
    QSize sizeHint() const override;
    // Called after the bar is moved, resized, shown or hidden (the owner places its grip).
    std::function<void()> OnLayoutChanged;

protected:
    void sliderChange(SliderChange change) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    friend class TNCScrollBar;
    friend class TSkinSizeGrip;

    int PartAt(int along) const;
    TScrollZone ZoneAt(int along) const;
    int AlongOf(QPoint point) const;
    void SetHot(int part);
    void SetPressed(int part);
    void StartRepeat(int delay);
    void StopRepeat();
    void Step(TScrollZone zone);
    void DragTo(QPoint point);
    void EndPress();

    TNCScrollBar* m_owner;
    QPointer<TWinControl> m_infoWindow;
    int m_infoBar = 0;
    int m_endReserve = 0;
    int m_hot = ncpNone;
    int m_pressed = ncpNone;
    // The press: the zone scrolled by the repeat, the last mouse point, the thumb drag's start
    // (thumb offset, coordinate along the bar) and its current offset.
    TScrollZone m_repeatZone = szOutside;
    QPoint m_mouse;
    bool m_tracking = false;
    int m_dragStartOffset = 0;
    int m_dragStartAlong = 0;
    int m_dragOffset = 0;
    TScrollBarMetrics m_dragMetrics;
    QTimer* m_repeat;
};

// The size grip in the corner of a window's bars: the "SizeGrid" item's background (part 0) and
// glyph (part 1, at its natural size in the bottom-right corner). Dragging it resizes the
// window; Esc ends the drag keeping the size reached.
class TSkinSizeGrip : public QWidget {
    Q_OBJECT
public:
    TSkinSizeGrip(TNCScrollBar* owner, QWidget* parent);

    TNCScrollBar* Owner() const { return m_owner; }
    bool Hot() const { return m_hot; }
    bool Dragging() const { return m_dragging; }
    // Whether the glyph is drawn (AddSizeGrid, or the grip sits in the sizable window's
    // bottom-right corner).
    bool GlyphShown() const;
    void PaintTo(HDC dc, const TRect& rect);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    friend class TNCScrollBar;
    void EndDrag();

    TNCScrollBar* m_owner;
    bool m_hot = false;
    bool m_dragging = false;
    QPoint m_dragStart;
    QSize m_startSize;
};

class TNCScrollBar : public TSkinControl {
    Q_GADGET
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(bool AddSizeGrid READ AddSizeGrid WRITE SetAddSizeGrid)
    Q_PROPERTY(QString SkinName READ SkinName WRITE SetSkinName)
    Q_PROPERTY(QString SizeGridSkinName READ SizeGridSkinName WRITE SetSizeGridSkinName)
public:
    static inline const QString kDefaultSkinName = QStringLiteral("ScrollBar");
    static inline const QString kDefaultSizeGridSkinName = QStringLiteral("SizeGrid");

    // Defaults: enabled, no extra grip, "ScrollBar" and "SizeGrid". Not attached yet.
    TNCScrollBar(TWinControl* owner, TKQSkinEngine* engine);
    ~TNCScrollBar() override;

    // Binds to a windowed control (from its window-creation handler; again after each
    // re-creation, when a second call only updates the live-thumb flag): the control's window
    // bars, or those of `area` when given (a control whose scrolling is a Qt scroll area inside
    // it, as the memo's), become skinned bars; the control's messages pass BeforeMessage.
    virtual void AttachControl(TWinControl* control, bool liveThumb,
                               QAbstractScrollArea* area = nullptr);
    // Binds to a plain scroll area (a list that is no windowed control): its bars become
    // skinned bars; an earlier binding of this object is undone first.
    virtual void AttachWindow(QAbstractScrollArea* window, bool liveThumb);

    bool Enabled() const { return m_enabled; }
    // Recomputes whether the bars are active and repaints them.
    void SetEnabled(bool value);
    bool AddSizeGrid() const { return m_addSizeGrid; }
    void SetAddSizeGrid(bool value);
    QString SkinName() const { return m_skinName; }
    // A changed name looks both items up again.
    void SetSkinName(const QString& value);
    QString SizeGridSkinName() const { return m_sizeGridSkinName; }
    void SetSizeGridSkinName(const QString& value);
    // Asked for at attach time; the skinned thumb is always dragged live (Qt's own drag would
    // follow Qt's thumb geometry, not the skin's), so the flag is only kept.
    bool LiveThumb() const { return m_liveThumb; }

    // Enabled and the "ScrollBar" item found.
    bool Active() const;
    TSkinItem* Item() const { return m_item; }
    TSkinItem* SizeGridItem() const { return m_sizeGridItem; }
    // Looks both items up again by name and repaints.
    void ResolveItems();

    // The skinned bar of SB_HORZ or SB_VERT (null before attaching), the grip.
    TSkinScrollBar* Bar(int bar) const { return m_bars[std::size_t(bar)]; }
    TSkinSizeGrip* SizeGrip() const { return m_grip; }
    // Whether the grip is shown (both bars shown, or the vertical one with AddSizeGrid).
    bool GripShown() const;
    // The window-relative rectangles of the shown bars and grip (empty when not shown).
    TRect BarRect(int bar) const;
    TRect GripRect() const;

    // The hot and the pressed part over both bars (ncpXxx).
    int HotPart() const;
    int PressedPart() const;

    // From another TNCScrollBar: Enabled, AddSizeGrid and both skin names.
    void Assign(const TPersistent* source) override;
    TPublishedObject Published() override;

protected:
    void AfterMessage(TMessage& message) override;
    void Detached() override;
    void DoPaintNC(HDC dc) override;
    void RequestRepaint() override;

private:
    friend class TSkinScrollBar;
    friend class TSkinSizeGrip;

    static void SkinChanged(TObject* owner, TKQSkinEngine* engine, int stage);
    void TakeBars(TWinControl* control, QAbstractScrollArea* area);
    void LayoutGrip();
    void Changed();
    // Hands the bars back to their window as Qt's bars and deletes the grip.
    void ReleaseWidgets();
    // The window the grip resizes, and the resize.
    QWidget* SizedWindow() const;
    void ResizeWindow(QSize size);

    bool m_enabled = true;
    bool m_addSizeGrid = false;
    bool m_liveThumb = false;
    QString m_skinName = kDefaultSkinName;
    QString m_sizeGridSkinName = kDefaultSizeGridSkinName;
    TSkinItem* m_item = nullptr;
    TSkinItem* m_sizeGridItem = nullptr;
    std::array<QPointer<TSkinScrollBar>, 2> m_bars;
    QPointer<TSkinSizeGrip> m_grip;
    QPointer<QAbstractScrollArea> m_area;
};
