/*
 * Represents one resource of a list, with its saved fields and a thumbnail made on demand. The
 * thumbnail comes from the resource's picture file or, failing that, from pixel bits the resource
 * supplies, and is then cached until it is replaced or dropped. WriteXML and ReadXML use the same
 * child element names, so a name changed in one must change in the other.
 */
#include "core/ResourceItem.h"

#include <QFileInfo>

#include <cstdlib>
#include <cstring>

#include "core/AppLog.h"
#include "core/IniUtils.h"
#include "core/ResourceList.h"
#include "kqcontrols/GPObjects.h"
#include "vcl/SysUtils.h"

namespace {

// The thumbnail file decoded as a picture over opaque black; null when it does not decode.
HBITMAP BitmapOfPictureFile(const QString& path) {
    try {
        TGPBitmap picture(path);
        return picture.GetHBITMAP(MakeColor(255, 0, 0, 0));
    } catch (const Exception& error) {
        WriteLog(QStringLiteral("Thumbnail %1 does not decode: %2").arg(path, error.Message()),
                 llWarning);
        return nullptr;
    }
}

// A bitmap initialised from uncompressed 24- or 32-bit pixels as the header describes them;
// null for any other layout or a size the bitmap layer refuses.
HBITMAP BitmapOfPixels(const BITMAPINFOHEADER& header, const BYTE* pixels) {
    // A negative height is let through, as it marks rows stored from the top down.
    if (header.biCompression != BI_RGB || (header.biBitCount != 24 && header.biBitCount != 32) ||
        header.biWidth <= 0 || header.biHeight == 0)
        return nullptr;
    BITMAPINFO info{};
    info.bmiHeader = header;
    // The size and plane count are set here rather than taken from the caller's header, because
    // the structure passed on is a plain BITMAPINFOHEADER.
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biPlanes = 1;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap || !bits) return bitmap;
    // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 * 4 = 16
    // bytes, one more than the 15 in use.
    const std::size_t stride =
        (static_cast<std::size_t>(header.biWidth) * header.biBitCount + 31) / 32 * 4;
    // The pixels are copied as one block, so the source must use the same row padding and hold
    // stride times the absolute height in bytes.
    std::memcpy(bits, pixels, stride * static_cast<std::size_t>(std::abs(header.biHeight)));
    return bitmap;
}

// Reads a number field of the item (blanks around it ignored); text that is no integer is traced
// and leaves `value` as it was.
bool ReadNumber(const QString& id, const QString& field, const QString& text, std::int32_t& value) {
    if (TryTextToInteger(text.trimmed(), value)) return true;
    WriteLog(QStringLiteral("ResourceConfig: item \"%1\" keeps its %2: \"%3\" is no integer")
                 .arg(id, field, text),
             llWarning);
    return false;
}

}  // namespace

std::uint16_t ResourceFlagOfType(INT type) {
    switch (type) {
        case RESTYPE_VIDEO:
            return kResourceFlagItem | kResourceFlagVideo;
        case RESTYPE_AUDIO:
            return kResourceFlagItem | kResourceFlagAudio;
        case RESTYPE_IMAGE:
            return kResourceFlagItem | kResourceFlagImage;
        default:
            return kResourceFlagItem;
    }
}

TResourceItem::TResourceItem(std::unique_ptr<TResourceBase> resource, const QString& id)
    : Id(id), m_resource(std::move(resource)) {
    // The type gives the starting flag; ReadXML may replace it with the saved one.
    if (m_resource) Flag = ResourceFlagOfType(m_resource->GetResType());
}

TResourceItem::~TResourceItem() = default;

// The item owns the returned bitmap, so the pointer is good only until SetThumbnail, DropThumbnail
// or the end of the item.
TBitmap* TResourceItem::GetThumbnail() {
    if (m_thumbnail) return m_thumbnail.get();
    // The empty bitmap is cached before any picture is looked for, so a failed attempt is not
    // repeated on later calls; DropThumbnail makes the next call try again.
    m_thumbnail = std::make_unique<TBitmap>();
    if (!m_resource) return m_thumbnail.get();
    HBITMAP image = nullptr;
    const QString path = ThumbnailFile();
    if (!path.isEmpty()) image = BitmapOfPictureFile(path);
    BITMAPINFOHEADER* header = nullptr;
    BYTE* pixels = nullptr;
    // Reached with no image both when there is no picture file and when that file does not decode.
    if (!image && m_resource->GetThumbnailBits(&header, &pixels))
        image = BitmapOfPixels(*header, pixels);
    if (image) m_thumbnail->SetHandle(image);
    return m_thumbnail.get();
}

