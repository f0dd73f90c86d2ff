// CStylePool: the shared records of one kind (fonts, fills, shadows or borders) of a title.
// Characters hold indexes into the pool; equal records (byte for byte) are held once, so a title
// whose characters share one style holds one record of each kind however long its text is.
#pragma once

#include <cstring>
#include <type_traits>
#include <vector>

#include "win/comlite.h"

template <class Record>
class CStylePool {
    static_assert(std::is_trivially_copyable_v<Record>);

public:
    // Points `index` at an entry holding `record`: its old entry loses a use; the first equal
    // entry takes it, else the first unused entry is overwritten, else one is appended.
    void Assign(INT& index, const Record& record) {
        Drop(index);
        INT chosen = -1;
        for (std::size_t i = 0; i < m_entries.size() && chosen < 0; ++i)
            if (std::memcmp(&m_entries[i].record, &record, sizeof(Record)) == 0)
                chosen = static_cast<INT>(i);
        for (std::size_t i = 0; i < m_entries.size() && chosen < 0; ++i)
            if (m_entries[i].uses <= 0) chosen = static_cast<INT>(i);
        if (chosen < 0) {
            m_entries.push_back({record, 0});
            chosen = static_cast<INT>(m_entries.size() - 1);
        }
        Entry& entry = m_entries[static_cast<std::size_t>(chosen)];
        if (entry.uses <= 0) entry.record = record;
        ++entry.uses;
        index = chosen;
    }

    // Gives `target` the record that `source` names, or leaves it at -1 when `source` names none.
    void AssignFrom(INT& target, INT source) {
        if (const Record* record = Find(source)) {
            const Record copy = *record;
            Assign(target, copy);
        }
    }

    // A character that held `index` is gone.
    void Drop(INT& index) {
        if (Find(index)) --m_entries[static_cast<std::size_t>(index)].uses;
        index = -1;
    }

    const Record* Find(INT index) const {
        if (index < 0 || static_cast<std::size_t>(index) >= m_entries.size()) return nullptr;
        return &m_entries[static_cast<std::size_t>(index)].record;
    }

    std::size_t Size() const { return m_entries.size(); }

private:
    struct Entry {
        Record record;
        INT uses;
    };
    std::vector<Entry> m_entries;
};
