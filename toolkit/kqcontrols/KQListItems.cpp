/*
 * Holds the items of a list view with their sub-items, plus its groups, work areas and icon
 * options, and saves and loads the items as a binary form property. Item setters store a value and
 * then have the view, reached through the item's list, redraw or sort. The list owns its item
 * objects, and each item caches its position as a hint that is checked before use. Bulk work is
 * bracketed by BeginUpdate and EndUpdate, which suspend sorting, automatic widths and painting.
 * Loading parses the whole stream into plain records first and creates items only after that.
 */
#include "kqcontrols/KQListItems.h"

#include <QByteArray>
#include <algorithm>
#include <limits>
#include <string>

#include "vcl/Exceptions.h"
#include "vcl/Stream.h"
#include "win/codepage.h"

namespace {

// The longest text an item record holds, in UTF-16 units.
constexpr std::size_t kMaxRecordText = 255;
// The fixed part of one item record.
constexpr int kRecordHeader = 31;

// Raised while a stream is still being parsed, so before RestoreItems has added anything; the
// readers have already emptied the list by then.
[[noreturn]] void RaiseDamaged() {
    throw EReadError(QStringLiteral("The list's item data are damaged"));
}

// The text as the record keeps it: at most 255 units, never half a surrogate pair.
QString RecordText(const QString& text) {
    const std::u16string_view units(reinterpret_cast<const char16_t*>(text.utf16()),
                                    std::size_t(text.size()));
    return text.left(qsizetype(win::CutLength(units, kMaxRecordText)));
}

// Writes the value's bytes as they lie in memory. Callers name T explicitly because it fixes the
// field's width in the record, whatever type the argument has.
template <class T>
void Put(TStream* stream, T value) {
    stream->WriteBuffer(&value, sizeof value);
}

template <class T>
T Take(TStream* stream) {
    T value{};
    stream->ReadBuffer(&value, sizeof value);
    return value;
}

std::int64_t Left(TStream* stream) {
    return stream->Size() - stream->Position();
}

// A length byte and that many UTF-16 units.
void PutText(TStream* stream, const QString& text) {
    const QString cut = RecordText(text);
    // The count fits one byte because RecordText stops at 255 units. "abc" is stored as the byte 3
    // and then 6 bytes of text.
    Put<std::uint8_t>(stream, std::uint8_t(cut.size()));
    stream->WriteBuffer(cut.utf16(), cut.size() * 2);
}

QString TakeText(TStream* stream) {
    const int length = Take<std::uint8_t>(stream);
    QString text(length, Qt::Uninitialized);
    stream->ReadBuffer(text.data(), std::int64_t(length) * 2);
    return text;
}

// A length byte and that many bytes of the ANSI code page.
QString TakeAnsiText(TStream* stream) {
    const int length = Take<std::uint8_t>(stream);
    std::string bytes(std::size_t(length), '\0');
    stream->ReadBuffer(bytes.data(), length);
    std::u16string text;
    // The code page is fixed at Windows-1252 and does not follow the system's, so the same stream
    // gives the same text on every machine.
    win::DecodeText("WINDOWS-1252", bytes, text);
    return QString::fromStdU16String(text);
}

// One item as a record holds it.
struct TItemRecord {
    std::int32_t ImageIndex = -1;
    std::int32_t StateIndex = -1;
    std::int32_t OverlayIndex = -1;
    std::int32_t GroupID = 0;
    std::uint32_t Reserved = 0;
    bool ShowCheckBox = true;
    bool Checked = false;
    std::int32_t DataTag = 0;
    QString Caption;
    std::vector<QString> SubItems;
    // Runs parallel to SubItems once TakeSubImages has filled it, and stays empty when the stream
    // has no image table.
    std::vector<int> SubImages;
};

// The 30 bytes of fields both layouts share; answers the sub-item count, checked against the
// bytes left (each sub-item takes at least one byte).
std::uint32_t TakeFields(TStream* stream, TItemRecord& record) {
    // The order and widths here must match what WriteItemData puts: six 4-byte fields, two flag
    // bytes and the 4-byte data value, 30 bytes together. The caption's length byte makes the 31
    // of kRecordHeader.
    record.ImageIndex = Take<std::int32_t>(stream);
    record.StateIndex = Take<std::int32_t>(stream);
    record.OverlayIndex = Take<std::int32_t>(stream);
    const auto subCount = Take<std::uint32_t>(stream);
    record.GroupID = Take<std::int32_t>(stream);
    record.Reserved = Take<std::uint32_t>(stream);
    record.ShowCheckBox = Take<std::uint8_t>(stream) != 0;
    record.Checked = Take<std::uint8_t>(stream) != 0;
    record.DataTag = Take<std::int32_t>(stream);
    // Checked before the caller loops over the count, so a damaged value cannot make it collect
    // sub-items the stream has no room for.
    if (subCount > std::uint64_t(Left(stream))) RaiseDamaged();
    return subCount;
}

// The sub-item image table after the records: 16 bits for every sub-item of every item.
void TakeSubImages(TStream* stream, std::vector<TItemRecord>& records) {
    std::int64_t total = 0;
    for (const TItemRecord& record : records) total += std::int64_t(record.SubItems.size());
    // The whole table must fit before any of it is read: 5 sub-items over all records need 10
    // bytes.
    if (total * 2 > Left(stream)) RaiseDamaged();
    for (TItemRecord& record : records) {
        for (std::size_t i = 0; i < record.SubItems.size(); ++i) {
            // Read as a signed value, so the -1 of a sub-item without an image comes back as -1
            // and not as 65535.
            record.SubImages.push_back(Take<std::int16_t>(stream));
        }
    }
}

// Adds the items the records describe, setting their fields in the order the records were
// written; a failure leaves the list empty.
void RestoreItems(TKQListItems& items, const std::vector<TItemRecord>& records) {
    // With a view attached this turns its sorting off, so setting captions and data below cannot
    // reorder items halfway through.
    items.BeginUpdate();
    try {
        for (const TItemRecord& record : records) {
            TKQListItem* item = items.Add();
            item->SetImageIndex(record.ImageIndex);
            item->SetOverlayIndex(record.OverlayIndex);
            item->SetStateIndex(record.StateIndex);
            item->SetGroupID(record.GroupID);
            item->SetReserved(record.Reserved);
            item->SetShowCheckBox(record.ShowCheckBox);
            item->SetChecked(record.Checked);
            item->SetData(record.DataTag);
            item->SetCaption(record.Caption);
            for (std::size_t i = 0; i < record.SubItems.size(); ++i) {
                item->SubItems()->Add(record.SubItems[i]);
                // Without an image table the sub-item keeps the image index -1 that Insert gave
                // it.
                if (i < record.SubImages.size()) {
                    item->SubItems()->SetImageIndex(int(i), record.SubImages[i]);
                }
            }
        }
    } catch (...) {
        // Clear opens and closes its own nested update, so the EndUpdate after it is still needed
        // to balance the BeginUpdate above. The exception then goes on to the caller.
        items.Clear();
        items.EndUpdate();
        throw;
    }
    items.EndUpdate();
}

}  // namespace

