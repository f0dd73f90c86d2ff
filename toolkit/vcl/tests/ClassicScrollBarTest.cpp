// The classic scroll bar: its picture at hand-computed pixels, the thumb's place and size, and
// what the mouse does on the arrows, the track and the thumb.
#include <gtest/gtest.h>

#include "StockTestSupport.h"
#include "vcl/StdCtrls.h"
#include "vcltest/WidgetTest.h"

namespace {

using namespace stocktest;
using ClassicScrollBarTest = vcltest::WidgetTest;

constexpr COLORREF kDarkShadow = RGB(64, 64, 64);

TScrollBar* MakeBar(TTestForm& form, int width = 121, int height = 17) {
    auto* bar = new TScrollBar(&form);
    bar->SetParent(&form);
    bar->SetBounds(0, 0, width, height);
    return bar;
}

TEST_F(ClassicScrollBarTest, AHorizontalBarDrawsArrowsCheckeredTrackAndThumb) {
    // 121 x 17, 0..100 at 0, no page: 17-pixel arrows, the track from 17 to 104, a square thumb
    // at its start.
    TTestForm form;
    TScrollBar* bar = MakeBar(form);
    TPixels pixels(121, 17);
    PaintInto(*bar, pixels);
    const struct {
        int x;
        int y;
        COLORREF colour;
    } probes[] = {
        {0, 0, kFace},          // the left arrow's raised frame: 3D light, highlight
        {1, 1, kWhite},         //
        {16, 16, kDarkShadow},  //
        {9, 5, kShadow},        // its arrow inactive (at the start): the shadow glyph's base
        {10, 12, kWhite},       // and the highlight one below right of it
        {6, 8, kShadow},        // the tip
        {110, 5, kBlack},       // the right arrow is active: its base in column 110
        {113, 8, kBlack},       // its tip
        {112, 5, kFace},        //
        {17, 0, kFace},         // the thumb: a raised face from 17 to 34
        {18, 1, kWhite},        //
        {33, 16, kDarkShadow},  //
        {32, 15, kShadow},      //
        {25, 8, kFace},         //
        {34, 0, kWhite},        // the track: highlight where x + y is even
        {35, 0, kFace},         // face where it is odd
        {50, 8, kWhite},        //
        {51, 8, kFace},         //
        {103, 16, kFace},       // 119 is odd
        {104, 0, kFace},        // the right arrow's frame
    };
    for (const auto& probe : probes)
        EXPECT_EQ(pixels.At(probe.x, probe.y), probe.colour) << probe.x << ", " << probe.y;

    // At the end the right arrow greys and the left one blackens.
    bar->SetPosition(100);
    PaintInto(*bar, pixels);
    EXPECT_EQ(pixels.At(9, 5), kBlack);
    EXPECT_EQ(pixels.At(110, 5), kShadow);
    EXPECT_EQ(pixels.At(111, 12), kWhite);
    EXPECT_EQ(pixels.At(87, 0), kFace);  // the thumb's top-left
    EXPECT_EQ(pixels.At(103, 16), kDarkShadow);
    EXPECT_EQ(pixels.At(30, 8), kWhite);  // the track left of the thumb
    EXPECT_EQ(pixels.At(31, 8), kFace);
}

TEST_F(ClassicScrollBarTest, TheThumbFollowsPositionAndPageSize) {
    struct ThumbCase {
        TScrollBarKind kind;
        int length;
        int min;
        int max;
        int pageSize;
        int position;
        bool enabled;
        std::array<int, 2> thumb;  // from, to along the bar; {0, 0} for none
    };
    // A 121-pixel bar has 17-pixel arrows and an 87-pixel track from 17.
    const ThumbCase cases[] = {
        {sbHorizontal, 121, 0, 100, 0, 0, true, {17, 34}},     // no page: a square
        {sbHorizontal, 121, 0, 100, 0, 100, true, {87, 104}},  // 17 + 70
        {sbHorizontal, 121, 0, 100, 0, 50, true, {52, 69}},    // 17 + 35
        {sbHorizontal, 121, 0, 99, 50, 0, true, {17, 61}},     // 87 * 50 / 100 = 43.5 -> 44
        {sbHorizontal, 121, 0, 99, 50, 50, true, {60, 104}},   // the last position, 50
        {sbHorizontal, 121, 0, 999, 1, 0, true, {17, 25}},     // 0.087 -> at least 8
        {sbHorizontal, 121, -50, 49, 10, 0, true, {60, 69}},   // 9 long, 17 + 78 * 50 / 90
        {sbVertical, 121, 0, 100, 0, 50, true, {52, 69}},      // the same down a vertical bar
        {sbHorizontal, 121, 0, 0, 0, 0, true, {0, 0}},         // nothing to scroll
        {sbHorizontal, 121, 0, 100, 101, 0, true, {0, 0}},     // the page is the whole range
        {sbHorizontal, 121, 0, 100, 0, 50, false, {0, 0}},     // disabled
        {sbHorizontal, 40, 0, 100, 0, 50, true, {0, 0}},       // a 6-pixel track: no room
        {sbHorizontal, 30, 0, 100, 0, 50, true, {0, 0}},       // arrows of 15, no track
    };
    for (const ThumbCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.length << " " << c.min << ".." << c.max << " page "
                                        << c.pageSize << " at " << c.position);
        TTestForm form;
        TScrollBar* bar = MakeBar(form);
        bar->SetKind(c.kind);
        if (c.kind == sbVertical) {
            bar->SetBounds(0, 0, 17, c.length);
        } else {
            bar->SetBounds(0, 0, c.length, 17);
        }
        bar->SetParams(c.position, c.min, c.max);
        bar->SetPageSize(c.pageSize);
        bar->SetPosition(c.position);
        bar->SetEnabled(c.enabled);
        const TRect thumb = bar->PartRect(TScrollBar::spThumb);
        const bool vertical = c.kind == sbVertical;
        if (c.thumb[1] == 0) {
            EXPECT_EQ(thumb.right - thumb.left, 0);
            EXPECT_EQ(Edges(bar->PartRect(TScrollBar::spPageUp)), Edges(Rect(0, 0, 0, 0)));
            continue;
        }
        EXPECT_EQ(Edges(thumb), vertical ? Edges(Rect(0, c.thumb[0], 17, c.thumb[1]))
                                         : Edges(Rect(c.thumb[0], 0, c.thumb[1], 17)));
        // The page parts fill the track on either side of it.
        const TRect pageUp = bar->PartRect(TScrollBar::spPageUp);
        const TRect pageDown = bar->PartRect(TScrollBar::spPageDown);
        EXPECT_EQ(vertical ? pageUp.top : pageUp.left, c.thumb[0] == 17 ? 0 : 17);
        EXPECT_EQ(vertical ? pageDown.bottom : pageDown.right, c.thumb[1] == 104 ? 0 : 104);
    }
}

