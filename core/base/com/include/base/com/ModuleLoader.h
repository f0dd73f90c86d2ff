// Loading code at run time: caption plug-ins, transition modules, the modules of the class
// table and the libraries loaded at their first use (the media libraries, whose FFmpeg tree a
// process that touches no media never maps) all come through LoadModule, so the rules for what
// may be loaded hold in one place.
//
// A module is loaded by absolute path with RTLD_NOW (a missing symbol fails the load, not a later
// call), RTLD_LOCAL (its symbols stay its own) and RTLD_NODELETE (records it handed out stay valid
// after the handle is closed). Only code that other users cannot have changed is loaded: the file
// and its folder (as named, and where a link leads) must belong to this user or to root and be
// neither group- nor world-writable.
#pragma once

#include <dlfcn.h>

#include <string>

// The module's handle for dlsym and dlclose, or null with `error` saying why it was refused or
// could not be loaded.
void* LoadModule(const std::string& path, std::string& error);

// A library of the system loaded at its first use (a sound server's client, which a process
// that plays nothing never maps), named by its soname alone: the dynamic loader finds it where it
// finds the libraries a program is linked with, and loads it with the flags above. A name that
// holds a '/' is refused. The handle for dlsym, or null with `error` saying why.
void* LoadSystemLibrary(const char* soname, std::string& error);

// Sets `function` to the export `symbol` of the loaded library `module` (null for a null module or
// a missing export); true when it was found.
template <typename Function>
bool BindExport(void* module, const char* symbol, Function& function) {
    function = reinterpret_cast<Function>(module ? ::dlsym(module, symbol) : nullptr);
    return function != nullptr;
}

// The folder of the library or program this code is linked into (the object base is linked into
// each one), no final '/'.
std::string OwnModuleFolder();

// The program folder, where the system's shared libraries lie: the folder that libJourna.so,
// which every library and program of the system links, was loaded from (else OwnModuleFolder()). No
// final '/'.
std::string ProgramFolder();

// The export `symbol` of the library `fileName` of the program folder, loaded through LoadModule
// at the first call (later calls find it loaded). Null, with one trace line saying why, when the
// library cannot be loaded or lacks the export.
void* LoadProgramLibraryExport(const char* fileName, const char* symbol);

// LoadProgramLibraryExport for an export of the function type `Function`. Callers keep the
// result in a static, so the library is looked for once per process:
//
//   static const auto create = ProgramLibraryExport<decltype(&CreateThing)>("libThing.so",
//                                                                            "CreateThing");
template <typename Function>
Function ProgramLibraryExport(const char* fileName, const char* symbol) {
    return reinterpret_cast<Function>(LoadProgramLibraryExport(fileName, symbol));
}
