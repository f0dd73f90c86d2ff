/*
 * Loads libFactorion.so on the first request for an object and passes creation on to it. The
 * window host may be set before or after that: it is remembered and handed over as soon as the
 * library's setter is known. One lock guards this shared state.
 */
#include "factorion/FactorionLoader.h"

#include <mutex>

#include "base/com/ModuleLoader.h"

namespace {

// The library's exports once loaded, and the window host it is to have.
struct LoadedFactorion {
    std::mutex lock;
    bool tried = false;
    decltype(&JQCreateInstance) create = nullptr;
    decltype(&FCSetVideoWindowHost) setHost = nullptr;
    IVideoWindowHost* host = nullptr;
};

LoadedFactorion& Loaded() {
    static LoadedFactorion loaded;
    return loaded;
}

}  // namespace

HRESULT CreateFactorionObject(const GUID* clsid, IUnknown* outer, uint32_t context, const GUID* iid,
                              void** out) {
    LoadedFactorion& loaded = Loaded();
    decltype(&JQCreateInstance) create = nullptr;
    {
        std::lock_guard guard(loaded.lock);
        if (!loaded.tried) {
            // Set before the lookup, so a failed load is not tried again and later calls fail at
            // once.
            loaded.tried = true;
            loaded.setHost = ProgramLibraryExport<decltype(&FCSetVideoWindowHost)>(
                "libFactorion.so", "FCSetVideoWindowHost");
            // Without the setter, create stays null and the library counts as unavailable.
            if (loaded.setHost) {
                loaded.create = ProgramLibraryExport<decltype(&JQCreateInstance)>(
                    "libFactorion.so", "JQCreateInstance");
                if (loaded.host) loaded.setHost(loaded.host);
            }
        }
        // Copied out so that the creation itself runs without the lock.
        create = loaded.create;
    }
    if (create) return create(clsid, outer, context, iid, out);
    if (out) *out = nullptr;
    return CLASS_E_CLASSNOTAVAILABLE;
}

void SetFactorionWindowHost(IVideoWindowHost* host) {
    LoadedFactorion& loaded = Loaded();
    std::lock_guard guard(loaded.lock);
    loaded.host = host;
    if (loaded.setHost) loaded.setHost(host);
}
