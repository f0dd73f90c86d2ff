// The theme board offscreen over the default skin.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "AppFixture.h"
#include "StockTestSupport.h"
#include "kqcontrols/KQScrollBar.h"
#include "kqcontrols/KQSkinEngine.h"
#include "vcl/Forms.h"
#include "vcl/Handles.h"
#include "views/QuelView.h"

namespace {

// An array has the comparison EXPECT_EQ needs and prints all four edges when a test fails.
std::array<int, 4> Edges(const TRect& rect) {
    return {rect.left, rect.top, rect.right, rect.bottom};
}

// The expected metrics are listed as columns, spacing and rows.
struct MetricsCase {
    const char* name;
    int width, itemWidth, count;
    TQuelMetrics expected;
};

TEST(QuelMetrics, ColumnsSpacingAndRows) {
    // At 800 wide three cells of 226 take 678, and the remaining 122 shared by 3 columns gives a
    // spacing of 40. At 677 only two fit, leaving 225, so 112 each. Rows round up: 7 cells in 3
    // columns need 3. A board too narrow for a cell, or a cell width of 0, still gives one column,
    // with no spacing.
    const MetricsCase cases[] = {
        {"three columns, seven cells", 800, 226, 7, {3, 40, 3}},
        {"three columns, six cells", 800, 226, 6, {3, 40, 2}},
        {"exact fit", 678, 226, 3, {3, 0, 1}},
        {"one pixel short of a column", 677, 226, 3, {2, 112, 2}},
        {"narrower than a cell", 100, 226, 5, {1, 0, 5}},
        {"no width at all", 0, 226, 2, {1, 0, 2}},
        {"no cells", 800, 226, 0, {3, 40, 0}},
        {"no cell width", 800, 0, 4, {1, 0, 4}},
    };
    for (const MetricsCase& c : cases)
        EXPECT_EQ(CalcQuelMetrics(c.width, c.itemWidth, c.count), c.expected) << c.name;
    // Half the spacing lies before the first column and a whole one between columns: 20, then 20 +
    // 266 = 286, then 20 + 532 = 552.
    EXPECT_EQ(QuelColumnLeft(0, 226, 40), 20);
    EXPECT_EQ(QuelColumnLeft(1, 226, 40), 286);
    EXPECT_EQ(QuelColumnLeft(2, 226, 40), 552);
    EXPECT_EQ(QuelColumnLeft(0, 226, 41), 21);  // the odd pixel goes left of the first column
}

// Remembers what the board's owner is told.
struct Owner {
    // Clicks are kept by button tag and double-clicks by cell, in the order they arrive, so a test
    // can compare the whole list.
    std::vector<int> clicks;
    std::vector<TQuelItem*> doubleClicks;
    void Clicked(TObject*, TQuelItem*, int tag) { clicks.push_back(tag); }
    void DoubleClicked(TObject*, TQuelItem* item) { doubleClicks.push_back(item); }
    void Hint(TObject*, TQuelItem*, QString& hint, int tag) {
        hint = QStringLiteral("hint %1").arg(tag);
    }
};

// A window that deletes posted cells, as the theme page does.
class TReceiver : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
    BEGIN_MESSAGE_MAP
    MESSAGE_HANDLER(WM_ITEMNOTIFY, mfPrivate, WMItemNotify)
    END_MESSAGE_MAP(TCustomControl)
    int deleted = 0;

private:
    // WParam carries the board and LParam what DeletePosted needs to find the cell. Only posts for
    // which DeletePosted returns true are counted, so a dropped one shows as a missing count.
    void WMItemNotify(TMessage& message) {
        if (reinterpret_cast<TQuelView*>(message.WParam)->DeletePosted(message.LParam)) ++deleted;
    }
};

