/*
 * Wraps handles of the flat GDI+ API in objects that release them on destruction, and turns
 * failing statuses into exceptions. Loading creates a native image, wraps it by its GDI+ type and,
 * for GIF and metafile formats, keeps a copy of the source bytes; saving writes those bytes back
 * when the wanted format allows it, and otherwise goes through a GDI+ encoder. Graphics, brushes
 * and attributes follow the same pattern of native call, status check, exception. GDI+ has to be
 * started before these objects are made and stopped after they are gone, with the start token
 * shared under one lock.
 */
#include "kqcontrols/GPObjects.h"

#include "kqcontrols/GPImageAnimator.h"

#include "vcl/SysUtils.h"
#include "win/debugoutput.h"
#include "win/filecontents.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

struct StatusText {
    const char16_t* message;
    int kind;  // index into the throwers below
};

// Builds the exception without throwing it, so the caller chooses when to rethrow. The static type
// E is kept, so a handler for that exact class still catches it.
template <class E>
std::exception_ptr Make(const QString& message) {
    return std::make_exception_ptr(E(message));
}

// Indexed directly by the GDI+ status value, so the order of the rows matters: status 10 picks
// GdiplusFileNotFound with kind 5, which becomes a FileNotFoundException. Row 0 doubles as the
// text for values outside 1 to 20. A new row needs the range check in StatusToException widened
// too.
const StatusText kStatusTexts[] = {
    {u"GdiplusUnknown", 0},
    {u"GdiplusGenericError", 0},
    {u"GdiplusInvalidParameter", 1},
    {u"GdiplusOutOfMemory", 2},
    {u"GdiplusObjectBusy", 3},
    {u"GdiplusInsufficientBuffer", 2},
    {u"GdiplusNotImplemented", 4},
    {u"GdiplusGenericError", 0},
    {u"GdiplusWrongState", 3},
    {u"GdiplusAborted", 0},
    {u"GdiplusFileNotFound", 5},
    {u"GdiplusOverflow", 6},
    {u"GdiplusAccessDenied", 0},
    {u"GdiplusUnknownImageFormat", 1},
    {u"GdiplusFontFamilyNotFound", 1},
    {u"GdiplusFontStyleNotFound", 1},
    {u"GdiplusNotTrueTypeFont_NoName", 1},
    {u"GdiplusUnsupportedGdiplusVersion", 0},
    {u"GdiplusNotInitialized", 0},
    {u"GdiplusPropertyNotFoundError", 1},
    {u"GdiplusPropertyNotSupportedError", 1},
};

// Kind 0 and unlisted kinds end in ExternalException, the general case for a GDI+ failure with no
// closer class.
std::exception_ptr ExceptionOfKind(int kind, const QString& message) {
    switch (kind) {
        case 1:
            return Make<ArgumentException>(message);
        case 2:
            return Make<OutOfMemoryException>(message);
        case 3:
            return Make<InvalidOperationException>(message);
        case 4:
            return Make<NotImplementedException>(message);
        case 5:
            return Make<FileNotFoundException>(message);
        case 6:
            return Make<OverflowException>(message);
        default:
            return Make<ExternalException>(message);
    }
}

// Formats whose source bytes are kept after loading. GDI+ has no encoder that writes metafiles,
// and its GIF encoder does not carry over an animation, so saving from the native image would lose
// content.
const GUID kRetainedFormats[] = {ImageFormatGIF, ImageFormatWMF, ImageFormatEMF};

// Takes ownership of the native image at once: each path that does not return a wrapper disposes
// it before throwing, so callers must not dispose it after a failure. The result is a new object
// the caller owns.
TGPImage* WrapNativeImage(GpImage* native) {
    ImageType type = ImageTypeUnknown;
    const GpStatus status = GdipGetImageType(native, &type);
    if (status != Ok) {
        GdipDisposeImage(native);
        std::rethrow_exception(StatusToException(status));
    }
    if (type == ImageTypeBitmap) return new TGPBitmap(reinterpret_cast<GpBitmap*>(native));
    if (type == ImageTypeMetafile) return new TGPMetafile(native);
    GdipDisposeImage(native);
    throw ArgumentException(QStringLiteral("InvalidImage"));
}

std::u16string WidePath(const QString& path) {
    return path.toStdU16String();
}

