/*
 * Implements lists of text lines that can each carry an object and be read as name=value pairs.
 * TStrings does its searching, text conversion and streaming through Count, Get, Insert and the
 * like, which TStringList supplies over m_items. While a TStringList is sorted, its items stay in
 * CompareStrings order because Find searches by halves; Add therefore chooses the place itself,
 * and Put and Insert refuse. Changes to the items end in Changed, which calls OnChange if it is
 * set.
 */
#include "vcl/Strings.h"

#include <algorithm>

#include "vcl/Exceptions.h"
#include "vcl/Filer.h"
#include "vcl/List.h"
#include "vcl/SysUtils.h"

int TStrings::CompareStrings(const QString& a, const QString& b) const {
    return m_caseSensitive ? QString::compare(a, b) : CompareText(a, b);
}

bool TStrings::SameName(const QString& a, const QString& b) const {
    return CompareStrings(a, b) == 0;
}

std::int32_t TStrings::Add(const QString& text) {
    const std::int32_t index = Count();
    Insert(index, text);
    return index;
}

std::int32_t TStrings::AddObject(const QString& text, TObject* object) {
    const std::int32_t index = Add(text);
    // The index comes from Add because a sorted list may place the line somewhere other than the
    // end.
    PutObject(index, object);
    return index;
}

void TStrings::AddStrings(const TStrings& strings) {
    for (std::int32_t index = 0; index < strings.Count(); ++index) {
        AddObject(strings.Get(index), strings.GetObject(index));
    }
}

std::int32_t TStrings::IndexOf(const QString& text) const {
    for (std::int32_t index = 0; index < Count(); ++index) {
        if (SameName(Get(index), text)) return index;
    }
    return -1;
}

std::int32_t TStrings::IndexOfName(const QString& name) const {
    for (std::int32_t index = 0; index < Count(); ++index) {
        const QString line = Get(index);
        // The first equals sign ends the name, so "a=b=c" has the name "a" and the value "b=c". A
        // line without one is passed over.
        const qsizetype equals = line.indexOf(u'=');
        if (equals >= 0 && SameName(line.left(equals), name)) return index;
    }
    return -1;
}

std::int32_t TStrings::IndexOfObject(const TObject* object) const {
    for (std::int32_t index = 0; index < Count(); ++index) {
        if (GetObject(index) == object) return index;
    }
    return -1;
}

QString TStrings::Names(std::int32_t index) const {
    const QString line = Get(index);
    const qsizetype equals = line.indexOf(u'=');
    return equals < 0 ? QString() : line.left(equals);
}

QString TStrings::Values(const QString& name) const {
    const std::int32_t index = IndexOfName(name);
    // Names that compare equal have equal length, so the given name can measure the cut: for
    // "Width=120" and "width", six characters go and "120" remains.
    return index < 0 ? QString() : Get(index).mid(name.size() + 1);
}

void TStrings::SetValue(const QString& name, const QString& value) {
    const std::int32_t index = IndexOfName(name);
    // An empty value removes the line rather than storing "name=", and does nothing when the name
    // is absent.
    if (value.isEmpty()) {
        if (index >= 0) Delete(index);
        return;
    }
    const QString line = name + u'=' + value;
    if (index >= 0) {
        Put(index, line);
    } else {
        Add(line);
    }
}

QString TStrings::Text() const {
    QString text;
    for (std::int32_t index = 0; index < Count(); ++index)
        text += Get(index) + QStringLiteral("\r\n");
    return text;
}

void TStrings::SetText(const QString& text) {
    Clear();
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = start;
        while (end < text.size() && text[end] != u'\r' && text[end] != u'\n') ++end;
        Add(text.mid(start, end - start));
        // CR LF, a lone CR and a lone LF each count as one break, so "a\r\n\nb" gives "a", "" and
        // "b". A break at the very end adds no empty line, which lets the output of Text come back
        // with the same number of lines.
        if (end < text.size() && text[end] == u'\r') ++end;
        if (end < text.size() && text[end] == u'\n') ++end;
        start = end;
    }
}

void TStrings::BeginUpdate() {
    // Calls may nest; only the outermost pair reaches SetUpdateState.
    if (m_updateCount++ == 0) SetUpdateState(true);
}

void TStrings::EndUpdate() {
    if (m_updateCount == 0) return;
    if (--m_updateCount == 0) SetUpdateState(false);
}

void TStrings::Assign(const TPersistent* source) {
    const auto* strings = dynamic_cast<const TStrings*>(source);
    if (!strings) {
        TPersistent::Assign(source);
        return;
    }
    // Clearing first would empty the source too when a list is assigned to itself.
    if (strings == this) return;
    Clear();
    AddStrings(*strings);
}

void TStrings::DefineProperties(TFiler* filer) {
    filer->DefineProperty(QStringLiteral("Strings"), TReaderProc(this, &TStrings::ReadData),
                          TWriterProc(this, &TStrings::WriteData), Count() > 0);
}

// The whole list is read before any line replaces the old ones, so a damaged value leaves the
// list as it was.
void TStrings::ReadData(TReader* reader) {
    TStringList lines;
    reader->ReadListBegin();
    while (!reader->EndOfList()) lines.Add(reader->ReadString());
    reader->ReadListEnd();
    Assign(&lines);
}

void TStrings::WriteData(TWriter* writer) {
    writer->WriteListBegin();
    for (std::int32_t index = 0; index < Count(); ++index) writer->WriteString(Get(index));
    writer->WriteListEnd();
}

void TStringList::CheckIndex(std::int32_t index) const {
    if (index < 0 || index >= Count()) RaiseListIndexError(index);
}