// A form with a board of 800 x 400 and its scroll bar beside it. The form is created by its member
// initializer, so it exists when the constructor body makes the bar and the board with it as owner
// and parent; the destructor deletes the form alone.
class QuelViewTest : public vcltest::AppTest {
protected:
    QuelViewTest() {
        // The preload list and the folder are set before Reload, and the skin is loaded before the
        // bar and the board are made.
        SkinEngine()->SetPreloadList({QStringLiteral("Controls.xml"), QStringLiteral("Main.xml")});
        SkinEngine()->SetSkinFolder(QStringLiteral(SKIN_FOLDER));
        SkinEngine()->Reload();
        form->SetBounds(0, 0, 900, 500);
        bar = new TKQScrollBar(form);
        bar->SetKind(sbVertical);
        bar->SetParent(form);
        bar->SetBounds(820, 0, 17, 400);
        view = new TQuelView(form);
        view->SetParent(form);
        view->SetBounds(0, 0, 800, 400);
        view->SetScrollBar(bar);
    }
    ~QuelViewTest() override { delete form; }

    // Adds the cells within one update and captions them T0, T1 and so on. The columns and rows
    // the tests expect follow from the board's width at this point, so a test that needs another
    // width sets it first.
    void Fill(int count) {
        view->BeginUpdate();
        for (int i = 0; i < count; ++i) view->AddItem(0)->SetCaption(QStringLiteral("T%1").arg(i));
        view->EndUpdate();
    }
    // Waits until the window is really exposed; the tests that send mouse clicks call it before
    // the first one.
    void Show() {
        form->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    }
    // The board point of a cell's point.
    QPoint At(TQuelItem* item, int x, int y) const {
        return QPoint(item->Left() + x, item->Top() + y);
    }

    TForm* form = new TForm(nullptr);
    TKQScrollBar* bar = nullptr;
    TQuelView* view = nullptr;
};

// Cells outside the visible rows must be both hidden and without the board as parent, not just
// moved out of sight.
TEST_F(QuelViewTest, LaysOutOnlyTheRowsInView) {
    Fill(20);  // 3 columns, 7 rows of 176
    EXPECT_EQ(view->Rows(), 7);
    EXPECT_TRUE(bar->Enabled());
    // Seven rows of 176 make 1232 pixels, and Max is the last of them, 1231. The page is the
    // board's height.
    EXPECT_EQ(bar->Max(), 7 * 176 - 1);
    EXPECT_EQ(bar->PageSize(), 400);
    struct Shown {
        int scroll;
        int first, last;  // the cells parented to the board
        int firstTop;
    };
    // At 200 the row starting at 176 shows from -24, and the one at 528 still begins inside the
    // 400 pixels, giving cells 3 to 11. At 176 the first row ends exactly at the top edge and is
    // out. 832 is 1232 - 400, the end of the content, where the last row has only cells 18 and 19.
    for (const Shown& c : {Shown{0, 0, 8, 0}, Shown{200, 3, 11, -24}, Shown{176, 3, 11, 0},
                           Shown{832, 12, 19, -128}}) {
        bar->SetPosition(c.scroll);
        for (int i = 0; i < view->Count(); ++i) {
            TQuelItem* item = view->Items(i);
            const bool shown = i >= c.first && i <= c.last;
            EXPECT_EQ(item->Parent() == view, shown) << "scroll " << c.scroll << " cell " << i;
            EXPECT_EQ(item->Visible(), shown) << "scroll " << c.scroll << " cell " << i;
        }
        TQuelItem* first = view->Items(c.first);
        EXPECT_EQ(Edges(first->BoundsRect()), Edges(TRect{20, c.firstTop, 246, c.firstTop + 176}))
            << "scroll " << c.scroll;
        // The first shown cell begins a row, so two further on is the third column.
        EXPECT_EQ(view->Items(c.first + 2)->Left(), 552);
    }
}

TEST_F(QuelViewTest, NarrowBoardHasOneColumnAndTheBarFollowsTheContent) {
    // Narrower than one cell of 226, so there is a single column with no spacing and each cell is
    // a row of its own.
    view->SetWidth(100);
    Fill(3);
    EXPECT_EQ(view->Columns(), 1);
    EXPECT_EQ(view->Spacing(), 0);
    EXPECT_EQ(view->Items(0)->Left(), 0);
    EXPECT_EQ(view->Items(1)->Top(), 176);
    EXPECT_TRUE(view->Items(2)->Visible());  // starts at 352, the board is 400 high
    bar->Scroll(scBottom);
    // The content is 528 high and the board 400, so the furthest position is 128.
    EXPECT_EQ(bar->Position(), 3 * 176 - 400);
    // Fewer cells: the position comes back within the content and the bar is disabled.
    view->BeginUpdate();
    // The higher index goes first, so the other index still means the same cell. One cell of 176
    // remains, less than the board's height, so nothing is left to scroll.
    view->Delete(2);
    view->Delete(1);
    view->EndUpdate();
    EXPECT_EQ(bar->Position(), 0);
    EXPECT_FALSE(bar->Enabled());
    EXPECT_EQ(view->Items(0)->Top(), 0);
}

