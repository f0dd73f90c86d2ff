// scombase::CUnknownList: a list object that owns item objects (one reference each) and answers
// Count and Item for a list interface. The list interface declares, after IUnknown:
//   slot 3  LONG Count()
//   slot 4  HRESULT Item(LONG index, ItemInterface** out)
// The concrete list adds its own filling operation and appends items with Append.
#pragma once

#include <vector>

#include "base/com/Guid.h"
#include "base/com/Unknown.h"

namespace scombase {

template <class ItemInterface, class ListInterface, const IID& kListIid>
class CUnknownList : public CUnknown, public ListInterface {
public:
    explicit CUnknownList(IUnknown* outer = nullptr) : CUnknown(outer) {}
    ~CUnknownList() override {
        for (auto item = m_items.rbegin(); item != m_items.rend(); ++item) (*item)->Release();
    }

    SCOMBASE_DECLARE_IUNKNOWN

    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override {
        if (out && IsSameGuid(iid, kListIid))
            return HandOutInterface(static_cast<ListInterface*>(this), out);
        return CUnknown::NonDelegatingQueryInterface(iid, out);
    }

    LONG Count() override { return static_cast<LONG>(m_items.size()); }

    // An index outside 0 to Count() - 1 clears the out-pointer and gives E_INVALIDARG.
    HRESULT Item(LONG index, ItemInterface** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (index < 0 || static_cast<std::size_t>(index) >= m_items.size()) return E_INVALIDARG;
        *out = m_items[static_cast<std::size_t>(index)];
        (*out)->AddRef();
        return S_OK;
    }

protected:
    // Takes one reference to the item and keeps it at the end of the list.
    void Append(ItemInterface* item) {
        m_items.reserve(m_items.size() + 1);
        item->AddRef();
        m_items.push_back(item);
    }

private:
    std::vector<ItemInterface*> m_items;
};

}  // namespace scombase
