// The skinned bars of the list box, the memo and the form: made with the control, bound when the
// window is made, their settings copied and read from form files; and every writer of scroll
// state (the list box's own scroll information, Handles.h's SetScrollPos, a text area's appends)
// moves the thumb in the next paint with no repaint asked for; GetScrollInfo's track position
// answers a skinned drag.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTest>
#include <functional>
#include <string>
#include <vector>

#include "ListBoxFixture.h"
#include "kqcontrols/KQBaseForm.h"
#include "kqcontrols/KQControlClasses.h"
#include "kqcontrols/KQListBox.h"
#include "kqcontrols/KQMemo.h"
#include "kqcontrols/XMLReader.h"
#include "testsupport/ScratchFolder.h"

namespace listboxtest {
namespace {

using stocktest::TPixels;
using stocktest::TTestForm;

// The bar as its own painting draws it now.
std::vector<COLORREF> PaintedBar(TSkinScrollBar& bar) {
    // The bar is rendered into an off-screen bitmap of its own size, so the result comes from the
    // bar's current state and owes nothing to what the window last showed.
    TPixels pixels(bar.width(), bar.height());
    bar.PaintTo(pixels.DC(), TRect{0, 0, bar.width(), bar.height()});
    std::vector<COLORREF> colours;
    // Colours go row by row, left to right. ShownBar collects in the same order, which is what
    // lets the two vectors be compared directly.
    for (int y = 0; y < bar.height(); ++y) {
        for (int x = 0; x < bar.width(); ++x) colours.push_back(pixels.At(x, y));
    }
    return colours;
}

// The bar as the screen shows it now (what the last paints left in the window).
std::vector<COLORREF> ShownBar(TSkinScrollBar& bar) {
    QWidget* window = bar.window();
    // The whole top-level window is captured, so the bar has to be found inside the shot through
    // its position in that window. Widget coordinates index the image directly, which lines up
    // when one widget unit is one image pixel.
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(window->winId()).toImage();
    const QPoint origin = bar.mapTo(window, QPoint(0, 0));
    std::vector<COLORREF> colours;
    for (int y = 0; y < bar.height(); ++y) {
        for (int x = 0; x < bar.width(); ++x) {
            const QRgb pixel = shot.pixel(origin + QPoint(x, y));
            // The alpha of the screen shot is dropped here, leaving a plain COLORREF like those
            // PaintedBar returns.
            colours.push_back(RGB(qRed(pixel), qGreen(pixel), qBlue(pixel)));
        }
    }
    return colours;
}

// Runs the event loop's pending work (posted events and the paints they ask for).
void Settle() {
    // Handling one event can post another, such as an update that leads to a paint, so the queue
    // is run several times before a caller looks at the screen.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

TEST_F(ListBoxTest, TheControlsBindTheirSkinnedBarsWhenTheirWindowIsMade) {
    TTestForm form(300, 200);
    TKQListBox box(nullptr);
    box.SetParent(&form);
    box.SetBounds(10, 10, 100, 100);
    TKQMemo memo(nullptr);
    memo.SetParent(&form);
    memo.SetBounds(120, 10, 100, 100);
    memo.SetScrollBars(ssBoth);
    ASSERT_NE(box.ScrollBar(), nullptr);
    ASSERT_NE(memo.ScrollBar(), nullptr);
    // The bars object exists from construction, so settings can be made early, but it is bound to
    // nothing until HandleNeeded makes the window.
    EXPECT_FALSE(box.ScrollBar()->Attached());
    // Forty items are more than a box 100 pixels high is meant to show, so there is something to
    // scroll once the window exists.
    for (int i = 0; i < 40; ++i) box.Items()->Add(QStringLiteral("Item %1").arg(i));
    box.HandleNeeded();
    memo.HandleNeeded();
    EXPECT_TRUE(box.ScrollBar()->Attached());
    EXPECT_TRUE(box.ScrollBar()->Active());
    EXPECT_TRUE(box.ScrollBar()->LiveThumb());
    EXPECT_EQ(box.ScrollBar(SB_VERT), box.ScrollBar()->Bar(SB_VERT));
    EXPECT_TRUE(memo.ScrollBar()->Attached());
    // The memo's bars are compared by pointer with those of its inner Qt editor: the skinned bars
    // are the editor's real scroll bars, not copies that follow them.
    EXPECT_EQ(memo.Editor()->verticalScrollBar(), memo.ScrollBar()->Bar(SB_VERT));
    EXPECT_EQ(memo.Editor()->horizontalScrollBar(), memo.ScrollBar()->Bar(SB_HORZ));
    // A new window binds again (the same bars object).
    TNCScrollBar* bars = box.ScrollBar();
    // The pointer is kept across RecreateWnd because a caller may hold it: the bars object must
    // survive the window and bind to the new one.
    box.RecreateWnd();
    EXPECT_EQ(box.ScrollBar(), bars);
    EXPECT_EQ(box.ScrollBar(SB_VERT), bars->Bar(SB_VERT));
}

TEST_F(ListBoxTest, AFormBindsItsSkinnedBarsToItsWindowBars) {
    TBaseForm form(nullptr);
    form.SetBounds(0, 0, 300, 200);
    ASSERT_NE(form.NCScrollBar(), nullptr);
    form.HandleNeeded();
    EXPECT_TRUE(form.NCScrollBar()->Attached());
    SCROLLINFO info;
    // The mask names the fields being set. With 0..999 and a page of 100 the last reachable
    // position is 999 - 100 + 1 = 900, so 300 is inside the range and should come back unchanged.
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    info.nMax = 999;
    info.nPage = 100;
    info.nPos = 300;
    form.SetScrollInfo(SB_VERT, info, true);
    // A visible bar is the precondition of the two checks below, so the test stops here if the
    // range did not bring it up.
    ASSERT_TRUE(form.ScrollBarVisible(SB_VERT));
    EXPECT_EQ(form.ScrollBar(SB_VERT), form.NCScrollBar()->Bar(SB_VERT));
    EXPECT_EQ(form.NCScrollBar()->Bar(SB_VERT)->Values().Position, 300);
}

TEST_F(ListBoxTest, TheBarsSettingsAreCopiedAndReadFromFormFiles) {
    TKQListBox source(nullptr);
    // Each setting gets a value that the memo is expected to show after the copy. No window is
    // needed for this, as the settings live in the bars object.
    source.ScrollBar()->SetEnabled(false);
    source.ScrollBar()->SetAddSizeGrid(true);
    source.ScrollBar()->SetSkinName(QStringLiteral("OtherBar"));
    source.ScrollBar()->SetSizeGridSkinName(QStringLiteral("OtherGrip"));
    TKQMemo memo(nullptr);
    // Setting the property copies the settings into the memo's own bars object. The pointer
    // comparison further down guards this: were the object shared, two controls would be driving
    // one set of bars.
    memo.SetScrollBar(source.ScrollBar());
    EXPECT_FALSE(memo.ScrollBar()->Enabled());
    EXPECT_TRUE(memo.ScrollBar()->AddSizeGrid());
    EXPECT_EQ(memo.ScrollBar()->SkinName(), QStringLiteral("OtherBar"));
    EXPECT_EQ(memo.ScrollBar()->SizeGridSkinName(), QStringLiteral("OtherGrip"));
    EXPECT_NE(memo.ScrollBar(), source.ScrollBar());

    // The form file names its controls by class, so the classes are registered before the file is
    // read.
    RegisterControlClasses();
    testsupport::ScratchFolder folder;
    testsupport::WriteFileBytes(folder / "bars.xfm",
                                R"(<xform><TForm Name="frmBars" Width="300" Height="200">
             <TKQListBox Name="lstA" Left="8" Top="8" Width="100" Height="100"
                         ScrollBar.Enabled="False" ScrollBar.SkinName="OtherBar"/>
             <TKQMemo Name="meoA" Left="120" Top="8" Width="100" Height="100"
                      ScrollBar.AddSizeGrid="True" ScrollBar.SizeGridSkinName="OtherGrip"/>
           </TForm></xform>)");
    TForm form(nullptr);
    // The reader is handed an existing form as the root, and the controls it makes are then looked
    // up on that form by name.
    TComponent* root = &form;
    ASSERT_TRUE(ReadXFormFile(QString::fromStdString((folder / "bars.xfm").string()), root));
    auto* box = dynamic_cast<TKQListBox*>(form.FindComponent(QStringLiteral("lstA")));
    auto* meo = dynamic_cast<TKQMemo*>(form.FindComponent(QStringLiteral("meoA")));
    ASSERT_NE(box, nullptr);
    ASSERT_NE(meo, nullptr);
    // Dotted attributes such as ScrollBar.Enabled reach the properties of the bars object inside
    // the control. Each control sets two different ones, so the four settings are covered between
    // them.
    EXPECT_FALSE(box->ScrollBar()->Enabled());
    EXPECT_EQ(box->ScrollBar()->SkinName(), QStringLiteral("OtherBar"));
    EXPECT_TRUE(meo->ScrollBar()->AddSizeGrid());
    EXPECT_EQ(meo->ScrollBar()->SizeGridSkinName(), QStringLiteral("OtherGrip"));
}

// Each writer changes the scroll state its own way; none asks for a repaint. The next paint of
// the shown window draws the bar as it now is, which differs from before.
TEST_F(ListBoxTest, EveryWriterOfScrollStateMovesTheSkinnedThumbInTheNextPaint) {
    struct Case {
        std::string name;
        // Makes the control on the form and gives back its vertical skinned bar.
        std::function<TSkinScrollBar*(TTestForm&)> make;
        // The writer gets the plain TWinControl and casts it to the class its own case made, so
        // make and write of a row must stay paired.
        std::function<void(TWinControl&)> write;
        int position;  // the bar's position afterwards; -1: the text area's own choice
    };
    const auto makeList = [](TTestForm& form) {
        auto* box = new TKQListBox(&form);
        box->SetParent(&form);
        box->SetBounds(10, 10, 100, 120);
        for (int i = 0; i < 100; ++i) box->Items()->Add(QStringLiteral("Item %1").arg(i));
        // The window is made before the bar is fetched, since binding happens at that moment.
        box->HandleNeeded();
        return box->ScrollBar()->Bar(SB_VERT);
    };
    const std::vector<Case> cases = {
        {"the list box's own scroll information", makeList,
         [](TWinControl& control) { static_cast<TKQListBox&>(control).SetTopIndex(40); }, 40},
        {"Handles.h SetScrollPos", makeList,
         [](TWinControl& control) { SetScrollPos(control.Handle(), SB_VERT, 60, true); }, 60},
        {"text area appends",
         [](TTestForm& form) {
             auto* memo = new TKQMemo(&form);
             memo->SetParent(&form);
             memo->SetBounds(10, 10, 100, 120);
             memo->SetScrollBars(ssVertical);
             // One line leaves nothing to scroll at first. The 200 appended lines then change the
             // thumb through the editor's own range updates.
             memo->Lines()->Add(QStringLiteral("first"));
             memo->HandleNeeded();
             return memo->ScrollBar()->Bar(SB_VERT);
         },
         [](TWinControl& control) {
             QPlainTextEdit* editor = static_cast<TKQMemo&>(control).Editor();
             for (int i = 0; i < 200; ++i) editor->appendPlainText(QStringLiteral("line"));
         },
         -1},
    };
    for (const Case& c : cases) {
        TTestForm form(200, 150);
        TSkinScrollBar* bar = c.make(form);
        ASSERT_NE(bar, nullptr) << c.name;
        // Each case puts a single control on a fresh form, so index 0 is that control.
        auto* control = dynamic_cast<TWinControl*>(form.Controls(0));
        form.Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form)) << c.name;
        Settle();
        ASSERT_TRUE(bar->Active()) << c.name;
        const std::vector<COLORREF> before = ShownBar(*bar);
        // The screen must agree with a fresh painting before the write. Otherwise a difference
        // seen afterwards could be an old paint arriving late.
        ASSERT_EQ(before, PaintedBar(*bar)) << c.name;
        // Size and offset are packed into one number: an offset of 30 and a size of 20 give
        // 200030. The bar is far shorter than 10000 pixels, so two different pairs cannot give the
        // same number.
        const int thumbBefore = bar->Metrics().ThumbOffset + bar->Metrics().ThumbSize * 10000;

        c.write(*control);
        // Only pending events are run here. Calling update or repaint would hide a writer that
        // fails to invalidate the bar.
        Settle();

        if (c.position >= 0) {
            EXPECT_EQ(bar->Values().Position, c.position) << c.name;
        }
        EXPECT_NE(bar->Metrics().ThumbOffset + bar->Metrics().ThumbSize * 10000, thumbBefore)
            << c.name;
        // Two comparisons are needed: differing from before shows that a paint took place, and
        // matching PaintedBar shows that it drew the final state, not one in between.
        const std::vector<COLORREF> after = ShownBar(*bar);
        EXPECT_NE(after, before) << c.name;
        EXPECT_EQ(after, PaintedBar(*bar)) << c.name;
    }
}

TEST_F(ListBoxTest, GetScrollInfoAnswersTheTrackPositionOfASkinnedDrag) {
    TTestForm form(200, 150);
    TKQListBox box(nullptr);
    box.SetParent(&form);
    box.SetBounds(10, 10, 100, 120);
    for (int i = 0; i < 100; ++i) box.Items()->Add(QStringLiteral("Item %1").arg(i));
    form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    TSkinScrollBar* bar = box.ScrollBar()->Bar(SB_VERT);
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->Active());
    // Metrics and values are copied before the press, because the expected positions are worked
    // out from where the drag began, while the bar's own state may move with it.
    const TScrollBarMetrics metrics = bar->Metrics();
    const TScrollValues values = bar->Values();
    const int x = bar->width() / 2;
    // The press lands in the middle of the thumb, measured from the top of the bar: past the first
    // arrow, past the offset, then half the thumb.
    const int start = metrics.ArrowLength + metrics.ThumbOffset + metrics.ThumbSize / 2;
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, QPoint(x, start));
    ASSERT_TRUE(bar->ThumbTracking());
    // Each travel is the whole distance from the press, not a step from the last move, so the
    // expected offset is always counted from the starting one.
    for (const int travel : {7, 23, 41}) {
        // The move is built by hand so that it reports the left button as held. The changed button
        // is none, as Qt defines for move events.
        QMouseEvent move(QEvent::MouseMove, QPointF(x, start + travel),
                         bar->mapToGlobal(QPointF(x, start + travel)), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(bar, &move);
        const int expected = NonClientDragPosition(
            metrics, values, DraggedThumbOffset(metrics, metrics.ThumbOffset, travel));
        SCROLLINFO info;
        // Only the track position is asked for, so the answer has to come from the running drag.
        info.fMask = SIF_TRACKPOS;
        ASSERT_TRUE(GetScrollInfo(box.Handle(), SB_VERT, &info));
        EXPECT_EQ(info.nTrackPos, expected) << travel;
        // A positive value shows that the travel was long enough to leave position 0, where the
        // equality above would prove little.
        EXPECT_GT(info.nTrackPos, 0) << travel;
    }
    // The release is at the point of the last move, so it adds no further travel.
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, QPoint(x, start + 41));
    EXPECT_FALSE(bar->ThumbTracking());
}

}  // namespace
}  // namespace listboxtest
