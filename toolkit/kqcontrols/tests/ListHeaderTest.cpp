// The list view's column header: its height from HeaderHeight, the skin and OwnerDrawHeader
// (also after a skin change), the skinned and the plain look (sections by hot and pressed,
// dividers, the part after the last section, captions 5 pixels in), divider drags and double
// clicks within the column limits and refused without AllowColumnResize (arrow cursor), clicks
// that cycle the sort marks, and a column dragged to another place.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <vector>

#include "ButtonsFixture.h"
#include "kqcontrols/KQListHeader.h"
#include "kqcontrols/KQSkinEngine.h"
#include "vcl/Application.h"
#include "vcl/Cursors.h"
#include "vcl/Messages.h"

namespace {

using namespace buttonstest;

// A report view as the header sees it: columns, settings and what it hears. Automatic widths
// show as kFitContents (-1) and kFitCaption (-2).
class TTestReportView : public TCustomControl, public TKQListHeaderOwner {
public:
    // Like kFitCaption below, this differs from each width the tests set, so a section or stored
    // width of 111 or 44 shows that the number came from ShownColumnWidth.
    static constexpr int kFitContents = 111;
    static constexpr int kFitCaption = 44;

    explicit TTestReportView(TComponent* owner) : TCustomControl(owner), columns(this) {}

    // Apart from the constructor so that columns can be added first. Until this runs header is
    // null, which is why ColumnsChanged and InvalidateHeader test it. The view is passed twice: as
    // the component that owns the header and as the interface the header asks for its settings.
    void MakeHeader() { header = new TKQListHeader(this, this); }

    TKQListColumns columns;
    TKQListHeader* header = nullptr;
    bool ownerDrawHeader = true;
    bool allowColumnResize = true;
    int headerHeight = -1;
    bool columnClick = true;
    bool fullDrag = false;
    int scroll = 0;
    // Counts calls of ColumnsChanged since a test last set it to zero. Filling the view may raise
    // it too, so a test resets it before the step it measures.
    int changes = 0;
    int dragged = 0;
    std::vector<TKQListColumn*> clicks;
    std::vector<TKQListColumn*> rightClicks;

