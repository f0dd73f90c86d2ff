/*
 * Keeps a process-wide table of names, each under a number with a reference count. Adding a name
 * already present returns its number and counts one more reference; deleting drops one, and the
 * entry goes with the last. The free functions at the end turn the table's answers into return
 * codes, and a mutex guards each table operation.
 */
#include "vcl/Atoms.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace {

constexpr std::uint32_t kFirstAtom = 0xC000;
constexpr std::uint32_t kAtomCount = 0x4000;

struct TAtomEntry {
    QString name;
    int references = 0;
};

class TAtomTable {
public:
    ATOM Add(const QString& name) {
        std::lock_guard guard(m_lock);
        for (auto& [atom, entry] : m_entries) {
            if (entry.name != name) continue;
            ++entry.references;
            return atom;
        }
        // A full table is refused here because the search below ends only if some number is free.
        if (m_entries.size() >= kAtomCount) return 0;
        // The next free number after the last one given out, so a deleted atom's number is not
        // handed out again at once.
        while (m_entries.count(ATOM(m_next))) m_next = Following(m_next);
        const ATOM atom = ATOM(m_next);
        m_next = Following(m_next);
        m_entries[atom] = TAtomEntry{name, 1};
        return atom;
    }

    bool Name(ATOM atom, QString& name) {
        std::lock_guard guard(m_lock);
        const auto found = m_entries.find(atom);
        if (found == m_entries.end()) return false;
        name = found->second.name;
        return true;
    }

    bool Delete(ATOM atom) {
        std::lock_guard guard(m_lock);
        const auto found = m_entries.find(atom);
        if (found == m_entries.end()) return false;
        if (--found->second.references == 0) m_entries.erase(found);
        return true;
    }

private:
    // Numbers run from 0xC000 to 0xFFFF: after 0xFFFF the sum reaches 0x10000 and the search
    // starts again at 0xC000.
    static std::uint32_t Following(std::uint32_t number) {
        return number + 1 >= kFirstAtom + kAtomCount ? kFirstAtom : number + 1;
    }

    std::mutex m_lock;
    std::map<ATOM, TAtomEntry> m_entries;
    std::uint32_t m_next = kFirstAtom;
};

// Allocated once and never destroyed, so it can still be used while other statics are torn down at
// exit.
TAtomTable& Atoms() {
    static TAtomTable* table = new TAtomTable;
    return *table;
}

}  // namespace

ATOM GlobalAddAtomW(const char16_t* name) {
    if (!name || !*name) return 0;
    return Atoms().Add(QString::fromUtf16(name));
}

// The size includes the terminating zero: "Hello" with size 4 stores "Hel" and answers 3.
std::uint32_t GlobalGetAtomNameW(ATOM atom, char16_t* buffer, int size) {
    QString name;
    if (!buffer || size <= 0 || !Atoms().Name(atom, name)) return 0;
    const int copied = std::min<int>(int(name.size()), size - 1);
    std::copy_n(reinterpret_cast<const char16_t*>(name.utf16()), copied, buffer);
    buffer[copied] = 0;
    return std::uint32_t(copied);
}

QString GlobalGetAtomName(ATOM atom) {
    QString name;
    Atoms().Name(atom, name);
    return name;
}

// Zero means success; an unknown atom is handed back.
ATOM GlobalDeleteAtom(ATOM atom) {
    return Atoms().Delete(atom) ? 0 : atom;
}
