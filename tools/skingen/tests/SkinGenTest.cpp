// The default skin as the build writes it: a second run gives the same bytes, the design keeps
// its rules (text contrast, one definition per item, alpha pictures alone in their rectangles,
// keys where the grey copy needs them), every picture a skin file names exists and holds its
// rectangles, the program's loaders read the sheets back pixel for pixel, the oracles index
// pictures of their stated sizes, and the program resources load through KQImaging.
#include "Artwork.h"
#include "Contrast.h"
#include "Docs.h"
#include "Oracle.h"
#include "Palette.h"
#include "SkinWriter.h"
#include "kqcontrols/BmpUtils.h"
#include "kqcontrols/ProgramResources.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <utility>

namespace {

using namespace skingen;

// A file that cannot be opened gives the same empty array as an empty file, so callers have to
// check the content where that matters.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The keys are paths relative to the folder, so that two trees in different places can be compared
// name by name.
std::map<QString, QByteArray> FilesBelow(const QString& folder) {
    std::map<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files[QDir(folder).relativeFilePath(path)] = ReadAll(path);
    }
    return files;
}

// Equal counts plus finding each name of the first tree in the second prove that the sets of names
// are the same. The check for an empty first tree keeps two empty folders from passing. A failed
// ASSERT leaves only this helper, not the test that calls it.
void ExpectSameFiles(const QString& built, const QString& again) {
    const auto first = FilesBelow(built);
    const auto second = FilesBelow(again);
    ASSERT_FALSE(first.empty()) << qPrintable(built);
    ASSERT_EQ(first.size(), second.size());
    for (const auto& [name, bytes] : first) {
        const auto found = second.find(name);
        ASSERT_NE(found, second.end()) << qPrintable(name);
        EXPECT_TRUE(found->second == bytes) << qPrintable(name) << " differs";
    }
}

TEST(SkinGenTest, SecondRunWritesTheSameBytes) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    // The build writes the controls' scene pictures below the oracles.
    const std::pair<const char*, const char*> runs[] = {{"skin", "skin"},
                                                        {"oracles", "oracles"},
                                                        {"scenes", "oracles/controls"},
                                                        {"resources", "resources"}};
    // Each command writes into its own folder below the temporary one, except that the scenes go
    // inside the oracles. All commands must therefore finish before the oracle folders are
    // compared, or the scene pictures would be missing from the second tree.
    for (const auto& [command, folder] : runs) {
        QProcess process;
        process.start(QStringLiteral(SKINGEN), {command, temp.filePath(folder)});
        // A generator that does not finish within 60 seconds fails the test instead of blocking
        // it.
        ASSERT_TRUE(process.waitForFinished(60000));
        ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().constData();
    }
    ExpectSameFiles(QStringLiteral(SKIN_FOLDER), temp.filePath("skin"));
    ExpectSameFiles(QStringLiteral(ORACLE_FOLDER), temp.filePath("oracles"));
    // The compiled-in resources are the generator's files.
    for (const auto& [name, bytes] : FilesBelow(temp.filePath("resources")))
        EXPECT_TRUE(ReadAll(QStringLiteral(":/") + name) == bytes) << qPrintable(name);
}

double Luminance(Colour colour) {
    return toolsupport::RelativeLuminance(RedOf(colour), GreenOf(colour), BlueOf(colour));
}

double Contrast(Colour a, Colour b) {
    return toolsupport::ContrastRatio(Luminance(a), Luminance(b));
}

// Goes through the states that set a font colour of their own; the others are skipped. The
// background is the part's textFace if it has one, otherwise a pixel of the painted sheet.
TEST(SkinGenTest, EveryTextColourStandsOutFromItsFace) {
    const SkinLayout layout = LayOut(Design());
    int checked = 0;
    for (const ItemLayout& item : layout.items) {
        for (std::size_t index = 0; index < item.parts.size(); ++index) {
            const PartSpec& part = item.spec->parts[index];
            // Runs over the extras rather than part.states, because the list of extras can be
            // shorter.
            for (int state = 0; state < int(part.extras.size()); ++state) {
                const auto& font = part.extras[std::size_t(state)].font;
                if (!font || font->color == kNoColour) continue;
                Colour face = part.textFace;
                if (face == kNoColour) {
                    // The centre pixel of the state's picture is what the text lies on.
                    const QRect rect = item.parts[index].StateRect(part, state);
                    // A part without a picture has no sheet, and at() would throw for its empty
                    // name; such a part must set textFace if a state has a font colour.
                    const QRgb pixel =
                        layout.sheets.at(item.parts[index].image).pixel(rect.center());
                    face = Rgb(qRed(pixel), qGreen(pixel), qBlue(pixel));
                }
                EXPECT_GE(Contrast(font->color, face), 4.5)
                    << qPrintable(item.spec->name) << " part " << part.id << " state " << state;
                ++checked;
            }
        }
    }
    // Without this the test would also pass if no state had a font colour and nothing had been
    // compared.
    EXPECT_GT(checked, 0);
}

