// Skinned forms and frames on the generated default skin: the window shapes, the extended frame,
// the form-file search, the frame's background and its skin reload.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "SkinFormTestClasses.h"
#include "kqcontrols/GPGraphics.h"
#include "kqcontrols/KQSkinEngine.h"
#include "testsupport/ScratchFolder.h"
#include "vcl/Graphics.h"
#include "vcl/StockClasses.h"

namespace skinformtest {
// Makes pnlInner known by name to the form reader. Nothing in the class assigns the pointer, and
// the frame test below expects it to be set once the form file is read.
PUBLISH_FIELDS(TsfPage, PUBLISHED_FIELD(pnlInner));
}  // namespace skinformtest

namespace {

using skinformtest::TsfMissing;
using skinformtest::TsfPage;

QString PathText(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

std::string Text(const TRect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
           "," + std::to_string(r.bottom);
}

// Where the pixels of `dc` in (0, 0, W, H) differ from the oracle picture outside `skip`
// rectangles, or empty.
std::string OracleDifference(HDC dc, const QString& oracle, const std::vector<TRect>& skip = {}) {
    const QImage expected(oracle);
    if (expected.isNull()) return "no oracle picture " + oracle.toStdString();
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            const bool skipped = std::any_of(skip.begin(), skip.end(), [x, y](const TRect& r) {
                return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
            });
            if (skipped) continue;
            const COLORREF drawn = GetPixel(dc, x, y);
            const QRgb want = expected.pixel(x, y);
            // COLORREF and QRgb keep red and blue in opposite places, so the channels are taken
            // apart and packed again before comparing. Alpha is not compared.
            if (drawn != RGB(qRed(want), qGreen(want), qBlue(want))) {
                return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") differs";
            }
        }
    }
    return {};
}

QString Oracle(const char* file) {
    return QStringLiteral(SKIN_ORACLES "/") + QString::fromLatin1(file);
}

class SkinFormTest : public vcltest::AppTest {
protected:
    SkinFormTest() {
        RegisterStockClasses();
        TKQSkinEngine& engine = *SkinEngine();
        engine.SetPreloadList({QStringLiteral("Controls.xml"), QStringLiteral("SkinForm.xml")});
        engine.SetSkinFolder(QDir(QStringLiteral(SKIN_FOLDER)).absolutePath());
    }

    // A 32-bit bitmap of the size, filled black.
    static std::unique_ptr<TBitmap> Picture(int width, int height) {
        auto bitmap = std::make_unique<TBitmap>();
        bitmap->SetPixelFormat(pf32bit);
        bitmap->SetSize(width, height);
        // A fixed background gives pixels that the paint leaves alone a known colour.
        bitmap->Canvas()->Brush().SetColor(clBlack);
        bitmap->Canvas()->FillRect(TRect{0, 0, width, height});
        return bitmap;
    }
};

// --- shapes and the extended frame ---

struct TShapeCase {
    TControlShapeType Type;
    // For fstRoundRect these are the width and height of the corner ellipse. The other cases pass
    // 0.
    int Value1;
    int Value2;
    std::vector<std::pair<QPoint, bool>> Points;  // inside the region or not
    // Right and bottom are exclusive, as in any region box.
    TRect Box;
};

// A size of 100 x 60 gives a box up to (101, 61). Those edges are exclusive, so the pixel (100,
// 60) still belongs to the rectangle and (101, 61) does not. For the ellipse, (50, 0) lies where
// the curve touches the top edge, while (10, 5) falls in the corner outside it.
TEST_F(SkinFormTest, ShapesGiveRegionsOfTheWindowSizePlusOne) {
    const std::vector<TShapeCase> cases{
        {fstRect, 0, 0, {{{0, 0}, true}, {{100, 60}, true}, {{101, 61}, false}}, {0, 0, 101, 61}},
        {fstRoundRect,
         10,
         10,
         {{{0, 0}, false}, {{5, 0}, true}, {{0, 5}, true}, {{100, 60}, false}, {{50, 30}, true}},
         {0, 0, 101, 61}},
        {fstEllipse,
         0,
         0,
         {{{0, 0}, false}, {{50, 0}, true}, {{0, 30}, true}, {{10, 5}, false}, {{50, 30}, true}},
         {0, 0, 101, 61}},
    };
    for (const TShapeCase& shape : cases) {
        SCOPED_TRACE(int(shape.Type));
        TSkinFormShape formShape;
        formShape.SetShapeType(shape.Type);
        formShape.SetValue1(shape.Value1);
        formShape.SetValue2(shape.Value2);
        HRGN region = formShape.CreateRegion(100, 60, nullptr);
        ASSERT_NE(region, nullptr);
        for (const auto& [point, inside] : shape.Points) {
            EXPECT_EQ(PtInRegion(region, point.x(), point.y()) != 0, inside)
                << point.x() << "," << point.y();
        }
        RECT box{};
        GetRgnBox(region, &box);
        EXPECT_EQ(Text(box), Text(shape.Box));
        // The region belongs to whoever called CreateRegion, which hands over a new one at each
        // call.
        DeleteObject(region);
    }
    TSkinFormShape normal;
    // A new shape has no region at all, so callers must be ready for a null handle as well as for
    // a region.
    EXPECT_EQ(normal.CreateRegion(100, 60, nullptr), nullptr);
    normal.SetShapeType(fstAuto);
    EXPECT_EQ(normal.CreateRegion(100, 60, nullptr), nullptr);  // no frame state
}

