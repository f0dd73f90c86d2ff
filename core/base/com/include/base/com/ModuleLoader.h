// Loading code at run time: caption plug-ins, transition modules and the modules of the class
// table all come through LoadModule, so the rules for what may be loaded hold in one place.
//
// A module is loaded by absolute path with RTLD_NOW (a missing symbol fails the load, not a later
// call), RTLD_LOCAL (its symbols stay its own) and RTLD_NODELETE (records it handed out stay valid
// after the handle is closed). Only code that other users cannot have changed is loaded: the file
// and its folder (as named, and where a link leads) must belong to this user or to root and be
// neither group- nor world-writable.
#pragma once

#include <string>

// The module's handle for dlsym and dlclose, or null with `error` saying why it was refused or
// could not be loaded.
void* LoadModule(const std::string& path, std::string& error);
