// The profile choosers over a small catalogue written by the test: the "all" category, the
// recent list, disabled profiles, deleting custom profiles, unknown identifiers, the layout
// numbers of both views, keys, the hover delay, the drop-down window's placement and closing,
// and the edit that drops the pane.
#include <gtest/gtest.h>

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <vector>

#include "AppFixture.h"
#include "StockTestSupport.h"
#include "kqcontrols/KQSkinEngine.h"
#include "kqcontrols/KQSkinItems.h"
#include "kqcontrols/LanguageMgr.h"
#include "kqcontrols/XMLReader.h"
#include "output/ui/GaugeBar.h"
#include "output/ui/JQProfileEdit.h"
#include "output/ui/ProfilePane.h"
#include "output/ui/ProfilePaneEx.h"
#include "vcl/StockClasses.h"

namespace {

using stocktest::TTestForm;

// Drives the profile panes and the profile edit through window messages, direct calls and Qt
// clicks, then checks rows, scroll offsets and the order of the recorded events. The fixture
// writes three catalogue texts to a temporary folder; MakePane loads them and only then connects
// the Events recorder, so loading leaves nothing in the record. A test that needs other data
// rewrites a file before it builds its pane. Identifiers, row order and icon names in these texts
// carry many of the expected numbers, so a change here moves expectations far below.
const char kCategories[] = R"(<Categories>
  <category id="1" title="Video" icon="video" class="Files" />
  <category id="2" title="Audio" icon="audio" class="Files" />
  <category id="9" title="Recent" type="recent" />
  <category id="8" title="Custom" type="custom" />
</Categories>)";

// Six profiles, three of them special: 3 is disabled, 7 has category 0 and so belongs to no listed
// category, and 20 names category 55, which kCategories does not have. The deletion test counts
// all six, the orphan included.
const char kItems[] = R"(<Formats>
  <FormatInfo id="1" categoryid="1" icon="hd"><name>MP4</name>
    <description>H.264 picture and AAC sound</description></FormatInfo>
  <FormatInfo id="2" categoryid="1" icon="video"><name>MOV</name></FormatInfo>
  <FormatInfo id="3" categoryid="1" icon="video" Enabled="false"><name>AVI</name></FormatInfo>
  <FormatInfo id="6" categoryid="2" icon="audio"><name>MP3</name></FormatInfo>
  <FormatInfo id="7" categoryid="0" icon="disc"><name>Loose</name></FormatInfo>
  <FormatInfo id="20" categoryid="55" icon="disc"><name>Orphan</name></FormatInfo>
</Formats>)";

// These profiles carry no categoryid. Loaded as the third file, they become the rows of the
// category of type "custom", which is index 3 in kCategories.
const char kExtra[] = R"(<Formats>
  <FormatInfo id="101" icon="video"><name>Mine A</name></FormatInfo>
  <FormatInfo id="102" icon="video"><name>Mine B</name></FormatInfo>
</Formats>)";

// Records the pane's events.
struct Events {
    // One text per event in the order of arrival, so a comparison with the whole vector checks the
    // sequence as well as the set. Tests clear it before the step they want to look at.
    std::vector<QString> seen;
    // Holds identifiers and not item pointers, so a test can still compare them once the profile
    // has left its list.
    std::vector<int> deleted;
    bool allow = false;
    // While this is false the handler leaves allowChange as the pane passed it, and the pane's own
    // decision stands; `allow` counts only when this is true.
    bool overrideAllow = false;

    void Change(TObject*) { seen.push_back(QStringLiteral("change")); }
    void Close(TObject*) { seen.push_back(QStringLiteral("close")); }
    void Selection(TObject*) { seen.push_back(QStringLiteral("selection")); }
    void Custom(TObject*) { seen.push_back(QStringLiteral("custom")); }
    void Delete(TObject*, TProfileCategory* category, TProfileItem* item) {
        seen.push_back(QStringLiteral("delete %1").arg(category->id));
        deleted.push_back(item->EffectiveId());
    }
    // The value is recorded before it is overridden. A disabled profile therefore logs "canchange
    // 0" even when the handler then lets it through.
    void CanChange(TObject*, TProfileItem*, bool& allowChange) {
        seen.push_back(QStringLiteral("canchange %1").arg(allowChange));
        if (overrideAllow) allowChange = allow;
    }
};

// Shared set-up for the pane tests and, by inheritance, the edit tests. Handlers point into
// `events`, a member of the fixture; panes are locals of a test body and are gone before it is
// destroyed.
class ProfilePaneTest : public vcltest::AppTest {
protected:
    ProfilePaneTest() {
        WriteFile(QStringLiteral("profile.dat"), kCategories);
        WriteFile(QStringLiteral("format.dat"), kItems);
        WriteFile(QStringLiteral("custom.dat"), kExtra);
        // Both the preload list and the folder are set before Reload, so that the reload works
        // with the two of them.
        SkinEngine()->SetPreloadList(
            {QStringLiteral("Controls.xml"), QStringLiteral("FormatImage.xml")});
        SkinEngine()->SetSkinFolder(QStringLiteral(SKIN_FOLDER));
        SkinEngine()->Reload();
    }
    // The skin engine outlives the fixture, so the folder is taken back here and does not carry
    // over into the next test.
    ~ProfilePaneTest() override { SkinEngine()->SetSkinFolder(QString()); }

