// What the commands of skin-tool share: their argument reader, the skin folder opened the way the
// program opens its skin, and bitmaps as pictures.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>
#include <vector>

#include "ToolCommands.h"
#include "vcl/Graphics.h"

class TKQSkinEngine;

// Reads a command's arguments: options with or without a value, then positional arguments.
// Everything it is not asked for is an error at Finish().
class TArguments {
public:
    explicit TArguments(QStringList arguments) : m_arguments(std::move(arguments)) {}
    bool Flag(const QString& name);
    // The option's value; `fallback` when the option is missing.
    QString Value(const QString& name, const QString& fallback = QString());
    int Integer(const QString& name, int fallback);
    // "WxH"; `fallback` when the option is missing.
    QSize Size(const QString& name, QSize fallback = QSize());
    // The next positional argument.
    QString Next();
    void Finish() const;

private:
    QStringList m_arguments;
};

// The preload files of the program's skin, in load order.
const QStringList& SkinPreloadFiles();
// The engine of the skin units with `folder` as its skin folder, the preload list the program
// uses, freshly loaded.
TKQSkinEngine& OpenSkinFolder(const QString& folder);

struct TDroppedFile {
    QString File;
    QString Reason;
};
// Loads the folder's skin files other than the preload files, in byte order; answers those the
// engine did not keep, with why.
std::vector<TDroppedFile> LoadFolderSkinFiles(TKQSkinEngine& engine, const QString& folder);
// Why the engine did not keep a skin file.
QString DropReason(TKQSkinEngine& engine, const QString& file);

// A white (or `colour`) 24-bit bitmap of the size.
void PrepareBitmap(TBitmap& bitmap, QSize size, TColor colour = clWhite);
// The bitmap's pixels as a 24-bit picture.
QImage BitmapImage(TBitmap& bitmap);
// Saves the bitmap as a PNG picture; raises on failure.
void SaveBitmap(TBitmap& bitmap, const QString& path);
