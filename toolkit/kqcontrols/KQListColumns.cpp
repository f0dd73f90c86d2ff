/*
 * Keeps a report view's columns: their widths within limits, their sort marks, and the link
 * between the order on screen and the item texts. A change to a column's look or width is stored
 * and reported through ColumnChanged, and Update hands it to the owner; BeginUpdate and EndUpdate
 * join several such reports into one. Sort marks go to the owner directly and are not held back by
 * that pair.
 */
#include "kqcontrols/KQListColumns.h"

#include <algorithm>

#include "vcl/Filer.h"
#include "vcl/PropertyIndex.h"

namespace {

// One width of "WidthType": an integer, or the text of one (as form files give it).
int ReadWidthValue(TReader& reader) {
    const TValueType type = reader.NextValue();
    if (type == vaInt8 || type == vaInt16 || type == vaInt32) return reader.ReadInteger();
    std::int64_t width = 0;
    if (!ParseIntegerText(reader.ReadString().trimmed(), width) || width < INT32_MIN ||
        width > INT32_MAX) {
        throw EReadError(QStringLiteral("Invalid property value"));
    }
    return static_cast<int>(width);
}

}  // namespace

// --- TKQListColumn ---

TKQListColumn::TKQListColumn(TCollection* collection) : TCollectionItem(collection) {
    // Made at the end of the collection: its position is the next header section.
    m_orderTag = std::max(0, Index());
}

TKQListColumn::~TKQListColumn() {
    TKQListColumns* columns = Columns();
    if (!columns) return;
    if (columns->m_destroying) return;
    // The header sections are made anew without this one: the tags become positions again.
    columns->BeginUpdate();
    // Leaving the collection by hand, ahead of the base destructor, lets the renumbering see just
    // the columns that stay: tags 2, 0, 1 on screen without the middle one become 0, 1. From here
    // Columns() gives nullptr, so the collection is reached through the local pointer.
    SetCollection(nullptr);
    columns->RenumberOrderTags();
    columns->EndUpdate();
}

TKQListColumns* TKQListColumn::Columns() const {
    return static_cast<TKQListColumns*>(Collection());
}

void TKQListColumn::SetAlignment(TAlignment value) {
    if (value == m_alignment) return;
    m_alignment = value;
    ColumnChanged();
}

void TKQListColumn::SetAutoSize(bool value) {
    if (value == m_autoSize) return;
    m_autoSize = value;
    ColumnChanged();
}

void TKQListColumn::SetCaption(const QString& value) {
    if (value == m_caption) return;
    m_caption = value;
    ColumnChanged();
}

void TKQListColumn::SetImageIndex(int value) {
    if (value == m_imageIndex) return;
    m_imageIndex = value;
    ColumnChanged();
}

// A column cut by a limit does not grow back when the limit is lifted: width 50 with a MaxWidth of
// 40 becomes 40 and stays 40 after MaxWidth returns to 0.
void TKQListColumn::SetMaxWidth(int value) {
    value = std::max(0, value);
    if (value == m_maxWidth) return;
    m_maxWidth = value;
    StoreWidth(Limited(m_width));
}

void TKQListColumn::SetMinWidth(int value) {
    value = std::max(0, value);
    if (value == m_minWidth) return;
    m_minWidth = value;
    StoreWidth(Limited(m_width));
}

int TKQListColumn::Width() const {
    const TKQListColumns* columns = Columns();
    const TKQListColumnsOwner* owner = columns ? columns->Owner() : nullptr;
    if (!owner || !owner->ShowsColumnHeader()) return m_width;
    // A fixed width of 50 or a header-fitting -2 is answered with the view's figure, but -1 comes
    // back as -1, and an AutoSize column gives its stored share unless that is 0.
    if (m_width == 0 || (!m_autoSize && m_width != kColumnWidthFitContents)) {
        return owner->ShownColumnWidth(Index());
    }
    return m_width;
}

void TKQListColumn::SetWidth(int value) {
    if (value != m_width) StoreWidth(Limited(value));
}

// With limits 20 and 100, 10 gives 20, 150 gives 100, and -1 stays -1 because neither test catches
// a negative value.
int TKQListColumn::Limited(int value) const {
    if (value >= 0 && value < m_minWidth) return m_minWidth;
    if (m_maxWidth > 0 && value > m_maxWidth) return m_maxWidth;
    return value;
}

void TKQListColumn::StoreWidth(int value) {
    if (value == m_width) return;
    m_width = value;
    ColumnChanged();
}

void TKQListColumn::SetSortMark(TKQColumnSortStyle value) {
    if (value == m_sortMark) return;
    m_sortMark = value;
    TKQListColumns* columns = Columns();
    TKQListColumnsOwner* owner = columns ? columns->Owner() : nullptr;
    if (!owner) return;
    owner->InvalidateHeader();
    owner->SortMarkChanged(this);
}

void TKQListColumn::CycleSortMark() {
    SetSortMark(m_sortMark == smsAsc ? smsDesc : smsAsc);
}

void TKQListColumn::Assign(const TPersistent* source) {
    const auto* column = dynamic_cast<const TKQListColumn*>(source);
    if (!column) {
        TCollectionItem::Assign(source);
        return;
    }
    TCollection* collection = Collection();
    if (collection) collection->BeginUpdate();
    SetAlignment(column->m_alignment);
    SetAutoSize(column->m_autoSize);
    SetCaption(column->m_caption);
    SetImageIndex(column->m_imageIndex);
    SetMaxWidth(column->m_maxWidth);
    SetMinWidth(column->m_minWidth);
    // The width comes after the limits: copying width 30 and MaxWidth 40 onto a column whose
    // MaxWidth was 20 would otherwise cut the 30 to 20 and leave it there.
    SetWidth(column->m_width);
    if (collection) collection->EndUpdate();
}