    // Opening with WriteOnly truncates, so writing a name again replaces the constructor's text.
    // The file closes when `file` goes out of scope, which puts the text on disk before a pane
    // loads it.
    void WriteFile(const QString& name, const char* text) {
        QFile file(folder.filePath(name));
        // A failed ASSERT leaves only this helper. The test is marked as failed, but the caller
        // carries on without the file.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    QString Path(const char* name) const { return folder.filePath(QString::fromLatin1(name)); }

    // A pane of `Class` with the test catalogue and its events recorded.
    template <class Class>
    std::unique_ptr<Class> MakePane(bool showCategory = true) {
        auto pane = std::make_unique<Class>(nullptr);
        // The column is switched before the catalogue is loaded, so the load already runs in the
        // mode the test wants.
        pane->SetShowCategory(showCategory);
        pane->LoadFromFiles(Path("profile.dat"), Path("format.dat"), Path("custom.dat"));
        // The handlers are connected after the load. Moving them above it would put whatever the
        // load announces into the record, and tests that compare the whole vector could break.
        pane->OnChange = TNotifyEvent(&events, &Events::Change);
        pane->OnClose = TNotifyEvent(&events, &Events::Close);
        pane->OnSelection = TNotifyEvent(&events, &Events::Selection);
        pane->OnDeleteItem = TDeleteItemEvent(&events, &Events::Delete);
        pane->OnCanChange = TProfileCanChangeEvent(&events, &Events::CanChange);
        return pane;
    }

    // Gives the identifiers in row order, so comparing with a literal list checks the sorting and
    // not only the membership.
    static std::vector<int> Ids(const TProfileCategory* category) {
        std::vector<int> ids;
        for (int i = 0; i < category->Items.Count(); ++i)
            ids.push_back(category->Items.Items(i)->EffectiveId());
        return ids;
    }
    // The result is in client coordinates, as ItemRect gives them. It suits Perform and HitTest
    // directly; a QTest click needs ClientOffset added, because Qt counts from the widget's
    // corner, outside the frame.
    static QPoint Centre(const TRect& rect) {
        return QPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    }
    // Sends press and release straight to the control at one point, without Qt's event queue, so
    // it also works on a pane that was never shown. The release carries no button flag because no
    // button is down any more.
    static void Click(TControl& control, QPoint at) {
        control.Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x(), at.y()));
        control.Perform(WM_LBUTTONUP, 0, MAKELPARAM(at.x(), at.y()));
    }
    static void Key(TWinControl& control, WORD key) { control.Perform(WM_KEYDOWN, key, 0); }

    QTemporaryDir folder;
    Events events;
};

TEST_F(ProfilePaneTest, DefaultsOfTheConstructor) {
    TProfilePane pane(nullptr);
    EXPECT_TRUE(pane.ShowCategory());
    EXPECT_FALSE(pane.ShowClass());
    EXPECT_TRUE(pane.AutoWidth());
    EXPECT_EQ(pane.CategorySpacing(), 10);
    EXPECT_EQ(pane.ItemSpacing(), 6);
    EXPECT_EQ(pane.CateIconWidth(), 16);
    EXPECT_EQ(pane.ItemIconWidth(), 35);
    EXPECT_EQ(pane.IconSpacing(), 6);
    EXPECT_EQ(pane.Margin(), 4);
    EXPECT_EQ(pane.BorderColor(), TColor(0));
    EXPECT_EQ(pane.ActiveCateColor(), TColor(8943725));
    EXPECT_EQ(pane.ActiveItemColor(), TColor(8943725));
    EXPECT_EQ(pane.FocusItemColor(), TColor(16048082));
    EXPECT_EQ(pane.ViewStyle(), vsDetails);
    // The minimum height of 212 returns later: CategoryLayoutNumbers uses it as the lower bound of
    // the computed height, and the scroll tests use it to get a page too short for seven rows.
    EXPECT_EQ(pane.Constraints()->MinWidth(), 200);
    EXPECT_EQ(pane.Constraints()->MinHeight(), 212);
    EXPECT_EQ(pane.Constraints()->MaxWidth(), 640);
    EXPECT_FALSE(pane.Visible());
    EXPECT_FALSE(pane.TabStop());
    // The widths 20 and 64 checked here are the ones from which CategoryLayoutNumbers builds the
    // button row of the column.
    EXPECT_EQ(pane.DeleteButton()->Width(), 20);
    EXPECT_FALSE(pane.DeleteButton()->Visible());
    EXPECT_EQ(pane.CustomButton()->Width(), 64);
    EXPECT_EQ(pane.CustomButton()->Caption(), QStringLiteral("Custom..."));
    EXPECT_TRUE(pane.CateUpButton()->RepeatClk());
    EXPECT_TRUE(pane.CateDownButton()->RepeatClk());
}

TEST_F(ProfilePaneTest, WithoutTheCategoryColumnTheAllCategoryListsKnownItemsThenTheExtraOnes) {
    auto pane = MakePane<TProfilePane>(false);
    ASSERT_EQ(pane->ActiveCategory(), pane->AllCategory());
    // The orphan (category 55 does not exist) is left out; the custom profiles follow.
    EXPECT_EQ(Ids(pane->ActiveCategory()), (std::vector<int>{1, 2, 3, 6, 7, 101, 102}));
    EXPECT_EQ(pane->CateColumnWidth(), 0);
    EXPECT_FALSE(pane->CateUpButton()->Visible());
}

// The custom button sits in the category column beside its arrows; it shows only where it does
// something: with the column and an action for its click.
TEST_F(ProfilePaneTest, TheCustomButtonShowsOnlyWithTheColumnAndAnAction) {
    auto pane = MakePane<TProfilePane>();
    EXPECT_TRUE(pane->CateUpButton()->Visible());
    EXPECT_FALSE(pane->CustomButton()->Visible()) << "no action";
    // The button's visibility is worked out by the layout, so RecalcLayout follows the assignment
    // before the button is expected to show.
    pane->CustomButton()->OnClick = TNotifyEvent(&events, &Events::Custom);
    pane->RecalcLayout();
    ASSERT_TRUE(pane->CustomButton()->Visible());
    pane->CustomButton()->Click();
    EXPECT_EQ(events.seen.back(), QStringLiteral("custom"));
    // The click action is still assigned at this point, so the missing column alone has to hide
    // the button. No RecalcLayout is called: the setter must bring the layout up to date itself.
    pane->SetShowCategory(false);
    EXPECT_FALSE(pane->CustomButton()->Visible()) << "no column";
    EXPECT_FALSE(pane->CateUpButton()->Visible());
}