// Answers an empty path unless the file exists, which sends GetThumbnail on to the resource's own
// bits.
QString TResourceItem::ThumbnailFile() const {
    if (!m_resource) return {};
    const QString path = m_resource->GetThumbnailPath();
    return !path.isEmpty() && QFileInfo(path).isFile() ? path : QString();
}

void TResourceItem::SetThumbnail(const QImage& picture) {
    // A null picture leaves an empty bitmap in the cache, so GetThumbnail returns that instead of
    // asking the resource.
    m_thumbnail = std::make_unique<TBitmap>();
    if (picture.isNull()) return;
    const QImage pixels = picture.convertToFormat(QImage::Format_ARGB32);
    BITMAPINFOHEADER header{};
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = pixels.width();
    header.biHeight = -pixels.height();  // top row first
    header.biPlanes = 1;
    header.biBitCount = 32;
    header.biCompression = BI_RGB;
    // BitmapOfPixels expects 32-bit rows of exactly width * 4 bytes; rows with other padding would
    // come out shifted.
    if (pixels.bytesPerLine() != qsizetype(pixels.width()) * 4) return;
    if (HBITMAP image = BitmapOfPixels(header, pixels.constBits())) m_thumbnail->SetHandle(image);
}

void TResourceItem::DropThumbnail() {
    m_thumbnail.reset();
}

// The item is destroyed on both paths when its list holds it or it has none, so the caller must
// not use it afterwards. An item without a list must have been created with new and have no other
// owner.
void TResourceItem::Delete() {
    if (List)
        List->Remove(this);
    else
        delete this;
}

void TResourceItem::WriteXML(IXMLNode* element) const {
    // At least four hexadecimal digits after a dollar sign: 18 is written as $0012.
    element->AddChild(QStringLiteral("Flag"))->SetText(Format(u"$%.4x", {int(Flag)}));
    element->AddChild(QStringLiteral("OrderId"))->SetText(QString::number(OrderId));
    element->AddChild(QStringLiteral("ZebID"))->SetText(QString::number(ZebID));
    element->AddChild(QStringLiteral("Preview"))->SetText(Preview);
    element->AddChild(QStringLiteral("Attachment"))->SetText(Attachment);
    element->AddChild(QStringLiteral("Download"))->SetText(Download);
    element->AddChild(QStringLiteral("Sample"))->SetText(Sample);
}

// Fields without an element keep their values, unknown elements are ignored, and for a repeated
// element the last readable one counts.
void TResourceItem::ReadXML(IXMLNode* element) {
    const XmlPtr<IXMLNodeList> children = element->ChildNodes();
    for (std::int32_t i = 0; i < children->Count(); ++i) {
        const XmlPtr<IXMLNode> child = children->Item(i);
        if (child->NodeType() != ELEMENT_NODE) continue;
        const QString name = child->NodeName();
        const QString text = child->Text();
        std::int32_t number = 0;
        if (SameText(name, QStringLiteral("Flag"))) {
            // Read through a wider local because Flag has 16 bits; only the low 16 bits of the
            // number are kept.
            if (ReadNumber(Id, name, text, number)) Flag = static_cast<std::uint16_t>(number);
        } else if (SameText(name, QStringLiteral("OrderId"))) {
            ReadNumber(Id, name, text, OrderId);
        } else if (SameText(name, QStringLiteral("ZebID"))) {
            ReadNumber(Id, name, text, ZebID);
        } else if (SameText(name, QStringLiteral("Preview"))) {
            Preview = text;
        } else if (SameText(name, QStringLiteral("Attachment"))) {
            Attachment = text;
        } else if (SameText(name, QStringLiteral("Download"))) {
            Download = text;
        } else if (SameText(name, QStringLiteral("Sample"))) {
            Sample = text;
        }
    }
}
