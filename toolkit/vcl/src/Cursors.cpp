#include "vcl/Cursors.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <array>
#include <cstdlib>

#include "CursorTarget.h"

namespace {

// Stock cursor handles are the addresses of this table's entries, so they never meet the
// numbers Gdi gives its icons.
constexpr int kStockCount = 23;
std::array<char, kStockCount> g_stockHandles{};

constexpr std::array<Qt::CursorShape, kStockCount> kStockShapes = {
    Qt::ArrowCursor,         // crDefault
    Qt::BlankCursor,         // crNone
    Qt::ArrowCursor,         // crArrow
    Qt::CrossCursor,         // crCross
    Qt::IBeamCursor,         // crIBeam
    Qt::SizeAllCursor,       // -5, the old crSize
    Qt::SizeBDiagCursor,     // crSizeNESW
    Qt::SizeVerCursor,       // crSizeNS
    Qt::SizeFDiagCursor,     // crSizeNWSE
    Qt::SizeHorCursor,       // crSizeWE
    Qt::UpArrowCursor,       // crUpArrow
    Qt::WaitCursor,          // crHourGlass
    Qt::DragMoveCursor,      // crDrag
    Qt::ForbiddenCursor,     // crNoDrop
    Qt::SplitHCursor,        // crHSplit
    Qt::SplitVCursor,        // crVSplit
    Qt::DragCopyCursor,      // crMultiDrag
    Qt::WaitCursor,          // crSQLWait
    Qt::ForbiddenCursor,     // crNo
    Qt::BusyCursor,          // crAppStart
    Qt::WhatsThisCursor,     // crHelp
    Qt::PointingHandCursor,  // crHandPoint
    Qt::SizeAllCursor,       // crSizeAll
};

int StockIndex(HCURSOR cursor) {
    const auto* address = reinterpret_cast<const char*>(cursor);
    if (address < g_stockHandles.data() || address >= g_stockHandles.data() + kStockCount)
        return -1;
    return int(address - g_stockHandles.data());
}

// The pixels of a bitmap as a 32-bit top-down picture; a null picture when it cannot be read.
QImage PixelsOf(HBITMAP bitmap) {
    BITMAP header{};
    if (!bitmap || !GetObject(bitmap, sizeof(header), &header)) return {};
    const int height = std::abs(header.bmHeight);
    QImage image(header.bmWidth, height, QImage::Format_ARGB32);
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    format.bmiHeader.biWidth = header.bmWidth;
    format.bmiHeader.biHeight = -height;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    const HDC dc = CreateCompatibleDC(nullptr);
    const int read = GetDIBits(dc, bitmap, 0, UINT(height), image.bits(), &format, DIB_RGB_COLORS);
    DeleteDC(dc);
    return read == height ? image : QImage();
}

// A colour picture without alpha (every fourth byte 0) takes its opacity from the AND mask:
// black in the mask is opaque, white transparent.
void ApplyMask(QImage& picture, const QImage& mask) {
    for (int y = 0; y < picture.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            if (qAlpha(row[x]) != 0) return;
    }
    for (int y = 0; y < picture.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            const bool transparent =
                y < mask.height() && x < mask.width() && (mask.pixel(x, y) & 0xFFFFFF) != 0;
            row[x] = transparent ? 0 : (row[x] | 0xFF000000u);
        }
    }
}

// A cursor made from an icon handle: its colour bitmap over its mask, at its hot spot.
std::optional<QCursor> IconCursor(HICON icon) {
    ICONINFO info{};
    if (!GetIconInfo(icon, &info)) return std::nullopt;
    QImage picture = PixelsOf(info.hbmColor);
    std::optional<QCursor> cursor;
    if (!picture.isNull()) {
        ApplyMask(picture, PixelsOf(info.hbmMask));
        cursor = QCursor(QPixmap::fromImage(picture), int(info.xHotspot), int(info.yHotspot));
    }
    if (info.hbmColor) DeleteObject(info.hbmColor);
    if (info.hbmMask) DeleteObject(info.hbmMask);
    return cursor;
}

QPointer<QWidget> g_cursorTarget;
HCURSOR g_currentCursor = nullptr;

}  // namespace

HCURSOR StockCursorHandle(TCursor cursor) {
    if (cursor > 0 || cursor <= -kStockCount) return nullptr;
    return reinterpret_cast<HCURSOR>(&g_stockHandles[std::size_t(-cursor)]);
}

std::optional<QCursor> QtCursor(HCURSOR cursor) {
    if (!cursor) return std::nullopt;
    const int stock = StockIndex(cursor);
    if (stock >= 0) return QCursor(kStockShapes[std::size_t(stock)]);
    return IconCursor(cursor);
}

TCursorTarget::TCursorTarget(QWidget* widget) : m_previous(g_cursorTarget) {
    g_cursorTarget = widget;
}

TCursorTarget::~TCursorTarget() {
    g_cursorTarget = m_previous;
}

HCURSOR SetCursor(HCURSOR cursor) {
    const HCURSOR previous = g_currentCursor;
    g_currentCursor = cursor;
    QWidget* target =
        g_cursorTarget ? g_cursorTarget.data() : QApplication::widgetAt(QCursor::pos());
    const std::optional<QCursor> shape = QtCursor(cursor);
    if (target && shape) target->setCursor(*shape);
    return previous;
}
