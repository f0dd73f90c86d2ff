// Whether the test's process has a shared library loaded: tests of the libraries that load
// others at their first use (the media libraries) check that a library comes only when needed.
#pragma once

#include <dlfcn.h>

namespace testsupport {

// True when the library of this file name (as it was linked or loaded) is loaded; loads nothing.
inline bool LibraryLoaded(const char* fileName) {
    void* library = ::dlopen(fileName, RTLD_LAZY | RTLD_NOLOAD);
    if (library) ::dlclose(library);
    return library != nullptr;
}

}  // namespace testsupport