// Every skin file of the folder: its items, and each state or slice rectangle with its picture
// and transparency.
struct Rectangle {
    QString item;
    int part;  // -1 for a slice
    QString image;
    QRect rect;
    // For a part its TransparentMode, which is empty when the attribute is missing; for a slice
    // "Mask" if it has a key colour, else "Slice".
    QString mode;
};

struct SkinFiles {
    std::map<QString, QString> itemFiles;  // lower-case item name -> file
    // Item names met again after their first definition, in the same or another file, ignoring
    // case.
    std::vector<QString> duplicates;
    std::vector<Rectangle> rectangles;
};

// Reads each file as a stream and remembers the current item, part and pictures, so a State is
// joined with the values of the elements that came before it. This relies on Graphic standing
// ahead of the states or slices that use it, which is the order the writer keeps.
SkinFiles ReadSkinFiles(const QString& folder) {
    SkinFiles files;
    // Sorting by name makes the order of files, and so of reported duplicates, the same on each
    // run.
    for (const QString& name : QDir(folder).entryList({"*.xml"}, QDir::Files, QDir::Name)) {
        QFile file(folder + '/' + name);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&file);
        QString item;
        QString itemImage;
        QString partImage;
        QString mode;
        int part = -1;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement) continue;
            const auto attributes = xml.attributes();
            // A missing or non-numeric attribute reads as 0. The State branch below uses this to
            // skip states without a picture, which have a Width of 0.
            const auto number = [&](const char* key) { return attributes.value(key).toInt(); };
            if (xml.name() == QLatin1String("Item")) {
                item = attributes.value("name").toString();
                itemImage.clear();
                // emplace keeps the first file of an item and reports false when the name is
                // already there.
                if (!files.itemFiles.emplace(item.toLower(), name).second)
                    files.duplicates.push_back(item);
            } else if (xml.name() == QLatin1String("Part")) {
                // From here until the next Item a Graphic belongs to the part; part holds -1
                // before the first Part, so ids must not be negative.
                part = number("id");
                partImage.clear();
                mode = attributes.value("TransparentMode").toString();
            } else if (xml.name() == QLatin1String("Graphic")) {
                (part < 0 ? itemImage : partImage) = attributes.value("Name").toString();
            } else if (xml.name() == QLatin1String("State") && number("Width") > 0) {
                // A state uses the picture of its part and falls back on the picture of the item
                // when the part names none.
                files.rectangles.push_back(
                    {item, part, partImage.isEmpty() ? itemImage : partImage,
                     QRect(number("Left"), number("Top"), number("Width"), number("Height")),
                     mode});
            } else if (xml.name() == QLatin1String("Slice")) {
                files.rectangles.push_back(
                    {item, -1, itemImage,
                     QRect(number("Left"), number("Top"), number("Width"), number("Height")),
                     attributes.hasAttribute("TransparentColor") ? "Mask" : "Slice"});
            }
            // Resets the part at the start of each item. Otherwise the next item's own Graphic
            // would be taken for the picture of the previous item's last part.
            if (xml.name() == QLatin1String("Item")) part = -1;
        }
        // atEnd() is also true after a parse error, so the loop simply stops at broken XML and the
        // error has to be asked for here.
        EXPECT_FALSE(xml.hasError()) << qPrintable(name) << ": " << qPrintable(xml.errorString());
    }
    return files;
}

