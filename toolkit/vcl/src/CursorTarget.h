// The window whose cursor SetCursor changes while it answers WM_SETCURSOR (scoped).
#pragma once

#include <QPointer>
#include <QWidget>

class TCursorTarget {
public:
    explicit TCursorTarget(QWidget* widget);
    ~TCursorTarget();
    TCursorTarget(const TCursorTarget&) = delete;
    TCursorTarget& operator=(const TCursorTarget&) = delete;

private:
    QPointer<QWidget> m_previous;
};
