// The skinned progress bars: the default skin's two states split at the position as the expected
// pictures show them, the plain bar without a part, the range rules (clamps, a Max not above Min,
// Min above Position), OnChange on every change, the windowed bar's repaint step and which
// position changes repaint each bar, form files and SkinName storing, and a changed skin.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <functional>
#include <string>
#include <vector>

#include "ButtonsFixture.h"
#include "kqcontrols/KQControlClasses.h"
#include "kqcontrols/KQProgressBar.h"
#include "vcl/ClassRegistry.h"
#include "vcl/PropertyIndex.h"

namespace {

using namespace buttonstest;

// A bar that counts its paints.
template <class Bar>
class TCountingBar : public Bar {
public:
    using Bar::Bar;
    // Raised before the bar draws itself. Tests compare the value before and after a step, since
    // showing the form paints as well.
    int paints = 0;

protected:
    void Paint() override {
        ++paints;
        Bar::Paint();
    }
};

// Places bars on the form and counts their OnChange calls. One counter serves all bars of a test,
// so with two bars a step that moves both adds two.
class ProgressBarTest : public ButtonsTest {
protected:
    template <class Bar>
    Bar* MakeBar(int left, int top, int width, int height) {
        auto* bar = new Bar(form);
        bar->SetParent(form);
        bar->SetBounds(left, top, width, height);
        // Connected last, so changes made while the bar is being set up are not counted.
        bar->OnChange = TNotifyEvent(this, &ProgressBarTest::Changed);
        return bar;
    }

    // The bar's pixels as the window system shows them: a windowed bar's own picture, else the
    // form's under the bar.
    QImage BarShot(TControl& bar) {
        // A windowed bar has a surface of its own to picture. The graphic bar paints on its
        // parent, so its pixels have to be cut out of the form's picture at the bar's place.
        if (auto* windowed = dynamic_cast<TWinControl*>(&bar)) return Shot(*windowed);
        return Shot(*form).copy(bar.Left(), bar.Top(), bar.Width(), bar.Height());
    }

    void Changed(TObject*) { ++changes; }

