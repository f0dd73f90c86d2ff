// Lays the design table out into image sheets and writes the skin: one XML file per skin file
// of the table, each item's pictures in up to three sheets by transparency ("<Item>.png" opaque
// 24-bit, "<Item>.bmp" 24-bit with the fuchsia key, "<Item>-Alpha.png" with alpha). In a sheet
// each part is one row; its states lie side by side, each state followed by its animation
// frames. The item's slices form the last row of the sheet of the item's slice mode.
#pragma once

#include "SkinDesign.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <map>
#include <vector>

namespace skingen {

struct PartLayout {
    QString image;  // sheet file name, empty for a picture-less part
    int top = 0;    // the part's row in the sheet
    // The image rectangle of a state (frame 0) in its sheet.
    QRect StateRect(const PartSpec& part, int state) const;
};

struct ItemLayout {
    const ItemSpec* spec = nullptr;
    std::vector<PartLayout> parts;  // by part index
    QString sliceImage;
    std::vector<QRect> slices;
};

struct SkinLayout {
    std::vector<ItemLayout> items;
    std::map<QString, QImage> sheets;  // file name -> ARGB32 picture
    std::map<QString, Mode> sheetModes;
};

SkinLayout LayOut(const std::vector<ItemSpec>& design);

// The XML text of one skin file.
QByteArray SkinFileXml(const SkinLayout& layout, const QString& file);

// Image files in their shipped encodings.
QByteArray Bmp24(const QImage& picture);
QByteArray Png(const QImage& picture, bool alpha);

// Writes every skin file and sheet into the folder; false with a message on failure.
bool WriteSkin(const SkinLayout& layout, const QString& folder, QString& error);

// Writes bytes to a file, creating its folder; false on failure.
bool WriteFileBytes(const QString& path, const QByteArray& bytes);

}  // namespace skingen
