#include "Artwork.h"

#include "Looks.h"
#include "Palette.h"
#include "SkinWriter.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>

#include <utility>

namespace skingen {

namespace {

QColor ToQColor(Colour colour, int alpha = 255) {
    return QColor(RedOf(colour), GreenOf(colour), BlueOf(colour), alpha);
}

// A painter on a transparent picture that draws without antialiasing and replaces pixels.
QImage Blank(int width, int height) {
    QImage picture(width, height, QImage::Format_ARGB32);
    picture.fill(QColor(0, 0, 0, 0));
    return picture;
}

void Crisp(QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setCompositionMode(QPainter::CompositionMode_Source);
}

// The message box's sign: a disc (or a triangle for the warning) with a glyph of white.
QImage Sign(Colour colour, Glyph glyph, bool triangle) {
    QImage picture = Blank(32, 32);
    {
        QPainter p(&picture);
        Crisp(p);
        p.setPen(Qt::NoPen);
        p.setBrush(ToQColor(colour));
        if (triangle)
            p.drawPolygon(QPolygon({QPoint(16, 2), QPoint(30, 29), QPoint(2, 29)}));
        else
            p.drawEllipse(QRect(2, 2, 28, 28));
    }
    QImage mark(32, 32, QImage::Format_ARGB32);
    mark.fill(QColor(0, 0, 0, 0));
    // The mark in the circle's middle; in the triangle's lower, wider part.
    GlyphPainter(glyph, {palette::kTextOnAccent}, Mode::Alpha)(
        mark, QRect(8, triangle ? 10 : 8, 16, 16), 0, 0);
    QPainter p(&picture);
    p.drawImage(0, 0, mark);
    return picture;
}

QByteArray PngOf(const QImage& picture, const QString& hotSpot = QString()) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!hotSpot.isEmpty()) writer.setText(QStringLiteral("HotSpot"), hotSpot);
    writer.write(picture);
    return bytes;
}

// The effect grid's "no effect" picture (80 x 60, the grid's picture size): a light tile with
// a ring crossed by one diagonal bar.
QImage NoEffect() {
    QImage picture(80, 60, QImage::Format_ARGB32);
    picture.fill(ToQColor(palette::kSunken));
    QPainter p(&picture);
    Crisp(p);
    p.setPen(QPen(ToQColor(palette::kBorderStrong), 3));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRect(28, 18, 24, 24));
    p.drawLine(QPoint(31, 39), QPoint(49, 21));
    return picture;
}

// An arrow pointer with its tip at (1, 1), dark outline, white body.
void Pointer(QPainter& p) {
    const QPolygon arrow({QPoint(1, 1), QPoint(1, 18), QPoint(5, 14), QPoint(8, 21), QPoint(11, 20),
                          QPoint(8, 13), QPoint(13, 13)});
    p.setPen(QPen(ToQColor(palette::kText), 1));
    p.setBrush(ToQColor(palette::kSurface));
    p.drawPolygon(arrow);
}

QImage DragCursor(bool above, int stack) {
    QImage picture = Blank(32, 32);
    QPainter p(&picture);
    Crisp(p);
    const int top = above ? 4 : 18;
    for (int i = stack - 1; i >= 0; --i) {
        p.setPen(QPen(ToQColor(palette::kAccentPressed), 1));
        p.setBrush(ToQColor(i == 0 ? palette::kAccentSoft : palette::kFacePressed));
        p.drawRect(QRect(14 + 3 * i, top - 3 * i + 3 * (stack - 1), 15, 10));
    }
    Pointer(p);
    return picture;
}

// The auto-scroll pointer: a white disc with a dark ring, a centre dot and a solid arrow head
// pointing the way the view scrolls (0 up, then clockwise in quarter turns).
QImage ScrollCursor(int quarterTurns) {
    QImage picture = Blank(32, 32);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QPointF centre(16, 16);
    p.setPen(QPen(ToQColor(palette::kText), 1.5));
    p.setBrush(ToQColor(palette::kSurface));
    p.drawEllipse(centre, 12, 12);
    p.translate(centre);
    p.rotate(90.0 * quarterTurns);
    p.setPen(Qt::NoPen);
    p.setBrush(ToQColor(palette::kText));
    p.drawPolygon(QPolygonF({QPointF(0, -8.5), QPointF(6, -1.5), QPointF(-6, -1.5)}));
    p.drawEllipse(QPointF(0, 4), 2, 2);
    return picture;
}

// The several-items drag pointer: the arrow over a fanned stack of three pages.
QImage MultiDragCursor() {
    QImage picture = Blank(32, 32);
    QPainter p(&picture);
    Crisp(p);
    for (int i = 2; i >= 0; --i) {
        const QRect page(13 + 4 * i, 12 + 4 * i, 10, 11);
        p.setPen(QPen(ToQColor(palette::kAccentPressed), 1));
        p.setBrush(ToQColor(i == 2 ? palette::kAccentSoft : palette::kSurface));
        p.drawRect(page);
        p.setPen(QPen(ToQColor(palette::kAccentMuted), 1));
        for (int line = 0; line < 3; ++line)
            p.drawLine(page.left() + 2, page.top() + 3 + 2 * line, page.right() - 1,
                       page.top() + 3 + 2 * line);
    }
    Pointer(p);
    return picture;
}

