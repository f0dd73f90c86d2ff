// TKQCustomPhotoView / TKQPhotoView: a list view of pictures. Every item names an image file or
// carries a picture (TKQPhotoItem); in the thumbnail style the view shows a thumbnail of it in a
// box of the thumbnail size, in the other styles the file's desktop icon.
//
// Thumbnails live in the view's own 32-bit image list of the box size (the thumbnail size, plus
// 2 each way with ThumbBorder): entry 0 is the error picture, entry 1 the empty box, the items'
// thumbnails follow. An item asks for its thumbnail when it is painted: files go to the
// thumbnail thread, which only decodes them; the view draws every picture on the main thread
// (the box, OnBeforeBuildThumb, the picture fitted and centred, OnAfterBuildThumb) and stores
// it, repainting after each line of items or after a slow one. Items with a Graphic, or without
// a file, are drawn on the main thread soon after they ask.
//
// A display generation counts what the user can see change: scrolling, resizing, showing,
// InvalidateThumb and RefreshThumbs move it on. An item built in the current generation is not
// built again in it, so an item that stays due (its file is in use, or OnBeforeBuildThumb drew a
// file item itself) is tried once per generation; while a file found in use is on screen a
// one-second timer moves the generation on.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>

#include "kqcontrols/KQListView.h"
#include "kqcontrols/KQPhotoItems.h"

class QTimer;

namespace KQPhotoViews {
Q_NAMESPACE
// qvsIcon ... qvsReport are the list view's styles; qvsThumbnail is its icon style showing the
// thumbnails.
enum TKQViewStyle { qvsIcon, qvsSmallIcon, qvsList, qvsReport, qvsThumbnail };
Q_ENUM_NS(TKQViewStyle)
// The thumbnail box: 40 x 30 ... 320 x 240 pixels, or ThumbWidth x ThumbHeight (an int: values
// past tsCustom, which the setter takes as tsCustom, are valid values of the type).
enum TThumbnailSize : int { ts40x30, ts80x60, ts120x90, ts160x120, ts320x240, tsCustom };
Q_ENUM_NS(TThumbnailSize)
}  // namespace KQPhotoViews

using namespace KQPhotoViews;

// The scaling quality of thumbnails, 0 to 7.
using TThumbQuality = int;

// Asked for every file dropped on the view; true adds it.
using TCheckAddFileEvent = TMethodEvent<bool(TObject*, const QString&)>;
// Before a thumbnail is drawn: the box's canvas and its inner rectangle, which the handler may
// change; clearing DefaultDraw leaves the picture out (the handler drew what it wanted).
using TBeforeBuildThumbEvent = TMethodEvent<void(TKQPhotoItem*, TCanvas*, TRect&, bool&)>;
// After a thumbnail was drawn, with the rectangle the picture was placed in.
using TAfterBuildThumbEvent = TMethodEvent<void(TKQPhotoItem*, TCanvas*, const TRect&)>;

class TKQCustomPhotoView : public TKQCustomListView {
    Q_OBJECT
    Q_MOC_INCLUDE("kqcontrols/KQPhotoItems.h")
    Q_PROPERTY(KQPhotoViews::TKQViewStyle ViewStyle READ ViewStyle WRITE SetViewStyle)
    Q_PROPERTY(KQPhotoViews::TThumbnailSize ThumbnailSize READ ThumbnailSize WRITE SetThumbnailSize)
    Q_PROPERTY(int ThumbQuality READ ThumbQuality WRITE SetThumbQuality)
    Q_PROPERTY(bool ThumbBorder READ ThumbBorder WRITE SetThumbBorder)
    Q_PROPERTY(TColor ThumbBorderColor READ ThumbBorderColor WRITE SetThumbBorderColor)
    Q_PROPERTY(TMargins* IconMargins READ IconMargins)
    Q_PROPERTY(bool HideLabels READ HideLabels WRITE SetHideLabels)
    Q_PROPERTY(bool CanChangeOrder READ CanChangeOrder WRITE SetCanChangeOrder)
    Q_PROPERTY(bool CanDragPhoto READ CanDragPhoto WRITE SetCanDragPhoto)
    Q_PROPERTY(bool AcceptDropFiles READ AcceptDropFiles WRITE SetAcceptDropFiles)
    Q_PROPERTY(TNotifyEvent OnOrderChange MEMBER OnOrderChange)
    Q_PROPERTY(TNotifyEvent OnSortFinished MEMBER OnSortFinished)
    Q_PROPERTY(TCheckAddFileEvent OnCheckAddFile MEMBER OnCheckAddFile)
    Q_PROPERTY(TBeforeBuildThumbEvent OnBeforeBuildThumb MEMBER OnBeforeBuildThumb)
    Q_PROPERTY(TAfterBuildThumbEvent OnAfterBuildThumb MEMBER OnAfterBuildThumb)
    Q_PROPERTY(TNotifyEvent OnThumbSizeChange MEMBER OnThumbSizeChange)
    Q_PROPERTY(TNotifyEvent OnShowHide MEMBER OnShowHide)

public:
    explicit TKQCustomPhotoView(TComponent* owner);
    ~TKQCustomPhotoView() override;

