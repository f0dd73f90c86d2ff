/*
 * Tests DecodeThumb through real files that the fixture's helpers or ExifJpeg write first. A
 * request carries an id, a path, a box and a quality, and the result is judged by its status, its
 * picture and the full size of the source. The cases cover fitting into the box, upright JPEGs,
 * the scaling each quality gives, small pictures left unscaled, icons, and the split between
 * Missing and Refused. Status is asserted before sizes or pixels in most tests, since a failed
 * decode leaves nothing useful to compare.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>

#include "ThumbTestFiles.h"
#include "views/ThumbDecoder.h"

namespace {

using DecodeThumbTest = ThumbFiles;

// The smaller of the two ratios sets the scale: 400 x 300 in 100 x 100 gives min(1/4, 1/3), so 100
// x 75, while 30 x 300 is bound by its height and gives 10 x 100. fullSize stays that of the
// source even when the picture is loaded reduced.
TEST_F(DecodeThumbTest, FitsThePlacedSizeKeepingTheAspect) {
    const QString wide = Picture("wide.png", Stripes(400, 300));
    const QString tall = Picture("tall.bmp", Stripes(30, 300));
    const QString photo = Picture("photo.jpg", Stripes(1600, 1200), "JPG");
    const struct {
        QString path;
        QSize box;
        QSize placed;
        QSize full;
    } cases[] = {
        {wide, {100, 100}, {100, 75}, {400, 300}},
        {wide, {120, 90}, {120, 90}, {400, 300}},
        {tall, {100, 100}, {10, 100}, {30, 300}},
        {photo, {160, 120}, {160, 120}, {1600, 1200}},  // decoded reduced, then fitted
        {photo, {40, 100}, {40, 30}, {1600, 1200}},
    };
    for (const auto& c : cases) {
        // The quality may change how pixels are mixed but not the placed size, so each box is
        // tried with qualities 0 to 7.
        for (int quality = 0; quality <= 7; ++quality) {
            const TThumbResult result = DecodeThumb({7, c.path, c.box, quality});
            ASSERT_EQ(result.status, TThumbStatus::Decoded) << c.path.toStdString();
            EXPECT_EQ(result.picture.size(), c.placed) << c.path.toStdString() << " q" << quality;
            EXPECT_EQ(result.fullSize, c.full);
            EXPECT_EQ(result.request.id, 7);
        }
    }
}

// A JPEG file of the picture carrying an EXIF orientation (6: to be turned a quarter clockwise).
QString ExifJpeg(const QString& path, const QImage& picture, quint16 orientation) {
    // The inner block closes the buffer before the array is edited below, as the buffer writes
    // straight into it.
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "JPG");
    }
    // APP1: "Exif", a little-endian TIFF header and one IFD entry (0x0112, SHORT, 1, value).
    QByteArray exif("Exif\0\0II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0", 24);
    // The value takes two bytes, low byte first. The six zeros fill up the entry's four-byte value
    // field and give a next-directory offset of 0, which ends the list.
    exif.append(char(orientation & 0xFF)).append(char(orientation >> 8)).append(QByteArray(6, 0));
    QByteArray segment("\xFF\xE1", 2);
    // The segment length is big-endian, unlike the TIFF data, and counts its own two bytes but not
    // the marker: 32 bytes of data give 34.
    segment.append(char((exif.size() + 2) >> 8))
        .append(char((exif.size() + 2) & 0xFF))
        .append(exif);
    // Offset 2 is just behind the two-byte start-of-image marker, which must stay first.
    jpeg.insert(2, segment);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(jpeg);
    return path;
}

TEST_F(DecodeThumbTest, JpegsComeUpright) {
    QImage picture(400, 300, QImage::Format_ARGB32);
    picture.fill(Qt::white);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 80; ++x) picture.setPixel(x, y, 0xFF000000);  // black top-left
    // ExifJpeg's file object is destroyed on return, so the data is flushed before the decoder
    // opens the path.
    const TThumbResult result =
        DecodeThumb({1, ExifJpeg(File("turned.jpg"), picture, 6), {100, 100}, 2});
    ASSERT_EQ(result.status, TThumbStatus::Decoded);
    EXPECT_EQ(result.fullSize, QSize(300, 400));
    // Turned, the 80 x 60 block covers x 240 to 299 and y 0 to 79 of 300 x 400; at a quarter of
    // the size that is x 60 to 74 and y 0 to 19, which holds (70, 5). The limits 40 and 215 leave
    // room for JPEG loss.
    ASSERT_EQ(result.picture.size(), QSize(75, 100));
    // Turned a quarter clockwise, the black corner is at the top right.
    EXPECT_LT(qGreen(result.picture.pixel(70, 5)), 40);
    EXPECT_GT(qGreen(result.picture.pixel(5, 5)), 215);
}

// An icon is decoded whole, so that the quality alone decides how it is scaled (a picture file
// of any other kind comes reduced by averages already while it loads).
TEST_F(DecodeThumbTest, QualityChoosesNearestOrAveraging) {
    const QString path = Picture("stripes.ico", Stripes(256, 192), "ICO");
    // Count the pixels that are neither black nor white.
    const auto greys = [](const QImage& picture) {
        int count = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const int level = qGreen(picture.pixel(x, y));
                count += level > 8 && level < 247;
            }
        return count;
    };
    // 256 x 192 into 64 x 48 is an exact factor of 4, so no rounding of the size blurs the count.
    const int pixels = 64 * 48;
    EXPECT_EQ(greys(DecodeThumb({1, path, {64, 48}, 5}).picture), 0);  // nearest: pure levels
    for (int quality : {2, 4, 6, 7}) {
        const QImage picture = DecodeThumb({1, path, {64, 48}, quality}).picture;
        EXPECT_EQ(greys(picture), pixels) << quality;  // halved by averages: all mid grey
        EXPECT_NEAR(qGreen(picture.pixel(32, 24)), 128, 2) << quality;
    }
}

TEST_F(DecodeThumbTest, NeverEnlarges) {
    QImage small(40, 30, QImage::Format_ARGB32);
    small.fill(QColor(10, 200, 30));
    small.setPixel(0, 0, 0xFFFF0000);  // the top-left pixel stays at the top left
    const QString path = Picture("small.png", small);
    for (int quality : {0, 2, 5}) {
        // Filling the box would take a scale of 4; the picture must come back at 40 x 30 with its
        // pixels unchanged.
        const TThumbResult result = DecodeThumb({1, path, {160, 120}, quality});
        ASSERT_EQ(result.status, TThumbStatus::Decoded);
        EXPECT_EQ(result.picture, small) << quality;
    }
}

TEST_F(DecodeThumbTest, IconFilesLoadTheirLargestPicture) {
    QImage icon(64, 64, QImage::Format_ARGB32);
    icon.fill(QColor(0, 0, 255));
    const QString path = Picture("app.ico", icon, "ICO");
    const TThumbResult result = DecodeThumb({1, path, {32, 32}, 0});
    ASSERT_EQ(result.status, TThumbStatus::Decoded);
    EXPECT_EQ(result.fullSize, QSize(64, 64));
    EXPECT_EQ(result.picture.size(), QSize(32, 32));
    // The source is one flat colour, so scaling cannot alter it: opaque blue must survive exactly,
    // alpha included.
    EXPECT_EQ(result.picture.pixel(16, 16), 0xFF0000FFu);
}

TEST_F(DecodeThumbTest, FilesThatGiveNoPicture) {
    const QString png = Picture("real.png", Stripes(20, 20));
    // The copies hold valid PNG data, so a refusal can come only from the file name's extension.
    // Had a copy failed, the status would be Missing and the row would not match.
    QFile::copy(png, File("drawing.wmf"));
    QFile::copy(png, File("scan.jp2"));
    // A directory with a picture's name: the path exists, yet it counts as Missing because it is
    // no file.
    ASSERT_TRUE(QDir().mkpath(File("folder.jpg")));
    const struct {
        QString path;
        QSize box;
        TThumbStatus status;
    } cases[] = {
        {File("gone.jpg"), {80, 60}, TThumbStatus::Missing},
        {File("folder.jpg"), {80, 60}, TThumbStatus::Missing},
        {QString(), {80, 60}, TThumbStatus::Missing},
        {Text("notes.jpg", "Not a picture at all.\n"), {80, 60}, TThumbStatus::Refused},
        {Text("empty.png", ""), {80, 60}, TThumbStatus::Refused},
        {File("drawing.wmf"), {80, 60}, TThumbStatus::Refused},  // kinds the decoder leaves
        {File("scan.jp2"), {80, 60}, TThumbStatus::Refused},
        {png, {0, 60}, TThumbStatus::Refused},
    };
    // Both checks are non-fatal, so one wrong row does not hide those after it. The last row pairs
    // a good PNG with a box of zero width, so there the box alone causes the refusal.
    for (const auto& c : cases) {
        const TThumbResult result = DecodeThumb({3, c.path, c.box, 0});
        EXPECT_EQ(result.status, c.status) << c.path.toStdString();
        EXPECT_TRUE(result.picture.isNull());
    }
}

}  // namespace