    int changes = 0;
};

// Whether column x of `picture` equals column x of `expected`.
bool SameColumn(const QImage& picture, const QImage& expected, int x) {
    // Rows are taken from `picture`, so `expected` must be at least as tall.
    for (int y = 0; y < picture.height(); ++y)
        if (picture.pixel(x, y) != expected.pixel(x, y)) return false;
    return true;
}

TEST_F(ProgressBarTest, SkinnedBarsShowTheFilledStateUpToThePositionAndTheEmptyOneAfter) {
    // The larger expected pictures of the default part; its states have no inner spaces, so the
    // fill ends at width * position / 100, halves rounded to even.
    const std::optional<QImage> empty = Oracle(QStringLiteral("ProgressBar"), 0, 29, 25);
    const std::optional<QImage> full = Oracle(QStringLiteral("ProgressBar"), 1, 29, 25);
    ASSERT_TRUE(empty && full);
    // Both bars have the size of the expected pictures, so columns can be compared one to one
    // without scaling.
    auto* graphic = MakeBar<TKQProgressBar>(10, 10, 29, 25);
    auto* windowed = MakeBar<TKQProgressBar2>(10, 50, 29, 25);
    ShowForm();
    // The default part is keyed.
    ASSERT_TRUE(graphic->Transparent());
    ASSERT_TRUE(windowed->Transparent());
    // The keyed part lets the form show through, so the bar must not claim to cover its whole
    // area.
    EXPECT_FALSE(graphic->ControlStyle() & csOpaque);
    EXPECT_TRUE(windowed->DoubleBuffered());
    struct Case {
        int position;
        int split;
    };
    // At width 29, position 30 gives 8.7 and the fill ends at 9. Position 50 gives 14.5, which
    // rounds to the even 14, where rounding halves up would give 15.
    for (const Case& c : {Case{0, 0}, Case{30, 9}, Case{50, 14}, Case{100, 29}}) {
        graphic->SetPosition(c.position);
        windowed->SetPosition(c.position);
        for (TControl* bar : {static_cast<TControl*>(graphic), static_cast<TControl*>(windowed)}) {
            const QImage picture = BarShot(*bar);
            for (int x = 0; x < picture.width(); ++x) {
                // The split is the first empty column: at 9, columns 0 to 8 are filled. At 0 no
                // column is, and at 29 all are.
                EXPECT_TRUE(SameColumn(picture, x < c.split ? *full : *empty, x))
                    << bar->metaObject()->className() << " position " << c.position << " column "
                    << x;
            }
        }
    }
}

TEST_F(ProgressBarTest, WithoutAPartTheBarIsFramedBlueUpToThePositionAndWhiteAfter) {
    // The width of 102 leaves 100 columns inside a frame one pixel wide, so with the range 0 to
    // 100 each position fills exactly one column.
    auto* bar = MakeBar<TKQProgressBar2>(10, 10, 102, 12);
    // No part is found under this name, which makes the bar fall back to its plain drawing.
    bar->SetSkinName(QStringLiteral("NoSuchItem"));
    ASSERT_EQ(bar->Part(), nullptr);
    ShowForm();
    const QRgb frame = qRgb(0, 0, 0);  // the window-frame colour of the classic table
    struct Case {
        int min;
        int position;
        int blue;  // filled columns inside the frame
    };
    // Min raised to Max gives an empty range: the whole bar is filled.
    for (const Case& c : {Case{0, 0, 0}, Case{0, 25, 25}, Case{0, 100, 100}, Case{100, 0, 100}}) {
        // In the last case Min becomes 100, equal to Max, and the position 0 set next is raised to
        // 100. That case stands last because the others expect Min to be 0.
        bar->SetMin(c.min);
        bar->SetPosition(c.position);
        const QImage picture = Shot(*bar);
        const int middle = picture.height() / 2;
        EXPECT_EQ(picture.pixel(0, middle), frame) << c.position;
        EXPECT_EQ(picture.pixel(101, middle), frame) << c.position;
        EXPECT_EQ(picture.pixel(50, 0), frame) << c.position;
        for (int x = 1; x <= 100; ++x) {
            EXPECT_EQ(picture.pixel(x, middle), x <= c.blue ? qRgb(0, 0, 255) : qRgb(255, 255, 255))
                << "min " << c.min << " position " << c.position << " column " << x;
        }
    }
}

TEST_F(ProgressBarTest, ThePercentageIsCentredAndShowsAHundredForAnEmptyRange) {
    auto* bar = MakeBar<TKQProgressBar>(10, 10, 120, 20);
    bar->SetSkinName(QStringLiteral("NoSuchItem"));
    ShowForm();
    // Finds where the text lies by picturing the bar without and with the percentage and uniting
    // all pixels that differ. The result is the smallest rectangle around the text, whatever the
    // font.
    const auto textColumns = [&](int min, int position) {
        bar->SetMin(min);
        bar->SetPosition(position);
        bar->SetShowPercent(false);
        const QImage bare = BarShot(*bar);
        bar->SetShowPercent(true);
        const QImage text = BarShot(*bar);
        QRect changed;
        for (int y = 0; y < text.height(); ++y)
            for (int x = 0; x < text.width(); ++x)
                if (text.pixel(x, y) != bare.pixel(x, y)) changed |= QRect(x, y, 1, 1);
        return changed;
    };
    const QRect half = textColumns(0, 50);
    ASSERT_FALSE(half.isEmpty());
    // left + right + 1 is twice the text's centre, and 120 is twice the centre of the bar. A
    // difference of 2 therefore allows the text to be one pixel off, which an odd width or uneven
    // glyph edges can cause.
    EXPECT_LE(std::abs(half.left() + half.right() + 1 - 120), 2) << "centred";
    // "100%" is one digit wider than "50%"; with Min = Max the fill covers the whole bar and the
    // text is drawn on blue in white.
    const QRect all = textColumns(100, 0);
    EXPECT_EQ(bar->Min(), bar->Max());
    EXPECT_GT(all.width(), half.width());
    const QImage picture = BarShot(*bar);
    for (int y = all.top(); y <= all.bottom(); ++y)
        for (int x = all.left(); x <= all.right(); ++x) {
            const QRgb pixel = picture.pixel(x, y);
            // Blue, white and any blend of the two have at least as much blue as red, so smoothed
            // glyph edges pass too.
            EXPECT_GE(qBlue(pixel), qRed(pixel)) << x << "," << y << " lies on blue";
        }
}

TEST_F(ProgressBarTest, TheRangeRulesClampAndEveryStoredChangeFiresOnChange) {
    auto* bar = MakeBar<TKQProgressBar>(10, 10, 100, 16);
    struct Step {
        std::string name;
        std::function<void()> act;
        int min, max, position;
        // A running total rather than the calls of one step, so a step that changes nothing
        // repeats the number before it.
        int changes;  // OnChange calls so far
    };
    // Each step starts from the state the last one left, so the order matters. SetMax keeps Max
    // above Min: with Min at 0, a Max of 0 becomes 1 and pulls the position from 60 to 1, all in
    // one OnChange. A Max of -7 ends at the same 1 and fires nothing. SetMin does not move Max, so
    // 700 stays above 500 and the position follows Min; 600 is then raised to the 700 already
    // held, again without a call.
    const std::vector<Step> steps = {
        {"below Min", [&] { bar->SetPosition(-5); }, 0, 100, 0, 0},
        {"inside", [&] { bar->SetPosition(40); }, 0, 100, 40, 1},
        {"same position", [&] { bar->SetPosition(40); }, 0, 100, 40, 1},
        {"beyond Max", [&] { bar->SetPosition(150); }, 0, 100, 100, 2},
        {"Max lowered below Position", [&] { bar->SetMax(60); }, 0, 60, 60, 3},
        {"Max equal to Min", [&] { bar->SetMax(0); }, 0, 1, 1, 4},
        {"Max below Min", [&] { bar->SetMax(-7); }, 0, 1, 1, 4},
        {"Max raised", [&] { bar->SetMax(500); }, 0, 500, 1, 5},
        {"Min raised above Position", [&] { bar->SetMin(200); }, 200, 500, 200, 6},
        {"same Min", [&] { bar->SetMin(200); }, 200, 500, 200, 6},
        {"Min above Max is kept", [&] { bar->SetMin(700); }, 700, 500, 700, 7},
        {"Position with Min above Max", [&] { bar->SetPosition(600); }, 700, 500, 700, 7},
    };
    EXPECT_EQ(bar->Width(), 100);
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(bar->Min(), step.min) << step.name;
        EXPECT_EQ(bar->Max(), step.max) << step.name;
        EXPECT_EQ(bar->Position(), step.position) << step.name;
        EXPECT_EQ(changes, step.changes) << step.name;
    }
}

