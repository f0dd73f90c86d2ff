// Key replay into a focused widget: the events each script element makes, in order, and the
// message boxes of bad scripts.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include "AppFixture.h"
#include "vcl/Handles.h"
#include "vcl/Messages.h"
#include "web/KQOleConsts.h"

namespace {

// Writes each key event it gets as "+key" (pressed) or "-key" (released); keys other than the
// modifiers carry the modifiers held ("S-", "C-", "A-") and their text in brackets.
class TKeyLog : public QWidget {
public:
    TKeyLog() { setFocusPolicy(Qt::StrongFocus); }
    QStringList events;

protected:
    void keyPressEvent(QKeyEvent* event) override { Record("+", event); }
    void keyReleaseEvent(QKeyEvent* event) override { Record("-", event); }

private:
    // Modifier marks come in the fixed order Shift, Ctrl, Alt, whatever order they went down in,
    // so "^%x" logs "+C-A-X".
    void Record(const QString& sign, const QKeyEvent* event) {
        const int key = event->key();
        // Modifier keys are logged bare, so the expected lists don't depend on whether a Shift
        // press already reports itself as held.
        if (key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt) {
            events << sign + QKeySequence(key).toString();
            return;
        }
        QString modifiers;
        if (event->modifiers() & Qt::ShiftModifier) modifiers += "S-";
        if (event->modifiers() & Qt::ControlModifier) modifiers += "C-";
        if (event->modifiers() & Qt::AltModifier) modifiers += "A-";
        QString text;
        // Control characters such as the carriage return of Enter are left out, which gives plain
        // "+Return"; a space counts as printable and gives "+Space[ ]".
        if (!event->text().isEmpty() && event->text()[0].isPrint())
            text = "[" + event->text() + "]";
        events << sign + modifiers + QKeySequence(key).toString() + text;
    }
};

class SendKeysTest : public vcltest::AppTest {
protected:
    SendKeysTest() {
        m_log.show();
        m_log.activateWindow();
        m_log.setFocus();
        // Key events go to the focus widget of the active window, so the log has to be both before
        // a script is replayed.
        QApplication::setActiveWindow(&m_log);
        // Answers every message box and keeps its caption and text.
        QObject::connect(&m_boxCloser, &QTimer::timeout, [this] {
            // The timer fires in the event loop of the open box. Without the click the box would
            // stay up and the replay would not come back.
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                m_boxes << box->windowTitle() + ": " + box->text();
                box->button(QMessageBox::Ok)->click();
            }
        });
        m_boxCloser.start(5);
    }

    // The events of `script`, sent (wait) or posted and then delivered.
    QStringList Replay(const QString& script, bool wait = true, bool* result = nullptr) {
        // The log is emptied first, so each call answers only the events of its own script.
        m_log.events.clear();
        const bool sent = SendKeys(script, wait);
        if (result) *result = sent;
        // Posted events wait in the queue until it is processed; without this the log would still
        // be empty on return.
        if (!wait) QCoreApplication::processEvents();
        return m_log.events;
    }

    TKeyLog m_log;
    QTimer m_boxCloser;
    QStringList m_boxes;
};

