// Pictures outside the skin items: the message box's icons, the effect grid's "no effect"
// picture (files of the skin folder that the program loads by file name), and the program
// resources (the cursors with their hot spots, the broken-photo picture, the generic file icons,
// the live update window's icon) compiled into the QuellaryProgramResources library.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QString>

#include <vector>

namespace skingen {

struct LooseFile {
    QString name;  // relative to its folder
    QByteArray bytes;
};

// "Error.png", "Question.png", "Warning.png", "Information.png" (32 x 32, alpha) and "None.bmp".
std::vector<LooseFile> SkinFolderFiles();

struct CursorPicture {
    QString name;
    QImage picture;  // 32 x 32 ARGB32
    QPoint hotSpot;
};
const std::vector<QString>& CursorNames();
std::vector<CursorPicture> Cursors();
// A cursor's PNG with its "HotSpot" text chunk ("x,y").
QByteArray CursorPng(const CursorPicture& cursor);

// The program resources by their resource path below the folder: "cursors/<Name>.png",
// "rcdata/PhotoError", "icons/<Name>.png" (the file icons, 32 x 32, and "JQLiveUpdate", 16 x 16).
std::vector<LooseFile> ProgramResourceFiles();

}  // namespace skingen
