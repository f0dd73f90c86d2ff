/*
 * Keeps a list of equally sized ARGB pictures, cut from bitmaps or scaled from images, and paints
 * them pixel by pixel onto a canvas. Bitmaps pass through SplitImages, which turns masks into
 * alpha, before they are stored; a change of cell size empties the list. Changes are reported
 * through Change, which holds the event back while an update is open. The drag list shows one
 * picture in a floating window: SetDragImage chooses it, BeginDrag shows it, and DragMove,
 * ShowDragImage and HideDragImage work only until EndDrag.
 */
#include "vcl/ImgList.h"

#include <QPainter>
#include <algorithm>

#include "vcl/Controls.h"
#include "vcl/SysUtils.h"

namespace {

// A bitmap's pixels as a straight-alpha ARGB picture (32-bit bitmaps keep their alpha, others
// are opaque).
QImage PictureOf(TBitmap* bitmap) {
    // The conversion is done on a copy, so the caller's bitmap keeps its pixel format.
    TBitmap copy;
    copy.Assign(bitmap);
    // Has to be read before the conversion, after which each bitmap is 32-bit.
    const bool hasAlpha = copy.PixelFormat() == pf32bit;
    if (copy.PixelFormat() != pf32bit) copy.SetPixelFormat(pf32bit);
    QImage image(copy.Width(), copy.Height(), QImage::Format_ARGB32);
    for (int y = 0; y < copy.Height(); ++y) {
        const auto* source = static_cast<const QRgb*>(copy.ScanLine(y));
        auto* target = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < copy.Width(); ++x)
            target[x] = hasAlpha ? source[x] : (source[x] | 0xFF000000u);
    }
    return image;
}

// Straight-alpha source over an opaque destination pixel.
COLORREF Blend(QRgb source, COLORREF destination) {
    const int alpha = qAlpha(source);
    // Adding 127 rounds to the nearest value: s = 200, d = 100, alpha = 128 gives 38427 / 255 =
    // 150. Alpha 255 gives exactly s.
    const auto mix = [alpha](int s, int d) { return (s * alpha + d * (255 - alpha) + 127) / 255; };
    return RGB(mix(qRed(source), GetRValue(destination)),
               mix(qGreen(source), GetGValue(destination)),
               mix(qBlue(source), GetBValue(destination)));
}

}  // namespace

TCustomImageList::TCustomImageList(TComponent* owner) : TComponent(owner) {}

TCustomImageList::~TCustomImageList() = default;

// The stored pictures have the old size, so a new width drops them all. Zero and negative values
// are ignored; SplitImages divides by the width.
void TCustomImageList::SetWidth(int value) {
    if (value == m_width || value <= 0) return;
    m_width = value;
    Clear();
}

// Drops the pictures for the same reason as SetWidth.
void TCustomImageList::SetHeight(int value) {
    if (value == m_height || value <= 0) return;
    m_height = value;
    Clear();
}

void TCustomImageList::Change() {
    if (m_updateLevel > 0) {
        m_changed = true;
        return;
    }
    if (OnChange) OnChange(this);
}

void TCustomImageList::EndUpdate() {
    // An unmatched call does nothing. With two nested updates the first call only lowers the level
    // to 1; the second reaches 0 and reports all changes as one.
    if (m_updateLevel == 0 || --m_updateLevel > 0 || !m_changed) return;
    // Cleared before the handler runs, so a change the handler makes inside its own update is not
    // lost.
    m_changed = false;
    Change();
}

void TCustomImageList::CheckIndex(int index) const {
    if (index < 0 || index >= Count())
        throw EInvalidOperation(Format(u"Invalid ImageList Index (%d)", {index}));
}