QImage HandleCursor(bool down) {
    QImage picture = Blank(32, 32);
    QPainter p(&picture);
    Crisp(p);
    p.setPen(QPen(ToQColor(palette::kText), 1));
    p.setBrush(ToQColor(down ? palette::kAccentSoft : palette::kSurface));
    // A grip: a rounded block with two bars, lower when held down.
    const int top = down ? 10 : 6;
    p.drawRoundedRect(QRect(8, top, 16, 18), 4, 4);
    p.setBrush(ToQColor(palette::kText));
    p.drawRect(QRect(12, top + 5, 1, 8));
    p.drawRect(QRect(19, top + 5, 1, 8));
    return picture;
}

QImage PhotoError() {
    QImage picture(96, 72, QImage::Format_ARGB32);
    picture.fill(ToQColor(palette::kSunken));
    QPainter p(&picture);
    Crisp(p);
    p.setPen(QPen(ToQColor(palette::kBorderStrong), 2));
    p.setBrush(ToQColor(palette::kSurface));
    p.drawRect(QRect(16, 12, 64, 48));
    // The picture's sun and mountains, split by a crack.
    p.setPen(Qt::NoPen);
    p.setBrush(ToQColor(palette::kShadeLine));
    p.drawEllipse(QRect(62, 18, 10, 10));
    p.setBrush(ToQColor(palette::kBorder));
    p.drawPolygon(
        QPolygon({QPoint(20, 56), QPoint(38, 30), QPoint(50, 44), QPoint(58, 36), QPoint(76, 56)}));
    p.setPen(QPen(ToQColor(palette::kDanger), 3));
    p.drawPolyline(QPolygon({QPoint(52, 10), QPoint(44, 28), QPoint(54, 38), QPoint(44, 62)}));
    return picture;
}

// The kinds of generic file icon.
enum class FileKind { Image, Video, Audio, Text, Folder, Other };

// A sheet of paper with its top-right corner folded over: the body of the file icons.
void Sheet(QPainter& p) {
    p.setPen(QPen(ToQColor(palette::kBorderStrong), 1));
    p.setBrush(ToQColor(palette::kSurface));
    p.drawPolygon(
        QPolygon({QPoint(5, 1), QPoint(20, 1), QPoint(27, 8), QPoint(27, 30), QPoint(5, 30)}));
    p.setBrush(ToQColor(palette::kSunken));
    p.drawPolygon(QPolygon({QPoint(20, 1), QPoint(20, 8), QPoint(27, 8)}));
}

// A landscape in a frame: sky, sun and two hills.
void ImageMark(QPainter& p) {
    p.setPen(QPen(ToQColor(palette::kBorderStrong), 1));
    p.setBrush(ToQColor(palette::kAccentSoft));
    p.drawRect(QRect(8, 12, 16, 13));
    p.setPen(Qt::NoPen);
    p.setBrush(ToQColor(palette::kWarning));
    p.drawEllipse(QRect(18, 14, 4, 4));
    p.setBrush(ToQColor(palette::kSuccess));
    p.drawPolygon(QPolygon({QPoint(9, 25), QPoint(9, 22), QPoint(14, 16), QPoint(18, 21),
                            QPoint(20, 19), QPoint(24, 23), QPoint(24, 25)}));
}

// A strip of film with its sprocket holes and a play triangle.
void VideoMark(QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(ToQColor(palette::kStage));
    p.drawRect(QRect(8, 11, 17, 16));
    p.setBrush(ToQColor(palette::kSurface));
    for (int y = 12; y < 26; y += 4) {
        p.drawRect(QRect(9, y, 2, 2));
        p.drawRect(QRect(22, y, 2, 2));
    }
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setBrush(ToQColor(palette::kAccentSoft));
    p.drawPolygon(QPolygonF({QPointF(13.5, 14.5), QPointF(20, 19), QPointF(13.5, 23.5)}));
}

// Two beamed quavers.
void AudioMark(QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setPen(Qt::NoPen);
    p.setBrush(ToQColor(palette::kAccent));
    p.drawEllipse(QPointF(11.5, 24), 3, 2.3);
    p.drawEllipse(QPointF(20.5, 22), 3, 2.3);
    p.drawRect(QRectF(13.5, 12, 1.5, 12));
    p.drawRect(QRectF(22.5, 10, 1.5, 12));
    p.drawPolygon(
        QPolygonF({QPointF(13.5, 12), QPointF(24, 9.5), QPointF(24, 12.5), QPointF(13.5, 15)}));
}

