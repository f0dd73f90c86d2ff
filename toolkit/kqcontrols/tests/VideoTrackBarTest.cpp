// The video track bar over the default skin: the setters' rules and the order of their events, the
// geometry the control hands the mouse and the painting (hand-computed from the skin parts'
// placements), thumb, track and cut-button drags with their events, the plain bar without a skin
// item, wide ranges, tick columns, and form files.
#include <gtest/gtest.h>

#include <QImage>
#include <array>
#include <set>
#include <string>
#include <vector>

#include "ButtonsFixture.h"
#include "kqcontrols/KQControlClasses.h"
#include "kqcontrols/KQSkinItems.h"
#include "kqcontrols/KQVideoTrackBar.h"
#include "kqcontrols/XMLReader.h"
#include "testsupport/ScratchFolder.h"
#include "vcl/ClassRegistry.h"
#include "vcl/PropertyIndex.h"

namespace {

using namespace buttonstest;

// The events a bar fires, as one line each in order.
struct TTrackLog {
    std::vector<std::string> lines;
    // When set, PreviewPositionChange refuses every change.
    bool refuse = false;
    // When set, OnDrawTick answers this for every tick it is asked about.
    bool drawTicks = true;
    std::vector<int> tickValues;
    std::vector<int> tickXs;

    void Changing(TObject*) { lines.push_back("OnChanging"); }
    void Change(TObject*) { lines.push_back("OnChange"); }
    void Preview(TObject*, const int position, bool& handled) {
        lines.push_back("Preview " + std::to_string(position));
        handled = refuse;
    }
    static std::string CutName(TCutPointer cut) { return cut == cpCutStart ? "start" : "end"; }
    void CutChanging(TKQVideoTrackBar*, TCutPointer cut) {
        lines.push_back("OnCutRangeChanging " + CutName(cut));
    }
    void CutChange(TKQVideoTrackBar*, TCutPointer cut) {
        lines.push_back("OnCutRangeChange " + CutName(cut));
    }
    void CutDown(TObject*) { lines.push_back("OnCutButtonDown"); }
    void CutUp(TObject*) { lines.push_back("OnCutButtonUp"); }
    void TrackDown(TObject*) { lines.push_back("OnTrackButtonDown"); }
    void TrackUp(TObject*) { lines.push_back("OnTrackButtonUp"); }
    bool DrawTick(TKQVideoTrackBar*, const TPoint& location, int, int index) {
        tickValues.push_back(index);
        tickXs.push_back(location.x);
        return drawTicks;
    }

    void Attach(TKQVideoTrackBar* bar) {
        bar->OnChanging = TNotifyEvent(this, &TTrackLog::Changing);
        bar->OnChange = TNotifyEvent(this, &TTrackLog::Change);
        bar->PreviewPositionChange = TPreviewPositionChange(this, &TTrackLog::Preview);
        bar->OnCutRangeChanging = TCutChangeEvent(this, &TTrackLog::CutChanging);
        bar->OnCutRangeChange = TCutChangeEvent(this, &TTrackLog::CutChange);
        bar->OnCutButtonDown = TNotifyEvent(this, &TTrackLog::CutDown);
        bar->OnCutButtonUp = TNotifyEvent(this, &TTrackLog::CutUp);
        bar->OnTrackButtonDown = TNotifyEvent(this, &TTrackLog::TrackDown);
        bar->OnTrackButtonUp = TNotifyEvent(this, &TTrackLog::TrackUp);
        bar->OnDrawTick = TDrawTickEvent(this, &TTrackLog::DrawTick);
    }
    std::vector<std::string> Take() { return std::exchange(lines, {}); }
};

using Lines = std::vector<std::string>;

// A rectangle's edges, left, top, right, bottom, for comparing.
std::array<int, 4> Edges(const TRect& rect) {
    return {rect.left, rect.top, rect.right, rect.bottom};
}

class VideoTrackBarTest : public ButtonsTest {
protected:
    // The trim bar's item lives in the editor's skin file; the form takes a whole bar.
    VideoTrackBarTest() {
        SkinEngine()->LoadSkinFile(QStringLiteral("Editor.xml"));
        form->SetBounds(50, 50, 400, 120);
    }