TEST_F(SkinFormTest, ARoundedShapeFollowsItsCornerSizeAndReportsEachChange) {
    TSkinFormShape shape;
    int changes = 0;
    shape.OnChange = [&changes] { ++changes; };
    TSkinControlShape fromSkin;
    fromSkin.Type = fstRoundRect;
    fromSkin.Width = 4;
    fromSkin.Height = 4;
    shape.Assign(fromSkin);
    // Assigning type, width and height together counts as one change, not three.
    EXPECT_EQ(changes, 1);
    shape.Assign(fromSkin);  // the same values: nothing changes
    EXPECT_EQ(changes, 1);
    HRGN small = shape.CreateRegion(100, 60, nullptr);
    EXPECT_TRUE(PtInRegion(small, 3, 0));
    EXPECT_FALSE(PtInRegion(small, 0, 0));
    shape.SetValue1(40);
    EXPECT_EQ(changes, 2);
    HRGN wide = shape.CreateRegion(100, 60, nullptr);
    // Value1 is now 40, so the corner curve is 20 pixels wide on each side. The point (3, 0),
    // inside with a corner of 4, is cut off, and the top edge is only reached near x = 20. Value2
    // stays 4.
    EXPECT_FALSE(PtInRegion(wide, 3, 0));
    EXPECT_TRUE(PtInRegion(wide, 20, 0));
    DeleteObject(small);
    DeleteObject(wide);

    TSkinFormShape copy;
    copy.Assign(&shape);
    EXPECT_EQ(copy.ShapeType(), fstRoundRect);
    EXPECT_EQ(copy.Value1(), 40);
    EXPECT_EQ(copy.Value2(), 4);
}

// The margins are taken off each side of the client rectangle. For 200 x 100 with 10, 20, 30, 40
// as left, top, right and bottom, the inner area runs from (10, 20) to (200 - 30, 100 - 40) =
// (170, 60).
TEST_F(SkinFormTest, TheExtendedFrameShrinksTheClientAreaAndMinusOneMeansAllOfIt) {
    TExtendFrame frame;
    int changes = 0;
    frame.OnChange = [&changes] { ++changes; };
    const TRect client{0, 0, 200, 100};
    EXPECT_FALSE(frame.Any());
    EXPECT_EQ(Text(frame.Inner(client)), Text(client));

    TBorderMargins padding{10, 20, 30, 40};
    frame.Assign(padding);
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(frame.Any());
    EXPECT_FALSE(frame.Whole());
    EXPECT_EQ(Text(frame.Inner(client)), Text(TRect{10, 20, 170, 60}));
    // Left 150 and right 60 add up to 210, more than the width of 200. The right edge would land
    // at 140, left of 150, so the result is the zero rectangle and not an inverted one.
    frame.SetSides(150, 0, 60, 0);  // nothing left between the bands
    EXPECT_EQ(Text(frame.Inner(client)), Text(TRect{0, 0, 0, 0}));
    // A single side of -1 is enough to make the frame whole, whatever the other sides hold.
    frame.SetLeft(-1);
    EXPECT_TRUE(frame.Whole());
    frame.Clear();
    EXPECT_FALSE(frame.Any());
    // One report each for Assign, SetSides, SetLeft and Clear. The second Clear finds nothing to
    // change and stays silent.
    EXPECT_EQ(changes, 4);
    frame.Clear();
    EXPECT_EQ(changes, 4);
}

