// Entries that form classes publish per class (event handlers, fields), registered during static
// initialisation and searched from a class up through its ancestors.
#pragma once

#include <QMetaObject>
#include <deque>
#include <mutex>
#include <unordered_map>

template <class Entry>
class TClassTables {
public:
    void Register(const QMetaObject* formClass, std::deque<Entry> entries) {
        const std::lock_guard lock(m_mutex);
        auto& table = m_tables[formClass];
        for (Entry& entry : entries) table.push_back(entry);
    }

    // The first entry `match` accepts, searching the class, then its ancestors; null when none.
    template <class Match>
    const Entry* Find(const QMetaObject* formClass, Match match) const {
        const std::lock_guard lock(m_mutex);
        for (; formClass; formClass = formClass->superClass()) {
            const auto table = m_tables.find(formClass);
            if (table == m_tables.end()) continue;
            for (const Entry& entry : table->second) {
                if (match(entry)) return &entry;
            }
        }
        return nullptr;
    }

private:
    mutable std::mutex m_mutex;
    // Deques, so entries stay where they are when a class registers more.
    std::unordered_map<const QMetaObject*, std::deque<Entry>> m_tables;
};
