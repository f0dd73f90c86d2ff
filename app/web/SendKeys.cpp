// Key replay: a script is read left to right and turned into Qt key events for the focused
// widget. Characters are typed as on a US keyboard: capitals and the shifted symbols take Shift.
#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <iterator>
#include <string_view>

#include "vcl/Application.h"
#include "vcl/Handles.h"
#include "vcl/Messages.h"
#include "web/KQOleConsts.h"

namespace {

// One name accepted between braces, with the Windows and Qt codes its press carries. Names are
// stored in upper case, because FindNamedKey raises the wanted text before comparing.
struct TNamedKey {
    std::string_view name;
    WORD virtualKey;
    int qtKey;
};

// Sorted by name, searched by bisection.
constexpr TNamedKey kNamedKeys[] = {
    {"BACKSPACE", VK_BACK, Qt::Key_Backspace},
    {"BKSP", VK_BACK, Qt::Key_Backspace},
    {"BREAK", 3, Qt::Key_Cancel},
    {"BS", VK_BACK, Qt::Key_Backspace},
    {"CAPSLOCK", VK_CAPITAL, Qt::Key_CapsLock},
    {"CLEAR", VK_CLEAR, Qt::Key_Clear},
    {"DEL", VK_DELETE, Qt::Key_Delete},
    {"DELETE", VK_DELETE, Qt::Key_Delete},
    {"DOWN", VK_DOWN, Qt::Key_Down},
    {"END", VK_END, Qt::Key_End},
    {"ENTER", VK_RETURN, Qt::Key_Return},
    {"ESC", VK_ESCAPE, Qt::Key_Escape},
    {"ESCAPE", VK_ESCAPE, Qt::Key_Escape},
    {"F1", VK_F1, Qt::Key_F1},
    {"F10", VK_F1 + 9, Qt::Key_F10},
    {"F11", VK_F1 + 10, Qt::Key_F11},
    {"F12", VK_F1 + 11, Qt::Key_F12},
    {"F13", VK_F1 + 12, Qt::Key_F13},
    {"F14", VK_F1 + 13, Qt::Key_F14},
    {"F15", VK_F1 + 14, Qt::Key_F15},
    {"F16", VK_F1 + 15, Qt::Key_F16},
    {"F2", VK_F1 + 1, Qt::Key_F2},
    {"F3", VK_F1 + 2, Qt::Key_F3},
    {"F4", VK_F1 + 3, Qt::Key_F4},
    {"F5", VK_F1 + 4, Qt::Key_F5},
    {"F6", VK_F1 + 5, Qt::Key_F6},
    {"F7", VK_F1 + 6, Qt::Key_F7},
    {"F8", VK_F1 + 7, Qt::Key_F8},
    {"F9", VK_F1 + 8, Qt::Key_F9},
    {"HELP", VK_HELP, Qt::Key_Help},
    {"HOME", VK_HOME, Qt::Key_Home},
    {"INS", VK_INSERT, Qt::Key_Insert},
    {"LEFT", VK_LEFT, Qt::Key_Left},
    {"NUMLOCK", VK_NUMLOCK, Qt::Key_NumLock},
    {"PGDN", VK_NEXT, Qt::Key_PageDown},
    {"PGUP", VK_PRIOR, Qt::Key_PageUp},
    {"PRTSC", 42, Qt::Key_Print},
    {"RIGHT", VK_RIGHT, Qt::Key_Right},
    {"SCROLLLOCK", VK_SCROLL, Qt::Key_ScrollLock},
    {"TAB", VK_TAB, Qt::Key_Tab},
    {"UP", VK_UP, Qt::Key_Up},
};

// The strict comparison also rejects duplicates. The order is by character, not by number: "F1",
// "F10", "F16", then "F2".
constexpr bool SortedByName() {
    for (std::size_t i = 1; i < std::size(kNamedKeys); ++i) {
        if (!(kNamedKeys[i - 1].name < kNamedKeys[i].name)) return false;
    }
    return true;
}
// A misplaced entry stops the build here; the bisection would otherwise miss some names without a
// sign.
static_assert(SortedByName());

// Matches in any case, so {enter} and {Enter} are the same key. Null means the name is not in the
// table.
const TNamedKey* FindNamedKey(const QString& name) {
    const QByteArray upper = name.toUpper().toLatin1();
    const std::string_view wanted(upper.constData(), std::size_t(upper.size()));
    const auto* end = std::end(kNamedKeys);
    // lower_bound gives the first entry not less than the text, which may be a different name or
    // the end, hence both tests below.
    const auto* found = std::lower_bound(
        std::begin(kNamedKeys), end, wanted,
        [](const TNamedKey& key, std::string_view text) { return key.name < text; });
    return found != end && found->name == wanted ? &*found : nullptr;
}

// The US layout's symbol keys: unshifted and shifted characters, pairwise.
constexpr std::u16string_view kPlainSymbols = u"`1234567890-=[]\\;',./";
// Each position pairs with the same one above, so both strings must keep equal length and order:
// "1" and "!" stand at index 1, "/" and "?" at index 20.
constexpr std::u16string_view kShiftedSymbols = u"~!@#$%^&*()_+{}|:\"<>?";

// One key as the replay presses it.
struct TKeyStroke {
    int qtKey = 0;
    // Stays 0 for symbols and other characters that get no Windows code here.
    WORD virtualKey = 0;
    bool shift = false;   // the layout needs Shift for it
    QString text;         // what it types without Shift held
    QString shiftedText;  // what it types with Shift held
};

// Fills the stroke for one character, or returns false for a control character and leaves the
// stroke alone. Tab and line breaks come first because they are not printable and the isPrint test
// would turn them away.
bool KeyForCharacter(QChar c, TKeyStroke& stroke) {
    const char16_t unit = c.unicode();
    if (unit == u'\t') {
        stroke = {Qt::Key_Tab, VK_TAB, false, QStringLiteral("\t"), QStringLiteral("\t")};
        return true;
    }
    if (unit == u'\r' || unit == u'\n') {
        stroke = {Qt::Key_Return, VK_RETURN, false, QStringLiteral("\r"), QStringLiteral("\r")};
        return true;
    }
    if (!c.isPrint()) return false;
    if (unit < 128 && c.isLetter()) {
        const QChar upper = c.toUpper();
        // Letters count from Qt::Key_A: "c" gives Key_A + 2 and virtual key 67 without Shift, "C"
        // the same key with Shift.
        stroke = {Qt::Key_A + (upper.unicode() - u'A'), WORD(upper.unicode()), c.isUpper(),
                  QString(c.toLower()), QString(upper)};
        return true;
    }
    if (const auto plain = kPlainSymbols.find(unit); plain != std::u16string_view::npos) {
        const QChar shifted(kShiftedSymbols[plain]);
        // A digit's virtual key equals its character code, so "7" gives 55; the other symbols get
        // 0.
        stroke = {int(unit), WORD(unit >= u'0' && unit <= u'9' ? unit : 0), false, QString(c),
                  QString(shifted)};
        return true;
    }
    if (kShiftedSymbols.find(unit) != std::u16string_view::npos) {
        // Both texts are the symbol itself, so "!" types "!" whether or not the script already
        // holds Shift.
        stroke = {int(unit), 0, true, QString(c), QString(c)};
        return true;
    }
    // A blank and characters beyond ASCII: the key that carries the character itself.
    stroke = {int(c.toUpper().unicode()), WORD(unit == u' ' ? VK_SPACE : 0), false, QString(c),
              QString(c)};
    return true;
}

// Run reads the script, Press turns a stroke into events and Deliver hands them out. Modifiers are
// tracked twice: m_held for those the script asked for, m_down for what each event reports.
class TKeyReplay {
public:
    explicit TKeyReplay(bool wait) : m_wait(wait) {}