// ---- TSubItems

QString TSubItems::Get(std::int32_t index) const {
    CheckIndex(index);
    return m_items[std::size_t(index)].Text;
}

void TSubItems::Put(std::int32_t index, const QString& text) {
    CheckIndex(index);
    m_items[std::size_t(index)].Text = text;
    Changed(index);
}

TObject* TSubItems::GetObject(std::int32_t index) const {
    CheckIndex(index);
    return m_items[std::size_t(index)].Object;
}

// Stores the pointer without telling the view, unlike Put and SetImageIndex.
void TSubItems::PutObject(std::int32_t index, TObject* object) {
    CheckIndex(index);
    m_items[std::size_t(index)].Object = object;
}

void TSubItems::Insert(std::int32_t index, const QString& text) {
    // The end position is allowed here, which is what lets Add insert at Count().
    CheckIndex(index, true);
    m_items.insert(m_items.begin() + index, Entry{text, nullptr, -1});
    Changed(index);
}

std::int32_t TSubItems::Add(const QString& text) {
    Insert(Count(), text);
    return Count() - 1;
}

void TSubItems::Delete(std::int32_t index) {
    CheckIndex(index);
    m_items.erase(m_items.begin() + index);
    // The entry is already gone, so after deleting the last one the index reported lies just past
    // the end.
    Changed(index);
}

