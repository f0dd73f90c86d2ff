/*
 * Turns a file name into a picture kind: the path form cuts out the extension and the extension
 * form looks it up in a table, where a miss falls back to JPEG.
 */
#include "kqcontrols/KQImageKinds.h"

#include "vcl/SysUtils.h"

TImageKind GetImageKindByExt(const QString& ext) {
    static const struct {
        const char* ext;
        TImageKind kind;
    } kinds[] = {
        {"jpg", ikJpeg}, {"jpeg", ikJpeg},  {"jp2", ikJpeg2000}, {"gif", ikGif},
        {"png", ikPng},  {"bmp", ikBitmap}, {"dib", ikBitmap},   {"wmf", ikWmf},
        {"emf", ikEmf},  {"ico", ikIcon},   {"tif", ikTiff},     {"tiff", ikTiff},
    };
    for (const auto& entry : kinds) {
        if (SameText(ext, QLatin1String(entry.ext))) return entry.kind;
    }
    return ikJpeg;
}

TImageKind GetImageKindOfFile(const QString& path) {
    const qsizetype name = path.lastIndexOf(QLatin1Char('/')) + 1;
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // For "a.b/photo" name is 4 and dot is 1, so the folder's dot is not taken for an extension.
    return GetImageKindByExt(dot >= name ? path.mid(dot + 1) : QString());
}