TEST(SkinGenTest, ItemsAreDefinedOnceAndNoneIsNotAnItem) {
    const SkinFiles files = ReadSkinFiles(QStringLiteral(SKIN_FOLDER));
    // The message is built only if the check fails, so front() is not called on an empty list.
    EXPECT_TRUE(files.duplicates.empty()) << qPrintable(files.duplicates.front());
    // The keys are lower-case, so this finds the name in any spelling.
    EXPECT_EQ(files.itemFiles.count("none"), 0u);
    EXPECT_FALSE(QFile::exists(QStringLiteral(SKIN_FOLDER "/None.xml")));
    for (const QString& file : PreloadFiles())
        EXPECT_TRUE(QFile::exists(QStringLiteral(SKIN_FOLDER "/") + file + ".xml"))
            << qPrintable(file);
    // An item outside the preloaded files lives in the file named after it.
    std::set<QString> preloaded;
    // The suffix is added because itemFiles holds full file names.
    for (const QString& file : PreloadFiles()) preloaded.insert(file + ".xml");
    for (const auto& [item, file] : files.itemFiles) {
        if (preloaded.count(file) == 0) {
            // The item name is already lower-case, so the file name is lowered as well and the
            // comparison ignores case.
            EXPECT_EQ(file.toLower(), item + ".xml");
        }
    }
    // The check above ignores case; this one also pins the exact spelling of a file name.
    EXPECT_EQ(files.itemFiles.at("ilwaiting"), "ilWaiting.xml");
}

TEST(SkinGenTest, PicturesHoldTheirRectanglesAndAlphaRectanglesAreNotShared) {
    const SkinFiles files = ReadSkinFiles(QStringLiteral(SKIN_FOLDER));
    ASSERT_FALSE(files.rectangles.empty());
    std::map<QString, QSize> sizes;
    for (const Rectangle& r : files.rectangles) {
        // Many rectangles share one picture; the map makes sure its size is read from disk only
        // once.
        if (sizes.count(r.image) == 0) {
            QImageReader reader(QStringLiteral(SKIN_FOLDER "/") + r.image);
            sizes[r.image] = reader.size();
        }
        const QSize size = sizes[r.image];
        // A picture that is missing or unreadable gives an invalid size and ends the test here.
        ASSERT_TRUE(size.isValid()) << qPrintable(r.image) << " named by " << qPrintable(r.item);
        // The whole rectangle must lie inside: in a picture 80 wide, left 60 with width 20 ends at
        // pixel 79 and fits, width 21 does not.
        EXPECT_TRUE(QRect(QPoint(0, 0), size).contains(r.rect))
            << qPrintable(r.item) << " part " << r.part << " in " << qPrintable(r.image);
    }
    for (const Rectangle& alpha : files.rectangles) {
        // Only parts can have the mode "Alpha", but the rectangles they are compared with may
        // belong to slices or to parts of another mode.
        if (alpha.mode != QLatin1String("Alpha")) continue;
        for (const Rectangle& other : files.rectangles) {
            // States of one part may share or overlap their rectangles; two different parts, or a
            // part and a slice, may not.
            const bool samePart = other.item == alpha.item && other.part == alpha.part;
            if (samePart || other.image != alpha.image) continue;
            EXPECT_FALSE(other.rect.intersects(alpha.rect))
                << qPrintable(alpha.item) << " part " << alpha.part << " and "
                << qPrintable(other.item) << " part " << other.part;
        }
    }
}

// The program's loaders give the pixels the oracles are computed from: colours of every sheet
// and the alpha of alpha sheets (no premultiplication loss).
TEST(SkinGenTest, TheProgramReadsTheSheetsPixelForPixel) {
    const SkinLayout layout = LayOut(Design());
    for (const auto& [name, sheet] : layout.sheets) {
        const Mode mode = layout.sheetModes.at(name);
        const QString path = QStringLiteral(SKIN_FOLDER "/") + name;
        // The smart pointer owns the loaded graphic; bitmap below is only a typed view of the same
        // object and must not be deleted.
        std::unique_ptr<TGraphic> graphic(mode == Mode::Key ? LoadBitmapFile(path)
                                                            : LoadPNGFile(path));
        auto* bitmap = dynamic_cast<TBitmap*>(graphic.get());
        ASSERT_NE(bitmap, nullptr) << qPrintable(name);
        // Alpha sheets have to load with 32 bits per pixel and the others with 24. The pixel loop
        // depends on this, because it steps 4 or 3 bytes at a time.
        ASSERT_EQ(bitmap->PixelFormat(), mode == Mode::Alpha ? pf32bit : pf24bit)
            << qPrintable(name);
        const QImage expected = SourceOf(layout, name);
        ASSERT_EQ(bitmap->Width(), expected.width());
        ASSERT_EQ(bitmap->Height(), expected.height());
        const int bytes = mode == Mode::Alpha ? 4 : 3;
        for (int y = 0; y < expected.height(); ++y) {
            const auto* row = static_cast<const std::uint8_t*>(bitmap->ScanLine(y));
            const auto* want = reinterpret_cast<const QRgb*>(expected.constScanLine(y));
            for (int x = 0; x < expected.width(); ++x) {
                const std::uint8_t* pixel = row + x * bytes;
                // The bytes of a pixel lie in the order blue, green, red and, in alpha sheets,
                // alpha. A 24-bit pixel has no alpha and gets 0 here, so the expected picture must
                // hold 0 there too for the values to match.
                QRgb got = qRgba(pixel[2], pixel[1], pixel[0], bytes == 4 ? pixel[3] : 0);
                ASSERT_EQ(got, want[x]) << qPrintable(name) << " at " << x << "," << y;
            }
        }
    }
}

