// The list view's item side: TKQListItem (one item: caption, images, state, sub-items, check box),
// TSubItems (its further texts, one image index each), TKQListItems (the owning item list with its
// update brackets, moves and the "ItemData"/"Data" form-file streams), the groups, work areas,
// icon options and the action link that adds items for an action.
//
// Items live in the list's vector; an item keeps a hint of its index, checked and mended on every
// lookup, so Index() is cheap while nothing moves. State (selected, focused, cut, drop-highlight)
// is the item's own; the view is told of every change.
#pragma once

#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "kqcontrols/KQListView.h"
#include "vcl/Collection.h"
#include "vcl/Filer.h"
#include "vcl/Strings.h"

class TKQListItem;
class TKQListItems;

// The texts after an item's caption (the report view's further columns), each with an image
// index (-1 when added or inserted).
class TSubItems : public TStrings {
    Q_GADGET
public:
    explicit TSubItems(TKQListItem* owner) : m_owner(owner) {}

    std::int32_t Count() const override { return std::int32_t(m_items.size()); }
    QString Get(std::int32_t index) const override;
    // A changed text repaints the item (while the view draws) and refits an automatic column.
    void Put(std::int32_t index, const QString& text) override;
    TObject* GetObject(std::int32_t index) const override;
    void PutObject(std::int32_t index, TObject* object) override;
    void Insert(std::int32_t index, const QString& text) override;
    void Delete(std::int32_t index) override;
    void Clear() override;
    std::int32_t Add(const QString& text) override;

    int ImageIndex(std::int32_t index) const;
    void SetImageIndex(std::int32_t index, int value);

    void Assign(const TPersistent* source) override;

private:
    struct Entry {
        QString Text;
        TObject* Object = nullptr;
        int Image = -1;
    };
    void CheckIndex(std::int32_t index, bool allowEnd = false) const;
    void Changed(std::int32_t index);

    TKQListItem* m_owner;
    std::vector<Entry> m_items;
};

class TKQListItem : public TPersistent {
public:
    explicit TKQListItem(TKQListItems* owner);
    ~TKQListItem() override;

    TKQListItems* Owner() const { return m_owner; }
    TKQCustomListView* ListView() const;
    TSubItems* SubItems() const { return m_subItems.get(); }

    QString Caption() const { return m_caption; }
    void SetCaption(const QString& value);
    // An integer the owner attaches (stored in form files).
    qintptr Data() const { return m_data; }
    void SetData(qintptr value);
    int ImageIndex() const { return m_imageIndex.load(std::memory_order_acquire); }
    void SetImageIndex(int value) { SetImage(0, value); }
    // Exchanges the image index atomically without telling the view (for other threads).
    int SetImageIndexDirect(int value) { return m_imageIndex.exchange(value); }
    // Shown instead of ImageIndex in every style but vsIcon when not -1.
    int SmallImageIndex() const { return m_smallImageIndex; }
    void SetSmallImageIndex(int value) { SetImage(3, value); }
    int OverlayIndex() const { return m_overlayIndex; }
    void SetOverlayIndex(int value) { SetImage(1, value); }
    int StateIndex() const { return GetStateIndex(); }
    void SetStateIndex(int value) { SetImage(2, value); }
    // Sets one of the four images: 0 ImageIndex, 1 OverlayIndex, 2 StateIndex, 3 SmallImageIndex;
    // a change repaints the item while the view draws.
    void SetImage(int kind, int value);
    int Indent() const { return m_indent; }
    void SetIndent(int value);
    int GroupID() const { return m_groupID; }
    void SetGroupID(int value);
    bool Checked() const { return m_checked; }
    void SetChecked(bool value);
    // Whether the item shows its check box (check boxes drawn without StateImages).
    bool ShowCheckBox() const { return m_showCheckBox; }
    void SetShowCheckBox(bool value);
    std::uint32_t Reserved() const { return m_reserved; }
    void SetReserved(std::uint32_t value) { m_reserved = value; }

    // State bits.
    bool GetState(TItemStateFlag state) const { return (m_state & state) != 0; }
    void SetState(TItemStateFlag state, bool value);
    TItemStates States() const { return m_state; }
    bool Selected() const { return GetState(isSelected); }
    void SetSelected(bool value) { SetState(isSelected, value); }
    bool Focused() const { return GetState(isFocused); }
    void SetFocused(bool value) { SetState(isFocused, value); }
    bool Cut() const { return GetState(isCut); }
    void SetCut(bool value) { SetState(isCut, value); }
    bool DropTarget() const { return GetState(isDropHilited); }
    void SetDropTarget(bool value) { SetState(isDropHilited, value); }

