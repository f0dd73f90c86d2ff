/*
 * Keeps a photo view's items and feeds their files to a background thumbnail thread. An item
 * enters its list's id map when constructed and leaves it when destroyed, so a late result can be
 * looked up through ItemById without touching a dead item. QueueFile starts a thread when none
 * accepts the request; StopThread must run before the thumbnails, items or list that its results
 * rely on are torn down.
 */
#include "kqcontrols/KQPhotoItems.h"

#include <QDateTime>
#include <QFileInfo>

#include <atomic>
#include <utility>

#include "kqcontrols/KQPhotoView.h"

namespace {

// File attribute bits as the items report them.
constexpr std::uint16_t kAttributeReadOnly = 0x01;
constexpr std::uint16_t kAttributeHidden = 0x02;
constexpr std::uint16_t kAttributeDirectory = 0x10;
constexpr std::uint16_t kAttributeArchive = 0x20;

constexpr qint64 kMillisecondsPerDay = 24 * 60 * 60 * 1000;

int NewItemId() {
    static std::atomic<int> last{0};
    return ++last;
}

TDateTime ToDateTime(const QDateTime& local) {
    // Day 0 is 30 December 1899 and the time is a fraction of a day: 1 January 1900, 06:00 gives 2
    // + 21600000 / 86400000 = 2.25.
    static const QDate origin(1899, 12, 30);
    return double(origin.daysTo(local.date())) +
           double(local.time().msecsSinceStartOfDay()) / double(kMillisecondsPerDay);
}

}  // namespace

// ---- TKQPhotoItem

TKQPhotoItem::TKQPhotoItem(TKQListItems* owner)
    : TKQListItem(owner), m_list(dynamic_cast<TKQPhotoList*>(owner)), m_id(NewItemId()) {
    if (m_list) m_list->m_byId.emplace(m_id, this);
}

TKQPhotoItem::~TKQPhotoItem() {
    // The list is null when the owner is no photo list, or when the list's destructor has already
    // detached the item.
    if (!m_list) return;
    m_list->m_byId.erase(m_id);
    if (m_list->m_thread) m_list->m_thread->Remove(m_id);
}

void TKQPhotoItem::SetGraphic(TGraphic* value) {
    m_graphic.reset();
    if (!value || value->Empty()) return;
    // The copy is held locally until Assign succeeds; if that throws, the item is left without a
    // picture.
    std::unique_ptr<TGraphic> copy(value->GraphicClass()());
    copy->Assign(value);
    m_graphic = std::move(copy);
}

void TKQPhotoItem::SetFileName(const QString& value) {
    if (m_fileName == value) return;
    m_fileName = value;
    const QString name = value.mid(value.lastIndexOf(u'/') + 1);
    // The dot is sought in the name alone, so one in a folder does not count: "/a.b/readme" gives
    // no extension, "/a/x.1.JPG" gives "jpg".
    const qsizetype dot = name.lastIndexOf(u'.');
    m_ext = dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

bool TKQPhotoItem::ReadFileInfo() {
    if (m_fileName.isEmpty()) return false;
    const QFileInfo info(m_fileName);
    if (!info.exists()) return false;
    m_fileSize = info.isDir() ? 0 : info.size();
    m_fileDate = ToDateTime(info.lastModified().toLocalTime());
    // A hidden, read-only file gives 0x20 | 0x01 | 0x02 = 0x23; a plain writable folder gives
    // 0x10.
    std::uint16_t attributes = info.isDir() ? kAttributeDirectory : kAttributeArchive;
    if (!info.isWritable()) attributes |= kAttributeReadOnly;
    if (info.isHidden()) attributes |= kAttributeHidden;
    m_attributes = attributes;
    return true;
}

void TKQPhotoItem::Assign(const TPersistent* source) {
    TKQListItem::Assign(source);
    const auto* photo = dynamic_cast<const TKQPhotoItem*>(source);
    if (!photo) return;
    // The id, the list and the build generations are not copied, so the id map stays right.
    m_userData = photo->m_userData;
    SetGraphic(photo->m_graphic.get());
    m_fileName = photo->m_fileName;
    m_ext = photo->m_ext;
    m_fileSize = photo->m_fileSize;
    m_fileDate = photo->m_fileDate;
    m_attributes = photo->m_attributes;
    m_needsRebuild = photo->m_needsRebuild;
    m_built = photo->m_built;
    m_loadError = photo->m_loadError;
}

// ---- TKQPhotoList

TKQPhotoList::TKQPhotoList(TKQCustomPhotoView* view) : TKQListItems(view), m_view(view) {}

// The items outlive this part of the list (the base frees them): they forget it first.
TKQPhotoList::~TKQPhotoList() {
    StopThread();
    for (TKQListItem* item : List()) {
        // By the time the base frees the items, m_byId is already destroyed; a null list keeps
        // their destructors away from it.
        if (auto* photo = dynamic_cast<TKQPhotoItem*>(item)) photo->m_list = nullptr;
    }
}

TKQPhotoItem* TKQPhotoList::GetItem(int index) const {
    return dynamic_cast<TKQPhotoItem*>(TKQListItems::GetItem(index));
}

TKQPhotoItem* TKQPhotoList::Add() {
    if (Count() == 0) m_view->EnsureStockImages();
    return dynamic_cast<TKQPhotoItem*>(TKQListItems::Add());
}

TKQPhotoItem* TKQPhotoList::AddFile(const QString& path) {
    auto* item = new TKQPhotoItem(this);
    item->SetCaption(path.mid(path.lastIndexOf(u'/') + 1));
    item->SetFileName(path);
    // The result is ignored: a missing file still gets an item, with size and date 0.
    item->ReadFileInfo();
    if (Count() == 0) m_view->EnsureStockImages();
    AddItem(item);
    return item;
}

void TKQPhotoList::Clear() {
    BeginUpdate();
    // The thread stops first, so no result can arrive for a thumbnail or item being deleted.
    StopThread();
    m_view->DropThumbEntries();
    TKQListItems::Clear();
    EndUpdate();
}

TKQPhotoItem* TKQPhotoList::ItemById(int id) const {
    const auto found = m_byId.find(id);
    return found == m_byId.end() ? nullptr : found->second;
}

void TKQPhotoList::QueueFile(const TThumbRequest& request) {
    if (m_thread && m_thread->Add(request)) return;
    // None yet, or it ended itself after its idle time: a new one.
    StopThread();
    auto* thread = new TThumbThread(
        m_decoder, [this](const TThumbResult& result) { m_view->ThumbDecoded(result); },
        [this] { m_view->ThumbsDrained(); }, m_clock);
    thread->SetFreeOnTerminate(true);
    thread->OnTerminate = TNotifyEvent(this, &TKQPhotoList::ThreadTerminated);
    m_thread = thread;
    m_thread->Add(request);
}

void TKQPhotoList::StopThread() {
    // The pointer is cleared before the thread is stopped, so ThreadTerminated no longer matches
    // it. Self-freeing is turned off because the thread is deleted here, and both would free it
    // twice.
    TThumbThread* thread = std::exchange(m_thread, nullptr);
    if (!thread) return;
    thread->SetFreeOnTerminate(false);
    thread->Stop();
    delete thread;
}

void TKQPhotoList::SetDecoder(TThumbDecoder decoder) {
    m_decoder = std::move(decoder);
}

void TKQPhotoList::ThreadTerminated(TObject* sender) {
    // A late notice from a replaced thread must not clear the pointer to its successor.
    if (sender == m_thread) m_thread = nullptr;
}
