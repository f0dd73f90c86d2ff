#include "Artwork.h"

#include "Looks.h"
#include "Palette.h"
#include "SkinWriter.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>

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
    GlyphPainter(glyph, {palette::kTextOnAccent}, Mode::Alpha)(mark, QRect(8, 10, 16, 16), 0, 0);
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

QImage ScrollCursor(Glyph direction) {
    QImage picture = Blank(32, 32);
    {
        QPainter p(&picture);
        Crisp(p);
        p.setPen(QPen(ToQColor(palette::kText), 1));
        p.setBrush(ToQColor(palette::kSurface));
        p.drawEllipse(QRect(4, 4, 23, 23));
    }
    GlyphPainter(direction, {palette::kText}, Mode::Alpha)(picture, QRect(8, 8, 16, 16), 0, 0);
    // GlyphPainter clears the cell: the ring is drawn again around it.
    QPainter p(&picture);
    Crisp(p);
    p.setPen(QPen(ToQColor(palette::kText), 1));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRect(4, 4, 23, 23));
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
    // The picture's mountains, split by a crack.
    p.setPen(Qt::NoPen);
    p.setBrush(ToQColor(palette::kBorder));
    p.drawPolygon(
        QPolygon({QPoint(20, 56), QPoint(38, 30), QPoint(50, 44), QPoint(58, 36), QPoint(76, 56)}));
    p.setPen(QPen(ToQColor(palette::kDanger), 3));
    p.drawPolyline(QPolygon({QPoint(52, 10), QPoint(44, 28), QPoint(54, 38), QPoint(44, 62)}));
    return picture;
}

QImage FileIcon(Glyph glyph, Colour colour) {
    QImage picture = Blank(32, 32);
    {
        QPainter p(&picture);
        Crisp(p);
        p.setPen(QPen(ToQColor(palette::kBorderStrong), 1));
        p.setBrush(ToQColor(palette::kSurface));
        p.drawPolygon(
            QPolygon({QPoint(5, 1), QPoint(21, 1), QPoint(27, 7), QPoint(27, 30), QPoint(5, 30)}));
    }
    QImage mark = Blank(32, 32);
    GlyphPainter(glyph, {colour}, Mode::Alpha)(mark, QRect(8, 9, 16, 16), 0, 0);
    QPainter p(&picture);
    p.drawImage(0, 0, mark);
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
        {"DragMultiIcon", DragCursor(false, 3), QPoint(1, 1)},
        {"AutoScrollUp", ScrollCursor(Glyph::ArrowUp), centre},
        {"AutoScrollDown", ScrollCursor(Glyph::ArrowDown), centre},
        {"AutoScrollLeft", ScrollCursor(Glyph::ArrowLeft), centre},
        {"AutoScrollRight", ScrollCursor(Glyph::ArrowRight), centre},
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
    files.push_back({QStringLiteral("icons/Image.png"), PngOf(FileIcon(Glyph::Photo, kSuccess))});
    files.push_back({QStringLiteral("icons/Video.png"), PngOf(FileIcon(Glyph::Film, kAccent))});
    files.push_back({QStringLiteral("icons/Audio.png"), PngOf(FileIcon(Glyph::Music, kWarning))});
    files.push_back({QStringLiteral("icons/Folder.png"), PngOf(FileIcon(Glyph::Folder, kGlyph))});
    files.push_back({QStringLiteral("icons/Unknown.png"), PngOf(FileIcon(Glyph::Help, kGlyph))});
    return files;
}

}  // namespace skingen