void TSubItems::Clear() {
    if (m_items.empty()) return;
    m_items.clear();
    Changed(0);
}

int TSubItems::ImageIndex(std::int32_t index) const {
    CheckIndex(index);
    return m_items[std::size_t(index)].Image;
}

void TSubItems::SetImageIndex(std::int32_t index, int value) {
    CheckIndex(index);
    if (m_items[std::size_t(index)].Image == value) return;
    m_items[std::size_t(index)].Image = value;
    Changed(index);
}

void TSubItems::Assign(const TPersistent* source) {
    if (const auto* other = dynamic_cast<const TSubItems*>(source)) {
        // Without this test, assigning a list to itself would still report a change to the view.
        if (other == this) return;
        // Takes over texts, object pointers and image indexes together. The object pointers are
        // then shared by both lists, and the owning item stays as it was.
        m_items = other->m_items;
        Changed(0);
        return;
    }
    TStrings::Assign(source);
}

void TSubItems::CheckIndex(std::int32_t index, bool allowEnd) const {
    // With 3 entries, index 3 passes only with allowEnd. In an empty list the plain limit is -1,
    // so even index 0 raises.
    if (index < 0 || index > Count() - (allowEnd ? 0 : 1)) {
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    }
}

void TSubItems::Changed(std::int32_t index) {
    TKQCustomListView* view = m_owner->ListView();
    if (!view || !view->RedrawEnabled()) return;
    // The view is given positions counted from one: entry 0 is reported as 1.
    view->SubItemChanged(m_owner, index + 1);
}

// ---- TKQListItem

TKQListItem::TKQListItem(TKQListItems* owner)
    : m_owner(owner), m_subItems(std::make_unique<TSubItems>(this)) {}

TKQListItem::~TKQListItem() = default;

TKQCustomListView* TKQListItem::ListView() const {
    return m_owner ? m_owner->Owner() : nullptr;
}

// The view may refuse the new text before it is stored and is told of it afterwards. Sorting comes
// last because it can move this item, so an index taken before the call may no longer fit. Without
// a view the text is simply stored.
void TKQListItem::SetCaption(const QString& value) {
    if (m_caption == value) return;
    TKQCustomListView* view = ListView();
    if (view && !view->CanChange(this, ctText)) return;
    m_caption = value;
    if (!view) return;
    view->Change(this, ctText);
    if (view->SortType() == stText || view->SortType() == stBoth) view->AlphaSort();
}

// Does not ask for a repaint. The view is involved only when its sort type depends on the data.
void TKQListItem::SetData(qintptr value) {
    if (m_data == value) return;
    m_data = value;
    TKQCustomListView* view = ListView();
    if (view && (view->SortType() == stData || view->SortType() == stBoth)) view->AlphaSort();
}

// One setter for four indexes: 0 the image, 1 the overlay, 2 the state image, 3 the small image.
// Other kinds are ignored, and an unchanged value returns before the redraw.
void TKQListItem::SetImage(int kind, int value) {
    switch (kind) {
        case 0:
            if (ImageIndex() == value) return;
            // The release order lets a thread that reads this index with acquire order also see
            // what was written before it.
            m_imageIndex.store(value, std::memory_order_release);
            break;
        case 1:
            if (m_overlayIndex == value) return;
            m_overlayIndex = value;
            break;
        case 2:
            if (m_stateIndex == value) return;
            m_stateIndex = value;
            break;
        case 3:
            if (m_smallImageIndex == value) return;
            m_smallImageIndex = value;
            break;
        default:
            return;
    }
    Redraw();
}