void TStringList::Changed() {
    if (OnChange) OnChange(this);
}

QString TStringList::Get(std::int32_t index) const {
    CheckIndex(index);
    return m_items[static_cast<std::size_t>(index)].text;
}

void TStringList::Put(std::int32_t index, const QString& text) {
    if (m_sorted) throw EListError(QStringLiteral("Operation not allowed on sorted list"));
    CheckIndex(index);
    m_items[static_cast<std::size_t>(index)].text = text;
    Changed();
}

TObject* TStringList::GetObject(std::int32_t index) const {
    CheckIndex(index);
    return m_items[static_cast<std::size_t>(index)].object;
}

void TStringList::PutObject(std::int32_t index, TObject* object) {
    CheckIndex(index);
    m_items[static_cast<std::size_t>(index)].object = object;
    Changed();
}

void TStringList::InsertItem(std::int32_t index, const QString& text) {
    if (Count() >= kMaxListSize) RaiseListCapacityError(Count() + 1);
    // The object starts as null, so AddObject reports two changes: one from here and one from
    // PutObject.
    m_items.insert(m_items.begin() + index, Item{text, nullptr});
    Changed();
}

std::int32_t TStringList::Add(const QString& text) {
    if (!m_sorted) {
        const std::int32_t index = Count();
        InsertItem(index, text);
        return index;
    }
    std::int32_t index = 0;
    // Find sets index even when it fails, to the place that keeps the order. With dupIgnore the
    // caller gets the index of the line already there; an accepted duplicate goes in front of its
    // equals.
    if (Find(text, index)) {
        if (m_duplicates == dupIgnore) return index;
        if (m_duplicates == dupError) {
            throw EListError(QStringLiteral("String list does not allow duplicates"));
        }
    }
    InsertItem(index, text);
    return index;
}

void TStringList::Insert(std::int32_t index, const QString& text) {
    if (m_sorted) throw EListError(QStringLiteral("Operation not allowed on sorted list"));
    // An index equal to Count() is allowed and appends.
    if (index < 0 || index > Count()) RaiseListIndexError(index);
    InsertItem(index, text);
}

void TStringList::Delete(std::int32_t index) {
    CheckIndex(index);
    m_items.erase(m_items.begin() + index);
    Changed();
}

void TStringList::Clear() {
    // Clearing an empty list is no change, so OnChange stays quiet.
    if (m_items.empty()) return;
    m_items.clear();
    Changed();
}

std::int32_t TStringList::IndexOf(const QString& text) const {
    if (!m_sorted) return TStrings::IndexOf(text);
    std::int32_t index = 0;
    return Find(text, index) ? index : -1;
}

// Valid only while the items are ordered by the current CompareStrings. Gives the first item not
// less than the text: in "a", "c" a search for "b" returns false with index 1, and one for "d"
// gives index 2, the end.
bool TStringList::Find(const QString& text, std::int32_t& index) const {
    const auto position = std::lower_bound(m_items.begin(), m_items.end(), text,
                                           [this](const Item& item, const QString& key) {
                                               return CompareStrings(item.text, key) < 0;
                                           });
    index = static_cast<std::int32_t>(position - m_items.begin());
    return position != m_items.end() && CompareStrings(position->text, text) == 0;
}

void TStringList::Sort() {
    // A stable sort keeps lines that compare equal in their previous order, along with their
    // objects.
    std::stable_sort(m_items.begin(), m_items.end(), [this](const Item& a, const Item& b) {
        return CompareStrings(a.text, b.text) < 0;
    });
    Changed();
}

void TStringList::SetSorted(bool sorted) {
    // Sorting is needed only on the way in; switching it off leaves the lines where they are.
    if (sorted && !m_sorted) Sort();
    m_sorted = sorted;
}

void TStringList::SetCaseSensitive(bool caseSensitive) {
    if (caseSensitive == CaseSensitive()) return;
    TStrings::SetCaseSensitive(caseSensitive);
    // Another case rule can mean another order, and Find would miss lines if the old order stayed.
    if (m_sorted) Sort();
}

// Splits at separators and line breaks, except inside double quotes, which stay in the entry. With
// "," as separator and a space as white space, the text a, "b,c" gives a and "b,c" with its
// quotes. White space is skipped only before an entry, not after it.
std::int32_t ExtractStrings(QStringView separators, QStringView whiteSpace, const QString& text,
                            TStrings* strings) {
    const auto isBreak = [](QChar c) { return c == u'\r' || c == u'\n'; };
    const auto endsEntry = [&](QChar c) { return isBreak(c) || separators.contains(c); };
    std::int32_t added = 0;
    strings->BeginUpdate();
    try {
        qsizetype position = 0;
        while (position < text.size()) {
            while (position < text.size() &&
                   (isBreak(text[position]) || whiteSpace.contains(text[position])))
                ++position;
            const qsizetype start = position;
            bool quoted = false;
            while (position < text.size() && (quoted || !endsEntry(text[position]))) {
                if (text[position] == u'"') quoted = !quoted;
                ++position;
            }
            // Empty entries are dropped, so "a,,b" adds two. The count is of calls to Add,
            // including those a list with dupIgnore answers with an existing line.
            if (position > start) {
                strings->Add(text.mid(start, position - start));
                ++added;
            }
            ++position;
        }
    } catch (...) {
        // Add can throw, for instance on a forbidden duplicate, and the update count must be
        // balanced before the exception goes on.
        strings->EndUpdate();
        throw;
    }
    strings->EndUpdate();
    return added;
}
