// The combo box's styles and settings beyond the drop-down and the drop-down list: csSimple, the
// owner-draw styles, CharCase, MaxLength, DropDownCount, ItemHeight, typing completion, the
// list's events, BeginUpdate/EndUpdate and the window's recreation.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QStyledItemDelegate>

#include "StockTestSupport.h"
#include "vcl/Exceptions.h"
#include "vcl/StdCtrls.h"
#include "vcltest/WidgetTest.h"

namespace {

using namespace stocktest;
using ComboBoxFeaturesTest = vcltest::WidgetTest;

// The form owns the combo box and is its parent, so the tests never delete it. The default order
// fixes the indexes used below: red 0, green 1, blue 2, black 3. Blue and black share "bl", which
// the typing search needs to tell a longer prefix from a shorter one.
TComboBox* MakeCombo(TTestForm& form,
                     std::initializer_list<const char*> items = {"red", "green", "blue", "black"}) {
    auto* combo = new TComboBox(&form);
    combo->SetParent(&form);
    for (const char* text : items) combo->Items()->Add(text);
    return combo;
}

// Reads through Items()->Get, so a comparison covers count, order and the text as stored,
// including any change of case made on adding.
std::vector<QString> ItemsOf(const TComboBox& combo) {
    std::vector<QString> items;
    for (int i = 0; i < combo.Items()->Count(); ++i) items.push_back(combo.Items()->Get(i));
    return items;
}

// What the combo box told, in order.
struct TLog {
    // Must be set before Listen. The handlers read the combo box while the event runs, so each
    // line records its state at that moment and not after the call returns.
    TComboBox* combo = nullptr;
    std::vector<std::string> lines;
    void Change(TObject*) { lines.push_back("change " + combo->Text().toStdString()); }
    void Select(TObject*) { lines.push_back("select " + std::to_string(combo->ItemIndex())); }
    void DropDown(TObject*) {
        lines.push_back(std::string("dropdown shown=") + (combo->DroppedDown() ? "1" : "0"));
    }
    void CloseUp(TObject*) {
        lines.push_back(std::string("closeup shown=") + (combo->DroppedDown() ? "1" : "0"));
    }
    // The events keep this object's address, so the log must stay where it is once it listens.
    // Select is left out on purpose: a test that wants it sets OnSelect itself, since that takes
    // picks away from OnChange.
    void Listen() {
        combo->OnChange = TNotifyEvent(this, &TLog::Change);
        combo->OnDropDown = TNotifyEvent(this, &TLog::DropDown);
        combo->OnCloseUp = TNotifyEvent(this, &TLog::CloseUp);
    }
};

// BeginUpdate nests, and only the outermost EndUpdate puts the index back. What is kept is the
// number, not the item: "red" happens to be the text at 1 again because "white" went in above it.
TEST_F(ComboBoxFeaturesTest, UpdatesKeepTheItemIndexSetLast) {
    TTestForm form;
    TComboBox* combo = MakeCombo(form);
    combo->SetItemIndex(1);
    combo->Items()->BeginUpdate();
    combo->Items()->BeginUpdate();
    combo->Items()->Insert(0, "white");  // Qt's current row moves along to 2
    combo->Items()->EndUpdate();
    EXPECT_EQ(combo->ItemIndex(), 2) << "not before the outermost EndUpdate";
    combo->Items()->Add("grey");
    combo->Items()->EndUpdate();
    EXPECT_EQ(combo->ItemIndex(), 1);
    EXPECT_EQ(combo->Text(), "red");

    // Setting ItemIndex while updating replaces the kept value.
    combo->Items()->BeginUpdate();
    // The items are now white, red, green, blue, black, grey, so 3 is "blue". Inserting "pink"
    // moves that row to 4, yet EndUpdate returns to 3, which by then is "green".
    combo->SetItemIndex(3);
    combo->Items()->Insert(0, "pink");
    combo->Items()->EndUpdate();
    EXPECT_EQ(combo->ItemIndex(), 3);
}

TEST_F(ComboBoxFeaturesTest, ARefusedItemRaisesAndLeavesTheItemsAsTheyWere) {
    TTestForm form;
    TComboBox* combo = MakeCombo(form, {"a", "b"});
    // Any object would do as the marker; the combo box is simply at hand. It shows later that a
    // refused line leaves the objects in place as well as the texts.
    combo->Items()->PutObject(1, combo);
    // The limit is set on the Qt widget directly, which makes the next insertion fail with only
    // two items in the list.
    combo->Editor()->setMaxCount(2);
    // EXPECT_THROW cannot look at the message, so the first failure is caught by hand.
    try {
        combo->Items()->Add("c");
        FAIL() << "no exception";
    } catch (const EOutOfResources& error) {
        EXPECT_EQ(error.Message(), "Unable to insert a line");
    }
    // Inserting at the front of a full list is the harder case: "b" must not be pushed off the end
    // to make room, and its object must still be at index 1 afterwards.
    EXPECT_THROW(combo->Items()->Insert(0, "c"), EOutOfResources);
    EXPECT_EQ(ItemsOf(*combo), (std::vector<QString>{"a", "b"}));
    EXPECT_EQ(combo->Items()->GetObject(1), combo);
    EXPECT_THROW(combo->Items()->GetObject(2), EListError);
}

// Each change that recreates the window keeps the items and the selected one.
TEST_F(ComboBoxFeaturesTest, RecreatingTheWindowKeepsItemsAndItemIndex) {
    TTestForm form;
    TComboBox* combo = MakeCombo(form);
    form.Show();
    combo->HandleNeeded();
    combo->SetItemIndex(2);
    // The changes build on one another and their order matters. Each style differs from the one
    // before it, so every step is a real change, and the upper-casing comes last because it
    // rewrites the item texts checked after the loop.
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"list", [&] { combo->SetStyle(csDropDownList); }},
        {"owner draw", [&] { combo->SetStyle(csOwnerDrawFixed); }},
        {"variable", [&] { combo->SetStyle(csOwnerDrawVariable); }},
        {"simple", [&] { combo->SetStyle(csSimple); }},
        {"drop-down", [&] { combo->SetStyle(csDropDown); }},
        {"item height", [&] { combo->SetItemHeight(20); }},
        {"char case", [&] { combo->SetCharCase(ecUpperCase); }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        const HWND before = combo->Handle();
        change();
        EXPECT_NE(combo->Handle(), before) << "recreated";
        EXPECT_EQ(combo->Items()->Count(), 4);
        EXPECT_EQ(combo->ItemIndex(), 2);
    }
    EXPECT_EQ(ItemsOf(*combo), (std::vector<QString>{"RED", "GREEN", "BLUE", "BLACK"}));
    EXPECT_EQ(combo->Text(), "BLUE");
    // Sorting gives BLACK, BLUE, GREEN, RED. Here the selection follows the item, so the index
    // goes from 2 to 1 while the text stays.
    combo->SetSorted(true);
    EXPECT_EQ(combo->Text(), "BLUE");
    EXPECT_EQ(combo->ItemIndex(), 1);
}