// Alpha pictures use 0, 255 and the one shade; keyed pictures keep the key in the bottom-left
// pixel of every state, so the automatic grey copy leaves the key transparent.
TEST(SkinGenTest, PicturesKeepTheDesignRules) {
    const SkinLayout layout = LayOut(Design());
    for (const auto& [name, sheet] : layout.sheets) {
        if (layout.sheetModes.at(name) != Mode::Alpha) continue;
        for (int y = 0; y < sheet.height(); ++y)
            for (int x = 0; x < sheet.width(); ++x) {
                const int alpha = qAlpha(sheet.pixel(x, y));
                // Partly transparent pixels are limited to one alpha value; a smoothed edge in an
                // alpha sheet would fail here.
                ASSERT_TRUE(alpha == 0 || alpha == 255 || alpha == palette::kShadeAlpha)
                    << qPrintable(name);
                if (alpha == palette::kShadeAlpha) {
                    // The lower 24 bits are the colour, so a shade pixel must be pure black.
                    ASSERT_EQ(sheet.pixel(x, y) & 0xFFFFFF, 0u) << qPrintable(name);
                }
            }
    }
    for (const ItemLayout& item : layout.items) {
        for (std::size_t index = 0; index < item.parts.size(); ++index) {
            const PartSpec& part = item.spec->parts[index];
            // The rule about the key pixel concerns keyed pictures alone; a part without a picture
            // has no sheet to look into.
            if (part.mode != Mode::Key || part.size.isEmpty()) continue;
            for (int state = 0; state < part.states; ++state) {
                const QRect rect = item.parts[index].StateRect(part, state);
                // bottomLeft() is the last pixel inside the rectangle: left 0, top 20 and height
                // 12 give (0, 31). The expected value has alpha 255, as the key fill of the sheet
                // does.
                EXPECT_EQ(layout.sheets.at(item.parts[index].image).pixel(rect.bottomLeft()),
                          qRgb(255, 0, 255))
                    << qPrintable(item.spec->name) << " part " << part.id << " state " << state;
            }
        }
    }
}

TEST(SkinGenTest, OraclesIndexPicturesOfTheirSizes) {
    QFile index(QStringLiteral(ORACLE_FOLDER "/index.txt"));
    ASSERT_TRUE(index.open(QIODevice::ReadOnly));
    int lines = 0;
    std::set<QString> names;
    while (!index.atEnd()) {
        // Fields are separated by single spaces, so none of them, the file name included, may
        // contain a space. The third field is the size, such as "60x30", and the fourth the
        // picture's path below the oracle folder.
        const QStringList fields = QString::fromUtf8(index.readLine()).trimmed().split(' ');
        ASSERT_GE(fields.size(), 4);
        const QStringList size = fields[2].split('x');
        ASSERT_EQ(size.size(), 2);
        const QImage picture(QStringLiteral(ORACLE_FOLDER "/") + fields[3]);
        ASSERT_FALSE(picture.isNull()) << qPrintable(fields[3]);
        EXPECT_EQ(picture.size(), QSize(size[0].toInt(), size[1].toInt())) << qPrintable(fields[3]);
        EXPECT_FALSE(picture.hasAlphaChannel()) << qPrintable(fields[3]);
        // insert reports false for a name already in the set, so two index lines may not share a
        // picture.
        EXPECT_TRUE(names.insert(fields[3]).second) << qPrintable(fields[3]);
        ++lines;
    }
    // Guards against an empty or cut-off index, whose few lines would otherwise pass.
    EXPECT_GT(lines, 100);
}

