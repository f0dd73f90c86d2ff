/*
 * Turns scroll bar values and metrics into the gallery's `parts` lines, either for one bar given
 * by its numbers or for the skinned bars found inside a control.
 */
#include "BarParts.h"

#include <QWidget>

#include "kqcontrols/KQNCScrollBar.h"
#include "vcl/Controls.h"

QString BarPartsLine(const QString& name, bool vertical, int length, const TScrollValues& values,
                     const TScrollBarMetrics& metrics) {
    // The offset counts from the arrow's end: arrow 17, offset 30 and size 40 give thumb=47,87.
    const int thumbStart = metrics.ArrowLength + metrics.ThumbOffset;
    return QStringLiteral(
               "parts %1 bar=%2 length=%3 arrow=%4 min=%5 max=%6 page=%7 pos=%8 "
               "thumb=%9,%10")
        .arg(name, vertical ? QStringLiteral("v") : QStringLiteral("h"))
        .arg(length)
        .arg(metrics.ArrowLength)
        .arg(values.Min)
        .arg(values.Max)
        .arg(values.Page)
        .arg(values.Position)
        .arg(thumbStart)
        .arg(thumbStart + metrics.ThumbSize);
}

QStringList WindowBarPartsLines(TControl& control) {
    QStringList lines;
    const QList<TSkinScrollBar*> bars = control.findChildren<TSkinScrollBar*>();
    // Going by direction first puts horizontal lines ahead, whatever the order of the children.
    for (const bool vertical : {false, true}) {
        for (const TSkinScrollBar* bar : bars) {
            // Visibility is asked relative to the control, so a bar counts as shown even while the
            // control's own window is hidden.
            if (bar->Vertical() != vertical || !bar->isVisibleTo(&control)) continue;
            lines << BarPartsLine(control.Name(), vertical, bar->BarLength(), bar->Values(),
                                  bar->Metrics());
        }
    }
    return lines;
}
