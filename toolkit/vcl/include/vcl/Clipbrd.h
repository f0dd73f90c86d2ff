// The clipboard as the main program uses it: text in and out (Clipboard()->AsText), over the
// window system's clipboard.
#pragma once

#include <QString>

class TClipboard {
public:
    QString AsText() const;
    void SetAsText(const QString& text);
    bool HasText() const;
    void Clear();
};

// The program's one clipboard object.
TClipboard* Clipboard();