// OnScroll's codes and proposed positions, in order.
struct TScrollLog {
    std::vector<std::pair<TScrollCode, int>> seen;
    void Scroll(TObject*, TScrollCode code, int& position) { seen.emplace_back(code, position); }
};

using Scrolls = std::vector<std::pair<TScrollCode, int>>;

void Press(TScrollBar& bar, int x, int y) {
    bar.Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
}
void MoveHeld(TScrollBar& bar, int x, int y) {
    bar.Perform(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y));
}
void Release(TScrollBar& bar, int x, int y) {
    bar.Perform(WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}
void Tick(TScrollBar& bar) {
    bar.Perform(WM_TIMER, 1, 0);
}

TEST_F(ClassicScrollBarTest, AHeldArrowScrollsALineAndRepeatsWhileOverIt) {
    TTestForm form;
    TScrollBar* bar = MakeBar(form);
    form.Show();
    bar->SetParams(50, 0, 100);
    bar->SetSmallChange(3);
    TScrollLog log;
    bar->OnScroll = TScrollEvent(&log, &TScrollLog::Scroll);
    TPixels pixels(121, 17);

    Press(*bar, 110, 8);
    EXPECT_EQ(log.seen, (Scrolls{{scLineDown, 53}}));
    PaintInto(*bar, pixels);
    EXPECT_EQ(pixels.At(104, 0), kShadow) << "pushed: a flat shadow frame";
    EXPECT_EQ(pixels.At(111, 6), kBlack) << "and the arrow a pixel down and right";
    Tick(*bar);
    Tick(*bar);
    EXPECT_EQ(bar->Position(), 59);
    MoveHeld(*bar, 60, 8);  // off the arrow: it pops up and stops repeating
    Tick(*bar);
    EXPECT_EQ(bar->Position(), 59);
    PaintInto(*bar, pixels);
    EXPECT_EQ(pixels.At(104, 0), kFace);
    MoveHeld(*bar, 115, 3);
    Tick(*bar);
    bar->Perform(WM_TIMER, 2, 0);  // another timer is not the repeat
    Release(*bar, 115, 3);
    Tick(*bar);
    EXPECT_EQ(log.seen, (Scrolls{{scLineDown, 53},
                                 {scLineDown, 56},
                                 {scLineDown, 59},
                                 {scLineDown, 62},
                                 {scEndScroll, 62}}));
    EXPECT_EQ(bar->Position(), 62);

    // The left arrow the other way; an inactive arrow does nothing.
    log.seen.clear();
    Press(*bar, 5, 5);
    Release(*bar, 5, 5);
    EXPECT_EQ(log.seen, (Scrolls{{scLineUp, 59}, {scEndScroll, 59}}));
    bar->SetPosition(0);
    log.seen.clear();
    Press(*bar, 5, 5);
    Tick(*bar);
    Release(*bar, 5, 5);
    EXPECT_TRUE(log.seen.empty());
}

TEST_F(ClassicScrollBarTest, APressOnTheTrackPagesTowardTheMouseUntilTheThumbReachesIt) {
    struct PageCase {
        TScrollBarKind kind;
        int start;
        QPoint press;
        Scrolls expected;
    };
    // Thumb 17 long at 17 + 70 * position / 100; LargeChange 20.
    const PageCase cases[] = {
        // From 0 toward 80: the thumb reaches the mouse at 80 (73..90).
        {sbHorizontal,
         0,
         {80, 8},
         {{scPageDown, 20},
          {scPageDown, 40},
          {scPageDown, 60},
          {scPageDown, 80},
          {scEndScroll, 80}}},
        // From 100 toward 40: 80 (thumb 73..90), 60 (59..76), 40 (45..62, still right of the
        // mouse), 20 (31..48, under it).
        {sbHorizontal,
         100,
         {40, 3},
         {{scPageUp, 80}, {scPageUp, 60}, {scPageUp, 40}, {scPageUp, 20}, {scEndScroll, 20}}},
        // Down a vertical bar.
        {sbVertical, 0, {8, 50}, {{scPageDown, 20}, {scPageDown, 40}, {scEndScroll, 40}}},
    };
    for (const PageCase& c : cases) {
        SCOPED_TRACE(c.start);
        TTestForm form;
        TScrollBar* bar = MakeBar(form);
        bar->SetKind(c.kind);
        bar->SetBounds(0, 0, c.kind == sbVertical ? 17 : 121, c.kind == sbVertical ? 121 : 17);
        form.Show();
        bar->SetPosition(c.start);
        bar->SetLargeChange(20);
        TScrollLog log;
        bar->OnScroll = TScrollEvent(&log, &TScrollLog::Scroll);
        Press(*bar, c.press.x(), c.press.y());
        for (int tick = 0; tick < 6; ++tick) Tick(*bar);
        Release(*bar, c.press.x(), c.press.y());
        EXPECT_EQ(log.seen, c.expected);
    }
}

TEST_F(ClassicScrollBarTest, AHeldPageRegionDarkensUntilTheThumbReachesTheMouse) {
    TTestForm form;
    TScrollBar* bar = MakeBar(form);
    form.Show();
    bar->SetLargeChange(20);
    TPixels pixels(121, 17);
    Press(*bar, 80, 8);  // position 20: the thumb at 31..48, the page-down part 48..104
    PaintInto(*bar, pixels);
    EXPECT_EQ(pixels.At(60, 8), kDarkShadow);  // 68 even
    EXPECT_EQ(pixels.At(61, 8), kShadow);
    EXPECT_EQ(pixels.At(20, 8), kWhite) << "the page-up part stays light";  // 28 even
    EXPECT_EQ(pixels.At(21, 8), kFace);
    for (int tick = 0; tick < 3; ++tick) Tick(*bar);  // the thumb reaches the mouse at 80
    PaintInto(*bar, pixels);
    EXPECT_EQ(pixels.At(100, 8), kWhite);  // 108 even
    EXPECT_EQ(pixels.At(101, 8), kFace);
    Release(*bar, 80, 8);
}

TEST_F(ClassicScrollBarTest, DraggingTheThumbTracksThenSetsThePositionOnRelease) {
    TTestForm form;
    TScrollBar* bar = MakeBar(form);
    form.Show();
    TScrollLog log;
    bar->OnScroll = TScrollEvent(&log, &TScrollLog::Scroll);
    Press(*bar, 20, 8);  // on the thumb at 17..34: nothing scrolls yet
    EXPECT_TRUE(log.seen.empty());
    MoveHeld(*bar, 55, 8);   // the thumb at 52: 35 of 70 pixels
    MoveHeld(*bar, 55, 12);  // no move along the bar, no message
    EXPECT_EQ(bar->Position(), 50);
    MoveHeld(*bar, 300, 8);  // held at the end
    MoveHeld(*bar, 30, 8);   // the thumb at 27: 10 of 70 pixels is 14.3
    Tick(*bar);              // a drag does not repeat
    Release(*bar, 30, 8);
    EXPECT_EQ(
        log.seen,
        (Scrolls{
            {scTrack, 50}, {scTrack, 100}, {scTrack, 14}, {scPosition, 14}, {scEndScroll, 14}}));
    EXPECT_EQ(bar->Position(), 14);
    EXPECT_EQ(Edges(bar->PartRect(TScrollBar::spThumb)), Edges(Rect(27, 0, 44, 17)));
}

TEST_F(ClassicScrollBarTest, OnScrollDecidesWhereADragLeavesTheThumb) {
    TTestForm form;
    TScrollBar* bar = MakeBar(form);
    form.Show();
    struct TSnap {
        void Scroll(TObject*, TScrollCode code, int& position) {
            if (code == scPosition) position = position / 10 * 10;
        }
    } snap;
    bar->OnScroll = TScrollEvent(&snap, &TSnap::Scroll);
    Press(*bar, 20, 8);
    MoveHeld(*bar, 30, 8);
    Release(*bar, 30, 8);
    EXPECT_EQ(bar->Position(), 10);
    EXPECT_EQ(Edges(bar->PartRect(TScrollBar::spThumb)), Edges(Rect(24, 0, 41, 17)));
}

}  // namespace
