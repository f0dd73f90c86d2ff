/*
 * Builds the thumbnails of a picture list view as its items are painted. A paint reaches
 * QueueThumb through GetImageIndex; file items go to the thumbnail thread and return through
 * ThumbDecoded, while the rest wait in m_pending for BuildPendingThumbs. Both routes draw on the
 * main thread into the one shared bitmap m_box, in the order PrepareCell, picture, AfterBuild,
 * StoreThumb, so one thumbnail must be stored before the next is begun. The counter m_generation
 * limits an item to one build per generation, and a change that should allow another attempt has
 * to advance it.
 */
#include "kqcontrols/KQPhotoView.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <chrono>

#include "kqcontrols/GPGraphics.h"
#include "kqcontrols/KQCommon.h"
#include "kqcontrols/KQShellIcons.h"
#include "vcl/ClassRegistry.h"
#include "vcl/DragDrop.h"

namespace {

// A build that took longer than this repaints its item at once.
constexpr std::chrono::milliseconds kSlowBuild{200};
// SetThumbQuality holds the quality to this bound, and DrawPicture casts the accepted value
// straight to InterpolationMode.
constexpr int kHighestQuality = 7;

// The entries every thumbnail list starts with.
constexpr int kErrorEntry = 0;
// Lower indexes are shared by many items, so StoreThumb adds a new entry for such an item instead
// of replacing the one it shows.
constexpr int kFirstThumbEntry = 2;

TSize BoxOfSize(TThumbnailSize size, int customWidth, int customHeight) {
    switch (size) {
        case ts40x30:
            return TSize{40, 30};
        case ts80x60:
            return TSize{80, 60};
        case ts120x90:
            return TSize{120, 90};
        case ts160x120:
            return TSize{160, 120};
        case ts320x240:
            return TSize{320, 240};
        case tsCustom:
        default:
            return TSize{customWidth, customHeight};
    }
}

// A straight-alpha picture over the opaque pixels of a 32-bit bitmap at (x, y), clipped to it.
void ComposeOver(TBitmap& target, const QImage& picture, int x, int y) {
    const int width = target.Width();
    const int height = target.Height();
    // A negative y skips the rows above the target: with y = -3 the loop starts at picture row 3,
    // which lands on target row 0. Columns are clipped in the same way.
    for (int row = std::max(0, -y); row < picture.height() && y + row < height; ++row) {
        const auto* source = reinterpret_cast<const QRgb*>(picture.constScanLine(row));
        auto* pixels = static_cast<QRgb*>(target.ScanLine(y + row));
        for (int column = std::max(0, -x); column < picture.width() && x + column < width;
             ++column) {
            const QRgb s = source[column];
            const int alpha = qAlpha(s);
            QRgb& d = pixels[x + column];
            if (alpha == 255) {
                d = s;
                continue;
            }
            // Adding 127 before the division rounds to the nearest value. For 101 over 0 at alpha
            // 128 the sum is 12928; with 127 added it gives 51, where plain division would cut it
            // to 50.
            const auto mix = [alpha](int a, int b) {
                return (a * alpha + b * (255 - alpha) + 127) / 255;
            };
            // qRgb sets the alpha byte to 255, so blended pixels stay as opaque as the copied
            // ones.
            d = qRgb(mix(qRed(s), qRed(d)), mix(qGreen(s), qGreen(d)), mix(qBlue(s), qBlue(d)));
        }
    }
}

// The box is opaque whatever the drawing calls left in its alpha bytes.
void MakeOpaque(TBitmap& box) {
    for (int row = 0; row < box.Height(); ++row) {
        auto* pixels = static_cast<QRgb*>(box.ScanLine(row));
        for (int column = 0; column < box.Width(); ++column) pixels[column] |= 0xFF000000u;
    }
}

// The thumbnail list: its pictures are opaque boxes, so a normal draw is a plain copy of the
// picture's rows onto the canvas (clipped as the canvas is); selected, focused, disabled and
// mask draws blend as every image list does.
class TThumbImageList : public TImageList {
public:
    using TImageList::TImageList;

protected:
    void DoDraw(int index, TCanvas* canvas, int x, int y, UINT style, bool enabled) override {
        if (!canvas || index < 0 || index >= Count()) return;
        if (!enabled || (style & (ILD_MASK | ILD_SELECTED | ILD_FOCUS)) != 0)
            return TImageList::DoDraw(index, canvas, x, y, style, enabled);
        // The local keeps the pixels alive while the section made from them is in use. constBits
        // does not detach the image, so no copy of the pixels is made, and the blit only reads
        // them.
        const QImage picture = Image(index);
        HDC source = CreateCompatibleDC(nullptr);
        HBITMAP section = CreateTopDownSection32On(picture.width(), picture.height(),
                                                   const_cast<uchar*>(picture.constBits()));
        if (source && section) {
            // The previous bitmap has to be selected back before the clean-up, because GDI does
            // not delete a bitmap that is still selected into a device context.
            HGDIOBJ previous = SelectObject(source, section);
            BitBlt(canvas->Handle(), x, y, picture.width(), picture.height(), source, 0, 0,
                   SRCCOPY);
            SelectObject(source, previous);
        }
        // Each handle is released on its own, since either of the two creations can fail while the
        // other succeeds.
        if (section) DeleteObject(section);
        if (source) DeleteDC(source);
    }
};

// The result is negative when the margins are wider than the box, which is why the drawing methods
// test for <= 0 and not just for zero.
int RectWidth(const TRect& rect) {
    return rect.right - rect.left;
}

int RectHeight(const TRect& rect) {
    return rect.bottom - rect.top;
}

}  // namespace