    // A modifier lasts for the next key or bracketed group: "+(ab)c" types "ABc". Only a missing
    // closing brace ends the run with false; an unknown name is reported and the script goes on.
    bool Run(const QString& script) {
        bool inGroup = false;
        for (qsizetype i = 0; i < script.size(); ++i) {
            const QChar c = script[i];
            switch (c.unicode()) {
                case u'+':
                    Hold(Qt::ShiftModifier);
                    // Skips the release after the switch, so the modifier is still down for the
                    // next character.
                    continue;
                case u'^':
                    Hold(Qt::ControlModifier);
                    continue;
                case u'%':
                    Hold(Qt::AltModifier);
                    continue;
                case u'(':
                    // One flag, not a depth: groups do not nest, and the first ")" ends the group
                    // and releases the modifiers.
                    inGroup = true;
                    continue;
                case u')':
                    inGroup = false;
                    ReleaseHeld();
                    continue;
                case u'~':
                    Press({Qt::Key_Return, VK_RETURN, false, "\r", "\r"}, 1);
                    break;
                case u'{': {
                    // The first character after "{" may itself be "}" ({}} types the brace).
                    const qsizetype close = script.indexOf(u'}', i + 2);
                    if (close < 0) {
                        Report(QStringLiteral("No Close"));
                        ReleaseHeld();
                        return false;
                    }
                    // For "{TAB 3}" at i = 0 the close is at 6, and the five characters "TAB 3" go
                    // on.
                    Braced(script.mid(i + 1, close - i - 1));
                    // The loop's own increment then steps past the closing brace.
                    i = close;
                    break;
                }
                default:
                    TypeCharacter(c, 1);
                    break;
            }
            if (!inGroup) ReleaseHeld();
        }
        // Covers a script that ends in a modifier or an open group, so that no modifier stays
        // down.
        ReleaseHeld();
        return true;
    }

private:
    // "{NAME}", "{NAME n}" or "{x}".
    void Braced(const QString& content) {
        QString name = content;
        int count = 1;
        // The search starts at 1 so that a blank can itself be the key: two blanks and a 3 between
        // the braces type three blanks.
        const qsizetype blank = content.indexOf(u' ', 1);
        if (blank > 0) {
            name = content.left(blank);
            bool number = false;
            const int parsed = content.mid(blank + 1).trimmed().toInt(&number);
            // Text that is no number leaves the count at 1; a negative number becomes 0.
            if (number) count = std::max(parsed, 0);
        }
        // Lets braces type the script's own signs: {+} types a plus instead of holding Shift.
        if (name.size() == 1) return TypeCharacter(name[0], count);
        const TNamedKey* key = FindNamedKey(name);
        if (!key) return Report(QStringLiteral("Invalid Key Name"));
        if (key->virtualKey == VK_NUMLOCK) {
            // NumLock changes the toggle state once per count and sends no key events.
            for (int n = 0; n < count; ++n) ToggleKeyState(VK_NUMLOCK);
            return;
        }
        Press({key->qtKey, key->virtualKey, false, {}, {}}, count);
    }

