/*
 * Turns dropped paths into a flat file list, picks the index for inserted cells and the cell for a
 * time position, and computes the outlines and placement of balloon-shaped windows. The functions
 * keep no state between calls; the result follows from the arguments, plus the disk for dropped
 * paths. Both balloon shapes go through BalloonRegion, which joins a rounded body to a triangular
 * pointer.
 */
#include "make/MakeRules.h"

#include <QFileInfo>
#include <QPolygon>
#include <cmath>

#include "kqcontrols/KQProcessForm.h"
#include "kqcontrols/WideFileUtils.h"
#include "vcl/Forms.h"
#include "vcl/Regions.h"

namespace {

// The files directly inside the folder, in the listing's byte order.
QStringList FilesInFolder(const QString& folder) {
    const QString base = folder.endsWith(u'/') ? folder : folder + u'/';
    QStringList files;
    TSearchRecW search;
    for (int found = WideFindFirst(base + u'*', faAnyFile, search); found == 0;
         found = WideFindNext(search)) {
        if (search.Attr & faDirectory) continue;
        const QString path = base + search.Name;
        // A link to a folder is listed as a file; it is a folder all the same.
        if (QFileInfo(path).isDir()) continue;
        files << path;
    }
    WideFindClose(search);
    return files;
}

}  // namespace

// Keeps the drop order and puts a folder's direct files in the folder's place, without descending
// into subfolders.
QStringList ExpandDroppedPaths(const QStringList& paths) {
    QStringList files;
    for (const QString& path : paths) {
        if (QFileInfo(path).isDir())
            files << FilesInFolder(path);
        else
            files << path;
    }
    return files;
}

// Inserts after the last selected cell, or before the final cell when nothing counts as selected.
// A selected cell 0 wins over later ones, and a selected final cell is not looked at: five cells
// with 1 and 2 selected give 3, with none selected 4.
int InsertIndexOf(const std::vector<bool>& selected) {
    const int count = int(selected.size());
    if (count == 0) return 0;
    if (selected[0]) return 1;
    for (int i = count - 2; i >= 1; --i) {
        if (selected[std::size_t(i)]) return i + 1;
    }
    return count - 1;
}

int CellAtPosition(const std::vector<std::int64_t>& previewTimes, double position) {
    const int count = int(previewTimes.size());
    if (count == 0) return -1;
    // Seconds become milliseconds after a 0.04 s lead: with times 0, 1000 and 2000, position 0.97
    // becomes 1010 and lands in cell 1.
    const auto p = std::int64_t(std::llround((position + 0.04) * 1000.0));
    if (p < previewTimes.front()) return 0;
    if (p >= previewTimes.back()) return count - 1;
    for (int i = 0; i + 1 < count; ++i) {
        if (previewTimes[std::size_t(i)] <= p && p < previewTimes[std::size_t(i) + 1]) return i;
    }
    return -1;
}

QRegion BalloonRegion(int width, int height, int corner, const QPolygon& pointer) {
    QRegion balloon;
    // RECT excludes its right and bottom edges while QRect's corner points are included, hence the
    // 1 taken off below.
    const HRGN rounded = CreateRoundRectRgn(0, 0, width + 1, height - 4, corner, corner);
    for (const RECT& rect : RegionRects(rounded))
        balloon += QRect(QPoint(rect.left, rect.top), QPoint(rect.right - 1, rect.bottom - 1));
    DeleteObject(rounded);
    return balloon + QRegion(pointer);
}

QRegion MakeBalloonRegion(int width, int height) {
    const int x = width - 24;
    const int bottom = height - 7;
    return BalloonRegion(
        width, height, 5,
        QPolygon({QPoint(x, bottom), QPoint(x + 11, bottom), QPoint(x + 6, height)}));
}

QRegion MakeTextEditorRegion(int width, int height) {
    return BalloonRegion(
        width, height, 9,
        QPolygon({QPoint(24, height - 6), QPoint(34, height - 6), QPoint(29, height - 1)}));
}

QPoint TextEditorPosition(QPoint anchor, QSize size, bool replaceable, const TRect& area) {
    constexpr int kPointerLeft = 7;
    constexpr int kReplaceableShift = 4;
    constexpr int kPointerAbove = 58;
    const int left = anchor.x() - kPointerLeft - (replaceable ? kReplaceableShift : 0);
    const int top = anchor.y() - size.height() - kPointerAbove;
    const TRect inside =
        KeepInside(TRect{left, top, left + size.width(), top + size.height()}, area);
    return QPoint(inside.left, inside.top);
}

QString MusicNameOf(const QString& path, int limit,
                    const std::function<int(const QString&)>& measure) {
    return ShortenText(path.mid(path.lastIndexOf(u'/') + 1), limit, measure);
}
