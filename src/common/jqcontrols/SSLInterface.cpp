/*
 * Loads a shared library with dlopen, has its CreateSSLInterface entry fill a table of functions
 * and hands out a pointer to that table. One mutex guards the path override and the loaded
 * library. A path set later takes effect only after UnloadSSLFunctions, since a loaded library is
 * answered as it is.
 */
#include "jqcontrols/SSLInterface.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <mutex>

namespace {

struct LoadedLibrary {
    void* module = nullptr;
    CreateSSLInterfaceFunction create = nullptr;
    TSSLFunctions functions{};
};

std::mutex loadLock;
LoadedLibrary library;
std::string overridePath;

std::string ExecutableFolder() {
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return {};
    const std::string executable(path, static_cast<size_t>(length));
    return executable.substr(0, executable.rfind('/'));
}

}  // namespace

std::string SSLLibraryPath() {
    std::lock_guard lock(loadLock);
    return overridePath.empty() ? ExecutableFolder() + "/libSealink.so" : overridePath;
}

void SetSSLLibraryPath(const std::string& path) {
    std::lock_guard lock(loadLock);
    overridePath = path;
}

const TSSLFunctions* LoadSSLFunctions() {
    // Fetched before the lock: SSLLibraryPath locks the same mutex, which is not recursive.
    const std::string path = SSLLibraryPath();
    std::lock_guard lock(loadLock);
    if (library.module) return &library.functions;
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) return nullptr;
    auto create = reinterpret_cast<CreateSSLInterfaceFunction>(dlsym(module, "CreateSSLInterface"));
    TSSLFunctions functions{};
    if (!create || create(&functions) != 1) {
        dlclose(module);
        return nullptr;
    }
    library = LoadedLibrary{module, create, functions};
    return &library.functions;
}

// Pointers handed out earlier still point at the static table, but it is emptied here, so callers
// must load again before calling through it.
void UnloadSSLFunctions() {
    std::lock_guard lock(loadLock);
    if (library.module) dlclose(library.module);
    library = LoadedLibrary{};
}

bool SSLFunctionsLoaded() {
    std::lock_guard lock(loadLock);
    return library.module != nullptr;
}