// For places that have no object in which to record the status, such as the static factories; the
// CheckStatus methods store the status first and then come here.
void Raise(GpStatus status) {
    if (status != Ok) std::rethrow_exception(StatusToException(status));
}

// A copy of `count` bytes (0: the rest) from the stream's position, rewound.
std::unique_ptr<TMemoryStream> CopyOfStream(TStream& stream, std::int64_t count) {
    // With a size of 100 and a position of 40, 60 bytes are available: a count of 0 copies 60, a
    // count of 20 copies 20 and a count of 80 is cut to 60. A position beyond the end gives 0
    // instead of a negative length.
    const std::int64_t available = std::max<std::int64_t>(stream.Size() - stream.Position(), 0);
    if (count <= 0) count = available;
    // A count beyond the bytes present is read as far as the stream goes; a count that is still 0
    // copies the whole stream from its start.
    auto copy = std::make_unique<TMemoryStream>();
    // The requested count is limited here because the copy must not ask the stream for more than
    // it holds.
    copy->CopyFrom(stream, count <= 0 ? available : std::min(count, available));
    copy->SetPosition(0);
    return copy;
}

// Guards g_token in both the start and the stop.
std::mutex g_startLock;
// Zero means GDI+ is not running; a failed start leaves it zero, so a later start tries again.
ULONG_PTR g_token = 0;

}  // namespace

// Callers test for Ok first: an Ok status would also land on row 0 and yield an ExternalException.
// The text goes to the debug output as a side effect, even if the exception is caught later.
std::exception_ptr StatusToException(GpStatus status) {
    // An unlisted status such as 21 uses row 0 for text and kind, while the logged line still
    // shows the number 21.
    const int index = (status >= 1 && status <= 20) ? int(status) : 0;
    const QString message = QString::fromUtf16(kStatusTexts[index].message);
    const QString line =
        Format(u"GDIPlus Exception: %d - %s", {int(std::int8_t(status & 0xFF)), message});
    OutputDebugStringW(line.toStdU16String().c_str());
    return ExceptionOfKind(kStatusTexts[index].kind, message);
}

BYTE* ScanLine(const BitmapData& data, int row) {
    auto* first = static_cast<BYTE*>(data.Scan0);
    if (data.Stride >= 0) return first + std::ptrdiff_t(row) * data.Stride;
    return first + std::ptrdiff_t(int(data.Height) - 1 - row) * -data.Stride;
}

// Uses the two-step GDI+ query: first the count and byte size, then the fill. A failure in either
// step gives an empty list and no exception, which FindEncoder then reports as an empty codec.
TImageCodecInfoDynArray ListEncoders() {
    UINT count = 0;
    UINT size = 0;
    if (GdipGetImageEncodersSize(&count, &size) != Ok || count == 0) return {};
    // Allocated as 64-bit words so that the structures laid over the buffer are aligned; the byte
    // size is rounded up to whole words, plus one spare.
    std::vector<std::uint64_t> buffer((size + 7) / 8 + 1);
    auto* list = reinterpret_cast<ImageCodecInfo*>(buffer.data());
    if (GdipGetImageEncoders(count, size, list) != Ok) return {};
    return TImageCodecInfoDynArray(list, list + count);
}

// Returns a zeroed codec when no encoder matches. SavesRawData accepts that empty FormatID, which
// lets SaveAs write a metafile's kept bytes although no encoder exists for it.
ImageCodecInfo FindEncoder(const GUID& format) {
    for (const ImageCodecInfo& codec : ListEncoders()) {
        if (IsEqualGUID(codec.FormatID, format)) return codec;
    }
    return ImageCodecInfo{};
}

// Keeps the entries below the new count, adds empty ones when growing and frees the values cut off
// when shrinking. A negative count is taken as 0.
void TGPEncoderParameters::SetCount(int count) {
    count = std::max(count, 0);
    m_ids.resize(std::size_t(count), GUID{});
    while (int(m_values.size()) < count) m_values.push_back(nullptr);
    m_values.resize(std::size_t(count));
}

// An index outside the current count is ignored, so SetCount has to come first.
void TGPEncoderParameters::Set(int index, const GUID& id, LONG value) {
    if (index < 0 || index >= Count()) return;
    m_ids[std::size_t(index)] = id;
    m_values[std::size_t(index)] = std::make_unique<LONG>(value);
}