void TKQListItem::SetIndent(int value) {
    if (m_indent == value) return;
    m_indent = value;
    Redraw();
}

void TKQListItem::SetGroupID(int value) {
    if (m_groupID == value) return;
    m_groupID = value;
    Redraw();
}

void TKQListItem::SetChecked(bool value) {
    if (m_checked == value) return;
    m_checked = value;
    Redraw();
}

void TKQListItem::SetShowCheckBox(bool value) {
    if (m_showCheckBox == value) return;
    m_showCheckBox = value;
    Redraw();
}

void TKQListItem::SetState(TItemStateFlag state, bool value) {
    // While the item is in a view's list, the view makes the change. Outside the list, as after
    // Extract, only the item's own bits are changed.
    if (TKQCustomListView* view = ListView(); view && GetIndex() >= 0) {
        view->ChangeItemState(this, state, value);
        return;
    }
    m_state = value ? (m_state | state) : (m_state & ~TItemStates(state));
}

int TKQListItem::GetIndex() const {
    if (!m_owner) return -1;
    const auto& items = m_owner->m_items;
    // The hint counts only if that slot really holds this item. Inserting at 0 moves an item with
    // hint 2 to slot 3; slot 2 then holds another item, so the search below runs and stores 3.
    // Insertions and removals therefore need not renumber the other items.
    if (m_indexHint >= 0 && m_indexHint < int(items.size()) &&
        items[std::size_t(m_indexHint)] == this) {
        return m_indexHint;
    }
    const auto found = std::find(items.begin(), items.end(), this);
    m_indexHint = found == items.end() ? -1 : int(found - items.begin());
    return m_indexHint;
}

TRect TKQListItem::DisplayRect(TDisplayCode code) const {
    TKQCustomListView* view = ListView();
    const int index = GetIndex();
    if (!view || index < 0) return TRect{0, 0, 0, 0};
    return view->ItemRect(index, code);
}

void TKQListItem::Delete() {
    // Destroys this object, so neither the method nor its caller may touch the item afterwards. If
    // the item has left its list, GetIndex gives -1 and the list raises EListError.
    if (m_owner) m_owner->Delete(GetIndex());
}

void TKQListItem::MakeVisible(bool partialOK) {
    if (TKQCustomListView* view = ListView(); view && GetIndex() >= 0) {
        view->MakeItemVisible(GetIndex(), partialOK);
    }
}

void TKQListItem::Update() {
    Redraw();
}

bool TKQListItem::EditCaption() {
    TKQCustomListView* view = ListView();
    return view && view->EditCaption(GetIndex());
}

void TKQListItem::CancelEdit() {
    TKQCustomListView* view = ListView();
    // An edit running on another item is left alone.
    if (view && view->EditedItem() == this) view->EndEdit(false);
}

void TKQListItem::Assign(const TPersistent* source) {
    const auto* other = dynamic_cast<const TKQListItem*>(source);
    if (!other) {
        TPersistent::Assign(source);
        return;
    }
    // A hint from the other list does no harm, since GetIndex compares the slot with the item
    // before using it.
    m_indexHint = other->m_indexHint;
    // Values go through the setters, so the view can still refuse the caption, and its sorting and
    // redrawing apply as for single changes.
    SetCaption(other->Caption());
    SetData(other->Data());
    SetImageIndex(other->ImageIndex());
    SetIndent(other->Indent());
    SetOverlayIndex(other->OverlayIndex());
    SetStateIndex(other->m_stateIndex);
    m_subItems->Assign(other->SubItems());
    SetChecked(other->Checked());
    SetGroupID(other->GroupID());
}

void TKQListItem::Redraw() const {
    TKQCustomListView* view = ListView();
    if (!view || !view->RedrawEnabled()) return;
    const int index = GetIndex();
    if (index >= 0) view->InvalidateItem(index);
}

// ---- TKQListItems

TKQListItems::TKQListItems(TKQCustomListView* owner) : m_owner(owner) {}

TKQListItems::~TKQListItems() {
    // Only items still in the list are deleted, and the view is not notified; an extracted item
    // belongs to whoever extracted it.
    for (TKQListItem* item : m_items) delete item;
}

