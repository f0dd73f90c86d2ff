// The user-interface state of top-level windows: focus rectangles and accelerator underlines
// start hidden, keys show them, and changes travel up to the top-level window and down its tree.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <string>
#include <vector>

#include "vcl/Controls.h"
#include "vcltest/WidgetTest.h"

namespace {

using KeyboardCuesTest = vcltest::WidgetTest;

// One logged message. It leaves out lParam, so the comparisons here say nothing about that value.
struct Heard {
    std::string who;
    UINT message;
    WPARAM wParam;
    bool operator==(const Heard&) const = default;
};

void PrintTo(const Heard& heard, std::ostream* out) {
    *out << heard.who << " 0x" << std::hex << heard.message << " w=0x" << heard.wParam << std::dec;
}

// Records the user-interface state messages that reach it.
template <class Base>
class TListening : public Base {
public:
    // The parent serves as owner too. It is null for the form, which then stays without a parent.
    TListening(TWinControl* parent, std::vector<Heard>& log, const char* name)
        : Base(parent), m_log(log) {
        this->SetName(name);
        if (parent) this->SetParent(parent);
    }
    // Logs before the base acts. A change that the base hands up to the parent is therefore logged
    // from the inside out: edit, panel, form.
    void WndProc(TMessage& message) override {
        if (message.Msg == WM_CHANGEUISTATE || message.Msg == WM_UPDATEUISTATE)
            m_log.push_back({this->Name().toStdString(), message.Msg, message.WParam});
        Base::WndProc(message);
    }

private:
    std::vector<Heard>& m_log;
};

class TTopLevel : public TListening<TWinControl> {
public:
    using TListening::TListening;

protected:
    bool ShowsWithoutParent() const override { return true; }
};

// The log is declared first so that it outlives the controls that refer to it. The form holds the
// panel, and the panel holds both the edit and the label, which gives a change two levels to
// climb.
struct Tree {
    std::vector<Heard> log;
    TTopLevel form{nullptr, log, "form"};
    TListening<TWinControl>* panel = new TListening<TWinControl>(&form, log, "panel");
    TListening<TWinControl>* edit = new TListening<TWinControl>(panel, log, "edit");
    TListening<TGraphicControl>* label = new TListening<TGraphicControl>(panel, log, "label");

    Tree() {
        form.SetBounds(0, 0, 200, 100);
        panel->SetBounds(0, 0, 100, 100);
        edit->SetBounds(10, 10, 50, 20);
        form.Show();
    }
    // Returns the hiding flags, so a set bit means that the cue is not shown and 0 means that both
    // are visible.
    LRESULT State(TWinControl* control) {
        return SendMessage(control->Handle(), WM_QUERYUISTATE, 0, 0);
    }
    // Sends the change from the innermost control and lets it climb to the form. The log is
    // cleared afterwards so that these messages do not mix with those of the test.
    void Hide() {
        SendMessage(edit->Handle(), WM_CHANGEUISTATE,
                    MAKEWPARAM(UIS_SET, UISF_HIDEFOCUS | UISF_HIDEACCEL), 0);
        log.clear();
    }
};

void Press(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(widget, &event);
}

TEST_F(KeyboardCuesTest, CuesStartHiddenAndEveryControlAnswersItsTopLevelWindowsState) {
    Tree tree;
    for (TWinControl* control : std::vector<TWinControl*>{&tree.form, tree.panel, tree.edit})
        EXPECT_EQ(tree.State(control), UISF_HIDEFOCUS | UISF_HIDEACCEL);
}

TEST_F(KeyboardCuesTest, AChangeGoesUpToTheTopLevelWindowWhichUpdatesItsWholeTree) {
    Tree tree;
    // The low word is the action and the high word the flags. Clearing UISF_HIDEFOCUS takes away
    // the hiding, so it makes focus rectangles visible and leaves accelerators as they were.
    const WPARAM showFocus = MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS);
    SendMessage(tree.edit->Handle(), WM_CHANGEUISTATE, showFocus, 0);
    const std::vector<Heard> expected = {
        {"edit", WM_CHANGEUISTATE, showFocus},  {"panel", WM_CHANGEUISTATE, showFocus},
        {"form", WM_CHANGEUISTATE, showFocus},  {"form", WM_UPDATEUISTATE, showFocus},
        {"panel", WM_UPDATEUISTATE, showFocus}, {"label", WM_UPDATEUISTATE, showFocus},
        {"edit", WM_UPDATEUISTATE, showFocus},  // child order: windowless controls first
    };
    EXPECT_EQ(tree.log, expected);
    EXPECT_EQ(tree.State(tree.edit), UISF_HIDEACCEL);