// Lays out the variable-length EncoderParameters structure in one block. The block holds pointers
// to the LONG values owned by this object, so the object must stay alive and unchanged until GDI+
// has finished with the block.
std::vector<std::uint64_t> TGPEncoderParameters::Pack() const {
    const std::size_t bytes =
        offsetof(EncoderParameters, Parameter) + m_values.size() * sizeof(EncoderParameter);
    // On a 64-bit build two parameters need 8 + 2 * 32 = 72 bytes, which is 9 words, and the spare
    // one makes 10. Whole words give the pointers inside their alignment.
    std::vector<std::uint64_t> block((bytes + 7) / 8 + 1, 0);
    auto* parameters = reinterpret_cast<EncoderParameters*>(block.data());
    parameters->Count = UINT(m_values.size());
    for (std::size_t index = 0; index < m_values.size(); ++index) {
        // An entry never set is passed with a value count of 0 and a null pointer.
        parameters->Parameter[index] =
            EncoderParameter{m_ids[index], m_values[index] ? 1u : 0u, EncoderParameterValueTypeLong,
                             m_values[index].get()};
    }
    return block;
}

// Copies the value bytes too, because item.value points into the buffer GDI+ filled. The result
// therefore outlives that buffer, which DelayPropertyBytes in the animator relies on.
TGPPropertyItem CopyPropertyItem(const PropertyItem& item) {
    const auto* value = static_cast<const BYTE*>(item.value);
    return TGPPropertyItem{
        item.id, item.length, item.type,
        value ? std::vector<BYTE>(value, value + item.length) : std::vector<BYTE>{}};
}

// Only the first number of a numeric property is shown. Values too short for their type, and types
// not handled here, give an empty string.
QString PropertyValueText(const TGPPropertyItem& item) {
    const std::vector<BYTE>& value = item.Value;
    switch (item.Type) {
        case 1:
            return value.empty() ? QString() : QString::number(value[0]);
        case 2: {
            // The text stops at the first zero byte, or runs to the end when there is none: the
            // bytes 41 42 00 43 (hex) read as "AB".
            const auto end = std::find(value.begin(), value.end(), BYTE(0));
            return QString::fromLatin1(reinterpret_cast<const char*>(value.data()),
                                       qsizetype(end - value.begin()));
        }
        case 3: {
            if (value.size() < 2) return QString();
            std::int16_t number;
            // Copied instead of cast, since the byte vector's data is not typed as a number. On a
            // little-endian machine the bytes 2C 01 (hex) give 300.
            std::memcpy(&number, value.data(), 2);
            return QString::number(number);
        }
        case 4: {
            if (value.size() < 4) return QString();
            std::int32_t number;
            std::memcpy(&number, value.data(), 4);
            return QString::number(number);
        }
        default:
            return QString();
    }
}

// Adopts the native image without keeping any source bytes; the loading paths call RetainRawData
// afterwards.
TGPImage::TGPImage(GpImage* native) : m_native(native) {}

TGPImage::~TGPImage() {
    m_rawData.reset();
    if (m_native != nullptr && m_ownsNative) GdipDisposeImage(m_native);
}

// Records only failures: a later success does not reset m_lastStatus, so it holds the last error
// and not the result of the last call.
void TGPImage::CheckStatus(GpStatus status) {
    if (status == Ok) return;
    m_lastStatus = status;
    Raise(status);
}

TGPImage* TGPImage::CreateFromFile(const QString& path, bool useICM) {
    const std::u16string wide = WidePath(path);
    GpImage* native = nullptr;
    Raise(useICM ? GdipLoadImageFromFileICM(wide.c_str(), &native)
                 : GdipLoadImageFromFile(wide.c_str(), &native));
    // Held by a unique_ptr until the end because RetainRawData can throw, for instance when the
    // file cannot be opened again; the native image is then disposed with its wrapper.
    std::unique_ptr<TGPImage> image(WrapNativeImage(native));
    image->RetainRawData(path, nullptr);
    return image.release();
}

TGPImage* TGPImage::CreateFromStream(IStream* stream, bool useICM) {
    GpImage* native = nullptr;
    Raise(useICM ? GdipLoadImageFromStreamICM(stream, &native)
                 : GdipLoadImageFromStream(stream, &native));
    std::unique_ptr<TGPImage> image(WrapNativeImage(native));
    TOleStream bridge(stream);
    image->RetainRawData(QString(), &bridge);
    return image.release();
}

