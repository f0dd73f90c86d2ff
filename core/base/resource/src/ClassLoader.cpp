/*
 * Finds the module for a class identifier in an XML table and has that module's factory build the
 * object. CreateFromClassTable runs the whole path: FindClassModule reads the table and copies out
 * the module's path, LoadClassModule opens it, and the exported function hands over a factory that
 * is used once. The table's path is the only state kept here; it is set and read under one mutex,
 * and the table is loaded again on every lookup.
 */
#include "base/resource/ClassLoader.h"

#include <dlfcn.h>

#include <mutex>
#include <string>

#include "base/com/Guid.h"
#include "base/com/ModuleLoader.h"
#include "base/xml/XmlHandle.h"
#include "win/codepage.h"

namespace {

// Guards tablePath and tablePathSet together; ClassTablePath returns a copy, so nobody reads the
// shared string after the lock is gone.
std::mutex tableMutex;
std::u16string tablePath;  // set by SetClassTablePath
// Kept apart from the path because an empty path can be set too and does not mean the default.
bool tablePathSet = false;

std::u16string ClassTablePath() {
    std::lock_guard<std::mutex> lock(tableMutex);
    if (tablePathSet) return tablePath;
    return win::Utf8ToUtf16(OwnModuleFolder()) + u"/macoscom.xml";
}

std::size_t LastSeparator(std::u16string_view path) {
    return path.find_last_of(u"/\\");
}

// Folds ASCII letters only, which is enough for the hexadecimal digits of an identifier.
bool SameTextIgnoringCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto fold = [](char16_t c) { return c >= u'a' && c <= u'z' ? c - u'a' + u'A' : c; };
        if (fold(a[i]) != fold(b[i])) return false;
    }
    return true;
}

// The module through the one module loader, which refuses what other users could have changed.
// The class loader has no channel for the loader's reason: a refused module is a missing one.
void* OpenModule(const std::u16string& path) {
    std::string ignored;
    return LoadModule(win::Utf16ToUtf8(path), ignored);
}

// The module by its own absolute path, else the file of that name beside the class table.
void* LoadClassModule(std::u16string_view module) {
    if (!module.empty() && module[0] == u'/') {
        if (void* handle = OpenModule(std::u16string(module))) return handle;
    }
    const std::u16string table = ClassTablePath();
    const std::size_t tableSeparator = LastSeparator(table);
    // The fallback needs an absolute table path. With /opt/a/macoscom.xml, a module given as
    // lib\Codec.so becomes /opt/a/Codec.so.
    if (tableSeparator == std::u16string::npos || table[0] != u'/') return nullptr;
    const std::size_t moduleSeparator = LastSeparator(module);
    const std::u16string_view fileName =
        moduleSeparator == std::u16string_view::npos ? module : module.substr(moduleSeparator + 1);
    if (fileName.empty()) return nullptr;
    return OpenModule(table.substr(0, tableSeparator) + u"/" + std::u16string(fileName));
}

}  // namespace

INT SetClassTablePath(const char* path) {
    std::lock_guard<std::mutex> lock(tableMutex);
    tablePathSet = path != nullptr;
    tablePath = path ? win::Utf8ToUtf16(path) : std::u16string();
    if (tablePath.size() >= kClassModulePathCapacity)
        tablePath.resize(kClassModulePathCapacity - 1);
    return 0;
}

bool FindClassModule(REFCLSID clsid, WCHAR* modulePath) {
    if (!modulePath) return false;
    CXmlHandle table;
    const std::u16string path = ClassTablePath();
    if (!table.LoadFile(path.c_str()) || !table.FindElement(u"Root") || !table.EnterElement())
        return false;
    const std::u16string wanted = GuidToString(clsid);
    while (table.FindNextElement(u"CLSID")) {
        const std::u16string idName = table.GetAttributeName(0);
        if (idName.empty() || !SameTextIgnoringCase(table.GetAttribute(idName.c_str()), wanted))
            continue;
        const std::u16string moduleName = table.GetAttributeName(1);
        // The first matching element decides: without a module the search ends here, and later
        // entries for the same identifier are not tried.
        if (moduleName.empty()) return false;
        const std::u16string module = table.GetAttribute(moduleName.c_str());
        // 259 units and the terminator just fill the buffer; a longer path is refused, not cut.
        if (module.size() >= kClassModulePathCapacity) return false;
        module.copy(modulePath, module.size());
        modulePath[module.size()] = 0;
        return true;
    }
    return false;
}

HRESULT CreateFromClassTable(REFCLSID clsid, IUnknown* outer, REFIID iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    WCHAR module[kClassModulePathCapacity];
    if (!FindClassModule(clsid, module)) return E_ABORT;
    // The handle is not closed on any path, since a created object's code lives in the module.
    void* handle = LoadClassModule(module);
    if (!handle) return E_ABORT;
    const auto getClassObject =
        reinterpret_cast<DllGetClassObjectFunction>(dlsym(handle, "DllGetClassObject"));
    if (!getClassObject) return E_ABORT;
    IClassFactory* factory = nullptr;
    const HRESULT found =
        getClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (FAILED(found) || !factory) return found;
    const HRESULT created = factory->CreateInstance(outer, iid, out);
    factory->Release();
    return created;
}
