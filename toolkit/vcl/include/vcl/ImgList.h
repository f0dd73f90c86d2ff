// Image lists: pictures of one size (Width x Height) kept by index, drawn with their
// transparency, and the drag image list that shows one of them under the mouse during a drag.
//
// Add takes a bitmap that may hold several images side by side (its width divided by Width),
// with an optional mask (a 1-bit or any bitmap whose white pixels are transparent); AddMasked
// makes the pixels of one colour transparent. Images keep their alpha (straight, not
// premultiplied) and are drawn over what the canvas holds.
//
// Draw goes through the virtual DoDraw with the draw style flags (ILD_...) that DrawingStyle and
// ImageType give, so a descendant may draw its images itself. The base draws ILD_MASK as the
// mask (black where an image pixel shows, white elsewhere), ILD_NORMAL over BkColor when that is
// not clNone, and ILD_FOCUS / ILD_SELECTED blended with BlendColor (25% / 50%; clNone takes the
// highlight colour). The lists here always keep per-pixel transparency, so Masked, AllocBy and
// ShareImages are kept as settings for form files and callers only.
#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <vector>

#include "vcl/Component.h"
#include "vcl/Graphics.h"
#include "vcl/Handles.h"

namespace VclImgList {
Q_NAMESPACE
enum TDrawingStyle { dsFocus, dsSelected, dsNormal, dsTransparent };
Q_ENUM_NS(TDrawingStyle)
enum TImageType { itImage, itMask };
Q_ENUM_NS(TImageType)
}  // namespace VclImgList

using namespace VclImgList;

// The draw style flags DoDraw receives.
inline constexpr UINT ILD_NORMAL = 0x0000;
inline constexpr UINT ILD_TRANSPARENT = 0x0001;
inline constexpr UINT ILD_FOCUS = 0x0002;
inline constexpr UINT ILD_SELECTED = 0x0004;
inline constexpr UINT ILD_MASK = 0x0010;

class TCustomImageList : public QObject, public TComponent {
    Q_OBJECT
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
    Q_PROPERTY(int Height READ Height WRITE SetHeight)
    Q_PROPERTY(TColor BlendColor READ BlendColor WRITE SetBlendColor)
    Q_PROPERTY(TColor BkColor READ BkColor WRITE SetBkColor)
    Q_PROPERTY(int AllocBy READ AllocBy WRITE SetAllocBy)
    Q_PROPERTY(VclImgList::TDrawingStyle DrawingStyle READ DrawingStyle WRITE SetDrawingStyle)
    Q_PROPERTY(VclImgList::TImageType ImageType READ ImageType WRITE SetImageType)
    Q_PROPERTY(bool Masked READ Masked WRITE SetMasked)
    Q_PROPERTY(bool ShareImages READ ShareImages WRITE SetShareImages)
    Q_PROPERTY(TNotifyEvent OnChange MEMBER OnChange)
public:
    explicit TCustomImageList(TComponent* owner);
    ~TCustomImageList() override;

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // Changing the size empties the list.
    void SetWidth(int value);
    void SetHeight(int value);
    int Count() const { return int(m_images.size()); }

    // Answers the index of the first image added, -1 for an empty bitmap.
    int Add(TBitmap* image, TBitmap* mask = nullptr);
    int AddMasked(TBitmap* image, TColor maskColor);
    int AddImage(const QImage& image);
    void Replace(int index, TBitmap* image, TBitmap* mask = nullptr);
    void Delete(int index);
    void Clear();
    // The image at the index (ARGB, straight alpha); raises EInvalidOperation outside the list.
    QImage Image(int index) const;
    // Draws the image through DoDraw with the list's style (or the given one); a disabled
    // image is drawn greyed.
    void Draw(TCanvas* canvas, int x, int y, int index, bool enabled = true);
    void Draw(TCanvas* canvas, int x, int y, int index, TDrawingStyle drawingStyle,
              TImageType imageType, bool enabled = true);
    // Copies the image into `image` (32 bits, the image's size).
    void GetBitmap(int index, TBitmap* image);

    TColor BlendColor() const { return m_blendColor; }
    void SetBlendColor(TColor value) { m_blendColor = value; }
    TColor BkColor() const { return m_bkColor; }
    void SetBkColor(TColor value) { m_bkColor = value; }
    int AllocBy() const { return m_allocBy; }
    void SetAllocBy(int value) { m_allocBy = value; }
    TDrawingStyle DrawingStyle() const { return m_drawingStyle; }
    void SetDrawingStyle(TDrawingStyle value) { m_drawingStyle = value; }
    TImageType ImageType() const { return m_imageType; }
    void SetImageType(TImageType value) { m_imageType = value; }
    bool Masked() const { return m_masked; }
    void SetMasked(bool value) { m_masked = value; }
    bool ShareImages() const { return m_shareImages; }
    void SetShareImages(bool value) { m_shareImages = value; }

    // Changes between BeginUpdate and the matching EndUpdate give one OnChange at the end.
    void BeginUpdate() { ++m_updateLevel; }
    void EndUpdate();

    TNotifyEvent OnChange;

protected:
    // Draws the image at the index with the style flags (ILD_...) on the canvas at (x, y).
    virtual void DoDraw(int index, TCanvas* canvas, int x, int y, UINT style, bool enabled);
    // Tells OnChange (at the end of an update when one is running).
    void Change();

private:
    std::vector<QImage> SplitImages(TBitmap* image, TBitmap* mask, const QRgb* maskColor) const;
    // Adds the images at the end; answers the first one's index, -1 for none.
    int Append(const std::vector<QImage>& images);
    void CheckIndex(int index) const;

    int m_width = 16;
    int m_height = 16;
    std::vector<QImage> m_images;
    TColor m_blendColor = clNone;
    TColor m_bkColor = clNone;
    int m_allocBy = 4;
    TDrawingStyle m_drawingStyle = dsNormal;
    TImageType m_imageType = itImage;
    bool m_masked = true;
    bool m_shareImages = false;
    int m_updateLevel = 0;
    bool m_changed = false;
};

class TImageList : public TCustomImageList {
    Q_OBJECT
public:
    using TCustomImageList::TCustomImageList;
};

// The drag image: one image of the list follows the mouse (its hot spot at the cursor) in a
// window of its own that takes no input.
class TDragImageList : public TCustomImageList {
    Q_OBJECT
public:
    using TCustomImageList::TCustomImageList;
    ~TDragImageList() override;

    bool SetDragImage(int index, int hotSpotX, int hotSpotY);
    QPoint DragHotspot() const { return m_hotSpot; }
    // Starts showing the drag image at (x, y) in the window's client coordinates (screen
    // coordinates for a null window).
    bool BeginDrag(HWND window, int x, int y);
    bool DragMove(int x, int y);
    bool EndDrag();
    bool ShowDragImage();
    bool HideDragImage();
    bool Dragging() const { return m_dragging; }
    // The window the drag image shows in while dragging, else null.
    QWidget* DragWindow() const { return m_dragging ? m_window : nullptr; }

private:
    QPoint ToScreen(int x, int y) const;

    int m_dragIndex = 0;
    QPoint m_hotSpot;
    bool m_dragging = false;
    HWND m_dragWindow = nullptr;
    QWidget* m_window = nullptr;
};
