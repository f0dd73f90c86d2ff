/*
 * Finds and loads the TLS library once and shares its function table with the whole process.
 * LoadSSLFunctions tries the set or default path and then the folder of its own module, and
 * LoadFrom keeps a library only when its table was filled. The lock guards the loaded library and
 * the path override.
 */
#include "jqcontrols/SSLInterface.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <mutex>

#include "base/com/ModuleLoader.h"

namespace {

// A non-null `module` means that the table is filled; the two are set and cleared together.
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
    // readlink adds no terminating zero, so the returned length marks the end of the text.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return {};
    const std::string executable(path, static_cast<size_t>(length));
    return executable.substr(0, executable.rfind('/'));
}

// Loads the library at `path` through the module loader and fills the table from it; false,
// keeping nothing, when the loader refuses or fails or the export does not fill the table.
bool LoadFrom(const std::string& path) {
    std::string refused;
    void* module = LoadModule(path, refused);
    if (!module) return false;
    auto create = reinterpret_cast<CreateSSLInterfaceFunction>(dlsym(module, "CreateSSLInterface"));
    // Filled as a local first, so a failed load leaves the shared table untouched. The caller
    // holds loadLock.
    TSSLFunctions functions{};
    if (!create || create(&functions) != 1) {
        dlclose(module);
        return false;
    }
    library = LoadedLibrary{module, create, functions};
    return true;
}

}  // namespace

std::string SSLLibraryPath() {
    std::lock_guard lock(loadLock);
    return overridePath.empty() ? ExecutableFolder() + "/libSealink.so" : overridePath;
}

std::string SSLLibraryBesideModule() {
    const std::string folder = OwnModuleFolder();
    return folder.empty() ? std::string() : folder + "/libSealink.so";
}

// A library that is already loaded stays in use; the new path counts from the next load.
void SetSSLLibraryPath(const std::string& path) {
    std::lock_guard lock(loadLock);
    overridePath = path;
}

const TSSLFunctions* LoadSSLFunctions() {
    // Worked out before locking, because SSLLibraryPath takes the same non-recursive lock.
    const std::string first = SSLLibraryPath();
    const std::string beside = SSLLibraryBesideModule();
    std::lock_guard lock(loadLock);
    if (library.module) return &library.functions;
    if (LoadFrom(first)) return &library.functions;
    if (!beside.empty() && beside != first && LoadFrom(beside)) return &library.functions;
    return nullptr;
}

void UnloadSSLFunctions() {
    std::lock_guard lock(loadLock);
    if (library.module) dlclose(library.module);
    // Callers hold pointers to this very table, so clearing it under a live session would leave
    // that session with null functions.
    library = LoadedLibrary{};
}

bool SSLFunctionsLoaded() {
    std::lock_guard lock(loadLock);
    return library.module != nullptr;
}
