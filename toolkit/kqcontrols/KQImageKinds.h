// The picture kind of a file, told by its extension: which picture class loads it. Every
// extension that is not one of the table's counts as JPEG, the kind of most photos.
#pragma once

#include <QString>

enum TImageKind : int {
    ikBitmap = 1,    // bmp, dib
    ikJpeg = 2,      // jpg, jpeg and every other extension
    ikGif = 3,       // gif
    ikPng = 4,       // png
    ikJpeg2000 = 5,  // jp2
    ikTiff = 6,      // tif, tiff
    ikIcon = 7,      // ico
    ikWmf = 8,       // wmf
    ikEmf = 9,       // emf
};

// The kind of an extension given without its dot, compared without regard to the case of ASCII
// letters; no match (also an empty text) gives ikJpeg.
TImageKind GetImageKindByExt(const QString& ext);

// The kind of a path's extension: the text after the last "." of the file-name part (after the
// last "/"); a name without a dot has no extension.
TImageKind GetImageKindOfFile(const QString& path);
