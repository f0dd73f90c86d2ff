// The skinned bars of scrolling windows: their geometry over a window's scroll information, the
// picture against the bar painter, arrow and page repeat on a hand-stepped timer, the end of
// every press, thumb dragging, the size grip (also Esc), a page covering the range, the
// inactive bar as Qt's own, a Qt scroll area's bars, and the window procedure given back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "StockTestSupport.h"
#include "kqcontrols/KQNCScrollBar.h"
#include "kqcontrols/KQScrollBarPainter.h"
#include "kqcontrols/KQSkinEngine.h"
#include "vcl/Handles.h"
#include "vcl/StdCtrls.h"

// Rectangles compared and printed by their edges.
static bool operator==(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
static void PrintTo(const RECT& r, std::ostream* out) {
    *out << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
}

namespace {

using stocktest::TPixels;

// A scrolled window as a list box is one: it keeps its scroll information with SetScrollInfo,
// moves by a line or a page on the line and page codes and follows the thumb, and logs every
// scroll message it receives.
class TScrolledWindow : public TWinControl {
public:
    struct TLogged {
        UINT message;
        int code;
        int position;
        bool operator==(const TLogged&) const = default;
    };

    explicit TScrolledWindow(int width, int height) : TWinControl(nullptr) {
        SetBounds(0, 0, width, height);
    }

    void SetRange(int bar, int min, int max, int page, int position, UINT extra = 0) {
        SCROLLINFO info;
        info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | extra;
        info.nMin = min;
        info.nMax = max;
        info.nPage = UINT(page);
        info.nPos = position;
        SetScrollInfo(bar, info, true);
    }

    std::vector<TLogged> Log;

protected:
    bool ShowsWithoutParent() const override { return true; }

    void Dispatch(TMessage& message) override {
        if (message.Family == mfWindow &&
            (message.Msg == WM_VSCROLL || message.Msg == WM_HSCROLL)) {
            Scrolled(message);
            return;
        }
        TWinControl::Dispatch(message);
    }

private:
    void Scrolled(TMessage& message) {
        const int bar = message.Msg == WM_VSCROLL ? SB_VERT : SB_HORZ;
        const int code = LOWORD(message.WParam);
        const int position = static_cast<short>(HIWORD(message.WParam));
        Log.push_back({message.Msg, code, position});
        const SCROLLINFO info = ScrollInfo(bar);
        int target = info.nPos;
        switch (code) {
            case SB_LINEUP:
                target -= 1;
                break;
            case SB_LINEDOWN:
                target += 1;
                break;
            case SB_PAGEUP:
                target -= int(info.nPage);
                break;
            case SB_PAGEDOWN:
                target += int(info.nPage);
                break;
            case SB_THUMBTRACK:
            case SB_THUMBPOSITION:
                target = position;
                break;
            default:
                return;
        }
        SCROLLINFO moved;
        moved.fMask = SIF_POS;
        moved.nPos = target;
        SetScrollInfo(bar, moved, true);
    }
};

using TLogged = TScrolledWindow::TLogged;

void SendMouse(QWidget* widget, QEvent::Type type, QPoint point, Qt::MouseButton button,
               Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(point), QPointF(widget->mapToGlobal(point)), button, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

void Press(QWidget* widget, QPoint point) {
    SendMouse(widget, QEvent::MouseButtonPress, point, Qt::LeftButton, Qt::LeftButton);
}

void DragMove(QWidget* widget, QPoint point) {
    SendMouse(widget, QEvent::MouseMove, point, Qt::NoButton, Qt::LeftButton);
}

void Hover(QWidget* widget, QPoint point) {
    SendMouse(widget, QEvent::MouseMove, point, Qt::NoButton, Qt::NoButton);
}

void Release(QWidget* widget, QPoint point) {
    SendMouse(widget, QEvent::MouseButtonRelease, point, Qt::LeftButton, Qt::NoButton);
}

// The codes of the logged messages.
std::vector<int> Codes(const std::vector<TLogged>& log) {
    std::vector<int> codes;
    for (const TLogged& logged : log) codes.push_back(logged.code);
    return codes;
}

// The picture of a widget as Qt renders it.
QImage Grab(QWidget* widget) {
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

class NCScrollBarTest : public vcltest::AppTest {
protected:
    NCScrollBarTest() {
        TKQSkinEngine& engine = *SkinEngine();
        engine.SetPreloadList({QStringLiteral("Controls.xml")});
        engine.SetSkinFolder(QDir(QStringLiteral(SKIN_FOLDER)).absolutePath());
        engine.Reload();
    }

    // A shown 216 x 216 window (client 200 x 200 with both bars) with its skinned bars.
    void MakeWindow(bool vertical = true, bool horizontal = false) {
        window = std::make_unique<TScrolledWindow>(216, 216);
        bars = std::make_unique<TNCScrollBar>(window.get(), SkinEngine());
        bars->AttachControl(window.get(), true);
        if (horizontal) window->SetRange(SB_HORZ, 0, 299, 200, 0);
        if (vertical) window->SetRange(SB_VERT, 0, 99, 10, 0);
        window->Show();
        window->HandleNeeded();
    }

    TSkinScrollBar* Vertical() const { return bars->Bar(SB_VERT); }

    // The point along the vertical bar's middle at `along`.
    QPoint AlongVertical(int along) const { return QPoint(Vertical()->width() / 2, along); }

    std::unique_ptr<TScrolledWindow> window;
    std::unique_ptr<TNCScrollBar> bars;
};

TEST_F(NCScrollBarTest, BarsAndGripLieBesideTheClientAreaAndTheThumbFollowsTheWindow) {
    MakeWindow(true, false);
    ASSERT_TRUE(bars->Active());
    // A 216-pixel bar with 16-pixel arrows: track 184; page 10 of 100 gives 18 pixels.
    EXPECT_EQ(bars->BarRect(SB_VERT), (TRect{200, 0, 216, 216}));
    EXPECT_EQ(bars->BarRect(SB_HORZ), (TRect{0, 0, 0, 0}));
    EXPECT_FALSE(bars->GripShown());
    struct Case {
        int position;
        int offset;
    };
    // The offset is position x (184 - 18) / 90, rounded.
    for (const Case& c : {Case{0, 0}, Case{45, 83}, Case{90, 166}, Case{200, 166}}) {
        window->SetRange(SB_VERT, 0, 99, 10, c.position);
        const TScrollBarMetrics metrics = Vertical()->Metrics();
        EXPECT_EQ(metrics.ArrowLength, 16);
        EXPECT_EQ(metrics.TrackLength, 184);
        EXPECT_EQ(metrics.ThumbSize, 18);
        EXPECT_EQ(metrics.ThumbOffset, c.offset) << c.position;
    }
    // A page of 0 gives the system thumb size.
    window->SetRange(SB_VERT, 0, 99, 0, 0);
    EXPECT_EQ(Vertical()->Metrics().ThumbSize, 16);

    // With the horizontal bar too, the grip is the corner square; with AddSizeGrid and only the
    // vertical bar, the grip is cut off the bar's bottom.
    window->SetRange(SB_HORZ, 0, 299, 200, 0);
    EXPECT_TRUE(bars->GripShown());
    EXPECT_EQ(bars->BarRect(SB_VERT), (TRect{200, 0, 216, 200}));
    EXPECT_EQ(bars->BarRect(SB_HORZ), (TRect{0, 200, 200, 216}));
    EXPECT_EQ(bars->GripRect(), (TRect{200, 200, 216, 216}));
    ASSERT_NE(bars->SizeGrip(), nullptr);
    EXPECT_TRUE(bars->SizeGrip()->isVisible());
    EXPECT_EQ(bars->SizeGrip()->geometry(), QRect(200, 200, 16, 16));

    window->SetRange(SB_HORZ, 0, 99, 200, 0);  // the page covers the range: the bar goes
    EXPECT_FALSE(bars->GripShown());
    bars->SetAddSizeGrid(true);
    EXPECT_TRUE(bars->GripShown());
    EXPECT_EQ(bars->GripRect(), (TRect{200, 200, 216, 216}));
    EXPECT_EQ(bars->BarRect(SB_VERT), (TRect{200, 0, 216, 200}));
    EXPECT_EQ(Vertical()->BarLength(), 200);

    bars->SetEnabled(false);
    EXPECT_FALSE(bars->GripShown());
    EXPECT_FALSE(bars->SizeGrip()->isVisible());
    EXPECT_EQ(Vertical()->BarLength(), 216);
}

// The bar paints what the painter paints for its metrics and states: a scroll change shows in
// the next paint without a repaint call.
TEST_F(NCScrollBarTest, TheBarPaintsThePainterPictureOfItsStateAfterEveryChange) {
    MakeWindow(true, false);
    TSkinScrollBar* bar = Vertical();
    const auto expected = [&](int position, TScrollZone hot, TScrollZone pressed, bool scrollable,
                              int min, int max, int page) {
        TScrollValues values{min, max, page, position};
        const TScrollBarMetrics metrics = NonClientBarMetrics(216, 16, 16, values);
        TPixels pixels(16, 216);
        const TRect rect{0, 0, 16, 216};
        FillRect(pixels.DC(), &rect, reinterpret_cast<HBRUSH>(std::uintptr_t{COLOR_BTNFACE + 1}));
        TScrollBarPaintStates states;
        states.Enabled = scrollable;
        states.Hot = hot;
        states.Pressed = pressed;
        states.ThumbShown = scrollable;
        states.PartsById = true;
        states.ShrinkGlyphs = true;
        PaintSkinScrollBar(pixels.DC(), bars->Item(), rect, true, metrics, states);
        QImage image(16, 216, QImage::Format_RGB32);
        for (int y = 0; y < 216; ++y)
            for (int x = 0; x < 16; ++x) {
                const COLORREF c = pixels.At(x, y);
                image.setPixel(x, y, qRgb(GetRValue(c), GetGValue(c), GetBValue(c)));
            }
        return image;
    };
    const auto same = [](const QImage& a, const QImage& b) {
        if (a.size() != b.size()) return ::testing::AssertionFailure() << "sizes differ";
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                if (a.pixel(x, y) != b.pixel(x, y))
                    return ::testing::AssertionFailure()
                           << "pixel " << x << "," << y << ": " << std::hex << a.pixel(x, y)
                           << " vs " << b.pixel(x, y);
        return ::testing::AssertionSuccess();
    };
    EXPECT_TRUE(same(Grab(bar), expected(0, szOutside, szOutside, true, 0, 99, 10)));
    window->SetRange(SB_VERT, 0, 99, 10, 45);
    EXPECT_TRUE(same(Grab(bar), expected(45, szOutside, szOutside, true, 0, 99, 10)));
    SetScrollPos(window->Handle(), SB_VERT, 70, true);
    EXPECT_TRUE(same(Grab(bar), expected(70, szOutside, szOutside, true, 0, 99, 10)));

    Hover(bar, AlongVertical(5));  // the up arrow is hot
    EXPECT_EQ(bars->HotPart(), ncpUpArrow);
    EXPECT_TRUE(same(Grab(bar), expected(70, szFirstArrow, szOutside, true, 0, 99, 10)));
    const int thumb = 16 + Vertical()->Metrics().ThumbOffset + 2;
    Hover(bar, AlongVertical(thumb));
    EXPECT_EQ(bars->HotPart(), ncpVertThumb);
    Press(bar, AlongVertical(thumb));
    EXPECT_EQ(bars->PressedPart(), ncpVertThumb);
    EXPECT_TRUE(same(Grab(bar), expected(70, szThumb, szThumb, true, 0, 99, 10)));
    Release(bar, AlongVertical(thumb));

    // A page covering the range: not scrollable, no thumb.
    window->SetRange(SB_VERT, 0, 99, 100, 0, SIF_DISABLENOSCROLL);
    Hover(bar, AlongVertical(100));
    EXPECT_TRUE(same(Grab(bar), expected(0, szOutside, szOutside, false, 0, 99, 100)));
}

TEST_F(NCScrollBarTest, HeldArrowsAndPagesRepeatAfterTheCaretBlinkTimeThenEvery50ms) {
    MakeWindow(true, false);
    TSkinScrollBar* bar = Vertical();
    const QPoint down = AlongVertical(210);
    Press(bar, down);
    EXPECT_EQ(bars->PressedPart(), ncpDownArrow);
    EXPECT_EQ(Codes(window->Log), (std::vector<int>{SB_LINEDOWN}));
    EXPECT_EQ(bar->RepeatDelay(), 530);
    bar->RepeatTick();
    EXPECT_EQ(bar->RepeatDelay(), kScrollRepeatInterval);
    bar->RepeatTick();
    bar->RepeatTick();
    EXPECT_EQ(Codes(window->Log), (std::vector<int>(4, SB_LINEDOWN)));
    EXPECT_EQ(window->ScrollInfo(SB_VERT).nPos, 4);
    Release(bar, down);
    EXPECT_EQ(bar->RepeatDelay(), 0);
    EXPECT_EQ(bars->PressedPart(), ncpNone);
    EXPECT_EQ(Codes(window->Log),
              (std::vector<int>{SB_LINEDOWN, SB_LINEDOWN, SB_LINEDOWN, SB_LINEDOWN, SB_ENDSCROLL}));

    // Paging stops once the thumb reaches the mouse: from 0, pages of 10 move the 18-pixel thumb
    // to 16 + position x 166 / 90, which covers pixel 80 at position 30 (71..89).
    window->SetRange(SB_VERT, 0, 99, 10, 0);
    window->Log.clear();
    const QPoint page = AlongVertical(80);
    Press(bar, page);
    EXPECT_EQ(bars->PressedPart(), ncpNone);
    while (bar->RepeatDelay() != 0 && window->Log.size() < 20) bar->RepeatTick();
    Release(bar, page);
    EXPECT_EQ(Codes(window->Log),
              (std::vector<int>{SB_PAGEDOWN, SB_PAGEDOWN, SB_PAGEDOWN, SB_ENDSCROLL}));
    EXPECT_EQ(window->ScrollInfo(SB_VERT).nPos, 30);
}

// Every press that scrolled ends with SB_ENDSCROLL, on the skinned bar and on Qt's own bar (the
// window's bar hookup); the thumb's release ends with SB_THUMBPOSITION first.
TEST_F(NCScrollBarTest, EveryPressEndsWithEndScrollOnSkinnedAndPlainBars) {
    MakeWindow(true, false);
    for (bool skinned : {true, false}) {
        SCOPED_TRACE(skinned ? "skinned" : "plain");
        bars->SetEnabled(skinned);
        window->SetRange(SB_VERT, 0, 99, 10, 50);
        window->Log.clear();
        QScrollBar* bar = window->ScrollBar(SB_VERT);
        const QPoint down(bar->width() / 2, bar->height() - 3);
        Press(bar, down);
        Release(bar, down);
        EXPECT_EQ(Codes(window->Log), (std::vector<int>{SB_LINEDOWN, SB_ENDSCROLL}));
        EXPECT_EQ(window->ScrollInfo(SB_VERT).nPos, 51);
    }
}

TEST_F(NCScrollBarTest, DraggingTheThumbTracksOnlyChangesAndEndsWithPositionAndEndScroll) {
    MakeWindow(false, false);
    // Range 0-9, page 1: an 18-pixel thumb on the 184-pixel track leaves 166 pixels for 9
    // steps, so most single-pixel moves do not change the position.
    window->SetRange(SB_VERT, 0, 9, 1, 0);
    TSkinScrollBar* bar = Vertical();
    ASSERT_EQ(bar->Metrics().ThumbSize, 18);
    const int start = 16 + 5;
    Press(bar, AlongVertical(start));
    EXPECT_TRUE(bar->ThumbTracking());
    std::vector<int> positions;
    for (int travel = 1; travel <= 40; ++travel) {
        DragMove(bar, AlongVertical(start + travel));
        SCROLLINFO info;
        info.fMask = SIF_TRACKPOS;
        ASSERT_TRUE(GetScrollInfo(window->Handle(), SB_VERT, &info));
        positions.push_back(info.nTrackPos);
    }
    // The position is offset x 9 / 166 rounded: it reaches 1 at 10 pixels, 2 at 28.
    EXPECT_EQ(positions[8], 0);
    EXPECT_EQ(positions[9], 1);
    EXPECT_EQ(positions[26], 1);
    EXPECT_EQ(positions[27], 2);
    EXPECT_EQ(bar->Metrics().ThumbOffset, 40);
    // Past the track's end the position is the last one.
    DragMove(bar, AlongVertical(400));
    DragMove(bar, AlongVertical(401));
    Release(bar, AlongVertical(401));
    EXPECT_FALSE(bar->ThumbTracking());
    const std::vector<TLogged> expected = {{WM_VSCROLL, SB_THUMBTRACK, 1},
                                           {WM_VSCROLL, SB_THUMBTRACK, 2},
                                           {WM_VSCROLL, SB_THUMBTRACK, 9},
                                           {WM_VSCROLL, SB_THUMBPOSITION, 9},
                                           {WM_VSCROLL, SB_ENDSCROLL, 0}};
    EXPECT_EQ(window->Log, expected);
    EXPECT_EQ(window->ScrollInfo(SB_VERT).nPos, 9);
    EXPECT_EQ(bar->Metrics().ThumbOffset, 166);
}

TEST_F(NCScrollBarTest, ThePageCoveringTheRangeMakesClicksDoNothing) {
    MakeWindow(false, false);
    window->SetRange(SB_VERT, 0, 99, 100, 0, SIF_DISABLENOSCROLL);
    TSkinScrollBar* bar = Vertical();
    ASSERT_TRUE(window->ScrollBarVisible(SB_VERT));
    EXPECT_FALSE(bar->Metrics().Scrollable);
    for (int along : {5, 100, 210}) {
        Press(bar, AlongVertical(along));
        EXPECT_EQ(bar->RepeatDelay(), 0);
        EXPECT_FALSE(bar->ThumbTracking());
        Release(bar, AlongVertical(along));
    }
    EXPECT_TRUE(window->Log.empty());
}

TEST_F(NCScrollBarTest, DraggingTheGripResizesTheWindowAndEscKeepsTheSizeReached) {
    MakeWindow(true, true);
    TSkinSizeGrip* grip = bars->SizeGrip();
    ASSERT_TRUE(grip && grip->isVisible());
    Press(grip, QPoint(8, 8));
    EXPECT_TRUE(grip->Dragging());
    DragMove(grip, QPoint(38, 28));
    EXPECT_EQ(window->Width(), 246);
    EXPECT_EQ(window->Height(), 236);
    // The grip follows the corner.
    EXPECT_EQ(bars->GripRect(), (TRect{230, 220, 246, 236}));
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(grip, &escape);
    EXPECT_FALSE(grip->Dragging());
    DragMove(grip, QPoint(60, 60));
    Release(grip, QPoint(60, 60));
    EXPECT_EQ(window->Width(), 246);
    EXPECT_EQ(window->Height(), 236);

    // A move without the button ends a drag too.
    Press(grip, QPoint(8, 8));
    DragMove(grip, QPoint(4, 4));
    Hover(grip, QPoint(0, 0));
    EXPECT_FALSE(grip->Dragging());
    EXPECT_EQ(window->Width(), 242);
    EXPECT_EQ(window->Height(), 232);
}

// Inactive (Enabled off, or no "ScrollBar" item) the bar is Qt's own in look and behaviour.
TEST_F(NCScrollBarTest, AnInactiveBarIsQtsOwnBar) {
    MakeWindow(true, false);
    window->SetRange(SB_VERT, 0, 99, 10, 30);
    TSkinScrollBar* bar = Vertical();
    const QImage skinned = Grab(bar);
    TScrolledWindow plain(216, 216);
    plain.SetRange(SB_VERT, 0, 99, 10, 30);
    plain.Show();
    const QImage qt = Grab(plain.ScrollBar(SB_VERT));
    ASSERT_NE(skinned, qt);
    for (int inactive = 0; inactive < 2; ++inactive) {
        if (inactive == 0)
            bars->SetEnabled(false);
        else
            bars->SetSkinName(QStringLiteral("NoSuchItem"));
        EXPECT_FALSE(bars->Active());
        EXPECT_EQ(Grab(bar), qt);
        bars->SetEnabled(true);
        bars->SetSkinName(TNCScrollBar::kDefaultSkinName);
        EXPECT_TRUE(bars->Active());
        EXPECT_EQ(Grab(bar), skinned);
    }
}

// A Qt scroll area keeps scrolling itself: its own updates move the skinned thumb, the skinned
// arrow scrolls it by its step.
TEST_F(NCScrollBarTest, AScrollAreasBarsAreSkinnedAndKeepScrollingIt) {
    QPlainTextEdit editor;
    editor.resize(200, 120);
    editor.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    TNCScrollBar skinned(nullptr, SkinEngine());
    skinned.AttachWindow(&editor, true);
    editor.show();
    TSkinScrollBar* bar = skinned.Bar(SB_VERT);
    ASSERT_EQ(editor.verticalScrollBar(), bar);
    ASSERT_TRUE(bar->Active());
    const TScrollBarMetrics empty = bar->Metrics();
    EXPECT_FALSE(empty.Scrollable);
    for (int line = 0; line < 200; ++line) editor.appendPlainText(QStringLiteral("line"));
    QApplication::processEvents();
    const TScrollBarMetrics filled = bar->Metrics();
    EXPECT_TRUE(filled.Scrollable);
    EXPECT_LT(filled.ThumbSize, empty.ThumbSize);
    bar->setValue(bar->maximum());
    const int offset = bar->Metrics().ThumbOffset;
    EXPECT_EQ(offset, filled.TrackLength - filled.ThumbSize);
    const int value = bar->value();
    const QPoint up(bar->width() / 2, 3);
    Press(bar, up);
    Release(bar, up);
    EXPECT_EQ(bar->value(), value - bar->singleStep());
    const QPoint pageUp(bar->width() / 2, filled.ArrowLength + offset - 3);
    Press(bar, pageUp);
    Release(bar, pageUp);
    EXPECT_EQ(bar->value(), value - bar->singleStep() - bar->pageStep());
    EXPECT_LT(bar->Metrics().ThumbOffset, offset);
}

// A window attached after it has scroll information keeps it: the skinned bar takes the plain
// bar's range, page, position and visibility.
TEST_F(NCScrollBarTest, AttachingKeepsTheWindowsScrollState) {
    window = std::make_unique<TScrolledWindow>(216, 216);
    window->SetRange(SB_VERT, 0, 99, 10, 45);
    window->SetRange(SB_HORZ, 0, 99, 100, 0);
    QScrollBar* plain = window->ScrollBar(SB_VERT);
    const int value = plain->value();
    bars = std::make_unique<TNCScrollBar>(window.get(), SkinEngine());
    bars->AttachControl(window.get(), true);
    TSkinScrollBar* bar = Vertical();
    ASSERT_EQ(window->ScrollBar(SB_VERT), bar);
    EXPECT_TRUE(window->ScrollBarVisible(SB_VERT));
    EXPECT_FALSE(window->ScrollBarVisible(SB_HORZ));
    EXPECT_EQ(bar->value(), value);
    EXPECT_EQ(bar->Metrics().ThumbOffset, 83);
    EXPECT_EQ(bars->BarRect(SB_VERT), (TRect{200, 0, 216, 216}));
    // A second attach (the window made again) keeps the bars.
    bars->AttachControl(window.get(), false);
    EXPECT_EQ(window->ScrollBar(SB_VERT), bar);
    EXPECT_FALSE(bars->LiveThumb());
}

// A control whose scrolling is a scroll area inside it (the memo): the area's bars are skinned,
// the grip sits in their corner inside the control and resizes the control; a skin reload gives
// the bars the new items.
TEST_F(NCScrollBarTest, AControlsInnerScrollAreaGetsTheBarsAndTheGripResizesTheControl) {
    TMemo memo(nullptr);
    memo.SetBounds(0, 0, 200, 150);
    memo.SetScrollBars(ssBoth);
    TNCScrollBar skinned(&memo, SkinEngine());
    skinned.AttachControl(&memo, true, memo.Editor());
    window = std::make_unique<TScrolledWindow>(300, 300);
    memo.SetParent(window.get());
    window->Show();
    ASSERT_EQ(memo.Editor()->verticalScrollBar(), skinned.Bar(SB_VERT));
    ASSERT_EQ(memo.Editor()->horizontalScrollBar(), skinned.Bar(SB_HORZ));
    ASSERT_TRUE(skinned.GripShown());
    const TRect vertical = skinned.BarRect(SB_VERT);
    const TRect horizontal = skinned.BarRect(SB_HORZ);
    const TRect grip = skinned.GripRect();
    EXPECT_EQ(grip, (TRect{vertical.left, horizontal.top, vertical.right, horizontal.bottom}));
    EXPECT_EQ(vertical.bottom, horizontal.top);
    TSkinSizeGrip* sizeGrip = skinned.SizeGrip();
    ASSERT_EQ(sizeGrip->parentWidget(), &memo);
    Press(sizeGrip, QPoint(4, 4));
    DragMove(sizeGrip, QPoint(14, 24));
    Release(sizeGrip, QPoint(14, 24));
    EXPECT_EQ(memo.Width(), 210);
    EXPECT_EQ(memo.Height(), 170);

    // A skin reload replaces every item: the bars draw the new ones.
    const TSkinItem* item = skinned.Item();
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(SkinEngine()->Reload());
    EXPECT_NE(skinned.Item(), item);
    EXPECT_EQ(skinned.Item(), SkinEngine()->FindItem(TNCScrollBar::kDefaultSkinName));
    EXPECT_EQ(skinned.SizeGridItem(),
              SkinEngine()->FindItem(TNCScrollBar::kDefaultSizeGridSkinName));
    EXPECT_TRUE(skinned.Active());
    EXPECT_FALSE(Grab(skinned.Bar(SB_VERT)).isNull());
}

// The skinned bars of a scroll area are as thick as a window's own bars (the system's bar
// thickness), whatever Qt's style makes its bars: the memo's lie inside its 2-pixel edge along
// the right and bottom, a list's beside its view.
TEST_F(NCScrollBarTest, AScrollAreasBarsAreAsThickAsTheSystemsBars) {
    TMemo memo(nullptr);
    memo.SetBounds(0, 0, 100, 80);
    memo.SetScrollBars(ssBoth);
    TNCScrollBar memoBars(&memo, SkinEngine());
    memoBars.AttachControl(&memo, true, memo.Editor());
    QListView list;
    list.resize(90, 60);
    list.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    TNCScrollBar listBars(nullptr, SkinEngine());
    listBars.AttachWindow(&list, true);
    window = std::make_unique<TScrolledWindow>(300, 300);
    memo.SetParent(window.get());
    window->Show();
    list.show();
    QApplication::processEvents();
    const int thickness = GetSystemMetrics(SM_CXVSCROLL);
    ASSERT_EQ(GetSystemMetrics(SM_CYHSCROLL), thickness);
    EXPECT_EQ(memoBars.BarRect(SB_VERT), (TRect{82, 2, 98, 62}));
    EXPECT_EQ(memoBars.BarRect(SB_HORZ), (TRect{2, 62, 82, 78}));
    EXPECT_EQ(memoBars.GripRect(), (TRect{82, 62, 98, 78}));
    EXPECT_EQ(listBars.Bar(SB_VERT)->width(), thickness);
    EXPECT_EQ(list.viewport()->width() + thickness + 2 * list.frameWidth(), list.width());
}

// Destroying the bars gives the window its WindowProc back and leaves Qt's bars.
TEST_F(NCScrollBarTest, DestroyingTheBarsGivesTheWindowBack) {
    window = std::make_unique<TScrolledWindow>(216, 216);
    const TWndMethod original = window->WindowProc;
    bars = std::make_unique<TNCScrollBar>(window.get(), SkinEngine());
    bars->AttachControl(window.get(), true);
    EXPECT_FALSE(window->WindowProc == original);
    window->SetRange(SB_VERT, 0, 99, 10, 0);
    QPointer<TSkinScrollBar> bar = bars->Bar(SB_VERT);
    bars.reset();
    EXPECT_TRUE(window->WindowProc == original);
    ASSERT_TRUE(bar);
    EXPECT_FALSE(bar->Active());
    // The window still scrolls through its (now plain) bar.
    window->Show();
    Press(bar, QPoint(8, 213));
    Release(bar, QPoint(8, 213));
    EXPECT_EQ(Codes(window->Log), (std::vector<int>{SB_LINEDOWN, SB_ENDSCROLL}));
}

TEST_F(NCScrollBarTest, AssignCopiesThePublishedSettings) {
    TNCScrollBar source(nullptr, SkinEngine());
    source.SetEnabled(false);
    source.SetAddSizeGrid(true);
    source.SetSkinName(QStringLiteral("Other"));
    source.SetSizeGridSkinName(QStringLiteral("OtherGrip"));
    TNCScrollBar copy(nullptr, SkinEngine());
    copy.Assign(&source);
    EXPECT_FALSE(copy.Enabled());
    EXPECT_TRUE(copy.AddSizeGrid());
    EXPECT_EQ(copy.SkinName(), QStringLiteral("Other"));
    EXPECT_EQ(copy.SizeGridSkinName(), QStringLiteral("OtherGrip"));
}

}  // namespace