TEST_F(ProgressBarTest, TheWindowedBarRepaintsOnlyForAPixelsWorthOfMoveOrTheEnds) {
    auto* windowed = MakeBar<TCountingBar<TKQProgressBar2>>(10, 10, 200, 16);
    auto* graphic = MakeBar<TCountingBar<TKQProgressBar>>(10, 40, 200, 16);
    windowed->SetMax(10000);
    graphic->SetMax(10000);
    // The step comes from the range when the window is made.
    ShowForm();
    // 10000 positions over 200 pixels make 50 positions to a pixel.
    EXPECT_EQ(windowed->RepaintStep(), 50);
    // Finishes the paints caused by showing the form, so they are not taken for the first step's.
    Application->ProcessMessages();
    struct Step {
        int position;
        bool windowedRepaints;
    };
    // Distance is measured from the last painted position, not from the previous one. After 5000
    // is painted, 5049 is 49 away and is skipped. 4951 is 98 below 5049 but only 49 below 5000, so
    // it is skipped too, and 4950 reaches the full 50. Measuring from the previous position would
    // let many small moves pass without a repaint.
    const std::vector<Step> steps = {{10, false},   {30, false},   {49, false},   {50, true},
                                     {0, true},     {10000, true}, {9960, false}, {5000, true},
                                     {5049, false}, {4951, false}, {4950, true}};
    int expectedChanges = changes;
    for (const Step& step : steps) {
        const int windowedBefore = windowed->paints;
        const int graphicBefore = graphic->paints;
        windowed->SetPosition(step.position);
        graphic->SetPosition(step.position);
        // Repaints wait for the message loop, so it must run before the counts are compared.
        Application->ProcessMessages();
        // One call from each bar: OnChange fires even when the windowed bar skips its repaint.
        expectedChanges += 2;
        EXPECT_EQ(windowed->paints > windowedBefore, step.windowedRepaints) << step.position;
        EXPECT_GT(graphic->paints, graphicBefore) << step.position;
        EXPECT_EQ(changes, expectedChanges) << step.position;
    }
}