    // A change that changes nothing goes no further down.
    tree.log.clear();
    // The two entries are the change request at the panel and at the form. No WM_UPDATEUISTATE
    // follows, because the focus flag was already clear.
    SendMessage(tree.panel->Handle(), WM_CHANGEUISTATE, showFocus, 0);
    EXPECT_EQ(tree.log.size(), 2u);

    // Another top-level window keeps its own state.
    Tree other;
    EXPECT_EQ(other.State(other.edit), UISF_HIDEFOCUS | UISF_HIDEACCEL);
    EXPECT_EQ(tree.State(&tree.form), UISF_HIDEACCEL);
}

TEST_F(KeyboardCuesTest, TabAndArrowsShowFocusRectanglesAndAltShowsBoth) {
    struct KeyCase {
        int key;
        Qt::KeyboardModifiers modifiers;
        LRESULT state;
    };
    // Each state is what remains after starting with both flags set. Tab clears the focus flag and
    // leaves UISF_HIDEACCEL, Alt clears both and leaves 0, and a letter or Enter clears nothing.
    const KeyCase cases[] = {
        {Qt::Key_Tab, Qt::NoModifier, UISF_HIDEACCEL},
        {Qt::Key_Backtab, Qt::ShiftModifier, UISF_HIDEACCEL},
        {Qt::Key_Left, Qt::NoModifier, UISF_HIDEACCEL},
        {Qt::Key_Right, Qt::NoModifier, UISF_HIDEACCEL},
        {Qt::Key_Up, Qt::NoModifier, UISF_HIDEACCEL},
        {Qt::Key_Down, Qt::NoModifier, UISF_HIDEACCEL},
        {Qt::Key_Alt, Qt::AltModifier, 0},
        {Qt::Key_A, Qt::NoModifier, UISF_HIDEFOCUS | UISF_HIDEACCEL},
        {Qt::Key_Return, Qt::NoModifier, UISF_HIDEFOCUS | UISF_HIDEACCEL},
    };
    Tree tree;
    for (const KeyCase& key : cases) {
        SCOPED_TRACE(key.key);
        // Without this reset, the flag cleared by Tab would still be clear in the later cases, and
        // those that expect both flags would fail.
        tree.Hide();
        Press(tree.edit, key.key, key.modifiers);
        EXPECT_EQ(tree.State(&tree.form), key.state);
    }
}

TEST_F(KeyboardCuesTest, InitializeHidesCuesAfterTheMouseAndShowsThemAfterTheKeyboard) {
    Tree tree;
    const WPARAM initialize = MAKEWPARAM(UIS_INITIALIZE, UISF_HIDEFOCUS | UISF_HIDEACCEL);
    // A letter changes no cue by itself, as the table above shows, but it makes the keyboard the
    // last input used. That is what UIS_INITIALIZE goes by when it clears both flags.
    Press(tree.edit, Qt::Key_A);
    SendMessage(tree.edit->Handle(), WM_CHANGEUISTATE, initialize, 0);
    EXPECT_EQ(tree.State(&tree.form), 0);

    QMouseEvent click(QEvent::MouseButtonPress, QPointF(5, 5),
                      tree.edit->mapToGlobal(QPointF(5, 5)), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(tree.edit, &click);
    // The press has no release, so the capture is dropped by hand. The mouse still counts as the
    // last input, and the same request now sets both flags.
    SetCaptureControl(nullptr);
    SendMessage(tree.edit->Handle(), WM_CHANGEUISTATE, initialize, 0);
    EXPECT_EQ(tree.State(&tree.form), UISF_HIDEFOCUS | UISF_HIDEACCEL);
}

}  // namespace