TEST_F(ComboBoxFeaturesTest, CharCaseAndMaxLengthRuleTheTypedText) {
    TTestForm form;
    TComboBox* combo = MakeCombo(form, {});
    // Completion is off so that the text below comes from the keys, the case rule and the length
    // limit alone.
    combo->SetAutoComplete(false);
    form.Show();
    combo->SetMaxLength(-5);
    EXPECT_EQ(combo->MaxLength(), 0);
    combo->SetCharCase(ecLowerCase);
    combo->Items()->Add("MiXeD");
    EXPECT_EQ(combo->Items()->Get(0), "mixed");
    combo->SetMaxLength(3);
    // With a limit of 3, "A" and "C" are lowered as they are typed and the fourth key is refused,
    // which leaves "abc".
    for (const char* key : {"A", "b", "C", "d"}) Type(combo->Editor(), 0, key);
    EXPECT_EQ(combo->Text(), "abc");
    // A longer text the program set stays; the user may still shorten it.
    combo->SetText("longer");
    EXPECT_EQ(combo->Editor()->currentText(), "longer");
    // Changing CharCase also converts items already in the list, not just those added later.
    combo->SetCharCase(ecUpperCase);
    EXPECT_EQ(combo->Items()->Get(0), "MIXED");
}

TEST_F(ComboBoxFeaturesTest, ListStylesSearchWhatWasTypedSinceThePause) {
    struct Case {
        const char* name;
        int delay;
        const char* typed;
        // Needs one entry for each character of typed, since the vectors are compared whole.
        std::vector<int> indexes;  // ItemIndex after each key
    };
    const Case cases[] = {
        // One search over the keys: "b" blue, "bl" blue, "bla" black.
        {"no pause", 1000000, "bla", {2, 2, 3}},
        // Every key starts again: "g" green, "b" blue, "x" none keeps blue.
        {"pause before each key", 0, "gbx", {1, 2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTestForm form;
        TComboBox* combo = MakeCombo(form);
        combo->SetStyle(csDropDownList);
        combo->SetAutoCompleteDelay(c.delay);
        TLog log{combo, {}};
        log.Listen();
        form.Show();
        std::vector<int> indexes;
        // The index is read after every key, because the last one alone would not show whether the
        // search carried on or started again.
        for (const char* key = c.typed; *key; ++key) {
            Type(combo->Editor(), 0, QString(QChar(*key)));
            indexes.push_back(combo->ItemIndex());
        }
        EXPECT_EQ(indexes, c.indexes);
        EXPECT_FALSE(log.lines.empty()) << "a pick by typing is the user's";
    }
}

TEST_F(ComboBoxFeaturesTest, EditableStylesCompleteTheTypedText) {
    TTestForm form;
    TComboBox* combo = MakeCombo(form);
    form.Show();
    QLineEdit* line = combo->Editor()->lineEdit();
    // "g" completes to "green" with "reen" selected. "R" then replaces that selection and is
    // completed in turn: the typed letters keep their case and the item supplies only "een". The
    // match ignores case, so item 1 is still found.
    Type(combo->Editor(), 0, "g");
    Type(combo->Editor(), 0, "R");
    EXPECT_EQ(combo->Text(), "gReen");
    EXPECT_EQ(line->selectedText(), "een");
    EXPECT_EQ(combo->ItemIndex(), 1);
    // Deleting does not complete again.
    Type(combo->Editor(), Qt::Key_Backspace, "\b");
    EXPECT_EQ(combo->Text(), "gR");
    // Without AutoComplete the text is as typed.
    combo->SetText("");
    combo->SetAutoComplete(false);
    Type(combo->Editor(), 0, "b");
    EXPECT_EQ(combo->Text(), "b");
}

TEST_F(ComboBoxFeaturesTest, TheListTellsDropDownPickAndCloseUp) {
    TTestForm form;
    TComboBox* combo = MakeCombo(form);
    combo->SetStyle(csDropDownList);
    combo->SetDropDownCount(3);
    TLog log{combo, {}};
    log.Listen();
    form.Show();
    combo->SetDroppedDown(true);
    // Fatal, because the keys sent to the list below mean nothing unless it is open.
    ASSERT_TRUE(combo->DroppedDown());
    EXPECT_EQ(combo->Editor()->maxVisibleItems(), 3);
    QAbstractItemView* view = combo->Editor()->view();
    view->setCurrentIndex(view->model()->index(2, 0));
    Type(view, Qt::Key_Return);
    EXPECT_FALSE(combo->DroppedDown());
    // The order is part of the contract: OnDropDown runs before the list counts as shown,
    // OnCloseUp after it has gone, and the pick is told last.
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{"dropdown shown=0", "closeup shown=0", "change blue"}));

    // With OnSelect the pick goes there instead of OnChange.
    log.lines.clear();
    combo->OnSelect = TNotifyEvent(&log, &TLog::Select);
    combo->SetDroppedDown(true);
    view->setCurrentIndex(view->model()->index(0, 0));
    Type(view, Qt::Key_Return);
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{"dropdown shown=0", "closeup shown=0", "select 0"}));

    // Keys on the control: Esc closes the list; Enter closes it and picks the list's row.
    const struct {
        int key;
        std::vector<std::string> lines;
    } keys[] = {{Qt::Key_Escape, {"dropdown shown=0", "closeup shown=0"}},
                {Qt::Key_Return, {"dropdown shown=0", "closeup shown=0", "select 1"}}};
    for (const auto& key : keys) {
        log.lines.clear();
        combo->SetDroppedDown(true);
        // The highlight is moved off the selected row 0 first, so Esc has something to discard and
        // Enter has a different row to pick.
        view->setCurrentIndex(view->model()->index(1, 0));
        Type(combo->Editor(), key.key);
        EXPECT_FALSE(combo->DroppedDown());
        EXPECT_EQ(log.lines, key.lines);
    }

    // AutoDropDown drops on a typed character; AutoCloseUp closes on a whole item's text.
    log.lines.clear();
    combo->SetAutoDropDown(true);
    combo->SetAutoCloseUp(true);
    // The long delay keeps "r", "e" and "d" in one search, so together they spell the whole item
    // "red".
    combo->SetAutoCompleteDelay(1000000);
    Type(combo->Editor(), 0, "r");
    // Only the first line is checked, as the typed pick may add its own lines after it.
    EXPECT_EQ(log.lines.front(), "dropdown shown=0");
    // These keys go to the list, which is open by now, and not to the control.
    for (const char* key : {"e", "d"}) Type(view, 0, key);
    EXPECT_FALSE(combo->DroppedDown());

    // Without items no list drops down, and nothing is told.
    combo->Items()->Clear();
    log.lines.clear();
    combo->SetDroppedDown(true);
    EXPECT_FALSE(combo->DroppedDown());
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(ComboBoxFeaturesTest, SimpleShowsItsListBelowTheEditRow) {
    TTestForm form;
    TComboBox* combo = MakeCombo(form);
    combo->SetBounds(0, 0, 100, 80);
    combo->SetStyle(csSimple);
    TLog log{combo, {}};
    log.Listen();
    combo->OnSelect = TNotifyEvent(&log, &TLog::Select);
    form.Show();
    EXPECT_TRUE(combo->DroppedDown());
    // A simple combo box's list cannot be closed. The log further down holds only the pick, so
    // this call tells no close-up either.
    combo->SetDroppedDown(false);
    EXPECT_TRUE(combo->DroppedDown());
    QAbstractItemView* list = combo->SimpleList();
    ASSERT_NE(list, nullptr);
    // The 80 pixels of height split into a 21-pixel edit row and the remaining 59 for the list.
    EXPECT_EQ(combo->Editor()->geometry(), QRect(0, 0, 100, 21));
    EXPECT_EQ(list->geometry(), QRect(0, 21, 100, 59));
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(Edges(combo->TextRect()), Edges(Rect(3, 3, 97, 18)));
    // No button: the edit row's edge runs to the right end.
    TPixels pixels(100, 80);
    PaintInto(*combo, pixels);
    EXPECT_EQ(pixels.At(98, 10), RGB(212, 208, 200));
    EXPECT_EQ(pixels.At(90, 10), kWhite);

    const QRect row = list->visualRect(list->model()->index(1, 0));
    // visualRect is in viewport coordinates, so the mouse events go to the viewport and not to the
    // list itself.
    SendMouse(list->viewport(), QEvent::MouseButtonPress, row.center());
    SendMouse(list->viewport(), QEvent::MouseButtonRelease, row.center());
    EXPECT_EQ(combo->ItemIndex(), 1);
    EXPECT_EQ(combo->Text(), "green");
    EXPECT_EQ(log.lines, (std::vector<std::string>{"select 1"}));

    combo->SetStyle(csDropDown);
    EXPECT_EQ(combo->SimpleList(), nullptr);
    // Without the list the editor takes back the control's full height.
    EXPECT_EQ(combo->Editor()->geometry(), QRect(0, 0, 100, 80));
}