TKQCustomPhotoView::TKQCustomPhotoView(TComponent* owner)
    : TKQCustomListView(owner),
      m_iconMargins(std::make_unique<TMargins>(0)),
      m_box(std::make_unique<TBitmap>()),
      m_retryTimer(std::make_unique<QTimer>()) {
    // Virtual calls made while the base constructor runs cannot reach this class's
    // CreateListItems, so the list is created again here, where the override applies.
    RecreateItems();
    m_iconMargins->OnChange = [this] { IconMarginsChanged(); };
    SetBorderSelect(true);
    SetHideSelection(false);
    IconOptions()->SetAutoArrange(true);
    SetUseSystemImageLists(true);
    SetDoubleBuffered(true);
    m_retryTimer->setInterval(1000);
    QObject::connect(m_retryTimer.get(), &QTimer::timeout, this, [this] { RetryDueThumbs(); });
    // The list must exist before ApplyImageLists links it as the large images. With the default 40
    // x 30 size and the border on, its entries are 42 x 32.
    CreateThumbImageList();
    ApplyImageLists();
    UpdateThumbStyles();
}

// The thread goes before the items it reports on, the image list before the view that links it.
TKQCustomPhotoView::~TKQCustomPhotoView() {
    m_retryTimer->stop();
    Items()->StopThread();
    // m_thumbImages is a member of this class and is destroyed before the base destructor runs, so
    // the base must not keep a pointer to it.
    SetLargeImages(nullptr);
}

TKQPhotoList* TKQCustomPhotoView::Items() const {
    // The cast is unchecked and relies on CreateListItems returning a TKQPhotoList.
    return static_cast<TKQPhotoList*>(TKQCustomListView::Items());
}

TKQListItem* TKQCustomPhotoView::CreateListItem() {
    return new TKQPhotoItem(Items());
}

TKQListItems* TKQCustomPhotoView::CreateListItems() {
    return new TKQPhotoList(this);
}

// ---- properties

void TKQCustomPhotoView::SetViewStyle(TKQViewStyle value) {
    if (value == m_photoStyle) return;
    m_photoStyle = value;
    // The base class has no thumbnail style, so it gets vsIcon for it; the other styles convert by
    // their equal positions. The qualified call avoids the override below, which would lead back
    // here.
    TKQCustomListView::SetViewStyle(value == qvsThumbnail ? vsIcon : TViewStyle(value));
    // RebuildThumbs also swaps the image lists through ApplyImageLists, which reads the
    // m_photoStyle set above.
    RebuildThumbs(false);
    UpdateThumbStyles();
}

void TKQCustomPhotoView::SetViewStyle(TViewStyle value) {
    // The result is one of the list view's own styles, so asking for vsIcon while thumbnails are
    // shown leaves the thumbnail style.
    SetViewStyle(TKQViewStyle(value));
}

void TKQCustomPhotoView::SetThumbnailSize(TThumbnailSize value) {
    if (value > tsCustom) value = tsCustom;
    if (value == m_thumbnailSize) return;
    m_thumbnailSize = value;
    // The handler already sees the new size in GetThumbSize, but the image list still has its old
    // entries until RebuildThumbs below.
    if (OnThumbSizeChange) OnThumbSizeChange(this);
    UpdateThumbStyles();
    RebuildThumbs(true);
}

