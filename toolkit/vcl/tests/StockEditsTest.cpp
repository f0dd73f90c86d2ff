/*
 * Checks the edit, memo, list box and combo box controls from two sides: setters called as a
 * program would call them, and key events or window messages standing for the user. A test usually
 * puts a control on a TTestForm, hooks up a small recording handler, shows the form and then feeds
 * input to the widget that Editor() returns or to the control itself. The results are read back
 * from the control and from its Qt widget, so a mismatch between the two shows up. Painting is
 * checked by rendering into an image and looking at single pixels or counting dark ones.
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QThread>
#include <functional>

#include "StockTestSupport.h"
#include "vcl/StdCtrls.h"
#include "vcltest/QtPrinters.h"
#include "vcltest/WidgetTest.h"

namespace {

using namespace stocktest;
using StockEditsTest = vcltest::WidgetTest;

// Stores the sender's text at the moment of each event, so a test can compare the number, the
// order and the content of the events at once. The cast is unchecked, so connect it only to events
// whose sender is a TControl.
struct TChanges {
    std::vector<QString> texts;
    void Changed(TObject* sender) { texts.push_back(static_cast<TControl*>(sender)->Text()); }
};

TEST_F(StockEditsTest, EditChangesFireForTheProgramAndTheUser) {
    TTestForm form;
    auto* edit = new TEdit(&form);
    edit->SetParent(&form);
    TChanges changes;
    edit->OnChange = TNotifyEvent(&changes, &TChanges::Changed);
    form.Show();

    edit->SetText("ab");
    edit->SetText("ab");  // no change, no event
    EXPECT_EQ(edit->Editor()->text(), "ab");
    // Puts the caret at the end so that the "c" is appended whatever SetText did to the caret.
    edit->Editor()->setCursorPosition(2);
    Type(edit->Editor(), Qt::Key_C, "c");
    Type(edit->Editor(), Qt::Key_Backspace, "\b");
    Type(edit->Editor(), Qt::Key_Left);
    Type(edit->Editor(), Qt::Key_X, "x");
    EXPECT_EQ(edit->Text(), "axb");
    // The typing runs "ab", "abc", "ab", then Left moves the caret between a and b, and x gives
    // "axb". Left changes no text and so adds no entry, and the repeated SetText adds none either.
    EXPECT_EQ(changes.texts, (std::vector<QString>{"ab", "abc", "ab", "axb"}));
}

TEST_F(StockEditsTest, KeyEventsDecideWhatTheEditorTypes) {
    TTestForm form;
    auto* edit = new TEdit(&form);
    edit->SetParent(&form);
    // Both handlers take the key by reference: setting it to 0 swallows the key, and another value
    // replaces what is typed. Each one logs the key before altering it, so the log holds what
    // arrived, not what was passed on.
    struct THandlers {
        std::vector<std::string> seen;
        void KeyDown(TObject*, WORD& key, TShiftState) {
            seen.push_back("down " + std::to_string(key));
            // With Home swallowed the caret stays at the end and the last letter gives "bAc"; had
            // the caret moved, the text would be "cbA".
            if (key == VK_HOME) key = 0;  // the editor does not go home
        }
        void KeyPress(TObject*, char16_t& key) {
            seen.push_back("press " + std::to_string(int(key)));
            // The q is stopped here and not in KeyDown, so its "down 81" and "press 113" are both
            // logged although no letter reaches the text.
            if (key == u'q') key = 0;
            if (key == u'a') key = u'A';
        }
    } handlers;
    edit->OnKeyDown = TKeyEvent(&handlers, &THandlers::KeyDown);
    edit->OnKeyPress = TKeyPressEvent(&handlers, &THandlers::KeyPress);
    form.Show();

    Type(edit->Editor(), Qt::Key_B, "b");
    Type(edit->Editor(), Qt::Key_Q, "q");
    Type(edit->Editor(), Qt::Key_A, "a");
    Type(edit->Editor(), Qt::Key_Home);
    Type(edit->Editor(), Qt::Key_C, "c");
    EXPECT_EQ(edit->Text(), "bAc");
    // A key down carries the virtual key code, which for a letter is its upper-case code (66 for
    // B), while a key press carries the character typed (98 for b). Home produces no character, so
    // 36 has no press after it.
    EXPECT_EQ(handlers.seen,
              (std::vector<std::string>{"down 66", "press 98", "down 81", "press 113", "down 65",
                                        "press 97", "down 36", "down 67", "press 99"}));
}

// A key the Qt editor leaves (F5, every release) goes on to the editor's parent by Qt's
// propagation; the control hears it once all the same.
TEST_F(StockEditsTest, TheControlHearsEachKeyOnceWhateverTheEditorDoesWithIt) {
    // Logs all three key events into one list, so their order relative to each other is checked as
    // well as their number.
    struct TKeys {
        std::vector<std::string> seen;
        void Down(TObject*, WORD& key, TShiftState) {
            seen.push_back("down " + std::to_string(key));
        }
        void Up(TObject*, WORD& key, TShiftState) { seen.push_back("up " + std::to_string(key)); }
        void Press(TObject*, char16_t& key) { seen.push_back("press " + std::to_string(int(key))); }
    };
    // Each kind gets its own form, control and log, so nothing recorded for one editor can hide a
    // doubled or lost key in the next.
    for (const TEditorKind& kind : EditorKinds()) {
        TTestForm form;
        const TMadeEditor made = kind.make(&form);
        TWinControl* control = made.control;
        control->SetParent(&form);
        TKeys keys;
        control->OnKeyDown = TKeyEvent(&keys, &TKeys::Down);
        control->OnKeyUp = TKeyEvent(&keys, &TKeys::Up);
        control->OnKeyPress = TKeyPressEvent(&keys, &TKeys::Press);
        form.Show();
        // The keys go to the inner Qt widget while the handlers sit on the control around it,
        // which is the route a doubled event would take.
        Type(made.editor, Qt::Key_F5);
        Type(made.editor, Qt::Key_B, "b");
        // F5 is 116 and types no character, so it has no press. A key heard both from the editor
        // and again through its parent would appear here as a second "down 116" or "up 116".
        EXPECT_EQ(keys.seen,
                  (std::vector<std::string>{"down 116", "up 116", "down 66", "press 98", "up 66"}))
            << kind.name;
        EXPECT_EQ(control->Text(), "b") << kind.name;
    }
}

TEST_F(StockEditsTest, EnterAndEscapeInAnEditClickTheDefaultAndCancelButtons) {
    TTestForm form;
    auto* edit = new TEdit(&form);
    edit->SetParent(&form);
    auto* ok = new TButton(&form);
    ok->SetParent(&form);
    ok->SetDefault(true);
    auto* cancel = new TButton(&form);
    cancel->SetParent(&form);
    cancel->SetCancel(true);
    // Keeps the senders themselves, so the comparison tells which button was clicked and in which
    // order.
    struct TClicks {
        std::vector<TObject*> seen;
        void Click(TObject* sender) { seen.push_back(sender); }
    } clicks;
    ok->OnClick = TNotifyEvent(&clicks, &TClicks::Click);
    cancel->OnClick = TNotifyEvent(&clicks, &TClicks::Click);
    form.Show();
    // Both keys are sent to the edit, not to a button; Return has to find its way to the default
    // button and Escape to the cancel button.
    Type(edit->Editor(), Qt::Key_Return, "\r");
    Type(edit->Editor(), Qt::Key_Escape, QString(QChar(27)));
    EXPECT_EQ(clicks.seen, (std::vector<TObject*>{ok, cancel}));
}

TEST_F(StockEditsTest, MaxLengthLimitsTypingButNotTheProgram) {
    TTestForm form;
    auto* edit = new TEdit(&form);
    edit->SetParent(&form);
    form.Show();
    edit->SetMaxLength(3);
    // The key code is the same for all four letters because the text argument decides what is
    // typed. The fourth letter meets a full edit and is dropped.
    for (const char* letter : {"a", "b", "c", "d"}) Type(edit->Editor(), Qt::Key_A, letter);
    EXPECT_EQ(edit->Text(), "abc");
    // Six characters stay whole although the limit is 3: the limit must neither cut nor refuse
    // what the program sets.
    edit->SetText("longer");
    EXPECT_EQ(edit->Text(), "longer");
    edit->Editor()->setCursorPosition(6);
    // Deleting still works while the text is over the limit and takes it from 6 to 5 characters.
    // That is still more than 3, so the z that follows is refused.
    Type(edit->Editor(), Qt::Key_Backspace, "\b");
    EXPECT_EQ(edit->Text(), "longe");
    Type(edit->Editor(), Qt::Key_Z, "z");
    EXPECT_EQ(edit->Text(), "longe");
}

TEST_F(StockEditsTest, NumbersOnlyLetsTheUserAddDigitsOnly) {
    TTestForm form;
    auto* edit = new TEdit(&form);
    edit->SetParent(&form);
    form.Show();
    edit->SetNumbersOnly(true);
    // The filter looks at the typed text, not at the key code, which is the same throughout. The
    // letter, the space and the minus sign are all dropped, so a signed number cannot be typed.
    for (const char* key : {"1", "x", "2", " ", "-"}) Type(edit->Editor(), Qt::Key_A, key);
    EXPECT_EQ(edit->Text(), "12");
    // The text to paste and the whole text expected after it; the cases share one edit, so each
    // starts from the result of the one before.
    struct Paste {
        const char* clip;
        const char* after;
    };
    // "34" is appended to "12". "5a6" is refused as a whole and not reduced to "56", and a digit
    // from another script is refused too, so only 0 to 9 count as digits.
    for (const Paste& paste : {Paste{"34", "1234"}, Paste{"5a6", "1234"}, Paste{"٣", "1234"}}) {
        QApplication::clipboard()->setText(QString::fromUtf8(paste.clip));
        edit->Editor()->paste();
        EXPECT_EQ(edit->Text(), paste.after) << paste.clip;
    }
    // The program's text keeps its letters; the user may still delete from it.
    edit->SetText("a1b");
    EXPECT_EQ(edit->Text(), "a1b");
    edit->Editor()->setCursorPosition(3);
    // The text left behind, "a1", still holds a letter, so a check of the whole resulting text
    // would wrongly block this deletion. What counts is what the user adds.
    Type(edit->Editor(), Qt::Key_Backspace, "\b");
    EXPECT_EQ(edit->Text(), "a1");
    Type(edit->Editor(), Qt::Key_C, "c");
    EXPECT_EQ(edit->Text(), "a1");
    edit->SetNumbersOnly(false);
    Type(edit->Editor(), Qt::Key_C, "c");
    EXPECT_EQ(edit->Text(), "a1c");
}

// The focused editor's caret is the only dark column of an empty white editor.
TEST_F(StockEditsTest, CaretHiddenKeepsTheFocusedEditorFreeOfTheCaret) {
    TTestForm form;
    auto* edit = new TEdit(&form);
    edit->SetParent(&form);
    edit->SetBounds(0, 0, 60, 24);
    form.Show();
    // The caret is drawn only in a focused editor, and focus needs an active window, so the events
    // are processed both after activating the form and after asking for focus.
    form.activateWindow();
    QApplication::processEvents();
    edit->SetFocus();
    QApplication::processEvents();
    // Stops the test here if focus was not gained, since an unfocused editor has no caret and the
    // zero counts below would then prove nothing.
    ASSERT_TRUE(edit->Focused());
    // Renders the editor afresh on each call and counts the pixels darker than mid grey; the
    // comparison adds 0 or 1 per pixel. Text would be counted as well, so the edit must be empty
    // whenever this is called.
    const auto darkPixels = [&] {
        const QImage image = edit->Editor()->grab().toImage();
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) count += qGray(image.pixel(x, y)) < 128;
        }
        return count;
    };
    // Shows that the caret can be seen by this measure at all, which gives the later zeros their
    // meaning.
    ASSERT_GT(darkPixels(), 0) << "the caret";
    edit->SetCaretHidden(true);
    EXPECT_EQ(darkPixels(), 0);
    // The password character and the hidden caret share the editor's style.
    edit->SetPasswordChar(u'#');
    edit->SetText("ab");
    EXPECT_EQ(edit->Editor()->displayText(), "##");
    // Empties the edit again before counting, because the two password characters would be counted
    // as dark pixels.
    edit->SetText("");
    EXPECT_EQ(darkPixels(), 0);
    // Taking the password character away must leave the caret hidden, so a change to one of the
    // two settings may not reset the other.
    edit->SetPasswordChar(QChar());
    EXPECT_EQ(darkPixels(), 0);
    edit->SetCaretHidden(false);
    EXPECT_GT(darkPixels(), 0);
}

TEST_F(StockEditsTest, ReadOnlyPasswordAndSelection) {
    TTestForm form;
    auto* edit = new TEdit(&form);
    edit->SetParent(&form);
    form.Show();
    edit->SetText("hello");
    // The start is set before the length: start 1 and length 3 in "hello" cover positions 1 to 3,
    // "ell".
    edit->SetSelStart(1);
    edit->SetSelLength(3);
    EXPECT_EQ(edit->SelStart(), 1);
    EXPECT_EQ(edit->SelLength(), 3);
    EXPECT_EQ(edit->SelText(), "ell");
    // Setting the start drops the selection and leaves just a caret at 4, so code that wants a
    // selection has to set the length afterwards.
    edit->SetSelStart(4);
    EXPECT_EQ(edit->SelLength(), 0);
    EXPECT_EQ(edit->SelStart(), 4);

    // The mask alters only what the editor displays. A new character replaces the old mask, and a
    // null character switches masking off and shows the plain text again.
    edit->SetPasswordChar(u'*');
    EXPECT_EQ(edit->Editor()->displayText(), "*****");
    edit->SetPasswordChar(u'#');
    EXPECT_EQ(edit->Editor()->displayText(), "#####");
    edit->SetPasswordChar(QChar());
    EXPECT_EQ(edit->Editor()->displayText(), "hello");

    edit->SetReadOnly(true);
    Type(edit->Editor(), Qt::Key_X, "x");
    EXPECT_EQ(edit->Text(), "hello");
}

TEST_F(StockEditsTest, MemoLinesAreTheTextWithWindowsLineBreaks) {
    TTestForm form;
    auto* memo = new TMemo(&form);
    memo->SetParent(&form);
    TChanges changes;
    memo->OnChange = TNotifyEvent(&changes, &TChanges::Changed);
    // The same pointer is used to the end of the test, so the lines have to follow changes made
    // through SetText as well as through the list.
    TStrings* lines = memo->Lines();
    EXPECT_EQ(lines->Count(), 0);
    lines->Add("one");
    lines->Add("three");
    lines->Insert(1, "two");
    // Text built from lines ends with a line break after the last line too, and that final break
    // does not count as a fourth, empty line.
    EXPECT_EQ(memo->Text(), "one\r\ntwo\r\nthree\r\n");
    EXPECT_EQ(lines->Count(), 3);
    lines->Delete(0);
    // After the deletion the lines are "two" and "three", so index 1 replaces the last one and the
    // count stays 2.
    lines->Put(1, "3");
    EXPECT_EQ(memo->Text(), "two\r\n3\r\n");
    // Two lines remain, so index 2 is just past the last one, and 5 is too far even for an
    // insertion. Both raise an error and leave the text and the event count alone.
    EXPECT_THROW(lines->Get(2), EListError);
    EXPECT_THROW(lines->Insert(5, "x"), EListError);

    // Without a break at the end "b" still counts as a line, and the two breaks in a row make an
    // empty line between. The Qt editor holds the same text with single line feeds.
    memo->SetText("a\r\n\r\nb");
    EXPECT_EQ(lines->Count(), 3);
    EXPECT_EQ(lines->Get(1), "");
    EXPECT_EQ(memo->Editor()->toPlainText(), "a\n\nb");
    lines->Clear();
    EXPECT_EQ(memo->Text(), "");
    // One event per successful change: two Add, Insert, Delete, Put, SetText and Clear make 7.
    // Setting up a line operation as several text changes would raise this number.
    EXPECT_EQ(changes.texts.size(), 7u);
}

TEST_F(StockEditsTest, MemoWordWrapAndScrollBars) {
    // The two settings go in, and the effective wrapping and both scroll bar policies come out.
    // The wrapping expected can differ from the one asked for: a horizontal bar turns it off, as
    // in the ssHorizontal and ssBoth cases.
    struct Case {
        bool wordWrap;
        TScrollStyle bars;
        bool wraps;
        Qt::ScrollBarPolicy horizontal;
        Qt::ScrollBarPolicy vertical;
    };
    const auto on = Qt::ScrollBarAlwaysOn;
    const auto off = Qt::ScrollBarAlwaysOff;
    const Case cases[] = {
        {true, ssNone, true, off, off},    {false, ssNone, false, off, off},
        {true, ssVertical, true, off, on}, {true, ssHorizontal, false, on, off},
        {true, ssBoth, false, on, on},
    };
    for (const Case& c : cases) {
        // The memo has no owner and no parent, so the settings must reach its editor without a
        // form being shown.
        TMemo memo(nullptr);
        memo.SetWordWrap(c.wordWrap);
        memo.SetScrollBars(c.bars);
        EXPECT_EQ(memo.Editor()->lineWrapMode() == QPlainTextEdit::WidgetWidth, c.wraps);
        EXPECT_EQ(memo.Editor()->horizontalScrollBarPolicy(), c.horizontal);
        EXPECT_EQ(memo.Editor()->verticalScrollBarPolicy(), c.vertical);
    }
}

// Copies the strings into a vector so that a whole list, order included, can be compared in one
// expectation.
std::vector<QString> ItemsOf(const TStrings& strings) {
    std::vector<QString> items;
    for (int i = 0; i < strings.Count(); ++i) items.push_back(strings.Get(i));
    return items;
}

TEST_F(StockEditsTest, SortedListBoxAddsInOrderAndItemIndexFollowsItsItem) {
    TTestForm form;
    auto* list = new TListBox(&form);
    list->SetParent(&form);
    TStrings* items = list->Items();
    for (const char* text : {"pear", "Apple", "fig"}) items->Add(text);
    list->SetItemIndex(1);  // "Apple" before sorting
    // Sorting moves "Apple" from index 1 to 0, and the index goes with it: the selection belongs
    // to the item, not to the row.
    list->SetSorted(true);
    EXPECT_EQ(ItemsOf(*items), (std::vector<QString>{"Apple", "fig", "pear"}));
    EXPECT_EQ(list->ItemIndex(), 0);
    // In a sorted list Add returns the place where the item landed, not the end: "banana" goes
    // between "Apple" and "fig" at 1, and "zucchini" goes last at 4.
    EXPECT_EQ(items->Add("banana"), 1);
    EXPECT_EQ(items->Add("zucchini"), 4);
    EXPECT_EQ(list->ItemIndex(), 0);
    list->SetItemIndex(2);  // fig
    // Removing an item above the selected one moves "fig" from 2 to 1. Removing "fig" itself then
    // leaves no selection instead of passing it to a neighbour.
    items->Delete(0);
    EXPECT_EQ(list->ItemIndex(), 1);
    EXPECT_EQ(items->Get(list->ItemIndex()), "fig");
    items->Delete(1);
    EXPECT_EQ(list->ItemIndex(), -1);
    // Three items remain, so 3 is the first index past the end. An index outside the list means no
    // selection and raises no error, unlike Selected(3) below.
    for (const int outside : {-2, 3, 100}) {
        list->SetItemIndex(outside);
        EXPECT_EQ(list->ItemIndex(), -1) << outside;
    }
    EXPECT_THROW(list->Selected(3), EListError);
    list->Clear();
    EXPECT_EQ(items->Count(), 0);
}

TEST_F(StockEditsTest, ListBoxSelectsByMouseAndKeys) {
    TTestForm form;
    auto* list = new TListBox(&form);
    list->SetParent(&form);
    // Room for four rows of 13 pixels plus a 2-pixel edge at the top and the bottom; the click
    // positions and the top index below depend on this height.
    list->SetBounds(0, 0, 100, 4 + 13 * 4);
    for (int i = 0; i < 10; ++i) list->Items()->Add(QString("item %1").arg(i));
    int clicks = 0;
    struct TCounter {
        int& clicks;
        void Click(TObject*) { ++clicks; }
    } counter{clicks};
    list->OnClick = TNotifyEvent(&counter, &TCounter::Click);
    form.Show();

    // The y of 33 less the 2-pixel edge is 31, which falls in the third row of 13 pixels, index 2.
    // Below the last item the flag decides: true gives -1, false gives the item count, 10.
    EXPECT_EQ(list->ItemAtPos(QPoint(10, 2 + 13 * 2 + 5), true), 2);
    EXPECT_EQ(list->ItemAtPos(QPoint(10, 2 + 13 * 30), true), -1);
    EXPECT_EQ(list->ItemAtPos(QPoint(10, 2 + 13 * 30), false), 10);
    list->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 2 + 13 * 2 + 5));
    list->Perform(WM_LBUTTONUP, 0, MAKELPARAM(10, 2 + 13 * 2 + 5));
    EXPECT_EQ(list->ItemIndex(), 2);
    Type(list, Qt::Key_Down);
    Type(list, Qt::Key_Down);
    Type(list, Qt::Key_Down);
    EXPECT_EQ(list->ItemIndex(), 5);
    EXPECT_EQ(list->TopIndex(), 2);  // four rows show: 2..5
    // End selects item 9 and scrolls so that it is in the bottom row: 10 items less 4 visible rows
    // makes 6 the top.
    Type(list, Qt::Key_End);
    EXPECT_EQ(list->ItemIndex(), 9);
    EXPECT_EQ(list->TopIndex(), 6);
    Type(list, Qt::Key_End);  // no change, no click
    // One click for the mouse, three for the Down keys and one for the first End. Keys that move
    // the selection count as clicks too.
    EXPECT_EQ(clicks, 5);

    list->SetMultiSelect(true);
    // Clears the selection and scrolls to the top, so that the row passed to the helper below is
    // also the item's index.
    list->SetItemIndex(-1);
    list->SetTopIndex(0);
    // Sends a full press and release on a row. The modifier keys go into both messages, the button
    // flag only into the press, when the button is down.
    const auto click = [&](int row, WPARAM keys) {
        list->Perform(WM_LBUTTONDOWN, MK_LBUTTON | keys, MAKELPARAM(10, 2 + 13 * row + 5));
        list->Perform(WM_LBUTTONUP, keys, MAKELPARAM(10, 2 + 13 * row + 5));
    };
    // The plain click selects 1, Shift extends to 1..3, Ctrl adds 0, and Ctrl on the selected 2
    // takes it out, which leaves 0, 1 and 3. ItemIndex follows the last row clicked, so it is 2
    // although that item is no longer selected.
    click(1, 0);
    click(3, MK_SHIFT);
    click(0, MK_CONTROL);
    click(2, MK_CONTROL);
    std::vector<bool> selected;
    for (int i = 0; i < 5; ++i) selected.push_back(list->Selected(i));
    EXPECT_EQ(selected, (std::vector<bool>{true, true, false, true, false}));
    EXPECT_EQ(list->SelCount(), 3);
    EXPECT_EQ(list->ItemIndex(), 2);
}

// Typed letters select the next item starting with them, as in the TV-standard country list:
// letters typed one after another narrow the choice, one letter typed again steps on, a letter
// typed after a pause starts afresh, and a letter no item starts with changes nothing.
TEST_F(StockEditsTest, ListBoxTypingSelectsTheNextItemStartingWithWhatWasTyped) {
    // The interval is a setting of the whole application, so it is kept here and put back at the
    // end for the tests that run later.
    const int interval = QApplication::keyboardInputInterval();
    const QStringList countries{"Albania", "Germany", "Ghana", "Gibraltar", "Greece", "Romania"};
    struct Case {
        const char* name;
        int interval;  // ms
        QStringList typed;
        QStringList selected;  // after each letter
    };
    // A 60000 ms interval keeps all letters of a case in one run however slow the machine is,
    // while 1 ms is shorter than the sleep before each letter, so "r" is taken alone and finds
    // "Romania" and not "Greece".
    const std::vector<Case> cases = {
        {"letters in a row narrow the choice", 60000, {"g", "r"}, {"Germany", "Greece"}},
        {"one letter again steps on, whatever its case",
         60000,
         {"g", "g", "G", "g"},
         {"Germany", "Ghana", "Gibraltar", "Greece"}},
        {"a letter after a pause starts afresh", 1, {"g", "r"}, {"Germany", "Romania"}},
        {"a letter no item starts with", 60000, {"a", "z"}, {"Albania", "Albania"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTestForm form;
        auto* list = new TListBox(&form);
        list->SetParent(&form);
        list->SetBounds(0, 0, 100, 60);
        for (const QString& country : countries) list->Items()->Add(country);
        form.Show();
        QApplication::setKeyboardInputInterval(c.interval);
        QStringList selected;
        for (const QString& letter : c.typed) {
            // Longer than the short interval: the next letter comes after a pause.
            QThread::msleep(5);
            // Qt's key codes for letters equal the upper-case character codes, so the key is
            // derived from the upper-case letter while the text keeps the case given.
            Type(list, letter.toUpper().front().unicode(), letter);
            selected << (list->ItemIndex() < 0 ? QStringLiteral("none")
                                               : list->Items()->Get(list->ItemIndex()));
        }
        EXPECT_EQ(selected, c.selected);
    }
    QApplication::setKeyboardInputInterval(interval);
}

TEST_F(StockEditsTest, OwnerDrawnListBoxDrawsTheVisibleItemsThroughOnDrawItem) {
    TTestForm form;
    auto* list = new TListBox(&form);
    list->SetParent(&form);
    // Three rows of 10 pixels inside the 2-pixel edges. With the top index at 1, items 1 to 3 are
    // visible and only those may be drawn.
    list->SetBounds(0, 0, 50, 4 + 10 * 3);
    list->SetItemHeight(10);
    list->SetStyle(lbOwnerDrawFixed);
    for (int i = 0; i < 5; ++i) list->Items()->Add(QString::number(i));
    list->SetTopIndex(1);
    list->SetItemIndex(2);
    // Records each call and also fills the row through the list's canvas, so the test checks both
    // the arguments and that the drawing lands in the right place. Colours are written with red in
    // the lowest byte: 0x0000FF is red.
    struct TDrawn {
        TListBox* list;
        std::vector<std::tuple<int, TRect, TOwnerDrawState>> seen;
        void Draw(TWinControl*, int index, TRect rect, TOwnerDrawState state) {
            seen.emplace_back(index, rect, state);
            list->Canvas()->Brush().SetColor(index == 2 ? 0x0000FF : 0x00FF00);
            list->Canvas()->FillRect(rect);
        }
    } drawn{list, {}};
    list->OnDrawItem = TDrawItemEvent(&drawn, &TDrawn::Draw);
    TPixels pixels(50, 34);
    PaintInto(*list, pixels);
    // The entries are indexed below, so a wrong count has to end the test here.
    ASSERT_EQ(drawn.seen.size(), 3u);
    EXPECT_EQ(std::get<0>(drawn.seen[1]), 2);
    // Item 2 is the second visible row: it starts at 2 + 10 = 12, ends at 22 and lies inside the
    // edge on both sides.
    EXPECT_EQ(Edges(std::get<1>(drawn.seen[1])), Edges(Rect(2, 12, list->ClientWidth() - 2, 22)));
    EXPECT_EQ(std::get<2>(drawn.seen[1]), TOwnerDrawState(odSelected));
    // The first point lies in the row of item 2, the second in that of item 1, and the corner
    // shows that the list paints its own edge outside the owner-drawn rows.
    EXPECT_EQ(pixels.At(5, 15), RGB(255, 0, 0));
    EXPECT_EQ(pixels.At(5, 5), RGB(0, 255, 0));
    EXPECT_EQ(pixels.At(0, 0), kShadow);
}

// Rows wider than the list box (ScrollWidth) bring the horizontal bar, whose scroll codes move the
// rows sideways within 0 .. ScrollWidth - the rows' width; rows that fit need no bar.
TEST_F(StockEditsTest, ListBoxScrollsItsRowsSidewaysOverScrollWidth) {
    TTestForm form;
    auto* list = new TListBox(&form);
    list->SetParent(&form);
    list->SetBounds(0, 0, 100, 60);
    for (int i = 0; i < 2; ++i) list->Items()->Add(QString::number(i));
    list->SetScrollWidth(96);  // the rows' width: 100 less the 2-pixel edge on both sides
    EXPECT_FALSE(list->ScrollBarVisible(SB_HORZ));
    list->SetScrollWidth(200);
    ASSERT_TRUE(list->ScrollBarVisible(SB_HORZ));
    // The bar takes 16 pixels off the client height, so fewer rows fit while it is shown.
    EXPECT_EQ(list->ClientHeight(), 60 - 16);
    // The maximum is inclusive, hence 199 for a width of 200. The last position is 199 - 96 + 1 =
    // 104, the same as 200 - 96.
    const SCROLLINFO info = list->ScrollInfo(SB_HORZ);
    EXPECT_EQ(info.nMax, 199);
    EXPECT_EQ(info.nPage, 96u);
    // Each step starts from the position the step before it left. A line is 8 pixels and a page
    // the 96 visible ones: 0, 8, then 104, where another line right changes nothing, and from 50 a
    // page left stops at 0. The position counts only for the thumb codes.
    const struct {
        int code;
        int position;
        int expected;
    } steps[] = {{SB_LINEDOWN, 0, 8}, {SB_PAGEDOWN, 0, 104},    {SB_LINEDOWN, 0, 104},
                 {SB_LINEUP, 0, 96},  {SB_THUMBTRACK, 50, 50},  {SB_PAGEUP, 0, 0},
                 {SB_BOTTOM, 0, 104}, {SB_THUMBPOSITION, 7, 7}, {SB_TOP, 0, 0}};
    for (const auto& step : steps) {
        list->Perform(WM_HSCROLL, MAKEWPARAM(step.code, step.position), 0);
        EXPECT_EQ(list->ScrollLeft(), step.expected) << step.code;
        EXPECT_EQ(list->ScrollInfo(SB_HORZ).nPos, step.expected) << step.code;
        // Scrolling shifts the item rectangles too, so their left edge becomes negative once the
        // rows have moved more than 2 pixels.
        EXPECT_EQ(list->ItemRect(0).left, 2 - step.expected) << step.code;
    }
    // Scrolls to 96 first, so the return to 0 below comes from the new width and not from a list
    // that had not moved.
    list->Perform(WM_HSCROLL, MAKEWPARAM(SB_PAGEDOWN, 0), 0);
    list->SetScrollWidth(-5);
    EXPECT_EQ(list->ScrollWidth(), 0);
    EXPECT_EQ(list->ScrollLeft(), 0);
    EXPECT_FALSE(list->ScrollBarVisible(SB_HORZ));
    EXPECT_EQ(list->ClientHeight(), 60);
}

TEST_F(StockEditsTest, ComboBoxItemsIndexAndStyles) {
    TTestForm form;
    auto* combo = new TComboBox(&form);
    combo->SetParent(&form);
    TChanges changes;
    combo->OnChange = TNotifyEvent(&changes, &TChanges::Changed);
    form.Show();
    for (const char* text : {"red", "green", "blue"}) combo->Items()->Add(text);
    combo->SetItemIndex(1);
    EXPECT_EQ(combo->Text(), "green");
    // An index past the end deselects and also empties the text, although "green" was shown
    // before.
    combo->SetItemIndex(7);
    EXPECT_EQ(combo->ItemIndex(), -1);
    EXPECT_EQ(combo->Text(), "");
    combo->SetText("anything");
    EXPECT_EQ(combo->Editor()->currentText(), "anything");
    EXPECT_TRUE(changes.texts.empty()) << "the program's changes fire no OnChange";

    // In this style the text must be one of the items. The match ignores case and takes the item's
    // own spelling, so "BLUE" shows as "blue", and a text that matches no item deselects.
    combo->SetStyle(csDropDownList);
    combo->SetText("BLUE");
    EXPECT_EQ(combo->ItemIndex(), 2);
    EXPECT_EQ(combo->Text(), "blue");
    combo->SetText("purple");
    EXPECT_EQ(combo->ItemIndex(), -1);

    combo->SetSorted(true);
    EXPECT_EQ(ItemsOf(*combo->Items()), (std::vector<QString>{"blue", "green", "red"}));
    // Later additions keep the order too: "cyan" goes between "blue" and "green", at index 1.
    combo->Items()->Add("cyan");
    EXPECT_EQ(combo->Items()->Get(1), "cyan");
    EXPECT_THROW(combo->Items()->Delete(9), EListError);

    // The user picking an item fires OnChange.
    combo->SetItemIndex(0);
    Type(combo->Editor(), Qt::Key_Down);
    EXPECT_EQ(combo->ItemIndex(), 1);
    // One entry for the whole test: the index set just before the key came from the program, so
    // only the move from "blue" to "cyan" is recorded.
    EXPECT_EQ(changes.texts, (std::vector<QString>{"cyan"}));
}

TEST_F(StockEditsTest, ComboBoxTypingFiresOnChange) {
    TTestForm form;
    auto* combo = new TComboBox(&form);
    combo->SetParent(&form);
    TChanges changes;
    combo->OnChange = TNotifyEvent(&changes, &TChanges::Changed);
    form.Show();
    // The keys go to the combo box widget itself, and each one that changes the text must fire one
    // event carrying the new text.
    Type(combo->Editor(), Qt::Key_H, "h");
    Type(combo->Editor(), Qt::Key_I, "i");
    EXPECT_EQ(combo->Text(), "hi");
    EXPECT_EQ(changes.texts, (std::vector<QString>{"h", "hi"}));
}

}  // namespace

namespace {

TEST_F(StockEditsTest, EditsDrawTheSunkenEdgeAndShowTheControlsColours) {
    // Shadow over dark shadow at the top left, white over light grey at the bottom right; the
    // editor inside the edge, or over the whole control without a border.
    const COLORREF shadow = RGB(128, 128, 128), dark = RGB(64, 64, 64);
    const COLORREF white = RGB(255, 255, 255), light = RGB(212, 208, 200);
    TTestForm form;
    auto* edit = new TEdit(&form);
    auto* memo = new TMemo(&form);
    for (TWinControl* control : std::initializer_list<TWinControl*>{edit, memo}) {
        control->SetParent(&form);
        control->SetBounds(0, 0, 60, 30);
    }
    const std::vector<std::pair<TWinControl*, QWidget*>> editors = {{edit, edit->Editor()},
                                                                    {memo, memo->Editor()}};
    for (const auto& [control, editor] : editors) {
        // Names the control's class in any failure inside the loop, since both controls run
        // through the same expectations.
        SCOPED_TRACE(control->metaObject()->className());
        TPixels pixels(60, 30);
        PaintInto(*control, pixels);
        EXPECT_EQ(pixels.At(0, 0), shadow);
        EXPECT_EQ(pixels.At(1, 1), dark);
        EXPECT_EQ(pixels.At(59, 29), white);
        EXPECT_EQ(pixels.At(58, 28), light);
        // The edge takes 2 pixels on each side, which leaves 56 by 26 of the 60 by 30 control.
        EXPECT_EQ(editor->geometry(), QRect(2, 2, 56, 26));

        // Setting the border by property name works through the common base pointer for both
        // classes. The result is asserted because setProperty returns false when no such property
        // is declared.
        ASSERT_TRUE(control->setProperty("BorderStyle", QVariant::fromValue(bsNone)));
        EXPECT_EQ(editor->geometry(), QRect(0, 0, 60, 30));
        TPixels plain(60, 30);
        PaintInto(*control, plain);
        EXPECT_EQ(plain.At(0, 0), white);  // clWindow

        // The control's colour must reach the editor as its palette's base and the font's colour
        // as its text colour, since the editor does its own painting.
        control->SetColor(clYellow);
        control->Font()->SetColor(clRed);
        EXPECT_EQ(editor->palette().color(QPalette::Base), QColor(255, 255, 0));
        EXPECT_EQ(editor->palette().color(QPalette::Text), QColor(255, 0, 0));
    }
}

}  // namespace
