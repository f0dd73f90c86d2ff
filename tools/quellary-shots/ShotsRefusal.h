// What quellary-shots' line runners share: refusing a line and the middle of a rectangle.
#pragma once

#include <QPoint>
#include <QString>

#include "vcl/Graphics.h"

// A command the window refuses; the script line's number is added to the message.
[[noreturn]] void Refuse(const QString& message);
// The centre of a rectangle.
QPoint Centre(const TRect& rect);
