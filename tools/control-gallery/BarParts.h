// The `parts NAME` lines of the control gallery for a control's skinned window bars: one line per
// shown bar, along the bar (pixels from its first end):
//
//   parts NAME bar=h|v length=L arrow=A min=MIN max=MAX page=P pos=POS thumb=START,END
//
// The thumb's span is the metrics' (arrow + offset to arrow + offset + size), also when the bar
// draws no thumb (a page covering the range).
#pragma once

#include <QString>
#include <QStringList>

#include "kqcontrols/ScrollGeometry.h"

class TControl;

// One line for a bar of those values and metrics.
QString BarPartsLine(const QString& name, bool vertical, int length, const TScrollValues& values,
                     const TScrollBarMetrics& metrics);
// The lines of the shown skinned window bars (TSkinScrollBar) inside the control, horizontal
// first; none for a control without them.
QStringList WindowBarPartsLines(TControl& control);