    void TypeCharacter(QChar c, int count) {
        TKeyStroke stroke;
        if (!KeyForCharacter(c, stroke)) return Report(QStringLiteral("Invalid KeyName"));
        Press(stroke, count);
    }

    // The layout's Shift goes down around the presses unless it is held already.
    void Press(const TKeyStroke& stroke, int count) {
        // "A" alone brings its own Shift down and up again; in "+A" the script's Shift serves and
        // stays down for ReleaseHeld.
        const bool addShift = stroke.shift && !(m_held & Qt::ShiftModifier);
        if (addShift) ModifierDown(Qt::ShiftModifier);
        // Read after the Shift above went down, so that the key's events report it.
        const Qt::KeyboardModifiers modifiers = m_down;
        QString text = (modifiers & Qt::ShiftModifier) ? stroke.shiftedText : stroke.text;
        // With Ctrl or Alt down the key is a command, not typing: "^c" delivers Key_C with empty
        // text.
        if (modifiers & (Qt::ControlModifier | Qt::AltModifier)) text.clear();
        for (int n = 0; n < count; ++n) {
            Deliver(QEvent::KeyPress, stroke.qtKey, stroke.virtualKey, modifiers, text);
            Deliver(QEvent::KeyRelease, stroke.qtKey, stroke.virtualKey, modifiers, text);
        }
        if (addShift) ModifierUp(Qt::ShiftModifier);
    }