    int Index() const { return GetIndex(); }
    // The index an item had when last inserted or found.
    int IndexHint() const { return m_indexHint; }
    void Delete();
    void MakeVisible(bool partialOK);
    void Update();
    bool EditCaption();
    void CancelEdit();

    virtual int GetStateIndex() const { return m_stateIndex; }
    virtual int GetIndex() const;
    // The item's rectangle of that kind in the view's client coordinates; empty without a view.
    virtual TRect DisplayRect(TDisplayCode code) const;

    // Copies caption, data, images, indent, sub-items, check state and group from another item.
    void Assign(const TPersistent* source) override;

private:
    friend class TKQListItems;
    friend class TSubItems;
    friend class TKQCustomListView;
    void Redraw() const;

    TKQListItems* m_owner;
    std::unique_ptr<TSubItems> m_subItems;
    QString m_caption;
    qintptr m_data = 0;
    std::atomic<int> m_imageIndex{-1};
    int m_smallImageIndex = -1;
    int m_overlayIndex = -1;
    int m_stateIndex = -1;
    int m_indent = 0;
    int m_groupID = 0;
    bool m_checked = false;
    bool m_showCheckBox = true;
    std::uint32_t m_reserved = 0;
    TItemStates m_state = 0;
    mutable int m_indexHint = -1;
};

class TKQListItems : public TPersistent {
    Q_GADGET
public:
    explicit TKQListItems(TKQCustomListView* owner);
    ~TKQListItems() override;

    TKQCustomListView* Owner() const { return m_owner; }
    virtual int GetCount() const { return int(m_items.size()); }
    int Count() const { return GetCount(); }
    // No effect outside owner data.
    virtual void SyncCount() {}
    // The item at the index; null for -1 or outside the list.
    virtual TKQListItem* GetItem(int index) const;
    TKQListItem* operator[](int index) const { return GetItem(index); }

    TKQListItem* Add();
    TKQListItem* Insert(int index);
    TKQListItem* AddItem(TKQListItem* item, int index = -1);
    void Delete(int index);
    virtual void Clear();
    // Takes the item out without freeing it and answers it.
    TKQListItem* Extract(TKQListItem* item);
    int IndexOf(const TKQListItem* item) const;

    // Moves the item at `from` to `to` (events quiet). The item object itself moves, so
    // whoever holds it (or its place in a queue) keeps a live item.
    void Move(int from, int to);
    // Moves the selected items, in their order, before the item at `to` once they are taken
    // out; -1 or past the end appends. They stay selected.
    void MoveSelected(int to);
    bool Moving() const { return m_moving; }

    // The full bracket: sorting paused, automatic column widths kept aside, drawing off; the
    // last EndUpdate puts everything back and repaints once.
    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return m_updateCount; }
    // The light bracket: drawing off and back on.
    void BeginLightUpdate();
    void EndLightUpdate();

    void Assign(const TPersistent* source) override;

    // The form-file streams.
    void ReadItemData(TStream* stream);
    void WriteItemData(TStream* stream);
    void ReadLegacyData(TStream* stream);

    // The items in order (for the view's layout and painting).
    const std::vector<TKQListItem*>& List() const { return m_items; }
    // Re-orders the items by the comparison (stable).
    void SortBy(const std::function<bool(TKQListItem*, TKQListItem*)>& less);

protected:
    void DefineProperties(TFiler* filer) override;

private:
    friend class TKQListItem;
    void Remove(TKQListItem* item, bool notify);

    TKQCustomListView* m_owner;
    std::vector<TKQListItem*> m_items;
    int m_updateCount = 0;
    int m_lightUpdateCount = 0;
    bool m_moving = false;
    TSortType m_savedSortType = stNone;
    std::vector<int> m_savedWidths;
};

