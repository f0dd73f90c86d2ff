// The skin image list over skin folders written at run time: the item a skin name names, one
// image per slice, the rebuild after a skin reload, drawing through the slice or the base list,
// and what form files may set.
#include "kqcontrols/KQImgList.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "AppFixture.h"
#include "kqcontrols/KQSkinEngine.h"
#include "kqcontrols/KQSkinItems.h"
#include "vcl/ClassRegistry.h"
#include "vcl/PropertyIndex.h"
#include "vcl/StockClasses.h"

namespace {

// The colour of slice i of a strip: distinct, opaque.
QRgb SliceColor(int index, int seed) {
    // The seed is also the blue part, so equal slices of two skins differ. Slice 5 with seed 7 is
    // (107, 150, 7). Red must stay within 255, which with seed 7 allows indexes up to 12.
    return qRgb(20 * index + seed, 200 - 10 * index, seed);
}

// A skin folder with the item "ilWaiting": `count` slices of size x size side by side in one
// PNG strip.
void WriteSkin(const QString& folder, int count, int size, int seed) {
    QImage strip(count * size, size, QImage::Format_ARGB32);
    for (int i = 0; i < count; ++i)
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) strip.setPixel(i * size + x, y, SliceColor(i, seed));
    // A failed ASSERT leaves only this helper; the fixture's constructor carries on after it.
    ASSERT_TRUE(strip.save(QDir(folder).filePath("waiting.png")));
    QString xml = QStringLiteral("<Skin><Item name=\"ilWaiting\"><Graphic Name=\"waiting.png\"/>");
    for (int i = 0; i < count; ++i) {
        // The size fills both places marked %3, width and height. With size 32, slice 2 starts at
        // Left 64, matching where its pixels were painted in the strip.
        xml +=
            QStringLiteral("<Slice Id=\"s%1\" Left=\"%2\" Top=\"0\" Width=\"%3\" Height=\"%3\"/>")
                .arg(i)
                .arg(i * size)
                .arg(size);
    }
    xml += QStringLiteral("</Item></Skin>");
    // The local QFile is closed when the function returns, so the XML is complete on disk before
    // the engine is given the folder.
    QFile file(QDir(folder).filePath("ilWaiting.xml"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(xml.toUtf8());
}

class SkinImageListTest : public vcltest::AppTest {
protected:
    // The folders must exist before the files are saved, and both skins are written before the
    // engine is pointed at the first. They differ in slice count, size and seed, so images left
    // over from the wrong skin show up in the checks.
    SkinImageListTest() {
        first = QDir(root.path()).filePath("first");
        second = QDir(root.path()).filePath("second");
        QDir().mkpath(first);
        QDir().mkpath(second);
        WriteSkin(first, 12, 32, 7);
        WriteSkin(second, 3, 16, 90);
        SkinEngine()->SetSkinFolder(first);
    }
    // The engine outlives the test object, so it is taken off the folder here. This body runs
    // before the members are destroyed, and therefore before QTemporaryDir deletes the files.
    ~SkinImageListTest() override { SkinEngine()->SetSkinFolder(QString()); }

    QTemporaryDir root;
    QString first;
    QString second;
};

TEST_F(SkinImageListTest, SkinNameGivesOneImagePerSliceAndReloadsWithTheSkin) {
    TSkinImageList images(nullptr);
    int changes = 0;
    struct TCounter {
        int* count;
        void Changed(TObject*) { ++*count; }
    } counter{&changes};
    images.OnChange = TNotifyEvent(&counter, &TCounter::Changed);
    // The parenthesised suffix is dropped from the stored name and does not limit the images: all
    // twelve slices are still loaded.
    images.SetSkinName("ilWaiting(2)");
    EXPECT_EQ(images.GetSkinName(), "ilWaiting");
    ASSERT_NE(images.Item(), nullptr);
    // Loading twelve images reports a single change, not one per image.
    EXPECT_EQ(changes, 1);
    struct TExpect {
        int count, size, seed;
    };
    const auto check = [&](const TExpect& e) {
        // The count is asserted first because the loop indexes images up to it; a failure leaves
        // only the lambda.
        ASSERT_EQ(images.Count(), e.count);
        EXPECT_EQ(images.Width(), e.size);
        EXPECT_EQ(images.Height(), e.size);
        for (int i = 0; i < e.count; ++i) {
            EXPECT_EQ(images.Image(i).size(), QSize(e.size, e.size));
            EXPECT_EQ(images.Image(i).pixel(e.size / 2, e.size / 2), SliceColor(i, e.seed)) << i;
        }
    };
    check({12, 32, 7});
    // The list is not called here; it has to follow the engine's folder change by itself, going
    // from twelve images of 32 to three of 16.
    SkinEngine()->SetSkinFolder(second);
    check({3, 16, 90});

    // A name the engine does not find leaves the images as they were.
    images.SetSkinName("Missing");
    // The item is gone, yet the three images of the second skin remain.
    EXPECT_EQ(images.Item(), nullptr);
    check({3, 16, 90});
}

TEST_F(SkinImageListTest, NormalDrawsDrawTheSliceAndDisabledDrawsGoThroughTheBaseList) {
    TSkinImageList images(nullptr);
    images.SetSkinName("ilWaiting");
    ASSERT_EQ(images.Count(), 12);
    // The base list's image 5 becomes black, so the two paths show apart.
    TBitmap black;
    black.SetPixelFormat(pf24bit);
    black.SetSize(32, 32);
    // Only the base list's copy changes; the skin's slice 5 keeps its colour.
    images.Replace(5, &black);

    TBitmap target;
    target.SetPixelFormat(pf24bit);
    target.SetSize(32, 32);
    // QRgb and COLORREF order their channels differently, so the expected values are rebuilt from
    // the parts.
    const QRgb slice = SliceColor(5, 7);
    struct TCase {
        bool enabled;
        TDrawingStyle style;
        COLORREF expected;
    };
    for (const TCase& c :
         {TCase{true, dsNormal, RGB(qRed(slice), qGreen(slice), qBlue(slice))},
          TCase{true, dsTransparent, RGB(qRed(slice), qGreen(slice), qBlue(slice))},
          TCase{false, dsNormal, RGB(0, 0, 0)}}) {
        // Repainting white keeps the result of the previous case from passing for this one.
        target.Canvas()->Brush().SetColor(clWhite);
        target.Canvas()->FillRect(TRect{0, 0, 32, 32});
        images.Draw(target.Canvas(), 0, 0, 5, c.style, itImage, c.enabled);
        // The mask leaves out the top byte, so only the colour is compared.
        EXPECT_EQ(COLORREF(target.Canvas()->Pixel(16, 16)) & 0xFFFFFF, c.expected)
            << c.enabled << " " << c.style;
    }
}

TEST_F(SkinImageListTest, FormFilesCreateItAndItsSizeAndImageDataAreIgnored) {
    // The class lookup by name depends on this registration.
    RegisterStockClasses();
    const TPersistentClass* found = GetClass("TSkinImageList");
    ASSERT_NE(found, nullptr);
    // It is created without an owner, so the unique_ptr has to delete it.
    std::unique_ptr<TComponent> component(found->Create(nullptr));
    auto* images = dynamic_cast<TSkinImageList*>(component.get());
    ASSERT_NE(images, nullptr);
    const TPublishedObject published = PublishedOf(images);
    // The skin name goes first, since the sizes expected below come from its 32-pixel slices.
    SetPropertyText(published, "SkinName", "ilWaiting");
    for (const char* property : {"Width", "Height"}) {
        // Writing the property must be accepted, but reading it back still gives the skin's size.
        SetPropertyText(published, property, "99");
        EXPECT_EQ(GetPropertyText(published, property), "32") << property;
    }
    // The image data must not replace or add to the twelve images from the skin.
    SetPropertyText(published, "Bitmap", "494C01");
    EXPECT_EQ(images->Count(), 12);
    EXPECT_EQ(GetPropertyText(published, "AllocBy"), "4");
    EXPECT_EQ(GetPropertyText(published, "Masked"), "True");
}

}  // namespace
