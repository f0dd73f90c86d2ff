// The photo view's items: TKQPhotoItem (a list item that names an image file or carries a
// picture, with the file's size, date and attributes and the state of its thumbnail) and
// TKQPhotoList (the view's item list: adds files, keeps every item findable by its id, and owns
// the thumbnail thread).
//
// The thread decodes files only; everything it hands back is drawn and stored on the main thread
// by the view. It knows the items by id, never by address: a result whose item has gone (deleted,
// or the list cleared) finds no item and is dropped.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "kqcontrols/KQListItems.h"
#include "kqcontrols/KQThumbThread.h"
#include "vcl/DateTime.h"

class TKQCustomPhotoView;
class TKQPhotoList;

class TKQPhotoItem : public TKQListItem {
public:
    explicit TKQPhotoItem(TKQListItems* owner);
    ~TKQPhotoItem() override;

    // The item's number for the thumbnail thread: unique in the process, never reused.
    int Id() const { return m_id; }

    // A value the owner attaches (the media editor keeps its clip's number here).
    std::int64_t UserData() const { return m_userData; }
    void SetUserData(std::int64_t value) { m_userData = value; }
    // A picture shown instead of a file, owned by the item. Setting one frees the previous copy
    // and keeps a new picture of the same class assigned from `value` (none for null or empty).
    TGraphic* Graphic() const { return m_graphic.get(); }
    void SetGraphic(TGraphic* value);
    // The image file; setting it also sets Ext. Compared exactly: paths differing only in case
    // are different files here.
    QString FileName() const { return m_fileName; }
    void SetFileName(const QString& value);
    // The file name's extension in lower case, without the dot (empty when it has none).
    QString Ext() const { return m_ext; }
    // The file's size, last write time (local) and attributes, read by ReadFileInfo.
    std::int64_t FileSize() const { return m_fileSize; }
    TDateTime FileDate() const { return m_fileDate; }
    std::uint16_t Attributes() const { return m_attributes; }
    // Reads size, date and attributes of FileName; false (nothing changed) when the path is
    // empty or names nothing.
    bool ReadFileInfo();

    // The thumbnail must be built again.
    bool NeedsRebuild() const { return m_needsRebuild; }
    void SetNeedsRebuild(bool value) { m_needsRebuild = value; }
    // The last build drew the picture.
    bool Built() const { return m_built; }
    void SetBuilt(bool value) { m_built = value; }
    // The picture could not be loaded: the item shows the error picture.
    bool LoadError() const { return m_loadError; }
    void SetLoadError(bool value) { m_loadError = value; }

    // Copies the photo fields as well as the list item's when `source` is a photo item.
    void Assign(const TPersistent* source) override;

private:
    friend class TKQCustomPhotoView;
    friend class TKQPhotoList;
    TKQPhotoList* m_list = nullptr;
    int m_id = 0;
    std::int64_t m_userData = 0;
    std::unique_ptr<TGraphic> m_graphic;
    QString m_fileName;
    QString m_ext;
    std::int64_t m_fileSize = 0;
    TDateTime m_fileDate = 0;
    std::uint16_t m_attributes = 0;
    bool m_needsRebuild = false;
    bool m_built = false;
    bool m_loadError = false;
    // The display generation of the view in which the item was last built (0: never): an item
    // built in the current generation is not asked for again until the generation moves on.
    std::uint64_t m_builtGeneration = 0;
    // The generation in which the item's picture was last asked of the thumbnail thread: until
    // the answer arrives (or the generation moves on) it is not asked for again, even between
    // the thread's finishing it and the view's receiving it.
    std::uint64_t m_requestedGeneration = 0;
    // A file found in use at its last build.
    bool m_inUse = false;
    // The file's entry in the large system icon list (the icon style), -1 when not looked up.
    int m_largeIcon = -1;
};

class TKQPhotoList : public TKQListItems {
    Q_GADGET
public:
    explicit TKQPhotoList(TKQCustomPhotoView* view);
    ~TKQPhotoList() override;

    TKQCustomPhotoView* View() const { return m_view; }
    TKQPhotoItem* GetItem(int index) const override;
    TKQPhotoItem* operator[](int index) const { return GetItem(index); }

    // Adds an empty photo item.
    TKQPhotoItem* Add();
    // Adds an item for the file: Caption = the name after the last "/", FileName = the path,
    // and the file's size, date and attributes when it exists.
    TKQPhotoItem* AddFile(const QString& path);
    // Stops the thread, deletes every thumbnail but the error and the empty entries, and
    // removes all items.
    void Clear() override;

    // The item with the id; null when it has gone.
    TKQPhotoItem* ItemById(int id) const;

    // Hands the item's file to the thread (made when there is none).
    void QueueFile(const TThumbRequest& request);
    // Ends the thread and waits for it; nothing it built is delivered afterwards.
    void StopThread();
    bool ThreadRunning() const { return m_thread != nullptr; }
    // The decoder the threads use, handed by the view's owner (without one every file shows its
    // shell icon), and their clock (tests give their own; null restores the real one). Takes
    // effect for the next thread.
    void SetDecoder(TThumbDecoder decoder);
    void SetClock(std::shared_ptr<TThumbClock> clock) { m_clock = std::move(clock); }

private:
    friend class TKQPhotoItem;
    // OnTerminate of a thread that ended itself: forgotten when it is still the list's.
    void ThreadTerminated(TObject* sender);

    TKQCustomPhotoView* m_view;
    std::unordered_map<int, TKQPhotoItem*> m_byId;
    TThumbThread* m_thread = nullptr;
    TThumbDecoder m_decoder;
    std::shared_ptr<TThumbClock> m_clock;
};