// Answers null outside the range. Delete turns that into an exception, while Move takes it as
// nothing to do.
TKQListItem* TKQListItems::GetItem(int index) const {
    if (index < 0 || index >= int(m_items.size())) return nullptr;
    return m_items[std::size_t(index)];
}

TKQListItem* TKQListItems::Add() {
    return AddItem(nullptr, -1);
}

TKQListItem* TKQListItems::Insert(int index) {
    return AddItem(nullptr, index);
}

// The common path of Add, Insert and MoveSelected. A null item means a new one, made by the view
// when there is one. An index of -1, or one beyond the end, appends.
TKQListItem* TKQListItems::AddItem(TKQListItem* item, int index) {
    if (!item) item = m_owner ? m_owner->CreateListItem() : new TKQListItem(this);
    item->m_owner = this;
    if (index < 0 || index > int(m_items.size())) index = int(m_items.size());
    m_items.insert(m_items.begin() + index, item);
    item->m_indexHint = index;
    if (m_owner) {
        m_owner->ItemsChanged();
        // During a move the item is not new to the view, so only the changed order is reported.
        if (!m_moving) m_owner->InsertItem(item);
    }
    return item;
}

void TKQListItems::Delete(int index) {
    TKQListItem* item = GetItem(index);
    if (!item) throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    Remove(item, !m_moving);
    delete item;
}

// Deleting notifies the view first (an edit of the item is cancelled, OnDeletion fires), then
// the item leaves the list.
void TKQListItems::Remove(TKQListItem* item, bool notify) {
    // Called while the item still has its place, so the view can ask for its index. The position
    // is looked up only after this call, in case the view's handling shifts the items.
    if (m_owner) m_owner->ItemRemoving(item, notify);
    const auto found = std::find(m_items.begin(), m_items.end(), item);
    if (found != m_items.end()) m_items.erase(found);
    // The item keeps its m_owner, so it can still reach the view, but GetIndex answers -1 from
    // here on.
    item->m_indexHint = -1;
    if (m_owner) m_owner->ItemsChanged();
}

void TKQListItems::Clear() {
    if (m_items.empty()) return;
    // Items are deleted from the last one back, so no remaining item changes its index while the
    // view hears of each deletion.
    BeginUpdate();
    while (!m_items.empty()) Delete(int(m_items.size()) - 1);
    EndUpdate();
}

// Takes an item out without destroying it; the caller then owns it. Null or an item of another
// list gives null.
TKQListItem* TKQListItems::Extract(TKQListItem* item) {
    if (!item || IndexOf(item) < 0) return nullptr;
    Remove(item, false);
    // The bits are cleared directly because the item is no longer in the list for the view to
    // change.
    item->m_state &= ~TItemStates(isSelected | isFocused);
    return item;
}

int TKQListItems::IndexOf(const TKQListItem* item) const {
    return item && item->m_owner == this ? item->GetIndex() : -1;
}

// `to` is the index the item has afterwards, clamped to the list. Moving A from 0 to 2 in A B C D
// leaves B C D after the removal, then gives B C A D. A negative `to` means the front here,
// whereas MoveSelected appends.
void TKQListItems::Move(int from, int to) {
    if (from == to || !GetItem(from)) return;
    BeginLightUpdate();
    m_moving = true;
    TKQListItem* item = m_items[std::size_t(from)];
    // The state is saved because the view is told of a removal and may alter it; it is put back
    // once the item is in its new place.
    const TItemStates state = item->m_state;
    Remove(item, false);
    to = std::clamp(to, 0, int(m_items.size()));
    m_items.insert(m_items.begin() + to, item);
    item->m_indexHint = to;
    item->m_state = state;
    if (m_owner) m_owner->ItemsChanged();
    m_moving = false;
    EndLightUpdate();
}

