// The columns of the skinned list view's report view: TKQListColumn (caption, alignment, width
// with its limits and automatic kinds, sort mark) and TKQListColumns, the collection the view
// publishes as "Columns" and its header (TKQListHeader) paints.
//
// The columns talk to the view that shows them through TKQListColumnsOwner: whether the report
// view shows its header, the width it gives a column, and what changed. A collection without an
// owner keeps its columns for a view to come.
//
// A column's order tag is the header section it was made as, which is also the item text it
// shows (0 the caption, n the n-th sub-item); the collection order is the order on screen. A
// column dragged to another place in the header moves in the collection and keeps its tag.
#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <vector>

#include "vcl/Collection.h"
#include "vcl/StdCtrls.h"

class TReader;
class TWriter;
class TKQListColumn;

namespace KQListColumns {
Q_NAMESPACE
// The sort arrow a column header shows.
enum TKQColumnSortStyle : std::uint8_t { smsNone, smsAsc, smsDesc };
Q_ENUM_NS(TKQColumnSortStyle)
}  // namespace KQListColumns
using KQListColumns::TKQColumnSortStyle;
using enum KQListColumns::TKQColumnSortStyle;

// Automatic column widths: fit the column's texts, fit its header caption.
inline constexpr int kColumnWidthFitContents = -1;
inline constexpr int kColumnWidthFitHeader = -2;
inline constexpr int kDefaultColumnWidth = 50;

// What the columns ask of the list view that shows them.
class TKQListColumnsOwner {
public:
    // Whether the columns are on show as the sections of a header (the report view with its
    // window and header).
    virtual bool ShowsColumnHeader() const = 0;
    // The width the view gives the column at `index` now, automatic widths worked out.
    virtual int ShownColumnWidth(int index) const = 0;
    // Columns changed (widths, order, count, captions): lay out and repaint them, the header
    // too.
    virtual void ColumnsChanged() = 0;
    // Repaints the header (a sort mark changed).
    virtual void InvalidateHeader() = 0;
    // Called after a column's SortMark changed.
    virtual void SortMarkChanged(TKQListColumn* column) = 0;

protected:
    ~TKQListColumnsOwner() = default;
};

class TKQListColumns;

class TKQListColumn : public TCollectionItem {
    Q_GADGET
    Q_PROPERTY(VclStd::TAlignment Alignment READ Alignment WRITE SetAlignment)
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE SetAutoSize)
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(int ImageIndex READ ImageIndex WRITE SetImageIndex)
    Q_PROPERTY(int MaxWidth READ MaxWidth WRITE SetMaxWidth)
    Q_PROPERTY(int MinWidth READ MinWidth WRITE SetMinWidth)
    Q_PROPERTY(int Tag READ Tag WRITE SetTag)
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
    Q_PROPERTY(KQListColumns::TKQColumnSortStyle SortMark READ SortMark WRITE SetSortMark)

public:
    // Joins `collection` at its end with the next order tag, width 50, left-aligned, no image.
    explicit TKQListColumn(TCollection* collection);
    ~TKQListColumn() override;

    // The column collection this column belongs to, or nullptr.
    TKQListColumns* Columns() const;

    TAlignment Alignment() const { return m_alignment; }
    void SetAlignment(TAlignment value);
    // The alignment of the column's item texts: the first section (order tag 0) is always left.
    TAlignment ShownAlignment() const { return m_orderTag == 0 ? taLeftJustify : m_alignment; }
    bool AutoSize() const { return m_autoSize; }
    void SetAutoSize(bool value);
    const QString& Caption() const { return m_caption; }
    void SetCaption(const QString& value);
    int ImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int value);
    // Width limits; 0 sets no limit (a negative value is taken as 0). A new limit applies the
    // width rule (SetWidth) to the present width.
    int MaxWidth() const { return m_maxWidth; }
    void SetMaxWidth(int value);
    int MinWidth() const { return m_minWidth; }
    void SetMinWidth(int value);
    int Tag() const { return m_tag; }
    void SetTag(int value) { m_tag = value; }

    // The width: the one the view shows when the width is 0, or when the column is not AutoSize,
    // the view shows its header and the width is not kColumnWidthFitContents; else the stored one.
    int Width() const;
    // The stored width, negative for the automatic kinds.
    int StoredWidth() const { return m_width; }
    // A value equal to the stored one changes nothing; a value of 0 or more below MinWidth
    // becomes MinWidth, else one above a positive MaxWidth becomes MaxWidth; a negative value
    // is one of the automatic widths. The view hears of the change (of every column when one of
    // them has an automatic width).
    void SetWidth(int value);
    // Form files keep Width only when it is neither automatic nor shared out (AutoSize); an
    // automatic width is kept as "WidthType".
    Q_INVOKABLE bool IsWidthStored() const { return !m_autoSize && m_width >= 0; }
    bool HasAutomaticWidth() const { return m_width < 0; }

    TKQColumnSortStyle SortMark() const { return m_sortMark; }
    // A new mark repaints the header and tells the view (SortMarkChanged).
    void SetSortMark(TKQColumnSortStyle value);
    // None and descending become ascending, ascending becomes descending.
    void CycleSortMark();

    // The header section this column was made as (see the file comment).
    int OrderTag() const { return m_orderTag; }
    void SetOrderTag(int value) { m_orderTag = value; }

    // From another column: Alignment, AutoSize, Caption, ImageIndex, MaxWidth, MinWidth and Width.
    void Assign(const TPersistent* source) override;

