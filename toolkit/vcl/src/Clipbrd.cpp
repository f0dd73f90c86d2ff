/*
 * Passes text to and from Qt's system clipboard. The clipboard is looked up at each call, and
 * without an application object reads give empty text or false and writes do nothing.
 */
#include "vcl/Clipbrd.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace {
QClipboard* SystemClipboard() {
    return QGuiApplication::instance() ? QGuiApplication::clipboard() : nullptr;
}
}  // namespace

QString TClipboard::AsText() const {
    const QClipboard* clipboard = SystemClipboard();
    return clipboard ? clipboard->text() : QString();
}

void TClipboard::SetAsText(const QString& text) {
    if (QClipboard* clipboard = SystemClipboard()) clipboard->setText(text);
}

bool TClipboard::HasText() const {
    const QClipboard* clipboard = SystemClipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    return data && data->hasText();
}

void TClipboard::Clear() {
    if (QClipboard* clipboard = SystemClipboard()) clipboard->clear();
}

// The one instance is made on the first call and stays owned here, so callers must not delete it.
TClipboard* Clipboard() {
    static TClipboard clipboard;
    return &clipboard;
}