TGPImage* TGPImage::CreateFromStream(TStream& stream, std::int64_t count, bool useICM) {
    auto* adapter = new TGPStreamAdapter(CopyOfStream(stream, count).release(), true);
    GpImage* native = nullptr;
    const GpStatus status = useICM ? GdipLoadImageFromStreamICM(adapter, &native)
                                   : GdipLoadImageFromStream(adapter, &native);
    // Drops this function's reference before the status is checked, as the check may throw. GDI+
    // holds its own reference while it still needs the stream, and the adapter owns the copied
    // bytes, so the caller's stream may go away after loading.
    adapter->Release();
    Raise(status);
    std::unique_ptr<TGPImage> image(WrapNativeImage(native));
    image->RetainRawData(QString(), &stream);
    return image.release();
}

// Does nothing for formats outside kRetainedFormats. The bytes come from the given stream or, when
// that is null, from the file at path; with neither, nothing is kept.
void TGPImage::RetainRawData(const QString& path, TStream* stream) {
    if (m_native == nullptr) return;
    const GUID raw = GetRawFormat();
    if (std::none_of(std::begin(kRetainedFormats), std::end(kRetainedFormats),
                     [&](const GUID& format) { return IsEqualGUID(format, raw); })) {
        return;
    }
    std::unique_ptr<THandleStream> file;
    // Declared at function level because the handle stream only borrows its handle: the file must
    // stay open until the copy below is done.
    QFile opened(path);
    if (stream == nullptr) {
        if (path.isEmpty()) return;
        if (!opened.open(QIODevice::ReadOnly))
            throw EFOpenError(Format(u"Cannot open file \"%s\". %s", {path, opened.errorString()}));
        file = std::make_unique<THandleStream>(opened.handle());
        stream = file.get();
    }
    // The whole stream is copied from byte 0, then the caller's position is put back, so keeping
    // the bytes does not disturb further reading.
    const std::int64_t position = stream->Position();
    m_rawData.reset();
    auto copy = std::make_unique<TMemoryStream>();
    stream->SetPosition(0);
    copy->CopyFrom(*stream, stream->Size());
    copy->SetPosition(0);
    stream->SetPosition(position);
    m_rawData = std::move(copy);
}

// True when the kept bytes can stand for the requested output: the codec names the image's own
// format or, having an empty FormatID, names none. A GIF saved with a PNG codec fails this test
// and is encoded by GDI+.
bool TGPImage::SavesRawData(const ImageCodecInfo& codec) {
    return m_rawData && m_rawData->Size() > 0 &&
           (IsEqualGUID(codec.FormatID, GUID{}) || IsEqualGUID(codec.FormatID, GetRawFormat()));
}

// Call only after SavesRawData returned true, since m_rawData is used without a null check.
void TGPImage::WriteRawData(TStream& stream) {
    m_rawData->SetPosition(0);
    stream.CopyFrom(*m_rawData, m_rawData->Size());
}

// Encoder parameters have no effect when the kept bytes are written, because nothing is encoded
// then.
void TGPImage::Save(const QString& path, const ImageCodecInfo& codec,
                    const TGPEncoderParameters* parameters) {
    if (SavesRawData(codec)) {
        // Created or overwritten through a temporary file renamed over the target.
        m_rawData->SetPosition(0);
        TMemoryStream bytes;
        WriteRawData(bytes);
        const std::string_view contents(static_cast<const char*>(bytes.Memory()),
                                        std::size_t(bytes.Size()));
        if (win::ReplaceFileContents(path.toStdString(), contents) != 0)
            throw EFCreateError(Format(u"Cannot create file \"%s\"", {path}));
        return;
    }
    // The packed block is a local that lives until the GDI+ call returns; without parameters it
    // stays empty and null is passed.
    const std::vector<std::uint64_t> block =
        parameters ? parameters->Pack() : std::vector<std::uint64_t>{};
    const std::u16string wide = WidePath(path);
    CheckStatus(GdipSaveImageToFile(
        m_native, wide.c_str(), &codec.Clsid,
        parameters ? reinterpret_cast<const EncoderParameters*>(block.data()) : nullptr));
}