void TKQCustomPhotoView::SetThumbQuality(TThumbQuality value) {
    if (value < 0 || value > kHighestQuality || value == m_thumbQuality) return;
    m_thumbQuality = value;
    // With no more than one entry no item has a stored thumbnail yet, so there is nothing to redo.
    // Requests already out with the old quality are turned away in ThumbDecoded.
    if (m_thumbImages && m_thumbImages->Count() > 1) RefreshThumbs(false);
}

void TKQCustomPhotoView::SetThumbBorder(bool value) {
    if (value == m_thumbBorder) return;
    m_thumbBorder = value;
    UpdateThumbStyles();
    // The frame adds 2 pixels each way, so the entry size changes and the image list cannot keep
    // its old entries.
    RebuildThumbs(true);
}

void TKQCustomPhotoView::SetThumbBorderColor(TColor value) {
    m_thumbBorderColor = value;
    if (HandleAllocated()) Invalidate();
}

void TKQCustomPhotoView::IconMarginsChanged() {
    // Margins shrink the picture but not the box, so the entries keep their size and are redrawn
    // in place.
    if (m_thumbImages && m_thumbImages->Count() > 0) RefreshThumbs(false);
}

void TKQCustomPhotoView::SetHideLabels(bool value) {
    if (value == HideLabels()) return;
    TKQCustomListView::SetHideLabels(value);
    UpdateThumbStyles();
}

void TKQCustomPhotoView::SetAcceptDropFiles(bool value) {
    // The flag is kept even without a window, because acceptance belongs to the window handle and
    // CreateWnd has to apply it to each new one.
    m_acceptDropFiles = value;
    if (HandleAllocated()) DragAcceptFiles(Handle(), value);
}

void TKQCustomPhotoView::SetThumbWidth(int value) {
    if (value == m_thumbWidth) return;
    m_thumbWidth = value;
    UpdateThumbStyles();
    // The custom width enters GetThumbSize only for tsCustom; with a fixed size it is just
    // remembered.
    if (m_thumbnailSize == tsCustom) RebuildThumbs(true);
}

void TKQCustomPhotoView::SetThumbHeight(int value) {
    if (value == m_thumbHeight) return;
    m_thumbHeight = value;
    UpdateThumbStyles();
    if (m_thumbnailSize == tsCustom) RebuildThumbs(true);
}

void TKQCustomPhotoView::SetHorzSpacing(int value) {
    if (value == m_horzSpacing) return;
    m_horzSpacing = value;
    UpdateThumbStyles();
}

void TKQCustomPhotoView::SetVertSpacing(int value) {
    if (value == m_vertSpacing) return;
    m_vertSpacing = value;
    UpdateThumbStyles();
}

TSize TKQCustomPhotoView::GetThumbSize() const {
    TSize box = BoxOfSize(m_thumbnailSize, m_thumbWidth, m_thumbHeight);
    if (m_thumbBorder) {
        box.cx += 2;
        box.cy += 2;
    }
    return box;
}

TSize TKQCustomPhotoView::PictureArea() const {
    const TSize box = GetThumbSize();
    const int frame = m_thumbBorder ? 2 : 0;
    // This has to match the rectangle PrepareCell leaves when no handler changes it. For 80 x 60
    // with the border and margins of 4 the box is 82 x 62 and the area 72 x 52. Margins larger
    // than the box give 0, not a negative size.
    return TSize{std::max(0, int(box.cx) - frame - m_iconMargins->Left() - m_iconMargins->Right()),
                 std::max(0, int(box.cy) - frame - m_iconMargins->Top() - m_iconMargins->Bottom())};
}

// ---- styles and image lists

void TKQCustomPhotoView::UpdateThumbStyles() {
    if (m_photoStyle != qvsThumbnail) {
        SetIconSpacing(0, 0);
        return;
    }
    const TSize box = GetThumbSize();
    const int cx = m_horzSpacing != -1 ? box.cx + m_horzSpacing : 0;
    const int cy = m_vertSpacing != -1 ? box.cy + m_vertSpacing : 0;
    // A custom spacing needs both directions. With a 42 x 32 box, HorzSpacing 10 and VertSpacing
    // -1, cx is 52 but cy is 0, so both fall back to the list view's own spacing.
    if (cx > 0 && cy > 0) {
        SetIconSpacing(cx, cy);
    } else {
        SetIconSpacing(0, 0);
    }
}