protected:
    // "WidthType": a list holding the automatic width (form files give it as text too).
    void DefineProperties(TFiler* filer) override;

private:
    // The width rule: a value of 0 or more below MinWidth is MinWidth, else a value above a
    // positive MaxWidth is MaxWidth.
    int Limited(int value) const;
    void StoreWidth(int value);
    void ReadWidthType(TReader* reader);
    void WriteWidthType(TWriter* writer);
    // Tells the view of a change of this column (of all columns when any width is automatic).
    void ColumnChanged();

    TAlignment m_alignment = taLeftJustify;
    bool m_autoSize = false;
    QString m_caption;
    int m_imageIndex = -1;
    int m_maxWidth = 0;
    int m_minWidth = 0;
    int m_tag = 0;
    int m_width = kDefaultColumnWidth;
    TKQColumnSortStyle m_sortMark = smsNone;
    int m_orderTag = 0;
};

class TKQListColumns : public TCollection {
    Q_GADGET

public:
    // Columns of the view `owner` (none: a collection on its own).
    explicit TKQListColumns(TKQListColumnsOwner* owner = nullptr);
    ~TKQListColumns() override;

    TKQListColumnsOwner* Owner() const { return m_owner; }
    void SetOwner(TKQListColumnsOwner* owner) { m_owner = owner; }

    TKQListColumn* Add() { return static_cast<TKQListColumn*>(TCollection::Add()); }
    TKQListColumn* Insert(std::int32_t index) {
        return static_cast<TKQListColumn*>(TCollection::Insert(index));
    }
    TKQListColumn* Items(std::int32_t index) const {
        return static_cast<TKQListColumn*>(TCollection::Items(index));
    }
    // The width the column at `index` takes on screen: the view's (automatic widths worked
    // out), without a view the stored width; never negative.
    int ShownWidth(std::int32_t index) const;
    // The column with that order tag, or nullptr.
    TKQListColumn* FindByOrderTag(int tag) const;

    // Every column but `except` loses its sort mark.
    void ClearSortMarks(TKQListColumn* except = nullptr);
    // What a click on a header section does: the other columns lose their marks and the clicked
    // one takes its next mark.
    void SortByColumn(TKQListColumn* column);

    // Whether any column has an automatic width.
    bool AnyAutomaticWidth() const;
    // Every column's order tag becomes its position (the header sections are made anew).
    void RenumberOrderTags();
    // Puts the columns in the order the header shows them: `order` holds the order tags by
    // display position, and for each n in turn the column with the n-th tag moves to index n
    // (a tag no column has, or an n past the last column, is passed over).
    void ApplyDisplayOrder(const std::vector<int>& order);
    // Shares `clientWidth` less the widths of the other columns among the AutoSize columns:
    // equal shares, the first also taking the remainder; a column whose limits change its share
    // keeps its limited width and leaves the sharing, and the rest share again until the widths
    // settle.
    void ShareAutoSizeWidths(int clientWidth);

protected:
    void Update(TCollectionItem* item) override;

private:
    friend class TKQListColumn;
    TKQListColumnsOwner* m_owner = nullptr;
    bool m_destroying = false;
};