// The right and bottom edges of the thumbnail area are exclusive: y 165 hits and 166 doesn't.
TEST_F(QuelViewTest, OnlyTheThumbnailAreaAnswersHitTests) {
    Fill(1);
    TQuelItem* item = view->Items(0);
    EXPECT_EQ(Edges(item->ThumbRect()), Edges(TRect{0, 10, 226, 166}));
    struct Hit {
        int x, y;
        bool hit;
    };
    for (const Hit& c : {Hit{5, 5, false}, Hit{5, 10, true}, Hit{225, 165, true},
                         Hit{100, 166, false}, Hit{100, 170, false}}) {
        // The message takes a point in the cell's own coordinates, while ControlAtPos below takes
        // a board point, hence At.
        EXPECT_EQ(item->Perform(CM_HITTEST, 0, MAKELPARAM(c.x, c.y)) != 0, c.hit)
            << c.x << "," << c.y;
    }
    EXPECT_EQ(view->ControlAtPos(At(item, 100, 5), false), nullptr);
    EXPECT_EQ(view->ControlAtPos(At(item, 100, 50), false), item);
}

TEST_F(QuelViewTest, PressesSelectOneCellAndThePressOutsideClearsIt) {
    Fill(4);
    Show();
    Owner owner;
    view->OnItemDblClick = TQuelItemEvent(&owner, &Owner::DoubleClicked);
    TQuelItem* first = view->Items(0);
    TQuelItem* second = view->Items(1);
    // The right button selects as well, and the press also gives the board the focus.
    QTest::mouseClick(view, Qt::RightButton, {}, At(first, 100, 50));
    EXPECT_TRUE(view->Focused());
    EXPECT_TRUE(first->Selected());
    EXPECT_EQ(view->Selected(), first);
    EXPECT_EQ(view->LastItem(), first);
    QTest::mouseClick(view, Qt::LeftButton, {}, At(second, 100, 50));
    EXPECT_FALSE(first->Selected());
    EXPECT_EQ(view->Selected(), second);
    // Above the thumbnail the press falls on the board.
    QTest::mouseClick(view, Qt::LeftButton, {}, At(second, 100, 4));
    // A point 4 below the cell's top is above the thumbnail area, which starts at 10, so the cell
    // doesn't answer the hit test and the board clears the selection.
    EXPECT_EQ(view->Selected(), nullptr);
    // Nothing is selected at this point, so the double-click has to select the cell itself as well
    // as report it.
    QTest::mouseDClick(view, Qt::LeftButton, {}, At(second, 100, 50));
    EXPECT_EQ(owner.doubleClicks, std::vector<TQuelItem*>{second});
    EXPECT_EQ(view->Selected(), second);
}