    // A 360 x 24 bar on the form, its events logged; the default skin's "VideoTrackBar" places the
    // track 8 pixels in from both sides, 9 down and 6 high, and a 14 x 14 thumb 1 in and 5 down;
    // "VideoTrackBarForCut" adds 14 x 9 cut buttons, 1 in and 19 down, below the thumb, on a
    // bar 30 high as the media editor makes it.
    TKQVideoTrackBar* MakeBar(const QString& skinName = TKQVideoTrackBar::kDefaultSkinName) {
        auto* bar = Make<TKQVideoTrackBar>("Bar", 10, 10);
        bar->SetSkinName(skinName);
        if (skinName == QLatin1String("VideoTrackBarForCut"))
            bar->SetBounds(bar->Left(), bar->Top(), bar->Width(), 30);
        log.Attach(bar);
        return bar;
    }

    static void Press(TControl* control, int x, int y) {
        control->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    }
    static void Drag(TControl* control, int x, int y) {
        control->Perform(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y));
    }
    static void Hover(TControl* control, int x, int y) {
        control->Perform(WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
    }
    static void Release(TControl* control, int x, int y) {
        control->Perform(WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    }

    // The bar's pixels as its parent shows them.
    QImage BarShot(TControl& bar) {
        return Shot(*form).copy(bar.Left(), bar.Top(), bar.Width(), bar.Height());
    }

    TTrackLog log;
};

TEST_F(VideoTrackBarTest, CreationGivesTheDocumentedDefaultsAndResolvesTheSkinParts) {
    TKQVideoTrackBar* bar = MakeBar();
    EXPECT_EQ(bar->Width(), 360);
    EXPECT_EQ(bar->Height(), 24);
    EXPECT_EQ(bar->Min(), 0);
    EXPECT_EQ(bar->Max(), 100);
    EXPECT_EQ(bar->Position(), 0);
    EXPECT_TRUE(bar->SlideVisible());
    EXPECT_FALSE(bar->CutRangeSlide());
    EXPECT_FALSE(bar->ShowCuts());
    EXPECT_EQ(bar->CutStartPos(), 0);
    EXPECT_EQ(bar->CutEndPos(), 0);
    EXPECT_EQ(bar->CutRangeColor(), TColor(0xFF0000));
    EXPECT_FALSE(bar->ShowTicks());
    EXPECT_EQ(bar->TickStyle(), tkStandard);
    EXPECT_EQ(bar->TickColor(), clBtnShadow);
    EXPECT_EQ(bar->TickStep(), 1);
    ASSERT_NE(bar->SkinItem(), nullptr);
    EXPECT_NE(bar->Part(0), nullptr);
    EXPECT_NE(bar->Part(1), nullptr);
    EXPECT_EQ(bar->Part(2), nullptr);
    EXPECT_EQ(bar->Part(3), nullptr);
    bar->SetSkinName(QStringLiteral("VideoTrackBarForCut"));
    EXPECT_NE(bar->Part(2), nullptr);
    EXPECT_NE(bar->Part(3), nullptr);
    bar->SetSkinName(QStringLiteral("NoSuchTrackBar"));
    EXPECT_EQ(bar->SkinItem(), nullptr);
    EXPECT_EQ(bar->Part(0), nullptr);
    EXPECT_EQ(bar->Part(1), nullptr);
}

TEST_F(VideoTrackBarTest, PositionIsClampedOfferedToThePreviewAndStoredWithOnChanging) {
    struct Case {
        const char* what;
        int start;      // the position before
        bool cutSlide;  // cut range 20..60
        bool refuse;
        int value;
        int expected;
        Lines lines;
    };
    const Case cases[] = {
        {"inside", 0, false, false, 40, 40, {"Preview 40", "OnChanging"}},
        {"above Max", 0, false, false, 150, 100, {"Preview 100", "OnChanging"}},
        {"below Min", 50, false, false, -5, 0, {"Preview 0", "OnChanging"}},
        {"unchanged", 40, false, false, 40, 40, {}},
        {"clamped to the same", 100, false, false, 101, 100, {}},
        {"refused", 0, false, true, 40, 0, {"Preview 40"}},
        {"below the cut range", 30, true, false, 5, 20, {"Preview 20", "OnChanging"}},
        {"above the cut range", 30, true, false, 90, 60, {"Preview 60", "OnChanging"}},
        {"inside the cut range", 30, true, false, 45, 45, {"Preview 45", "OnChanging"}},
    };
    for (const Case& c : cases) {
        TKQVideoTrackBar* bar = MakeBar();
        bar->SetPosition(c.start);
        bar->SetCutEndPos(60);
        bar->SetCutStartPos(20);
        bar->SetCutRangeSlide(c.cutSlide);
        log.Take();
        log.refuse = c.refuse;
        bar->SetPosition(c.value);
        EXPECT_EQ(bar->Position(), c.expected) << c.what;
        EXPECT_EQ(log.Take(), c.lines) << c.what;
        log.refuse = false;
        delete bar;
    }
}

TEST_F(VideoTrackBarTest, RangeAndCutSettersIgnoreValuesOutOfOrderAndReapplyThePosition) {
    // Each case starts from range 0..100, cut 20..60, position 70.
    struct Case {
        const char* what;
        void (TKQVideoTrackBar::*setter)(int);
        int value;
        int min, max, cutStart, cutEnd, position;
        Lines lines;
    };
    const Case cases[] = {
        {"Min above Max", &TKQVideoTrackBar::SetMin, 101, 0, 100, 20, 60, 70, {}},
        {"Min = Max",
         &TKQVideoTrackBar::SetMin,
         100,
         100,
         100,
         100,
         60,
         100,
         {"Preview 100", "OnChanging"}},
        {"Min raises the cut start", &TKQVideoTrackBar::SetMin, 30, 30, 100, 30, 60, 70, {}},
        {"Min raises the position",
         &TKQVideoTrackBar::SetMin,
         80,
         80,
         100,
         80,
         60,
         80,
         {"Preview 80", "OnChanging"}},
        {"Max below Min", &TKQVideoTrackBar::SetMax, -1, 0, 100, 20, 60, 70, {}},
        {"Max lowers the cut end",
         &TKQVideoTrackBar::SetMax,
         50,
         0,
         50,
         20,
         50,
         50,
         {"Preview 50", "OnChanging"}},
        {"cut start above the end stores the end",
         &TKQVideoTrackBar::SetCutStartPos,
         90,
         0,
         100,
         60,
         60,
         70,
         {"OnCutRangeChanging start"}},
        {"cut start below Min", &TKQVideoTrackBar::SetCutStartPos, -1, 0, 100, 20, 60, 70, {}},
        {"cut start unchanged", &TKQVideoTrackBar::SetCutStartPos, 20, 0, 100, 20, 60, 70, {}},
        {"cut end below the start stores the start",
         &TKQVideoTrackBar::SetCutEndPos,
         5,
         0,
         100,
         20,
         20,
         70,
         {"OnCutRangeChanging end"}},
        {"cut end above Max", &TKQVideoTrackBar::SetCutEndPos, 101, 0, 100, 20, 60, 70, {}},
        {"cut end inside",
         &TKQVideoTrackBar::SetCutEndPos,
         100,
         0,
         100,
         20,
         100,
         70,
         {"OnCutRangeChanging end"}},
    };
    for (const Case& c : cases) {
        TKQVideoTrackBar* bar = MakeBar();
        bar->SetPosition(70);
        bar->SetCutEndPos(60);
        bar->SetCutStartPos(20);
        log.Take();
        (bar->*c.setter)(c.value);
        EXPECT_EQ(bar->Min(), c.min) << c.what;
        EXPECT_EQ(bar->Max(), c.max) << c.what;
        EXPECT_EQ(bar->CutStartPos(), c.cutStart) << c.what;
        EXPECT_EQ(bar->CutEndPos(), c.cutEnd) << c.what;
        EXPECT_EQ(bar->Position(), c.position) << c.what;
        EXPECT_EQ(log.Take(), c.lines) << c.what;
        delete bar;
    }
}

TEST_F(VideoTrackBarTest, ACutChangeUnderCutRangeSlideMovesThePositionBeforeItsEvent) {
    TKQVideoTrackBar* bar = MakeBar();
    bar->SetCutEndPos(100);
    bar->SetPosition(10);
    bar->SetCutRangeSlide(true);
    log.Take();
    bar->SetCutStartPos(30);
    EXPECT_EQ(bar->Position(), 30);
    EXPECT_EQ(log.Take(), (Lines{"Preview 30", "OnChanging", "OnCutRangeChanging start"}));
    bar->SetCutEndPos(40);
    bar->SetPosition(90);
    EXPECT_EQ(bar->Position(), 40);
    bar->SetCutRangeSlide(false);
    bar->SetPosition(90);
    EXPECT_EQ(bar->Position(), 90);
    bar->SetTickStep(0);
    bar->SetTickStep(-3);
    EXPECT_EQ(bar->TickStep(), 1);
}

TEST_F(VideoTrackBarTest, ThumbAndButtonRectanglesAndMousePositionsFollowTheSkinPlacements) {
    TKQVideoTrackBar* bar = MakeBar(QStringLiteral("VideoTrackBarForCut"));
    // The thumb and the cut buttons slide over 360 - 14 - 1 - 1 = 344 pixels.
    struct Case {
        int min, max, position, cutStart, cutEnd;
        std::array<int, 4> thumb, cutStart_, cutEnd_;
    };
    const Case cases[] = {
        {0, 100, 0, 0, 0, {1, 5, 15, 19}, {1, 19, 15, 28}, {1, 19, 15, 28}},
        {0, 100, 50, 25, 75, {173, 5, 187, 19}, {87, 19, 101, 28}, {259, 19, 273, 28}},
        {0, 100, 100, 100, 100, {345, 5, 359, 19}, {345, 19, 359, 28}, {345, 19, 359, 28}},
        // Max = Min: everything at its left inset.
        {7, 7, 7, 7, 7, {1, 5, 15, 19}, {1, 19, 15, 28}, {1, 19, 15, 28}},
        // A millisecond range: 3,600,000 of 7,200,000 is half of 344.
        {0, 7200000, 3600000, 0, 7200000, {173, 5, 187, 19}, {1, 19, 15, 28}, {345, 19, 359, 28}},
    };
    for (const Case& c : cases) {
        bar->SetMax(std::max(bar->Max(), c.max));
        bar->SetMin(c.min);
        bar->SetMax(c.max);
        bar->SetCutEndPos(c.cutEnd);
        bar->SetCutStartPos(c.cutStart);
        bar->SetCutEndPos(c.cutEnd);
        bar->SetPosition(c.position);
        EXPECT_EQ(Edges(bar->GetThumbRect()), c.thumb) << c.max << " " << c.position;
        EXPECT_EQ(Edges(bar->GetCutStartRect()), c.cutStart_) << c.max << " " << c.cutStart;
        EXPECT_EQ(Edges(bar->GetCutEndRect()), c.cutEnd_) << c.max << " " << c.cutEnd;
    }
    bar->SetMin(0);
    bar->SetMax(7200000);
    // The thumb's centre: (x - 1 - 7) * range / 344; the button's left: (x - 1) * range / 344.
    EXPECT_EQ(bar->PositionAtX(180), 3600000);
    EXPECT_EQ(bar->PositionAtX(-1), 0);
    EXPECT_EQ(bar->PositionAtX(361), 7200000);
    EXPECT_EQ(bar->CutPositionAtX(2, 173), 3600000);
    EXPECT_EQ(bar->CutPositionAtX(3, 361), 7200000);
    // No room to slide in: every x inside the bar gives Min.
    bar->SetBounds(bar->Left(), bar->Top(), 16, 24);
    for (int x : {0, 5, 8, 16}) EXPECT_EQ(bar->PositionAtX(x), 0) << x;
    bar->SetBounds(bar->Left(), bar->Top(), 8, 24);
    EXPECT_EQ(bar->CutPositionAtX(2, 4), 0);
}

TEST_F(VideoTrackBarTest, ThumbDragsAndTrackPressesFireTheirEventsInOrder) {
    TKQVideoTrackBar* bar = MakeBar();
    bar->SetPosition(50);  // thumb 173..187
    log.Take();

    // A press on the thumb that does not move it still ends with OnTrackButtonUp and OnChange.
    Press(bar, 180, 10);
    EXPECT_TRUE(bar->ThumbDragging());
    Release(bar, 180, 10);
    EXPECT_FALSE(bar->ThumbDragging());
    EXPECT_EQ(log.Take(), (Lines{"OnTrackButtonDown", "OnTrackButtonUp", "OnChange"}));

    // A drag moves the thumb under the mouse, past the ends to Min and Max.
    Press(bar, 180, 10);
    Drag(bar, 232, 10);  // (232 - 8) * 100 / 344 = 65.1
    EXPECT_EQ(bar->Position(), 65);
    Drag(bar, 400, 10);
    EXPECT_EQ(bar->Position(), 100);
    Drag(bar, -20, 30);
    EXPECT_EQ(bar->Position(), 0);
    Release(bar, -20, 30);
    EXPECT_EQ(log.Take(),
              (Lines{"OnTrackButtonDown", "Preview 65", "OnChanging", "Preview 100", "OnChanging",
                     "Preview 0", "OnChanging", "OnTrackButtonUp", "OnChange"}));

    // A press on the track away from the thumb jumps it there and drags on.
    Press(bar, 94, 2);  // (94 - 8) * 100 / 344 = 25
    EXPECT_TRUE(bar->ThumbHot());
    EXPECT_TRUE(bar->ThumbDragging());
    EXPECT_EQ(bar->Position(), 25);
    Release(bar, 94, 2);
    EXPECT_EQ(log.Take(), (Lines{"OnTrackButtonDown", "Preview 25", "OnChanging", "OnTrackButtonUp",
                                 "OnChange"}));

    // A refused jump keeps the position but the press is still a thumb drag.
    log.refuse = true;
    Press(bar, 266, 2);
    Release(bar, 266, 2);
    EXPECT_EQ(bar->Position(), 25);
    EXPECT_EQ(log.Take(),
              (Lines{"OnTrackButtonDown", "Preview 75", "OnTrackButtonUp", "OnChange"}));
    log.refuse = false;

    // Without SlideVisible the track ignores presses, but the (hidden) thumb is still hit.
    bar->SetSlideVisible(false);
    Press(bar, 300, 2);
    Release(bar, 300, 2);
    EXPECT_EQ(bar->Position(), 25);
    EXPECT_TRUE(log.Take().empty());
    Press(bar, 90, 10);  // thumb at 1 + 86 = 87..101
    Release(bar, 90, 10);
    EXPECT_EQ(log.Take(), (Lines{"OnTrackButtonDown", "OnTrackButtonUp", "OnChange"}));
}

TEST_F(VideoTrackBarTest, HotFlagsFollowTheMouseAndLeaveClearsThem) {
    TKQVideoTrackBar* bar = MakeBar(QStringLiteral("VideoTrackBarForCut"));
    bar->SetShowCuts(true);
    bar->SetCutEndPos(100);  // cut end 345..359, cut start 1..15, both 19 down
    bar->SetPosition(50);    // thumb 173..187, 5 down
    log.Take();
    struct Case {
        int x, y;
        bool thumb, start, end;
    };
    for (const Case& c : {Case{180, 10, true, false, false}, Case{5, 24, false, true, false},
                          Case{352, 24, false, false, true}, Case{100, 24, false, false, false},
                          Case{180, 2, false, false, false}}) {
        Hover(bar, c.x, c.y);
        EXPECT_EQ(bar->ThumbHot(), c.thumb) << c.x << "," << c.y;
        EXPECT_EQ(bar->CutStartHot(), c.start) << c.x << "," << c.y;
        EXPECT_EQ(bar->CutEndHot(), c.end) << c.x << "," << c.y;
    }
    Hover(bar, 352, 24);
    bar->Perform(CM_MOUSELEAVE, 0, 0);
    EXPECT_FALSE(bar->CutEndHot());
    Hover(bar, 180, 10);
    bar->Perform(CM_MOUSELEAVE, 0, 0);
    EXPECT_FALSE(bar->ThumbHot());
    EXPECT_TRUE(log.Take().empty());
}

TEST_F(VideoTrackBarTest, CutDragsStoreEveryStepAndReportAChangeOnlyWhenTheCutMoved) {
    TKQVideoTrackBar* bar = MakeBar(QStringLiteral("VideoTrackBarForCut"));
    bar->SetShowCuts(true);
    bar->SetCutEndPos(80);    // 276..290
    bar->SetCutStartPos(20);  // 70..84
    bar->SetPosition(50);     // thumb 173..187
    log.Take();

    // The cut end, gripped 7 pixels right of its left edge: x = 249 puts that edge at 242,
    // which is 70; past the right end Max.
    Press(bar, 283, 24);
    EXPECT_TRUE(bar->CutEndDragging());
    Drag(bar, 249, 24);
    EXPECT_EQ(bar->CutEndPos(), 70);
    Drag(bar, 400, 24);
    EXPECT_EQ(bar->CutEndPos(), 100);
    Release(bar, 400, 24);
    EXPECT_FALSE(bar->CutEndDragging());
    EXPECT_EQ(log.Take(),
              (Lines{"OnCutButtonDown", "OnCutRangeChanging end", "OnCutRangeChanging end",
                     "OnCutRangeChange end", "OnCutButtonUp"}));
    EXPECT_EQ(bar->Position(), 50);

    // The cut start dragged away and back: changing twice, no change at the end.
    Press(bar, 77, 24);
    EXPECT_TRUE(bar->CutStartDragging());
    Drag(bar, 112, 24);  // its left edge at 105: 30
    EXPECT_EQ(bar->CutStartPos(), 30);
    Drag(bar, 77, 24);  // 20
    Release(bar, 77, 24);
    EXPECT_EQ(bar->CutStartPos(), 20);
    EXPECT_EQ(log.Take(), (Lines{"OnCutButtonDown", "OnCutRangeChanging start",
                                 "OnCutRangeChanging start", "OnCutButtonUp"}));

    // The cut start dragged past the end button stops at it; past the left end gives Min.
    Press(bar, 77, 24);
    Drag(bar, 359, 24);
    EXPECT_EQ(bar->CutStartPos(), 100);
    Drag(bar, -30, 24);
    EXPECT_EQ(bar->CutStartPos(), 0);
    Release(bar, -30, 24);
    EXPECT_EQ(log.Take(),
              (Lines{"OnCutButtonDown", "OnCutRangeChanging start", "OnCutRangeChanging start",
                     "OnCutRangeChange start", "OnCutButtonUp"}));

    // At one value the thumb takes a press in its row and the cut button one in the row below;
    // buttons are hit even with ShowCuts off.
    bar->SetCutStartPos(50);  // 173..187, under the thumb
    log.Take();
    Press(bar, 180, 10);
    Release(bar, 180, 10);
    EXPECT_EQ(log.Take(), (Lines{"OnTrackButtonDown", "OnTrackButtonUp", "OnChange"}));
    Press(bar, 180, 24);
    Release(bar, 180, 24);
    EXPECT_EQ(log.Take(), (Lines{"OnCutButtonDown", "OnCutButtonUp"}));
    bar->SetShowCuts(false);
    Press(bar, 352, 24);
    Release(bar, 352, 24);
    EXPECT_EQ(log.Take(), (Lines{"OnCutButtonDown", "OnCutButtonUp"}));
}

// The trim bar as the media editor makes it (300 x 30): its marks are as wide as the thumb and
// lie clear of it, so a press anywhere on a mark grips the mark wherever the position stands;
// a dragged mark keeps the point it was gripped at under the mouse.
TEST_F(VideoTrackBarTest, TheTrimBarsMarksAreGrippedWholeAndKeepTheirGrip) {
    TKQVideoTrackBar* bar = MakeBar(QStringLiteral("VideoTrackBarForCut"));
    bar->SetBounds(bar->Left(), bar->Top(), 300, 30);
    bar->SetShowCuts(true);
    bar->SetMax(300);
    const auto overlap = [](const TRect& a, const TRect& b) {
        return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
    };
    for (const auto& [start, end] : {std::pair{0, 300}, {0, 225}, {75, 300}, {140, 160}}) {
        for (const int position : {start, (start + end) / 2, end}) {
            SCOPED_TRACE(std::to_string(start) + ".." + std::to_string(end) + " at " +
                         std::to_string(position));
            bar->SetCutEndPos(300);
            bar->SetCutStartPos(start);
            bar->SetCutEndPos(end);
            bar->SetPosition(position);
            const TRect thumb = bar->GetThumbRect();
            for (const bool isStart : {true, false}) {
                const TRect mark = isStart ? bar->GetCutStartRect() : bar->GetCutEndRect();
                EXPECT_GE(mark.right - mark.left, thumb.right - thumb.left);
                EXPECT_GE(mark.top, 0);
                EXPECT_LE(mark.bottom, bar->Height());
                EXPECT_FALSE(overlap(mark, thumb));
                if (start == end) continue;  // the two marks lie on one another
                for (const auto& [x, y] : {std::pair{mark.left, mark.top},
                                           {mark.right - 1, mark.bottom - 1},
                                           {(mark.left + mark.right) / 2, mark.top}}) {
                    Press(bar, x, y);
                    EXPECT_TRUE(isStart ? bar->CutStartDragging() : bar->CutEndDragging())
                        << x << "," << y;
                    Release(bar, x, y);
                }
            }
        }
    }
    bar->SetCutEndPos(300);
    bar->SetCutStartPos(0);
    bar->SetCutEndPos(150);
    for (const int by : {30, -40}) {
        const TRect before = bar->GetCutEndRect();
        const int x = (before.left + before.right) / 2;
        const int y = (before.top + before.bottom) / 2;
        Press(bar, x, y);
        Drag(bar, x + by, y);
        EXPECT_NEAR(bar->GetCutEndRect().left, before.left + by, 1) << by;
        Release(bar, x + by, y);
    }
}

TEST_F(VideoTrackBarTest, PaintShowsPlayedTrackThumbTicksAndTheCutLine) {
    TKQVideoTrackBar* bar = MakeBar(QStringLiteral("VideoTrackBarForCut"));
    bar->SetPosition(50);
    ShowForm();
    const QImage plain = BarShot(*bar);
    // Ticks above the track (its Y is 9): rows 0..7, at 8 + Trunc(i * 343 / 20) for 0, 5, ... 20.
    bar->SetTickColor(clRed);
    bar->SetTickStep(5);
    bar->SetMax(20);
    bar->SetPosition(10);
    bar->SetShowTicks(true);
    const QImage ticked = BarShot(*bar);
    std::set<int> redColumns;
    for (int x = 0; x < ticked.width(); ++x)
        if (ticked.pixel(x, 0) == qRgb(255, 0, 0)) redColumns.insert(x);
    EXPECT_EQ(redColumns, (std::set<int>{8, 93, 179, 265, 351}));
    for (int y = 0; y < 8; ++y) EXPECT_EQ(ticked.pixel(93, y), qRgb(255, 0, 0)) << y;
    EXPECT_NE(ticked.pixel(93, 8), qRgb(255, 0, 0));

    // Owner-drawn ticks are asked one by one and drawn when the handler answers true; answering
    // true everywhere gives the standard picture.
    bar->SetTickStyle(tkOwnerDraw);
    const QImage ownerDrawn = BarShot(*bar);
    EXPECT_EQ(log.tickValues, (std::vector<int>{0, 5, 10, 15, 20}));
    EXPECT_EQ(log.tickXs, (std::vector<int>{8, 93, 179, 265, 351}));
    EXPECT_EQ(ownerDrawn, ticked);
    log.drawTicks = false;
    bar->Invalidate();
    EXPECT_EQ(ticked.pixel(93, 0), qRgb(255, 0, 0));
    EXPECT_NE(BarShot(*bar).pixel(93, 0), qRgb(255, 0, 0));

    // The cut line in CutRangeColor from the start button's right to the end button's left at
    // 19 + 9 div 2 = 23; none for the whole range or clNone.
    bar->SetShowTicks(false);
    bar->SetShowCuts(true);
    bar->SetCutRangeColor(clLime);
    bar->SetCutEndPos(20);
    EXPECT_NE(BarShot(*bar).pixel(180, 23), qRgb(0, 255, 0)) << "whole range: no line";
    bar->SetCutEndPos(16);   // end button at 276
    bar->SetCutStartPos(4);  // start button at 70, line from 84 to 275
    const QImage cut = BarShot(*bar);
    EXPECT_EQ(cut.pixel(100, 23), qRgb(0, 255, 0));
    EXPECT_EQ(cut.pixel(275, 23), qRgb(0, 255, 0));
    EXPECT_NE(cut.pixel(100, 22), qRgb(0, 255, 0));
    bar->SetCutRangeColor(clNone);
    EXPECT_NE(BarShot(*bar).pixel(100, 23), qRgb(0, 255, 0));

    // The thumb follows the position: at 10 of 20 it covers 173..186, at 0 it does not.
    bar->SetShowCuts(false);
    const QImage middle = BarShot(*bar);
    bar->SetPosition(0);
    const QImage start = BarShot(*bar);
    EXPECT_NE(middle.copy(173, 5, 14, 14), start.copy(173, 5, 14, 14));
    EXPECT_NE(plain, start);
}

TEST_F(VideoTrackBarTest, WithoutASkinItemTheTrackIsThePlainBarAndTheOtherLayersAreOff) {
    TKQVideoTrackBar* bar = MakeBar(QStringLiteral("NoSuchTrackBar"));
    bar->SetShowTicks(true);
    bar->SetShowCuts(true);
    bar->SetPosition(50);
    ShowForm();
    const QImage shot = BarShot(*bar);
    EXPECT_EQ(shot.pixel(0, 0), qRgb(0, 0, 0)) << "the window-frame border";
    EXPECT_EQ(shot.pixel(60, 12), qRgb(0, 0, 255)) << "played";
    EXPECT_EQ(shot.pixel(300, 12), qRgb(255, 255, 255)) << "unplayed";
    EXPECT_EQ(Edges(bar->GetThumbRect()), (std::array<int, 4>{0, 0, 0, 0}));
    // Without a thumb the mouse maps over the whole bar: (x - 1) * 100 / 358.
    EXPECT_EQ(bar->PositionAtX(180), 50);
    Press(bar, 251, 12);
    Release(bar, 251, 12);
    EXPECT_EQ(bar->Position(), 70);
    EXPECT_EQ(log.Take(), (Lines{"Preview 50", "OnChanging", "OnTrackButtonDown", "Preview 70",
                                 "OnChanging", "OnTrackButtonUp", "OnChange"}));
    // An empty range is drawn full.
    bar->SetMax(0);
    EXPECT_EQ(bar->Position(), 0);
    EXPECT_EQ(BarShot(*bar).pixel(300, 12), qRgb(0, 0, 255));
}

TEST_F(VideoTrackBarTest, FormFilesCreateTheBarAndKeepItsPropertiesAndSkinNamesThatDiffer) {
    RegisterControlClasses();
    TComponent* made = FindClass(QStringLiteral("TKQVideoTrackBar")).Create(form);
    auto* bar = dynamic_cast<TKQVideoTrackBar*>(made);
    ASSERT_NE(bar, nullptr);
    struct Property {
        const char* name;
        const char* value;
    };
    for (const Property& p :
         {Property{"Max", "1000"}, Property{"Position", "500"}, Property{"ShowCuts", "True"},
          Property{"CutEndPos", "100"}, Property{"TickStyle", "tkOwnerDraw"},
          Property{"TickStep", "10"}, Property{"SkinName", "VideoTrackBarForCut"}}) {
        SetPropertyText(PublishedOf(bar), QLatin1String(p.name), QLatin1String(p.value));
        EXPECT_EQ(GetPropertyText(PublishedOf(bar), QLatin1String(p.name)), QLatin1String(p.value))
            << p.name;
    }
    EXPECT_NE(bar->Part(3), nullptr);
    for (const auto& [name, stored] :
         {std::pair{"VideoTrackBarForCut", true}, std::pair{"VideoTrackBar", false}}) {
        bar->SetSkinName(QLatin1String(name));
        bool answer = !stored;
        EXPECT_TRUE(QMetaObject::invokeMethod(bar, "IsSkinNameStored", Qt::DirectConnection,
                                              Q_RETURN_ARG(bool, answer)));
        EXPECT_EQ(answer, stored) << name;
    }
    delete bar;
}

// A form file writes the cut start before the cut end; both arrive.
TEST_F(VideoTrackBarTest, AFormFileKeepsBothCutPositions) {
    RegisterControlClasses();
    testsupport::ScratchFolder folder;
    testsupport::WriteFileBytes(folder / "cuts.xfm",
                                R"(<xform><TForm Name="frmCuts" Width="300" Height="100">
             <TKQVideoTrackBar Name="trkTrim" Width="200" Height="24" Max="1000"
                               CutStartPos="250" CutEndPos="750" ShowCuts="True"/>
           </TForm></xform>)");
    TForm owner(nullptr);
    TComponent* root = &owner;
    ASSERT_TRUE(ReadXFormFile(QString::fromStdString((folder / "cuts.xfm").string()), root));
    auto* bar = dynamic_cast<TKQVideoTrackBar*>(owner.FindComponent(QStringLiteral("trkTrim")));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->CutStartPos(), 250);
    EXPECT_EQ(bar->CutEndPos(), 750);
}

}  // namespace