    TKQPhotoList* Items() const;

    TKQViewStyle ViewStyle() const { return m_photoStyle; }
    void SetViewStyle(TKQViewStyle value);
    // A list view style sets the photo style of the same name.
    void SetViewStyle(TViewStyle value) override;
    TThumbnailSize ThumbnailSize() const { return m_thumbnailSize; }
    // Values past tsCustom are taken as tsCustom.
    void SetThumbnailSize(TThumbnailSize value);
    TThumbQuality ThumbQuality() const { return m_thumbQuality; }
    // Values outside 0 to 7 are ignored.
    void SetThumbQuality(TThumbQuality value);
    bool ThumbBorder() const { return m_thumbBorder; }
    void SetThumbBorder(bool value);
    TColor ThumbBorderColor() const { return m_thumbBorderColor; }
    void SetThumbBorderColor(TColor value);
    // Space between the box and the picture inside it; a change rebuilds the thumbnails.
    TMargins* IconMargins() const { return m_iconMargins.get(); }
    void SetHideLabels(bool value);
    bool CanChangeOrder() const { return m_canChangeOrder; }
    void SetCanChangeOrder(bool value) { m_canChangeOrder = value; }
    bool CanDragPhoto() const { return m_canDragPhoto; }
    void SetCanDragPhoto(bool value) { m_canDragPhoto = value; }
    bool AcceptDropFiles() const { return m_acceptDropFiles; }
    void SetAcceptDropFiles(bool value);

    // The tsCustom box (0 x 0 at creation).
    int ThumbWidth() const { return m_thumbWidth; }
    void SetThumbWidth(int value);
    int ThumbHeight() const { return m_thumbHeight; }
    void SetThumbHeight(int value);
    // Extra spacing added to the box in the thumbnail style; -1 takes the list view's own.
    int HorzSpacing() const { return m_horzSpacing; }
    void SetHorzSpacing(int value);
    int VertSpacing() const { return m_vertSpacing; }
    void SetVertSpacing(int value);

    // The thumbnail box: the size's width and height (tsCustom: ThumbWidth x ThumbHeight), plus
    // 2 each way with ThumbBorder.
    TSize GetThumbSize() const;
    // The image list of the thumbnails (entry size = the box); null while the box is empty.
    TCustomImageList* ThumbImages() const { return m_thumbImages.get(); }

    // Whether the item's thumbnail (or, outside the thumbnail style, its icon) is due.
    bool NeedsThumbnail(TKQPhotoItem* item) const;
    // Every thumbnail again: with `rebuild` the image list is emptied and every item loses its
    // entry, else every item is marked for a new build.
    void RefreshThumbs(bool rebuild);
    // Marks the item for a new build and repaints it.
    void InvalidateThumb(TKQPhotoItem* item);
    // Stops the thread and builds everything again (a new image list when the size changed).
    void RebuildThumbs(bool sizeChanged);
    // Applies the label and spacing settings of the style.
    void UpdateThumbStyles();

    // The display generation now (see the header's note).
    std::uint64_t DisplayGeneration() const { return m_generation; }
    // Whether the retry timer runs (a file found in use is on screen), and its interval (1000 ms
    // at creation).
    bool RetryPending() const;
    void SetRetryInterval(int milliseconds);
    // What the retry timer does each second: a new generation and a repaint.
    void RetryDueThumbs();

    TNotifyEvent OnOrderChange;
    TNotifyEvent OnSortFinished;
    TCheckAddFileEvent OnCheckAddFile;
    TBeforeBuildThumbEvent OnBeforeBuildThumb;
    TAfterBuildThumbEvent OnAfterBuildThumb;
    TNotifyEvent OnThumbSizeChange;
    TNotifyEvent OnShowHide;

    TKQListItem* CreateListItem() override;
    TKQListItems* CreateListItems() override;
    // Asks for the item's thumbnail, then OnGetImageIndex.
    void GetImageIndex(TKQListItem* item) override;
    // In the icon style a file item shows its large desktop icon.
    void GetDispInfo(TKQListItem* item, TKQLVDispInfo& info) override;

