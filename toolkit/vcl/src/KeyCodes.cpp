/*
 * Translates Qt key codes into Windows virtual key codes. Digits, letters and function keys are
 * computed from their position in a range; the rest come from a switch and two tables, the keypad
 * table being asked first when the event carries the keypad modifier. A key found nowhere gives 0.
 */
#include "KeyCodes.h"

#include <array>
#include <utility>

#include "vcl/Messages.h"

namespace {

// Qt reports the shifted character as a key of its own, so both characters of a key map to one
// code, as with semicolon and colon. The size must match the entries: too small fails to compile,
// too large adds zero pairs.
constexpr std::array<std::pair<int, WORD>, 44> kSpecialKeys = {{
    {Qt::Key_Backspace, VK_BACK},
    {Qt::Key_Tab, VK_TAB},
    {Qt::Key_Backtab, VK_TAB},
    {Qt::Key_Clear, VK_CLEAR},
    {Qt::Key_Return, VK_RETURN},
    {Qt::Key_Enter, VK_RETURN},
    {Qt::Key_Shift, VK_SHIFT},
    {Qt::Key_Control, VK_CONTROL},
    {Qt::Key_Alt, VK_MENU},
    {Qt::Key_Pause, VK_PAUSE},
    {Qt::Key_CapsLock, VK_CAPITAL},
    {Qt::Key_Escape, VK_ESCAPE},
    {Qt::Key_Space, VK_SPACE},
    {Qt::Key_PageUp, VK_PRIOR},
    {Qt::Key_PageDown, VK_NEXT},
    {Qt::Key_End, VK_END},
    {Qt::Key_Home, VK_HOME},
    {Qt::Key_Left, VK_LEFT},
    {Qt::Key_Up, VK_UP},
    {Qt::Key_Right, VK_RIGHT},
    {Qt::Key_Down, VK_DOWN},
    {Qt::Key_Print, VK_SNAPSHOT},
    {Qt::Key_Insert, VK_INSERT},
    {Qt::Key_Delete, VK_DELETE},
    {Qt::Key_Help, VK_HELP},
    {Qt::Key_Meta, VK_LWIN},
    {Qt::Key_Menu, VK_APPS},
    {Qt::Key_NumLock, VK_NUMLOCK},
    {Qt::Key_ScrollLock, VK_SCROLL},
    {Qt::Key_Semicolon, VK_OEM_1},
    {Qt::Key_Colon, VK_OEM_1},
    {Qt::Key_Equal, VK_OEM_PLUS},
    {Qt::Key_Plus, VK_OEM_PLUS},
    {Qt::Key_Comma, VK_OEM_COMMA},
    {Qt::Key_Less, VK_OEM_COMMA},
    {Qt::Key_Minus, VK_OEM_MINUS},
    {Qt::Key_Underscore, VK_OEM_MINUS},
    {Qt::Key_Period, VK_OEM_PERIOD},
    {Qt::Key_Greater, VK_OEM_PERIOD},
    {Qt::Key_Slash, VK_OEM_2},
    {Qt::Key_Question, VK_OEM_2},
    {Qt::Key_QuoteLeft, VK_OEM_3},
    {Qt::Key_BracketLeft, VK_OEM_4},
    {Qt::Key_Backslash, VK_OEM_5},
}};

// Keys whose keypad code differs from the one on the main keyboard; both Period and Comma stand
// for the decimal key.
constexpr std::array<std::pair<int, WORD>, 6> kKeypadKeys = {{
    {Qt::Key_Asterisk, VK_MULTIPLY},
    {Qt::Key_Plus, VK_ADD},
    {Qt::Key_Minus, VK_SUBTRACT},
    {Qt::Key_Period, VK_DECIMAL},
    {Qt::Key_Comma, VK_DECIMAL},
    {Qt::Key_Slash, VK_DIVIDE},
}};

// A linear search in which the first match wins; 0 means not found, so no entry may map to 0.
WORD Lookup(const auto& table, int qtKey) {
    for (const auto& [key, virtualKey] : table) {
        if (key == qtKey) return virtualKey;
    }
    return 0;
}

}  // namespace

WORD VirtualKeyOf(int qtKey, Qt::KeyboardModifiers modifiers) {
    const bool keypad = modifiers & Qt::KeypadModifier;
    // Key_7 gives VK_NUMPAD0 + 7 on the keypad and '7' elsewhere.
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return WORD((keypad ? VK_NUMPAD0 : '0') + (qtKey - Qt::Key_0));
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return WORD('A' + (qtKey - Qt::Key_A));
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return WORD(VK_F1 + (qtKey - Qt::Key_F1));
    // Has to come before the general lookup, which would turn the keypad's plus into VK_OEM_PLUS
    // instead of VK_ADD. Keys missing from the keypad table, such as Enter, fall through.
    if (keypad) {
        if (const WORD virtualKey = Lookup(kKeypadKeys, qtKey)) return virtualKey;
    }
    switch (qtKey) {
        case Qt::Key_BracketRight:
        case Qt::Key_BraceRight:
            return VK_OEM_6;
        case Qt::Key_Apostrophe:
        case Qt::Key_QuoteDbl:
            return VK_OEM_7;
        case Qt::Key_BraceLeft:
            return VK_OEM_4;
        case Qt::Key_Bar:
            return VK_OEM_5;
        case Qt::Key_AsciiTilde:
            return VK_OEM_3;
        default:
            return Lookup(kSpecialKeys, qtKey);
    }
}
