// The GDI+ object layer: statuses as exceptions, the stream adapter's answers (64-bit seeks,
// checked copies), raw bytes of GIF images saved unchanged, and the small value helpers.
#include "kqcontrols/GPObjects.h"

#include "GdiPlusFixtures.h"

#include "testsupport/ScratchFolder.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include <memory>

using gdiplustest::Encoded;

namespace {

// A GIF written by GDI+'s own encoder (Qt has no GIF writer).
QByteArray GifBytes(int width, int height) {
    TGPBitmap bitmap(width, height, PixelFormat32bppARGB);
    TMemoryStream stream;
    // The stream's memory goes away with the stream, so the return below copies the bytes into the
    // array.
    bitmap.SaveAs(stream, ImageFormatGIF);
    return QByteArray(static_cast<const char*>(stream.Memory()), qsizetype(stream.Size()));
}

QImage Solid(int width, int height, QRgb colour) {
    QImage picture(width, height, QImage::Format_ARGB32);
    picture.fill(colour);
    return picture;
}

// Leaves the stream at its first byte, ready to be read; without the rewind a reader would find
// nothing after the bytes just written.
void Fill(TMemoryStream& stream, const QByteArray& bytes) {
    stream.WriteBuffer(bytes.constData(), bytes.size());
    stream.SetPosition(0);
}

// Tells whether the stored exception is an E by throwing it again. Catching by reference also
// accepts classes derived from E, and the catch-all turns other types into false instead of
// letting them escape. Each instantiation has the same signature, so its address fits the isClass
// column of the status table.
template <class E>
bool IsA(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const E&) {
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

TEST(GPObjects, StatusesMapToTheirExceptionClassesAndMessages) {
    struct Case {
        GpStatus status;
        const char* message;
        // The check is a function pointer because a table row can't hold a type; &IsA<E> carries
        // the expected class instead.
        bool (*isClass)(std::exception_ptr);
    } cases[] = {
        {GenericError, "GdiplusGenericError", &IsA<ExternalException>},
        {Win32Error, "GdiplusGenericError", &IsA<ExternalException>},
        {InvalidParameter, "GdiplusInvalidParameter", &IsA<ArgumentException>},
        {InsufficientBuffer, "GdiplusInsufficientBuffer", &IsA<OutOfMemoryException>},
        {FileNotFound, "GdiplusFileNotFound", &IsA<FileNotFoundException>},
        {ValueOverflow, "GdiplusOverflow", &IsA<OverflowException>},
        {GdiplusNotInitialized, "GdiplusNotInitialized", &IsA<ExternalException>},
        {GpStatus(21), "GdiplusUnknown", &IsA<ExternalException>},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const std::exception_ptr error = StatusToException(c.status);
        EXPECT_TRUE(c.isClass(error));
        try {
            // An exception_ptr can be thrown again after IsA has used it. The handler takes the
            // common base class, so an exception outside GDIPlusException would escape and fail
            // the test.
            std::rethrow_exception(error);
        } catch (const GDIPlusException& exception) {
            EXPECT_EQ(exception.Message(), QString::fromLatin1(c.message));
        }
    }
}

TEST(GPStreamAdapter, AnswersOfTheIStreamSide) {
    auto* stream = new TMemoryStream;
    const QByteArray bytes("0123456789");
    stream->WriteBuffer(bytes.constData(), bytes.size());
    stream->SetPosition(4);  // the origin
    // The true flag hands the stream over to the adapter, which is why the test never deletes it.
    // The adapter itself is reference counted and goes away through Release.
    auto* adapter = new TGPStreamAdapter(stream, true);
    ULONGLONG position = 99;
    // 3 is not one of the STREAM_SEEK origins 0 to 2, so the move is refused.
    EXPECT_EQ(adapter->Seek(0, 3, &position), STG_E_INVALIDFUNCTION);
    EXPECT_EQ(adapter->Read(nullptr, 1, nullptr), STG_E_INVALIDPOINTER);
    EXPECT_EQ(adapter->Stat(nullptr, 0), S_OK);
    STATSTG record{};
    EXPECT_EQ(adapter->Stat(&record, 0), S_OK);
    // The size counts from the origin: 10 bytes less the 4 before it.
    EXPECT_EQ(record.cbSize, 6u);
    // Positions are relative to the origin too: 2 means byte 4 + 2 = 6 of the stream, so the next
    // three bytes read are "678".
    EXPECT_EQ(adapter->Seek(2, STREAM_SEEK_SET, &position), S_OK);
    EXPECT_EQ(position, 2u);
    char read[3] = {};
    ULONG count = 0;
    EXPECT_EQ(adapter->Read(read, 3, &count), S_OK);
    EXPECT_EQ(std::string(read, count), "678");
    // Moves beyond 32 bits are kept whole.
    EXPECT_EQ(adapter->Seek(LONGLONG(1) << 33, STREAM_SEEK_SET, &position), S_OK);
    EXPECT_EQ(position, ULONGLONG(1) << 33);
    EXPECT_EQ(adapter->Revert(), STG_E_REVERTED);
    // The pointer starts out non-null so that the test can see Clone clear it even though it
    // fails.
    IStream* clone = reinterpret_cast<IStream*>(0x1);
    EXPECT_EQ(adapter->Clone(&clone), E_NOTIMPL);
    EXPECT_EQ(clone, nullptr);
    void* bytesInterface = nullptr;
    // The adapter answers a second interface for direct access to the bytes. A successful query
    // adds a reference, which needs its own Release before the adapter's.
    EXPECT_EQ(adapter->QueryInterface(IID_ImageBytes, &bytesInterface), S_OK);
    auto* imageBytes = static_cast<ImageBytes*>(bytesInterface);
    UINT total = 0;
    // Unlike the IStream side, this interface ignores the origin and counts the whole stream, 10
    // bytes and not 6.
    EXPECT_EQ(imageBytes->CountBytes(&total), S_OK);
    EXPECT_EQ(total, 10u);
    const void* locked = nullptr;
    // Three bytes from offset 1 of the stream itself give "123"; measured from the origin they
    // would be "567".
    EXPECT_EQ(imageBytes->LockBytes(3, 1, &locked), S_OK);
    EXPECT_EQ(std::string(static_cast<const char*>(locked), 3), "123");
    EXPECT_EQ(imageBytes->UnlockBytes(locked, 3, 1), S_OK);
    imageBytes->Release();
    adapter->Release();
}

TEST(GPStreamAdapter, CopyToMovesWhatItReads) {
    auto* source = new TMemoryStream;
    source->WriteBuffer("abcdef", 6);
    source->SetPosition(0);
    auto* from = new TGPStreamAdapter(source, true);
    TMemoryStream target;
    // The target lives on the stack, so this adapter is told not to own it, while the one above
    // takes over its heap stream.
    auto* to = new TGPStreamAdapter(&target, false);
    ULONGLONG read = 0, written = 0;
    // Asking for 100 bytes when 6 are left is no error: the copy ends with the source, and both
    // counters report the 6 bytes that were moved.
    EXPECT_EQ(from->CopyTo(to, 100, &read, &written), S_OK);
    EXPECT_EQ(read, 6u);
    EXPECT_EQ(written, 6u);
    EXPECT_EQ(target.Size(), 6);
    from->Release();
    to->Release();
}

TEST(GPImage, GifLoadedFromAStreamSavesItsOwnBytesAndOthersAreReencoded) {
    const QByteArray gif = GifBytes(3, 2);
    ASSERT_FALSE(gif.isEmpty());
    // Bytes behind the picture tell two things apart: how far the load moves the caller's stream,
    // and how much of it is kept as raw data.
    QByteArray withTail = gif + QByteArray("tail");
    TMemoryStream stream;
    Fill(stream, withTail);
    stream.SetPosition(0);
    // The count covers the GIF without its tail, so the caller's position ends at gif.size(), yet
    // RawData holds the tail as well.
    std::unique_ptr<TGPImage> image(TGPImage::CreateFromStream(stream, std::int64_t(gif.size())));
    ASSERT_NE(image->RawData(), nullptr);
    EXPECT_EQ(image->RawData()->Size(), withTail.size()) << "the whole stream from its first byte";
    EXPECT_EQ(stream.Position(), gif.size()) << "the caller's position stays after the picture";
    TMemoryStream saved;
    // Saving a GIF as GIF writes the raw data back instead of encoding, so the tail comes out too.
    image->SaveAs(saved, ImageFormatGIF);
    EXPECT_EQ(QByteArray(static_cast<const char*>(saved.Memory()), qsizetype(saved.Size())),
              withTail);

    TMemoryStream png;
    Fill(png, Encoded(Solid(3, 2, qRgb(1, 2, 3)), "png"));
    // A count of zero reads up to the end of the stream. A PNG keeps no raw data, so each save of
    // it goes through an encoder.
    std::unique_ptr<TGPImage> picture(TGPImage::CreateFromStream(png, 0));
    EXPECT_EQ(picture->RawData(), nullptr);
    TMemoryStream reencoded;
    picture->SaveAs(reencoded, ImageFormatBMP);
    EXPECT_EQ(QByteArray(static_cast<const char*>(reencoded.Memory()), 2), QByteArray("BM"));
    // No encoder for icons and no raw bytes: GDI+'s status for a zero class identifier.
    EXPECT_THROW(picture->SaveAs(reencoded, ImageFormatIcon), ArgumentException);
}

TEST(GPImage, CountsBeyondTheBytesPresentReadWhatIsThere) {
    TMemoryStream stream;
    Fill(stream, Encoded(Solid(2, 2, qRgb(9, 9, 9)), "png"));
    // The count is an upper limit here, not a promise: 1 << 30 is far more than the PNG holds, and
    // the picture still loads.
    std::unique_ptr<TGPImage> image(TGPImage::CreateFromStream(stream, 1 << 30));
    int width = 0, height = 0;
    image->GetSize(width, height);
    EXPECT_EQ(width, 2);
    EXPECT_EQ(height, 2);
}

TEST(GPImage, MissingFilesAndUnknownBytesRaise) {
    testsupport::ScratchFolder folder;
    EXPECT_THROW(TGPImage::CreateFromFile(QString::fromStdString((folder / "none.png").string())),
                 FileNotFoundException);
    TMemoryStream stream;
    Fill(stream, QByteArray("not a picture"));
    // Bytes that GDI+ can't recognise raise the class that InvalidParameter maps to.
    EXPECT_THROW(TGPImage::CreateFromStream(stream, 0), ArgumentException);
}

TEST(GPImage, MakeColorTransparentKeysTheColourOut) {
    TMemoryStream stream;
    Fill(stream, Encoded(Solid(2, 1, qRgb(10, 20, 30)), "png"));
    std::unique_ptr<TGPImage> image(TGPImage::CreateFromStream(stream, 0));
    image->MakeColorTransparent(MakeColorRGB(10, 20, 30));
    // Starts opaque, so a failed GdipBitmapGetPixel call that leaves the value alone can't pass as
    // a transparent pixel.
    ARGB pixel = 0xFFFFFFFF;
    GdipBitmapGetPixel(reinterpret_cast<GpBitmap*>(image->Native()), 0, 0, &pixel);
    EXPECT_EQ(pixel >> 24, 0u);
}

TEST(GPValues, ScanLinesPropertyTextsAndColours) {
    BYTE buffer[12] = {};
    const BitmapData up{1, 3, -4, PixelFormat32bppARGB, buffer, 0};
    // With three rows of 4 bytes, row 0 lies at (3 - 1) * 4 = 8 bytes from the buffer's start.
    EXPECT_EQ(ScanLine(up, 0), buffer + 8) << "a negative stride starts at the last row in memory";
    const BitmapData down{1, 3, 4, PixelFormat32bppARGB, buffer, 0};
    EXPECT_EQ(ScanLine(down, 2), buffer + 8);
    // The two bytes FF FF are read as a signed 16-bit number, hence -1 and not 65535.
    EXPECT_EQ(PropertyValueText(TGPPropertyItem{1, 2, 3, {0xFF, 0xFF}}), QStringLiteral("-1"));
    // Text ends at the first zero byte, so the "c" behind it is dropped although the item's length
    // includes it.
    EXPECT_EQ(PropertyValueText(TGPPropertyItem{1, 4, 2, {'a', 'b', 0, 'c'}}),
              QStringLiteral("ab"));
    EXPECT_EQ(PropertyValueText(TGPPropertyItem{1, 1, 1, {200}}), QStringLiteral("200"));
    EXPECT_EQ(PropertyValueText(TGPPropertyItem{1, 4, 7, {1, 2, 3, 4}}), QString());
    // COLORREF keeps red in the low byte and ARGB keeps blue there, so the channels swap places.
    // This direction adds an opaque alpha; the way back drops whatever alpha there was.
    EXPECT_EQ(ColorRefToARGB(RGB(1, 2, 3)), 0xFF010203u);
    EXPECT_EQ(ARGBToColorRef(0x80010203), RGB(1, 2, 3));
    EXPECT_TRUE(IsEqualGUID(FindEncoder(ImageFormatPNG).FormatID, ImageFormatPNG));
    // A format without an encoder gives a record with a zero class identifier rather than an
    // exception, so callers have to test for it.
    EXPECT_TRUE(IsEqualGUID(FindEncoder(ImageFormatIcon).Clsid, GUID{}));
}