// The thumbnail list in the thumbnail style; elsewhere the desktop's icon lists stand in for
// lists the owner did not assign.
void TKQCustomPhotoView::ApplyImageLists() {
    if (m_photoStyle == qvsThumbnail) {
        SetLargeImages(m_thumbImages.get());
        return;
    }
    if (!UseSystemImageLists()) return;
    TCustomImageList* small = SystemIconList(false);
    TCustomImageList* large = SystemIconList(true);
    if (!SmallImages() || SmallImages() == small) SetSmallImages(small);
    // A thumbnail list left from the thumbnail style counts as unassigned; otherwise the icon
    // style would go on drawing from it.
    if (!LargeImages() || LargeImages() == m_thumbImages.get() || LargeImages() == large)
        SetLargeImages(large);
}

void TKQCustomPhotoView::CreateThumbImageList() {
    const TSize box = GetThumbSize();
    if (box.cx <= 0 || box.cy <= 0) return;
    // The list object is reused when the size changes, so a link made earlier by SetLargeImages
    // stays valid.
    if (!m_thumbImages) m_thumbImages = std::make_unique<TThumbImageList>(nullptr);
    // This makes the items' stored indexes stale. RebuildThumbs follows with RefreshThumbs(true),
    // which sets them to -1.
    m_thumbImages->Clear();
    m_thumbImages->SetWidth(box.cx);
    m_thumbImages->SetHeight(box.cy);
    m_thumbImages->SetMasked(false);
    m_thumbImages->SetAllocBy(std::max(1, AllocBy()));
    // ComposeOver and MakeOpaque read the rows as QRgb values, so the box must have 32 bits per
    // pixel.
    m_box->SetPixelFormat(pf32bit);
    m_box->SetSize(box.cx, box.cy);
    UpdateItemSpacing();
    ItemsChanged();
}

// Entry 0 is the error picture drawn as a thumbnail, entry 1 the prepared box alone; both are
// drawn through the build hooks with a temporary item, as every thumbnail is.
void TKQCustomPhotoView::EnsureStockImages() {
    if (!m_thumbImages || m_thumbImages->Count() >= kFirstThumbEntry) return;
    // The separate test lets a later call carry on with entry 1 if an earlier one stopped after
    // storing entry 0.
    if (m_thumbImages->Count() == 0) {
        TKQPhotoItem error(Items());
        bool defaultDraw = true;
        const TRect rect = PrepareCell(&error, defaultDraw);
        if (defaultDraw) {
            TGPGraphic picture;
            try {
                picture.LoadFromResource(QStringLiteral("rcdata"), QStringLiteral("PhotoError"));
            } catch (const std::exception&) {
                // Without the program's resources the error entry is the empty box.
            }
            DrawPicture(&picture, rect);
        }
        AfterBuild(&error, rect);
        MakeOpaque(*m_box);
        m_thumbImages->Add(m_box.get());
    }
    TKQPhotoItem empty(Items());
    bool defaultDraw = true;
    const TRect rect = PrepareCell(&empty, defaultDraw);
    AfterBuild(&empty, rect);
    MakeOpaque(*m_box);
    m_thumbImages->Add(m_box.get());
}

void TKQCustomPhotoView::DropThumbEntries() {
    m_pending.clear();
    if (!m_thumbImages) return;
    m_thumbImages->BeginUpdate();
    // Deleting from the end shifts no remaining entry. The items' own image indexes are not
    // touched here.
    while (m_thumbImages->Count() > kFirstThumbEntry)
        m_thumbImages->Delete(m_thumbImages->Count() - 1);
    m_thumbImages->EndUpdate();
}

void TKQCustomPhotoView::RefreshThumbs(bool rebuild) {
    if (!m_thumbImages) return;
    Items()->BeginUpdate();
    // A rebuild empties the list, stock entries included, and EnsureStockImages puts those back
    // before the next thumbnail. Without it the items keep their entries, so the old pictures stay
    // visible until StoreThumb replaces them.
    if (rebuild) {
        m_thumbImages->Clear();
        for (TKQListItem* item : Items()->List()) item->SetImageIndexDirect(-1);
    } else {
        for (TKQListItem* item : Items()->List()) {
            if (auto* photo = dynamic_cast<TKQPhotoItem*>(item)) InvalidateThumb(photo);
        }
    }
    Items()->EndUpdate();
    AdvanceGeneration();
}

void TKQCustomPhotoView::InvalidateThumb(TKQPhotoItem* item) {
    if (!item) return;
    if (!item->NeedsRebuild()) {
        item->SetLoadError(false);
        item->SetNeedsRebuild(true);
    }
    // Without a new generation, an item built in the current one would be turned away by
    // QueueThumb in spite of its mark.
    AdvanceGeneration();
    const int index = Items()->IndexOf(item);
    if (index >= 0) InvalidateItem(index);
}