void TGPImage::Save(TStream& stream, const ImageCodecInfo& codec,
                    const TGPEncoderParameters* parameters) {
    if (SavesRawData(codec)) {
        WriteRawData(stream);
        return;
    }
    const std::vector<std::uint64_t> block =
        parameters ? parameters->Pack() : std::vector<std::uint64_t>{};
    // The false flag leaves the caller's stream owned by the caller. The adapter is released
    // before CheckStatus so that a failing save does not leak it.
    auto* adapter = new TGPStreamAdapter(&stream, false);
    const GpStatus status = GdipSaveImageToStream(
        m_native, adapter, &codec.Clsid,
        parameters ? reinterpret_cast<const EncoderParameters*>(block.data()) : nullptr);
    adapter->Release();
    CheckStatus(status);
}

void TGPImage::SaveAs(const QString& path, const GUID& format,
                      const TGPEncoderParameters* parameters) {
    Save(path, FindEncoder(format), parameters);
}

void TGPImage::SaveAs(TStream& stream, const GUID& format, const TGPEncoderParameters* parameters) {
    Save(stream, FindEncoder(format), parameters);
}

UINT TGPImage::GetFlags() {
    UINT flags = 0;
    CheckStatus(GdipGetImageFlags(m_native, &flags));
    return flags;
}

GUID TGPImage::GetRawFormat() {
    GUID format{};
    CheckStatus(GdipGetImageRawFormat(m_native, &format));
    return format;
}

// The status is not checked: the rectangle starts zeroed, so a call that leaves it unfilled gives
// 0 by 0. Fractions are cut off, so a width of 99.6 becomes 99.
void TGPImage::GetSize(int& width, int& height) {
    GpRectF bounds{};
    GpUnit unit = UnitPixel;
    GdipGetImageBounds(m_native, &bounds, &unit);
    width = int(bounds.Width);
    height = int(bounds.Height);
}

// Reports failure with nullptr instead of an exception. Negative sizes become 0 before the
// conversion to UINT, which would otherwise turn -1 into a huge number. The caller owns the
// result, which carries over this image's last status.
TGPImage* TGPImage::GetThumbnail(int width, int height) {
    GpImage* thumbnail = nullptr;
    if (GdipGetImageThumbnail(m_native, UINT(std::max(width, 0)), UINT(std::max(height, 0)),
                              &thumbnail, nullptr, nullptr) != Ok ||
        thumbnail == nullptr) {
        return nullptr;
    }
    auto* image = new TGPImage(thumbnail);
    image->m_lastStatus = m_lastStatus;
    return image;
}

// Redraws the image into a new 32-bit bitmap with a colour key and then takes over that bitmap. A
// failure before the swap leaves the image as it was.
void TGPImage::MakeColorTransparent(ARGB color) {
    if (IsEqualGUID(GetRawFormat(), ImageFormatIcon))
        throw InvalidOperationException(QStringLiteral("CantMakeIconTransparent"));
    int width = 0;
    int height = 0;
    GetSize(width, height);
    TGPBitmap keyed(width, height, PixelFormat32bppARGB);
    {
        // The inner block destroys the graphics object before the swap, so no native graphics
        // still refers to the bitmap when it changes hands.
        std::unique_ptr<TGPGraphics> graphics(TGPGraphics::FromImage(&keyed));
        graphics->Clear(0x00FFFFFF);
        TGPImageAttributes attributes;
        // The low and high ends of the key range are the same colour, so only exact matches are
        // skipped when drawing; those pixels keep the transparent white set by Clear.
        attributes.CheckStatus(GdipSetImageAttributesColorKeys(
            attributes.Native(), ColorAdjustTypeDefault, TRUE, color, color));
        graphics->DrawImage(this, GpRect{0, 0, width, height}, 0, 0, width, height, UnitPixel,
                            &attributes);
    }
    // The local bitmap now holds the old native image and disposes it on return.
    SwapNative(keyed);
}

void TGPImage::SwapNative(TGPImage& other) {
    std::swap(m_native, other.m_native);
}

TGPBitmap::TGPBitmap(const QString& path, bool useICM) {
    const std::u16string wide = WidePath(path);
    GpBitmap* native = nullptr;
    CheckStatus(useICM ? GdipCreateBitmapFromFileICM(wide.c_str(), &native)
                       : GdipCreateBitmapFromFile(wide.c_str(), &native));
    // Stored before RetainRawData, which can throw: the base part is already constructed at that
    // point, so its destructor still runs and can dispose the image.
    m_native = reinterpret_cast<GpImage*>(native);
    RetainRawData(path, nullptr);
}