// A hand-checked case of the renderer: the button's pressed face at its natural size shows the
// face colour in its centre, the border on its edge and the shade blended over white below it.
TEST(SkinGenTest, RendererDrawsTheButtonFaceOverWhite) {
    const SkinLayout layout = LayOut(Design());
    const ItemLayout* button = nullptr;
    for (const ItemLayout& item : layout.items)
        if (item.spec->name == QLatin1String("Button")) button = &item;
    ASSERT_NE(button, nullptr);
    OracleCase oracle{button, 0, QSize(60, 30), RenderOptions{}, {}};
    // States count from 0, so this is the third one.
    oracle.options.state = 2;
    const QImage picture = Render(layout, oracle);
    // Rebuilds the pixel with Rgb, so that it can be compared with the palette's Colour values
    // instead of Qt's QRgb.
    const auto colourAt = [&](int x, int y) {
        const QRgb pixel = picture.pixel(x, y);
        return Rgb(qRed(pixel), qGreen(pixel), qBlue(pixel));
    };
    // In a 60 x 30 picture (30, 15) is the centre, row 0 the top edge and row 29 the last row.
    EXPECT_EQ(colourAt(30, 15), palette::kFacePressed);
    EXPECT_EQ(colourAt(30, 0), palette::kAccent);
    EXPECT_EQ(colourAt(30, 29), Rgb(128, 128, 128));  // black at 127 over white
    EXPECT_EQ(colourAt(0, 0), Rgb(255, 255, 255));    // outside the rounding
}

TEST(SkinGenTest, CursorsLoadWithTheirHotSpots) {
    for (const CursorPicture& cursor : Cursors()) {
        const HCURSOR handle = LoadCursorResource(cursor.name);
        ASSERT_NE(handle, nullptr) << qPrintable(cursor.name);
        ICONINFO info{};
        // GetIconInfo creates copies of both bitmaps, which the caller has to delete; the
        // DeleteObject calls below do that.
        ASSERT_TRUE(GetIconInfo(handle, &info));
        // A false fIcon marks a cursor, the kind for which the hot spot has a meaning.
        EXPECT_FALSE(info.fIcon);
        EXPECT_EQ(int(info.xHotspot), cursor.hotSpot.x()) << qPrintable(cursor.name);
        EXPECT_EQ(int(info.yHotspot), cursor.hotSpot.y()) << qPrintable(cursor.name);
        BITMAP header{};
        ASSERT_TRUE(GetObject(info.hbmColor, sizeof header, &header));
        EXPECT_EQ(header.bmWidth, 32);
        EXPECT_EQ(header.bmBitsPixel, 32);
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        DestroyIcon(handle);
    }
    // Both lists come from the generator's side and must stay equally long.
    EXPECT_EQ(CursorNames().size(), Cursors().size());
    // Unknown and empty names have to give a null handle rather than some default cursor.
    EXPECT_EQ(LoadCursorResource(QStringLiteral("NoSuchCursor")), nullptr);
    EXPECT_EQ(LoadCursorResource(QString()), nullptr);
}

TEST(SkinGenTest, ResourceDataLoadsByTypeAndName) {
    const QByteArray photo =
        LoadResourceData(QStringLiteral("RCDATA"), QStringLiteral("PhotoError"));
    ASSERT_FALSE(photo.isEmpty());
    EXPECT_FALSE(QImage::fromData(photo, "PNG").isNull());
    EXPECT_TRUE(LoadResourceData(QStringLiteral("RCDATA"), QStringLiteral("Missing")).isEmpty());
    // The type is part of the lookup: the name that was found as RCDATA above must give nothing as
    // BITMAP.
    EXPECT_TRUE(LoadResourceData(QStringLiteral("BITMAP"), QStringLiteral("PhotoError")).isEmpty());
    // A name is not a path: one that leads to a picture in a neighbouring folder has to give no
    // data.
    EXPECT_TRUE(
        LoadResourceData(QStringLiteral("RCDATA"), QStringLiteral("../cursors/DragClipUp.png"))
            .isEmpty());
    for (const char* icon : {"Image", "Video", "Audio", "Text", "Folder", "Unknown"})
        EXPECT_FALSE(QImage(QStringLiteral(":/icons/%1.png").arg(icon)).isNull()) << icon;
    // Loads a real icon handle, so the checks below go through the Windows API and release the two
    // bitmaps and the icon afterwards.
    const HICON update = LoadIconResource(QStringLiteral("JQLiveUpdate"));
    ASSERT_NE(update, nullptr);
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(update, &info));
    EXPECT_TRUE(info.fIcon);
    BITMAP header{};
    ASSERT_TRUE(GetObject(info.hbmColor, sizeof header, &header));
    EXPECT_EQ(header.bmWidth, 16);
    EXPECT_EQ(header.bmHeight, 16);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyIcon(update);
    // The rule that a name is not a path holds for icons too.
    EXPECT_EQ(LoadIconResource(QStringLiteral("../cursors/DragClipUp")), nullptr);
}

