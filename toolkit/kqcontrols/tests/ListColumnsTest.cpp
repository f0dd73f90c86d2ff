// The list view's columns: width limits and the automatic widths (streamed as "WidthType"),
// what the width getter asks the view, sort marks and header clicks, order tags through a column
// drag and a deletion, the AutoSize shares, Assign, and the published properties by name.
#include <gtest/gtest.h>

#include <QString>
#include <vector>

#include "kqcontrols/KQListColumns.h"
#include "vcl/Filer.h"
#include "vcl/PropertyIndex.h"
#include "vcl/Stream.h"

namespace {

// A view of columns that records what they tell it. It shows an automatic width as 77, and
// any other width with `extraWidth` added.
class TRecordingView : public TKQListColumnsOwner {
public:
    // Built with this view as its owner, which is how changes to the columns reach the overrides
    // below.
    TKQListColumns columns{this};
    bool showsHeader = false;
    int extraWidth = 0;
    int changes = 0;
    std::vector<TKQListColumn*> sortMarkChanges;
    int headerPaints = 0;

    bool ShowsColumnHeader() const override { return showsHeader; }
    // Reads StoredWidth rather than Width, because Width itself asks the view while the header
    // shows and would come back here. With extraWidth 7, a stored 40 shows as 47 and a stored -2
    // as 77.
    int ShownColumnWidth(int index) const override {
        const int width = columns.Items(index)->StoredWidth();
        return width < 0 ? 77 : width + extraWidth;
    }
    void ColumnsChanged() override { ++changes; }
    void InvalidateHeader() override { ++headerPaints; }
    void SortMarkChanged(TKQListColumn* column) override { sortMarkChanges.push_back(column); }
};

QStringList Captions(const TKQListColumns& columns) {
    QStringList captions;
    for (int index = 0; index < columns.Count(); ++index) {
        captions << columns.Items(index)->Caption();
    }
    return captions;
}

// The tags come in the present order of the columns, so after a drag the list shows where each
// original section went.
std::vector<int> Tags(const TKQListColumns& columns) {
    std::vector<int> tags;
    for (int index = 0; index < columns.Count(); ++index) {
        tags.push_back(columns.Items(index)->OrderTag());
    }
    return tags;
}

TKQListColumns* AddNamed(TKQListColumns& columns, const QStringList& captions) {
    for (const QString& caption : captions) columns.Add()->SetCaption(caption);
    return &columns;
}

TEST(ListColumnsTest, NewColumnHasTheDefaults) {
    TKQListColumns columns;
    TKQListColumn* column = columns.Add();
    EXPECT_EQ(column->StoredWidth(), 50);
    EXPECT_EQ(column->Alignment(), taLeftJustify);
    EXPECT_EQ(column->ImageIndex(), -1);
    EXPECT_EQ(column->SortMark(), smsNone);
    EXPECT_FALSE(column->AutoSize());
    // A plain width such as the default 50 is stored; the automatic widths and AutoSize turn this
    // off, as later tests check.
    EXPECT_TRUE(column->IsWidthStored());
}

TEST(ListColumnsTest, WidthKeepsWithinTheLimitsExceptTheAutomaticKinds) {
    struct Case {
        int minWidth, maxWidth, value, stored;
    };
    // A limit of 0 means no limit, so 9000 stays 9000 under {0, 0}. The automatic kinds -1 and -2
    // pass by the limits, while 0 is an ordinary width and is raised to 30. When the minimum
    // exceeds the maximum, only one limit acts on a value: under {300, 200}, 10 becomes 300 and
    // 500 becomes 200.
    const Case cases[] = {
        {30, 0, 10, 30},     {0, 200, 500, 200},   {30, 200, 100, 100}, {30, 200, -1, -1},
        {30, 200, -2, -2},   {30, 0, 0, 30},       {0, 0, 0, 0},        {0, 0, 9000, 9000},
        {300, 200, 10, 300}, {300, 200, 500, 200},
    };
    for (const Case& test : cases) {
        TKQListColumns columns;
        TKQListColumn* column = columns.Add();
        // 123 is no row's expected width, so a width left at this starting value fails the check.
        column->SetWidth(123);
        column->SetMinWidth(test.minWidth);
        column->SetMaxWidth(test.maxWidth);
        column->SetWidth(test.value);
        EXPECT_EQ(column->StoredWidth(), test.stored)
            << "min " << test.minWidth << " max " << test.maxWidth << " value " << test.value;
    }
}

TEST(ListColumnsTest, NewLimitsPullTheWidthIn) {
    TKQListColumns columns;
    TKQListColumn* column = columns.Add();
    // A new limit acts on the stored width at once, but 50 already lies under 60 and stays. The
    // later request for 100 is cut to 60.
    column->SetMaxWidth(60);
    EXPECT_EQ(column->StoredWidth(), 50);
    column->SetWidth(100);
    EXPECT_EQ(column->StoredWidth(), 60);
    // A minimum above the maximum wins.
    column->SetMinWidth(80);
    EXPECT_EQ(column->StoredWidth(), 80);
    // A negative minimum is taken as 0, that is, as no minimum.
    column->SetMinWidth(-5);
    EXPECT_EQ(column->MinWidth(), 0);
    // An automatic width is a kind and not a size, so the new minimum of 100 must leave -2 alone.
    column->SetWidth(-2);
    column->SetMinWidth(100);
    EXPECT_EQ(column->StoredWidth(), -2);
}

TEST(ListColumnsTest, TheViewHearsOfEachRealChange) {
    TRecordingView view;
    TKQListColumns& columns = view.columns;
    AddNamed(columns, {u"A"_qs, u"B"_qs});
    // Adding and captioning the two columns may already have counted, so the count starts again
    // here.
    view.changes = 0;
    columns.Items(0)->SetWidth(90);
    columns.Items(1)->SetWidth(-1);
    // Setting the same width or caption again is not a change. Only 50 to 90, 50 to -1 and the new
    // alignment count, which makes 3.
    columns.Items(0)->SetWidth(90);
    columns.Items(0)->SetCaption(u"A"_qs);
    columns.Items(0)->SetAlignment(taCenter);
    EXPECT_EQ(view.changes, 3);
    // Moving a column and deleting one tell the view once each, taking the count from 3 to 5.
    columns.Items(1)->SetIndex(0);
    columns.Delete(0);
    EXPECT_EQ(view.changes, 5);
}

TEST(ListColumnsTest, WidthGetterAsksTheViewWhileItShowsTheHeader) {
    struct Case {
        bool showsHeader, autoSize;
        int stored, read;
    };
    // The view shows 7 more than the stored width, 77 for an automatic one.
    const Case cases[] = {
        {false, false, 40, 40}, {false, false, -2, -2}, {false, false, 0, 0},
        {true, false, 40, 47},  {true, false, -2, 77},  {true, false, -1, -1},
        {true, true, 40, 40},   {true, true, 0, 7},     {true, true, -2, -2},
    };
    for (const Case& test : cases) {
        TRecordingView view;
        TKQListColumns& columns = view.columns;
        TKQListColumn* column = columns.Add();
        column->SetAutoSize(test.autoSize);
        column->SetWidth(test.stored);
        view.showsHeader = test.showsHeader;
        view.extraWidth = 7;
        EXPECT_EQ(column->Width(), test.read) << "header " << test.showsHeader << " auto "
                                              << test.autoSize << " stored " << test.stored;
    }
}

TEST(ListColumnsTest, AutomaticWidthIsStreamedAsWidthTypeAndReadBack) {
    TKQListColumns columns;
    TKQListColumn* column = columns.Add();
    TDefinedProperty defined;
    // The property is found even when there is nothing to write; HasData tells whether it would be
    // streamed. The default 50 is not an automatic width, so it is false here.
    ASSERT_TRUE(FindDefinedProperty(*column, u"WidthType"_qs, defined));
    EXPECT_FALSE(defined.HasData);

    column->SetWidth(-2);
    // An automatic width leaves the stream as Width and goes out as WidthType instead, so only one
    // of the two is written.
    EXPECT_FALSE(column->IsWidthStored());
    // Looked up again because the first result was taken while the width was still 50. The
    // lower-case name also shows that case does not matter.
    ASSERT_TRUE(FindDefinedProperty(*column, u"widthtype"_qs, defined));
    ASSERT_TRUE(defined.HasData);
    TMemoryStream stream;
    TWriter writer(stream);
    defined.WriteData(&writer);
    // Writing left the position at the end, so the stream is rewound before each of the two reads.
    stream.SetPosition(0);
    EXPECT_EQ(TReader(stream).ReadValueText(), u"-2"_qs);

    TKQListColumn* copy = columns.Add();
    stream.SetPosition(0);
    TReader reader(stream);
    EXPECT_TRUE(reader.ReadDefined(*copy, u"WidthType"_qs));
    EXPECT_EQ(copy->StoredWidth(), -2);
    // The reader must use up exactly the one value, or whatever follows it in a real stream would
    // be read from the wrong place.
    EXPECT_EQ(stream.Position(), stream.Size());

    // A form file gives it as text.
    TKQListColumn* fromText = columns.Add();
    // Blanks around the number are accepted, and the text read back has none. Text that is not a
    // number raises EReadError.
    SetPropertyText(PublishedOf(fromText), u"WidthType"_qs, u" -1 "_qs);
    EXPECT_EQ(fromText->StoredWidth(), -1);
    EXPECT_EQ(GetPropertyText(PublishedOf(fromText), u"WidthType"_qs), u"-1"_qs);
    EXPECT_THROW(SetPropertyText(PublishedOf(fromText), u"WidthType"_qs, u"wide"_qs), EReadError);

    // A form file's list of texts, and a bare integer.
    TMemoryStream texts;
    TWriter textWriter(texts);
    // The list and the integer lie back to back in one stream. The second ReadDefined gets -1 only
    // if the first one has also consumed the end of the list.
    textWriter.WriteListBegin();
    textWriter.WriteString(u"-2"_qs);
    textWriter.WriteListEnd();
    textWriter.WriteInteger(-1);
    texts.SetPosition(0);
    TReader textReader(texts);
    TKQListColumn* fromList = columns.Add();
    EXPECT_TRUE(textReader.ReadDefined(*fromList, u"WidthType"_qs));
    EXPECT_EQ(fromList->StoredWidth(), -2);
    EXPECT_TRUE(textReader.ReadDefined(*fromList, u"WidthType"_qs));
    EXPECT_EQ(fromList->StoredWidth(), -1);
}

TEST(ListColumnsTest, AutoSizedWidthIsNotStored) {
    TKQListColumns columns;
    TKQListColumn* column = columns.Add();
    // ShareAutoSizeWidths works such a width out from the client width, so even the plain default
    // 50 is not stored.
    column->SetAutoSize(true);
    EXPECT_FALSE(column->IsWidthStored());
}

TEST(ListColumnsTest, HeaderClicksCycleTheMarkAndClearTheOthers) {
    TRecordingView view;
    TKQListColumns& columns = view.columns;
    AddNamed(columns, {u"Name"_qs, u"Size"_qs, u"Date"_qs});
    TKQListColumn* name = columns.Items(0);
    TKQListColumn* size = columns.Items(1);

    std::vector<TKQColumnSortStyle> marks;
    // The first click gives ascending, and further clicks swap between descending and ascending;
    // clicking does not bring the column back to unmarked.
    for (int click = 0; click < 3; ++click) {
        columns.SortByColumn(name);
        marks.push_back(name->SortMark());
    }
    EXPECT_EQ(marks, (std::vector<TKQColumnSortStyle>{smsAsc, smsDesc, smsAsc}));
    // The view is told of the clicked column on each click, three entries in all, and the header
    // is repainted as often.
    EXPECT_EQ(view.sortMarkChanges, std::vector<TKQListColumn*>(3, name));
    EXPECT_EQ(view.headerPaints, 3);

    columns.SortByColumn(size);
    EXPECT_EQ(name->SortMark(), smsNone);
    EXPECT_EQ(size->SortMark(), smsAsc);
    EXPECT_EQ(columns.Items(2)->SortMark(), smsNone);
    // One change each for the cleared mark and the new one; unchanged marks are not told.
    EXPECT_EQ(view.headerPaints, 5);

    // Cycling starts from the mark the column has, however it was set, so smsDesc turns into
    // smsAsc.
    size->SetSortMark(smsDesc);
    size->CycleSortMark();
    EXPECT_EQ(size->SortMark(), smsAsc);
    columns.ClearSortMarks();
    EXPECT_EQ(size->SortMark(), smsNone);
}

TEST(ListColumnsTest, OrderTagsFollowTheColumnsThroughADragAndADeletion) {
    TKQListColumns columns;
    AddNamed(columns, {u"A"_qs, u"B"_qs, u"C"_qs, u"D"_qs});
    EXPECT_EQ(Tags(columns), (std::vector<int>{0, 1, 2, 3}));

    // The user dragged the third column to the first place.
    columns.ApplyDisplayOrder({2, 0, 1, 3});
    EXPECT_EQ(Captions(columns), (QStringList{u"C"_qs, u"A"_qs, u"B"_qs, u"D"_qs}));
    EXPECT_EQ(Tags(columns), (std::vector<int>{2, 0, 1, 3}));
    EXPECT_EQ(columns.FindByOrderTag(2)->Caption(), u"C"_qs);
    EXPECT_EQ(columns.Items(0)->ShownAlignment(), taLeftJustify);

    // A new column takes the next section; a deletion makes the sections anew in order.
    EXPECT_EQ(columns.Add()->OrderTag(), 4);
    // Removes A, which the drag had moved to index 1. The tags left would be 2, 1, 3, 4, but they
    // are numbered anew from 0 in the present order.
    columns.Delete(1);
    EXPECT_EQ(Captions(columns), (QStringList{u"C"_qs, u"B"_qs, u"D"_qs, u""_qs}));
    EXPECT_EQ(Tags(columns), (std::vector<int>{0, 1, 2, 3}));
}

TEST(ListColumnsTest, FirstSectionShowsItsTextsLeftAligned) {
    TKQListColumns columns;
    AddNamed(columns, {u"A"_qs, u"B"_qs});
    for (int index = 0; index < 2; ++index) columns.Items(index)->SetAlignment(taRightJustify);
    // The alignment that was set is kept; only the one used for showing is forced to the left in
    // the first column.
    EXPECT_EQ(columns.Items(0)->Alignment(), taRightJustify);
    EXPECT_EQ(columns.Items(0)->ShownAlignment(), taLeftJustify);
    EXPECT_EQ(columns.Items(1)->ShownAlignment(), taRightJustify);
}

TEST(ListColumnsTest, AutoSizeColumnsShareTheWidthLeftUntilItSettles) {
    struct Column {
        bool autoSize;
        int width, minWidth, maxWidth;
    };
    struct Case {
        int clientWidth;
        std::vector<Column> columns;
        // The expected stored widths, so an automatic column still appears here as -2 and not as
        // the 77 it takes up.
        std::vector<int> widths;
    };
    // The shares come from the client width less the other columns. 302 - 100 = 202 over three
    // gives 67 each, and the 1 left over makes the first 68. If one is held at 50, the remaining
    // 152 gives 76 to each of the other two. Held at a minimum of 150, a column leaves 200 - 150 =
    // 50. With an automatic column, 300 - 77 = 223 splits into 112 and 111.
    const Case cases[] = {
        // Equal shares; the first takes the remainder.
        {301,
         {{false, 100, 0, 0}, {true, 0, 0, 0}, {true, 0, 0, 0}, {true, 0, 0, 0}},
         {100, 67, 67, 67}},
        {302,
         {{true, 0, 0, 0}, {false, 100, 0, 0}, {true, 0, 0, 0}, {true, 0, 0, 0}},
         {68, 100, 67, 67}},
        // A column held by its maximum leaves the sharing; the others share what is left.
        {302,
         {{false, 100, 0, 0}, {true, 0, 0, 0}, {true, 0, 0, 50}, {true, 0, 0, 0}},
         {100, 76, 50, 76}},
        // Held by its minimum, taking more than its share.
        {200, {{true, 0, 0, 0}, {true, 0, 150, 0}}, {50, 150}},
        // Nothing left: no share below zero.
        {50, {{false, 100, 0, 0}, {true, 30, 0, 0}}, {100, 0}},
        // An automatic width takes what the view shows (77).
        {300, {{false, -2, 0, 0}, {true, 0, 0, 0}, {true, 0, 0, 0}}, {-2, 112, 111}},
        // No AutoSize column: nothing changes.
        {500, {{false, 100, 0, 0}, {false, 60, 0, 0}}, {100, 60}},
    };
    for (const Case& test : cases) {
        TRecordingView view;
        TKQListColumns& columns = view.columns;
        for (const Column& spec : test.columns) {
            TKQListColumn* column = columns.Add();
            // The limits go in before the width, so the starting width already keeps to them: the
            // column with minimum 150 starts at 150 and not at 0.
            column->SetMinWidth(spec.minWidth);
            column->SetMaxWidth(spec.maxWidth);
            column->SetWidth(spec.width);
            column->SetAutoSize(spec.autoSize);
        }
        // Setting up the columns has told the view of changes too; only those made by the sharing
        // are to count.
        view.changes = 0;
        columns.ShareAutoSizeWidths(test.clientWidth);
        std::vector<int> widths;
        for (int index = 0; index < columns.Count(); ++index) {
            widths.push_back(columns.Items(index)->StoredWidth());
        }
        EXPECT_EQ(widths, test.widths) << "client width " << test.clientWidth;
        // The view hears of the new widths once, at the end.
        EXPECT_LE(view.changes, 1);
    }
}

TEST(ListColumnsTest, AssignCopiesTheLookAndTheWidth) {
    TKQListColumns source;
    TKQListColumn* from = source.Add();
    from->SetCaption(u"Size"_qs);
    from->SetAlignment(taRightJustify);
    from->SetImageIndex(3);
    // The limits 40 and 90 enclose the width 80, so none of the three setters alters what another
    // has set.
    from->SetMaxWidth(90);
    from->SetMinWidth(40);
    from->SetWidth(80);
    // The tag and the sort mark are set only to show that Assign leaves them behind: the target
    // keeps 0 and smsNone.
    from->SetTag(5);
    from->SetSortMark(smsDesc);

    TKQListColumns target;
    TKQListColumn* to = target.Add();
    // Starts the target at a width other than the 80 to be copied, with no limits of its own.
    to->SetWidth(10);
    to->Assign(from);
    EXPECT_EQ(to->Caption(), u"Size"_qs);
    EXPECT_EQ(to->Alignment(), taRightJustify);
    EXPECT_EQ(to->ImageIndex(), 3);
    EXPECT_EQ(to->MaxWidth(), 90);
    EXPECT_EQ(to->MinWidth(), 40);
    EXPECT_EQ(to->StoredWidth(), 80);
    EXPECT_EQ(to->Tag(), 0);
    EXPECT_EQ(to->SortMark(), smsNone);

    TKQListColumns copy;
    // Assigning the whole collection makes the missing columns: the empty copy ends up with one,
    // holding the source's caption.
    copy.Assign(&source);
    ASSERT_EQ(copy.Count(), 1);
    EXPECT_EQ(copy.Items(0)->Caption(), u"Size"_qs);
}

TEST(ListColumnsTest, FormFilesSetThePublishedProperties) {
    TKQListColumns columns;
    TKQListColumn* column = columns.Add();
    const TPublishedObject published = PublishedOf(column);
    SetPropertyText(published, u"Caption"_qs, u"Date"_qs);
    SetPropertyText(published, u"Alignment"_qs, u"taCenter"_qs);
    SetPropertyText(published, u"SortMark"_qs, u"smsDesc"_qs);
    // MinWidth is set before Width, and the text setters keep to the limits as the typed ones do,
    // so the 20 given next is stored as 60.
    SetPropertyText(published, u"MinWidth"_qs, u"60"_qs);
    SetPropertyText(published, u"Width"_qs, u"20"_qs);
    SetPropertyText(published, u"AutoSize"_qs, u"True"_qs);
    EXPECT_EQ(column->Caption(), u"Date"_qs);
    EXPECT_EQ(column->Alignment(), taCenter);
    EXPECT_EQ(column->SortMark(), smsDesc);
    EXPECT_EQ(column->StoredWidth(), 60);
    EXPECT_TRUE(column->AutoSize());
    // Enumerated values are read back by name, so the text that was set returns unchanged.
    EXPECT_EQ(GetPropertyText(published, u"SortMark"_qs), u"smsDesc"_qs);
}

}  // namespace
