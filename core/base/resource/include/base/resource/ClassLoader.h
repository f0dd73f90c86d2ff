// The class loader: creates an object by class identifier without a registry. A class table file
// maps class identifiers to module files; the loader loads the module and asks its class factory,
// found through the module's export "DllGetClassObject".
//
// Class table ("macoscom.xml" beside the library that holds this loader, unless
// SetClassTablePath names another):
//
//   <Root>
//     <CLSID id="{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" module="/abs/path/Module.so"/>
//   </Root>
//
// Only the order of a CLSID element's attributes counts: the first holds the identifier (matched
// without regard to case), the second the module. A module is loaded by its absolute path, or,
// when that fails or the path is relative, as the file of that name beside the class table.
// Modules are loaded through LoadModule (base/com/ModuleLoader.h), so one that other users could
// have changed is refused like a missing one. A loaded module is never unloaded.
//
// No library of the system creates its objects this way yet; the functions are safe to call from
// any thread.
#pragma once

#include <cstddef>

#include "win/comlite.h"

using REFCLSID = const CLSID&;

inline constexpr IID IID_IClassFactory = MakeGuid("00000001-0000-0000-C000-000000000046");

// A module's class factory, handed out by its "DllGetClassObject"; CreateFromClassTable releases
// it after one CreateInstance.
struct IClassFactory : IUnknown {
    // A new object of the factory's class (aggregated by `outer` when not null) queried for `iid`
    // into `out`, with one reference for the caller; the factory's own result.
    virtual HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** out) = 0;
    virtual HRESULT LockServer(BOOL lock) = 0;  // not called by the loader
};

// The signature of a module's "DllGetClassObject" export.
using DllGetClassObjectFunction = HRESULT (*)(REFCLSID clsid, REFIID iid, void** out);

// Units of the module-path buffer FindClassModule fills, terminator included.
inline constexpr std::size_t kClassModulePathCapacity = 260;

// Makes `path` (UTF-8, cut to 259 characters) the class table's path; null restores the default.
// Returns 0.
INT SetClassTablePath(const char* path);

// True when the class table names a module for `clsid`; its path is copied, terminated, into the
// caller's `modulePath` (kClassModulePathCapacity units). False, with nothing written, for a null
// buffer, a table that cannot be read, no entry for `clsid`, a matching entry without a second
// attribute, or a path that does not fit.
bool FindClassModule(REFCLSID clsid, WCHAR* modulePath);

// Creates the object through the module's class factory: `out` receives the object's `iid` with
// one reference for the caller (it is cleared first). E_POINTER for a null `out`; E_ABORT when
// the table, the entry, the module or its export is missing; the failures of DllGetClassObject
// and of the factory are passed on (a DllGetClassObject that succeeds without a factory gives its
// own code, and nothing is created).
HRESULT CreateFromClassTable(REFCLSID clsid, IUnknown* outer, REFIID iid, void** out);
