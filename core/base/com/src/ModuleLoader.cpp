#include "base/com/ModuleLoader.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <memory>

namespace {

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Empty when `path` is a file (or folder) that only this user or root can have written; else why
// not.
std::string Untrusted(const std::string& path, bool folder) {
    struct stat status {};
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

}  // namespace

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
    for (const std::string& place : {FolderOf(path), FolderOf(real)}) {
        error = Untrusted(place, true);
        if (!error.empty()) return nullptr;
    }
    error = Untrusted(real, false);
    if (!error.empty()) return nullptr;
    void* module = ::dlopen(real.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!module) {
        const char* reason = ::dlerror();
        error = reason ? reason : "cannot load " + path;
    }
    return module;
}
