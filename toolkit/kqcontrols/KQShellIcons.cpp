/*
 * Finds a picture for a file through its MIME type and hands it out as an icon, an image or an
 * index into a shared image list. Calls check the thread and the path before they touch theme
 * icons or shared state. ExtractShellIcon renders on a cache miss, and GetFileSysIconIndex builds
 * on it, adding each type's picture to the list of the wanted size. TIconEx keeps an icon with a
 * nominal size and makes a picture anew for each drawing or saving.
 */
#include "kqcontrols/KQShellIcons.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeDatabase>
#include <QPainter>
#include <QPixmap>

#include <cstdint>
#include <map>
#include <memory>
#include <utility>

#include "vcl/Dispatcher.h"
#include "vcl/ImgList.h"
#include "vcl/Stream.h"

namespace {

// Icons need a running QGuiApplication and its thread.
bool CanMakeIcons() {
    return IsMainThread() && qobject_cast<QGuiApplication*>(QCoreApplication::instance());
}

// The program's generic icon for a MIME type's top-level type.
QIcon GenericIcon(const QMimeType& type) {
    const QString name = type.name();
    const char* icon = "Unknown";
    // Directories go by type inheritance, the rest by the prefix of the name: image/png gives
    // :/icons/Image.png, while application/pdf matches no prefix and stays Unknown.
    if (type.inherits(QStringLiteral("inode/directory")))
        icon = "Folder";
    else if (name.startsWith(QLatin1String("image/")))
        icon = "Image";
    else if (name.startsWith(QLatin1String("video/")))
        icon = "Video";
    else if (name.startsWith(QLatin1String("audio/")))
        icon = "Audio";
    else if (name.startsWith(QLatin1String("text/")))
        icon = "Text";
    const QString resource = QStringLiteral(":/icons/%1.png").arg(QLatin1String(icon));
    // A QIcon made from a missing file name is not null, so the resource is checked first; callers
    // rely on isNull to see that there is no icon.
    return QFile::exists(resource) ? QIcon(resource) : QIcon();
}

QIcon IconOfType(const QMimeType& type) {
    // The inner lookup is the fallback of the outer one, so a null icon here means that the theme
    // has neither name.
    const QIcon icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
    return icon.isNull() ? GenericIcon(type) : icon;
}

// The MIME type of an existing file; false for an empty or missing path.
bool TypeOfFile(const QString& path, QMimeType& type) {
    if (path.isEmpty() || !QFileInfo::exists(path)) return false;
    type = QMimeDatabase().mimeTypeForFile(path);
    return type.isValid();
}

// The icon at exactly size x size pixels: scaled keeping its aspect when the icon has no
// picture of that size, centred on transparency.
QImage RenderIcon(const QIcon& icon, QSize size) {
    // The device pixel ratio of 1.0 makes the picture's pixels equal to the asked size on scaled
    // screens too. QIcon may answer with a smaller picture, as it does not enlarge pixmaps.
    QImage picture = icon.pixmap(size, 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
    if (picture.isNull() || picture.size() == size) return picture;
    // A 24 x 12 picture asked for at 32 becomes 32 x 16 and is placed 8 rows down.
    picture = picture.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QImage placed(size, QImage::Format_ARGB32);
    // A new QImage holds uninitialised pixels, so the margins must be cleared before the picture
    // is drawn.
    placed.fill(Qt::transparent);
    QPainter painter(&placed);
    painter.drawImage((size.width() - picture.width()) / 2, (size.height() - picture.height()) / 2,
                      picture);
    return placed;
}

// Rendered icons by MIME type name and size.
std::map<std::pair<QString, int>, QImage>& IconCache() {
    static std::map<std::pair<QString, int>, QImage> cache;
    return cache;
}

// An image list with the index each MIME type has in it. Entries are added but not removed, which
// keeps the indices already given out valid.
struct SystemList {
    std::unique_ptr<TImageList> list;
    std::map<QString, int> indexOfType;
};

SystemList& SystemListOf(bool large) {
    static SystemList lists[2];
    SystemList& entry = lists[large ? 1 : 0];
    // The list is made on first use, and its size is set before any image goes in.
    if (!entry.list) {
        entry.list = std::make_unique<TImageList>(nullptr);
        entry.list->SetWidth(large ? 32 : 16);
        entry.list->SetHeight(large ? 32 : 16);
    }
    return entry;
}

}  // namespace

TIconEx::TIconEx(const QIcon& icon, QSize size) {
    SetIcon(icon, size);
}

int TIconEx::Width() const {
    // Without an icon m_size is the default QSize, whose sides are -1, so the test is what turns
    // them into 0.
    return m_icon.isNull() ? 0 : m_size.width();
}

int TIconEx::Height() const {
    return m_icon.isNull() ? 0 : m_size.height();
}

TGraphicClass TIconEx::GraphicClass() const {
    return &NewGraphic<TIconEx>;
}

void TIconEx::SetIcon(const QIcon& icon, QSize size) {
    m_icon = icon;
    m_size = icon.isNull() ? QSize() : size;
}

// Unlike RenderIcon, this stretches to the exact rectangle without keeping the aspect.
QImage TIconEx::Picture(int width, int height) const {
    if (m_icon.isNull() || width < 1 || height < 1) return {};
    QImage picture = m_icon.pixmap(QSize(width, height), 1.0).toImage();
    if (picture.isNull()) return {};
    if (picture.size() != QSize(width, height))
        picture = picture.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return picture.convertToFormat(QImage::Format_ARGB32);
}

void TIconEx::Assign(const TPersistent* source) {
    // A null source or another class of graphic fails the cast and is left to the base class.
    if (const auto* icon = dynamic_cast<const TIconEx*>(source)) {
        SetIcon(icon->m_icon, icon->m_size);
        return;
    }
    TGraphic::Assign(source);
}

void TIconEx::LoadFromStream(TStream& stream) {
    // An icon file is small: anything larger is refused before it is read.
    constexpr std::int64_t kMaxIconBytes = 16 << 20;
    // Everything from the current position to the end of the stream is taken as one icon.
    const std::int64_t size = stream.Size() - stream.Position();
    // Both failures throw before SetIcon, so the icon held until then stays in place.
    if (size <= 0 || size > kMaxIconBytes) throw EInvalidGraphic(QStringLiteral("Invalid icon"));
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    stream.ReadBuffer(bytes.data(), bytes.size());
    const QImage picture = QImage::fromData(bytes);
    if (picture.isNull()) throw EInvalidGraphic(QStringLiteral("Invalid icon"));
    SetIcon(QIcon(QPixmap::fromImage(picture)), picture.size());
}

void TIconEx::SaveToStream(TStream& stream) {
    // Without an icon the size is 0 x 0, Picture answers null and nothing is written.
    const QImage picture = Picture(Width(), Height());
    if (picture.isNull()) return;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    stream.WriteBuffer(bytes.constData(), bytes.size());
}

void TIconEx::Draw(TCanvas& canvas, const TRect& rect) {
    // An empty or inverted rectangle gives a side below 1, so Picture answers null and nothing is
    // drawn.
    const QImage picture = Picture(rect.right - rect.left, rect.bottom - rect.top);
    if (picture.isNull()) return;
    // Through an image list, which draws straight alpha over the canvas.
    TImageList list(nullptr);
    list.SetWidth(picture.width());
    list.SetHeight(picture.height());
    list.AddImage(picture);
    list.Draw(&canvas, rect.left, rect.top, 0);
}

QIcon ShellIconOfFile(const QString& path) {
    QMimeType type;
    if (!CanMakeIcons() || !TypeOfFile(path, type)) return {};
    return IconOfType(type);
}

bool ExtractShellIcon(const QString& path, int size, QImage& icon) {
    QMimeType type;
    if (size < 1 || !CanMakeIcons() || !TypeOfFile(path, type)) return false;
    auto& cache = IconCache();
    const auto key = std::make_pair(type.name(), size);
    auto found = cache.find(key);
    // Only successes are stored: a type without an icon is looked up again on the next call.
    if (found == cache.end()) {
        const QIcon shellIcon = IconOfType(type);
        if (shellIcon.isNull()) return false;
        const QImage picture = RenderIcon(shellIcon, QSize(size, size));
        if (picture.isNull()) return false;
        found = cache.emplace(key, picture).first;
    }
    icon = found->second;
    return true;
}

bool ExtractShellIcon(const QString& path, int size, TIconEx& icon) {
    QImage picture;
    if (!ExtractShellIcon(path, size, picture)) return false;
    icon.SetIcon(QIcon(QPixmap::fromImage(picture)), picture.size());
    return true;
}

void ClearShellFolderCache() {
    // The system lists are left alone, since callers may still hold indices into them.
    if (IsMainThread()) IconCache().clear();
}

int GetFileSysIconIndex(const QString& path, bool large) {
    QMimeType type;
    if (!CanMakeIcons() || !TypeOfFile(path, type)) return -1;
    SystemList& entry = SystemListOf(large);
    const auto found = entry.indexOfType.find(type.name());
    if (found != entry.indexOfType.end()) return found->second;
    QImage picture;
    // The list's own width, 16 or 32, is the size to render, so the picture fits the list.
    const int side = entry.list->Width();
    if (!ExtractShellIcon(path, side, picture)) return -1;
    const int index = entry.list->AddImage(picture);
    entry.indexOfType.emplace(type.name(), index);
    return index;
}

TCustomImageList* SystemIconList(bool large) {
    // The list stays owned by its static entry, so the caller must not delete it. It may still be
    // empty, as asking for it is enough to make it.
    return CanMakeIcons() ? SystemListOf(large).list.get() : nullptr;
}