void TKQCustomPhotoView::RebuildThumbs(bool sizeChanged) {
    DestroyInsertCaret();
    // The thread's requests are dropped with it: they are asked for again.
    Items()->StopThread();
    AdvanceGeneration();
    // A posted BuildPendingThumbs may still be on its way; it then finds the list empty or holding
    // only newer requests.
    m_pending.clear();
    const bool bracket = Showing();
    if (bracket) Items()->BeginUpdate();
    if (m_photoStyle == qvsThumbnail && sizeChanged) CreateThumbImageList();
    RefreshThumbs(sizeChanged);
    ApplyImageLists();
    if (bracket) Items()->EndUpdate();
    Invalidate();
}

// ---- which thumbnails are due

bool TKQCustomPhotoView::NeedsThumbnail(TKQPhotoItem* item) const {
    if (!item) return false;
    // The mark comes first, so it overrides an earlier success or load error.
    if (item->NeedsRebuild()) return true;
    const bool hasFile = !item->FileName().isEmpty();
    if (m_photoStyle != qvsThumbnail)
        return UseSystemImageLists() && item->SmallImageIndex() == -1 && hasFile;
    // An item without an entry is due if anything could draw it: a handler, a file or a picture in
    // memory.
    if (item->ImageIndex() == -1) return OnBeforeBuildThumb || hasFile || item->Graphic();
    if (item->LoadError() || item->Built()) return false;
    if (item->Graphic()) return true;
    if (!hasFile) return false;
    // The disk is consulted only for a file item that has an entry but is neither built nor
    // failed, for example one whose handler cleared defaultDraw. It stays due as long as the file
    // exists.
    const QFileInfo info(item->FileName());
    return info.exists() && !info.isDir();
}

void TKQCustomPhotoView::GetImageIndex(TKQListItem* item) {
    // An item of another class casts to null, which QueueThumb ignores.
    QueueThumb(dynamic_cast<TKQPhotoItem*>(item));
    TKQCustomListView::GetImageIndex(item);
}

// Outside the thumbnail style the desktop's icon lists show the file's icon (none for an item
// without one): ImageIndex is an entry of the thumbnail list there.
void TKQCustomPhotoView::GetDispInfo(TKQListItem* item, TKQLVDispInfo& info) {
    TKQCustomListView::GetDispInfo(item, info);
    if (info.SubItem != 0 || m_photoStyle == qvsThumbnail || !UseSystemImageLists()) return;
    auto* photo = dynamic_cast<TKQPhotoItem*>(item);
    if (!photo) return;
    // The icon indexes have a meaning only in the desktop's lists, so they are used only while the
    // list on show is that very list.
    if (m_photoStyle == qvsIcon) {
        if (LargeImages() == SystemIconList(true)) info.Image = photo->m_largeIcon;
    } else if (SmallImages() == SystemIconList(false)) {
        info.Image = photo->SmallImageIndex();
    }
}

void TKQCustomPhotoView::QueueThumb(TKQPhotoItem* item) {
    if (!item) return;
    // This must come before the early returns. An item already tried in this generation still has
    // to report its busy file, or Paint would stop the retry timer.
    if (item->m_inUse) m_inUseShown = true;
    if (item->m_builtGeneration == m_generation || !NeedsThumbnail(item)) return;
    const bool thumbnails = m_photoStyle == qvsThumbnail;
    if (thumbnails && !m_thumbImages) return;
    if (thumbnails && !item->Graphic() && !item->FileName().isEmpty()) {
        // Repaints while the thread is still working would otherwise queue the same file again.
        if (item->m_requestedGeneration == m_generation) return;
        item->m_requestedGeneration = m_generation;
        const TSize area = PictureArea();
        // The request carries the id, not a pointer, since the item may be gone when the result
        // arrives. Path, size and quality are compared with the current state in ThumbDecoded.
        Items()->QueueFile(
            TThumbRequest{item->Id(), item->FileName(), QSize(area.cx, area.cy), m_thumbQuality});
        return;
    }
    // Pictures in memory and desktop icons are drawn here, soon after the paint that asked.
    if (std::find(m_pending.begin(), m_pending.end(), item->Id()) == m_pending.end())
        m_pending.push_back(item->Id());
    if (m_pendingPosted) return;
    m_pendingPosted = true;
    // The zero delay moves the building out of the paint, and one posted call serves all items
    // queued until it runs. With the view as context, Qt drops the call if the view is destroyed
    // first.
    QTimer::singleShot(0, this, [this] { BuildPendingThumbs(); });
}