TGPBitmap::TGPBitmap(TStream& stream, bool useICM, std::int64_t count) {
    auto* adapter = new TGPStreamAdapter(CopyOfStream(stream, count).release(), true);
    GpBitmap* native = nullptr;
    const GpStatus status = useICM ? GdipCreateBitmapFromStreamICM(adapter, &native)
                                   : GdipCreateBitmapFromStream(adapter, &native);
    adapter->Release();
    CheckStatus(status);
    m_native = reinterpret_cast<GpImage*>(native);
    RetainRawData(QString(), &stream);
}

TGPBitmap::TGPBitmap(int width, int height, PixelFormat format) {
    GpBitmap* native = nullptr;
    // With null pixel data and a stride of 0, GDI+ allocates the pixel memory itself and frees it
    // with the bitmap.
    CheckStatus(GdipCreateBitmapFromScan0(width, height, 0, format, nullptr, &native));
    m_native = reinterpret_cast<GpImage*>(native);
}

TGPBitmap::TGPBitmap(HBITMAP bitmap, void* palette) {
    GpBitmap* native = nullptr;
    CheckStatus(GdipCreateBitmapFromHBITMAP(bitmap, palette, &native));
    m_native = reinterpret_cast<GpImage*>(native);
}

TGPBitmap::TGPBitmap(GpBitmap* native) : TGPImage(reinterpret_cast<GpImage*>(native)) {}

// The returned handle belongs to the caller, who frees it with DeleteObject. An HBITMAP made this
// way is flattened, so the background colour shows through transparent pixels.
HBITMAP TGPBitmap::GetHBITMAP(ARGB background) {
    HBITMAP handle = nullptr;
    CheckStatus(GdipCreateHBITMAPFromBitmap(NativeBitmap(), &handle, background));
    return handle;
}

TGPImageAttributes::TGPImageAttributes() {
    CheckStatus(GdipCreateImageAttributes(&m_native));
}

TGPImageAttributes::~TGPImageAttributes() {
    if (m_native != nullptr) GdipDisposeImageAttributes(m_native);
}

void TGPImageAttributes::CheckStatus(GpStatus status) {
    if (status == Ok) return;
    m_lastStatus = status;
    Raise(status);
}

TGPBrush::~TGPBrush() {
    if (m_native != nullptr) GdipDeleteBrush(m_native);
}

void TGPBrush::CheckStatus(GpStatus status) {
    if (status == Ok) return;
    m_lastStatus = status;
    Raise(status);
}

// The copy is a plain TGPBrush even when the source is a solid or texture brush: the native brush
// keeps its kind, but the wrapper lacks the derived class's methods. The caller owns it.
TGPBrush* TGPBrush::Clone() {
    GpBrush* copy = nullptr;
    CheckStatus(GdipCloneBrush(m_native, &copy));
    auto* brush = new TGPBrush(copy);
    brush->m_lastStatus = m_lastStatus;
    return brush;
}

TGPSolidBrush::TGPSolidBrush(ARGB color) {
    CheckStatus(GdipCreateSolidFill(color, &m_native));
}

TGPTextureBrush::TGPTextureBrush(TGPImage* image, WrapMode wrap, int x, int y, int width,
                                 int height) {
    CheckStatus(GdipCreateTexture2I(image ? image->Native() : nullptr, wrap, x, y, width, height,
                                    &m_native));
}

// Appended, so the shift comes after the transforms already set and is not scaled by them. Calls
// add up, (5, 0) then (0, 3) shifting by (5, 3), until ResetTransform clears them.
void TGPTextureBrush::TranslateTransform(REAL dx, REAL dy) {
    CheckStatus(GdipTranslateTextureTransform(m_native, dx, dy, MatrixOrderAppend));
}

void TGPTextureBrush::ResetTransform() {
    CheckStatus(GdipResetTextureTransform(m_native));
}

TGPGraphics* TGPGraphics::FromHDC(HDC dc) {
    GpGraphics* native = nullptr;
    Raise(GdipCreateFromHDC(dc, &native));
    return new TGPGraphics(native);
}