TEST_F(QuelViewTest, ButtonsShowClickAndIgnoreReleasesOutside) {
    Fill(1);
    Show();
    Owner owner;
    view->OnItemBtnClk = TQuelItemBtnClkEvent(&owner, &Owner::Clicked);
    view->OnItemDblClick = TQuelItemEvent(&owner, &Owner::DoubleClicked);
    TQuelItem* item = view->Items(0);
    // The last argument is the tag that the click and hint handlers receive. The two rectangles
    // don't overlap, so a point belongs to one button at most.
    TQuelItemBtn* always = item->AddButton(TRect{10, 130, 80, 152}, 1);
    TQuelItemBtn* hover = item->AddButton(TRect{140, 130, 210, 152}, 2);
    // Without OnItemBtnVisible: button 1 always, button 2 only while the mouse is over the cell.
    EXPECT_EQ(Edges(always->ShownRect()), Edges(always->BoundsRect()));
    // A button that isn't shown has an empty shown rectangle, while its bounds stay as they were
    // given.
    EXPECT_EQ(Edges(hover->ShownRect()), Edges(TRect{0, 0, 0, 0}));
    QTest::mouseMove(view, At(item, 150, 140));
    EXPECT_TRUE(item->Hot());
    EXPECT_EQ(Edges(hover->ShownRect()), Edges(hover->BoundsRect()));
    EXPECT_TRUE(hover->Hot);
    EXPECT_EQ(item->HintButton(), hover);
    EXPECT_EQ(item->Hint(), QString());  // no OnItemBtnShowHint yet
    // The handler is set while the mouse is on button 2, and the next move goes to button 1, so
    // the hint has to be asked for anew there.
    view->OnItemBtnShowHint = TQuelItemBtnTextEvent(&owner, &Owner::Hint);
    QTest::mouseMove(view, At(item, 20, 140));
    EXPECT_EQ(item->Hint(), QStringLiteral("hint 1"));  // each button its own hint
    QTest::mouseMove(view, At(item, 150, 140));
    EXPECT_EQ(item->Hint(), QStringLiteral("hint 2"));
    QTest::mouseClick(view, Qt::LeftButton, {}, At(item, 150, 140));
    EXPECT_EQ(owner.clicks, std::vector<int>{2});
    // Pressed, moved out and released outside: no click.
    QTest::mouseMove(view, At(item, 20, 140));
    // Button 1 is shown even without hovering. The pointer then leaves for (100, 60), inside the
    // cell but outside both buttons, so the release must add nothing to the one click already
    // recorded.
    QTest::mousePress(view, Qt::LeftButton, {}, At(item, 20, 140));
    EXPECT_TRUE(always->Pressed);
    EXPECT_TRUE(item->IsBusy());
    QTest::mouseMove(view, At(item, 100, 60));
    // State drops back to 0 as the pointer leaves, although Pressed lasts until the release.
    EXPECT_EQ(always->State, 0);
    EXPECT_TRUE(always->Hot);  // kept while pressed
    QTest::mouseRelease(view, Qt::LeftButton, {}, At(item, 100, 60));
    EXPECT_EQ(owner.clicks, std::vector<int>{2});
    EXPECT_FALSE(always->Pressed);
    EXPECT_FALSE(item->IsBusy());
    // A double-click on a button is no double-click of the cell.
    QTest::mouseDClick(view, Qt::LeftButton, {}, At(item, 20, 140));
    EXPECT_TRUE(owner.doubleClicks.empty());
}

TEST_F(QuelViewTest, WheelScrollsAfterLastItemIsRemoved) {
    Fill(20);
    Show();
    // The click makes cell 0 the last item; removing that cell must reset the pointer, or the
    // board would keep one to a freed cell.
    QTest::mouseClick(view, Qt::LeftButton, {}, At(view->Items(0), 100, 50));
    ASSERT_EQ(view->LastItem(), view->Items(0));
    view->Remove(view->Items(0));
    EXPECT_EQ(view->LastItem(), nullptr);
    // The wheel distance is in the high word of WParam, negative for scrolling down. One notch
    // moves three small changes, so two notches move six.
    view->Perform(WM_MOUSEWHEEL, MAKEWPARAM(0, -2 * WHEEL_DELTA), 0);
    EXPECT_EQ(bar->Position(), 2 * 3 * bar->SmallChange());
    // Ten notches up go far beyond the top, and the position stops at 0.
    view->Perform(WM_MOUSEWHEEL, MAKEWPARAM(0, 10 * WHEEL_DELTA), 0);
    EXPECT_EQ(bar->Position(), 0);
}

TEST_F(QuelViewTest, PostedDeletionOfAFreedCellIsDropped) {
    auto* receiver = new TReceiver(form);
    receiver->SetParent(form);
    Fill(3);
    TQuelItem* gone = view->Items(1);
    // Both deletions are posted while the cells exist, and only the second cell is still there
    // when the posts are handled.
    view->PostDelete(receiver->Handle(), gone);
    view->PostDelete(receiver->Handle(), view->Items(2));
    view->Remove(gone);                            // freed before the posts arrive
    // If a post were matched by address alone, a new cell at the freed address could be deleted in
    // place of the old one.
    for (int i = 0; i < 4; ++i) view->AddItem(0);  // new cells, perhaps at the freed address
    // The posts have to be delivered before the counts below are checked.
    QCoreApplication::sendPostedEvents();
    Application->ProcessMessages();
    EXPECT_EQ(receiver->deleted, 1);
    // Three cells less the removed one, plus four new, less the one deleted by its post: 3 - 1 + 4
    // - 1 = 5.
    EXPECT_EQ(view->Count(), 5);
}