struct TDrawn {
    TComboBox* combo = nullptr;
    std::vector<std::tuple<int, TRect, TOwnerDrawState>> seen;
    // Draws through the combo box's own Canvas, as a program's handler would. The colours are in
    // COLORREF order, with red in the low byte: item 1 is red, the others green.
    void Draw(TWinControl*, int index, TRect rect, TOwnerDrawState state) {
        seen.emplace_back(index, rect, state);
        combo->Canvas()->Brush().SetColor(index == 1 ? 0x0000FF : 0x00FF00);
        combo->Canvas()->FillRect(rect);
    }
    void Measure(TWinControl*, int index, int& height) { height = 10 + index; }
};

TEST_F(ComboBoxFeaturesTest, OwnerDrawStylesDrawRowsAndFaceThroughDrawItem) {
    TTestForm form;
    TComboBox* combo = MakeCombo(form);
    combo->SetStyle(csOwnerDrawFixed);
    combo->SetItemIndex(1);
    TDrawn drawn{combo, {}};
    combo->OnDrawItem = TDrawItemEvent(&drawn, &TDrawn::Draw);
    combo->OnMeasureItem = TMeasureItemEvent(&drawn, &TDrawn::Measure);

    // The face: the selected item in the text rectangle, marked as the edit part.
    TPixels pixels(145, 21);
    PaintInto(*combo, pixels);
    // Fatal, since the next lines index the first entry.
    ASSERT_EQ(drawn.seen.size(), 1u);
    EXPECT_EQ(std::get<0>(drawn.seen[0]), 1);
    EXPECT_EQ(Edges(std::get<1>(drawn.seen[0])), Edges(combo->TextRect()));
    EXPECT_EQ(std::get<2>(drawn.seen[0]), TOwnerDrawState(odComboBoxEdit));
    EXPECT_EQ(pixels.At(10, 10), RGB(255, 0, 0));
    EXPECT_EQ(pixels.At(0, 0), kShadow);

    // A list row through the delegate: the picture at the row's place, the state selected.
    QAbstractItemView* view = combo->Editor()->view();
    QAbstractItemDelegate* delegate = view->itemDelegate();
    QImage rows(50, 40, QImage::Format_RGB32);
    // Black is neither of the handler's colours, so painting outside the row would show.
    rows.fill(Qt::black);
    {
        QPainter painter(&rows);
        QStyleOptionViewItem option;
        option.rect = QRect(0, 16, 50, 16);
        option.state = QStyle::State_Enabled | QStyle::State_Selected;
        delegate->paint(&painter, option, view->model()->index(0, 0));
    }
    EXPECT_EQ(std::get<0>(drawn.seen.back()), 0);
    // The handler is given a rectangle starting at 0, 0 although the row lies at y 16 to 32. The
    // result still has to land at the row's place: y 20 is inside it and y 5 above it.
    EXPECT_EQ(Edges(std::get<1>(drawn.seen.back())), Edges(Rect(0, 0, 50, 16)));
    EXPECT_EQ(std::get<2>(drawn.seen.back()), TOwnerDrawState(odSelected | odFocused));
    EXPECT_EQ(rows.pixel(10, 20) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(rows.pixel(10, 5) & 0xFFFFFF, 0u) << "nothing outside the row";

    // Row heights: ItemHeight, or as measured for csOwnerDrawVariable.
    QStyleOptionViewItem option;
    // OnMeasureItem has been set since the start, but the fixed style does not use it and answers
    // ItemHeight, 16. The variable style asks Measure, which gives 10 + 2 = 12 for item 2.
    EXPECT_EQ(delegate->sizeHint(option, view->model()->index(2, 0)).height(), 16);
    combo->SetStyle(csOwnerDrawVariable);
    EXPECT_EQ(delegate->sizeHint(option, view->model()->index(2, 0)).height(), 12);
    // Zero is not taken as a height; ItemHeight reads 16 again.
    combo->SetItemHeight(0);
    EXPECT_EQ(combo->ItemHeight(), 16);
}

// Without OnDrawItem the row is the brush with the item's text; index -1 only fills.
TEST_F(ComboBoxFeaturesTest, TheDefaultDrawItemFillsAndWritesTheText) {
    TTestForm form;
    TComboBox* combo = MakeCombo(form, {"WWWW"});
    combo->SetStyle(csOwnerDrawFixed);
    for (const int index : {0, -1}) {
        SCOPED_TRACE(index);
        combo->SetItemIndex(index);
        TPixels pixels(145, 21);
        PaintInto(*combo, pixels);
        // Looks for any dark pixel in the area where the text starts, not for exact glyph shapes,
        // which depend on the font. Index 0 must leave some and index -1 none, while the
        // background at 60, 4 is white in both cases.
        bool dark = false;
        for (int x = 4; x < 40; ++x)
            for (int y = 4; y < 17; ++y) dark = dark || GetRValue(pixels.At(x, y)) < 100;
        EXPECT_EQ(dark, index == 0);
        EXPECT_EQ(pixels.At(60, 4), kWhite);
    }
}

}  // namespace