TEST(SkinGenTest, LooseSkinPicturesHaveTheirSizes) {
    for (const char* sign : {"Error.png", "Question.png", "Warning.png", "Information.png"}) {
        const QImage picture(QStringLiteral(SKIN_FOLDER "/") + sign);
        EXPECT_EQ(picture.size(), QSize(32, 32)) << sign;
        EXPECT_TRUE(picture.hasAlphaChannel()) << sign;
    }
    // The caller owns the bitmap the loader returns, hence the smart pointer.
    std::unique_ptr<TBitmap> none(LoadBitmapFile(QStringLiteral(SKIN_FOLDER "/None.bmp")));
    EXPECT_EQ(none->Width(), 80);
    EXPECT_EQ(none->Height(), 60);
}

}  // namespace

namespace {

// docs/skin.md carries, between its markers, exactly what `skingen docs` prints (the palette and
// item tables of the current design), and its one palette table.
TEST(SkinGenTest, TheSkinPageListsTheCurrentDesign) {
    // An unreadable page gives an empty string, which the next check turns into a clear failure.
    const QString page = QString::fromUtf8(ReadAll(QStringLiteral(SKIN_DOC)));
    ASSERT_FALSE(page.isEmpty());
    QProcess generator;
    generator.start(QStringLiteral(SKINGEN), {QStringLiteral("docs")});
    // -1 waits without a time limit.
    ASSERT_TRUE(generator.waitForFinished(-1));
    ASSERT_EQ(generator.exitCode(), 0) << generator.readAllStandardError().constData();
    const QString generated = QString::fromUtf8(generator.readAllStandardOutput());
    // The line break belongs to the begin marker, so the block starts with the first generated
    // line. The end marker has none before it, so the break after the last generated line stays in
    // the block, just as it does in the generator's output.
    const QString begin = QStringLiteral("<!-- skingen docs: begin -->\n");
    const QString end = QStringLiteral("<!-- skingen docs: end -->");
    // With exactly one of each marker, indexOf cannot pick the wrong one.
    ASSERT_EQ(page.count(begin), 1);
    ASSERT_EQ(page.count(end), 1);
    const qsizetype from = page.indexOf(begin) + begin.size();
    // The end marker must follow the begin marker, or the length passed to mid() would be
    // negative.
    ASSERT_LE(from, page.indexOf(end));
    const QStringList shown = page.mid(from, page.indexOf(end) - from).split(u'\n');
    const QStringList wanted = generated.split(u'\n');
    // Finds the first differing line for the message only. If one list is the start of the other,
    // this ends as the length of the shorter one, and value() then gives an empty string instead
    // of reading past the end.
    qsizetype line = 0;
    while (line < shown.size() && line < wanted.size() && shown[line] == wanted[line]) ++line;
    EXPECT_TRUE(shown == wanted)
        << "docs/skin.md is out of date: put the output of `skingen docs` between its markers; "
        << "line " << line + 1 << " of the block is \"" << shown.value(line).toStdString()
        << "\", the generator's \"" << wanted.value(line).toStdString() << "\"";
    EXPECT_EQ(page.count(QStringLiteral("| name | RGB |")), 1);
    // The line break after the name makes the heading match as a whole, so "BaseFormEx" cannot
    // stand in for a missing "BaseForm".
    for (const char* item : {"Button",     "CheckBox",      "RadioButton",
                             "ComboBox",   "Edit",          "ButtonEdit",
                             "TabControl", "VideoTrackBar", "ProgressBar",
                             "ScrollBar",  "Header",        "SkinForm",
                             "GaugeBar",   "SizeGrid",      "Panel",
                             "GroupBox",   "BaseForm",      "BaseFormEx",
                             "MainForm",   "EditorForm",    "VideoTrackBarForCut",
                             "pbBkgnd",    "QuelBoard",     "QuelView",
                             "ResItem",    "FlagList"})
        EXPECT_TRUE(page.contains(QStringLiteral("#### %1\n").arg(item))) << item;
}

}  // namespace