void TKQListItems::MoveSelected(int to) {
    BeginUpdate();
    m_moving = true;
    std::vector<TKQListItem*> moved;
    for (TKQListItem* item : m_items) {
        if (item->Selected()) moved.push_back(item);
    }
    // Decided against the full count, before the removals below shrink the list.
    const bool append = to < 0 || to >= int(m_items.size());
    if (!moved.empty()) {
        if (m_owner) m_owner->ClearSelection();
        if (!append) {
            const int target = to;
            // Each moved item ahead of the target shifts it one to the left. With A and C selected
            // in A B C D E and `to` 4, it becomes 2; B D E remain, and inserting at 2 and 3 gives
            // B D A C E, still just before E.
            for (TKQListItem* item : moved) to -= item->GetIndex() < target ? 1 : 0;
        }
        for (TKQListItem* item : moved) Remove(item, false);
        for (std::size_t i = 0; i < moved.size(); ++i) {
            AddItem(moved[i], append ? -1 : to + int(i));
        }
        // Reselected only after all are back in the list, since the view handles state changes
        // only for items that have an index.
        for (TKQListItem* item : moved) item->SetSelected(true);
    }
    m_moving = false;
    EndUpdate();
}

// Calls nest, and only the outermost one touches the view. Each needs its EndUpdate, or the view
// stays unsorted and without redraw.
void TKQListItems::BeginUpdate() {
    if (m_updateCount++ > 0 || !m_owner) return;
    m_savedSortType = m_owner->SortType();
    if (m_savedSortType != stNone) m_owner->SetSortType(stNone);
    m_savedWidths = m_owner->FixAutomaticWidths();
    m_owner->SetRedraw(false);
}

void TKQListItems::EndUpdate() {
    // A call without a matching BeginUpdate is ignored, so the count never goes below zero.
    if (m_updateCount == 0 || --m_updateCount > 0 || !m_owner) return;
    if (m_savedSortType != stNone) m_owner->SetSortType(m_savedSortType);
    m_owner->RestoreAutomaticWidths(m_savedWidths);
    m_savedWidths.clear();
    // Redraw comes back last, after the sort type and the widths are restored.
    m_owner->SetRedraw(true);
}

// Suspends only redrawing, with a counter of its own; sort type and column widths stay as they
// are.
void TKQListItems::BeginLightUpdate() {
    if (m_lightUpdateCount++ == 0 && m_owner) m_owner->SetRedraw(false);
}

void TKQListItems::EndLightUpdate() {
    if (m_lightUpdateCount > 0 && --m_lightUpdateCount == 0 && m_owner) m_owner->SetRedraw(true);
}

void TKQListItems::Assign(const TPersistent* source) {
    const auto* other = dynamic_cast<const TKQListItems*>(source);
    if (!other) {
        TPersistent::Assign(source);
        return;
    }
    // Clearing first would otherwise empty the very list that is to be copied.
    if (other == this) return;
    BeginUpdate();
    Clear();
    for (const TKQListItem* item : other->m_items) Add()->Assign(item);
    EndUpdate();
}

// Items that compare equal keep their order. `less` must be a strict ordering, false for an item
// against itself.
void TKQListItems::SortBy(const std::function<bool(TKQListItem*, TKQListItem*)>& less) {
    std::stable_sort(m_items.begin(), m_items.end(), less);
    // Every hint is renewed here, which spares a linear search per item after the sort.
    for (std::size_t i = 0; i < m_items.size(); ++i) m_items[i]->m_indexHint = int(i);
    if (m_owner) m_owner->ItemsChanged();
}

void TKQListItems::DefineProperties(TFiler* filer) {
    // "Data" can only be read: it has no writer and is never offered for saving. Saving uses
    // "ItemData", and only when there are items.
    filer->DefineBinaryProperty(QStringLiteral("Data"),
                                TStreamProc(this, &TKQListItems::ReadLegacyData), TStreamProc(),
                                false);
    filer->DefineBinaryProperty(QStringLiteral("ItemData"),
                                TStreamProc(this, &TKQListItems::ReadItemData),
                                TStreamProc(this, &TKQListItems::WriteItemData), Count() > 0);
}

