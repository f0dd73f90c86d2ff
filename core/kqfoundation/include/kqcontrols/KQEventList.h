// TKQEventList: a multicast event, a list of handlers (TMethod: member and object) in which each
// handler occurs once. It does not own the objects its handlers belong to. An index outside
// 0..Count-1 raises "List index out of bounds (%d)" for every operation that takes one, GetItem
// included; the capacity grows as the VCL's lists grow.
//
// A caller that lets handlers remove entries while it walks the list re-reads Count.
#pragma once

#include <cstdint>
#include <vector>

#include "vcl/Method.h"
#include "vcl/Object.h"

class TKQEventList : public TObject {
public:
    std::int32_t Count() const { return static_cast<std::int32_t>(m_items.size()); }
    std::int32_t Capacity() const { return m_capacity; }
    // Raises "List capacity out of bounds (%d)" below Count or above 134217727.
    void SetCapacity(std::int32_t capacity);

    // The index of an equal handler when there is one, else appends and answers the new index.
    std::int32_t Add(const TMethod& method);
    std::int32_t IndexOf(const TMethod& method) const;
    // Deletes the handler; its former index, or -1 when it was not listed.
    std::int32_t Remove(const TMethod& method);
    void Delete(std::int32_t index);
    void GetItem(std::int32_t index, TMethod& method) const;

private:
    void CheckIndex(std::int32_t index) const;

    std::vector<TMethod> m_items;
    std::int32_t m_capacity = 0;
};
