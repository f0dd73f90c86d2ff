/*
 * Holds registered listeners in one function-local vector, in order of registration; a listener
 * added twice is listed twice.
 */
#include "ProcessListeners.h"

#include <algorithm>

namespace {

std::vector<IEventListener*>& Listeners() {
    static std::vector<IEventListener*> listeners;
    return listeners;
}

}  // namespace

HRESULT AddProcessListener(IEventListener* listener) {
    if (!listener) return E_FAIL;
    Listeners().push_back(listener);
    return S_OK;
}

HRESULT RemoveProcessListener(IEventListener* listener) {
    if (!listener) return E_FAIL;
    std::erase(Listeners(), listener);
    return S_OK;
}

const std::vector<IEventListener*>& ProcessListeners() {
    return Listeners();
}

bool IsProcessListener(IEventListener* listener) {
    // Compares addresses without touching the object, so a pointer to a freed listener may be
    // asked about.
    return std::ranges::find(Listeners(), listener) != Listeners().end();
}