// Selecting does not fill the recent list; AddToRecent does, by putting the selected profile in
// front and cutting the list at ten. With 30 to 39 entered it is full, then 40 pushes out 30 and
// 41 pushes out 31, which leaves 41 down to 32.
TEST_F(ProfilePaneTest, ChoosingPutsTheProfileFirstInTheRecentCategoryAndKeepsTen) {
    // Twelve more profiles in category 1.
    QByteArray items = kItems;
    QByteArray more;
    for (int id = 30; id < 42; ++id)
        more +=
            QStringLiteral(R"(<FormatInfo id="%1" categoryid="1"><name>P%1</name></FormatInfo>)")
                .arg(id)
                .toUtf8();
    // Puts the new profiles in front of the closing tag, which occurs once in kItems, so the text
    // stays one well-formed document.
    items.replace("</Formats>", more + "</Formats>");
    WriteFile(QStringLiteral("format.dat"), items.constData());
    auto pane = MakePane<TProfilePane>();
    // Index 2 is the third category of kCategories; the assertion on its type guards the test
    // against a reordered catalogue.
    TProfileCategory* recent = pane->CategoryList()->Items(2);
    ASSERT_EQ(recent->Type, pctRecent);
    for (int id = 30; id < 42; ++id) {
        pane->SetSelectedId(id);
        pane->AddToRecent();
    }
    EXPECT_EQ(Ids(recent), (std::vector<int>{41, 40, 39, 38, 37, 36, 35, 34, 33, 32}));
    // A profile already there moves to the front; nothing drops out.
    pane->SetSelectedId(35);
    // 35 is taken from its place in the middle and put first, so the count stays at ten and 32 is
    // still the last entry.
    pane->AddToRecent();
    EXPECT_EQ(Ids(recent), (std::vector<int>{35, 41, 40, 39, 38, 37, 36, 34, 33, 32}));
    // Choosing by click on the video category's MOV: selection, recent, close, change.
    pane->SetCateIndex(0);
    // The SetSelectedId calls above have recorded selection events, which would spoil the
    // comparison of the whole sequence below.
    events.seen.clear();
    Click(*pane, Centre(pane->ItemRect(1)));
    EXPECT_EQ(pane->SelectedId(), 2);
    EXPECT_EQ(Ids(recent).front(), 2);
    // 2 was not in the full list, so its entry costs the oldest one, 32, and the size stays at
    // ten.
    EXPECT_EQ(Ids(recent).size(), 10u);
    // The query comes before anything changes, and close comes before change, so a handler of
    // OnChange runs after the pane has announced its closing. Close is announced here although the
    // pane was never shown.
    EXPECT_EQ(events.seen,
              (std::vector<QString>{QStringLiteral("canchange 1"), QStringLiteral("selection"),
                                    QStringLiteral("close"), QStringLiteral("change")}));
}

TEST_F(ProfilePaneTest, ADisabledProfileIsGreyAndChosenOnlyWhenTheQueryAllowsIt) {
    auto pane = MakePane<TProfilePane>();
    // The size is set before the row's centre is taken, because the row rectangles follow from the
    // pane's bounds.
    pane->SetBounds(0, 0, 400, 260);
    pane->SetCateIndex(0);
    const QPoint avi = Centre(pane->ItemRect(2));
    Click(*pane, avi);
    EXPECT_EQ(pane->SelectedId(), 0);
    // Nobody overrides the refusal, so the query is the only event: no selection, no close and no
    // change.
    EXPECT_EQ(events.seen, (std::vector<QString>{QStringLiteral("canchange 0")}));

    // The name is painted in grey 8421504, the enabled MOV's is not (the picture has the
    // one-pixel frame round the client area).
    pane->DropDownAt(0, 0, 260, 400);
    const QImage picture = pane->grab().toImage();
    // Looks for one pixel of exactly 128, 128, 128, which is 8421504 as 128 * 65536 + 128 * 256 +
    // 128. The scan starts 40 pixels into the row to keep to the text's side and away from the
    // icon, and adds 1 to both coordinates for the frame.
    const auto greyIn = [&](const TRect& row) {
        for (int y = row.top; y < row.bottom; ++y)
            for (int x = row.left + 40; x < row.right; ++x)
                if (picture.pixel(x + 1, y + 1) == qRgb(128, 128, 128)) return true;
        return false;
    };
    EXPECT_TRUE(greyIn(pane->ItemRect(2)));
    EXPECT_FALSE(greyIn(pane->ItemRect(1)));
    pane->Close();

    events.seen.clear();
    // With both flags set the handler writes true back, so the click that was refused above now
    // goes through to the change event.
    events.overrideAllow = true;
    events.allow = true;
    Click(*pane, avi);
    EXPECT_EQ(pane->SelectedId(), 3);
    EXPECT_EQ(events.seen.back(), QStringLiteral("change"));
}

// Deletion works on the focused row, not on the selected one. Each deletion sets the focus back to
// -1, so every round needs a HitTest with true first to put the focus on a row again.
TEST_F(ProfilePaneTest, DeletingTheSelectedCustomProfileSelectsItsNeighbourThenTheFirstProfile) {
    auto pane = MakePane<TProfilePane>();
    // Selecting by identifier also activates the category that holds the profile: 102 is row 1 of
    // the custom category, index 3.
    pane->SetSelectedId(102);
    ASSERT_EQ(pane->CateIndex(), 3);
    ASSERT_EQ(pane->ItemIndex(), 1);
    pane->HitTest(Centre(pane->ItemRect(1)).x(), Centre(pane->ItemRect(1)).y(), true);
    ASSERT_EQ(pane->FocusIndex(), 1);
    EXPECT_TRUE(pane->DeleteButton()->Visible());
    pane->DeleteFocusedItem();
    EXPECT_EQ(events.deleted, (std::vector<int>{102}));
    EXPECT_EQ(pane->CustomList()->Count(), 1);
    // 102 was the last row, so the selection falls to the row before it, 101.
    EXPECT_EQ(pane->SelectedId(), 101);
    EXPECT_EQ(pane->FocusIndex(), -1);

    pane->HitTest(Centre(pane->ItemRect(0)).x(), Centre(pane->ItemRect(0)).y(), true);
    pane->DeleteFocusedItem();
    EXPECT_EQ(pane->CustomList()->Count(), 0);
    // The category is empty: the first profile of the item list.
    EXPECT_EQ(pane->SelectedId(), 1);
    EXPECT_EQ(pane->CateIndex(), 0);

    // A normal category has no delete button.
    pane->HitTest(Centre(pane->ItemRect(0)).x(), Centre(pane->ItemRect(0)).y(), true);
    EXPECT_FALSE(pane->DeleteButton()->Visible());
    // The hit test above was made on a row of the Video category, so it is the kind of category
    // that must hold the deletion back. The six profiles of kItems are still there afterwards.
    pane->DeleteFocusedItem();
    EXPECT_EQ(pane->ProfileList()->Count(), 6);
}