// ---- building on the main thread

void TKQCustomPhotoView::AdvanceGeneration() {
    ++m_generation;
}

void TKQCustomPhotoView::SetRetryInterval(int milliseconds) {
    // An interval of 0 would make the timer fire on every pass of the event loop.
    m_retryTimer->setInterval(std::max(1, milliseconds));
}

bool TKQCustomPhotoView::RetryPending() const {
    return m_retryTimer->isActive();
}

void TKQCustomPhotoView::RetryDueThumbs() {
    AdvanceGeneration();
    // The repaint makes the visible items ask again, and the new generation lets QueueThumb accept
    // them.
    Invalidate();
}

void TKQCustomPhotoView::BuildPendingThumbs() {
    m_pendingPosted = false;
    std::vector<int> pending;
    // The flag is cleared and the list taken over before any building, so requests made by a
    // handler during the loop go into a fresh list with its own posted call and cannot disturb the
    // iteration.
    pending.swap(m_pending);
    // The newest request first.
    for (auto id = pending.rbegin(); id != pending.rend(); ++id) {
        TKQPhotoItem* item = Items()->ItemById(*id);
        // The item may have been deleted, or have become up to date, since it was queued.
        if (!item || !NeedsThumbnail(item)) continue;
        QElapsedTimer timer;
        timer.start();
        if (m_photoStyle == qvsThumbnail) {
            BuildGraphic(item);
        } else {
            BuildIcon(item);
        }
        FinishBuild(item, timer.elapsed() > kSlowBuild.count());
    }
    ThumbsDrained();
}

void TKQCustomPhotoView::BuildIcon(TKQPhotoItem* item) {
    item->m_builtGeneration = m_generation;
    const int small = GetFileSysIconIndex(item->FileName(), false);
    item->m_largeIcon = GetFileSysIconIndex(item->FileName(), true);
    // A file without an icon index stays marked and is tried again in a later generation, not in
    // this one.
    item->SetNeedsRebuild(small == -1);
    item->SetSmallImageIndex(small);
}

void TKQCustomPhotoView::BuildGraphic(TKQPhotoItem* item) {
    // Set before anything can raise, so a failed attempt is not repeated within the same
    // generation.
    item->m_builtGeneration = m_generation;
    if (!m_thumbImages) return;
    try {
        // The stock entries are drawn in m_box too and would overwrite the item's picture if they
        // were made later.
        EnsureStockImages();
        bool defaultDraw = true;
        const TRect rect = PrepareCell(item, defaultDraw);
        // When the handler clears defaultDraw, its own drawing counts as a finished thumbnail.
        const bool built = defaultDraw ? DrawPicture(item->Graphic(), rect) : true;
        AfterBuild(item, rect);
        item->SetBuilt(built);
        StoreThumb(item);
        item->SetNeedsRebuild(item->ImageIndex() == -1);
    } catch (const std::exception&) {
        ShowBuildError(item);
    }
}

// A build that raised shows the error entry and is not tried again.
void TKQCustomPhotoView::ShowBuildError(TKQPhotoItem* item) {
    item->SetNeedsRebuild(false);
    item->SetBuilt(false);
    EnsureStockImages();
    item->SetImageIndexDirect(kErrorEntry);
}