TEST_F(ProgressBarTest, TheRepaintStepFollowsTheClientWidthAndIsOneForNoWidth) {
    auto* bar = MakeBar<TKQProgressBar2>(10, 10, 200, 16);
    struct Case {
        int min, max, width, step;
    };
    // The step is the range divided by the width, rounded down but at least 1. -50 to 50 over 7
    // pixels is 100 / 7, so 14. A range smaller than the width gives 1, and so does a width of 0,
    // where there is nothing to divide by.
    const std::vector<Case> cases = {{0, 10000, 200, 50},
                                     {0, 100, 200, 1},
                                     {0, 10000, 0, 1},
                                     {-50, 50, 7, 14},
                                     {0, 10000, 30000, 1}};
    for (const Case& c : cases) {
        bar->SetMax(c.max);
        bar->SetMin(c.min);
        // The step is taken when the size changes, from the range of that moment.
        bar->SetWidth(c.width + 1);
        bar->SetWidth(c.width);
        EXPECT_EQ(bar->RepaintStep(), c.step) << c.min << ".." << c.max << " width " << c.width;
    }
    const int step = bar->RepaintStep();
    // Taken afresh, the step for this range over 30000 pixels would be 33, so the unchanged 1
    // shows that it was not.
    bar->SetMax(1000000);
    EXPECT_EQ(bar->RepaintStep(), step) << "a new range alone keeps the step";
}

TEST_F(ProgressBarTest, FormFilesCreateTheBarsAndKeepSkinNamesThatDiffer) {
    // FindClass looks the bars up by name, so they must be registered first.
    RegisterControlClasses();
    struct Case {
        const char* className;
        const char* skinName;
        const char* readBack;
        // Whether a form file has to write the name. It need not when the name means the default
        // part: letter case does not count, and the index "(0)" is dropped on reading back.
        // "ProgressBar(2)" and "Slim" differ and are stored.
        bool stored;
    };
    for (const Case& c : {Case{"TKQProgressBar", "ProgressBar", "ProgressBar", false},
                          Case{"TKQProgressBar", "progressbar", "progressbar", false},
                          Case{"TKQProgressBar", "ProgressBar(0)", "ProgressBar", false},
                          Case{"TKQProgressBar", "ProgressBar(2)", "ProgressBar(2)", true},
                          Case{"TKQProgressBar2", "ProgressBar", "ProgressBar", false},
                          Case{"TKQProgressBar2", "Slim", "Slim", true}}) {
        TComponent* made = FindClass(QString::fromLatin1(c.className)).Create(form);
        auto* control = dynamic_cast<TControl*>(made);
        ASSERT_NE(control, nullptr) << c.className;
        EXPECT_EQ(control->Width(), 200);
        EXPECT_EQ(control->Height(), 16);
        struct Property {
            const char* name;
            const char* value;
            const char* readBack;
        };
        // Max has to come before Position: with the initial Max of 100, a position of 150 would be
        // clamped to 100 and read back wrong.
        for (const Property& p :
             {Property{"SkinName", c.skinName, c.readBack}, Property{"Max", "300", "300"},
              Property{"Min", "20", "20"}, Property{"Position", "150", "150"},
              Property{"ShowPercent", "True", "True"}}) {
            SetPropertyText(PublishedOf(control), QLatin1String(p.name), QLatin1String(p.value));
            EXPECT_EQ(GetPropertyText(PublishedOf(control), QLatin1String(p.name)),
                      QLatin1String(p.readBack))
                << c.className << " " << p.name;
        }
        bool stored = false;
        // Called by name through the meta-object, because the control is only known as a TControl
        // here. invokeMethod returns false when the class has no such method, so the check covers
        // that as well.
        EXPECT_TRUE(QMetaObject::invokeMethod(control, "IsSkinNameStored", Qt::DirectConnection,
                                              Q_RETURN_ARG(bool, stored)));
        EXPECT_EQ(stored, c.stored) << c.className << " " << c.skinName;
        // Deleted in each pass, so the form does not gather a bar for every case.
        delete control;
    }
}