TEST_F(ProfilePaneTest, AnUnknownIdentifierSelectsNoRowButIsKept) {
    auto pane = MakePane<TProfilePane>();
    // A known profile is chosen first, so that the unknown identifier has a selected row to take
    // away.
    pane->SetSelectedId(6);
    EXPECT_EQ(pane->CateIndex(), 1);
    EXPECT_EQ(pane->ItemIndex(), 0);
    pane->SetSelectedId(999);
    EXPECT_EQ(pane->SelectedId(), 999);
    EXPECT_EQ(pane->ItemIndex(), -1);
    EXPECT_EQ(pane->SelectedItem(), nullptr);
    // The selection is announced even though no row matches, so a listener must be ready for
    // SelectedItem being null.
    EXPECT_EQ(events.seen.back(), QStringLiteral("selection"));
    // A profile of no category: the stand-alone "all" category shows it.
    pane->SetSelectedId(7);
    EXPECT_EQ(pane->CateIndex(), -1);
    EXPECT_EQ(pane->ActiveCategory(), pane->AllCategory());
    // The "all" category starts with 1, 2, 3, 6, 7, which puts profile 7 at index 4.
    EXPECT_EQ(pane->ItemIndex(), 4);
}

TEST_F(ProfilePaneTest, CategoryLayoutNumbers) {
    auto pane = MakePane<TProfilePane>();
    // Rows: the tallest of text and 16-pixel icon, plus 10.
    TBitmap bitmap;
    bitmap.SetSize(10, 10);
    // The texts are measured with the pane's own font, so the expected sizes hold whatever font
    // the machine supplies.
    bitmap.Canvas()->Font().Assign(pane->Font());
    int widest = 0;
    int tallest = 0;
    for (const char* title : {"Video", "Audio", "Recent", "Custom"}) {
        const TSize extent = bitmap.Canvas()->TextExtent(QString::fromLatin1(title));
        // Title width plus the icon of 16 and the icon spacing of 6. The height below takes 16 as
        // its least value, because a row must hold the icon even when the text is lower.
        widest = std::max(widest, extent.cx + 16 + 6);
        tallest = std::max({tallest, extent.cy, 16});
    }
    EXPECT_EQ(pane->CateRowHeight(), tallest + 10);
    // The column is wide enough for its titles and for its row of buttons (64 + 4 + 2 x 20).
    EXPECT_EQ(pane->CateColumnWidth(), 2 * 4 + std::max(widest + 20 + tallest, 108));
    // Height: margins, four rows and one more, at least 212.
    EXPECT_EQ(pane->Height(), std::max(2 * 4 + 5 * (tallest + 10), 212));
    // The buttons at the bottom right of the column: up left of down, custom 4 left of up.
    const int bottom = pane->ClientRect().bottom - 4;
    // For a column of width W the left edges are W - 24 for down, W - 44 for up and W - 112 for
    // custom. At the smallest width, 116, the custom button starts at 4, exactly on the margin,
    // which is the limit checked below.
    EXPECT_EQ(pane->CateDownButton()->Left() + 20, pane->CateColumnWidth() - 4);
    EXPECT_EQ(pane->CateUpButton()->Left() + 20, pane->CateDownButton()->Left());
    EXPECT_EQ(pane->CustomButton()->Left() + 64 + 4, pane->CateUpButton()->Left());
    EXPECT_GE(pane->CustomButton()->Left(), 4);
    EXPECT_EQ(pane->CateDownButton()->Top() + 20, bottom);
}

TEST_F(ProfilePaneTest, LargeIconCellsAndANarrowPaneWithOneColumn) {
    auto pane = MakePane<TProfilePane>(false);
    pane->SetViewStyle(vsLargeIcon);
    pane->SetItemIconWidth(80);
    pane->SetBounds(0, 0, 400, 260);
    // A cell holds the icon of 80, a text line, the item spacing of 6 above and below, and the
    // icon spacing of 6 between them. The font height may be negative, so its absolute value is
    // used.
    const int cellHeight = std::abs(pane->Font()->Height()) + 2 * 6 + 80 + 6;
    const TRect area = pane->ItemArea();
    // A cell is 92 wide: the icon of 80 plus the item spacing of 6 on each side. The integer
    // division drops a last column that would only fit in part.
    const int columns = (area.right - area.left) / 92;
    ASSERT_EQ(pane->IconColumns(), columns);
    ASSERT_GE(columns, 3);
    for (int i = 0; i < 7; ++i) {
        const TRect cell = pane->ItemRect(i);
        // Items fill the cells row by row: the remainder of i gives the column and the quotient
        // gives the row.
        EXPECT_EQ(cell.left, area.left + (i % columns) * 92) << i;
        EXPECT_EQ(cell.top, area.top + (i / columns) * cellHeight) << i;
        EXPECT_EQ(cell.right - cell.left, 92);
    }
    // Rounds the number of rows up, so a partly filled last row counts in full. With four columns,
    // seven items give (7 + 3) / 4 = 2 rows.
    EXPECT_EQ(pane->ContentHeight(), ((7 + columns - 1) / columns) * cellHeight);

    // Icons wider than the area: one column, a row per item.
    pane->SetItemIconWidth(600);
    EXPECT_EQ(pane->IconColumns(), 1);
    EXPECT_EQ(pane->ItemRect(1).left, pane->ItemRect(0).left);
    EXPECT_GT(pane->ItemRect(1).top, pane->ItemRect(0).top);
    // No icon and no spacing: a cell 0 wide counts as 1.
    pane->SetItemIconWidth(0);
    pane->SetItemSpacing(0);
    EXPECT_GE(pane->IconColumns(), 1);
}

