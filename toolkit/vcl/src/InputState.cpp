/*
 * Holds the input state that event code records through the setters and answers key state queries
 * from it, without asking the system. Only the pointer position is read live. The state is shared
 * by the whole program and unlocked, so it belongs to one thread.
 */
#include "InputState.h"

#include <QCursor>

#include "vcl/Handles.h"

namespace {
Qt::KeyboardModifiers g_modifiers;
Qt::MouseButtons g_buttons;
bool g_keyboardInput = false;
// One bit for each lock key, flipped by ToggleKeyState; all start as off.
std::uint8_t g_toggles = 0;

// The bit of a lock key in g_toggles; 0 for other keys.
std::uint8_t ToggleBit(int virtualKey) {
    switch (virtualKey) {
        case VK_NUMLOCK:
            return 1;
        case VK_CAPITAL:
            return 2;
        case VK_SCROLL:
            return 4;
        default:
            return 0;
    }
}
}  // namespace

bool LastInputFromKeyboard() {
    return g_keyboardInput;
}

void SetLastInputFromKeyboard(bool keyboard) {
    g_keyboardInput = keyboard;
}

Qt::KeyboardModifiers InputModifiers() {
    return g_modifiers;
}

void SetInputModifiers(Qt::KeyboardModifiers modifiers) {
    g_modifiers = modifiers;
}

Qt::MouseButtons InputButtons() {
    return g_buttons;
}

void SetInputButtons(Qt::MouseButtons buttons) {
    g_buttons = buttons;
}

std::int16_t GetKeyState(int virtualKey) {
    bool down = false;
    switch (virtualKey) {
        case VK_SHIFT:
            down = g_modifiers & Qt::ShiftModifier;
            break;
        case VK_CONTROL:
            down = g_modifiers & Qt::ControlModifier;
            break;
        case VK_MENU:
            down = g_modifiers & Qt::AltModifier;
            break;
        case VK_LBUTTON:
            down = g_buttons & Qt::LeftButton;
            break;
        case VK_RBUTTON:
            down = g_buttons & Qt::RightButton;
            break;
        case VK_MBUTTON:
            down = g_buttons & Qt::MiddleButton;
            break;
        default:
            break;
    }
    // Lock keys report only this bit; the switch above never marks them as down.
    const std::int16_t toggled = (g_toggles & ToggleBit(virtualKey)) ? 1 : 0;
    // The top bit means held and makes the result negative, the lowest means toggled: a held Shift
    // gives 0x8000, an active Caps Lock 1.
    return std::int16_t((down ? std::int16_t(0x8000 - 0x10000) : std::int16_t(0)) | toggled);
}

void ToggleKeyState(int virtualKey) {
    // Other keys have bit 0, so the XOR changes nothing.
    g_toggles ^= ToggleBit(virtualKey);
}

bool GetCursorPos(POINT* point) {
    if (!point) return false;
    const QPoint position = QCursor::pos();
    *point = POINT{position.x(), position.y()};
    return true;
}
