#include "kqcontrols/KQScreenCursor.h"

#include "kqcontrols/ProgramResources.h"
#include "vcl/Application.h"

// A screen object made after the cursor was entered does not hold it: the cursor is loaded and
// entered anew, and the handle the old table held is destroyed.
TCursor TScreenCursor::Number() {
    if (m_handle && m_number != crDefault && Screen->Cursors(m_number) == m_handle) return m_number;
    if (m_handle) DestroyIcon(m_handle);
    m_handle = LoadCursorResource(m_name);
    m_number = TCursor(AddScreenCursor(m_handle));
    return m_number;
}