TEST_F(ProfilePaneTest, DetailRowsStackAndTheScrollBarShowsWhenTheyPassThePage) {
    auto pane = MakePane<TProfilePane>(false);
    TTestForm form(600, 400);
    pane->SetParent(&form);
    pane->SetVisible(true);
    // At the minimum height a page has at most 212 - 8 = 204 pixels. Seven rows of at least 47
    // need 329, so the scroll bar has to show.
    pane->SetBounds(0, 0, 400, 212);
    ASSERT_GT(pane->ContentHeight(), 0);
    int top = pane->ItemArea().top;
    for (int i = 0; i < 7; ++i) {
        const TRect row = pane->ItemRect(i);
        EXPECT_EQ(row.top, top) << i;
        EXPECT_GE(row.bottom - row.top, 35 + 2 * 6);
        // The next row must begin exactly where this one ends, so a gap or an overlap fails at the
        // row where it occurs.
        top = row.bottom;
    }
    // The visible page is the client height without the margins of 4 at the top and bottom.
    const int page = pane->ClientRect().bottom - 8;
    EXPECT_EQ(pane->ScrollBarVisible(SB_VERT), page < pane->ContentHeight());
    ASSERT_TRUE(pane->ScrollBarVisible(SB_VERT));
    pane->Perform(WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(pane->ItemScroll(), pane->ItemRowHeight());
    pane->Perform(WM_VSCROLL, SB_BOTTOM, 0);
    EXPECT_EQ(pane->ItemScroll(), pane->ContentHeight() - page);
    pane->Perform(WM_VSCROLL, SB_PAGEUP, 0);
    // One page up from the bottom is content minus two pages, stopped at 0. With a content of 329
    // and a page of 204 the bottom is at 125, and a page up lands on 0 and not on -79.
    EXPECT_EQ(pane->ItemScroll(), std::max(pane->ContentHeight() - 2 * page, 0));
    pane->Perform(WM_VSCROLL, SB_TOP, 0);
    EXPECT_EQ(pane->ItemScroll(), 0);
    // The form is declared after the pane and so is destroyed first. The pane leaves it
    // beforehand, because unique_ptr owns the pane and the form must not take it along as a child.
    pane->SetParent(nullptr);
}

// FocusIndex decides what the arrows do. At -1 up and down change the category; Right moves into
// the items at row 0, up and down then move between rows, and Left returns to the categories.
TEST_F(ProfilePaneTest, KeysMoveBetweenCategoriesAndItemsAndChoose) {
    auto pane = MakePane<TProfilePane>();
    pane->SetCateIndex(0);
    Key(*pane, VK_DOWN);
    EXPECT_EQ(pane->CateIndex(), 1);
    Key(*pane, VK_UP);
    EXPECT_EQ(pane->CateIndex(), 0);
    Key(*pane, VK_RIGHT);
    EXPECT_EQ(pane->FocusIndex(), 0);
    Key(*pane, VK_DOWN);
    EXPECT_EQ(pane->FocusIndex(), 1);
    Key(*pane, VK_LEFT);
    EXPECT_EQ(pane->FocusIndex(), -1);
    Key(*pane, VK_RIGHT);
    Key(*pane, VK_DOWN);
    // Right and Down have put the focus on row 1 of Video, so Return chooses MOV, identifier 2.
    Key(*pane, VK_RETURN);
    EXPECT_EQ(pane->SelectedId(), 2);
    EXPECT_EQ(events.seen.back(), QStringLiteral("change"));
    events.seen.clear();
    Key(*pane, VK_ESCAPE);
    EXPECT_EQ(events.seen, (std::vector<QString>{QStringLiteral("close")}));
}

TEST_F(ProfilePaneTest, ACategoryUnderTheMouseBecomesActiveWhenTheHoverTimerEnds) {
    auto pane = MakePane<TProfilePane>();
    pane->SetCateIndex(0);
    // The middle of the second category row: the top margin of 4, one whole row and half of the
    // next.
    const int rowY = 4 + pane->CateRowHeight() + pane->CateRowHeight() / 2;
    pane->Perform(WM_MOUSEMOVE, 0, MAKELPARAM(20, rowY));
    // The move only marks the row and starts the timer; the active category stays until the timer
    // ends. The test calls the tick itself and so does not depend on real time.
    EXPECT_EQ(pane->HoverCateIndex(), 1);
    EXPECT_EQ(pane->CateIndex(), 0);
    EXPECT_TRUE(pane->HoverTimerRunning());
    pane->HoverTimerTick();
    EXPECT_EQ(pane->CateIndex(), 1);
    EXPECT_FALSE(pane->HoverTimerRunning());
    // Back over an item the hover returns to the active category.
    pane->Perform(WM_MOUSEMOVE, 0, MAKELPARAM(20, 4 + pane->CateRowHeight() / 2));
    EXPECT_EQ(pane->HoverCateIndex(), 0);
    const QPoint item = Centre(pane->ItemRect(0));
    // On the way to the items the mouse may cross other categories. Reaching an item stops the
    // timer and puts the mark back on the active category, so the list does not change under the
    // mouse.
    pane->Perform(WM_MOUSEMOVE, 0, MAKELPARAM(item.x(), item.y()));
    EXPECT_EQ(pane->HoverCateIndex(), 1);
    EXPECT_EQ(pane->FocusIndex(), 0);
    EXPECT_FALSE(pane->HoverTimerRunning());
}

TEST_F(ProfilePaneTest, TheDropDownStaysOnTheDesktopAndClosesOnAPressOutside) {
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect desktop = screen->availableGeometry();
    auto pane = MakePane<TProfilePane>();
    // Only 50 by 20 pixels are left at this corner, so the pane has to be moved back until its
    // edges meet those of the desktop. The checks use x + width because QRect::right() is one less
    // than that.
    pane->DropDownAt(desktop.right() - 50, desktop.bottom() - 20, 250, 300);
    EXPECT_TRUE(pane->Visible());
    // The pane holds the capture while it is dropped down; this is how a press outside its own
    // area reaches it.
    EXPECT_EQ(GetCaptureControl(), pane.get());
    EXPECT_EQ(pane->Left() + pane->Width(), desktop.x() + desktop.width())
        << pane->Left() << " " << pane->Width() << " " << desktop.width();
    EXPECT_EQ(pane->Top() + pane->Height(), desktop.y() + desktop.height());
    EXPECT_TRUE(pane->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    events.seen.clear();
    pane->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(-10, -10));
    EXPECT_FALSE(pane->Visible());
    EXPECT_EQ(events.seen, (std::vector<QString>{QStringLiteral("close")}));
    EXPECT_EQ(GetCaptureControl(), nullptr);

    pane->DropDownAt(desktop.x() - 40, desktop.y() - 40, 250, 300);
    EXPECT_EQ(pane->Left(), desktop.x());
    EXPECT_EQ(pane->Top(), desktop.y());
    // Losing the capture closes it too.
    events.seen.clear();
    // Here nothing is pressed: another owner taking the capture must be enough to close the pane
    // and announce it once.
    SetCaptureControl(nullptr);
    EXPECT_FALSE(pane->Visible());
    EXPECT_EQ(events.seen, (std::vector<QString>{QStringLiteral("close")}));
}

TEST_F(ProfilePaneTest, APressOnTheScrollBarOfTheDropDownScrollsWithoutClosing) {
    auto pane = MakePane<TProfilePane>(false);
    pane->DropDownAt(0, 0, 212, 400);
    ASSERT_TRUE(pane->ScrollBarVisible(SB_VERT));
    // The bar's geometry is in widget coordinates, so ClientOffset is subtracted for the message.
    // Half the height minus 24 from the centre puts the point 24 pixels above the bottom end: for
    // a bar of 200 that is 176 from its top.
    QScrollBar* bar = pane->ScrollBar(SB_VERT);
    // Near the bar's bottom end, below the thumb: a page down.
    const QPoint onBar =
        bar->geometry().center() + QPoint(0, bar->height() / 2 - 24) - pane->ClientOffset();
    pane->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(onBar.x(), onBar.y()));
    EXPECT_TRUE(pane->Visible());
    EXPECT_GT(pane->ItemScroll(), 0);
    // The bar needs the mouse while it is pressed, so the pane gives up the capture on purpose.
    // Unlike the loss of capture in the test before, this must not close it.
    EXPECT_EQ(GetCaptureControl(), nullptr);
    // The release goes to the bar itself, which is the signal for the pane to take the capture
    // back; without it the next press outside would not reach the pane.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(bar, &release);
    EXPECT_EQ(GetCaptureControl(), pane.get());
    // The empty check must come first, because back() on an empty vector is undefined.
    EXPECT_TRUE(events.seen.empty() || events.seen.back() != QStringLiteral("close"));
    pane->Close();
}

