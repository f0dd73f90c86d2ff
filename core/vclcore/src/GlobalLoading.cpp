#include "vcl/GlobalLoading.h"

#include <algorithm>
#include <deque>
#include <mutex>

#include "vcl/Component.h"

namespace {

// A deque: opening an inner list leaves the outer lists where they are, so the readers that hold
// them keep valid pointers.
using TLoadedLists = std::deque<std::vector<TComponent*>>;

// The open lists of this thread, innermost last; made by the first bracket and freed when the
// last one closes. A plain pointer, so components destroyed at exit, after the thread's own
// objects, still find it (null).
thread_local TLoadedLists* t_loadedLists = nullptr;

struct TFindProcs {
    std::mutex Mutex;
    std::vector<TFindGlobalComponent> Procs;
};

TFindProcs& FindProcs() {
    static TFindProcs procs;
    return procs;
}

}  // namespace

TMultiReadExclusiveWriteSynchronizer& GlobalNameSpace() {
    static TMultiReadExclusiveWriteSynchronizer lock;
    return lock;
}

void BeginGlobalLoading() {
    if (!t_loadedLists) t_loadedLists = new TLoadedLists;
    t_loadedLists->emplace_back();
}

void NotifyGlobalLoading() {
    std::vector<TComponent*>* loaded = GlobalLoaded();
    if (!loaded) return;
    // A Loaded step may destroy listed components, which then leave the list: when the entry at
    // the position is no longer the one just loaded, the next one has moved into it.
    std::size_t index = 0;
    while (index < loaded->size()) {
        TComponent* component = (*loaded)[index];
        component->Loaded();
        if (index < loaded->size() && (*loaded)[index] == component) ++index;
    }
}

void EndGlobalLoading() {
    if (!t_loadedLists) return;
    t_loadedLists->pop_back();
    if (t_loadedLists->empty()) FreeAndNil(t_loadedLists);
}

std::vector<TComponent*>* GlobalLoaded() {
    return t_loadedLists ? &t_loadedLists->back() : nullptr;
}

void ForgetGlobalLoaded(TComponent* component) {
    if (!t_loadedLists) return;
    for (auto& loaded : *t_loadedLists) std::erase(loaded, component);
}

void RegisterFindGlobalComponentProc(TFindGlobalComponent proc) {
    TFindProcs& procs = FindProcs();
    const std::lock_guard lock(procs.Mutex);
    if (std::find(procs.Procs.begin(), procs.Procs.end(), proc) == procs.Procs.end()) {
        procs.Procs.push_back(proc);
    }
}

void UnregisterFindGlobalComponentProc(TFindGlobalComponent proc) {
    TFindProcs& procs = FindProcs();
    const std::lock_guard lock(procs.Mutex);
    std::erase(procs.Procs, proc);
}

TComponent* FindGlobalComponent(const QString& name) {
    if (name.isEmpty()) return nullptr;
    std::vector<TFindGlobalComponent> snapshot;
    {
        TFindProcs& procs = FindProcs();
        const std::lock_guard lock(procs.Mutex);
        snapshot = procs.Procs;
    }
    for (const TFindGlobalComponent proc : snapshot) {
        if (TComponent* found = proc(name)) return found;
    }
    return nullptr;
}