void TKQCustomPhotoView::ThumbDecoded(const TThumbResult& result) {
    TKQPhotoItem* item = Items()->ItemById(result.request.id);
    if (!item || m_photoStyle != qvsThumbnail || !m_thumbImages) return;
    const TSize area = PictureArea();
    // A request made before the item or the view changed: it is asked for again.
    if (result.request.path != item->FileName() || item->Graphic() ||
        result.request.size != QSize(area.cx, area.cy) ||
        result.request.quality != m_thumbQuality) {
        // The generation starts at 1 and only goes up, so 0 never matches it and the item can be
        // requested again at once.
        item->m_requestedGeneration = 0;
        const int index = Items()->IndexOf(item);
        if (index >= 0) InvalidateItem(index);
        return;
    }
    item->m_builtGeneration = m_generation;
    item->m_inUse = result.status == TThumbStatus::InUse;
    try {
        // The stock entries are drawn in the same box: before the item's picture.
        EnsureStockImages();
        switch (result.status) {
            case TThumbStatus::Missing:
                item->SetLoadError(true);
                item->SetBuilt(false);
                break;
            case TThumbStatus::InUse:
                m_inUseShown = true;
                // Starting a running timer would restart its interval, so a steady flow of busy
                // files could keep putting off the retry.
                if (!m_retryTimer->isActive()) m_retryTimer->start();
                break;
            case TThumbStatus::Decoded:
            case TThumbStatus::Refused: {
                bool defaultDraw = true;
                const TRect rect = PrepareCell(item, defaultDraw);
                bool built = false;
                item->SetLoadError(false);
                // If the handler cleared defaultDraw, neither branch runs and built stays false.
                // What it drew is stored all the same, and the file item can be due again in the
                // next generation.
                if (defaultDraw && result.status == TThumbStatus::Decoded) {
                    DrawDecoded(result.picture, rect);
                    built = true;
                } else if (defaultDraw) {
                    TIconEx icon;
                    // The icon is asked for at the longer side, so a 72 x 52 area requests 72, and
                    // DrawPicture then fits it into the rectangle.
                    if (ExtractShellIcon(item->FileName(),
                                         std::max(RectWidth(rect), RectHeight(rect)), icon)) {
                        built = DrawPicture(&icon, rect);
                    } else {
                        item->SetLoadError(true);
                    }
                }
                AfterBuild(item, rect);
                item->SetBuilt(built);
                // After a load error the box is not stored; the item is pointed to the shared
                // error entry below.
                if (!item->LoadError()) StoreThumb(item);
                break;
            }
        }
        if (item->LoadError()) {
            EnsureStockImages();
            item->SetImageIndexDirect(kErrorEntry);
        }
        // An item that still has no entry, such as a file in use at its first decoding, stays
        // marked for the next generation.
        item->SetNeedsRebuild(item->ImageIndex() == -1);
    } catch (const std::exception&) {
        ShowBuildError(item);
    }
    FinishBuild(item, result.buildTime > kSlowBuild);
}

// The view repaints after a slow item at once, else after each line of items.
void TKQCustomPhotoView::FinishBuild(TKQPhotoItem* item, bool slow) {
    if (slow) {
        m_builtInBatch = 0;
        const int index = Items()->IndexOf(item);
        if (index >= 0 && RedrawEnabled()) InvalidateItem(index);
        return;
    }
    // With five items per line, four quick builds only count up and the fifth repaints the view.
    if (++m_builtInBatch < GetItemsPerLine()) return;
    m_builtInBatch = 0;
    Invalidate();
}

void TKQCustomPhotoView::ThumbsDrained() {
    m_builtInBatch = 0;
    // Shows the rest of an unfinished line: of 12 quick builds at five per line, the last two have
    // had no repaint yet.
    Invalidate();
}

TRect TKQCustomPhotoView::PrepareCell(TKQPhotoItem* item, bool& defaultDraw) {
    TCanvas* canvas = m_box->Canvas();
    const TSize box = GetThumbSize();
    TRect rect = Rect(0, 0, box.cx, box.cy);
    canvas->Brush().SetColor(Color());
    canvas->Brush().SetStyle(bsSolid);
    defaultDraw = true;
    if (m_thumbBorder) {
        canvas->Pen().SetColor(m_thumbBorderColor);
        canvas->Pen().SetStyle(psSolid);
        canvas->Pen().SetWidth(1);
        // Rectangle fills the inside with the brush as well as drawing the frame, so it also wipes
        // the previous thumbnail from the shared box.
        canvas->Rectangle(rect);
        rect = Rect(rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1);
    } else {
        canvas->FillRect(rect);
    }
    if (OnBeforeBuildThumb) OnBeforeBuildThumb(item, canvas, rect, defaultDraw);
    // The margins come off after the handler, which may have changed the rectangle. An unchanged
    // 82 x 62 box with a border and margins of 4 gives (5, 5, 77, 57).
    return Rect(rect.left + m_iconMargins->Left(), rect.top + m_iconMargins->Top(),
                rect.right - m_iconMargins->Right(), rect.bottom - m_iconMargins->Bottom());
}