TEST_F(ProfilePaneTest, TheEmbeddedPaneTakesTheFocusAndKeysAndStaysShownAfterAChoice) {
    auto pane = MakePane<TProfilePaneEx>();
    TTestForm form(600, 400);
    pane->SetParent(&form);
    pane->SetVisible(true);
    form.SetVisible(true);
    form.activateWindow();
    // Focus and key events need an active window, and activation is asynchronous, so the test
    // waits for it before the first click.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    pane->SetCateIndex(0);
    const TRect mp4 = pane->ItemRect(0);
    QTest::mouseClick(pane.get(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(mp4.left + 5, mp4.top + 5) + pane->ClientOffset());
    EXPECT_EQ(pane->SelectedId(), 1);
    EXPECT_TRUE(pane->Visible());
    EXPECT_TRUE(pane->Focused());
    EXPECT_EQ(events.seen.back(), QStringLiteral("change"));
    // Arrows and Enter reach the pane as keys.
    QTest::keyClick(pane.get(), Qt::Key_Down);
    // The click left the focus on row 0, so one Down moves it to row 1, MOV, which Return then
    // chooses.
    EXPECT_EQ(pane->FocusIndex(), 1);
    QTest::keyClick(pane.get(), Qt::Key_Return);
    EXPECT_EQ(pane->SelectedId(), 2);
    EXPECT_TRUE(pane->Visible());
    // As in the scroll test, the pane leaves the form because the form is destroyed first and
    // unique_ptr owns the pane.
    pane->SetParent(nullptr);
}

TEST_F(ProfilePaneTest, TheCategoryButtonsScrollTheColumnByRowsWhenClickedInTheDropDown) {
    QByteArray categories = "<Categories>";
    for (int id = 1; id <= 12; ++id)
        categories += QStringLiteral(R"(<category id="%1" title="C%1" />)").arg(id).toUtf8();
    WriteFile(QStringLiteral("profile.dat"), (categories + "</Categories>").constData());
    auto pane = MakePane<TProfilePane>();
    pane->DropDownAt(0, 0, 212, 400);
    const int visible = pane->VisibleCateRows();
    // If all twelve rows fitted, there would be nothing to scroll and the checks below would prove
    // nothing.
    ASSERT_LT(visible, 12);
    EXPECT_FALSE(pane->CateUpButton()->Enabled());
    EXPECT_TRUE(pane->CateDownButton()->Enabled());
    const TAssociateSkinButton* down = pane->CateDownButton();
    const QPoint at(down->Left() + 5, down->Top() + 5);
    // The clicks go to the pane, which holds the capture, and have to find their way to the button
    // under the point. Twenty are more than the eleven steps that could be needed at most, so the
    // surplus shows that scrolling stops at the last row.
    for (int i = 0; i < 20; ++i) Click(*pane, at);
    EXPECT_TRUE(pane->Visible());
    EXPECT_EQ(pane->CateScroll(), (12 - visible) * pane->CateRowHeight());
    EXPECT_FALSE(pane->CateDownButton()->Enabled());
    EXPECT_TRUE(pane->CateUpButton()->Enabled());
    // The wheel over the column scrolls it by the delta in pixels.
    const QPoint column = pane->ClientToScreen(QPoint(10, 10));
    // The wheel delta is in the high word and the position is in screen coordinates, unlike the
    // button messages. A positive delta of 30 scrolls up, so the offset drops by 30, without
    // rounding to rows.
    pane->Perform(WM_MOUSEWHEEL, MAKEWPARAM(0, 30), MAKELPARAM(column.x(), column.y()));
    EXPECT_EQ(pane->CateScroll(), (12 - visible) * pane->CateRowHeight() - 30);
    pane->Close();
}

TEST_F(ProfilePaneTest, TheLargeIconHintIsTheFocusedDescriptionAtItsCell) {
    auto pane = MakePane<TProfilePane>(false);
    pane->SetViewStyle(vsLargeIcon);
    THintInfo info;
    // No row has the focus yet, so the message returns 1 and no hint shows; the 0 further down
    // lets it show.
    EXPECT_EQ(pane->Perform(CM_HINTSHOW, 0, LPARAM(&info)), 1);
    const TRect cell = pane->ItemRect(0);
    pane->HitTest(cell.left + 2, cell.top + 2, true);
    ASSERT_EQ(pane->FocusIndex(), 0);
    EXPECT_EQ(pane->Perform(CM_HINTSHOW, 0, LPARAM(&info)), 0);
    EXPECT_EQ(info.HintStr, QStringLiteral("H.264 picture and AAC sound"));
    // The hint position is in screen coordinates, just below the cell's left corner, while
    // CursorRect stays in client coordinates.
    EXPECT_EQ(info.HintPos, pane->ClientToScreen(QPoint(cell.left, cell.bottom)));
    EXPECT_EQ(info.CursorRect.top, cell.top);
    EXPECT_EQ(info.CursorRect.right, cell.right);
    EXPECT_EQ(info.HintMaxWidth, pane->ClientRect().right);
}

TEST_F(ProfilePaneTest, ATranslationRetitlesAndWidensThePaneAndTheEditFollows) {
    QTemporaryDir languages;
    QFile file(languages.filePath(QStringLiteral("de.xml")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<LanguageResource Id="DEU" name="German">
  <Formats><FormatInfo ID="6"><name>MP3-Ton</name></FormatInfo></Formats>
  <Profiles><category ID="2" title="Tonformate mit einem sehr langen Namen im Deutschen" />
  </Profiles></LanguageResource>)");
    file.close();
    // The language manager is shared by the whole program, so the test empties it again at its
    // end.
    LanguageMgr()->LoadLanguages(languages.path() + QStringLiteral("/*.xml"));
    ASSERT_TRUE(LanguageMgr()->SelectLanguage(QStringLiteral("DEU")));

    TTestForm form(600, 400);
    auto* edit = new TJQProfileEdit(&form);
    edit->SetParent(&form);
    TProfilePane* pane = edit->Pane();
    pane->LoadFromFiles(Path("profile.dat"), Path("format.dat"), QString());
    pane->SetSelectedId(6);
    EXPECT_EQ(edit->Text(), QStringLiteral("MP3-Ton"));
    // Drops the translation and loads the catalogue again, so that the pane and the edit start
    // from the untranslated texts before the message is tested.
    LanguageMgr()->LoadLanguages(QString());
    pane->LoadFromFiles(Path("profile.dat"), Path("format.dat"), QString());
    // Going through 0 makes the second choice of 6 a real change, so the edit takes over the
    // freshly loaded name.
    pane->SetSelectedId(0);
    pane->SetSelectedId(6);
    ASSERT_EQ(edit->Text(), QStringLiteral("MP3"));
    const int narrow = pane->CateColumnWidth();

    LanguageMgr()->LoadLanguages(languages.path() + QStringLiteral("/*.xml"));
    ASSERT_TRUE(LanguageMgr()->SelectLanguage(QStringLiteral("DEU")));
    // Only the edit is sent the message. The checks on the pane's titles and column width show
    // that the edit passes the translation on to its pane, without loading the catalogue again.
    edit->Perform(WM_FORMTRANSLATED, 7, LPARAM(LanguageMgr()->Current()), mfToolkit);
    EXPECT_EQ(edit->Text(), QStringLiteral("MP3-Ton"));
    EXPECT_EQ(pane->CategoryList()->Items(1)->title,
              QStringLiteral("Tonformate mit einem sehr langen Namen im Deutschen"));
    EXPECT_GT(pane->CateColumnWidth(), narrow);
    EXPECT_GE(pane->Width(), pane->CateColumnWidth() + 2 * 4);
    LanguageMgr()->LoadLanguages(QString());
}

TEST_F(ProfilePaneTest, ASkinChangeLooksTheIconItemsUpAgain) {
    // Starts without a skin, so the names are stored while the lookups give null. The pane has to
    // keep the names, because the message below makes it look them up again.
    SkinEngine()->SetSkinFolder(QString());
    SkinEngine()->Reload();
    TProfilePane pane(nullptr);
    pane.SetCateImagesSkin(QStringLiteral("FormatCategory"));
    pane.SetItemImagesSkin(QStringLiteral("FormatImage"));
    EXPECT_EQ(pane.CateImages(), nullptr);
    SkinEngine()->SetSkinFolder(QStringLiteral(SKIN_FOLDER));
    SkinEngine()->Reload();
    pane.Perform(CM_SKINCHANGED, 0, 0, mfToolkit);
    ASSERT_NE(pane.CateImages(), nullptr);
    EXPECT_NE(pane.ItemImages(), nullptr);
    // "audio" is the icon name that kCategories gives the Audio category, so the slice proves that
    // the right image set was found.
    EXPECT_NE(pane.CateImages()->GetSlice(QStringLiteral("audio")), nullptr);
}

// A suite of its own for the edit, with the same catalogue files, skin and recorder.
class ProfileEditTest : public ProfilePaneTest {};

TEST_F(ProfileEditTest, TheEditShowsTheChoiceAndDropsThePaneBelowOrAbove) {
    TTestForm form(600, 400);
    auto* edit = new TJQProfileEdit(&form);
    edit->SetParent(&form);
    EXPECT_TRUE(edit->ReadOnly());
    EXPECT_TRUE(edit->ButtonMode());
    EXPECT_EQ(edit->PopupDirection(), wpdUp);
    EXPECT_EQ(edit->IconWidth(), 16);
    TProfilePane* pane = edit->Pane();
    EXPECT_EQ(pane->Name(), QStringLiteral("ProfilePane"));
    pane->SetCateImagesSkin(QStringLiteral("FormatCategory"));
    pane->LoadFromFiles(Path("profile.dat"), Path("format.dat"), QString());
    std::vector<QString> changes;
    // A second recorder for the edit's own events. OnProfileChange is logged as "selection" and
    // OnSelectItem as "change", so the texts tell the two apart.
    Events edits;
    edit->OnProfileChange = TNotifyEvent(&edits, &Events::Selection);
    edit->OnSelectItem = TNotifyEvent(&edits, &Events::Change);
    pane->SetSelectedId(6);
    EXPECT_EQ(edit->Text(), QStringLiteral("MP3"));
    EXPECT_EQ(edit->IconName(), QStringLiteral("audio"));
    EXPECT_EQ(edit->Editor()->textMargins().left(), 16 + 4);
    // Setting the identifier in code raises OnProfileChange alone; OnSelectItem waits for a choice
    // made in the pane.
    EXPECT_EQ(edits.seen, (std::vector<QString>{QStringLiteral("selection")}));

    form.SetBounds(100, 300, 600, 400);
    form.SetVisible(true);
    edit->SetBounds(10, 40, 200, 22);
    const QPoint editTop = edit->ClientToScreen(QPoint(0, 0));
    edit->SetPopupDirection(wpdDown);
    edit->Perform(WM_KEYDOWN, VK_RETURN, 0);
    ASSERT_TRUE(pane->Visible());
    // The edit is 22 high, so a pane dropped down starts directly at its lower edge. With wpdUp
    // the pane's lower edge meets the top of the edit instead.
    EXPECT_EQ(pane->Top(), editTop.y() + 22);
    EXPECT_EQ(pane->Width(), std::max(pane->Width(), 200));
    // While it shows, keys go to the pane: Escape closes it.
    edit->Perform(WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_FALSE(pane->Visible());
    edit->SetPopupDirection(wpdUp);
    edit->Perform(WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_EQ(pane->Top() + pane->Height(), editTop.y());
    // A choice in the pane reaches OnSelectItem.
    Key(*pane, VK_RIGHT);
    Key(*pane, VK_RETURN);
    EXPECT_EQ(edits.seen.back(), QStringLiteral("change"));
    EXPECT_FALSE(pane->Visible());
}

TEST_F(ProfileEditTest, RealClicksDropThePaneAndChooseAProfile) {
    TTestForm form(600, 400);
    form.SetBounds(100, 100, 600, 400);
    auto* edit = new TJQProfileEdit(&form);
    edit->SetParent(&form);
    edit->SetBounds(10, 10, 250, 22);
    edit->SetPopupDirection(wpdDown);
    TProfilePane* pane = edit->Pane();
    pane->LoadFromFiles(Path("profile.dat"), Path("format.dat"), QString());
    form.SetVisible(true);
    QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, edit->rect().center());
    ASSERT_TRUE(pane->Visible());
    EXPECT_EQ(GetCaptureControl(), pane);
    // The row is read after the drop-down has opened, when the pane has its final size.
    const TRect mov = pane->ItemRect(1);
    QTest::mouseClick(
        pane, Qt::LeftButton, Qt::NoModifier,
        QPoint((mov.left + mov.right) / 2, (mov.top + mov.bottom) / 2) + pane->ClientOffset());
    EXPECT_FALSE(pane->Visible());
    EXPECT_EQ(edit->Text(), QStringLiteral("MOV"));
    EXPECT_EQ(GetCaptureControl(), nullptr);
}

TEST_F(ProfileEditTest, NearTheBottomAPaneDroppingDownOpensAbove) {
    const QRect desktop = QGuiApplication::primaryScreen()->availableGeometry();
    TTestForm form(300, 100);
    // The form ends at the bottom of the desktop and the edit covers 50 to 72 of its 100 pixels.
    // Some 28 pixels remain below, far less than the pane's minimum of 212, so it has to open
    // above despite wpdDown.
    form.SetBounds(0, desktop.y() + desktop.height() - 100, 300, 100);
    auto* edit = new TJQProfileEdit(&form);
    edit->SetParent(&form);
    edit->SetBounds(10, 50, 200, 22);
    form.SetVisible(true);
    edit->SetPopupDirection(wpdDown);
    edit->DropDown();
    TProfilePane* pane = edit->Pane();
    EXPECT_EQ(pane->Top() + pane->Height(), edit->ClientToScreen(QPoint(0, 0)).y());
    EXPECT_LE(pane->Top() + pane->Height(), desktop.y() + desktop.height());
}

TEST_F(ProfileEditTest, AFormFileSetsThePropertiesAndTheEditAdoptsThePaneItDeclares) {
    // The form reader creates objects from the tag names, so the classes used in the file have to
    // be registered before it is read.
    RegisterStockClasses();
    RegisterGaugeBar();
    RegisterJQProfileEdit();
    RegisterProfilePaneEx();
    WriteFile(QStringLiteral("page.xfm"), R"xfm(<xform>
  <TWinControl Name="page">
    <TJQProfileEdit Name="edProfile" Left="10" Top="10" Width="300" Height="22"
                    PopupDirection="wpdDown"/>
    <TProfilePane Name="ProfilePaneF" ShowCategory="False" ViewStyle="vsLargeIcon"
                  ItemIconWidth="80" CateImagesSkin="FormatCategory"/>
    <TJQProfileEdit Name="edOther" Left="10" Top="40" Width="300" Height="22"/>
    <TProfilePaneEx Name="ProfilePaneDevice" Left="10" Top="80" Width="400" Height="212"
                    ShowCategory="False" ViewStyle="vsLargeIcon" ItemIconWidth="72"/>
    <TGaugeBar Name="gbDVDSize" Left="10" Top="300" Width="400" GaugeMode="gmD9"
               VideoSize="5000" SkinName="GaugeBar(0)"/>
  </TWinControl>
</xform>)xfm");
    TTestForm form(600, 400);
    // The existing form is handed in as the root, so the file's outer element fills it and the
    // controls inside become its components, which FindComponent then looks up by name.
    TComponent* instance = &form;
    ASSERT_TRUE(ReadXFormFile(Path("page.xfm"), instance));
    auto* edit = dynamic_cast<TJQProfileEdit*>(form.FindComponent(QStringLiteral("edProfile")));
    auto* declared =
        dynamic_cast<TProfilePane*>(form.FindComponent(QStringLiteral("ProfilePaneF")));
    auto* other = dynamic_cast<TJQProfileEdit*>(form.FindComponent(QStringLiteral("edOther")));
    auto* device =
        dynamic_cast<TProfilePaneEx*>(form.FindComponent(QStringLiteral("ProfilePaneDevice")));
    auto* gauge = dynamic_cast<TGaugeBar*>(form.FindComponent(QStringLiteral("gbDVDSize")));
    ASSERT_TRUE(edit && declared && other && device && gauge);
    EXPECT_EQ(edit->PopupDirection(), wpdDown);
    EXPECT_EQ(edit->Pane(), declared);
    // The adopted pane is a drop-down window and so has no parent, although the file declares it
    // inside the page. The embedded TProfilePaneEx below stays a child of the form.
    EXPECT_EQ(declared->Parent(), nullptr);
    EXPECT_FALSE(declared->ShowCategory());
    EXPECT_EQ(declared->ViewStyle(), vsLargeIcon);
    EXPECT_EQ(declared->ItemIconWidth(), 80);
    EXPECT_EQ(declared->CateImagesSkin(), QStringLiteral("FormatCategory"));
    // The second edit makes a pane of its own.
    EXPECT_NE(other->Pane(), declared);
    EXPECT_EQ(device->Parent(), &form);
    EXPECT_EQ(device->ItemIconWidth(), 72);
    EXPECT_EQ(gauge->GaugeMode(), gmD9);
    EXPECT_EQ(gauge->VideoSize(), 5000);
    // The full scale follows from the mode gmD9 and not from VideoSize, which stays at 5000.
    EXPECT_EQ(gauge->Scale().FullScale, 8500);
}

}  // namespace