// Version 1, the size value, the count, the records, then the sub-item image table.
void TKQListItems::WriteItemData(TStream* stream) {
    std::int64_t size = 0;
    for (const TKQListItem* item : m_items) {
        // A caption "ab" with one sub-item "c" counts 31 + 4 + 1 and then 2 + 3, so 41.
        // ReadItemData reads this value and drops it.
        size += kRecordHeader + 2 * RecordText(item->Caption()).size() + 1;
        const TSubItems* subItems = item->SubItems();
        for (int i = 0; i < subItems->Count(); ++i) {
            size += 2 * RecordText(subItems->Get(i)).size() + 3;
        }
    }
    Put<std::uint8_t>(stream, 1);
    Put<std::int32_t>(stream, std::int32_t(size));
    Put<std::int32_t>(stream, std::int32_t(m_items.size()));
    for (const TKQListItem* item : m_items) {
        const TSubItems* subItems = item->SubItems();
        Put<std::int32_t>(stream, item->ImageIndex());
        Put<std::int32_t>(stream, item->m_stateIndex);
        Put<std::int32_t>(stream, item->OverlayIndex());
        Put<std::int32_t>(stream, subItems->Count());
        Put<std::int32_t>(stream, item->GroupID());
        Put<std::uint32_t>(stream, item->Reserved());
        Put<std::uint8_t>(stream, item->ShowCheckBox() ? 1 : 0);
        Put<std::uint8_t>(stream, item->Checked() ? 1 : 0);
        // The record has room for the low 32 bits of the data value only.
        Put<std::int32_t>(stream, std::int32_t(item->Data()));
        PutText(stream, item->Caption());
        for (int i = 0; i < subItems->Count(); ++i) PutText(stream, subItems->Get(i));
    }
    // The images follow all records in the same item and sub-item order, because TakeSubImages
    // matches them by position alone.
    for (const TKQListItem* item : m_items) {
        const TSubItems* subItems = item->SubItems();
        for (int i = 0; i < subItems->Count(); ++i) {
            Put<std::int16_t>(stream, std::int16_t(subItems->ImageIndex(i)));
        }
    }
}

void TKQListItems::ReadItemData(TStream* stream) {
    Clear();
    // Any other version leaves the list empty without raising an error.
    if (Take<std::uint8_t>(stream) != 1) return;
    std::vector<TItemRecord> records;
    Take<std::int32_t>(stream);  // the size value
    const auto count = Take<std::uint32_t>(stream);
    // Tested before the records are allocated, and in 64 bits so the product cannot wrap. With 62
    // bytes left, a count of 2 passes and 3 raises.
    if (std::uint64_t(count) * kRecordHeader > std::uint64_t(Left(stream))) RaiseDamaged();
    records.resize(count);
    for (TItemRecord& record : records) {
        const std::uint32_t subCount = TakeFields(stream, record);
        record.Caption = TakeText(stream);
        for (std::uint32_t i = 0; i < subCount; ++i) record.SubItems.push_back(TakeText(stream));
    }
    TakeSubImages(stream, records);
    RestoreItems(*this, records);
}

// A 4-byte size, then within it the count and records whose texts are single-byte strings; the
// sub-item images follow when the size says there is more than the records.
void TKQListItems::ReadLegacyData(TStream* stream) {
    Clear();
    const std::int64_t start = stream->Position();
    const auto size = Take<std::int32_t>(stream);
    const auto count = Take<std::uint32_t>(stream);
    if (std::uint64_t(count) * kRecordHeader > std::uint64_t(Left(stream))) RaiseDamaged();
    std::vector<TItemRecord> records(count);
    for (TItemRecord& record : records) {
        const std::uint32_t subCount = TakeFields(stream, record);
        record.Caption = TakeAnsiText(stream);
        for (std::uint32_t i = 0; i < subCount; ++i) {
            record.SubItems.push_back(TakeAnsiText(stream));
        }
    }
    if ((stream->Position() - start) / 2 < size) TakeSubImages(stream, records);
    RestoreItems(*this, records);
}

// ---- groups, work areas, icon options