TEST_F(SendKeysTest, EachElementMakesItsKeyEvents) {
    struct Case {
        const char* script;
        QStringList events;
    };
    // "+1" keeps the key 1 and changes only its text to "!", while a bare "!" arrives as the key
    // "!" itself. Modifiers go down in script order and come up in reverse, as "^%x" shows.
    // "{{}{}}" is two elements, "{{}" and "{}}". A lone "+" has no key to hold for, so Shift just
    // goes down and up.
    const Case cases[] = {
        {"~", {"+Return", "-Return"}},
        {"ab", {"+A[a]", "-A[a]", "+B[b]", "-B[b]"}},
        // The layout's Shift goes down around a capital and a shifted symbol.
        {"A!",
         {"+Shift", "+S-A[A]", "-S-A[A]", "-Shift", "+Shift", "+S-![!]", "-S-![!]", "-Shift"}},
        // A held modifier lasts for the next key only, or for a whole group.
        {"+ab", {"+Shift", "+S-A[A]", "-S-A[A]", "-Shift", "+B[b]", "-B[b]"}},
        {"+(ab)", {"+Shift", "+S-A[A]", "-S-A[A]", "+S-B[B]", "-S-B[B]", "-Shift"}},
        {"^%x", {"+Control", "+Alt", "+C-A-X", "-C-A-X", "-Alt", "-Control"}},
        {"+1", {"+Shift", "+S-1[!]", "-S-1[!]", "-Shift"}},
        {"{LEFT 3}", {"+Left", "-Left", "+Left", "-Left", "+Left", "-Left"}},
        {"{enter}{Tab}", {"+Return", "-Return", "+Tab", "-Tab"}},
        {"^{F4}", {"+Control", "+C-F4", "-C-F4", "-Control"}},
        {"{{}{}}",
         {"+Shift", "+S-{[{]", "-S-{[{]", "-Shift", "+Shift", "+S-}[}]", "-S-}[}]", "-Shift"}},
        {"{+}{x 2}",
         {"+Shift", "+S-+[+]", "-S-+[+]", "-Shift", "+X[x]", "-X[x]", "+X[x]", "-X[x]"}},
        {"\u00e9 ", {"+\u00c9[\u00e9]", "-\u00c9[\u00e9]", "+Space[ ]", "-Space[ ]"}},
        {"+", {"+Shift", "-Shift"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Replay(c.script), c.events) << c.script;
        EXPECT_EQ(Replay(c.script, false), c.events) << c.script << " (posted)";
    }
    // Boxes gather over all cases and both ways of sending, so this one check covers every script
    // above.
    EXPECT_TRUE(m_boxes.isEmpty()) << m_boxes.join("; ").toStdString();
}

TEST_F(SendKeysTest, NumLockFlipsTheToggleWithoutEvents) {
    // The low bit of GetKeyState is the toggle. It may start either way, so the test compares with
    // the state it found.
    const bool before = GetKeyState(VK_NUMLOCK) & 1;
    EXPECT_EQ(Replay("{NUMLOCK}"), QStringList());
    EXPECT_EQ(bool(GetKeyState(VK_NUMLOCK) & 1), !before);
    // Two flips cancel out, so the state stays as the first flip left it.
    Replay("{NUMLOCK 2}");
    EXPECT_EQ(bool(GetKeyState(VK_NUMLOCK) & 1), !before);
    // This is the fourth flip in all (1 + 2 + 1), which also leaves Num Lock as the test found it.
    Replay("{NUMLOCK}");
    EXPECT_EQ(bool(GetKeyState(VK_NUMLOCK) & 1), before);
}

TEST_F(SendKeysTest, BadScriptsAreReportedAndAMissingCloseEndsTheReplay) {
    struct Case {
        const char* script;
        bool result;
        QStringList events;
        QStringList boxes;
    };
    // An unknown name still uses up the modifiers before it: in "+{NOPE}a" Shift comes up at once
    // and the a is typed plain. A missing close ends the replay, but what came before it has been
    // sent and a held Ctrl is released, so no modifier stays down.
    const Case cases[] = {
        {"{F20}a", true, {"+A[a]", "-A[a]"}, {"SendKeys: Invalid Key Name"}},
        {"+{NOPE}a", true, {"+Shift", "-Shift", "+A[a]", "-A[a]"}, {"SendKeys: Invalid Key Name"}},
        {"a\u0001b", true, {"+A[a]", "-A[a]", "+B[b]", "-B[b]"}, {"SendKeys: Invalid KeyName"}},
        {"a{LEFT", false, {"+A[a]", "-A[a]"}, {"SendKeys: No Close"}},
        {"^{", false, {"+Control", "-Control"}, {"SendKeys: No Close"}},
    };
    for (const Case& c : cases) {
        m_boxes.clear();
        // Starts as the wrong answer, so the check below passes only when Replay has stored what
        // SendKeys returned.
        bool result = !c.result;
        EXPECT_EQ(Replay(c.script, true, &result), c.events) << c.script;
        EXPECT_EQ(result, c.result) << c.script;
        EXPECT_EQ(m_boxes, c.boxes) << c.script;
    }
}

}  // namespace
