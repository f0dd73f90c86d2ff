// Image lists: pictures of one size (Width x Height) kept by index, drawn with their
// transparency, and the drag image list that shows one of them under the mouse during a drag.
//
// Add takes a bitmap that may hold several images side by side (its width divided by Width),
// with an optional mask (a 1-bit or any bitmap whose white pixels are transparent); AddMasked
// makes the pixels of one colour transparent. Images keep their alpha (straight, not
// premultiplied) and are drawn over what the canvas holds.
#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <vector>

#include "vcl/Component.h"
#include "vcl/Graphics.h"
#include "vcl/Handles.h"

class TCustomImageList : public QObject, public TComponent {
    Q_OBJECT
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
    Q_PROPERTY(int Height READ Height WRITE SetHeight)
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
    // Draws the image with its transparency; a disabled image is drawn greyed.
    void Draw(TCanvas* canvas, int x, int y, int index, bool enabled = true);
    // Copies the image into `image` (32 bits, the image's size).
    void GetBitmap(int index, TBitmap* image);

    TNotifyEvent OnChange;

private:
    std::vector<QImage> SplitImages(TBitmap* image, TBitmap* mask, const QRgb* maskColor) const;
    void CheckIndex(int index) const;
    void Change();

    int m_width = 16;
    int m_height = 16;
    std::vector<QImage> m_images;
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
