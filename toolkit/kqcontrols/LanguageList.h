// TLanguageList: the language manager's owning list of language items, in the order their
// files were found. An item removed by Clear, or left in the list when it is freed, is freed.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "vcl/Object.h"

class TLanguageItem;

class TLanguageList : public TObject {
public:
    TLanguageList();
    ~TLanguageList() override;

    // Takes the item over and answers its index.
    std::int32_t Add(TLanguageItem* item);
    // Adds an item for the file when it is a valid language file (its document is let go
    // again); none otherwise. Errors while reading the file propagate.
    TLanguageItem* AddFromFile(const QString& path);
    void Clear();
    std::int32_t Count() const { return static_cast<std::int32_t>(m_items.size()); }
    // The item at the index; EListError outside 0..Count-1.
    TLanguageItem* GetItem(std::int32_t index) const;
    // The index of the first item whose Id is `id` (ASCII letters without case), or -1.
    std::int32_t IndexOfId(const QString& id) const;

private:
    std::vector<std::unique_ptr<TLanguageItem>> m_items;
};
