// TPicture's registry by extension, picture files, TIcon.
#include "vcl/Graphics.h"

#include "testsupport/ScratchFolder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

QString PathOf(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

// The registry is reached through static calls, so what this test changes is not tied to any
// object: xyz stays registered and ico stays unregistered after it ends. The tests below load only
// .bmp files by name and read icons straight from a stream, so they don't need the ico entry.
TEST(PictureRegistry, ExtensionsFindTheirClassesWithoutCase) {
    // A class is registered as the address of its factory function, so comparing pointers tells
    // which class an extension leads to without creating a graphic.
    EXPECT_EQ(TPicture::GraphicClassOf(QStringLiteral("bmp")), &NewGraphic<TBitmap>);
    EXPECT_EQ(TPicture::GraphicClassOf(QStringLiteral("BMP")), &NewGraphic<TBitmap>);
    EXPECT_EQ(TPicture::GraphicClassOf(QStringLiteral("ico")), &NewGraphic<TIcon>);
    EXPECT_EQ(TPicture::GraphicClassOf(QStringLiteral("xyz")), nullptr);
    TPicture::RegisterFileFormat(QStringLiteral("xyz"), QStringLiteral("Test pictures"),
                                 &NewGraphic<TBitmap>);
    EXPECT_EQ(TPicture::GraphicClassOf(QStringLiteral("XYZ")), &NewGraphic<TBitmap>);
    // Unregistering goes by factory, not by extension, so the ico lookup that succeeded above now
    // gives null.
    TPicture::UnregisterGraphicClass(&NewGraphic<TIcon>);
    EXPECT_EQ(TPicture::GraphicClassOf(QStringLiteral("ico")), nullptr);
}

TEST(PictureRegistry, AnUnknownExtensionRaisesWithItsName) {
    testsupport::ScratchFolder folder;
    // The file really exists, so the exception must come from its extension. The temporary stream
    // closes at the end of this statement, which puts the bytes on disk before the load.
    std::ofstream(folder / "photo.webq") << "bytes";
    TPicture picture;
    try {
        picture.LoadFromFile(PathOf(folder / "photo.webq"));
        FAIL() << "no exception";
    } catch (const EInvalidGraphic& error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Unknown picture file extension (.webq)"));
    }
    // This file was never created, yet the expected error is the one for a bad picture and not
    // EFOpenError: the extension is judged before the file is opened.
    EXPECT_THROW(picture.LoadFromFile(PathOf(folder / "noextension")), EInvalidGraphic);
}

TEST(PictureFiles, SaveAndLoadThroughTheRegistry) {
    testsupport::ScratchFolder folder;
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(3, 2);
    // The marked pixel is the last one of the bottom row and its three channels differ, so flipped
    // rows, swapped channels or wrong row padding would show. At 24 bits a row of 3 pixels is 9
    // bytes, padded to 12 in the file.
    bitmap.Canvas()->SetPixel(2, 1, RGB(1, 2, 3));
    // The mixed case of the extension makes the load below depend on the lookup ignoring case.
    const QString path = PathOf(folder / "saved.Bmp");
    bitmap.SaveToFile(path);
    TPicture picture;
    picture.LoadFromFile(path);
    auto* loaded = dynamic_cast<TBitmap*>(picture.Graphic());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->Width(), 3);
    EXPECT_EQ(loaded->Canvas()->Pixel(2, 1), TColor(RGB(1, 2, 3)));

    TPicture copy;
    copy.Assign(&picture);
    ASSERT_NE(copy.Graphic(), nullptr);
    // Assign must give the copy a graphic of its own; sharing the pointer would tie the two
    // pictures together.
    EXPECT_NE(copy.Graphic(), picture.Graphic());
    EXPECT_EQ(copy.Width(), 3);
}

TEST(PictureFiles, MissingFilesAndFailedSavesRaiseAndKeepWhatWasThere) {
    testsupport::ScratchFolder folder;
    TBitmap bitmap;
    EXPECT_THROW(bitmap.LoadFromFile(PathOf(folder / "missing.bmp")), EFOpenError);
    bitmap.SetSize(1, 1);
    // The folder "no" does not exist, so the file cannot be created.
    EXPECT_THROW(bitmap.SaveToFile(PathOf(folder / "no" / "such.bmp")), EFCreateError);
    const QString path = PathOf(folder / "kept.bmp");
    // Three bytes that are no bitmap: the load has to fail on the content, and the file must still
    // hold them afterwards.
    std::ofstream(folder / "kept.bmp") << "old";
    EXPECT_THROW(bitmap.LoadFromFile(path), EInvalidGraphic);
    std::ifstream kept(folder / "kept.bmp");
    std::string contents;
    kept >> contents;
    EXPECT_EQ(contents, "old");
}

// An icon of the given size whose left half is opaque red and right half transparent.
HICON HalfIcon(int size) {
    const HBITMAP colour = CreateBitmap(size, size, 1, 32, nullptr);
    const HBITMAP mask = CreateBitmap(size, size, 1, 1, nullptr);
    const HDC dc = CreateCompatibleDC(nullptr);
    const HGDIOBJ previous = SelectObject(dc, colour);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size / 2; ++x) SetPixel(dc, x, y, RGB(255, 0, 0));
    // Selecting the mask also takes the colour bitmap out of the device context, so the pixels set
    // from here on go to the mask. White there means that the screen shows through.
    SelectObject(dc, mask);
    for (int y = 0; y < size; ++y)
        for (int x = size / 2; x < size; ++x) SetPixel(dc, x, y, RGB(255, 255, 255));
    // Neither bitmap may still be selected when it is deleted, so the original one goes back
    // before the context is deleted.
    SelectObject(dc, previous);
    DeleteDC(dc);
    const ICONINFO info{TRUE, 0, 0, mask, colour};
    const HICON icon = CreateIconIndirect(&info);
    // CreateIconIndirect copies both bitmaps, so they still belong to this function and are
    // deleted here; the caller gets only the icon.
    DeleteObject(colour);
    DeleteObject(mask);
    return icon;
}