// Lines of writing, the last one short.
void TextMark(QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(ToQColor(palette::kTextMuted));
    const int ends[] = {23, 21, 23, 22, 16};
    for (int line = 0; line < 5; ++line) p.drawRect(QRect(9, 11 + 4 * line, ends[line] - 9, 2));
}

// A folder: the back with its tab, and the front a shade lighter.
void Folder(QPainter& p) {
    const QColor body = ToQColor(palette::kWarning);
    p.setPen(QPen(body.darker(150), 1));
    p.setBrush(body.darker(115));
    p.drawPolygon(QPolygon({QPoint(2, 5), QPoint(11, 5), QPoint(14, 8), QPoint(29, 8),
                            QPoint(29, 27), QPoint(2, 27)}));
    p.setBrush(body.lighter(125));
    p.drawPolygon(QPolygon({QPoint(2, 12), QPoint(29, 12), QPoint(29, 27), QPoint(2, 27)}));
}

QImage FileIcon(FileKind kind) {
    QImage picture = Blank(32, 32);
    QPainter p(&picture);
    Crisp(p);
    if (kind == FileKind::Folder) {
        Folder(p);
        return picture;
    }
    Sheet(p);
    switch (kind) {
        case FileKind::Image:
            ImageMark(p);
            break;
        case FileKind::Video:
            VideoMark(p);
            break;
        case FileKind::Audio:
            AudioMark(p);
            break;
        case FileKind::Text:
            TextMark(p);
            break;
        default:
            break;
    }
    return picture;
}

// The live update's window icon (16 x 16): a green disc with a white arrow pointing down onto a
// white bar.
QImage LiveUpdateIcon() {
    QImage picture = Blank(16, 16);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(ToQColor(palette::kSuccess));
    p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
    Crisp(p);
    p.setBrush(ToQColor(palette::kSurface));
    p.drawRect(QRect(7, 3, 2, 5));
    p.drawPolygon(QPolygon({QPoint(4, 8), QPoint(11, 8), QPoint(8, 11), QPoint(7, 11)}));
    p.drawRect(QRect(4, 12, 8, 1));
    return picture;
}

}  // namespace

std::vector<LooseFile> SkinFolderFiles() {
    using namespace palette;
    return {
        {QStringLiteral("Error.png"), PngOf(Sign(kDanger, Glyph::Close, false))},
        {QStringLiteral("Question.png"), PngOf(Sign(kAccent, Glyph::Help, false))},
        {QStringLiteral("Warning.png"), PngOf(Sign(kWarning, Glyph::Exclamation, true))},
        {QStringLiteral("Information.png"), PngOf(Sign(kAccent, Glyph::Info, false))},
        {QStringLiteral("None.bmp"), Bmp24(NoEffect())},
    };
}

const std::vector<QString>& CursorNames() {
    static const std::vector<QString> names = {
        "DragClipDown",   "DragClipUp",      "DragMultiIcon",   "AutoScrollUp",  "AutoScrollDown",
        "AutoScrollLeft", "AutoScrollRight", "ImageHandleDown", "ImageHandleUp",
    };
    return names;
}

std::vector<CursorPicture> Cursors() {
    const QPoint centre(16, 16);
    return {
        {"DragClipDown", DragCursor(false, 1), QPoint(1, 1)},
        {"DragClipUp", DragCursor(true, 1), QPoint(1, 1)},
        {"DragMultiIcon", MultiDragCursor(), QPoint(1, 1)},
        {"AutoScrollUp", ScrollCursor(0), centre},
        {"AutoScrollDown", ScrollCursor(2), centre},
        {"AutoScrollLeft", ScrollCursor(3), centre},
        {"AutoScrollRight", ScrollCursor(1), centre},
        {"ImageHandleDown", HandleCursor(true), centre},
        {"ImageHandleUp", HandleCursor(false), centre},
    };
}

QByteArray CursorPng(const CursorPicture& cursor) {
    return PngOf(cursor.picture,
                 QStringLiteral("%1,%2").arg(cursor.hotSpot.x()).arg(cursor.hotSpot.y()));
}

std::vector<LooseFile> ProgramResourceFiles() {
    using namespace palette;
    std::vector<LooseFile> files;
    for (const CursorPicture& cursor : Cursors())
        files.push_back({QStringLiteral("cursors/%1.png").arg(cursor.name), CursorPng(cursor)});
    files.push_back({QStringLiteral("rcdata/PhotoError"), PngOf(PhotoError())});
    const std::pair<const char*, FileKind> icons[] = {
        {"Image", FileKind::Image}, {"Video", FileKind::Video},   {"Audio", FileKind::Audio},
        {"Text", FileKind::Text},   {"Folder", FileKind::Folder}, {"Unknown", FileKind::Other},
    };
    for (const auto& [name, kind] : icons)
        files.push_back({QStringLiteral("icons/%1.png").arg(name), PngOf(FileIcon(kind))});
    files.push_back({QStringLiteral("icons/JQLiveUpdate.png"), PngOf(LiveUpdateIcon())});
    return files;
}

}  // namespace skingen
