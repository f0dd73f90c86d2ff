// quellary-shots' pictures: the client areas of the program's windows as PNG files, and all of
// them on one contact sheet with their names.
#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <vector>

class TfrmKQMain;

struct TWindowShot {
    QString Name;  // the file's name without ".png"
    QImage Picture;
};

// The splash window, the main window (as it shows) and its theme page alone ("theme"), the
// settings dialog (filled from the settings), the about box, the welcome window as at start-up,
// the share dialog as after an upload and the update window on its three pages ("update-check",
// "update-whatsnew", "update-information"), each made, shown and pictured in turn; the dialogs
// are shown without their modal loops and freed again.
std::vector<TWindowShot> TakeWindowShots(TfrmKQMain& window);
// The pictures in rows on a white sheet, each under its name, left to right in their order; a
// row holds two main windows side by side, or more smaller pictures.
QImage ContactSheet(const std::vector<TWindowShot>& shots);
// Writes NAME.png for each shot into the folder; false (and `error`) when one cannot be written.
bool WriteWindowShots(const std::vector<TWindowShot>& shots, const QString& folder, QString& error);
// The pictures NAME.png of the folder, by name in the order given; false (and `error`) when one
// cannot be read.
bool ReadWindowShots(const QString& folder, const QStringList& names,
                     std::vector<TWindowShot>& shots, QString& error);