// One group of the view (stored; the view shows no groups).
class TKQListGroup : public TCollectionItem {
    Q_GADGET
    Q_PROPERTY(QString Header MEMBER Header)
    Q_PROPERTY(QString Footer MEMBER Footer)
    Q_PROPERTY(int GroupID READ GroupID WRITE SetGroupID)
    Q_PROPERTY(int State MEMBER State)
    Q_PROPERTY(int HeaderAlign MEMBER HeaderAlign)
    Q_PROPERTY(int FooterAlign MEMBER FooterAlign)
    Q_PROPERTY(QString Subtitle MEMBER Subtitle)
    Q_PROPERTY(QString Task MEMBER Task)
    Q_PROPERTY(QString TopDescription MEMBER TopDescription)
    Q_PROPERTY(QString BottomDescription MEMBER BottomDescription)
    Q_PROPERTY(int TitleImage MEMBER TitleImage)
    Q_PROPERTY(int ExtendedImage MEMBER ExtendedImage)
    Q_PROPERTY(QString SubsetTitle MEMBER SubsetTitle)
public:
    // The group states (bits of State).
    enum : int {
        lgsNormal = 1 << 0,
        lgsHidden = 1 << 1,
        lgsCollapsed = 1 << 2,
        lgsNoHeader = 1 << 3,
        lgsCollapsible = 1 << 4,
        lgsFocused = 1 << 5,
        lgsSelected = 1 << 6,
        lgsSubseted = 1 << 7,
        lgsSubSetLinkFocused = 1 << 8,
    };
    // Takes the smallest non-negative id no other group of the collection has.
    explicit TKQListGroup(TCollection* collection);
    int GroupID() const { return m_groupID; }
    // An id another group has is refused (kept as it was).
    void SetGroupID(int value);
    void Assign(const TPersistent* source) override;

    QString Header, Footer, Subtitle, Task, TopDescription, BottomDescription, SubsetTitle;
    int State = lgsNormal;
    int HeaderAlign = 0;
    int FooterAlign = 0;
    int TitleImage = -1;
    int ExtendedImage = -1;

private:
    int m_groupID = -1;
};

class TKQListGroups : public TCollection {
    Q_GADGET
public:
    explicit TKQListGroups(TKQCustomListView* owner)
        : TCollection(CollectionItemClass<TKQListGroup>()), m_owner(owner) {}
    TKQListGroup* Add() { return static_cast<TKQListGroup*>(TCollection::Add()); }
    TKQListGroup* Items(int index) const {
        return static_cast<TKQListGroup*>(TCollection::Items(index));
    }
    TKQListGroup* FindGroup(int groupID) const;
    TPersistent* GetOwner() const override;

private:
    TKQCustomListView* m_owner;
};

// A rectangle of the view items may be placed in (stored only).
class TKQWorkArea : public TCollectionItem {
    Q_GADGET
    Q_PROPERTY(QString DisplayName MEMBER DisplayName)
    Q_PROPERTY(TColor Color MEMBER Color)
public:
    explicit TKQWorkArea(TCollection* collection) : TCollectionItem(collection) {}
    void Assign(const TPersistent* source) override;
    TRect Rect{0, 0, 0, 0};
    QString DisplayName;
    TColor Color = clWindowText;
};

class TKQWorkAreas : public TCollection {
    Q_GADGET
public:
    TKQWorkAreas() : TCollection(CollectionItemClass<TKQWorkArea>()) {}
    TKQWorkArea* Add() { return static_cast<TKQWorkArea*>(TCollection::Add()); }
    TKQWorkArea* Items(int index) const {
        return static_cast<TKQWorkArea*>(TCollection::Items(index));
    }
};

// How the icon styles place items; every change lays the view out again.
class TKQIconOptions : public TPersistent {
    Q_GADGET
    Q_PROPERTY(KQListViews::TIconArrangement Arrangement READ Arrangement WRITE SetArrangement)
    Q_PROPERTY(bool AutoArrange READ AutoArrange WRITE SetAutoArrange)
    Q_PROPERTY(bool WrapText READ WrapText WRITE SetWrapText)
public:
    explicit TKQIconOptions(TKQCustomListView* owner) : m_owner(owner) {}
    TIconArrangement Arrangement() const { return m_arrangement; }
    void SetArrangement(TIconArrangement value);
    bool AutoArrange() const { return m_autoArrange; }
    void SetAutoArrange(bool value);
    bool WrapText() const { return m_wrapText; }
    void SetWrapText(bool value);
    void Assign(const TPersistent* source) override;
    TPublishedObject Published() override;

private:
    void Changed();
    TKQCustomListView* m_owner;
    TIconArrangement m_arrangement = iaTop;
    bool m_autoArrange = false;
    bool m_wrapText = true;
};

// Links an action to a list view: adds items for it and hands its images to the view.
class TKQListViewActionLink {
public:
    explicit TKQListViewActionLink(TKQCustomListView* view) : m_view(view) {}
    TKQListItem* AddItem(const QString& caption, int imageIndex, qintptr data);
    // Adds a copy of another list's item (caption, image, data).
    TKQListItem* AddItem(const TKQListItem* item);
    // Sets the view's SmallImages.
    void SetImages(TCustomImageList* images);

private:
    TKQCustomListView* m_view;
};