void TKQListColumn::DefineProperties(TFiler* filer) {
    filer->DefineProperty(QStringLiteral("WidthType"),
                          TReaderProc(this, &TKQListColumn::ReadWidthType),
                          TWriterProc(this, &TKQListColumn::WriteWidthType), m_width < 0);
}

void TKQListColumn::ReadWidthType(TReader* reader) {
    // A bare value is taken like a list of one; in a list each value goes through SetWidth in
    // turn, so the last one stands and an empty list leaves the width alone.
    if (reader->NextValue() != vaList) return SetWidth(ReadWidthValue(*reader));
    reader->ReadListBegin();
    while (!reader->EndOfList()) SetWidth(ReadWidthValue(*reader));
    reader->ReadListEnd();
}

void TKQListColumn::WriteWidthType(TWriter* writer) {
    writer->WriteListBegin();
    writer->WriteInteger(m_width);
    writer->WriteListEnd();
}

void TKQListColumn::ColumnChanged() {
    const TKQListColumns* columns = Columns();
    Changed(columns && columns->AnyAutomaticWidth());
}

// --- TKQListColumns ---

TKQListColumns::TKQListColumns(TKQListColumnsOwner* owner)
    : TCollection(CollectionItemClass<TKQListColumn>()), m_owner(owner) {}

TKQListColumns::~TKQListColumns() {
    // The columns leave while this collection is still whole, and nobody hears of it.
    m_destroying = true;
    m_owner = nullptr;
    // Clearing here and not in the base destructor matters: each column's destructor casts its
    // collection to this class and reads m_destroying, whose lifetime ends with this destructor.
    Clear();
}

TKQListColumn* TKQListColumns::FindByOrderTag(int tag) const {
    for (std::int32_t index = 0; index < Count(); ++index) {
        if (Items(index)->OrderTag() == tag) return Items(index);
    }
    return nullptr;
}

int TKQListColumns::ShownWidth(std::int32_t index) const {
    const int width = m_owner ? m_owner->ShownColumnWidth(index) : Items(index)->StoredWidth();
    return std::max(0, width);
}

void TKQListColumns::ClearSortMarks(TKQListColumn* except) {
    for (std::int32_t index = 0; index < Count(); ++index) {
        if (Items(index) != except) Items(index)->SetSortMark(smsNone);
    }
}

void TKQListColumns::SortByColumn(TKQListColumn* column) {
    ClearSortMarks(column);
    // By the time the view hears of this column's new mark, the others have lost theirs.
    column->CycleSortMark();
}

bool TKQListColumns::AnyAutomaticWidth() const {
    for (std::int32_t index = 0; index < Count(); ++index) {
        if (Items(index)->HasAutomaticWidth()) return true;
    }
    return false;
}

void TKQListColumns::RenumberOrderTags() {
    for (std::int32_t index = 0; index < Count(); ++index) Items(index)->SetOrderTag(index);
    Changed();
}

void TKQListColumns::ApplyDisplayOrder(const std::vector<int>& order) {
    BeginUpdate();
    const std::int32_t count = std::min<std::int32_t>(Count(), static_cast<int>(order.size()));
    for (std::int32_t position = 0; position < count; ++position) {
        // For order 2, 0, 1 over tags 0, 1, 2 the first step moves tag 2 to the front and the rest
        // already stand right. Tags are left as they are, so each column keeps showing its own
        // item text.
        if (TKQListColumn* column = FindByOrderTag(order[position])) column->SetIndex(position);
    }
    EndUpdate();
}

void TKQListColumns::ShareAutoSizeWidths(int clientWidth) {
    std::vector<TKQListColumn*> sharing;
    int workWidth = clientWidth;
    for (std::int32_t index = 0; index < Count(); ++index) {
        TKQListColumn* column = Items(index);
        if (column->AutoSize()) {
            sharing.push_back(column);
        } else {
            workWidth -= ShownWidth(index);
        }
    }
    if (sharing.empty()) return;
    BeginUpdate();
    std::size_t before = 0;
    do {
        before = sharing.size();
        const int count = static_cast<int>(before);
        const int share = workWidth / count;
        const int remainder = workWidth % count;
        // Walking backwards lets a column be erased without shifting those still to visit. With
        // 200 pixels for three columns the shares are 66, 66 and, for the first, 68. If the last
        // has MinWidth 80, it keeps 80, and the next pass splits 120 into 60 and 60.
        for (int index = count - 1; index >= 0; --index) {
            TKQListColumn* column = sharing[static_cast<std::size_t>(index)];
            const int wanted = std::max(0, index == 0 ? share + remainder : share);
            column->SetWidth(wanted);
            if (column->StoredWidth() == wanted) continue;
            // Its limits hold it: it keeps its width and the others share what is left.
            workWidth -= column->StoredWidth();
            sharing.erase(sharing.begin() + index);
        }
    } while (!sharing.empty() && sharing.size() != before);
    EndUpdate();
}

void TKQListColumns::Update(TCollectionItem*) {
    if (m_owner) m_owner->ColumnsChanged();
}