TEST(Icons, SavedIconsLoadBackAndDrawThroughTheirMask) {
    TIcon icon;
    icon.SetHandle(HalfIcon(4));
    EXPECT_EQ(icon.Width(), 4);
    TMemoryStream stream;
    icon.SaveToStream(stream);
    // Saving leaves the position behind the written bytes, so without this the load would start at
    // the end.
    stream.SetPosition(0);
    TIcon loaded;
    loaded.LoadFromStream(stream);
    EXPECT_EQ(loaded.Width(), 4);
    EXPECT_EQ(loaded.Height(), 4);

    TBitmap canvas;
    canvas.SetPixelFormat(pf32bit);
    // One row is enough, since every row of the icon is alike: x 0 and 1 are red, x 2 and 3 let
    // the background through.
    canvas.SetSize(4, 1);
    for (int x = 0; x < 4; ++x) canvas.Canvas()->SetPixel(x, 0, RGB(0, 0, 200));
    canvas.Canvas()->Draw(0, 0, &loaded);
    EXPECT_EQ(canvas.Canvas()->Pixel(0, 0), TColor(RGB(255, 0, 0)));
    EXPECT_EQ(canvas.Canvas()->Pixel(1, 0), TColor(RGB(255, 0, 0)));
    EXPECT_EQ(canvas.Canvas()->Pixel(2, 0), TColor(RGB(0, 0, 200)));
    EXPECT_EQ(canvas.Canvas()->Pixel(3, 0), TColor(RGB(0, 0, 200)));
}

TEST(Icons, BadBytesRaiseAndAssignCopies) {
    TIcon icon;
    TMemoryStream stream;
    stream.WriteBuffer("not an icon", 11);
    stream.SetPosition(0);
    EXPECT_THROW(icon.LoadFromStream(stream), EInvalidGraphic);
    EXPECT_TRUE(icon.Empty());
    // An icon that holds nothing has nothing to write, so saving raises as well.
    EXPECT_THROW(icon.SaveToStream(stream), EInvalidGraphic);
    TIcon source;
    source.SetHandle(HalfIcon(2));
    icon.Assign(&source);
    EXPECT_FALSE(icon.Empty());
    EXPECT_NE(icon.Handle(), source.Handle());
}

}  // namespace

namespace {

class PictureChanges : public TObject {
public:
    void Count(TObject*) { ++changes; }
    int changes = 0;
};

TEST(PictureHolder, BitmapAndIconReplaceAPictureOfAnotherClass) {
    TPicture picture;
    PictureChanges counter;
    picture.OnChange = TNotifyEvent(&counter, &PictureChanges::Count);
    // Asking an empty picture for its bitmap creates one, which counts as the first change.
    TBitmap* bitmap = picture.Bitmap();
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(counter.changes, 1);
    // Resizing the held bitmap shows in the picture's width but does not raise OnChange: the count
    // is still 1 below.
    bitmap->SetSize(3, 2);
    EXPECT_EQ(picture.Bitmap(), bitmap) << "a bitmap stays";
    EXPECT_EQ(picture.Width(), 3);
    EXPECT_EQ(counter.changes, 1);
    // Asking for the other class replaces the bitmap with a new, empty icon, so the earlier bitmap
    // pointer must not be used after this.
    TIcon* icon = picture.Icon();
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(picture.Graphic(), icon);
    EXPECT_TRUE(icon->Empty());
    EXPECT_EQ(counter.changes, 2);
    picture.SetGraphic(nullptr);
    EXPECT_EQ(counter.changes, 3);
}

TEST(PictureHolder, ABrushBitmapPaintsItsPatternOverAStyle) {
    TBitmap pattern;
    pattern.SetPixelFormat(pf32bit);
    pattern.SetSize(2, 1);
    pattern.Canvas()->SetPixel(0, 0, clRed);
    pattern.Canvas()->SetPixel(1, 0, clBlue);
    TBitmap target;
    target.SetPixelFormat(pf32bit);
    target.SetSize(4, 2);
    TCanvas& canvas = *target.Canvas();
    // The style is set first so that the fill shows which of the two wins; a cross hatch would not
    // give alternating red and blue columns.
    canvas.Brush().SetStyle(bsCross);
    canvas.Brush().SetBitmap(&pattern);
    canvas.FillRect(Rect(0, 0, 4, 2));
    for (int y = 0; y < 2; ++y) {
        EXPECT_EQ(canvas.Pixel(0, y), clRed);
        EXPECT_EQ(canvas.Pixel(1, y), clBlue);
        // The pattern is 2 pixels wide and repeats, so x = 2 takes the colour of x = 0.
        EXPECT_EQ(canvas.Pixel(2, y), clRed);
    }
    canvas.Brush().SetBitmap(nullptr);
}

}  // namespace