    void Hold(Qt::KeyboardModifier modifier) {
        // A repeated sign does nothing, so "++a" presses Shift once.
        if (m_held & modifier) return;
        m_held |= modifier;
        ModifierDown(modifier);
    }

    void ReleaseHeld() {
        for (const Qt::KeyboardModifier modifier :
             {Qt::AltModifier, Qt::ControlModifier, Qt::ShiftModifier}) {
            if (m_held & modifier) ModifierUp(modifier);
        }
        // Cleared only after the loop, which reads it to know which modifiers to let go.
        m_held = {};
    }

    // Returns the Qt key and sets the Windows one. The default branch is Alt, the only other
    // modifier the callers pass.
    static int ModifierKey(Qt::KeyboardModifier modifier, WORD& virtualKey) {
        switch (modifier) {
            case Qt::ShiftModifier:
                virtualKey = VK_SHIFT;
                return Qt::Key_Shift;
            case Qt::ControlModifier:
                virtualKey = VK_CONTROL;
                return Qt::Key_Control;
            default:
                virtualKey = VK_MENU;
                return Qt::Key_Alt;
        }
    }

    void ModifierDown(Qt::KeyboardModifier modifier) {
        WORD virtualKey = 0;
        const int key = ModifierKey(modifier, virtualKey);
        // Updated before delivery, so the modifier's press event already includes it; ModifierUp
        // likewise removes it before the release event.
        m_down |= modifier;
        Deliver(QEvent::KeyPress, key, virtualKey, m_down, {});
    }

    void ModifierUp(Qt::KeyboardModifier modifier) {
        WORD virtualKey = 0;
        const int key = ModifierKey(modifier, virtualKey);
        m_down &= ~Qt::KeyboardModifiers(modifier);
        Deliver(QEvent::KeyRelease, key, virtualKey, m_down, {});
    }

    // To the widget that has the focus at this moment (else the active window).
    void Deliver(QEvent::Type type, int key, WORD virtualKey, Qt::KeyboardModifiers modifiers,
                 const QString& text) {
        QWidget* target = QApplication::focusWidget();
        if (!target) target = QApplication::activeWindow();
        // With no focused widget and no active window the event is dropped and the replay goes on.
        if (!target) return;
        // Sending runs the widget's handler before the next key, so a Tab that moves the focus
        // changes the next key's target. A posted event keeps the target chosen here, and the
        // event queue owns and deletes it.
        if (m_wait) {
            QKeyEvent event(type, key, modifiers, 0, virtualKey, 0, text);
            QApplication::sendEvent(target, &event);
        } else {
            QApplication::postEvent(target,
                                    new QKeyEvent(type, key, modifiers, 0, virtualKey, 0, text));
        }
    }

    // The box takes the focus while it shows; the keys that follow go where they went before.
    static void Report(const QString& text) {
        // A guarded pointer, because the widget may be destroyed while the message box is open.
        const QPointer<QWidget> focus = QApplication::focusWidget();
        Application->MessageBox(text, QStringLiteral("SendKeys"), MB_OK);
        if (!focus) return;
        // The window comes first: a widget gets the keyboard focus only once its window is active.
        QApplication::setActiveWindow(focus->window());
        focus->setFocus();
    }

    bool m_wait;
    Qt::KeyboardModifiers m_held;  // held by + ^ %
    Qt::KeyboardModifiers m_down;  // every modifier down at the moment
};

}  // namespace

// False means an unclosed brace; the keys before it have already been delivered or queued.
bool SendKeys(const QString& script, bool wait) {
    return TKeyReplay(wait).Run(script);
}