// A skin change (a language switched) decodes no progress picture for the boards that show no
// progress: a board reads it when it first draws one, from the skin as it is then.
TEST_F(QuelViewTest, ASkinChangeLeavesTheProgressPictureUnreadUntilAProgressIsDrawn) {
    // The test removes a picture from the skin, so it works on a copy and leaves the real skin
    // folder alone.
    QTemporaryDir copy;
    const QDir skin(QStringLiteral(SKIN_FOLDER));
    for (const QString& name : skin.entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(skin.filePath(name), copy.filePath(name)));
    SkinEngine()->SetSkinFolder(copy.path());
    SkinEngine()->Reload();
    const TSkinImageRef* ref = view->ProgressPart() ? view->ProgressPart()->GetImageRef() : nullptr;
    // Without a progress part that refers to an image there would be no file to remove, and the
    // checks below would prove nothing.
    ASSERT_NE(ref, nullptr);
    const QString picture = SkinEngine()->Reader()->ImagePath(ref->Name, ref->Folder);
    // The file goes after the reload but before the first request for the brush. A brush here
    // would mean that the picture had been read during the reload; null shows that it is read on
    // request.
    ASSERT_TRUE(QFile::remove(picture)) << picture.toStdString();
    EXPECT_EQ(view->ProgressBrush(), nullptr) << "read at the skin change";
    ASSERT_TRUE(QFile::copy(skin.filePath(QFileInfo(picture).fileName()), picture));
    // With the file back, another reload lets the board read the picture afresh.
    SkinEngine()->Reload();
    EXPECT_NE(view->ProgressBrush(), nullptr);
}

TEST_F(QuelViewTest, ProgressFillsClockwiseFromTwelve) {
    Fill(1);
    TQuelItem* item = view->Items(0);
    ASSERT_NE(view->ProgressPart(), nullptr);
    ASSERT_NE(view->ProgressBrush(), nullptr);
    const TRect square{0, 0, 52, 52};
    // Each percentage gets a surface of its own, so no shot is drawn over an earlier one and they
    // can be compared pixel by pixel.
    auto shot = [&](int percent) {
        auto pixels = std::make_unique<stocktest::TPixels>(52, 52);
        TCanvas canvas(pixels->DC());
        item->DrawProgress(&canvas, square, percent);
        return pixels;
    };
    const auto empty = shot(0);
    const auto half = shot(50);
    // A percentage above 100 must look exactly like 100.
    const auto over = shot(250);
    const auto full = shot(100);
    int rightChanged = 0, leftChanged = 0, overDiffers = 0;
    for (int y = 0; y < 52; ++y)
        for (int x = 0; x < 52; ++x) {
            const bool changed = half->At(x, y) != empty->At(x, y);
            // The middle of the 52 pixels lies at 26. Columns 24 to 27 are counted on neither
            // side, which leaves room for blended pixels along the dividing line.
            if (x >= 28) rightChanged += changed;
            if (x <= 23) leftChanged += changed;
            overDiffers += over->At(x, y) != full->At(x, y);
        }
    // At 50 percent, filling clockwise from twelve covers the right half alone, so any change on
    // the left means a wrong start or direction.
    EXPECT_GT(rightChanged, 100);
    EXPECT_EQ(leftChanged, 0);
    EXPECT_EQ(overDiffers, 0);
}

