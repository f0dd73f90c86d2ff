// TScreenCursor: one of the program's own cursors (ProgramResources) entered into a free entry of
// the screen's cursor table (AddScreenCursor) the first time its number is asked for, and again
// when that entry no longer holds it (a new screen object). Controls keep one per cursor as a
// namespace-level object and show it through its number (a control's Cursor or DragCursor).
#pragma once

#include <QString>

#include "vcl/Cursors.h"

class TScreenCursor {
public:
    explicit TScreenCursor(const char* name) : m_name(QString::fromLatin1(name)) {}
    // The cursor's number in the screen's table; crDefault when the resource is missing.
    TCursor Number();

private:
    QString m_name;
    HCURSOR m_handle = nullptr;
    TCursor m_number = crDefault;
};
