// TIdentList: (integer ident, object) pairs in the order they were added; an ident may occur
// more than once, and lookups find the first. The list does not own its objects. An index
// outside 0..Count-1 raises "List index out of bounds (%d)".
#pragma once

#include <cstdint>
#include <vector>

#include "vcl/Object.h"

class TIdentList : public TObject {
public:
    std::int32_t Count() const { return static_cast<std::int32_t>(m_pairs.size()); }
    std::int32_t AddObject(std::int32_t ident, TObject* object);
    std::int32_t IndexOf(std::int32_t ident) const;
    // The object of the first pair with the ident, or null.
    TObject* FindObject(std::int32_t ident) const;
    std::int32_t Idents(std::int32_t index) const;
    TObject* Objects(std::int32_t index) const;

private:
    struct Pair {
        std::int32_t ident;
        TObject* object;
    };
    const Pair& At(std::int32_t index) const;

    std::vector<Pair> m_pairs;
};