// A null image gives a wrapper around a null handle instead of an exception; the destructor skips
// such a handle. The caller owns the returned object.
TGPGraphics* TGPGraphics::FromImage(TGPImage* image) {
    if (image == nullptr) return new TGPGraphics(nullptr);
    GpGraphics* native = nullptr;
    Raise(GdipGetImageGraphicsContext(image->Native(), &native));
    return new TGPGraphics(native);
}

TGPGraphics::~TGPGraphics() {
    if (m_native != nullptr) GdipDeleteGraphics(m_native);
}

void TGPGraphics::CheckStatus(GpStatus status) {
    if (status == Ok) return;
    m_lastStatus = status;
    Raise(status);
}

void TGPGraphics::Clear(ARGB color) {
    CheckStatus(GdipGraphicsClear(m_native, color));
}

void TGPGraphics::SetSmoothingMode(SmoothingMode mode) {
    CheckStatus(GdipSetSmoothingMode(m_native, mode));
}

void TGPGraphics::FillPie(TGPBrush* brush, REAL x, REAL y, REAL width, REAL height, REAL startAngle,
                          REAL sweepAngle) {
    CheckStatus(GdipFillPie(m_native, brush ? brush->Native() : nullptr, x, y, width, height,
                            startAngle, sweepAngle));
}

void TGPGraphics::FillRectangle(TGPBrush* brush, REAL x, REAL y, REAL width, REAL height) {
    CheckStatus(
        GdipFillRectangle(m_native, brush ? brush->Native() : nullptr, x, y, width, height));
}

void TGPGraphics::DrawImage(TGPImage* image, REAL x, REAL y, REAL width, REAL height) {
    CheckStatus(
        GdipDrawImageRect(m_native, image ? image->Native() : nullptr, x, y, width, height));
}

void TGPGraphics::DrawImage(TGPImage* image, int x, int y, int width, int height) {
    CheckStatus(
        GdipDrawImageRectI(m_native, image ? image->Native() : nullptr, x, y, width, height));
}

// Maps the source rectangle onto dest, scaling when their sizes differ. Null attributes mean
// drawing without colour adjustment, such as the key MakeColorTransparent uses.
void TGPGraphics::DrawImage(TGPImage* image, const GpRect& dest, int sourceX, int sourceY,
                            int sourceWidth, int sourceHeight, GpUnit unit,
                            TGPImageAttributes* attributes, DrawImageAbort callback,
                            void* callbackData) {
    CheckStatus(GdipDrawImageRectRectI(
        m_native, image ? image->Native() : nullptr, dest.X, dest.Y, dest.Width, dest.Height,
        sourceX, sourceY, sourceWidth, sourceHeight, unit,
        attributes ? attributes->Native() : nullptr, callback, callbackData));
}

// A dest of {10, 20, 100, 50} draws 100 wide and 50 high from the point (10, 20), reaching x =
// 110. An ordinary edge-based rectangle must be converted before it is passed here.
void TGPGraphics::DrawImage(TGPImage* image, const TRect& dest, const TRect& source, GpUnit unit,
                            TGPImageAttributes* attributes, DrawImageAbort callback,
                            void* callbackData) {
    // Both rectangles in the (x, y, width, height) form: Left, Top hold x, y; Right, Bottom the
    // width and height.
    DrawImage(image, GpRect{dest.left, dest.top, dest.right, dest.bottom}, source.left, source.top,
              source.right, source.bottom, unit, attributes, callback, callbackData);
}

// Repeated calls do nothing while GDI+ runs, and they are not counted: a single StopGdiPlus ends
// it however often this was called. A failing start is silent and shows up only as errors in later
// GDI+ calls.
void StartGdiPlus() {
    std::lock_guard guard(g_startLock);
    if (g_token != 0) return;
    GdiplusStartupInput input;
    ULONG_PTR token = 0;
    if (GdiplusStartup(&token, &input, nullptr) == Ok) g_token = token;
}

void StopGdiPlus() {
    // Comes before the shutdown because a frame event still queued would otherwise select a frame
    // through GDI+ after it has ended. Deleting the animator thread detaches its event target, so
    // late events do nothing.
    StopImageAnimation();
    std::lock_guard guard(g_startLock);
    if (g_token != 0) GdiplusShutdown(g_token);
    // Cleared so that a second stop does not shut down again and a later StartGdiPlus can start
    // afresh.
    g_token = 0;
}