// A line drawn on a light surface `width` x 30 pixels in bold dark text through DrawQuelText, or
// directly with DrawText, optionally with a clip that cuts it.
std::unique_ptr<stocktest::TPixels> TextShot(const QString& text, UINT alignment, bool direct,
                                             const TRect* clip) {
    constexpr int kWidth = 120;
    auto pixels = std::make_unique<stocktest::TPixels>(kWidth, 30);
    TCanvas canvas(pixels->DC());
    // The colour value holds blue, green and red from high to low, so this is RGB(0xD0, 0xE0,
    // 0xF0), the background Compare looks for. Change both together.
    canvas.Brush().SetColor(TColor(0x00F0E0D0));
    canvas.FillRect(TRect{0, 0, kWidth, 30});
    // The clip is set before the two ways of drawing part, so both are cut alike.
    if (clip) IntersectClipRect(pixels->DC(), clip->left, clip->top, clip->right, clip->bottom);
    const TRect rect{4, 3, kWidth - 4, 60};
    if (!direct) {
        DrawQuelText(&canvas, rect, text, kQuelDarkText, alignment);
        return pixels;
    }
    // These settings spell out the look that DrawQuelText must match: bold, transparent
    // background, one line, dots where the text is too long. DT_NOPREFIX keeps the & in a caption
    // from becoming an underline.
    canvas.Font().SetStyle(TFontStyles{fsBold});
    SelectObject(pixels->DC(), canvas.Font().Handle());
    SetBkMode(pixels->DC(), TRANSPARENT);
    SetTextColor(pixels->DC(), COLORREF(kQuelDarkText));
    RECT box{rect.left, rect.top, rect.right, rect.bottom};
    // A named string keeps the characters alive during the call, and the length is counted in
    // UTF-16 units.
    const std::u16string units = text.toStdU16String();
    DrawText(pixels->DC(), reinterpret_cast<const WCHAR*>(units.c_str()), int(units.size()), &box,
             alignment | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    return pixels;
}

// The largest difference of a colour channel between two shots, and how many pixels the text
// changed in the first.
std::pair<int, int> Compare(const stocktest::TPixels& a, const stocktest::TPixels& b) {
    int largest = 0, inked = 0;
    // The bounds are the size of the surface TextShot makes.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 120; ++x) {
            const COLORREF p = a.At(x, y), q = b.At(x, y);
            // Only the first shot is counted, so the caller passes the one under test first.
            inked += p != RGB(0xD0, 0xE0, 0xF0);
            for (int shift : {0, 8, 16})
                largest = std::max(largest,
                                   std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF)));
        }
    return {largest, inked};
}

TEST_F(QuelViewTest, TextDrawnAgainLooksAsDrawnDirectly) {
    const TRect clip{0, 0, 60, 12};  // cuts the line through the middle
    const struct {
        const char* text;
        UINT alignment;
        const TRect* clip;
    } cases[] = {{"Alpine & Lakes", DT_LEFT, nullptr},
                 {"A caption far too long for its box, ending in dots", DT_LEFT, nullptr},
                 {"Use", DT_CENTER, nullptr},
                 {"Alpine & Lakes", DT_LEFT, &clip}};
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        // The reference is drawn once and serves both passes.
        const auto direct = TextShot(text, c.alignment, true, c.clip);
        // The first time makes the text's picture, the second draws the one kept.
        for (int time = 1; time <= 2; ++time) {
            const auto [largest, inked] =
                Compare(*TextShot(text, c.alignment, false, c.clip), *direct);
            // A channel may differ by 2 at most. The count of inked pixels is needed beside it,
            // since two blank surfaces would also match.
            EXPECT_LE(largest, 2) << c.text << ", time " << time;
            EXPECT_GT(inked, 40) << c.text;
        }
    }
}

TEST_F(QuelViewTest, EmptyBoardPaintsItsCaptionNearTheTop) {
    view->SetCaption(QStringLiteral("No New Theme"));
    stocktest::TPixels pixels(view->Width(), view->Height());
    view->PaintTo(pixels.DC(), 0, 0);
    // Stays -1 if no pixel has exactly the caption's colour, which then fails the first check
    // below. Otherwise it is the topmost row with such a pixel, as the scan goes down row by row
    // and stops at the first.
    int top = -1;
    for (int y = 0; y < view->Height() && top < 0; ++y)
        for (int x = 0; x < view->Width(); ++x)
            if (pixels.At(x, y) == RGB(79, 90, 105)) {
                top = y;
                break;
            }
    EXPECT_GE(top, 5);
    EXPECT_LT(top, 25);
}

}  // namespace
