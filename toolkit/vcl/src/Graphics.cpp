// TGraphic's files, the registry of picture classes by extension and TPicture.
#include "vcl/Graphics.h"

#include "vcl/SysUtils.h"
#include "win/filecontents.h"

#include <cstring>
#include <vector>

namespace {

// Pictures are read whole; no picture file the program handles comes near this.
constexpr std::size_t kMaxPictureFileBytes = std::size_t(1) << 30;

// One registry entry. The extension is kept without its dot, and graphicClass is called to make a
// new, empty object of the class.
struct FileFormat {
    QString extension;
    QString description;
    TGraphicClass graphicClass;
};

// Built with the two entries below on the first call, so code that runs during static
// initialization can already register a format. Hold FileFormatsLock() for as long as the returned
// reference or an iterator into it is in use.
std::vector<FileFormat>& FileFormats() {
    static std::vector<FileFormat> formats{
        {QStringLiteral("bmp"), QStringLiteral("Bitmaps"), &NewGraphic<TBitmap>},
        {QStringLiteral("ico"), QStringLiteral("Icons"), &NewGraphic<TIcon>},
    };
    return formats;
}

std::mutex& FileFormatsLock() {
    static std::mutex lock;
    return lock;
}

// The text after the last dot of the file name, empty when there is none.
QString ExtensionOf(const QString& path) {
    // The slash keeps a dot in a directory name from counting: in "pics.old/readme" the dot is at
    // 4 and the slash at 8, so the result is empty. With neither present both are -1 and the
    // result is empty too.
    const qsizetype slash = path.lastIndexOf(u'/');
    const qsizetype dot = path.lastIndexOf(u'.');
    return dot > slash ? path.mid(dot + 1) : QString();
}

QString SystemMessage(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

}  // namespace

// The whole file is read before LoadFromStream sees any of it, so a file that cannot be read
// throws EFOpenError with the graphic unchanged.
void TGraphic::LoadFromFile(const QString& path) {
    std::string bytes;
    if (const int error = win::ReadFileContents(path.toStdString(), kMaxPictureFileBytes, bytes);
        error != 0) {
        throw EFOpenError(Format(u"Cannot open file \"%s\". %s", {path, SystemMessage(error)}));
    }
    TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), std::int64_t(bytes.size()));
    // Writing left the position at the end, where LoadFromStream would find nothing to read.
    stream.SetPosition(0);
    LoadFromStream(stream);
}

// The picture is encoded in memory first, so if SaveToStream throws, the file on disk has not been
// touched.
void TGraphic::SaveToFile(const QString& path) {
    TMemoryStream stream;
    SaveToStream(stream);
    // The view points into the stream's own memory, so the stream must outlive the write.
    const std::string_view bytes(static_cast<const char*>(stream.Memory()),
                                 std::size_t(stream.Size()));
    if (const int error = win::ReplaceFileContents(path.toStdString(), bytes); error != 0) {
        throw EFCreateError(Format(u"Cannot create file \"%s\". %s", {path, SystemMessage(error)}));
    }
}

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

// Stores a copy, so the caller keeps its own object; null empties the picture.
void TPicture::SetGraphic(TGraphic* graphic) {
    if (graphic == nullptr) {
        m_graphic.reset();
        if (OnChange) OnChange(this);
        return;
    }
    // The copy is finished before m_graphic is replaced. That lets a caller pass the picture's own
    // graphic, and an exception in Assign leaves the old one in place.
    std::unique_ptr<TGraphic> copy(graphic->GraphicClass()());
    copy->Assign(graphic);
    m_graphic = std::move(copy);
    if (OnChange) OnChange(this);
}

// Asking for a bitmap while the picture holds another kind of graphic, or none, discards the
// content and puts an empty bitmap there. The picture owns the result.
TBitmap* TPicture::Bitmap() {
    if (auto* bitmap = dynamic_cast<TBitmap*>(m_graphic.get())) return bitmap;
    m_graphic = std::make_unique<TBitmap>();
    if (OnChange) OnChange(this);
    return static_cast<TBitmap*>(m_graphic.get());
}

TIcon* TPicture::Icon() {
    if (auto* icon = dynamic_cast<TIcon*>(m_graphic.get())) return icon;
    m_graphic = std::make_unique<TIcon>();
    if (OnChange) OnChange(this);
    return static_cast<TIcon*>(m_graphic.get());
}

// The extension alone chooses the class; the file's content plays no part in the choice.
void TPicture::LoadFromFile(const QString& path) {
    const QString extension = ExtensionOf(path);
    const TGraphicClass graphicClass = GraphicClassOf(extension);
    if (graphicClass == nullptr) {
        throw EInvalidGraphic(Format(u"Unknown picture file extension (.%s)", {extension}));
    }
    // Loading goes into a separate object, so a failure keeps the present picture and does not
    // fire OnChange.
    std::unique_ptr<TGraphic> graphic(graphicClass());
    graphic->LoadFromFile(path);
    m_graphic = std::move(graphic);
    if (OnChange) OnChange(this);
}

// The format follows the graphic held, not the extension in the path. An empty picture writes no
// file.
void TPicture::SaveToFile(const QString& path) {
    if (m_graphic) m_graphic->SaveToFile(path);
}

void TPicture::Assign(const TPersistent* source) {
    if (const auto* picture = dynamic_cast<const TPicture*>(source)) {
        SetGraphic(picture->Graphic());
        return;
    }
    if (const auto* graphic = dynamic_cast<const TGraphic*>(source)) {
        // The cast only satisfies the parameter type: SetGraphic uses the object as the source of
        // a copy.
        SetGraphic(const_cast<TGraphic*>(graphic));
        return;
    }
    TPersistent::Assign(source);
}

void TPicture::RegisterFileFormat(const QString& extension, const QString& description,
                                  TGraphicClass graphicClass) {
    std::lock_guard guard(FileFormatsLock());
    // New entries go to the front and the search stops at the first match, so a later registration
    // of "bmp" wins over the built-in one, which stays behind it.
    FileFormats().insert(FileFormats().begin(), FileFormat{extension, description, graphicClass});
}

// Removes each entry of the class, whatever its extension; an older entry for the same extension
// then becomes visible again.
void TPicture::UnregisterGraphicClass(TGraphicClass graphicClass) {
    std::lock_guard guard(FileFormatsLock());
    std::erase_if(FileFormats(),
                  [&](const FileFormat& format) { return format.graphicClass == graphicClass; });
}

TGraphicClass TPicture::GraphicClassOf(const QString& extension) {
    std::lock_guard guard(FileFormatsLock());
    for (const FileFormat& format : FileFormats()) {
        // SameText ignores case, so "BMP" finds "bmp".
        if (SameText(format.extension, extension)) return format.graphicClass;
    }
    return nullptr;
}