    // Reordering by dragging (CanChangeOrder) and dragging items out (CanDragPhoto): a press and
    // a move past the drag threshold start a drag of the selection. Over the view itself the
    // insertion position shows as the caret (none while auto-scrolling); a drop there moves the
    // selected items to it and fires OnOrderChange.
    void DragOver(TObject* source, int x, int y, TDragState state, bool& accept) override;
    void DragDrop(TObject* source, int x, int y) override;
    void DoEndDrag(TObject* target, int x, int y) override;
    // The insertion position the last drag over the view showed (-1: none) and its after flag.
    int DropInsertPos() const { return m_insertPos; }
    bool DropInsertAfter() const { return m_insertAfter; }

protected:
    void CreateWnd() override;
    void DestroyWnd() override;
    void Resize() override;
    void Paint() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

    BEGIN_MESSAGE_MAP
    MESSAGE_HANDLER(CM_VISIBLECHANGED, mfWindow, CMVisibleChanged)
    MESSAGE_HANDLER(CM_SHOWINGCHANGED, mfWindow, CMShowingChanged)
    MESSAGE_HANDLER(WM_DROPFILES, mfWindow, WMDropFiles)
    END_MESSAGE_MAP(TKQCustomListView)

private:
    friend class TKQPhotoList;
    void CMVisibleChanged(TMessage& message);
    void CMShowingChanged(TMessage& message);
    // Files dropped from outside: each one OnCheckAddFile lets in is added at the end.
    void WMDropFiles(TMessage& message);
    // Moves the selected items to the insertion position of the drop.
    void MoveToInsertPos();
    void IconMarginsChanged();

    // The thumbnail work.
    void AdvanceGeneration();
    void QueueThumb(TKQPhotoItem* item);
    void BuildPendingThumbs();
    void BuildIcon(TKQPhotoItem* item);
    void BuildGraphic(TKQPhotoItem* item);
    void ThumbDecoded(const TThumbResult& result);
    void ThumbsDrained();
    void FinishBuild(TKQPhotoItem* item, bool slow);
    void ShowBuildError(TKQPhotoItem* item);
    void CreateThumbImageList();
    // Puts the error and the empty entries into an empty image list.
    void EnsureStockImages();
    // Deletes every entry after the error and the empty ones.
    void DropThumbEntries();
    void ApplyImageLists();
    // The box bitmap prepared for one thumbnail: background, frame, OnBeforeBuildThumb; the
    // rectangle left for the picture (margins off) and whether the picture is drawn.
    TRect PrepareCell(TKQPhotoItem* item, bool& defaultDraw);
    // The picture fitted into `rect` (never enlarged), centred, drawn on the box.
    bool DrawPicture(TGraphic* picture, const TRect& rect);
    void DrawDecoded(const QImage& picture, const TRect& rect);
    void AfterBuild(TKQPhotoItem* item, const TRect& rect);
    void StoreThumb(TKQPhotoItem* item);
    // The rectangle a file's picture is decoded for: the box less frame and margins.
    TSize PictureArea() const;

    std::unique_ptr<TMargins> m_iconMargins;
    std::unique_ptr<TImageList> m_thumbImages;
    std::unique_ptr<TBitmap> m_box;
    std::unique_ptr<QTimer> m_retryTimer;
    std::vector<int> m_pending;  // ids of items drawn on the main thread, newest last
    bool m_pendingPosted = false;

    TKQViewStyle m_photoStyle = qvsThumbnail;
    TThumbnailSize m_thumbnailSize = ts40x30;
    TThumbQuality m_thumbQuality = 0;
    bool m_thumbBorder = true;
    TColor m_thumbBorderColor = TColor(0xEED4CA);
    bool m_canChangeOrder = false;
    bool m_canDragPhoto = false;
    bool m_acceptDropFiles = false;
    int m_thumbWidth = 0;
    int m_thumbHeight = 0;
    int m_horzSpacing = -1;
    int m_vertSpacing = -1;

    std::uint64_t m_generation = 1;
    QPoint m_paintedOrigin;
    int m_builtInBatch = 0;
    bool m_inUseShown = false;

    // The reorder drag: the press that may start it, and the insertion position shown.
    QPoint m_pressPoint;
    bool m_pressed = false;
    bool m_pressDouble = false;
    int m_insertPos = -1;
    bool m_insertAfter = false;
};

// The photo view as form files name it.
class TKQPhotoView : public TKQCustomPhotoView {
    Q_OBJECT
public:
    explicit TKQPhotoView(TComponent* owner) : TKQCustomPhotoView(owner) {}
};

// Registers the photo view classes for form files (once).
void RegisterKQPhotoView();
