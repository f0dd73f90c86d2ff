// The skinned scroll bar control and the scroll control: the range rules and their error, the
// scroll requests' steps and OnScroll, the skinned parts and states at hand-computed pixels (a
// skin of plain colours written at run time names every part and state by its colour), arrow and
// page repeat on a stepped clock, the thumb drag's messages, the bar painter's options, the stock
// bar without the item, transparency and skin changes, the attached scroll control, and form
// files.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <optional>
#include <utility>
#include <vector>

#include "ButtonsFixture.h"
#include "kqcontrols/KQControlClasses.h"
#include "kqcontrols/KQScrollBar.h"
#include "kqcontrols/KQScrollBarPainter.h"
#include "kqcontrols/KQSkinEngine.h"
#include "vcl/ClassRegistry.h"
#include "vcl/Handles.h"
#include "vcl/PropertyIndex.h"
#include "vcl/SysUtils.h"

namespace {

using namespace buttonstest;

using Scrolls = std::vector<std::pair<TScrollCode, int>>;

// The colour of state `state` of part `part` in the plain skin.
QRgb PlainColour(int part, int state) {
    return qRgb(10 + part * 17, 30 + state * 50, 90);
}

// A part and state named by a colour of the plain skin.
struct TPartState {
    int part = -1;
    int state = -1;
    bool operator==(const TPartState&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TPartState& value) {
    return out << "part " << value.part << " state " << value.state;
}

TPartState PartStateOf(QRgb colour) {
    for (int part = 0; part < 14; ++part)
        for (int state = 0; state < 4; ++state)
            if (PlainColour(part, state) == colour) return {part, state};
    return {};
}

// A "ScrollBar" item of 14 parts, each with four plain states stretched over their rectangles:
// 8 x 8 for buttons, thumbs and tracks, 6 x 6 for the arrow glyphs, 4 x 4 for the grips. All are
// opaque but `keyedPart`, which has a key colour. The colours follow the parts' order in the item;
// with `reversedIds` the part ids run the other way (13 down to 0).
void WritePlainScrollSkin(const QString& folder, int keyedPart = -1, bool reversedIds = false) {
    QImage image(32, 14 * 8, QImage::Format_RGB32);
    for (int part = 0; part < 14; ++part)
        for (int state = 0; state < 4; ++state)
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    image.setPixel(state * 8 + x, part * 8 + y, PlainColour(part, state));
    ASSERT_TRUE(image.save(folder + QStringLiteral("/Sb.bmp")));
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Skin><Item name=\"ScrollBar\">";
    for (int part = 0; part < 14; ++part) {
        const int role = (reversedIds ? 13 - part : part) % 7;
        const int size = role == 4 || role == 5 ? 6 : role == 6 ? 4 : 8;
        xml += QStringLiteral("<Part id=\"%1\" FillMode=\"stretch\"%2><Graphic Name=\"Sb.bmp\"/>")
                   .arg(reversedIds ? 13 - part : part)
                   .arg(part == keyedPart ? QStringLiteral(" TransparentColor=\"clFuchsia\"")
                                          : QString())
                   .toUtf8();
        for (int state = 0; state < 4; ++state)
            xml += QStringLiteral("<State Left=\"%1\" Top=\"%2\" Width=\"%3\" Height=\"%3\"/>")
                       .arg(state * 8)
                       .arg(part * 8)
                       .arg(size)
                       .toUtf8();
        xml += "</Part>";
    }
    xml += "</Item></Skin>";
    QFile file(folder + QStringLiteral("/Controls.xml"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(xml);
}

class ScrollBarTest : public ButtonsTest {
protected:
    TKQScrollBar* MakeBar(int width = 121, int height = 16, TScrollBarKind kind = sbHorizontal) {
        auto* bar = new TKQScrollBar(form);
        bar->SetParent(form);
        bar->SetKind(kind);
        bar->SetBounds(10, 10, width, height);
        bar->OnScroll = TScrollEvent(this, &ScrollBarTest::Scrolled);
        bar->OnChange = TNotifyEvent(this, &ScrollBarTest::Changed);
        return bar;
    }

    void UsePlainSkin(int keyedPart = -1) {
        WritePlainScrollSkin(m_folder.path(), keyedPart);
        UseSkinFolder(m_folder.path());
    }

    void Scrolled(TObject* sender, TScrollCode code, int& position) {
        scrolls.emplace_back(code, position);
        times.push_back(clock);
        if (override) position = *override;
        if (setsPosition) dynamic_cast<TKQScrollBar*>(sender)->SetPosition(*setsPosition);
    }
    void Changed(TObject*) { ++changes; }

    static void Press(TControl& bar, int x, int y) {
        bar.Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    }
    static void Release(TControl& bar, int x, int y) {
        bar.Perform(WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    }
    static void Move(TControl& bar, int x, int y, WPARAM keys = 0) {
        bar.Perform(WM_MOUSEMOVE, keys, MAKELPARAM(x, y));
    }

    // Runs the repeat timer on a stepped clock of 10 ms steps up to `until`: a timer whose delay
    // has passed since it was armed fires.
    void RunRepeat(TKQScrollBar& bar, int until) {
        int armedAt = clock;
        while (clock < until && bar.RepeatDelay() != 0) {
            clock += 10;
            if (clock - armedAt < int(bar.RepeatDelay())) continue;
            bar.Perform(WM_TIMER, TKQScrollBar::kRepeatTimer, 0);
            armedAt = clock;
        }
    }

    // A thumb drag: the moves (along the bar, the other coordinate 8) and the release are queued
    // before the press, since the press runs the drag loop until the release comes.
    static void Drag(TKQScrollBar& bar, int from, const std::vector<int>& moves) {
        const bool vertical = bar.Kind() == sbVertical;
        const auto at = [vertical](int along) {
            return vertical ? MAKELPARAM(8, along) : MAKELPARAM(along, 8);
        };
        for (int along : moves) PostMessage(bar.Handle(), WM_MOUSEMOVE, MK_LBUTTON, at(along));
        PostMessage(bar.Handle(), WM_LBUTTONUP, 0, at(moves.empty() ? from : moves.back()));
        bar.Perform(WM_LBUTTONDOWN, MK_LBUTTON, at(from));
    }

    QTemporaryDir m_folder;
    Scrolls scrolls;
    std::vector<int> times;
    std::optional<int> override;
    std::optional<int> setsPosition;
    int changes = 0;
    int clock = 0;
};

TEST_F(ScrollBarTest, RangeRulesClampAndRefuse) {
    TKQScrollBar* bar = MakeBar();
    EXPECT_EQ(bar->Width(), 121);
    EXPECT_EQ(bar->Height(), 16);
    EXPECT_EQ(bar->SmallChange(), 8);
    EXPECT_EQ(bar->LargeChange(), 80);
    EXPECT_EQ(bar->Max(), 100);
    EXPECT_TRUE(bar->TabStop());
    EXPECT_TRUE(bar->DoubleBuffered());

    // Outside the range: the clamped value, one OnChange.
    bar->SetPosition(250);
    EXPECT_EQ(bar->Position(), 100);
    EXPECT_EQ(changes, 1);
    bar->SetPosition(100);
    EXPECT_EQ(changes, 1);
    bar->SetPosition(-5);
    EXPECT_EQ(bar->Position(), 0);
    EXPECT_EQ(changes, 2);
    // A narrower range moves the position into it.
    bar->SetPosition(80);
    bar->SetMax(50);
    EXPECT_EQ(bar->Position(), 50);
    EXPECT_EQ(changes, 4);
    bar->SetMax(100);

    // A page at or above Max is ignored; a range below the page or reversed is refused and
    // changes nothing.
    bar->SetPageSize(200);
    EXPECT_EQ(bar->PageSize(), 0);
    bar->SetPageSize(100);
    EXPECT_EQ(bar->PageSize(), 0);
    bar->SetPageSize(20);
    EXPECT_EQ(bar->PageSize(), 20);
    for (const auto& [min, max] : {std::pair{0, 10}, std::pair{60, 50}}) {
        try {
            bar->SetParams(50, min, max);
            ADD_FAILURE() << min << ".." << max << " was taken";
        } catch (const EInvalidOperation& error) {
            EXPECT_EQ(error.Message(), QStringLiteral("Scrollbar property out of range"));
        }
        EXPECT_EQ(bar->Min(), 0);
        EXPECT_EQ(bar->Max(), 100);
        EXPECT_EQ(bar->Position(), 50);
    }
}

TEST_F(ScrollBarTest, ScrollRequestsStepThroughOnScroll) {
    struct Case {
        int code;
        int pageSize;
        int expected;
    };
    // From 50 in 0..100 with SmallChange 8 and LargeChange 30.
    const Case cases[] = {
        {SB_LINEUP, 0, 42},   {SB_LINEDOWN, 0, 58}, {SB_PAGEUP, 0, 20},
        {SB_PAGEDOWN, 0, 80}, {SB_PAGEUP, 15, 35},  {SB_PAGEDOWN, 15, 65},
        {SB_TOP, 0, 0},       {SB_BOTTOM, 0, 100},  {SB_ENDSCROLL, 0, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code << " page " << c.pageSize);
        TKQScrollBar* bar = MakeBar();
        bar->SetLargeChange(30);
        bar->SetPageSize(c.pageSize);
        bar->SetPosition(50);
        scrolls.clear();
        bar->Perform(WM_HSCROLL, c.code, 0);
        EXPECT_EQ(scrolls, (Scrolls{{TScrollCode(c.code), c.expected}}));
        EXPECT_EQ(bar->Position(), c.expected);
        delete bar;
    }

    // Steps stop at the ends; OnScroll may change the proposed position; a handler that sets
    // Position itself keeps its own value.
    TKQScrollBar* bar = MakeBar();
    bar->SetPosition(95);
    bar->Perform(WM_HSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(bar->Position(), 100);
    override = 7;
    bar->Perform(WM_HSCROLL, SB_LINEUP, 0);
    EXPECT_EQ(bar->Position(), 7);
    override = 70;
    setsPosition = 33;
    bar->Perform(WM_HSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(bar->Position(), 33);
}

TEST_F(ScrollBarTest, SkinnedPartsAndStatesLieWhereTheGeometrySaysTheyDo) {
    UsePlainSkin();
    struct Probe {
        int x;
        int y;
        TPartState expected;
    };
    struct Case {
        const char* what;
        TScrollBarKind kind;
        int length;
        int position;
        bool enabled;
        std::vector<Probe> probes;  // x and y along and across a horizontal bar
    };
    // 121 long: arrows of 16, a track of 89, a thumb of 16 at MulDiv(position, 73, 101).
    const Case cases[] = {
        {"at 50",
         sbHorizontal,
         121,
         50,
         true,
         {{1, 1, {0, 0}},      // the first arrow button
          {8, 8, {4, 0}},      // its glyph, 6 x 6 in the middle of the square
          {4, 8, {0, 0}},      // beside the glyph
          {20, 8, {3, 0}},     // the track before the thumb
          {52, 1, {1, 0}},     // the thumb from 16 + 36
          {67, 14, {1, 0}},    // to 68
          {60, 8, {6, 0}},     // its grip, 4 x 4 in the middle
          {68, 8, {3, 0}},     // the track after it
          {105, 1, {2, 0}},    // the second arrow button from 105
          {112, 8, {5, 0}}}},  // its glyph
        // At Max the thumb stops a pixel short of the track's end: 16 + 72.
        {"at 100",
         sbHorizontal,
         121,
         100,
         true,
         {{87, 8, {3, 0}}, {88, 1, {1, 0}}, {103, 1, {1, 0}}, {104, 8, {3, 0}}}},
        {"disabled: no thumb",
         sbHorizontal,
         121,
         50,
         false,
         {{1, 1, {0, 3}}, {8, 8, {4, 3}}, {52, 1, {3, 0}}, {60, 8, {3, 0}}, {105, 1, {2, 3}}}},
        {"20 long: 10-pixel squares",
         sbHorizontal,
         20,
         0,
         true,
         {{0, 0, {0, 0}},
          {9, 0, {0, 0}},
          {10, 0, {2, 0}},
          {19, 15, {2, 0}},
          {4, 8, {4, 0}},
          {14, 8, {5, 0}}}},
        {"vertical",
         sbVertical,
         121,
         50,
         true,
         {{1, 1, {7, 0}},
          {8, 8, {11, 0}},
          {20, 8, {10, 0}},
          {52, 1, {8, 0}},
          {60, 8, {13, 0}},
          {105, 1, {9, 0}},
          {112, 8, {12, 0}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool vertical = c.kind == sbVertical;
        TKQScrollBar* bar = vertical ? MakeBar(16, c.length, sbVertical) : MakeBar(c.length, 16);
        ASSERT_TRUE(bar->Skinned());
        bar->SetPosition(c.position);
        bar->SetEnabled(c.enabled);
        const QImage picture = SettledShot(*bar);
        for (const Probe& p : c.probes) {
            const int x = vertical ? p.y : p.x;
            const int y = vertical ? p.x : p.y;
            EXPECT_EQ(PartStateOf(picture.pixel(x, y)), p.expected) << x << ", " << y;
        }
        delete bar;
    }
}

TEST_F(ScrollBarTest, HotAndPressedZonesPickTheirPartsStates) {
    UsePlainSkin();
    TKQScrollBar* bar = MakeBar();
    ShowForm();
    bar->SetPosition(50);
    struct Case {
        int x;              // where the mouse is
        bool pressed;       // held down there
        TScrollZone zone;   // the zone under it
        TPartState button;  // what the zone's part shows
        int probeX;
    };
    const Case cases[] = {
        {3, false, szFirstArrow, {0, 1}, 1},      {3, true, szFirstArrow, {0, 2}, 1},
        {110, false, szSecondArrow, {2, 1}, 119}, {55, false, szThumb, {1, 1}, 53},
        {30, true, szPageBefore, {3, 0}, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        Move(*bar, c.x, 8);
        EXPECT_EQ(bar->HotZone(), c.zone);
        if (c.pressed) Press(*bar, c.x, 8);
        EXPECT_EQ(bar->PressedZone(), c.pressed ? c.zone : szOutside);
        const QImage picture = SettledShot(*bar);
        EXPECT_EQ(PartStateOf(picture.pixel(c.probeX, 1)), c.button);
        if (c.pressed) Release(*bar, c.x, 8);
        bar->SetPosition(50);
    }
    // The thumb's grip shows hot with its thumb.
    Move(*bar, 55, 8);
    EXPECT_EQ(PartStateOf(SettledShot(*bar).pixel(60, 8)), (TPartState{6, 1}));
    // Leaving clears the hot zone.
    bar->Perform(CM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(bar->HotZone(), szOutside);
}

TEST_F(ScrollBarTest, HeldTrackRepeatsUntilTheThumbReachesTheCursor) {
    UsePlainSkin();
    TKQScrollBar* bar = MakeBar();
    ShowForm();
    bar->SetLargeChange(10);
    // Held at 100 on the track after the thumb: a page at once, the next after the caret blink
    // time, then every 50 ms; at 100 the thumb (88..104) covers the cursor and the timer stops.
    Move(*bar, 100, 8);
    Press(*bar, 100, 8);
    EXPECT_EQ(bar->RepeatDelay(), 530u);
    RunRepeat(*bar, 3000);
    EXPECT_EQ(bar->RepeatDelay(), 0u);
    EXPECT_EQ(times, (std::vector<int>{0, 530, 580, 630, 680, 730, 780, 830, 880, 930}));
    EXPECT_EQ(bar->Position(), 100);
    for (const auto& [code, position] : scrolls) EXPECT_EQ(code, scPageDown);
    // The release ends the press with an end-scroll request.
    scrolls.clear();
    Release(*bar, 100, 8);
    EXPECT_EQ(scrolls, (Scrolls{{scEndScroll, 100}}));
    EXPECT_EQ(bar->PressedZone(), szOutside);
}

TEST_F(ScrollBarTest, HeldArrowRepeatsUntilReleasedOrLeft) {
    UsePlainSkin();
    TKQScrollBar* bar = MakeBar();
    ShowForm();
    Move(*bar, 110, 8);
    Press(*bar, 110, 8);
    RunRepeat(*bar, 700);
    EXPECT_EQ(times, (std::vector<int>{0, 530, 580, 630, 680}));
    EXPECT_EQ(bar->Position(), 40);
    Release(*bar, 110, 8);
    EXPECT_EQ(scrolls.back(), (std::pair{scEndScroll, 40}));
    EXPECT_EQ(bar->RepeatDelay(), 0u);

    // Leaving the bar stops the timer; the release still ends the press.
    scrolls.clear();
    Press(*bar, 3, 8);
    bar->Perform(CM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(bar->RepeatDelay(), 0u);
    Release(*bar, 3, 8);
    EXPECT_EQ(scrolls, (Scrolls{{scLineUp, 32}, {scEndScroll, 32}}));
}

TEST_F(ScrollBarTest, DraggingTheThumbSendsTrackOnChangesThenPositionAndEnd) {
    UsePlainSkin();
    struct Case {
        const char* what;
        TScrollBarKind kind;
        int pageSize;
        int from;
        std::vector<int> moves;
        Scrolls expected;
    };
    // 121 long, 0..100: without a page the thumb is 16 on a track of 89 (offset 0 at 16..32),
    // a position per MulDiv(offset, 101, 89); every change is sent. With a page of 10 the thumb
    // is 24 (65 to travel) and only moves of at least 8 from the last one sent are.
    const Case cases[] = {
        {"no page",
         sbHorizontal,
         0,
         20,
         {21, 21, 22, 200},
         {{scTrack, 1}, {scTrack, 2}, {scTrack, 100}, {scPosition, 100}, {scEndScroll, 100}}},
        {"back below the start",
         sbHorizontal,
         0,
         20,
         {25, 0},
         {{scTrack, 6}, {scTrack, 0}, {scPosition, 0}, {scEndScroll, 0}}},
        {"page 10",
         sbHorizontal,
         10,
         20,
         {21, 28, 30, 40, 80},
         {{scTrack, 9}, {scTrack, 23}, {scTrack, 68}, {scPosition, 68}, {scEndScroll, 68}}},
        {"no move", sbHorizontal, 0, 20, {}, {{scPosition, 0}, {scEndScroll, 0}}},
        {"vertical", sbVertical, 0, 20, {22}, {{scTrack, 2}, {scPosition, 2}, {scEndScroll, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TKQScrollBar* bar = c.kind == sbVertical ? MakeBar(16, 121, sbVertical) : MakeBar(121, 16);
        ShowForm();
        bar->SetPageSize(c.pageSize);
        scrolls.clear();
        Drag(*bar, c.from, c.moves);
        EXPECT_EQ(scrolls, c.expected);
        EXPECT_FALSE(bar->Dragging());
        EXPECT_EQ(bar->PressedZone(), szOutside);
        EXPECT_EQ(bar->Position(), c.expected.back().second);
        EXPECT_NE(GetCapture(), bar->Handle());
        delete bar;
    }
}

TEST_F(ScrollBarTest, WithoutTheItemTheBarIsTheStockOne) {
    TKQScrollBar* bar = MakeBar(121, 17);
    bar->SetSkinName(QStringLiteral("NoSuchItem"));
    ASSERT_FALSE(bar->Skinned());
    auto* stock = new TScrollBar(form);
    stock->SetParent(form);
    stock->SetBounds(10, 40, 121, 17);
    ShowForm();
    for (int position : {0, 37, 100}) {
        bar->SetPosition(position);
        stock->SetPosition(position);
        EXPECT_EQ(Shot(*bar), Shot(*stock)) << position;
    }
    // The stock mouse scrolls through the bar's own steps: SmallChange 8 on the arrow, a press
    // ending with an end-scroll request.
    bar->SetPosition(0);
    scrolls.clear();
    Press(*bar, 115, 8);
    Release(*bar, 115, 8);
    EXPECT_EQ(scrolls, (Scrolls{{scLineDown, 8}, {scEndScroll, 8}}));
    EXPECT_EQ(bar->Position(), 8);
    // The item found again (a changed skin name) makes it skinned.
    bar->SetSkinName(QStringLiteral("ScrollBar"));
    EXPECT_TRUE(bar->Skinned());
    EXPECT_NE(Shot(*bar), Shot(*stock));
}

TEST_F(ScrollBarTest, ThePainterShrinksGlyphsFindsPartsByIdAndDisablesTheGripAlone) {
    // A horizontal bar 8 long and 16 thick: arrow squares of 4, narrower than the 6-pixel
    // glyphs; and one 121 long at 50 for the thumb (52..68) and its grip (58..62).
    const auto paint = [](const TScrollBarPaintStates& states, int length) {
        const TScrollBarMetrics metrics =
            *ScrollBarMetrics(length, 16, 16, TScrollValues{0, 100, 0, 50});
        TPixels pixels(length, 16);
        PaintSkinScrollBar(pixels.DC(), SkinEngine()->FindItem(QStringLiteral("ScrollBar")),
                           TRect{0, 0, length, 16}, false, metrics, states);
        const auto at = [&pixels](int x, int y) {
            const COLORREF colour = pixels.At(x, y);
            return PartStateOf(qRgb(GetRValue(colour), GetGValue(colour), GetBValue(colour)));
        };
        return std::vector<TPartState>{at(2, 8), at(std::min(length - 1, 60), 8)};
    };
    UsePlainSkin();
    TScrollBarPaintStates states;
    EXPECT_EQ(paint(states, 8)[0], (TPartState{0, 0}));  // a glyph too large is left out
    states.ShrinkGlyphs = true;
    EXPECT_EQ(paint(states, 8)[0], (TPartState{4, 0}));  // ... or drawn inside the square
    states = TScrollBarPaintStates();
    states.ThumbShown = true;
    EXPECT_EQ(paint(states, 121)[1], (TPartState{6, 0}));
    states.GripEnabled = false;
    EXPECT_EQ(paint(states, 121)[1], (TPartState{6, 3}));
    states.ThumbShown = false;
    EXPECT_EQ(paint(states, 121)[1], (TPartState{3, 0}));

    // Ids running against the order: by position the first arrow is the first part, by id the
    // last one.
    WritePlainScrollSkin(m_folder.path(), -1, true);
    UseSkinFolder(m_folder.path());
    states = TScrollBarPaintStates();
    states.ShrinkGlyphs = true;
    EXPECT_EQ(paint(states, 8)[0], (TPartState{4, 0}));
    states.PartsById = true;
    EXPECT_EQ(paint(states, 8)[0], (TPartState{9, 0}));
}

TEST_F(ScrollBarTest, TheOrientationsFirstPartDecidesTransparency) {
    // The vertical bar's first part is keyed: a vertical bar is transparent and double-buffered,
    // a horizontal one is not; a change of Kind or of the skin looks again.
    UsePlainSkin(7);
    TKQScrollBar* bar = MakeBar();
    ASSERT_TRUE(bar->Skinned());
    EXPECT_FALSE(bar->Transparent());
    bar->SetKind(sbVertical);
    EXPECT_EQ(bar->Width(), 16);
    EXPECT_EQ(bar->Height(), 121);
    EXPECT_TRUE(bar->Transparent());
    EXPECT_TRUE(bar->DoubleBuffered());
    EXPECT_EQ(bar->Metrics().TrackLength, 89);
    bar->SetKind(sbHorizontal);
    EXPECT_FALSE(bar->Transparent());

    // A skin without the item leaves the stock bar; the item coming back skins it again.
    QTemporaryDir empty;
    QFile file(empty.path() + QStringLiteral("/Controls.xml"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Skin></Skin>");
    file.close();
    UseSkinFolder(empty.path());
    BroadcastSkinChanged(form);
    EXPECT_FALSE(bar->Skinned());
    UseSkinFolder(m_folder.path());
    BroadcastSkinChanged(form);
    EXPECT_TRUE(bar->Skinned());
}

// A scroll control that records what its bar tells it.
class TRecordingScrollControl : public TScrollControl {
public:
    using TScrollControl::TScrollControl;
    std::vector<std::string> seen;
    std::optional<int> override;

protected:
    void ScrollBarChanged() override {
        seen.push_back(ScrollBar() ? "bar " + ScrollBar()->Name().toStdString() : "no bar");
    }
    void ScrollPositionChanged() override {
        seen.push_back("position " + std::to_string(ScrollBar()->Position()));
    }
    void DoScroll(TScrollCode code, int& position) override {
        seen.push_back("scroll " + std::to_string(int(code)) + " " + std::to_string(position));
        if (override) position = *override;
    }
};

TEST_F(ScrollBarTest, TheAttachedControlHearsChangesAndScrolls) {
    TKQScrollBar* first = MakeBar();
    first->SetName(QStringLiteral("First"));
    TKQScrollBar* second = MakeBar();
    second->SetName(QStringLiteral("Second"));
    auto* view = new TRecordingScrollControl(form);
    auto* other = new TRecordingScrollControl(form);

    view->SetScrollBar(first);
    EXPECT_EQ(first->AttachedControl(), view);
    first->SetPosition(10);
    first->Perform(WM_HSCROLL, SB_LINEDOWN, 0);
    view->override = 50;
    first->Perform(WM_HSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(first->Position(), 50);
    EXPECT_EQ(scrolls, (Scrolls{{scLineDown, 18}, {scLineDown, 26}}));
    EXPECT_EQ(view->seen, (std::vector<std::string>{"bar First", "position 10", "scroll 1 18",
                                                    "position 18", "scroll 1 26", "position 50"}));

    // Another bar detaches the first; the first no longer reaches the control.
    view->seen.clear();
    view->SetScrollBar(second);
    EXPECT_EQ(first->AttachedControl(), nullptr);
    EXPECT_EQ(second->AttachedControl(), view);
    first->SetPosition(0);
    EXPECT_EQ(view->seen, (std::vector<std::string>{"bar Second"}));

    // A freed bar leaves the control without one; a freed control leaves its bar unattached.
    view->seen.clear();
    delete second;
    EXPECT_EQ(view->ScrollBar(), nullptr);
    EXPECT_EQ(view->seen, (std::vector<std::string>{"no bar"}));
    other->SetScrollBar(first);
    delete other;
    EXPECT_EQ(first->AttachedControl(), nullptr);
    first->SetPosition(5);
    EXPECT_EQ(first->Position(), 5);
}

TEST_F(ScrollBarTest, FormFilesCreateTheClassesAndKeepSkinNamesThatDiffer) {
    RegisterControlClasses();
    TComponent* made = FindClass(QStringLiteral("TKQScrollBar")).Create(form);
    auto* bar = dynamic_cast<TKQScrollBar*>(made);
    ASSERT_NE(bar, nullptr);
    struct Property {
        const char* name;
        const char* value;
    };
    for (const Property& p :
         {Property{"Kind", "sbVertical"}, Property{"Max", "300"}, Property{"Min", "20"},
          Property{"Position", "150"}, Property{"PageSize", "30"}, Property{"SmallChange", "3"},
          Property{"LargeChange", "40"}, Property{"SkinName", "Slim(2)"}}) {
        SetPropertyText(PublishedOf(bar), QLatin1String(p.name), QLatin1String(p.value));
        EXPECT_EQ(GetPropertyText(PublishedOf(bar), QLatin1String(p.name)), QLatin1String(p.value))
            << p.name;
    }
    EXPECT_EQ(bar->Position(), 150);
    EXPECT_EQ(bar->Width(), 16);
    for (const auto& [name, stored] : {std::pair{"ScrollBar", false}, std::pair{"scrollbar", false},
                                       std::pair{"ScrollBar(1)", true}, std::pair{"Slim", true}}) {
        bar->SetSkinName(QLatin1String(name));
        bool answer = !stored;
        EXPECT_TRUE(QMetaObject::invokeMethod(bar, "IsSkinNameStored", Qt::DirectConnection,
                                              Q_RETURN_ARG(bool, answer)));
        EXPECT_EQ(answer, stored) << name;
    }
    TComponent* control = FindClass(QStringLiteral("TScrollControl")).Create(form);
    ASSERT_NE(dynamic_cast<TScrollControl*>(control), nullptr);
}

}  // namespace
