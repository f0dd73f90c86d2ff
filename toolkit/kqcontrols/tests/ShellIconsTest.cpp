/*
 * Checks how files are matched to image kinds and to icons, and how an icon picture draws itself.
 * Kinds come from the extension alone and need no file on disk. The icon tests run on a fixture
 * that builds a small icon theme and sample files in a temporary folder, points Qt at that theme
 * and clears the icon cache, since both the theme and the cache outlive a single test. Solid
 * colours mark where an icon came from, so most checks ask whether every pixel has the expected
 * colour.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QTemporaryDir>

#include <memory>
#include <utility>

#include "kqcontrols/KQImageKinds.h"
#include "kqcontrols/KQShellIcons.h"
#include "vcl/Graphics.h"
#include "vcl/ImgList.h"
#include "vcltest/WidgetTest.h"

namespace {

// Matching ignores case but needs the whole extension without its dot: ".png", "pngx" and "tiff "
// with a trailing space are not recognised. Whatever is not recognised, the empty text included,
// counts as ikJpeg.
TEST(ImageKinds, ByExtension) {
    const struct {
        const char* ext;
        TImageKind kind;
    } cases[] = {
        {"JPG", ikJpeg},     {"jpeg", ikJpeg},  {"Tiff", ikTiff}, {"tif", ikTiff},
        {"bmp", ikBitmap},   {"DIB", ikBitmap}, {"gif", ikGif},   {"PNG", ikPng},
        {"jp2", ikJpeg2000}, {"ico", ikIcon},   {"wmf", ikWmf},   {"EMF", ikEmf},
        {"webp", ikJpeg},    {"", ikJpeg},      {".png", ikJpeg}, {"pngx", ikJpeg},
        {"tiff ", ikJpeg},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetImageKindByExt(QString::fromUtf8(c.ext)), c.kind) << c.ext;
}

// Only the part after the last dot of the last path element counts. "/a.b/photo" has none and
// falls back to ikJpeg, "archive.png.gif" is a GIF, and "/d/.ico" is an icon although nothing
// stands before the dot.
TEST(ImageKinds, OfFileTakesTheExtensionOfTheNameOnly) {
    const struct {
        const char* path;
        TImageKind kind;
    } cases[] = {
        {"/a.b/photo", ikJpeg},
        {"/pictures/Holiday.PNG", ikPng},
        {"scan.tif", ikTiff},
        {"/d/archive.png.gif", ikGif},
        {"/dir.bmp/file", ikJpeg},
        {"/a/b.", ikJpeg},
        {"", ikJpeg},
        {"/d/.ico", ikIcon},
        {"relative/dir/pic.bmp", ikBitmap},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetImageKindOfFile(QString::fromUtf8(c.path)), c.kind) << c.path;
}

QImage Solid(int side, QColor colour) {
    // A fixed 32-bit format keeps the filled colour exact, so pixels can be compared for equality.
    QImage picture(side, side, QImage::Format_ARGB32);
    picture.fill(colour);
    return picture;
}

// Whether every pixel of the picture is the colour.
bool AllOf(const QImage& picture, QColor colour) {
    // A null picture has no pixels, so without this check the loops would find nothing wrong and
    // report a match.
    if (picture.isNull()) return false;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (picture.pixel(x, y) != colour.rgba()) return false;
    return true;
}

// A desktop icon theme written for the test: an icon for PNG files (red) and the generic image
// icon (green), nothing for text; the theme is the only one Qt looks in.
class ShellIconsTest : public vcltest::WidgetTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_folder.isValid());
        const QString theme = m_folder.filePath(QStringLiteral("icons/fixture"));
        // The folder under the theme must have the same name as the Directories entry and the
        // section in index.theme, or Qt will not look in it.
        ASSERT_TRUE(QDir().mkpath(theme + QStringLiteral("/32x32/mimetypes")));
        QFile index(theme + QStringLiteral("/index.theme"));
        ASSERT_TRUE(index.open(QIODevice::WriteOnly));
        index.write(
            "[Icon Theme]\nName=fixture\nDirectories=32x32/mimetypes\n\n"
            "[32x32/mimetypes]\nSize=32\nType=Fixed\nContext=MimeTypes\n");
        // Closing writes the buffered text to disk before Qt reads the theme.
        index.close();
        ASSERT_TRUE(
            Solid(32, Qt::red).save(theme + QStringLiteral("/32x32/mimetypes/image-png.png")));
        ASSERT_TRUE(Solid(32, Qt::green)
                        .save(theme + QStringLiteral("/32x32/mimetypes/image-x-generic.png")));
        // The theme settings belong to the whole process, so the old ones are saved before they
        // are replaced and TearDown puts them back.
        m_searchPaths = QIcon::themeSearchPaths();
        m_themeName = QIcon::themeName();
        QIcon::setThemeSearchPaths({m_folder.filePath(QStringLiteral("icons"))});
        QIcon::setThemeName(QStringLiteral("fixture"));
        // Icons rendered under the previous theme could otherwise still be served from the cache.
        ClearShellFolderCache();

        // The sample pictures are blue, a colour the theme does not use, so a red or green result
        // must be a theme icon and not a thumbnail of the file.
        ASSERT_TRUE(Solid(8, Qt::blue).save(File("photo.png")));
        ASSERT_TRUE(Solid(8, Qt::blue).save(File("photo.jpg"), "JPG"));
        WriteText("notes.txt", "Some words of text.\n");
        ASSERT_TRUE(QDir().mkpath(File("album")));
    }
    void TearDown() override {
        QIcon::setThemeSearchPaths(m_searchPaths);
        QIcon::setThemeName(m_themeName);
        // The red and green icons of this theme must not reach tests that run later.
        ClearShellFolderCache();
    }

    QString File(const char* name) const { return m_folder.filePath(QString::fromUtf8(name)); }
    void WriteText(const char* name, const char* text) const {
        QFile file(File(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    static QImage Extract(const QString& path, int size) {
        QImage icon;
        // An EXPECT is used because gtest's ASSERT macros cannot stand in a function that returns
        // a value. On failure the null image is returned and the caller's check fails as well.
        EXPECT_TRUE(ExtractShellIcon(path, size, icon)) << path.toStdString();
        return icon;
    }
    // Builds the expected icon from the program's resources with smooth scaling and the ARGB32
    // format, as the tests compare whole images for equality.
    static QImage ProgramIcon(const char* name, int size) {
        const QImage picture(QStringLiteral(":/icons/%1.png").arg(QLatin1String(name)));
        return picture.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation)
            .convertToFormat(QImage::Format_ARGB32);
    }

    // The folder and all files in it are deleted when the fixture object is destroyed.
    QTemporaryDir m_folder;
    QStringList m_searchPaths;
    QString m_themeName;
};

TEST_F(ShellIconsTest, TypeIconThenGenericIconThenTheProgramsIcon) {
    EXPECT_TRUE(AllOf(Extract(File("photo.png"), 32), Qt::red));    // the type's icon
    EXPECT_TRUE(AllOf(Extract(File("photo.jpg"), 32), Qt::green));  // the generic image icon
    // Nothing in the theme: the program's icons by top-level type.
    EXPECT_EQ(Extract(File("notes.txt"), 32), ProgramIcon("Text", 32));
    EXPECT_EQ(Extract(File("album"), 32), ProgramIcon("Folder", 32));
    WriteText("data.qqq", "\x01\x02\x03\x00\xff");
    EXPECT_EQ(Extract(File("data.qqq"), 32), ProgramIcon("Unknown", 32));
    EXPECT_FALSE(ShellIconOfFile(File("notes.txt")).isNull());
    TIconEx picture;
    // This overload fills an icon picture, which reports the size asked for, 20, but can still
    // render at another, as the 40 x 40 picture below shows.
    ASSERT_TRUE(ExtractShellIcon(File("photo.png"), 20, picture));
    EXPECT_EQ(picture.Width(), 20);
    EXPECT_TRUE(AllOf(picture.Picture(40, 40), Qt::red));
}

TEST_F(ShellIconsTest, IconsComeAtTheAskedSize) {
    // The theme offers only a fixed 32-pixel icon, so 48 can only be reached by enlarging it.
    const QImage large = Extract(File("photo.png"), 48);
    EXPECT_EQ(large.size(), QSize(48, 48));
    EXPECT_TRUE(AllOf(large, Qt::red));
    EXPECT_EQ(Extract(File("notes.txt"), 16).size(), QSize(16, 16));
}

TEST_F(ShellIconsTest, MissingPathsHaveNoIcon) {
    // The image starts out blue so that the check after the loop can show that failed calls left
    // it untouched.
    QImage icon = Solid(4, Qt::blue);
    for (const QString& path : {File("gone.png"), QString()}) {
        EXPECT_FALSE(ExtractShellIcon(path, 32, icon));
        EXPECT_TRUE(ShellIconOfFile(path).isNull());
        EXPECT_EQ(GetFileSysIconIndex(path, false), -1);
        EXPECT_EQ(GetFileSysIconIndex(path, true), -1);
    }
    EXPECT_TRUE(AllOf(icon, Qt::blue));
    // A size of 0 fails even for a file that exists and has an icon.
    EXPECT_FALSE(ExtractShellIcon(File("photo.png"), 0, icon));
    TIconEx picture;
    EXPECT_FALSE(ExtractShellIcon(File("gone.png"), 32, picture));
    EXPECT_TRUE(picture.Empty());
}

TEST_F(ShellIconsTest, RenderedIconsAreCachedUntilTheCacheIsCleared) {
    EXPECT_TRUE(AllOf(Extract(File("photo.png"), 32), Qt::red));
    QIcon::setThemeName(QStringLiteral("none"));
    // The theme no longer exists, so a red icon here can only be the one rendered before the
    // change.
    EXPECT_TRUE(AllOf(Extract(File("photo.png"), 32), Qt::red));
    ClearShellFolderCache();
    // Once the cache is cleared the icon is looked up again, the theme has nothing to offer, and
    // the program's own image icon is used.
    EXPECT_EQ(Extract(File("photo.png"), 32), ProgramIcon("Image", 32));
}

TEST_F(ShellIconsTest, SystemIconIndicesPerTypeInTwoSizes) {
    ASSERT_TRUE(Solid(8, Qt::blue).save(File("second.png")));
    const int png = GetFileSysIconIndex(File("photo.png"), false);
    ASSERT_GE(png, 0);
    // The index belongs to the type and not to the file, so a second PNG gets the same one.
    EXPECT_EQ(GetFileSysIconIndex(File("second.png"), false), png);
    const int text = GetFileSysIconIndex(File("notes.txt"), false);
    EXPECT_GE(text, 0);
    EXPECT_NE(text, png);
    TCustomImageList* small = SystemIconList(false);
    TCustomImageList* large = SystemIconList(true);
    ASSERT_NE(small, nullptr);
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(small->Width(), 16);
    EXPECT_EQ(large->Width(), 32);
    EXPECT_TRUE(AllOf(small->Image(png), Qt::red));
    // The index for the large list is asked for separately, so the test does not rely on both
    // lists numbering their icons alike.
    const int largePng = GetFileSysIconIndex(File("photo.png"), true);
    ASSERT_GE(largePng, 0);
    EXPECT_EQ(large->Image(largePng).size(), QSize(32, 32));
    EXPECT_TRUE(AllOf(large->Image(largePng), Qt::red));
    // Clearing the picture cache keeps the indices the lists gave out.
    ClearShellFolderCache();
    // A caller may have stored an index, so clearing must not renumber the lists.
    EXPECT_EQ(GetFileSysIconIndex(File("photo.png"), false), png);
}

using IconExTest = vcltest::WidgetTest;

TEST_F(IconExTest, DrawsScaledToTheRectangle) {
    TIconEx icon(QIcon(QPixmap::fromImage(Solid(16, Qt::blue))), QSize(16, 16));
    EXPECT_EQ(icon.Width(), 16);
    EXPECT_EQ(icon.Height(), 16);
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf32bit);
    bitmap.SetSize(64, 64);
    // A white ground makes it possible to tell pixels the icon left alone from those it painted.
    bitmap.Canvas()->Brush().SetColor(clWhite);
    bitmap.Canvas()->FillRect(TRect{0, 0, 64, 64});
    // The 16-pixel icon is stretched to 48 x 48. Right and bottom are excluded, so 55 is the last
    // painted row and column and 56 must still be white, as the probes on both sides of each edge
    // check.
    bitmap.Canvas()->StretchDraw(TRect{8, 8, 56, 56}, &icon);
    for (const auto& [x, y] : {std::pair{8, 8}, {55, 55}, {8, 55}, {55, 8}, {30, 30}})
        EXPECT_EQ(bitmap.Canvas()->Pixel(x, y), clBlue) << x << "," << y;
    for (const auto& [x, y] : {std::pair{7, 7}, {56, 56}, {7, 30}, {30, 56}})
        EXPECT_EQ(bitmap.Canvas()->Pixel(x, y), clWhite) << x << "," << y;
}

TEST_F(IconExTest, WithoutAnIconItIsEmptyAndDrawsNothing) {
    TIconEx icon;
    EXPECT_TRUE(icon.Empty());
    EXPECT_EQ(icon.Width(), 0);
    EXPECT_EQ(icon.Height(), 0);
    // A null QIcon makes the picture empty even with a size given: the width stays 0 and not 16.
    icon.SetIcon(QIcon(), QSize(16, 16));
    EXPECT_EQ(icon.Width(), 0);
    EXPECT_TRUE(icon.Picture(16, 16).isNull());
}

}  // namespace
