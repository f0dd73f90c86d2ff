// The one-line fields: where the editor and the button lie for each border, the button's press,
// leave, return and release (also in ButtonMode and by Alt+Down), digits only, the height rule,
// the skinned look (the frame showing through the editor's base, opaque while focused; the
// frame's and button's states), the classic look without an item, and fields made by form files.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "DialogsFixture.h"
#include "StockTestSupport.h"
#include "kqcontrols/KQButtonEdit.h"
#include "kqcontrols/KQCommon.h"
#include "kqcontrols/KQControlClasses.h"
#include "kqcontrols/KQEdit.h"
#include "kqcontrols/KQSkinItems.h"
#include "kqcontrols/XMLReader.h"
#include "testsupport/ScratchFolder.h"

namespace dialogstest {
namespace {

using stocktest::Edges;
using stocktest::SendMouse;
using stocktest::TPixels;
using stocktest::TTestForm;

// The expected rectangles, the mouse positions and the pictures below are worked out for a field
// of this size. Changing it means working them out again.
constexpr int kWidth = 100;
constexpr int kHeight = 24;

class EditsTest : public DialogsTest {
protected:
    // A form colour that stands apart from the window colour and the classic greys, so form
    // background showing inside a field gives a wrong pixel.
    EditsTest() { form.SetColor(clYellow); }

    // The form owns the field. Tests that make several in a loop delete each one themselves, as
    // all are placed at the same spot.
    template <class T>
    T* Make() {
        auto* edit = new T(&form);
        edit->SetParent(&form);
        edit->SetBounds(10, 10, kWidth, kHeight);
        return edit;
    }

    // The window is shown and activated before the control asks for the focus, and events are
    // processed after each stage so that the change has taken place when it is checked. It returns
    // nothing because ASSERT_TRUE can be used only in a void function.
    void ShowAndFocus(TWinControl& control) {
        form.Show();
        form.activateWindow();
        QApplication::processEvents();
        control.SetFocus();
        QApplication::processEvents();
        ASSERT_TRUE(control.Focused());
    }

