#include "vcl/Cursors.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>
#include <array>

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

// A cursor made from an icon handle: its colour bitmap over its mask, at its hot spot.
std::optional<QCursor> IconCursor(HICON icon) {
    ICONINFO info{};
    if (!GetIconInfo(icon, &info)) return std::nullopt;
    BITMAP bitmap{};
    std::optional<QCursor> cursor;
    if (info.hbmColor && GetObject(info.hbmColor, sizeof(bitmap), &bitmap) && bitmap.bmBits &&
        bitmap.bmBitsPixel == 32) {
        const QImage image(static_cast<const uchar*>(bitmap.bmBits), bitmap.bmWidth,
                           std::abs(bitmap.bmHeight), bitmap.bmWidthBytes, QImage::Format_ARGB32);
        cursor = QCursor(QPixmap::fromImage(image.copy()), int(info.xHotspot), int(info.yHotspot));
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
