// The loader of the TLS library (libSealink.so): loaded through the tree's module loader (by
// absolute path, only a file no other user can have changed, its code kept mapped once loaded)
// from the program folder when the first TLS session of the run is made, never before. When it is
// not there, the folder of the module that holds this loader is tried next (a shared library with
// its own copy of the network stack, such as libSendora.so, finds the copy beside itself). Its
// CreateSSLInterface fills the process-wide function table that TSSLClient calls. Loading runs
// under a lock, so two download threads making the first TLS session at once load it once; a load
// that failed is tried again at the next session.
#pragma once

#include <string>

#include "sealink/Sealink.h"

// The filled table, or null when the library cannot be loaded or lacks its export.
const TSSLFunctions* LoadSSLFunctions();
// Forgets the library (its code stays mapped, as every loaded module's does), so the next TLS
// session loads it again; for the program's shut-down, after the last TLS session has ended.
void UnloadSSLFunctions();
bool SSLFunctionsLoaded();

// Where the library is looked for first: libSealink.so in the folder of the running executable.
std::string SSLLibraryPath();
// Where it is looked for next: libSealink.so in the folder of the executable or shared library
// that holds this loader's code (empty when that cannot be told).
std::string SSLLibraryBesideModule();
// Another absolute path, for programs that run outside the program folder (the test suites).
void SetSSLLibraryPath(const std::string& path);
