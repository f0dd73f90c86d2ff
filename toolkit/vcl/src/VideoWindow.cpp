#include "vcl/VideoWindow.h"

#include <algorithm>

namespace {

// Copies the part of `frame` that fits in width x height to (0, 0) of `dc` and answers the size
// copied; 0 x 0 for a frame whose layout is not 32-bit rows.
QSize BlitFrame(HDC dc, const VideoFrameView& frame, int width, int height) {
    if (!frame.pixels || frame.width <= 0 || frame.height <= 0 || frame.stride % 4 != 0 ||
        frame.stride / 4 < frame.width)
        return QSize(0, 0);
    const QSize shown(std::min(frame.width, width), std::min(frame.height, height));
    if (shown.isEmpty()) return QSize(0, 0);
    // A section over the frame's own memory (rows of `stride` bytes): nothing is copied but the
    // shown part, and the source holds the memory still until UnlockFrame.
    HBITMAP section = CreateTopDownSection32On(frame.stride / 4, frame.height,
                                               const_cast<uint8_t*>(frame.pixels));
    if (!section) return QSize(0, 0);
    HDC source = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(source, section);
    BitBlt(dc, 0, 0, shown.width(), shown.height(), source, 0, 0, SRCCOPY);
    SelectObject(source, previous);
    DeleteDC(source);
    DeleteObject(section);
    return shown;
}

}  // namespace

TVideoWindow::TVideoWindow(TComponent* owner) : TCustomControl(owner) {
    SetColor(clBlack);
}

TVideoWindow::~TVideoWindow() = default;

void TVideoWindow::SetFrameSource(IVideoFrameSource* source) {
    m_source = source;
    if (m_source) m_source->SetViewSize(ClientWidth(), ClientHeight());
    Invalidate();
}

void TVideoWindow::ShowNewFrame() {
    if (!HandleAllocated() || !Showing()) return;
    HDC dc = PaintDC();
    const int saved = SaveDC(dc);
    SetWindowOrgEx(dc, 0, 0, nullptr);
    SelectClipRgn(dc, nullptr);
    DrawFrame(dc);
    RestoreDC(dc, saved);
    ReleasePaintDC();
}

void TVideoWindow::Paint() {
    DrawFrame(Canvas()->Handle());
}

void TVideoWindow::WMSize(TMessage& message) {
    if (m_source) m_source->SetViewSize(ClientWidth(), ClientHeight());
    TCustomControl::Dispatch(message);
}

void TVideoWindow::DrawFrame(HDC dc) {
    const int width = ClientWidth();
    const int height = ClientHeight();
    QSize shown(0, 0);
    VideoFrameView frame{};
    if (m_source && m_source->LockFrame(&frame)) {
        shown = BlitFrame(dc, frame, width, height);
        m_source->UnlockFrame();
    }
    if (shown.width() < width)
        PatBlt(dc, shown.width(), 0, width - shown.width(), height, BLACKNESS);
    if (shown.height() < height)
        PatBlt(dc, 0, shown.height(), shown.width(), height - shown.height(), BLACKNESS);
}
