/*
 * Finds the program's folders and loads code from them or from the system.
 * LoadProgramLibraryExport joins the program folder and a file name, and LoadModule resolves
 * links, checks ownership and write permissions, then opens the file. LoadSystemLibrary leaves the
 * search to the dynamic loader and makes no such checks. Failures come back as a null result with
 * a text in `error`, which LoadProgramLibraryExport traces.
 */
#include "base/com/ModuleLoader.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "base/com/Trace.h"
#include "win/codepage.h"

namespace {

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    // A slash at position 0 is the root folder itself: "/x.so" gives "/", where cutting would give
    // an empty string.
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Empty when `path` is a file (or folder) that only this user or root can have written; else why
// not.
std::string Untrusted(const std::string& path, bool folder) {
    struct stat status {};
    // stat follows links, so the owner and mode judged are those of the target.
    if (::stat(path.c_str(), &status) != 0) return path + " cannot be read";
    if (folder ? !S_ISDIR(status.st_mode) : !S_ISREG(status.st_mode))
        return path + (folder ? " is not a folder" : " is not a regular file");
    if (status.st_uid != ::geteuid() && status.st_uid != 0)
        return path + " belongs to another user";
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0) return path + " may be changed by other users";
    return {};
}

std::string RealPath(const std::string& path) {
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                         &std::free);
    return resolved ? std::string(resolved.get()) : std::string();
}

// The folder an already loaded library was loaded from; empty when it is not loaded.
std::string LoadedLibraryFolder(const char* fileName) {
    // RTLD_NOLOAD maps nothing new, but a handle it returns still counts as a reference, hence the
    // dlclose.
    void* handle = ::dlopen(fileName, RTLD_LAZY | RTLD_NOLOAD);
    if (!handle) return {};
    char origin[PATH_MAX] = {};
    const bool found = ::dlinfo(handle, RTLD_DI_ORIGIN, origin) == 0;
    ::dlclose(handle);
    return found ? std::string(origin) : std::string();
}

}  // namespace

std::string OwnModuleFolder() {
    Dl_info info{};
    // For the main program the loader may report a name that is not absolute; the /proc link then
    // gives the path.
    if (::dladdr(reinterpret_cast<void*>(&OwnModuleFolder), &info) && info.dli_fname &&
        info.dli_fname[0] == '/')
        return FolderOf(info.dli_fname);
    const std::string program = RealPath("/proc/self/exe");
    return program.empty() ? std::string() : FolderOf(program);
}

std::string ProgramFolder() {
    const std::string journal = LoadedLibraryFolder("libJourna.so");
    return journal.empty() ? OwnModuleFolder() : journal;
}

void* LoadProgramLibraryExport(const char* fileName, const char* symbol) {
    std::string error;
    void* module = LoadModule(ProgramFolder() + "/" + fileName, error);
    void* found = module ? ::dlsym(module, symbol) : nullptr;
    // A successful load leaves `error` empty, so a missing export needs its own text.
    if (module && !found) error = std::string(fileName) + " has no export " + symbol;
    if (!found) TRACE_LINE(u"%s", win::Utf8ToUtf16(error).c_str());
    return found;
}

void* LoadModule(const std::string& path, std::string& error) {
    if (path.empty() || path.front() != '/') {
        error = "not an absolute path: " + path;
        return nullptr;
    }
    const std::string real = RealPath(path);
    if (real.empty()) {
        error = path + " cannot be read";
        return nullptr;
    }
    // A link in /a to /b/x.so has both /a and /b checked, since a writer in either folder could
    // swap what the name leads to.
    for (const std::string& place : {FolderOf(path), FolderOf(real)}) {
        error = Untrusted(place, true);
        if (!error.empty()) return nullptr;
    }
    error = Untrusted(real, false);
    if (!error.empty()) return nullptr;
    // Opens the resolved path, the one just checked, rather than following the link again.
    void* module = ::dlopen(real.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!module) {
        // Reading dlerror clears it, so its text is fetched once and kept.
        const char* reason = ::dlerror();
        error = reason ? reason : "cannot load " + path;
    }
    return module;
}

void* LoadSystemLibrary(const char* soname, std::string& error) {
    // dlopen would take null as the main program and a name with '/' as a path, skipping the
    // library search.
    if (!soname || !*soname || std::strchr(soname, '/')) {
        error = std::string("not a library name: ") + (soname ? soname : "");
        return nullptr;
    }
    void* library = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!library) {
        const char* reason = ::dlerror();
        error = reason ? reason : std::string("cannot load ") + soname;
    }
    return library;
}