    bool ShowsColumnHeader() const override { return true; }
    // The header lays its sections out with this number, so the two automatic markers have to be
    // turned into real widths here. A stored width of 60 is returned as it is.
    int ShownColumnWidth(int index) const override {
        const int width = columns.Items(index)->StoredWidth();
        if (width == kColumnWidthFitContents) return kFitContents;
        if (width == kColumnWidthFitHeader) return kFitCaption;
        return width;
    }
    void ColumnsChanged() override {
        ++changes;
        if (header) header->Invalidate();
    }
    void InvalidateHeader() override {
        if (header) header->InvalidateHeader();
    }
    void SortMarkChanged(TKQListColumn*) override {}
    // The interface's getter is const but hands out a pointer through which the header changes the
    // columns, hence the cast.
    TKQListColumns* Columns() const override { return const_cast<TKQListColumns*>(&columns); }
    bool OwnerDrawHeader() const override { return ownerDrawHeader; }
    bool AllowColumnResize() const override { return allowColumnResize; }
    int HeaderHeight() const override { return headerHeight; }
    bool ColumnClick() const override { return columnClick; }
    bool FullDrag() const override { return fullDrag; }
    int HorzScrollPos() const override { return scroll; }
    void ColClick(TKQListColumn* column) override { clicks.push_back(column); }
    void ColRightClick(TKQListColumn* column, TPoint) override { rightClicks.push_back(column); }
    void ColumnDragged() override { ++dragged; }
};

// A header skin of boxes: sections red, hot lime, pressed blue, `height` pixels high, and a
// yellow divider two pixels wide.
void WriteHeaderSkin(const QString& folder, int height) {
    QFile file(folder + QStringLiteral("/Controls.xml"));
    // A failed ASSERT returns from this helper only. The calling test goes on with whatever the
    // folder then holds, though it is already marked as failed.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The fragment stops inside the Color attribute, right after its opening quote, so each use
    // below has to add the colour name and close the quote, the Brush and the State.
    const QByteArray box = "<State type=\"box\" Left=\"0\" Top=\"0\" Width=\"10\" Height=\"" +
                           QByteArray::number(height) + "\"><Brush Color=\"";
    // The order of the three states is what gives them their meaning: normal, hot, pressed. Part 0
    // is the section and part 1 the divider. The file is flushed and closed when it goes out of
    // scope, before a caller loads the skin.
    file.write(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Skin><Item name=\"Header\"><Part id=\"0\">" +
        box + "clRed\"/></State>" + box + "clLime\"/></State>" + box +
        "clBlue\"/></State></Part><Part id=\"1\"><State type=\"box\" Left=\"0\" Top=\"0\" "
        "Width=\"2\" Height=\"8\"><Brush Color=\"clYellow\"/></State></Part></Item></Skin>");
}

// qRgb sets alpha to 255, so a comparison with QImage::pixel holds only where the picture is
// opaque.
constexpr QRgb kRed = qRgb(255, 0, 0);
constexpr QRgb kLime = qRgb(0, 255, 0);
constexpr QRgb kBlue = qRgb(0, 0, 255);
constexpr QRgb kYellow = qRgb(255, 255, 0);

// A COLORREF keeps red in its lowest byte and a QRgb keeps blue there, so the channels are taken
// apart and put together again. Comparing the raw numbers would swap red and blue.
QRgb SysRgb(int index) {
    const COLORREF color = GetSysColor(index);
    return qRgb(GetRValue(color), GetGValue(color), GetBValue(color));
}

// Gives each test a view with three columns of 60, 50 and 40 pixels and a header placed in an area
// 200 wide. The sections therefore end at 150 and leave 50 pixels after them, which several tests
// sample.
class ListHeaderTest : public ButtonsTest {
protected:
    ListHeaderTest() {
        view = new TTestReportView(form);
        view->SetParent(form);
        view->SetBounds(10, 10, 260, 150);
        for (const char* caption : {"Name", "Size", "Date"}) {
            view->columns.Add()->SetCaption(QString::fromLatin1(caption));
        }
        view->columns.Items(0)->SetWidth(60);
        view->columns.Items(1)->SetWidth(50);
        view->columns.Items(2)->SetWidth(40);
        view->MakeHeader();
        header = view->header;
        Place();
    }

    // Offers the whole area of 200 by 150; the header takes its own height out of it. A test that
    // changes the skin, ownerDrawHeader or headerHeight calls this again before it reads Height().
    void Place() { header->Place(TRect{0, 0, 200, 150}); }

    // The steps depend on each other: the file must be there before the folder is used, and the
    // controls must hear of the new skin before the header is placed with its height. Calling it
    // again overwrites the same Controls.xml.
    void UseFixtureSkin(int height) {
        WriteHeaderSkin(skinFolder.path(), height);
        UseSkinFolder(skinFolder.path());
        BroadcastSkinChanged(form);
        Place();
    }

    void Send(UINT message, int x, int y = 5) {
        // Moves sent this way carry MK_LBUTTON even when nothing was pressed. A move with the
        // button up, as the lost release test needs, has to go through Perform directly.
        const WPARAM keys = message == WM_LBUTTONUP || message == WM_RBUTTONUP ? 0 : MK_LBUTTON;
        header->Perform(message, keys, MAKELPARAM(x, y));
    }
    // The move halfway makes the drag arrive in two steps, so the result must not depend on a
    // single jump: Drag(61, 101) moves to 81 and then to 101.
    void Drag(int from, int to) {
        Send(WM_LBUTTONDOWN, from);
        Send(WM_MOUSEMOVE, (from + to) / 2);
        Send(WM_MOUSEMOVE, to);
        Send(WM_LBUTTONUP, to);
    }
    void Click(int x) {
        Send(WM_LBUTTONDOWN, x);
        Send(WM_LBUTTONUP, x);
    }

    QStringList Captions() const {
        QStringList captions;
        for (int index = 0; index < view->columns.Count(); ++index) {
            captions << view->columns.Items(index)->Caption();
        }
        return captions;
    }