// A skin whose "ProgressBar" states are opaque plain colours: red empty, green filled.
void WriteOpaqueBarSkin(const QString& folder) {
    // Two states of 4 by 4 side by side: columns 0 to 3 are the empty one and 4 to 7 the filled
    // one, matching the Left values 0 and 4 in the XML below. Moving one means moving the other.
    QImage states(8, 4, QImage::Format_RGB32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            states.setPixel(x, y, x < 4 ? qRgb(255, 0, 0) : qRgb(0, 255, 0));
    // Googletest allows ASSERT macros only in functions that return void, so this helper cannot
    // return a value.
    ASSERT_TRUE(states.save(folder + QStringLiteral("/Bar.bmp")));
    QFile file(folder + QStringLiteral("/Controls.xml"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Skin><Item name=\"ProgressBar\">"
        "<Part id=\"0\" FillMode=\"stretch\"><Graphic Name=\"Bar.bmp\"/>"
        "<State Left=\"0\" Top=\"0\" Width=\"4\" Height=\"4\"/>"
        "<State Left=\"4\" Top=\"0\" Width=\"4\" Height=\"4\"/></Part></Item></Skin>");
}

TEST_F(ProgressBarTest, AChangedSkinReachesTheBarsAndAnOpaquePartMakesThemOpaque) {
    auto* graphic = MakeBar<TKQProgressBar>(10, 10, 40, 10);
    auto* windowed = MakeBar<TKQProgressBar2>(10, 30, 40, 10);
    ShowForm();
    // Starting from the transparent default makes sure that the opaque state checked later comes
    // from the new skin.
    ASSERT_TRUE(graphic->Transparent());
    // The folder is removed when this object goes out of scope, so it must live as long as the
    // test uses the skin.
    QTemporaryDir folder;
    WriteOpaqueBarSkin(folder.path());
    UseSkinFolder(folder.path());
    // Tells the controls on the form about the new skin. The checks follow without running the
    // message loop, so the bars must have adjusted their transparency by the time this returns.
    BroadcastSkinChanged(form);
    EXPECT_FALSE(graphic->Transparent());
    EXPECT_TRUE(graphic->ControlStyle() & csOpaque);
    EXPECT_FALSE(windowed->Transparent());
    graphic->SetPosition(25);
    windowed->SetPosition(25);
    for (TControl* bar : {static_cast<TControl*>(graphic), static_cast<TControl*>(windowed)}) {
        const QImage picture = BarShot(*bar);
        // A quarter of 40 columns is 10, so column 5 lies in the green fill and column 30 in the
        // red rest. Both are well away from the split, so rounding does not matter.
        EXPECT_EQ(picture.pixel(5, 5), qRgb(0, 255, 0)) << bar->metaObject()->className();
        EXPECT_EQ(picture.pixel(30, 5), qRgb(255, 0, 0)) << bar->metaObject()->className();
    }
}

}  // namespace