TKQListGroup::TKQListGroup(TCollection* collection) : TCollectionItem(collection) {
    int id = 0;
    auto* groups = static_cast<TKQListGroups*>(collection);
    // Takes the lowest free id: with 0, 1 and 3 in use the search stops at 2.
    if (groups) {
        while (groups->FindGroup(id)) ++id;
    }
    m_groupID = id;
}

void TKQListGroup::SetGroupID(int value) {
    if (value == m_groupID) return;
    auto* groups = static_cast<TKQListGroups*>(Collection());
    // An id that another group of the collection has is refused silently, so FindGroup stays
    // unambiguous.
    if (groups && groups->FindGroup(value)) return;
    m_groupID = value;
    Changed(false);
}

void TKQListGroup::Assign(const TPersistent* source) {
    const auto* other = dynamic_cast<const TKQListGroup*>(source);
    if (!other) {
        TCollectionItem::Assign(source);
        return;
    }
    Header = other->Header;
    Footer = other->Footer;
    Subtitle = other->Subtitle;
    Task = other->Task;
    TopDescription = other->TopDescription;
    BottomDescription = other->BottomDescription;
    SubsetTitle = other->SubsetTitle;
    State = other->State;
    HeaderAlign = other->HeaderAlign;
    FooterAlign = other->FooterAlign;
    TitleImage = other->TitleImage;
    ExtendedImage = other->ExtendedImage;
    // Within one collection the source's id is already taken, so the target keeps its own.
    SetGroupID(other->GroupID());
}

TKQListGroup* TKQListGroups::FindGroup(int groupID) const {
    for (int i = 0; i < Count(); ++i) {
        auto* group = static_cast<TKQListGroup*>(TCollection::Items(i));
        if (group->GroupID() == groupID) return group;
    }
    return nullptr;
}

TPersistent* TKQListGroups::GetOwner() const {
    return m_owner;
}

void TKQWorkArea::Assign(const TPersistent* source) {
    const auto* other = dynamic_cast<const TKQWorkArea*>(source);
    if (!other) {
        TCollectionItem::Assign(source);
        return;
    }
    Rect = other->Rect;
    DisplayName = other->DisplayName;
    Color = other->Color;
}

void TKQIconOptions::SetArrangement(TIconArrangement value) {
    if (m_arrangement == value) return;
    m_arrangement = value;
    Changed();
}

void TKQIconOptions::SetAutoArrange(bool value) {
    if (m_autoArrange == value) return;
    m_autoArrange = value;
    Changed();
}

void TKQIconOptions::SetWrapText(bool value) {
    if (m_wrapText == value) return;
    m_wrapText = value;
    Changed();
}

void TKQIconOptions::Assign(const TPersistent* source) {
    const auto* other = dynamic_cast<const TKQIconOptions*>(source);
    if (!other) {
        TPersistent::Assign(source);
        return;
    }
    // The fields are set directly so that the view is arranged once, not once per option.
    m_arrangement = other->m_arrangement;
    m_autoArrange = other->m_autoArrange;
    m_wrapText = other->m_wrapText;
    Changed();
}

TPublishedObject TKQIconOptions::Published() {
    return {&staticMetaObject, this, false, this};
}

void TKQIconOptions::Changed() {
    if (m_owner) m_owner->Arrange();
}

// ---- action link

TKQListItem* TKQListViewActionLink::AddItem(const QString& caption, int imageIndex, qintptr data) {
    // The item enters the view empty and is filled afterwards. If the view sorts by text or data,
    // the later setters may move it, so use the returned pointer and not a position.
    TKQListItem* item = m_view->Items()->Add();
    item->SetCaption(caption);
    item->SetImageIndex(imageIndex);
    item->SetData(data);
    return item;
}

TKQListItem* TKQListViewActionLink::AddItem(const TKQListItem* item) {
    // Only caption, image and data are carried over, not sub-items, check mark or group.
    return AddItem(item->Caption(), item->ImageIndex(), item->Data());
}

void TKQListViewActionLink::SetImages(TCustomImageList* images) {
    m_view->SetSmallImages(images);
}
