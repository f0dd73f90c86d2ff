// The list view's items: the item streams of form files (round trip byte for byte, cut texts,
// damaged streams, the older layout), moves, extraction, the update bracket, sorting, assignment,
// the view's property defaults and the groups.
#include <gtest/gtest.h>

#include <QDir>
#include <string>
#include <vector>

#include "ListViewFixture.h"
#include "kqcontrols/XMLReader.h"
#include "testsupport/ScratchFolder.h"
#include "vcl/Filer.h"
#include "vcl/Forms.h"
#include "vcl/StockClasses.h"
#include "vcl/Stream.h"

namespace listviewtest {
namespace {

// The bytes the filer's "ItemData" write routine gives.
QByteArray WriteItemData(TKQListItems& items) {
    // EXPECT is used because a function returning a value cannot contain an ASSERT. When the
    // property has no data to write, the result is an empty array.
    TDefinedProperty defined;
    EXPECT_TRUE(FindDefinedProperty(items, QStringLiteral("ItemData"), defined));
    EXPECT_TRUE(defined.IsBinary);
    TMemoryStream stream;
    if (defined.HasData) defined.WriteBinary(&stream);
    return QByteArray(static_cast<const char*>(stream.Memory()), qsizetype(stream.Size()));
}

void ReadDefined(TKQListItems& items, const QString& name, const QByteArray& bytes) {
    TDefinedProperty defined;
    // A failed ASSERT leaves only this helper, not the test that called it. Exceptions from the
    // read routine pass through to the caller, which the damaged-stream test relies on.
    ASSERT_TRUE(FindDefinedProperty(items, name, defined));
    TMemoryStream stream;
    stream.WriteBuffer(bytes.constData(), bytes.size());
    // Writing leaves the position at the end, so without this step the read would find no bytes.
    stream.SetPosition(0);
    defined.ReadBinary(&stream);
}

// Little-endian writers for hand-made streams.
void Put8(QByteArray& bytes, int value) {
    // Keeps the low byte only, so -1 becomes FF and larger values must be split by the caller.
    bytes.append(char(value & 0xFF));
}
void Put16(QByteArray& bytes, int value) {
    // Low byte first: 9 gives 09 00, and -1 gives FF FF.
    Put8(bytes, value);
    Put8(bytes, value >> 8);
}
// The 64-bit parameter takes signed values and unsigned ones above the int range alike: -5 gives
// FB FF FF FF, and 0xDEADBEEF gives EF BE AD DE.
void Put32(QByteArray& bytes, std::int64_t value) {
    for (int i = 0; i < 4; ++i) Put8(bytes, int(value >> (8 * i)));
}
void PutUtf16(QByteArray& bytes, const QString& text) {
    // One length byte counting UTF-16 units, not bytes, then two bytes for each unit. Texts passed
    // here must have at most 255 units; an empty text is a single zero byte.
    Put8(bytes, int(text.size()));
    for (QChar c : text) Put16(bytes, c.unicode());
}

TEST_F(ListViewTest, ItemDataIsWrittenByteForByteAndReadBack) {
    TKQCustomListView view(nullptr);
    // The first item gets a value other than the default in nearly every field, so a field swapped
    // or dropped in the stream shows up. The second keeps the defaults, which pins what an
    // untouched item writes.
    TKQListItem* first = view.Items()->Add();
    first->SetCaption(QStringLiteral("Ab"));
    first->SetImageIndex(3);
    first->SetStateIndex(1);
    first->SetOverlayIndex(2);
    first->SetGroupID(7);
    // Above the range of a signed 32-bit value, so it also shows that the field keeps all its bits
    // as an unsigned number.
    first->SetReserved(0xDEADBEEF);
    first->SetShowCheckBox(false);
    first->SetChecked(true);
    first->SetData(-5);
    first->SubItems()->Add(QStringLiteral("x"));
    first->SubItems()->Add(QString());
    first->SubItems()->SetImageIndex(0, 9);
    TKQListItem* second = view.Items()->Add();
    second->SetCaption(QString());

    QByteArray expected;
    // The header takes 9 bytes: a version byte, a 4-byte size value and a 4-byte item count.
    Put8(expected, 1);
    // Size value: (31 + 2*2 + 1) + (2*1 + 3) + (2*0 + 3), then (31 + 0 + 1).
    Put32(expected, 36 + 5 + 3 + 32);
    // The item count. The size value before it is 76, while 74 bytes follow the count: 35 + 3 + 1
    // for the first record, 31 for the second and 4 for the image table. The value is thus one
    // higher for each item than the bytes that follow, and must be kept that way to match.
    Put32(expected, 2);
    // Image, state and overlay index, then the number of sub-items, then the group. With the
    // reserved value, the two flag bytes, the data and the caption's length byte, the fixed part
    // comes to 20 + 4 + 2 + 4 + 1 = 31 bytes.
    for (int value : {3, 1, 2, 2, 7}) Put32(expected, value);
    Put32(expected, std::int64_t(0xDEADBEEF));
    // The check box flag comes first, then the checked flag. The item has them as false and true,
    // so exchanging the two would fail the comparison.
    Put8(expected, 0);
    Put8(expected, 1);
    Put32(expected, -5);
    PutUtf16(expected, QStringLiteral("Ab"));
    // The sub-item texts follow their own item's caption directly; their image indexes do not
    // stand here but in the table at the end.
    PutUtf16(expected, QStringLiteral("x"));
    PutUtf16(expected, QString());
    // An untouched item has -1 for its three image indexes, no sub-items and group 0.
    for (int value : {-1, -1, -1, 0, 0}) Put32(expected, value);
    Put32(expected, 0);
    Put8(expected, 1);
    Put8(expected, 0);
    Put32(expected, 0);
    PutUtf16(expected, QString());
    // The table after the last record holds one 16-bit image index for each sub-item, in item
    // order: 9 for "x" and -1 for the one without an image. The second item has no sub-items and
    // adds nothing.
    Put16(expected, 9);
    Put16(expected, -1);
    const QByteArray written = WriteItemData(*view.Items());
    // Compared as hex so that a failure prints readable bytes.
    EXPECT_EQ(written.toHex(), expected.toHex());

    TKQCustomListView copy(nullptr);
    // Reading must replace the items already in the list, not add to them, hence the count of 2
    // below.
    copy.Items()->Add()->SetCaption(QStringLiteral("dropped"));
    ReadDefined(*copy.Items(), QStringLiteral("ItemData"), written);
    // An ASSERT, because the lines below use the item at index 0 and must not run on an empty
    // list.
    ASSERT_EQ(copy.Items()->Count(), 2);
    const TKQListItem* read = copy.Items()->GetItem(0);
    EXPECT_EQ(read->Caption(), QStringLiteral("Ab"));
    EXPECT_EQ(read->ImageIndex(), 3);
    EXPECT_EQ(read->StateIndex(), 1);
    EXPECT_EQ(read->OverlayIndex(), 2);
    EXPECT_EQ(read->GroupID(), 7);
    EXPECT_EQ(read->Reserved(), 0xDEADBEEFu);
    EXPECT_FALSE(read->ShowCheckBox());
    EXPECT_TRUE(read->Checked());
    EXPECT_EQ(read->Data(), -5);
    ASSERT_EQ(read->SubItems()->Count(), 2);
    EXPECT_EQ(read->SubItems()->Get(0), QStringLiteral("x"));
    EXPECT_EQ(read->SubItems()->ImageIndex(0), 9);
    EXPECT_EQ(read->SubItems()->ImageIndex(1), -1);
    // Writing the copy again also covers what is not read back above, such as the second item.
    EXPECT_EQ(WriteItemData(*copy.Items()).toHex(), written.toHex());
}

TEST_F(ListViewTest, LongTextsAreCutTo255UnitsWithoutSplittingAPair) {
    struct Case {
        const char* name;
        QString text;
        QString stored;
    };
    // One character outside the basic plane, stored as two UTF-16 units.
    const QString pair = QString::fromUtf16(u"\U0001F600");
    // The length byte allows 255 units. In the last case 254 + 2 = 256 units are one too many, and
    // a cut at 255 would keep half of the pair, so the whole pair is dropped and 254 units remain.
    const std::vector<Case> cases = {
        {"300 characters", QString(300, u'a'), QString(255, u'a')},
        {"255 characters", QString(255, u'b'), QString(255, u'b')},
        {"pair across the cut", QString(254, u'c') + pair, QString(254, u'c')},
    };
    for (const Case& c : cases) {
        TKQCustomListView view(nullptr);
        TKQListItem* item = view.Items()->Add();
        item->SetCaption(c.text);
        // The same text is used as caption and as sub-item, so the cut is checked for both kinds
        // of text.
        item->SubItems()->Add(c.text);
        const QByteArray bytes = WriteItemData(*view.Items());
        TKQCustomListView copy(nullptr);
        ReadDefined(*copy.Items(), QStringLiteral("ItemData"), bytes);
        ASSERT_EQ(copy.Items()->Count(), 1) << c.name;
        EXPECT_EQ(copy.Items()->GetItem(0)->Caption(), c.stored) << c.name;
        EXPECT_EQ(copy.Items()->GetItem(0)->SubItems()->Get(0), c.stored) << c.name;
    }
}

TEST_F(ListViewTest, DamagedItemDataLeavesTheListEmpty) {
    TKQCustomListView source(nullptr);
    AddItems(source, {QStringLiteral("one"), QStringLiteral("two")});
    // Gives the stream a sub-item count to damage and an image table of one 2-byte entry to cut.
    source.Items()->GetItem(1)->SubItems()->Add(QStringLiteral("sub"));
    const QByteArray good = WriteItemData(*source.Items());
    QByteArray hugeCount = good;
    // Bytes 5 to 8 hold the item count, after the version byte and the size value. Low byte first,
    // FF FF FF 7F is 2147483647, the largest signed 32-bit value, with only two records behind it.
    hugeCount[5] = char(0xFF);
    hugeCount[6] = char(0xFF);
    hugeCount[7] = char(0xFF);
    hugeCount[8] = char(0x7F);
    QByteArray hugeSubCount = good;
    // The second record's sub-item count (after the first record: 9 + 31 + 2*3).
    hugeSubCount[9 + 37 + 12] = char(0xFF);
    // The count starts 12 bytes into the record, after three 4-byte indexes, so at offset 9 + 37 +
    // 12 = 58. Changing its two low bytes turns 1 into 65535.
    hugeSubCount[9 + 37 + 13] = char(0xFF);
    QByteArray badVersion = good;
    badVersion[0] = 2;
    struct Case {
        const char* name;
        QByteArray bytes;
        bool raises;
    };
    // The cut at 20 bytes leaves the 9-byte header and 11 bytes of the first record. An unknown
    // version is the one case that does not raise; the empty stream does, as it lacks even the
    // version byte.
    const std::vector<Case> cases = {
        {"cut in the records", good.left(20), true},
        {"cut in the image table", good.left(good.size() - 1), true},
        {"huge item count", hugeCount, true},
        {"huge sub-item count", hugeSubCount, true},
        {"unknown version", badVersion, false},
        {"empty", QByteArray(), true},
    };
    for (const Case& c : cases) {
        TKQCustomListView view(nullptr);
        // An item from before the read. It has to be gone in every case, together with whatever
        // was read before the damage was met.
        AddItems(view, {QStringLiteral("old")});
        if (c.raises) {
            EXPECT_THROW(ReadDefined(*view.Items(), QStringLiteral("ItemData"), c.bytes),
                         EReadError)
                << c.name;
        } else {
            ReadDefined(*view.Items(), QStringLiteral("ItemData"), c.bytes);
        }
        EXPECT_EQ(view.Items()->Count(), 0) << c.name;
    }
}

TEST_F(ListViewTest, TheOlderDataLayoutIsReadWithSingleByteTexts) {
    // Builds one record of the older layout. Its fixed part has the same widths as in ItemData, 30
    // bytes before the caption's length, but the texts take one byte for each character.
    auto record = [](QByteArray& bytes, const QByteArray& caption,
                     const std::vector<QByteArray>& subItems, int data) {
        for (int value : {4, -1, -1}) Put32(bytes, value);
        // The sub-item count stands fourth, as in ItemData, and tells how many texts follow the
        // caption.
        Put32(bytes, std::int64_t(subItems.size()));
        Put32(bytes, 0);
        Put32(bytes, 0);
        Put8(bytes, 1);
        Put8(bytes, 0);
        Put32(bytes, data);
        Put8(bytes, int(caption.size()));
        bytes.append(caption);
        for (const QByteArray& sub : subItems) {
            Put8(bytes, int(sub.size()));
            bytes.append(sub);
        }
    };
    // Each round uses the same records, so only the size value and the table behind them decide
    // whether the sub-items get images.
    for (const bool withImages : {false, true}) {
        QByteArray body;
        // The item count. In this layout only the size value stands before it; there is no version
        // byte.
        Put32(body, 2);
        // The escape has to end its literal, since a hex escape takes in all hex digits that
        // follow it. The byte E9 must come back as U+00E9.
        record(body, "caf\xe9", {"s1", "s2"}, 11);
        record(body, "b", {}, 12);
        QByteArray bytes;
        // With images the size value says there is more than the records.
        Put32(bytes, withImages ? (body.size() + 4) * 2 : 4);
        bytes.append(body);
        if (withImages) {
            // One 16-bit entry for each sub-item, 5 for "s1" and 6 for "s2"; the second item has
            // none.
            Put16(bytes, 5);
            Put16(bytes, 6);
        }
        TKQCustomListView view(nullptr);
        ReadDefined(*view.Items(), QStringLiteral("Data"), bytes);
        ASSERT_EQ(view.Items()->Count(), 2);
        const TKQListItem* item = view.Items()->GetItem(0);
        EXPECT_EQ(item->Caption(), QString::fromUtf16(u"caf\u00e9"));
        EXPECT_EQ(item->ImageIndex(), 4);
        EXPECT_EQ(item->Data(), 11);
        ASSERT_EQ(item->SubItems()->Count(), 2);
        EXPECT_EQ(item->SubItems()->Get(1), QStringLiteral("s2"));
        EXPECT_EQ(item->SubItems()->ImageIndex(1), withImages ? 6 : -1);
        // The older layout is never written.
        TDefinedProperty defined;
        ASSERT_TRUE(FindDefinedProperty(*view.Items(), QStringLiteral("Data"), defined));
        EXPECT_FALSE(defined.HasData);
    }
}

TEST_F(ListViewTest, MoveSelectedKeepsTheSelectedItemsInOrder) {
    struct Case {
        const char* name;
        QStringList selected;
        int to;
        QStringList order;
    };
    // The target is an index in the list as it was before the move. For A and B moved to 3 that
    // means before D; once both are taken out, D stands at 1, so they go in there and the order is
    // C, A, B, D. A negative index or one past the end appends.
    const std::vector<Case> cases = {
        {"before the item at 1", {"B", "D"}, 1, {"A", "B", "D", "C"}},
        {"append", {"B", "D"}, -1, {"A", "C", "B", "D"}},
        {"past the end appends", {"A"}, 9, {"B", "C", "D", "A"}},
        {"to the front", {"C", "D"}, 0, {"C", "D", "A", "B"}},
        {"after items taken out", {"A", "B"}, 3, {"C", "A", "B", "D"}},
        {"nothing selected", {}, 1, {"A", "B", "C", "D"}},
    };
    for (const Case& c : cases) {
        TKQCustomListView view(nullptr);
        // Needed before the selection loop, as several cases select two items at once.
        view.SetMultiSelect(true);
        AddItems(view, {"A", "B", "C", "D"});
        TSink sink;
        // Attached after the items were added, so the log starts empty and would show only events
        // from the move.
        view.OnDeletion = TKQLVDeletedEvent(&sink, &TSink::Deleted);
        view.OnInsert = TKQLVDeletedEvent(&sink, &TSink::Inserted);
        for (TKQListItem* item : view.Items()->List()) {
            if (c.selected.contains(item->Caption())) item->SetSelected(true);
        }
        view.Items()->MoveSelected(c.to);
        EXPECT_EQ(Captions(view), c.order) << c.name;
        // The size check and the loop below together show that exactly the same items are still
        // selected, with no others added.
        EXPECT_EQ(SelectedCaptions(view).size(), c.selected.size()) << c.name;
        for (const QString& caption : c.selected) {
            EXPECT_TRUE(SelectedCaptions(view).contains(caption)) << c.name;
        }
        // A move is neither a deletion nor an insertion to the program using the view, so no event
        // may come, even though items are taken out and put back.
        EXPECT_EQ(sink.Log, QStringList()) << c.name;
    }
}

TEST_F(ListViewTest, MoveTakesAnItemToItsNewIndexQuietly) {
    TKQCustomListView view(nullptr);
    AddItems(view, {"A", "B", "C", "D"});
    TSink sink;
    view.OnDeletion = TKQLVDeletedEvent(&sink, &TSink::Deleted);
    view.OnInsert = TKQLVDeletedEvent(&sink, &TSink::Inserted);
    TKQListItem* b = view.Items()->GetItem(1);
    b->SubItems()->Add(QStringLiteral("sub"));
    // The second argument is the index the item has afterwards: B goes from 1 to 3 and ends last.
    // Inserting before the old item 3 would give A, C, B, D instead.
    view.Items()->Move(1, 3);
    EXPECT_EQ(Captions(view), (QStringList{"A", "C", "D", "B"}));
    // The item is looked up again at its new place instead of through the earlier pointer, to show
    // that its sub-items moved with it.
    EXPECT_EQ(view.Items()->GetItem(3)->SubItems()->Get(0), QStringLiteral("sub"));
    EXPECT_EQ(view.Items()->GetItem(3)->Index(), 3);
    view.Items()->Move(3, 0);
    EXPECT_EQ(Captions(view), (QStringList{"B", "A", "C", "D"}));
    EXPECT_EQ(sink.Log, QStringList());
    // Whatever the move does to drawing, it must leave it switched on.
    EXPECT_TRUE(view.RedrawEnabled());
}

TEST_F(ListViewTest, ExtractKeepsTheItemAndDeleteTellsOnDeletion) {
    TKQCustomListView view(nullptr);
    AddItems(view, {"A", "B", "C"});
    TSink sink;
    view.OnDeletion = TKQLVDeletedEvent(&sink, &TSink::Deleted);
    TKQListItem* b = view.Items()->GetItem(1);
    // Extract hands the item over to the caller, who has to free it; the unique_ptr does so at the
    // end of the test.
    std::unique_ptr<TKQListItem> extracted(view.Items()->Extract(b));
    EXPECT_EQ(extracted.get(), b);
    EXPECT_EQ(b->Caption(), QStringLiteral("B"));
    // An item that belongs to no list reports -1.
    EXPECT_EQ(b->Index(), -1);
    view.Items()->Delete(0);
    EXPECT_EQ(Captions(view), QStringList{"C"});
    // Only A is logged: the extraction of B raised no event. After it the list was A and C, so
    // index 0 was A.
    EXPECT_EQ(sink.Log, QStringList{"deleted A"});
    view.Items()->Clear();
    // Clear reports the items it removes, here the one that was left.
    EXPECT_EQ(sink.Log, (QStringList{"deleted A", "deleted C"}));
}

TEST_F(ListViewTest, TheUpdateBracketPausesSortingAndDrawing) {
    TKQCustomListView view(nullptr);
    view.SetSortType(stText);
    view.Items()->BeginUpdate();
    // The brackets nest. Two calls to BeginUpdate need two to EndUpdate before sorting and drawing
    // resume.
    view.Items()->BeginUpdate();
    EXPECT_FALSE(view.RedrawEnabled());
    AddItems(view, {"c", "a", "b"});
    // The view sorts by text, yet the items stay in the order they were added while the bracket is
    // open.
    EXPECT_EQ(Captions(view), (QStringList{"c", "a", "b"}));
    view.Items()->EndUpdate();
    EXPECT_FALSE(view.RedrawEnabled());
    view.Items()->EndUpdate();
    EXPECT_TRUE(view.RedrawEnabled());
    // The sort type has to read as before once the bracket is closed, so pausing the sort must not
    // lose the setting.
    EXPECT_EQ(view.SortType(), stText);
    EXPECT_EQ(Captions(view), (QStringList{"a", "b", "c"}));
    // Outside a bracket a changed caption sorts the list at once: "a" becomes "z" and moves from
    // the front to the end.
    view.Items()->GetItem(0)->SetCaption(QStringLiteral("z"));
    EXPECT_EQ(Captions(view), (QStringList{"b", "c", "z"}));
}

TEST_F(ListViewTest, SortingUsesOnCompareWhenAssigned) {
    TKQCustomListView view(nullptr);
    AddItems(view, {"b", "c", "a"});
    // No sort type was set, so the items are still in the order b, c, a; this call sorts them
    // once, by caption while no OnCompare is assigned.
    view.AlphaSort();
    EXPECT_EQ(Captions(view), (QStringList{"a", "b", "c"}));
    TSink sink;
    sink.Comparison = [](TKQListItem* a, TKQListItem* b) {
        // The operands are exchanged, which reverses the order: for "a" and "b" the result is
        // positive, so "a" goes after "b". The result differs from the caption order, so it proves
        // that the handler was used.
        return b->Caption().compare(a->Caption());
    };
    view.OnCompare = TKQLVCompareEvent(&sink, &TSink::Compare);
    view.AlphaSort();
    EXPECT_EQ(Captions(view), (QStringList{"c", "b", "a"}));
}

TEST_F(ListViewTest, ItemAssignCopiesTheItemFields) {
    TKQCustomListView view(nullptr);
    TKQListItem* source = view.Items()->Add();
    source->SetCaption(QStringLiteral("src"));
    // Each value set here differs from what a new item starts with, so a field that Assign leaves
    // out would show in the target.
    source->SetData(42);
    source->SetImageIndex(4);
    source->SetIndent(2);
    source->SetOverlayIndex(1);
    source->SetStateIndex(3);
    source->SetChecked(true);
    source->SetGroupID(5);
    source->SubItems()->Add(QStringLiteral("s"));
    TKQListItem* target = view.Items()->Add();
    target->Assign(source);
    EXPECT_EQ(target->Caption(), QStringLiteral("src"));
    EXPECT_EQ(target->Data(), 42);
    EXPECT_EQ(target->ImageIndex(), 4);
    EXPECT_EQ(target->Indent(), 2);
    EXPECT_EQ(target->OverlayIndex(), 1);
    EXPECT_EQ(target->StateIndex(), 3);
    EXPECT_TRUE(target->Checked());
    EXPECT_EQ(target->GroupID(), 5);
    EXPECT_EQ(target->SubItems()->Get(0), QStringLiteral("s"));
    // Returns the index the item had before, 4 from the assignment, and stores the new one.
    EXPECT_EQ(target->SetImageIndexDirect(8), 4);
    EXPECT_EQ(target->ImageIndex(), 8);
}

TEST_F(ListViewTest, PropertiesStartAtTheirDefaultsAndClampWhereDocumented) {
    TKQCustomListView view(nullptr);
    EXPECT_EQ(view.Width(), 250);
    EXPECT_EQ(view.Height(), 150);
    EXPECT_EQ(view.ViewStyle(), vsIcon);
    EXPECT_EQ(view.BorderColor(), clWindowFrame);
    EXPECT_EQ(view.LinesColor(), TColor(0xEDEDED));
    EXPECT_EQ(view.LinesWidth(), 1);
    EXPECT_EQ(view.HeaderHeight(), -1);
    EXPECT_EQ(view.ProgressColumn(), -1);
    EXPECT_TRUE(view.OwnerDrawHeader());
    EXPECT_TRUE(view.AllowColumnResize());
    EXPECT_TRUE(view.ProgLabelCenter());
    EXPECT_TRUE(view.HideSelection());
    EXPECT_TRUE(view.ShowColumnHeaders());
    EXPECT_TRUE(view.TabStop());
    // Zero and negative values are all stored as -1, so the first column cannot be the progress
    // column; 2 is kept.
    for (const auto& [value, stored] :
         std::vector<std::pair<int, int>>{{0, -1}, {-3, -1}, {2, 2}}) {
        view.SetProgressColumn(value);
        EXPECT_EQ(view.ProgressColumn(), stored) << value;
    }
    // Transparent has no state of its own to compare here: setting it shows up in
    // ParentBackground.
    view.SetTransparent(true);
    EXPECT_TRUE(view.ParentBackground());
}

TEST_F(ListViewTest, GroupsTakeTheSmallestFreeId) {
    TKQCustomListView view(nullptr);
    TKQListGroup* a = view.Groups()->Add();
    TKQListGroup* b = view.Groups()->Add();
    EXPECT_EQ(a->GroupID(), 0);
    EXPECT_EQ(b->GroupID(), 1);
    // Frees id 0. The next group takes it, although 1 and 5 are in use and higher ids are free
    // too.
    a->SetGroupID(5);
    EXPECT_EQ(view.Groups()->Add()->GroupID(), 0);
    // Id 5 already belongs to a, so the change is refused quietly and b keeps 1.
    b->SetGroupID(5);
    EXPECT_EQ(b->GroupID(), 1);
    // The ids in use are now 0, 1 and 5, so the smallest free one is 2. An id taken from the
    // number of groups would be 3.
    EXPECT_EQ(view.Groups()->Add()->GroupID(), 2);
    EXPECT_EQ(a->State, TKQListGroup::lgsNormal);
}

TEST_F(ListViewTest, TheActionLinkAddsItemsAndGivesTheViewItsImages) {
    TKQCustomListView view(nullptr);
    TImageList images(nullptr);
    TKQListViewActionLink link(&view);
    TKQListItem* added = link.AddItem(QStringLiteral("act"), 4, 77);
    EXPECT_EQ(view.Items()->Count(), 1);
    EXPECT_EQ(added->Caption(), QStringLiteral("act"));
    EXPECT_EQ(added->ImageIndex(), 4);
    EXPECT_EQ(added->Data(), 77);
    // This overload makes a new item from an existing one. It is appended at index 1 and carries
    // the data value with it.
    TKQListItem* copy = link.AddItem(added);
    EXPECT_EQ(copy->Index(), 1);
    EXPECT_EQ(copy->Data(), 77);
    link.SetImages(&images);
    // The link's images become the view's small images; the test makes no claim about the large
    // ones.
    EXPECT_EQ(view.SmallImages(), &images);
}

TEST_F(ListViewTest, AFormFileMakesAViewWithColumnsAndItems) {
    TKQCustomListView source(nullptr);
    AddItems(source, {QStringLiteral("first"), QStringLiteral("second")});
    source.Items()->GetItem(1)->SubItems()->Add(QStringLiteral("70%"));
    // The form file carries the binary ItemData as hex text, so the stream from the writer can be
    // put into the XML as it is.
    const QString hex = QString::fromLatin1(WriteItemData(*source.Items()).toHex());
    testsupport::ScratchFolder folder;
    // The template may contain no other percent sign followed by a digit, because arg would take
    // it for a place to fill. The "70%" of the sub-item is already inside the hex text.
    testsupport::WriteFileBytes(folder / "view.xfm", QStringLiteral(R"(<xform>
        <TForm Name="frmView" Width="300" Height="200">
          <TKQCustomListView Name="lvMedia" Left="8" Top="8" Width="250" Height="150"
                             ViewStyle="vsReport" MultiSelect="True" ProgressColumn="0"
                             ColLines="True" LinesColor="clRed" HideSelection="False"
                             Transparent="True">
            <Columns ClassName="TKQListColumns">
              <item Caption="Name" Width="120"/>
              <item Caption="Done" Width="80" Alignment="taRightJustify"/>
            </Columns>
            <IconOptions ClassName="TKQIconOptions" Arrangement="iaLeft"/>
            <Items ClassName="TKQListItems"><ItemData>%1</ItemData></Items>
          </TKQCustomListView>
        </TForm></xform>)")
                                                         .arg(hex)
                                                         .toStdString());
    TForm form(nullptr);
    TComponent* root = &form;
    // The form exists already and is passed as the root, so the file fills it in instead of making
    // a new one.
    ASSERT_TRUE(ReadXFormFile(QString::fromStdString((folder / "view.xfm").string()), root));
    // The cast gives null both when no such component was made and when it has another class; the
    // ASSERT below stops the test before it is used.
    auto* view = dynamic_cast<TKQCustomListView*>(form.FindComponent(QStringLiteral("lvMedia")));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->Parent(), &form);
    EXPECT_EQ(view->ViewStyle(), vsReport);
    EXPECT_TRUE(view->MultiSelect());
    // The file says 0, which the setter turns into -1, so values from a form file follow the same
    // rule as those set in code.
    EXPECT_EQ(view->ProgressColumn(), -1);
    EXPECT_TRUE(view->ColLines());
    EXPECT_EQ(view->LinesColor(), clRed);
    EXPECT_FALSE(view->HideSelection());
    EXPECT_TRUE(view->ParentBackground()) << "Transparent is the parent-background flag";
    EXPECT_EQ(view->IconOptions()->Arrangement(), iaLeft);
    ASSERT_EQ(view->Columns()->Count(), 2);
    EXPECT_EQ(view->Columns()->Items(1)->Caption(), QStringLiteral("Done"));
    EXPECT_EQ(Captions(*view), (QStringList{"first", "second"}));
    EXPECT_EQ(view->Items()->GetItem(1)->SubItems()->Get(0), QStringLiteral("70%"));
}

}  // namespace
}  // namespace listviewtest