    QTemporaryDir skinFolder;
    TTestReportView* view = nullptr;
    TKQListHeader* header = nullptr;
};

TEST_F(ListHeaderTest, HeightComesFromHeaderHeightTheSkinOrTheSystem) {
    enum Skin { kDefault, kFixture28, kNone };
    struct Case {
        Skin skin;
        bool ownerDraw;
        int headerHeight;
        int height;
    };
    // Read in pairs: a HeaderHeight of 0 or more wins over everything, so 0 gives no height at
    // all. With -1 the skin decides, 24 or 28 here, but only while ownerDraw is true; otherwise
    // the height is 20.
    const Case cases[] = {
        {kDefault, true, -1, 24},   {kDefault, true, 30, 30},    {kDefault, false, -1, 20},
        {kFixture28, true, -1, 28}, {kFixture28, false, 30, 30}, {kNone, true, -1, 20},
        {kNone, true, 30, 30},      {kNone, true, 0, 0},
    };
    for (const Case& test : cases) {
        // A folder without Controls.xml stands for having no skin. It is made anew for each case
        // and lives until the end of that case, so it still exists while the header is measured.
        QTemporaryDir empty;
        if (test.skin == kDefault) UseSkinFolder(QStringLiteral(SKIN_FOLDER));
        if (test.skin == kFixture28) WriteHeaderSkin(skinFolder.path(), 28);
        if (test.skin == kFixture28) UseSkinFolder(skinFolder.path());
        if (test.skin == kNone) UseSkinFolder(empty.path());
        BroadcastSkinChanged(form);
        // ownerDrawHeader still holds the previous case's value here. The fourth case gets here
        // with false and yet expects an item, so SkinItem() tells whether the skin has a header,
        // not whether it is used.
        EXPECT_EQ(header->SkinItem() != nullptr, test.skin != kNone);
        view->ownerDrawHeader = test.ownerDraw;
        view->headerHeight = test.headerHeight;
        Place();
        EXPECT_EQ(header->Height(), test.height)
            << "skin " << test.skin << " owner draw " << test.ownerDraw << " HeaderHeight "
            << test.headerHeight;
    }
}

TEST_F(ListHeaderTest, ASkinChangeThatChangesTheHeightLaysTheViewOutAgain) {
    view->changes = 0;
    UseFixtureSkin(24);
    // The skin has changed but the height has not: the fixture's header was 24 high already. Only
    // a different height, such as the 31 below, may reach ColumnsChanged, and then just once.
    EXPECT_EQ(view->changes, 0);
    UseFixtureSkin(31);
    EXPECT_EQ(view->changes, 1);
    EXPECT_EQ(header->Height(), 31);
}

TEST_F(ListHeaderTest, SkinnedSectionsShowHotAndPressedWithDividersAndTheRestAfterThem) {
    UseFixtureSkin(24);
    // Without captions no text can cover the sampled pixels, so each one shows pure section or
    // divider colour.
    for (int index = 0; index < 3; ++index) view->columns.Items(index)->SetCaption(QString());
    // Sections 0..59, 60..109, 110..149; the rest 150..199.
    QImage shot = Shot(*header);
    EXPECT_EQ(shot.pixel(30, 12), kRed);
    EXPECT_EQ(shot.pixel(175, 12), kRed);
    // Dividers in the two pixels left of each inner left edge and of the last right edge.
    for (int x : {58, 59, 108, 109, 148, 149}) EXPECT_EQ(shot.pixel(x, 12), kYellow) << x;
    // The neighbours on both sides prove that each divider is exactly two pixels wide. 0 and 1
    // show that none stands before the first section, 198 and 199 that none closes the header's
    // right end.
    for (int x : {0, 1, 57, 60, 147, 150, 198, 199}) EXPECT_NE(shot.pixel(x, 12), kYellow) << x;

    Send(WM_MOUSEMOVE, 80);
    EXPECT_EQ(header->HotSection(), 1);
    shot = Shot(*header);
    EXPECT_EQ(shot.pixel(80, 12), kLime);
    EXPECT_EQ(shot.pixel(30, 12), kRed);

    // Section 1 was hot until now. Pressing section 0 must show the pressed colour there, so blue
    // has to win over lime while the mouse is on the pressed section.
    Send(WM_LBUTTONDOWN, 30);
    EXPECT_EQ(header->PressedSection(), 0);
    EXPECT_EQ(Shot(*header).pixel(30, 12), kBlue);
    Send(WM_LBUTTONUP, 30);
    EXPECT_EQ(header->PressedSection(), -1);

    header->Perform(CM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(header->HotSection(), -1);
    shot = Shot(*header);
    EXPECT_EQ(shot.pixel(30, 12), kRed);
    EXPECT_EQ(shot.pixel(80, 12), kRed);

    // A divider is not a section: nothing is hot over it.
    Send(WM_MOUSEMOVE, 61);
    // x = 61 is inside section 1, which starts at 60, but it is also within the four pixels around
    // the divider at 60, and the divider wins.
    EXPECT_EQ(header->HotSection(), -1);
}

TEST_F(ListHeaderTest, WithoutTheSkinEverySectionIsARaisedEdgeOnTheFace) {
    // Two ways lead to the plain look: the skin is there but ownerDrawHeader is off, or
    // ownerDrawHeader is on but the folder holds no skin. Both must give the same pixels.
    for (bool ownerDraw : {false, true}) {
        QTemporaryDir empty;
        UseSkinFolder(ownerDraw ? empty.path() : QStringLiteral(SKIN_FOLDER));
        BroadcastSkinChanged(form);
        view->ownerDrawHeader = ownerDraw;
        for (int index = 0; index < 3; ++index) view->columns.Items(index)->SetCaption(QString());
        Place();
        const QImage shot = Shot(*header);
        const int bottom = header->Height() - 1;
        // A raised edge has two rings. The outer one is light at the top left and dark at the
        // bottom right; the inner one adds the button shadow one pixel further in, at (58, bottom
        // - 1) for the section that ends at 59.
        EXPECT_EQ(shot.pixel(0, 0), SysRgb(COLOR_3DLIGHT));
        EXPECT_EQ(shot.pixel(59, bottom), SysRgb(COLOR_3DDKSHADOW));
        EXPECT_EQ(shot.pixel(60, 0), SysRgb(COLOR_3DLIGHT));
        EXPECT_EQ(shot.pixel(58, bottom - 1), SysRgb(COLOR_BTNSHADOW));
        EXPECT_EQ(shot.pixel(30, 10), SysRgb(COLOR_BTNFACE));
        // The rest after the last section is raised too.
        EXPECT_EQ(shot.pixel(150, 0), SysRgb(COLOR_3DLIGHT));
        EXPECT_EQ(shot.pixel(199, bottom), SysRgb(COLOR_3DDKSHADOW));
    }
}

TEST_F(ListHeaderTest, CaptionsLieFivePixelsInFromTheirSideAndEndInAnEllipsis) {
    UseFixtureSkin(24);
    struct Case {
        TAlignment alignment;
        QString caption;
        // Bounds for the leftmost and rightmost column of text pixels. Left aligned text starts at
        // 60 + 5 = 65, right aligned text ends by 109 - 5 = 104, and centred text lies evenly
        // around 84.5. The slack leaves room for the blank space beside a glyph.
        int firstAtLeast, firstAtMost, lastAtLeast, lastAtMost;
    };
    // Section 1 spans 60..109.
    const Case cases[] = {
        {taLeftJustify, u"Size"_qs, 65, 67, 66, 104},
        {taRightJustify, u"Size"_qs, 66, 104, 100, 104},
        {taCenter, u"Size"_qs, 72, 84, 85, 97},
        {taLeftJustify, u"A caption far too long for the section"_qs, 65, 67, 95, 109},
    };
    TKQListColumn* column = view->columns.Items(1);
    for (const Case& test : cases) {
        column->SetAlignment(test.alignment);
        column->SetCaption(QString());
        // Taken again for each case, so the comparison below leaves nothing but the caption. The
        // scan covers the whole header, so text running into the next section would push last
        // beyond 109 and fail.
        const QImage bare = Shot(*header);
        column->SetCaption(test.caption);
        const QImage shot = Shot(*header);
        // Stays -1 when the caption draws nothing, which then fails the lower bounds below.
        int first = -1;
        int last = -1;
        for (int x = 0; x < shot.width(); ++x) {
            for (int y = 0; y < shot.height(); ++y) {
                if (shot.pixel(x, y) == bare.pixel(x, y)) continue;
                if (first < 0) first = x;
                last = x;
            }
        }
        EXPECT_GE(first, test.firstAtLeast) << test.caption.toStdString();
        EXPECT_LE(first, test.firstAtMost) << test.caption.toStdString();
        EXPECT_GE(last, test.lastAtLeast) << test.caption.toStdString();
        EXPECT_LE(last, test.lastAtMost) << test.caption.toStdString();
    }
}

TEST_F(ListHeaderTest, DraggingADividerResizesTheColumnWithinItsLimits) {
    struct Case {
        bool allow;
        int minWidth, maxWidth;
        int to;
        int width;
    };
    // Column 0 is 60 wide: its divider lies at x = 60.
    const Case cases[] = {
        {true, 0, 0, 100, 100}, {true, 0, 80, 100, 80}, {true, 30, 0, 20, 30},
        {true, 0, 0, -40, 0},   {false, 0, 0, 100, 60},
    };
    for (const Case& test : cases) {
        TKQListColumn* column = view->columns.Items(0);
        // The previous case's limits are lifted before the width is set, so that they cannot keep
        // the column from starting at 60.
        column->SetMinWidth(0);
        column->SetMaxWidth(0);
        column->SetWidth(60);
        column->SetMinWidth(test.minWidth);
        column->SetMaxWidth(test.maxWidth);
        view->allowColumnResize = test.allow;
        // Press and target are both one pixel right of the divider, so the distance moved is to -
        // 60 and the wanted width is to itself. With to = 20 the minimum raises it to 30. With to
        // = -40 the release is at x = -39, which must be read as a signed number to give width 0.
        Drag(61, test.to + 1);
        EXPECT_EQ(column->StoredWidth(), test.width) << "to " << test.to;
        EXPECT_FALSE(header->Tracking());
        // The drag was no click.
        EXPECT_TRUE(view->clicks.empty());
        // This also covers the case where resizing is refused: 61 and 101 both lie in section 1,
        // and still the press near the divider must not turn into a click that sorts.
        EXPECT_EQ(column->SortMark(), smsNone);
    }
}

TEST_F(ListHeaderTest, AMoveWithoutTheButtonEndsADragWhoseReleaseWentElsewhere) {
    view->fullDrag = true;
    // A divider drag.
    Send(WM_LBUTTONDOWN, 61);
    ASSERT_TRUE(header->Tracking());
    // The button flag is missing, so the header has to conclude that the release was lost. Ending
    // the drag must not apply the position either: the width is still 60 afterwards, not 99 or
    // 100.
    header->Perform(WM_MOUSEMOVE, 0, MAKELPARAM(100, 5));
    EXPECT_FALSE(header->Tracking());
    // A move with the button flag but without a new press must not take the finished drag up
    // again.
    Send(WM_MOUSEMOVE, 120);
    EXPECT_EQ(view->columns.Items(0)->StoredWidth(), 60);
    // A column drag.
    Send(WM_LBUTTONDOWN, 130);
    Send(WM_MOUSEMOVE, 60);
    ASSERT_TRUE(header->DraggingColumn());
    // x = 2 would be a drop before the first column. As the button is up, the drag is dropped
    // instead of carried out, and the order stays as it was.
    header->Perform(WM_MOUSEMOVE, 0, MAKELPARAM(2, 5));
    EXPECT_FALSE(header->DraggingColumn());
    EXPECT_EQ(header->PressedSection(), -1);
    // The late release finds nothing pressed, so it neither moves a column nor counts as a click.
    Send(WM_LBUTTONUP, 2);
    EXPECT_EQ(Captions(), (QStringList{u"Name"_qs, u"Size"_qs, u"Date"_qs}));
    EXPECT_EQ(view->dragged, 0);
    EXPECT_TRUE(view->clicks.empty());
}

TEST_F(ListHeaderTest, DoubleClickOnADividerFitsTheColumnToItsContents) {
    struct Case {
        bool allow;
        int maxWidth;
        int width;
    };
    // The view's width for the contents, 111, is stored as a number and not as the automatic
    // marker. A maximum of 100 cuts it to 100, and a refused resize leaves the 50.
    const Case cases[] = {
        {true, 0, TTestReportView::kFitContents}, {true, 100, 100}, {false, 0, 50}};
    for (const Case& test : cases) {
        TKQListColumn* column = view->columns.Items(1);
        column->SetMaxWidth(0);
        column->SetWidth(50);
        column->SetMaxWidth(test.maxWidth);
        view->allowColumnResize = test.allow;
        // Column 1's divider lies at x = 110.
        Send(WM_LBUTTONDOWN, 109);
        // Windows delivers a double click as press, release, double click, release. The first pair
        // is a divider drag over no distance and must leave the width alone.
        Send(WM_LBUTTONUP, 109);
        Send(WM_LBUTTONDBLCLK, 109);
        Send(WM_LBUTTONUP, 109);
        EXPECT_EQ(column->StoredWidth(), test.width) << "allow " << test.allow;
    }
}

TEST_F(ListHeaderTest, TheCursorOverADividerIsTheSplitterOnlyWhileResizingIsAllowed) {
    struct Case {
        bool allow;
        int x;
        TCursor cursor;
    };
    // The divider at 60 can be taken from 56 to 64, four pixels to each side, so 55 is already
    // plain section. The last column's right edge at 150 is a divider as well.
    const Case cases[] = {
        {true, 60, crHSplit},   {true, 56, crHSplit},    {true, 64, crHSplit},
        {true, 150, crHSplit},  {true, 30, crDefault},   {true, 55, crDefault},
        {false, 60, crDefault}, {false, 150, crDefault},
    };
    ShowForm();
    for (const Case& test : cases) {
        view->allowColumnResize = test.allow;
        EXPECT_EQ(header->CursorAt(test.x, 5), test.cursor) << test.allow << " x " << test.x;
        // The header answers the window system's question only where it shows the splitter.
        Mouse->SetCursorPos(header->ClientToScreen(QPoint(test.x, 5)));
        // WM_SETCURSOR carries a hit code and a mouse message but no position, so the mouse itself
        // had to be put over the spot first. A zero answer leaves the cursor to the default
        // handling.
        const LRESULT answered =
            header->Perform(WM_SETCURSOR, 0, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        EXPECT_EQ(answered != 0, test.cursor == crHSplit) << test.allow << " x " << test.x;
    }
}

TEST_F(ListHeaderTest, ClicksOnASectionCycleItsSortMarkAndClearTheOthers) {
    TKQListColumn* name = view->columns.Items(0);
    TKQListColumn* size = view->columns.Items(1);
    std::vector<TKQColumnSortStyle> marks;
    // From no mark the clicks go to ascending, descending and back to ascending; a further click
    // does not lead back to no mark. That happens when another section is clicked.
    for (int click = 0; click < 3; ++click) {
        Click(30);
        marks.push_back(name->SortMark());
    }
    EXPECT_EQ(marks, (std::vector<TKQColumnSortStyle>{smsAsc, smsDesc, smsAsc}));
    EXPECT_EQ(view->clicks, std::vector<TKQListColumn*>(3, name));

    Click(80);
    EXPECT_EQ(name->SortMark(), smsNone);
    EXPECT_EQ(size->SortMark(), smsAsc);

    // Released over another section: no click.
    Send(WM_LBUTTONDOWN, 30);
    // The click belongs to the section where both press and release fall, and 30 and 130 are in
    // sections 0 and 2. fullDrag is off, so this is no column drag either.
    Send(WM_LBUTTONUP, 130);
    EXPECT_EQ(view->clicks.size(), 4u);

    // Sections that are no buttons.
    view->columnClick = false;
    Click(30);
    EXPECT_EQ(name->SortMark(), smsNone);
    EXPECT_EQ(view->clicks.size(), 4u);

    // A right click tells the view which column.
    header->Perform(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(130, 5));
    header->Perform(WM_RBUTTONUP, 0, MAKELPARAM(130, 5));
    // columnClick is still false here, so right clicks are reported even when the sections do not
    // act as buttons.
    EXPECT_EQ(view->rightClicks, std::vector<TKQListColumn*>(1, view->columns.Items(2)));
}

TEST_F(ListHeaderTest, DraggingASectionMovesItsColumnAndTellsTheViewOnce) {
    struct Case {
        int from, to;
        QStringList order;
    };
    // Sections 0..59, 60..109, 110..149 (the widths go with the columns).
    const Case cases[] = {
        {130, 2, {u"Date"_qs, u"Name"_qs, u"Size"_qs}},
        {20, 140, {u"Size"_qs, u"Date"_qs, u"Name"_qs}},
        {20, 100, {u"Size"_qs, u"Name"_qs, u"Date"_qs}},
        {80, 70, {u"Name"_qs, u"Size"_qs, u"Date"_qs}},
    };
    view->fullDrag = true;
    for (const Case& test : cases) {
        // Puts the columns back in the order in which they were added, so each case starts from
        // the section positions given above. The counter is reset after it.
        view->columns.ApplyDisplayOrder({0, 1, 2});
        view->dragged = 0;
        Drag(test.from, test.to);
        EXPECT_EQ(Captions(), test.order) << test.from << " to " << test.to;
        // This holds for the last case too: 80 to 70 stays within section 1 and changes no order,
        // but it is still a finished drag and not a click.
        EXPECT_EQ(view->dragged, 1);
        EXPECT_TRUE(view->clicks.empty());
        EXPECT_FALSE(header->DraggingColumn());
    }
    // While dragging, a bar marks the edge the column would go to.
    view->columns.ApplyDisplayOrder({0, 1, 2});
    Send(WM_LBUTTONDOWN, 20);
    // 104 is past the middle of section 1 (85), so the target is that section's right edge at 110.
    // The bar takes one pixel on each side of the edge, 109 and 110, and no other edge is marked.
    Send(WM_MOUSEMOVE, 104);
    const QImage shot = Shot(*header);
    for (int x : {109, 110}) EXPECT_EQ(shot.pixel(x, 12), SysRgb(COLOR_HIGHLIGHT)) << x;
    for (int x : {59, 60, 108, 111}) EXPECT_NE(shot.pixel(x, 12), SysRgb(COLOR_HIGHLIGHT)) << x;
    Send(WM_LBUTTONUP, 104);
    EXPECT_NE(Shot(*header).pixel(110, 12), SysRgb(COLOR_HIGHLIGHT));

    // The columns keep their tags: the moved one still shows its own texts.
    view->columns.ApplyDisplayOrder({0, 1, 2});
    Drag(130, 2);
    // Date was added third and has tag 2. The tag travels with the column, so it is found at index
    // 0 after the move.
    EXPECT_EQ(view->columns.Items(0)->OrderTag(), 2);

    // Without FullDrag sections stay where they are.
    view->fullDrag = false;
    view->dragged = 0;
    // The order before this drag is the one left by Drag(130, 2), Date first, and it must still be
    // so afterwards.
    Drag(20, 140);
    EXPECT_EQ(Captions(), (QStringList{u"Date"_qs, u"Name"_qs, u"Size"_qs}));
    EXPECT_EQ(view->dragged, 0);
}

TEST_F(ListHeaderTest, SectionsScrollWithTheView) {
    view->scroll = 30;
    EXPECT_EQ(header->SectionRect(0).left, -30);
    EXPECT_EQ(header->SectionRect(1).left, 30);
    // With a scroll of 30, x = 29 is the last pixel of section 0. ColumnAt goes by the section's
    // bounds alone, so it answers here although a divider is one pixel away.
    EXPECT_EQ(header->ColumnAt(29), 0);
    EXPECT_EQ(header->ColumnAt(31), 1);
    // A divider goes by the index of the column on its left, the one it resizes: 31 + 30 = 61,
    // next to the right edge of column 0.
    EXPECT_EQ(header->DividerAt(31), 0);
    // 125 + 30 = 155 lies after the last section, which ends at 150.
    EXPECT_EQ(header->ColumnAt(125), -1);
    // Automatic widths are the view's.
    view->columns.Items(0)->SetWidth(kColumnWidthFitHeader);
    // The marker is resolved by ShownColumnWidth to 44, so section 1 starts at 44 - 30 = 14.
    EXPECT_EQ(header->SectionRect(1).left, TTestReportView::kFitCaption - 30);
}

}  // namespace