// --- the form-file search ---

TEST_F(SkinFormTest, FormFilesComeFromTheProgramFolderThenXformsThenTheCompiledCopy) {
    // The files are added from the lowest rank to the highest, so each read must switch to the
    // newest one while the older ones are still there. The three widths 222, 333 and 444 show
    // which file was really read, apart from the path returned.
    testsupport::ScratchFolder program;
    std::filesystem::create_directories(program / "xforms");
    const auto writePage = [](const std::filesystem::path& path, int width) {
        testsupport::WriteFileBytes(path, "<xform><TsfPage Name=\"fraPage\" Width=\"" +
                                              std::to_string(width) + "\"/></xform>");
    };
    const auto read = [&program](int& width) {
        // A new page for each read, so that no width is left over from the file read before.
        TsfPage page(nullptr);
        const QString file =
            ReadFormFiles(&page, &TSkinFrame::staticMetaObject, PathText(program.Path()));
        width = page.Width();
        return file;
    };
    int width = 0;
    EXPECT_EQ(read(width), QStringLiteral(":/xforms/TsfPage.xfm"));
    EXPECT_EQ(width, 222);
    writePage(program / "xforms" / "TsfPage.xfm", 333);
    EXPECT_EQ(read(width), PathText(program / "xforms" / "TsfPage.xfm"));
    EXPECT_EQ(width, 333);
    writePage(program / "TsfPage.xfm", 444);
    EXPECT_EQ(read(width), PathText(program / "TsfPage.xfm"));
    EXPECT_EQ(width, 444);
}

TEST_F(SkinFormTest, AClassWithoutFormFilesIsAMissingResource) {
    TsfMissing frame(nullptr);
    try {
        // Construction alone does not read the form file, which is why the frame above can be
        // built without an error. The read happens in AfterConstruction, and CreateSkinned below
        // meets the same error.
        frame.AfterConstruction();
        FAIL() << "no error";
    } catch (const EResNotFound& error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Resource TsfMissing not found"));
    }
    EXPECT_THROW(CreateSkinned<TsfMissing>(nullptr), EResNotFound);
    // The base class itself reads nothing.
    std::unique_ptr<TSkinFrame> plain(CreateSkinned<TSkinFrame>(nullptr));
    EXPECT_EQ(plain->ComponentCount(), 0);
}

// --- the frame ---

TEST_F(SkinFormTest, AFramePaintsItsSkinPartAndFindsItAgainAfterAReload) {
    TForm form(nullptr);
    form.SetBounds(0, 0, 200, 150);
    // The page is declared after the form and so is destroyed first. The form is also its owner,
    // and in the other order the page would be deleted twice.
    std::unique_ptr<TsfPage> page(CreateSkinned<TsfPage>(&form));
    page->SetParent(&form);
    // The test sets neither the name nor the panel itself: both are in place once CreateSkinned
    // returns.
    EXPECT_EQ(page->Name(), QStringLiteral("fraPage"));
    ASSERT_NE(page->pnlInner, nullptr);
    EXPECT_EQ(page->SkinName(), QStringLiteral("Panel"));
    ASSERT_NE(page->SkinPart(), nullptr);
    page->SetBounds(0, 0, 21, 17);
    auto picture = Picture(21, 17);
    HDC dc = picture->Canvas()->Handle();
    // With the inner panel hidden, only the frame's own background reaches the picture.
    page->pnlInner->SetVisible(false);
    page->PaintTo(dc, 0, 0);
    EXPECT_EQ(OracleDifference(dc, Oracle("Panel/0_1.png")), "");

    // A reload replaces every part; the frame follows it through its listener.
    TSkinItemPart* before = page->SkinPart();
    // From here on the old pointer is only compared and must not be followed, because the part it
    // points to has been replaced.
    ASSERT_TRUE(SkinEngine()->Reload());
    EXPECT_NE(page->SkinPart(), nullptr);
    EXPECT_NE(page->SkinPart(), before);

    // An unknown item name is no error; it leaves the frame without a part, so users of SkinPart
    // must check for null.
    page->SetSkinName(QStringLiteral("NoSuchItem(2)"));
    EXPECT_EQ(page->SkinPart(), nullptr);
    page->SetSkinName(QString());
    EXPECT_FALSE(page->IsSkinNameStored());
}

}  // namespace