bool TKQCustomPhotoView::DrawPicture(TGraphic* picture, const TRect& rect) {
    if (!picture || picture->Empty() || RectWidth(rect) <= 0 || RectHeight(rect) <= 0) return false;
    try {
        TGraphic* drawn = picture;
        // Declared outside the inner blocks because drawn may point to it until StretchDraw has
        // finished.
        std::unique_ptr<TGraphic> reduced;
        if (auto* gp = dynamic_cast<TGPGraphic*>(picture)) {
            gp->SetInterpolation(InterpolationMode(m_thumbQuality));
            // The test relies on the order of the enum: 320 x 240 and custom boxes are drawn from
            // the full picture. The reduced copy is used only when the picture exceeds the
            // rectangle both ways, and a null copy falls back to the picture itself.
            if (m_thumbnailSize <= ts160x120 && RectWidth(rect) < gp->Width() &&
                RectHeight(rect) < gp->Height()) {
                reduced.reset(gp->Thumbnail(RectWidth(rect), RectHeight(rect)));
                if (reduced) {
                    static_cast<TGPGraphic*>(reduced.get())
                        ->SetInterpolation(InterpolationMode(m_thumbQuality));
                    drawn = reduced.get();
                }
            }
        }
        TRect placed;
        FitRect(rect, drawn->Width(), drawn->Height(), placed, true, true, false);
        m_box->Canvas()->StretchDraw(placed, drawn);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void TKQCustomPhotoView::DrawDecoded(const QImage& picture, const TRect& rect) {
    if (picture.isNull() || RectWidth(rect) <= 0 || RectHeight(rect) <= 0) return;
    TRect placed;
    FitRect(rect, picture.width(), picture.height(), placed, true, true, false);
    const QSize size(RectWidth(placed), RectHeight(placed));
    // The placed rectangle already has the picture's proportions, so scaling may ignore the aspect
    // ratio. A picture that already fits is not resampled.
    const QImage fitted = size == picture.size() ? picture
                                                 : picture.scaled(size, Qt::IgnoreAspectRatio,
                                                                  Qt::SmoothTransformation);
    // ComposeOver expects straight alpha in 32-bit pixels, whatever format the decoded picture
    // has.
    ComposeOver(*m_box, fitted.convertToFormat(QImage::Format_ARGB32), placed.left, placed.top);
}

void TKQCustomPhotoView::AfterBuild(TKQPhotoItem* item, const TRect& rect) {
    if (OnAfterBuildThumb) OnAfterBuildThumb(item, m_box->Canvas(), rect);
}

void TKQCustomPhotoView::StoreThumb(TKQPhotoItem* item) {
    if (!m_thumbImages) return;
    try {
        MakeOpaque(*m_box);
        const int index = item->ImageIndex();
        // Replacing a stock entry would change the picture of every item that shows it, and an
        // index past the end is left from an earlier list. Both cases get a new entry.
        if (index < kFirstThumbEntry || index >= m_thumbImages->Count()) {
            const int added = m_thumbImages->Add(m_box.get());
            if (added >= 0) item->SetImageIndexDirect(added);
        } else {
            m_thumbImages->Replace(index, m_box.get());
        }
    } catch (const std::exception&) {
        item->SetImageIndexDirect(kErrorEntry);
    }
}

// ---- window, size, showing

void TKQCustomPhotoView::CreateWnd() {
    TKQCustomListView::CreateWnd();
    UpdateThumbStyles();
    if (m_acceptDropFiles) DragAcceptFiles(Handle(), true);
}

void TKQCustomPhotoView::DestroyWnd() {
    // The thread is stopped while the window still exists, before the base class takes it down.
    Items()->StopThread();
    TKQCustomListView::DestroyWnd();
}

void TKQCustomPhotoView::Resize() {
    TKQCustomListView::Resize();
    AdvanceGeneration();
}

// A scroll since the last paint starts a new generation; the retry timer stops once no file in
// use was painted.
void TKQCustomPhotoView::Paint() {
    if (ViewOrigin() != m_paintedOrigin) {
        m_paintedOrigin = ViewOrigin();
        AdvanceGeneration();
    }
    // Cleared before the base paints, so that only items asked for in this paint can set it again
    // through QueueThumb.
    m_inUseShown = false;
    TKQCustomListView::Paint();
    if (!m_inUseShown) m_retryTimer->stop();
}

void TKQCustomPhotoView::CMVisibleChanged(TMessage& message) {
    // The base handles the message first, so the event sees the new state. The qualified call
    // keeps the message from coming back to this handler.
    TKQCustomListView::Dispatch(message);
    if (OnShowHide) OnShowHide(this);
}

void TKQCustomPhotoView::CMShowingChanged(TMessage& message) {
    TKQCustomListView::Dispatch(message);
    // Items that are still due may be tried again once the view is shown.
    AdvanceGeneration();
}

void RegisterKQPhotoView() {
    RegisterClasses(
        {ClassOf<TKQCustomPhotoView>(), ClassOf<TKQPhotoView>(), ClassOf<TKQPhotoList>()});
}