namespace {

// The scroll bar's arrows pointing one way are the mirror images of those pointing the other
// way, in every state: both sides of each glyph step alike.
TEST(SkinGenTest, OppositeArrowsAreMirrorImages) {
    const SkinLayout layout = LayOut(Design());
    const auto found =
        std::find_if(layout.items.begin(), layout.items.end(),
                     [](const ItemLayout& item) { return item.spec->name == u"ScrollBar"; });
    ASSERT_NE(found, layout.items.end());
    // The glyph parts before and after: horizontal (ids 4, 5) and vertical (ids 11, 12).
    for (const auto& [before, after, vertical] :
         {std::tuple{4, 5, false}, std::tuple{11, 12, true}}) {
        // Uses the id as an index into the parts; the check below makes sure that the two agree
        // for the first glyph of the pair.
        const PartSpec& part = found->spec->parts[std::size_t(before)];
        ASSERT_EQ(part.id, before);
        const QImage& first = layout.sheets.at(found->parts[std::size_t(before)].image);
        const QImage& second = layout.sheets.at(found->parts[std::size_t(after)].image);
        for (int state = 0; state < part.states; ++state) {
            const QImage glyph =
                first.copy(found->parts[std::size_t(before)].StateRect(part, state));
            // The opposite glyph is cut out with its own part, because its row and size come from
            // its own entry in the design.
            const QImage opposite = second.copy(found->parts[std::size_t(after)].StateRect(
                found->spec->parts[std::size_t(after)], state));
            // The arguments of mirrored() are horizontal, then vertical: the pair 4 and 5 is
            // flipped left to right, the pair 11 and 12 top to bottom.
            EXPECT_EQ(glyph, opposite.mirrored(!vertical, vertical))
                << "glyph ids " << before << ", " << after << " state " << state;
        }
    }
}

// The media editor's anticlockwise arrow is the mirror image of its clockwise one in every
// state, and its smooth signs are blended: the face holds colours between face and sign.
TEST(SkinGenTest, RotateArrowsAreMirrorImagesAndSmooth) {
    const SkinLayout layout = LayOut(Design());
    // ASSERT needs a function that returns void, so the lambda can only EXPECT. The test therefore
    // repeats the check with ASSERT before it uses either iterator.
    const auto face = [&](const char* name) {
        const auto found =
            std::find_if(layout.items.begin(), layout.items.end(),
                         [&](const ItemLayout& item) { return item.spec->name == name; });
        EXPECT_NE(found, layout.items.end()) << name;
        return found;
    };
    const auto left = face("BtnRotateLeft");
    const auto right = face("BtnRotateRight");
    ASSERT_NE(left, layout.items.end());
    ASSERT_NE(right, layout.items.end());
    const PartSpec& part = left->spec->parts[0];
    // Pins the number of states, so that the loop cannot pass by having nothing to compare.
    ASSERT_EQ(part.states, 4);
    for (int state = 0; state < part.states; ++state) {
        const QImage anticlockwise =
            layout.sheets.at(left->parts[0].image).copy(left->parts[0].StateRect(part, state));
        const QImage clockwise = layout.sheets.at(right->parts[0].image)
                                     .copy(right->parts[0].StateRect(right->spec->parts[0], state));
        // Only the left and right sides are swapped; a turn by 180 degrees would not pass for a
        // mirror image.
        EXPECT_EQ(anticlockwise, clockwise.mirrored(true, false)) << "state " << state;
        std::set<QRgb> colours;
        for (int y = 0; y < clockwise.height(); ++y)
            for (int x = 0; x < clockwise.width(); ++x) colours.insert(clockwise.pixel(x, y));
        // Smoothing adds mixed colours along the edges of the sign. A hard-edged drawing has just
        // its few plain colours and stays at or below 8.
        EXPECT_GT(colours.size(), 8u) << "state " << state;
    }
}

// The caption editor's clear button shows a sign a person can make out in every state: its ink
// spans at least 7 x 7 pixels of the button (not a speck of a few pixels).
TEST(SkinGenTest, TheCaptionEditorsClearSignFillsItsButton) {
    const SkinLayout layout = LayOut(Design());
    const auto found =
        std::find_if(layout.items.begin(), layout.items.end(),
                     [](const ItemLayout& item) { return item.spec->name == u"BtnEditText"; });
    ASSERT_NE(found, layout.items.end());
    const PartSpec& part = found->spec->parts[2];
    // The part is picked by index, so its name is checked to notice when the order of the parts
    // changes.
    ASSERT_EQ(part.name, QStringLiteral("Glyph"));
    for (int state = 0; state < part.states; ++state) {
        const QImage glyph =
            layout.sheets.at(found->parts[2].image).copy(found->parts[2].StateRect(part, state));
        // Starts empty and grows into the box around all inked pixels, those with alpha above 128:
        // ink at (3, 4) and (9, 10) alone gives a box of 7 x 7. It measures the extent of the
        // sign, not how much of it is filled.
        QRect ink;
        for (int y = 0; y < glyph.height(); ++y)
            for (int x = 0; x < glyph.width(); ++x)
                if (qAlpha(glyph.pixel(x, y)) > 128) ink |= QRect(x, y, 1, 1);
        EXPECT_GE(ink.width(), 7) << "state " << state;
        EXPECT_GE(ink.height(), 7) << "state " << state;
    }
}

// The scroll bars' grips are three ridges across the thumb's way, each at least 5 pixels long
// and apart from the next, in every state: a grip a person can make out, not a dot.
TEST(SkinGenTest, TheScrollBarGripsAreThreeRidgesAcrossTheThumbsWay) {
    const SkinLayout layout = LayOut(Design());
    const auto found =
        std::find_if(layout.items.begin(), layout.items.end(),
                     [](const ItemLayout& item) { return item.spec->name == u"ScrollBar"; });
    ASSERT_NE(found, layout.items.end());
    // Each pair holds a part index and whether the bar is vertical; the name check below confirms
    // that the index still means the grip.
    for (const auto& [id, vertical] : {std::pair{6, false}, std::pair{13, true}}) {
        const PartSpec& part = found->spec->parts[std::size_t(id)];
        ASSERT_EQ(part.name, vertical ? QStringLiteral("VGrip") : QStringLiteral("HGrip"));
        for (int state = 0; state < part.states; ++state) {
            QImage grip = layout.sheets.at(found->parts[std::size_t(id)].image)
                              .copy(found->parts[std::size_t(id)].StateRect(part, state));
            // Turned so that the ridges stand upright: columns of ink.
            if (vertical) grip = grip.transformed(QTransform().rotate(90));
            std::vector<int> ridges;  // the ink length of each inked column
            for (int x = 0; x < grip.width(); ++x) {
                int ink = 0;
                // The comparison adds 1 for each pixel with alpha above 128, so ink is the number
                // of such pixels in the column.
                for (int y = 0; y < grip.height(); ++y) ink += qAlpha(grip.pixel(x, y)) > 128;
                // Columns without ink leave no entry, so three entries mean exactly three inked
                // columns in the whole picture.
                if (ink > 0) ridges.push_back(ink);
            }
            // Adds the part and the state to the failures below, which would otherwise not tell
            // which grip they are about.
            SCOPED_TRACE(testing::Message() << part.name.toStdString() << " state " << state);
            ASSERT_EQ(ridges.size(), 3u);
            for (const int length : ridges) EXPECT_GE(length, 5);
        }
    }
}

// Every state of a part looks different from the others.
TEST(SkinGenTest, StatesOfAPartLookDifferent) {
    const SkinLayout layout = LayOut(Design());
    for (const ItemLayout& item : layout.items) {
        for (std::size_t index = 0; index < item.parts.size(); ++index) {
            const PartSpec& part = item.spec->parts[index];
            // A part without a picture has no sheet to look up and nothing to compare.
            if (part.size.isEmpty()) continue;
            const QImage& sheet = layout.sheets.at(item.parts[index].image);
            // Starting b after a visits each pair once: 4 states give 6 comparisons. StateRect
            // covers the first frame, so animated states must already differ there.
            for (int a = 0; a < part.states; ++a)
                for (int b = a + 1; b < part.states; ++b)
                    EXPECT_NE(sheet.copy(item.parts[index].StateRect(part, a)),
                              sheet.copy(item.parts[index].StateRect(part, b)))
                        << qPrintable(item.spec->name) << " part " << part.id << " states " << a
                        << ", " << b;
        }
    }
}

}  // namespace
