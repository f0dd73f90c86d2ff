/*
 * Holds one modifier set for the process, the last stored.
 */
#include "InputState.h"

namespace {
Qt::KeyboardModifiers g_modifiers;
}

Qt::KeyboardModifiers InputModifiers() {
    return g_modifiers;
}

void SetInputModifiers(Qt::KeyboardModifiers modifiers) {
    g_modifiers = modifiers;
}