// The images side by side in the bitmap, each Width x Height (a narrower bitmap gives one),
// with the mask's white pixels or the mask colour transparent.
std::vector<QImage> TCustomImageList::SplitImages(TBitmap* image, TBitmap* mask,
                                                  const QRgb* maskColor) const {
    std::vector<QImage> images;
    // No cells makes Append return -1 and Replace keep the old picture.
    if (!image || image->Empty()) return images;
    QImage picture = PictureOf(image);
    if (mask && !mask->Empty()) {
        const QImage maskPicture = PictureOf(mask);
        // Only the area both pictures share is masked; pixels beyond a smaller mask keep their
        // alpha.
        for (int y = 0; y < std::min(picture.height(), maskPicture.height()); ++y)
            for (int x = 0; x < std::min(picture.width(), maskPicture.width()); ++x)
                if ((maskPicture.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF) picture.setPixel(x, y, 0);
    }
    // Alpha is left out of the comparison, so the colour matches at whatever opacity.
    if (maskColor) {
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if ((picture.pixel(x, y) & 0xFFFFFF) == (*maskColor & 0xFFFFFF))
                    picture.setPixel(x, y, 0);
    }
    // With a width of 16, a 50 pixel bitmap gives 3 cells and its last 2 columns are dropped; a 10
    // pixel one still gives 1.
    const int count = std::max(picture.width() / m_width, 1);
    for (int i = 0; i < count; ++i) {
        QImage cell(m_width, m_height, QImage::Format_ARGB32);
        // Whatever a smaller bitmap doesn't cover stays transparent.
        cell.fill(0);
        QPainter painter(&cell);
        // Copies the pixels with their alpha instead of blending them into the cell.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QPoint(0, 0), picture, QRect(i * m_width, 0, m_width, m_height));
        painter.end();
        images.push_back(cell);
    }
    return images;
}

// Returns the index of the first new picture and reports the whole batch as one change.
int TCustomImageList::Append(const std::vector<QImage>& images) {
    if (images.empty()) return -1;
    const int first = Count();
    m_images.insert(m_images.end(), images.begin(), images.end());
    Change();
    return first;
}

int TCustomImageList::Add(TBitmap* image, TBitmap* mask) {
    return Append(SplitImages(image, mask, nullptr));
}

int TCustomImageList::AddMasked(TBitmap* image, TColor maskColor) {
    const COLORREF color = COLORREF(maskColor) & 0xFFFFFF;
    // COLORREF keeps red in the low byte and QRgb keeps it in the third, so the channels are taken
    // apart: 0x0000FF becomes 0xFFFF0000.
    const QRgb rgb = qRgb(GetRValue(color), GetGValue(color), GetBValue(color));
    return Append(SplitImages(image, nullptr, &rgb));
}

// Unlike Add, this never splits: the whole image is stretched to one cell, without keeping its
// proportions.
int TCustomImageList::AddImage(const QImage& image) {
    m_images.push_back(image.convertToFormat(QImage::Format_ARGB32).scaled(m_width, m_height));
    Change();
    return Count() - 1;
}

// Only the first cell of the bitmap is used.
void TCustomImageList::Replace(int index, TBitmap* image, TBitmap* mask) {
    CheckIndex(index);
    const std::vector<QImage> images = SplitImages(image, mask, nullptr);
    if (images.empty()) return;
    m_images[std::size_t(index)] = images.front();
    Change();
}

// Pictures after the deleted one move down by one index.
void TCustomImageList::Delete(int index) {
    CheckIndex(index);
    m_images.erase(m_images.begin() + index);
    Change();
}

void TCustomImageList::Clear() {
    if (m_images.empty()) return;
    m_images.clear();
    Change();
}

QImage TCustomImageList::Image(int index) const {
    CheckIndex(index);
    return m_images[std::size_t(index)];
}

void TCustomImageList::Draw(TCanvas* canvas, int x, int y, int index, bool enabled) {
    Draw(canvas, x, y, index, m_drawingStyle, m_imageType, enabled);
}

void TCustomImageList::Draw(TCanvas* canvas, int x, int y, int index, TDrawingStyle drawingStyle,
                            TImageType imageType, bool enabled) {
    if (!canvas) return;
    // Indexed by the drawing style, so the order must follow the TDrawingStyle enumeration.
    static constexpr UINT kStyleFlags[] = {ILD_FOCUS, ILD_SELECTED, ILD_NORMAL, ILD_TRANSPARENT};
    const UINT style = kStyleFlags[drawingStyle] | (imageType == itMask ? ILD_MASK : 0);
    DoDraw(index, canvas, x, y, style, enabled);
}

void TCustomImageList::DoDraw(int index, TCanvas* canvas, int x, int y, UINT style, bool enabled) {
    // A bad index draws nothing here, whereas Image, Replace, Delete and GetBitmap throw.
    if (!canvas || index < 0 || index >= Count()) return;
    const QImage& image = m_images[std::size_t(index)];
    const bool mask = (style & ILD_MASK) != 0;
    const bool background = !mask && !(style & ILD_TRANSPARENT) && m_bkColor != clNone;
    const COLORREF backColor = ColorToRGB(m_bkColor);
    // Weights out of 256: half for selected, a quarter for focused. Selected wins when both flags
    // are set.
    const int blendWeight = (style & ILD_SELECTED) ? 128 : (style & ILD_FOCUS) ? 64 : 0;
    const COLORREF blendColor = ColorToRGB(m_blendColor == clNone ? clHighlight : m_blendColor);
    const auto towardsBlendColor = [&](QRgb pixel) {
        const auto mix = [blendWeight](int p, int b) {
            // With weight 64, p = 200 and b = 0 give 200 * 192 >> 8 = 150.
            return (p * (256 - blendWeight) + b * blendWeight) >> 8;
        };
        return qRgba(mix(qRed(pixel), GetRValue(blendColor)),
                     mix(qGreen(pixel), GetGValue(blendColor)),
                     mix(qBlue(pixel), GetBValue(blendColor)), qAlpha(pixel));
    };
    for (int row = 0; row < image.height(); ++row) {
        for (int column = 0; column < image.width(); ++column) {
            QRgb pixel = image.pixel(column, row);
            const int targetX = x + column;
            const int targetY = y + row;
            // Even a slightly opaque pixel counts as black in the mask.
            if (mask) {
                canvas->SetPixel(targetX, targetY, qAlpha(pixel) ? clBlack : clWhite);
                continue;
            }
            if (qAlpha(pixel) == 0) {
                if (background) canvas->SetPixel(targetX, targetY, TColor(backColor));
                continue;
            }
            // Greying comes before the blend colour, so a disabled picture still shows a coloured
            // selection.
            if (!enabled) {
                const int grey = qGray(pixel);
                pixel = qRgba(grey, grey, grey, qAlpha(pixel));
            }
            // Only the colours move towards the blend colour; alpha stays, so the outline keeps
            // its shape.
            if (blendWeight) pixel = towardsBlendColor(pixel);
            // With a background the result doesn't depend on the canvas; without one, the pixel
            // already there is read and blended over.
            const COLORREF under =
                background ? backColor : COLORREF(canvas->Pixel(targetX, targetY)) & 0xFFFFFF;
            canvas->SetPixel(targetX, targetY, TColor(Blend(pixel, under)));
        }
    }
}

void TCustomImageList::GetBitmap(int index, TBitmap* image) {
    CheckIndex(index);
    if (!image) return;
    const QImage& picture = m_images[std::size_t(index)];
    // Format and size are set before the rows are fetched, since both determine the pixel memory
    // ScanLine points into.
    image->SetPixelFormat(pf32bit);
    image->SetSize(picture.width(), picture.height());
    for (int y = 0; y < picture.height(); ++y)
        std::copy_n(reinterpret_cast<const QRgb*>(picture.scanLine(y)), picture.width(),
                    static_cast<QRgb*>(image->ScanLine(y)));
}

// ---- TDragImageList ----

namespace {

// The window the drag image shows in: no frame, no input, over everything.
class TDragImageWindow : public QWidget {
public:
    QImage image;
    TDragImageWindow() : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint) {
        // Otherwise this window, lying under the pointer, would receive the mouse events meant for
        // the windows below.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_ShowWithoutActivating);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.drawImage(0, 0, image);
    }
};

}  // namespace