    TTestForm form{300, 100};
};

// What a button edit's button (and the field's own OnClick) did, in order.
struct TButtonLog {
    // The order matters as much as the content: the tests compare the whole list, so an extra,
    // missing or swapped event fails.
    std::vector<std::string> events;
    // Position of the latest button press, in screen coordinates as the event reports it.
    std::array<int, 2> downAt{};
    void Click(TObject*) { events.push_back("click"); }
    void FieldClick(TObject*) { events.push_back("field click"); }
    // A wrong button or an unexpected shift state is logged as "down?", which matches no expected
    // list. The tables therefore check these arguments without a column for them.
    void Down(TObject*, TMouseButton button, TShiftState shift, int x, int y) {
        events.push_back(button == mbLeft && shift == 0 ? "down" : "down?");
        downAt = {x, y};
    }
    void Up(TObject*, TMouseButton button, TShiftState shift, int, int) {
        events.push_back(button == mbLeft && shift == 0 ? "up" : "up?");
    }
    // The events keep a pointer to this log, so it has to live as long as the field can still fire
    // them.
    void Attach(TKQCustomButtonEdit& edit) {
        edit.OnButtonClick = TNotifyEvent(this, &TButtonLog::Click);
        edit.OnClick = TNotifyEvent(this, &TButtonLog::FieldClick);
        edit.OnButtonMouseDown = TMouseEvent(this, &TButtonLog::Down);
        edit.OnButtonMouseUp = TMouseEvent(this, &TButtonLog::Up);
    }
};

TEST_F(EditsTest, TheBorderAndTheButtonDecideWhereTheEditorLies) {
    struct Case {
        std::string name;
        TFormBorderStyle style;
        bool ctl3D;
        int buttonWidth;  // 0: a TKQEdit
        int offset;
        QRect editor;
        std::array<int, 4> button;
    };
    // The editor loses the border offset on both sides and the button's width: 100 - 2 * 2 - 20 =
    // 76 in 3D, 100 - 2 * 1 - 20 = 78 when flat. The button rectangle starts two pixels after the
    // editor ends: with a width of 30 the editor ends at 2 + 66 = 68 and the button starts at 70.
    // Editor boxes are position and size, button boxes are edges.
    const std::vector<Case> cases = {
        {"edit, 3D", bsSingle, true, 0, 2, {2, 2, 96, 20}, {}},
        {"edit, flat", bsSingle, false, 0, 1, {1, 1, 98, 22}, {}},
        {"edit, no border", bsNone, true, 0, 0, {0, 0, 100, 24}, {}},
        {"button edit, 3D", bsSingle, true, 20, 2, {2, 2, 76, 20}, {80, 2, 98, 22}},
        {"button edit, 3D, 30 wide", bsSingle, true, 30, 2, {2, 2, 66, 20}, {70, 2, 98, 22}},
        {"button edit, flat", bsSingle, false, 20, 1, {1, 1, 78, 22}, {81, 2, 98, 22}},
        {"button edit, no border", bsNone, true, 20, 0, {0, 0, 80, 24}, {82, 1, 99, 23}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both pointers name the same object for a button edit. For a plain TKQEdit buttonEdit
        // stays null, and the button checks are skipped.
        TKQCustomEdit* edit = nullptr;
        TKQButtonEdit* buttonEdit = nullptr;
        if (c.buttonWidth) {
            edit = buttonEdit = Make<TKQButtonEdit>();
            buttonEdit->SetButtonWidth(c.buttonWidth);
        } else {
            edit = Make<TKQEdit>();
        }
        // The border and Ctl3D are set after the field has its size, so the editor and the button
        // must be laid out again by the setters.
        edit->SetBorderStyle(c.style);
        edit->SetCtl3D(c.ctl3D);
        EXPECT_EQ(edit->BorderOffset(), c.offset);
        EXPECT_EQ(edit->Editor()->geometry(), c.editor);
        if (buttonEdit) {
            EXPECT_EQ(Edges(buttonEdit->GetButtonRect()), c.button);
            const QPoint origin = buttonEdit->ClientToScreen(QPoint(0, 0));
            // With true the rectangle comes in screen coordinates, which is the client rectangle
            // moved by the screen position of the field's corner.
            EXPECT_EQ(Edges(buttonEdit->GetButtonRect(true)),
                      (std::array<int, 4>{c.button[0] + origin.x(), c.button[1] + origin.y(),
                                          c.button[2] + origin.x(), c.button[3] + origin.y()}));
        }
        delete edit;
    }
}

// Mouse steps over a 100 x 24 button edit whose button covers (80, 2)-(98, 22).
struct TMouseStep {
    // One event as Qt would deliver it. buttons holds what is down during the event: a drag is a
    // move with LeftButton, a release of the last button has NoButton.
    QEvent::Type type;
    QPoint at;
    Qt::MouseButtons buttons;
};
// 88 lies between the button's edges 80 and 98, 30 lies in the editor, and 150 is beyond the
// field's width of 100.
const QPoint kOnButton(88, 12);
const QPoint kOnText(30, 12);
const QPoint kOutside(150, 12);
const TMouseStep kMoveToButton{QEvent::MouseMove, kOnButton, Qt::NoButton};
const TMouseStep kPressButton{QEvent::MouseButtonPress, kOnButton, Qt::LeftButton};
const TMouseStep kReleaseButton{QEvent::MouseButtonRelease, kOnButton, Qt::NoButton};
const TMouseStep kDragOut{QEvent::MouseMove, kOutside, Qt::LeftButton};
const TMouseStep kReleaseOutside{QEvent::MouseButtonRelease, kOutside, Qt::NoButton};

TEST_F(EditsTest, TheButtonClicksOnlyOnAReleaseOverIt) {
    struct Case {
        std::string name;
        bool buttonMode;
        std::vector<TMouseStep> steps;
        std::vector<std::string> events;
        // This and hot are the states after the last step, not during the sequence.
        bool pressed;
        bool hot;
    };
    // A click needs the press and the release over the button, and then comes between "down" and
    // "up". Leaving the field with the mouse down keeps the press pending, even when the mouse is
    // released outside. The next move over the button settles it: with no button held the press is
    // dropped, with the left button still held it goes on and the release clicks. In button mode
    // the text area counts as the button, so no "field click" appears.
    const std::vector<Case> cases = {
        {"click",
         false,
         {kMoveToButton, kPressButton, kReleaseButton},
         {"down", "click", "up"},
         false,
         true},
        {"released over the text",
         false,
         {kMoveToButton,
          kPressButton,
          {QEvent::MouseMove, kOnText, Qt::LeftButton},
          {QEvent::MouseButtonRelease, kOnText, Qt::NoButton}},
         {"down"},
         false,
         false},
        {"released outside",
         false,
         {kMoveToButton, kPressButton, kDragOut, kReleaseOutside},
         {"down"},
         true,
         false},
        {"released outside, back with the button up",
         false,
         {kMoveToButton, kPressButton, kDragOut, kReleaseOutside, kMoveToButton},
         {"down"},
         false,
         true},
        {"back with the left button down, released over it",
         false,
         {kMoveToButton,
          kPressButton,
          kDragOut,
          {QEvent::MouseMove, kOnButton, Qt::LeftButton},
          kReleaseButton},
         {"down", "click", "up"},
         false,
         true},
        {"a press on the text is the editor's",
         false,
         {{QEvent::MouseButtonPress, kOnText, Qt::LeftButton},
          {QEvent::MouseButtonRelease, kOnText, Qt::NoButton}},
         {"field click"},
         false,
         false},
        {"button mode: a click on the text",
         true,
         {{QEvent::MouseMove, kOnText, Qt::NoButton},
          {QEvent::MouseButtonPress, kOnText, Qt::LeftButton},
          {QEvent::MouseButtonRelease, kOnText, Qt::NoButton}},
         {"down", "click", "up"},
         false,
         true},
        {"button mode: released outside",
         true,
         {{QEvent::MouseButtonPress, kOnText, Qt::LeftButton}, kDragOut, kReleaseOutside},
         {"down"},
         true,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new field for every case, since some cases end with the button still pressed.
        auto* edit = Make<TKQButtonEdit>();
        edit->SetButtonMode(c.buttonMode);
        TButtonLog log;
        log.Attach(*edit);
        // The events go to the field itself, also for positions over the text.
        for (const TMouseStep& step : c.steps) SendMouse(edit, step.type, step.at, step.buttons);
        EXPECT_EQ(log.events, c.events);
        EXPECT_EQ(edit->ButtonPressed(), c.pressed);
        EXPECT_EQ(edit->ButtonHot(), c.hot);
        // In ButtonMode a press of the field is the field's press too.
        EXPECT_EQ(edit->MouseDownInClient(), c.buttonMode && c.pressed);
        // Finds the first press of the case and compares its screen position with the logged one.
        // Cases that log no "down" first are passed over, because downAt was not set in them.
        for (const TMouseStep& step : c.steps) {
            if (step.type != QEvent::MouseButtonPress || c.events.empty() ||
                c.events.front() != "down")
                continue;
            const QPoint screen = edit->ClientToScreen(step.at);
            EXPECT_EQ(log.downAt, (std::array<int, 2>{screen.x(), screen.y()}));
            break;
        }
        delete edit;
    }
}

TEST_F(EditsTest, ButtonModeMakesTheWholeFieldTheButton) {
    auto* edit = Make<TKQButtonEdit>();
    EXPECT_FALSE(edit->CaretHidden());
    edit->SetButtonMode(true);
    EXPECT_TRUE(edit->Editor()->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(edit->CaretHidden());
    ShowAndFocus(*edit);
    // Focused in the button look the frame still shows through, with a dotted focus rectangle
    // round the editor while focus cues show.
    EXPECT_TRUE(edit->EditorSeeThrough());
    // Counts the black pixels in the editor's top row, where the focus rectangle's upper side
    // lies. The field is painted anew on each call, so the count follows the current cue state.
    const auto blackOnEditorTop = [&] {
        TPixels pixels(kWidth, kHeight);
        edit->PaintTo(pixels.DC(), 0, 0);
        const QRect editor = edit->Editor()->geometry();
        int black = 0;
        for (int x = editor.left(); x <= editor.right(); ++x)
            black += pixels.At(x, editor.top()) == RGB(0, 0, 0);
        return black;
    };
    // UIS_CLEAR removes the hide-focus flag and so turns the cues on; UIS_SET below turns them
    // off. The message goes to the form, and the field has to follow its state.
    form.Perform(WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
    // The line is dotted, so the check asks for a fair number of black pixels and not for a full
    // row.
    EXPECT_GT(blackOnEditorTop(), 10);
    form.Perform(WM_CHANGEUISTATE, MAKEWPARAM(UIS_SET, UISF_HIDEFOCUS), 0);
    EXPECT_EQ(blackOnEditorTop(), 0);
    // Off again: the editor takes the mouse; the button look stays.
    edit->SetButtonMode(false);
    EXPECT_FALSE(edit->Editor()->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(edit->CaretHidden());
}

TEST_F(EditsTest, AltUpAndAltDownClickTheButton) {
    auto* edit = Make<TKQButtonEdit>();
    ShowAndFocus(*edit);
    TButtonLog log;
    log.Attach(*edit);
    stocktest::SendKey(edit->Editor(), QEvent::KeyPress, Qt::Key_Down, {}, Qt::AltModifier);
    stocktest::SendKey(edit->Editor(), QEvent::KeyPress, Qt::Key_Down);
    stocktest::SendKey(edit->Editor(), QEvent::KeyPress, Qt::Key_Up, {}, Qt::AltModifier);
    // Three keys give two clicks: Down without Alt does nothing. The keyboard gives no "down" or
    // "up", as those belong to the mouse.
    EXPECT_EQ(log.events, (std::vector<std::string>{"click", "click"}));
}

TEST_F(EditsTest, NumberOnlyTakesDigitsTypedOrPasted) {
    auto* edit = Make<TKQEdit>();
    // setProperty returns true only for a property the class declares, so this also proves that
    // NumberOnly can be reached by name.
    ASSERT_TRUE(edit->setProperty("NumberOnly", true));
    EXPECT_TRUE(edit->NumberOnly());
    // The key code is the same for all three; the text decides what is typed. The "a" is refused,
    // which leaves "42".
    for (const char* key : {"4", "a", "2"}) stocktest::Type(edit->Editor(), Qt::Key_A, key);
    EXPECT_EQ(edit->Text(), "42");
    // A clip with a wrong character is refused as a whole. If "x7" were stripped to its digit, the
    // text would end up as "4277" and not "427".
    for (const char* clip : {"x7", "7"}) {
        QApplication::clipboard()->setText(QString::fromLatin1(clip));
        edit->Editor()->paste();
    }
    EXPECT_EQ(edit->Text(), "427");
}

// A key rule as the output page's boxes have: it sees every typed character and refuses all
// but letters, digits, the blank and Backspace.
struct TKeyRule {
    // Filled before the rule decides, so refused characters are recorded too.
    std::vector<char16_t> seen;
    void KeyPress(TObject*, char16_t& key) {
        seen.push_back(key);
        const bool letter = (key >= u'a' && key <= u'z') || (key >= u'A' && key <= u'Z');
        const bool digit = key >= u'0' && key <= u'9';
        // Setting the key to 0 is how a handler refuses a character. Backspace is let through so
        // that deleting still works.
        if (!letter && !digit && key != u' ' && key != u'\b') key = 0;
    }
};

// A key press as the X server gives it: a Ctrl chord on a letter carries the letter's control
// character as its text (Ctrl+A types "\x01").
void Press(QWidget* widget, int key, Qt::KeyboardModifiers modifiers) {
    QString text;
    // Ctrl+A becomes character 1 and Ctrl+X becomes 24. Without this text the test could not
    // notice a field that hands such control characters to the key rule.
    if ((modifiers & Qt::ControlModifier) && key >= Qt::Key_A && key <= Qt::Key_Z)
        text = QString(QChar(key - Qt::Key_A + 1));
    stocktest::SendKey(widget, QEvent::KeyPress, key, text, modifiers);
    stocktest::SendKey(widget, QEvent::KeyRelease, key, text, modifiers);
}

TEST_F(EditsTest, EditingChordsDoWhatTheyDoInAPlainLineEditAndTypeNothing) {
    struct Step {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
    };
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    // The steps build on each other. From the end of "My DVD 2024", two Shift+Left select "24",
    // which Ctrl+C copies. Shift+Home then stretches the selection from the same anchor over the
    // whole text, Ctrl+X empties the field, and the pastes work with what was cut. Moving or
    // removing a step changes the meaning of the later ones.
    const std::vector<Step> steps = {
        {"Shift+Left", Qt::Key_Left, shift},
        {"Shift+Left", Qt::Key_Left, shift},
        {"Ctrl+C", Qt::Key_C, ctrl},
        {"Shift+Home", Qt::Key_Home, shift},
        {"Ctrl+X", Qt::Key_X, ctrl},
        {"Ctrl+V", Qt::Key_V, ctrl},
        {"Ctrl+V", Qt::Key_V, ctrl},
        {"Ctrl+Z", Qt::Key_Z, ctrl},
        {"Ctrl+A", Qt::Key_A, ctrl},
        {"Shift+Right", Qt::Key_Right, shift},
        {"Ctrl+Shift+Left", Qt::Key_Left, ctrl | shift},
        {"Ctrl+X", Qt::Key_X, ctrl},
        {"Ctrl+Z", Qt::Key_Z, ctrl},
        {"Ctrl+A", Qt::Key_A, ctrl},
        {"Shift+End", Qt::Key_End, shift},
    };
    // Factories, so that the same steps run on a field without a button and on one with it.
    const std::pair<const char*, std::function<TKQCustomEdit*()>> kinds[] = {
        {"TKQEdit", [this] { return Make<TKQEdit>(); }},
        {"TKQButtonEdit", [this] { return Make<TKQButtonEdit>(); }},
    };
    for (const auto& [kind, make] : kinds) {
        SCOPED_TRACE(kind);
        TKQCustomEdit* edit = make();
        TKeyRule rule;
        edit->OnKeyPress = TKeyPressEvent(&rule, &TKeyRule::KeyPress);
        // A line edit of Qt's own as the reference. The expected texts, selections and cursor
        // positions come from it and are not written down here.
        QLineEdit plain;
        for (QLineEdit* line : {edit->Editor(), &plain})
            line->setText(QStringLiteral("My DVD 2024"));
        QApplication::clipboard()->setText(QStringLiteral("pasted"));
        for (const Step& step : steps) {
            SCOPED_TRACE(step.name);
            // Both fields start the chord from the same clipboard.
            const QString clipboard = QApplication::clipboard()->text();
            Press(&plain, step.key, step.modifiers);
            // What the chord left on the clipboard in the plain edit, kept before the clipboard is
            // put back.
            const QString plainClipboard = QApplication::clipboard()->text();
            // Restores the clipboard from before the chord. Otherwise the field would find the
            // plain edit's result already there, and a Ctrl+C or Ctrl+X that copied nothing would
            // pass the check.
            QApplication::clipboard()->setText(clipboard);
            Press(edit->Editor(), step.key, step.modifiers);
            EXPECT_EQ(QApplication::clipboard()->text(), plainClipboard);
            EXPECT_EQ(edit->Text(), plain.text());
            EXPECT_EQ(edit->Editor()->selectedText(), plain.selectedText());
            EXPECT_EQ(edit->Editor()->cursorPosition(), plain.cursorPosition());
        }
        // The chords typed nothing: the rule saw no character of theirs.
        EXPECT_TRUE(rule.seen.empty()) << int(rule.seen.front());
        // Ordinary characters still meet the rule.
        edit->SelectAll();
        // With everything selected, "x" replaces the text, "#" reaches the rule but is refused,
        // and "7" is added, which leaves "x7".
        for (const char* key : {"x", "#", "7"}) stocktest::Type(edit->Editor(), Qt::Key_X, key);
        EXPECT_EQ(edit->Text(), QStringLiteral("x7"));
        EXPECT_EQ(rule.seen, (std::vector<char16_t>{u'x', u'#', u'7'}));
    }
}

// The text-metric height of a font, measured apart from the field.
int TextHeight(TFont* font) {
    const HDC dc = CreateCompatibleDC(nullptr);
    const HGDIOBJ previous = SelectObject(dc, font->Handle());
    TEXTMETRIC metrics{};
    GetTextMetrics(dc, &metrics);
    // The earlier object goes back into the context before the context is deleted, so the field's
    // font is no longer selected anywhere here.
    SelectObject(dc, previous);
    DeleteDC(dc);
    return metrics.tmHeight;
}

TEST_F(EditsTest, AutoSizeKeepsTheHeightAtTheTextHeightPlusEight) {
    auto* edit = Make<TKQEdit>();
    ASSERT_TRUE(edit->AutoSize());
    int previous = 0;
    // The sizes rise, and each height must exceed the one before. This catches a height that does
    // not follow the font even if the measured value were wrong in the same way.
    for (int size : {10, 14, 24}) {
        edit->Font()->SetSize(size);
        EXPECT_EQ(edit->Height(), TextHeight(edit->Font()) + 8) << size;
        EXPECT_GT(edit->Height(), previous) << size;
        previous = edit->Height();
    }
    edit->SetAutoSize(false);
    edit->Font()->SetSize(8);
    // previous still holds the height for size 24. With AutoSize off the smaller font must not
    // change it.
    EXPECT_EQ(edit->Height(), previous);
    // A field read from a form file takes the rule once it is loaded.
    edit->SetAutoSize(true);
    // A height that does not come from the rule, so the check after Loaded shows that loading
    // applies it.
    edit->SetHeight(60);
    edit->Loaded();
    EXPECT_EQ(edit->Height(), TextHeight(edit->Font()) + 8);
}

// The expected picture of a state drawn over a rectangle of a field-sized picture.
COLORREF StatePixel(TSkinItemPart* part, int state, const TRect& rect, QPoint at) {
    // Draws the state alone on a fresh picture of the field's size. The rectangle must be the one
    // the field itself uses, since the state is fitted to it and a pixel at the same point would
    // otherwise differ.
    TPixels pixels(kWidth, kHeight);
    part->GetState(state)->Draw(pixels.DC(), rect);
    return pixels.At(at.x(), at.y());
}

TEST_F(EditsTest, TheSkinnedFrameShowsThroughTheEditorUntilItIsFocused) {
    auto* edit = Make<TKQEdit>();
    ASSERT_NE(edit->SkinItem(), nullptr);
    TSkinItemPart* frame = edit->SkinParts().Frame;
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(edit->Transparent(), frame->IsTransparent());
    const TRect whole{0, 0, kWidth, kHeight};
    const QPoint centre(60, 12);  // in the editor, clear of the caret
    const QPoint border(50, 0);
    // Paints the whole field into a new picture and reads one pixel, so nothing from an earlier
    // state remains in it.
    const auto shows = [&](QPoint at) {
        TPixels pixels(kWidth, kHeight);
        edit->PaintTo(pixels.DC(), 0, 0);
        return pixels.At(at.x(), at.y());
    };
    EXPECT_TRUE(edit->EditorSeeThrough());
    // Zero alpha in the base colour is what lets the frame behind the editor show through.
    EXPECT_EQ(edit->Editor()->palette().color(QPalette::Base).alpha(), 0);
    EXPECT_EQ(shows(centre), StatePixel(frame, 0, whole, centre));
    EXPECT_EQ(shows(border), StatePixel(frame, 0, whole, border));

    ShowAndFocus(*edit);
    EXPECT_FALSE(edit->EditorSeeThrough());
    // With the focus the editor fills its own area with the window colour, while the border
    // outside it still shows the frame in state 0.
    EXPECT_EQ(shows(centre), ColorToRGB(clWindow));
    EXPECT_EQ(shows(border), StatePixel(frame, 0, whole, border));

    // Without the item the editor is the platform's, focused or not.
    edit->SetSkinName(QStringLiteral("NoSuchItem"));
    // An unknown item name gives no item, not an error. The field still has the focus here, and
    // its editor gets an opaque white base.
    EXPECT_EQ(edit->SkinItem(), nullptr);
    EXPECT_FALSE(edit->EditorSeeThrough());
    EXPECT_EQ(edit->Editor()->palette().color(QPalette::Base), QColor(Qt::white));
}

TEST_F(EditsTest, TheFrameAndTheButtonFollowTheMouse) {
    auto* edit = Make<TKQButtonEdit>();
    const TFieldSkinParts parts = edit->SkinParts();
    ASSERT_NE(parts.Frame, nullptr);
    ASSERT_NE(parts.Button, nullptr);
    const TRect whole{0, 0, kWidth, kHeight};
    const TRect button = edit->GetButtonRect();
    const QPoint border(40, 0);
    // Two pixels inside the button's left edge at half height. For the rectangle (80, 2)-(98, 22)
    // this is (82, 12).
    const QPoint face(button.left + 2, (button.top + button.bottom) / 2);
    struct Step {
        std::string name;
        std::function<void()> act;
        int frameState;
        int buttonState;
    };
    // The steps are cumulative: each starts with the mouse and the press as the one before left
    // them, so their order is part of the test. The frame and the button do not light up together:
    // moving from the text to the button takes the frame back to normal, and dragging out returns
    // the button to normal too.
    const std::vector<Step> steps = {
        {"idle", [] {}, kStateNormal, kStateNormal},
        {"over the text", [&] { SendMouse(edit, QEvent::MouseMove, kOnText, Qt::NoButton); },
         kStateHot, kStateNormal},
        {"pressed in the text",
         [&] { SendMouse(edit->Editor(), QEvent::MouseButtonPress, kOnText - QPoint(2, 2)); },
         kStatePressed, kStateNormal},
        {"released",
         [&] {
             // This event goes to the editor, whose corner lies at (2, 2) in the field, so the
             // point is given in its coordinates: (30, 12) becomes (28, 10).
             SendMouse(edit->Editor(), QEvent::MouseButtonRelease, kOnText - QPoint(2, 2),
                       Qt::NoButton);
         },
         kStateHot, kStateNormal},
        {"over the button", [&] { SendMouse(edit, kMoveToButton.type, kOnButton, Qt::NoButton); },
         kStateNormal, kStateHot},
        {"pressed on the button", [&] { SendMouse(edit, kPressButton.type, kOnButton); },
         kStateNormal, kStatePressed},
        {"dragged out", [&] { SendMouse(edit, kDragOut.type, kOutside); }, kStateNormal,
         kStateNormal},
        {"disabled", [&] { edit->SetEnabled(false); }, kStateDisabled, kStateDisabled},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        TPixels pixels(kWidth, kHeight);
        edit->PaintTo(pixels.DC(), 0, 0);
        // Both parts are compared after every step, also the one the step should leave alone.
        EXPECT_EQ(pixels.At(border.x(), border.y()),
                  StatePixel(parts.Frame, step.frameState, whole, border));
        EXPECT_EQ(pixels.At(face.x(), face.y()),
                  StatePixel(parts.Button, step.buttonState, button, face));
    }
    // The states the steps tell apart look different.
    EXPECT_NE(StatePixel(parts.Frame, kStateNormal, whole, border),
              StatePixel(parts.Frame, kStateHot, whole, border));
    EXPECT_NE(StatePixel(parts.Button, kStateHot, button, face),
              StatePixel(parts.Button, kStatePressed, button, face));
}

TEST_F(EditsTest, WithoutAnItemTheFieldHasTheClassicLook) {
    const COLORREF frame = ColorToRGB(clWindowFrame);
    struct Case {
        std::string name;
        bool ctl3D;
        TColor borderColor;
        COLORREF outer;  // (0, 12)
        COLORREF inner;  // (1, 12)
    };
    // In 3D the red border colour must not appear, as the sunken edge takes two pixels of its own
    // greys. A flat field has a single line in the border colour, and the next pixel is already
    // the window colour.
    const std::vector<Case> cases = {
        {"3D: the sunken edge", true, clRed, RGB(128, 128, 128), RGB(64, 64, 64)},
        {"flat: the border colour", false, clRed, RGB(255, 0, 0), ColorToRGB(clWindow)},
        {"flat, default colour", false, clWindowFrame, frame, ColorToRGB(clWindow)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* edit = Make<TKQButtonEdit>();
        edit->SetSkinName(QStringLiteral("NoSuchItem"));
        edit->SetCtl3D(c.ctl3D);
        edit->SetBorderColor(c.borderColor);
        edit->SetButtonCaption(QStringLiteral("..."));
        TPixels pixels(kWidth, kHeight);
        edit->PaintTo(pixels.DC(), 0, 0);
        EXPECT_EQ(pixels.At(0, 12), c.outer);
        EXPECT_EQ(pixels.At(1, 12), c.inner);
        // The classic push button one pixel inside the button rectangle: white at its top left.
        const TRect button = edit->GetButtonRect();
        TPixels expected(kWidth, kHeight);
        // Draws the same button on a separate picture as the reference, with the rectangle made
        // one pixel smaller on each side. The field has to put its own button at that inset.
        DrawPushButtonFrame(
            edit, expected.DC(),
            TRect{button.left + 1, button.top + 1, button.right - 1, button.bottom - 1}, false,
            false, false, false, false, true);
        EXPECT_EQ(pixels.At(button.left + 1, button.top + 1),
                  expected.At(button.left + 1, button.top + 1));
        // The left edge of the button rectangle lies outside the inset button, so the field's
        // window colour stays visible there.
        EXPECT_EQ(pixels.At(button.left, button.top + 2), ColorToRGB(clWindow));
        // The caption's dots lie on the button's middle row.
        int ink = 0;
        // Searches the button's face for black caption pixels. Keeping two pixels away from the
        // rectangle leaves out the outermost lines of the push button, which could otherwise be
        // counted as ink.
        for (int x = button.left + 2; x < button.right - 2; ++x)
            for (int y = button.top + 2; y < button.bottom - 2; ++y)
                ink += pixels.At(x, y) == RGB(0, 0, 0);
        EXPECT_GT(ink, 0);
        delete edit;
    }
}

TEST_F(EditsTest, AFormFileMakesTheFields) {
    // The classes must be registered before the file is read, because the reader finds them by the
    // names of the elements.
    RegisterControlClasses();
    testsupport::ScratchFolder folder;
    testsupport::WriteFileBytes(folder / "fields.xfm",
                                R"xfm(<xform><TForm Name="frmFields" Width="300" Height="200">
             <TKQEdit Name="edtCount" Left="8" Top="8" Width="120" Height="40"
                      NumberOnly="True" Alignment="taRightJustify" BorderColor="clRed"/>
             <TKQButtonEdit Name="beFolder" Left="8" Top="60" Width="200" Height="21"
                      SkinName="BtnEditText(2)" ButtonWidth="30" ButtonCaption="..."
                      ButtonMode="True"/>
           </TForm></xform>)xfm");
    TForm fields(nullptr);
    TComponent* root = &fields;
    ASSERT_TRUE(ReadXFormFile(QString::fromStdString((folder / "fields.xfm").string()), root));
    // The cast gives null both when the component is missing and when it is of another class; the
    // asserts below stop the test in either case.
    auto* edit = dynamic_cast<TKQEdit*>(fields.FindComponent(QStringLiteral("edtCount")));
    auto* buttonEdit =
        dynamic_cast<TKQButtonEdit*>(fields.FindComponent(QStringLiteral("beFolder")));
    ASSERT_NE(edit, nullptr);
    ASSERT_NE(buttonEdit, nullptr);
    EXPECT_TRUE(edit->NumberOnly());
    EXPECT_EQ(edit->Alignment(), taRightJustify);
    // The alignment has to reach the Qt editor as well. The mask drops the vertical flags, which
    // the file does not set.
    EXPECT_EQ(edit->Editor()->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_EQ(edit->BorderColor(), clRed);
    // The file gives this field no SkinName, so it keeps the default one and has nothing to store.
    EXPECT_FALSE(edit->IsSkinNameStored());
    // Loaded with AutoSize: the height rule, not the file's 40.
    EXPECT_EQ(edit->Height(), TextHeight(edit->Font()) + 8);
    // The file says "BtnEditText(2)"; the name reads back without the number in brackets. As it
    // was set by the file, it counts as stored.
    EXPECT_EQ(buttonEdit->SkinName(), "BtnEditText");
    EXPECT_TRUE(buttonEdit->IsSkinNameStored());
    EXPECT_EQ(buttonEdit->ButtonWidth(), 30);
    EXPECT_EQ(buttonEdit->ButtonCaption(), "...");
    EXPECT_TRUE(buttonEdit->ButtonMode());
    // The width of 200 less a border of 2 on both sides and the button's 30 leaves 166 for the
    // editor, so the ButtonWidth from the file has been applied to the layout.
    EXPECT_EQ(buttonEdit->Editor()->width(), buttonEdit->Width() - 2 * 2 - 30);
}

}  // namespace
}  // namespace dialogstest
