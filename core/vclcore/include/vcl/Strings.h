// TStrings, the VCL's list of texts each with an object beside it, and TStringList, the one that
// stores them. Name=value lines are read with Names and Values; Text joins the lines with CR LF
// and splits on CR LF, CR or LF. Names and IndexOf compare ASCII letters without case unless
// CaseSensitive is set. An index outside the list raises "List index out of bounds (%d)".
#pragma once

#include <QtCore/qobjectdefs.h>
#include <QString>
#include <cstdint>
#include <vector>

#include "vcl/Method.h"
#include "vcl/Object.h"

class TReader;
class TWriter;

// A gadget without published properties: form files reach its lines through the defined
// property "Strings" (a list of strings).
class TStrings : public TPersistent {
    Q_GADGET

public:
    virtual std::int32_t Count() const = 0;
    virtual QString Get(std::int32_t index) const = 0;
    virtual void Put(std::int32_t index, const QString& text) = 0;
    virtual TObject* GetObject(std::int32_t index) const = 0;
    virtual void PutObject(std::int32_t index, TObject* object) = 0;
    virtual void Insert(std::int32_t index, const QString& text) = 0;
    virtual void Delete(std::int32_t index) = 0;
    virtual void Clear() = 0;

    virtual std::int32_t Add(const QString& text);
    std::int32_t AddObject(const QString& text, TObject* object);
    void AddStrings(const TStrings& strings);
    virtual std::int32_t IndexOf(const QString& text) const;
    std::int32_t IndexOfName(const QString& name) const;
    std::int32_t IndexOfObject(const TObject* object) const;

    // The part before the first "=" of a line; Values gives the part after it for a name (empty
    // when no line has the name); SetValue replaces or appends, or deletes for an empty value.
    QString Names(std::int32_t index) const;
    QString Values(const QString& name) const;
    void SetValue(const QString& name, const QString& value);

    QString Text() const;
    void SetText(const QString& text);

    bool CaseSensitive() const { return m_caseSensitive; }
    virtual void SetCaseSensitive(bool caseSensitive) { m_caseSensitive = caseSensitive; }

    void Assign(const TPersistent* source) override;

    // Changes between BeginUpdate and the matching EndUpdate: the list is told when the first
    // begins and the last ends (SetUpdateState).
    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return m_updateCount; }

protected:
    virtual void SetUpdateState(bool) {}
    bool SameName(const QString& a, const QString& b) const;
    int CompareStrings(const QString& a, const QString& b) const;
    void DefineProperties(TFiler* filer) override;

private:
    void ReadData(TReader* reader);
    void WriteData(TWriter* writer);

    bool m_caseSensitive = false;
    int m_updateCount = 0;
};

enum TDuplicates { dupIgnore, dupAccept, dupError };

class TStringList : public TStrings {
public:
    TStringList() = default;
    ~TStringList() override = default;

    std::int32_t Count() const override { return static_cast<std::int32_t>(m_items.size()); }
    QString Get(std::int32_t index) const override;
    void Put(std::int32_t index, const QString& text) override;
    TObject* GetObject(std::int32_t index) const override;
    void PutObject(std::int32_t index, TObject* object) override;
    // A sorted list puts the text where it belongs (Duplicates decides about equal texts);
    // Insert into a sorted list raises EListError.
    std::int32_t Add(const QString& text) override;
    void Insert(std::int32_t index, const QString& text) override;
    void Delete(std::int32_t index) override;
    void Clear() override;
    std::int32_t IndexOf(const QString& text) const override;

    // In a sorted list: true and the index of an equal text, or false and where it would go.
    bool Find(const QString& text, std::int32_t& index) const;
    void Sort();
    bool Sorted() const { return m_sorted; }
    void SetSorted(bool sorted);
    TDuplicates Duplicates() const { return m_duplicates; }
    void SetDuplicates(TDuplicates duplicates) { m_duplicates = duplicates; }
    void SetCaseSensitive(bool caseSensitive) override;

    TNotifyEvent OnChange;

private:
    struct Item {
        QString text;
        TObject* object = nullptr;
    };
    void CheckIndex(std::int32_t index) const;
    void Changed();
    void InsertItem(std::int32_t index, const QString& text);

    std::vector<Item> m_items;
    bool m_sorted = false;
    TDuplicates m_duplicates = dupIgnore;
};

// Splits `text` into entries added to `strings` (not cleared) and answers how many were added:
// an entry ends at one of `separators`, a line break or the end; blanks of `whiteSpace` and line
// breaks before an entry are skipped; inside double quotes separators do not end the entry (the
// quotes stay in it); empty entries are dropped. The entries are added between BeginUpdate and
// EndUpdate.
std::int32_t ExtractStrings(QStringView separators, QStringView whiteSpace, const QString& text,
                            TStrings* strings);
