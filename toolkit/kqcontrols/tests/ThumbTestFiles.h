// What the tests of the photo view's thumbnails share: picture files in a scratch folder, and a
// decoder over Qt's image readers that the toolkit's own tests hand their threads and views (the
// program's decoder, over the image library, lies above the toolkit in app/views).
#pragma once

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

#include "kqcontrols/KQThumbThread.h"

// Fine stripes of black and white, one pixel each: scaling tells averaging from sampling.
inline QImage Stripes(int width, int height) {
    QImage picture(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, (x + y) % 2 ? 0xFFFFFFFF : 0xFF000000);
    return picture;
}

class ThumbFiles : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_folder.isValid()); }
    QString File(const char* name) const { return m_folder.filePath(QString::fromUtf8(name)); }
    QString Picture(const char* name, const QImage& picture, const char* format = nullptr) const {
        const QString path = File(name);
        EXPECT_TRUE(picture.save(path, format));
        return path;
    }
    QString Text(const char* name, const char* text) const {
        QFile file(File(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return file.fileName();
    }
    QTemporaryDir m_folder;
};

// The whole picture read upright by Qt, then fitted into the placed size keeping its aspect
// ratio, never enlarged; a missing file or a folder is Missing, what Qt cannot read Refused.
inline TThumbResult QtDecodeThumb(const TThumbRequest& request) {
    TThumbResult result;
    result.request = request;
    const QFileInfo info(request.path);
    if (request.path.isEmpty() || !info.exists() || info.isDir()) return result;
    result.status = TThumbStatus::Refused;
    QImageReader reader(request.path);
    reader.setAutoTransform(true);
    QImage picture = reader.read();
    if (picture.isNull() || request.size.isEmpty()) return result;
    result.fullSize = picture.size();
    picture = picture.convertToFormat(QImage::Format_ARGB32);
    if (picture.width() > request.size.width() || picture.height() > request.size.height())
        picture = picture.scaled(request.size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    result.status = TThumbStatus::Decoded;
    result.picture = picture;
    return result;
}