// The window is created without a parent, so nothing else deletes it.
TDragImageList::~TDragImageList() {
    delete m_window;
}

// Only remembers the choice; a drag already running keeps its picture.
bool TDragImageList::SetDragImage(int index, int hotSpotX, int hotSpotY) {
    if (index < 0 || index >= Count()) return false;
    m_dragIndex = index;
    m_hotSpot = QPoint(hotSpotX, hotSpotY);
    return true;
}

// Coordinates are relative to the drag window's client area; if no control belongs to the handle,
// they are taken as screen coordinates.
QPoint TDragImageList::ToScreen(int x, int y) const {
    TWinControl* control = FindControl(m_dragWindow);
    return control ? control->ClientToScreen(QPoint(x, y)) : QPoint(x, y);
}

bool TDragImageList::BeginDrag(HWND window, int x, int y) {
    // Checked again because pictures may have been deleted since SetDragImage.
    if (m_dragIndex < 0 || m_dragIndex >= Count()) return false;
    m_dragWindow = window;
    if (!m_window) m_window = new TDragImageWindow;
    auto* dragWindow = static_cast<TDragImageWindow*>(m_window);
    dragWindow->image = Image(m_dragIndex);
    dragWindow->resize(Width(), Height());
    // Must be set before the next two calls, which both refuse to work without a drag.
    m_dragging = true;
    DragMove(x, y);
    return ShowDragImage();
}

bool TDragImageList::DragMove(int x, int y) {
    if (!m_dragging) return false;
    // The hot spot stays under the pointer: position (100, 80) with hot spot (4, 6) puts the
    // corner at (96, 74).
    m_window->move(ToScreen(x, y) - m_hotSpot);
    return true;
}

bool TDragImageList::EndDrag() {
    if (!m_dragging) return false;
    m_dragging = false;
    // The window is only hidden, so the next BeginDrag can use it again.
    m_window->hide();
    return true;
}

bool TDragImageList::ShowDragImage() {
    if (!m_dragging) return false;
    m_window->show();
    return true;
}

// The drag goes on while hidden: DragMove still moves the window and ShowDragImage brings it back.
bool TDragImageList::HideDragImage() {
    if (!m_dragging) return false;
    m_window->hide();
    return true;
}
